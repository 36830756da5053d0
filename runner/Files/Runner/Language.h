// The language table of the LANG chunk: the entry keys, and per language its two
// heading texts and one text per key. The texts stay in the loaded image; nothing in
// the runner reads them yet beyond the table itself.
#pragma once

#include <cstdint>
#include <vector>

struct GameDataChunk;

struct LanguageTable {
  std::vector<const char*> keys;
  struct Language {
    const char* heading[2];
    std::vector<const char*> texts; // one per key, in key order
  };
  std::vector<Language> languages;
  int32_t current = -1; // 0 once a language was read
};

// Reads the chunk (its own report and false for one that does not fit the image; the
// table is then empty). No languages or no keys leave the current language at -1.
bool Language_LoadChunk(const GameDataChunk& chunk);
const LanguageTable& Language_Table();
void Language_ResetState();
