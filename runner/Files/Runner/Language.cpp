// The LANG chunk reader. The whole table's size is checked against the chunk before
// anything is kept, so a bad count never leads to a large allocation.
#include "Runner/Language.h"

#include <cstddef>

#include "Base/DataReader.h"
#include "Code/Exception.h"

namespace {
LanguageTable g_language;
}

bool Language_LoadChunk(const GameDataChunk& chunk) {
  g_language = LanguageTable{};
  DataReader reader(chunk);
  reader.U32(); // not used
  int32_t languages = reader.I32();
  int32_t keys = reader.I32();
  if (reader.Ok() && (languages <= 0 || keys <= 0)) return true;
  // Keys, then L x (2 + N) words, all inside the chunk.
  uint64_t words = uint64_t(keys) + uint64_t(languages) * (2 + uint64_t(keys));
  if (reader.Ok() && words * 4 > reader.Remaining())
    reader.Fail("LANG: %d languages of %d entries do not fit the chunk", languages, keys);
  if (!reader.Ok()) {
    Error_ReportText(reader.Error());
    return false;
  }
  LanguageTable table;
  table.keys.reserve(size_t(keys));
  for (int32_t i = 0; i < keys; ++i)
    table.keys.push_back(reader.StringAt(reader.U32()));
  table.languages.resize(size_t(languages));
  for (LanguageTable::Language& language : table.languages) {
    language.heading[0] = reader.StringAt(reader.U32());
    language.heading[1] = reader.StringAt(reader.U32());
    language.texts.reserve(size_t(keys));
    for (int32_t i = 0; i < keys; ++i)
      language.texts.push_back(reader.StringAt(reader.U32()));
  }
  if (!reader.Ok()) {
    Error_ReportText(reader.Error());
    return false;
  }
  table.current = 0;
  g_language = std::move(table);
  return true;
}

const LanguageTable& Language_Table() { return g_language; }

void Language_ResetState() { g_language = LanguageTable{}; }
