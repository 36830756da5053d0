// From a bytecode position to its source line: a code entry's line table gives the
// character position, and a line map of the source text (built on first use, kept for
// the run) gives the line and, under a "#line <script> <n>" directive, the script.
// Main thread only.
#pragma once

#include <cstdint>

// One line-table entry: a bytecode offset and the character position (in code
// points) of its source in the code's source text.
struct LineTableEntry {
  int32_t offset;
  int32_t position;
};

// A code entry's line table, in increasing bytecode offset.
struct LineTable {
  const LineTableEntry* entries;
  int32_t count;
};

// The last entry whose offset is not greater than offset; null for no table, an empty
// one, or an offset before the first entry.
const LineTableEntry* LineTable_Find(const LineTable* table, int32_t offset);

// The source line of the entry's position, -1 when unknown. With scriptName given and
// the line under a "#line" directive, *scriptName receives a copy of the script's name
// (memory manager; the caller frees it), else stays untouched.
int32_t Source_GetLine(const LineTableEntry* entry, const char* sourceText, char** scriptName);

// The text of the line holding the entry's position, at most 255 bytes (whole code
// points), in a buffer the next call overwrites; "<unknown source line>" with no entry.
const char* Source_GetLineText(const LineTableEntry* entry, const char* sourceText);

// Line maps cached now (diagnostics and tests).
int32_t Source_CachedLineMaps();
