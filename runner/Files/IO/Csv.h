// Comma-separated text into a new ds grid of strings: one row per line that has
// content, one column per field of the first row. Quoted stretches may hold commas,
// line ends and doubled quotes; CR, LF and CR LF end lines; empty lines count nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The rows and fields of the text (length bytes, or up to a zero byte before that).
std::vector<std::vector<std::string>> CSV_Parse(const char* text, int64_t length);

// The index of a new grid of the file read from the save area, else the bundle; -1
// when neither has it or it holds no line.
int32_t CSV_LoadToGrid(const char* fileName);
