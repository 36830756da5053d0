// The seed corpus of the game data fuzz target: small files from the data writer that
// reach every chunk reader and every container error, so mutations start near each.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// {file name, file bytes}.
std::vector<std::pair<std::string, std::vector<uint8_t>>> GameDataSeeds();
