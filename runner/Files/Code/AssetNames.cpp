// Asset names: one growable table of owned name copies per kind (two for scripts).
#include "Code/AssetNames.h"

#include <cassert>
#include <cstring>

#include "Code/RValue.h"

namespace {

constexpr int32_t kFirstScriptId = 100000;

struct NameTable {
  char** names = nullptr;
  int32_t count = 0;
};

// Tables 0..13 by kind; the script kind's table holds script ids, and the one after
// the last kind holds built-in function names.
NameTable g_names[kAssetKindCount + 1];
constexpr int32_t kBuiltinTable = kAssetKindCount;

// The table and position an (index, kind) pair lives at; null when the pair can
// never have a name.
NameTable* Locate(int32_t kind, int32_t* index) {
  if (*index < 0 || kind < 0 || kind >= kAssetKindCount || kind == ASSET_TILEMAP) return nullptr;
  if (kind != ASSET_SCRIPT) return &g_names[kind];
  if (*index < kFirstScriptId) return &g_names[kBuiltinTable];
  *index -= kFirstScriptId;
  return &g_names[ASSET_SCRIPT];
}

} // namespace

const char* Asset_GetName(int32_t index, int32_t kind) {
  NameTable* table = Locate(kind, &index);
  return table && index < table->count ? table->names[index] : nullptr;
}

int32_t Asset_FindIndex(int32_t kind, const char* name) {
  int32_t first = kind == ASSET_SCRIPT ? kFirstScriptId : 0;
  NameTable* table = name ? Locate(kind, &first) : nullptr;
  if (!table) return -1;
  for (int32_t i = 0; i < table->count; ++i)
    if (table->names[i] && std::strcmp(table->names[i], name) == 0) return i + (kind == ASSET_SCRIPT ? kFirstScriptId : 0);
  return -1;
}

void Asset_SetName(int32_t index, int32_t kind, const char* name) {
  NameTable* table = Locate(kind, &index);
  assert(table && "asset names need a named kind and an index of 0 or more");
  if (!table) return;
  if (index >= table->count) {
    if (!name) return;
    int32_t count = index + 1;
    table->names = static_cast<char**>(Runtime_Realloc(table->names, uint64_t(count) * sizeof(char*)));
    std::memset(table->names + table->count, 0, size_t(count - table->count) * sizeof(char*));
    table->count = count;
  }
  Runtime_Free(table->names[index]);
  table->names[index] = name ? String_Duplicate(name) : nullptr;
}

void Asset_ClearNames() {
  for (NameTable& table : g_names) {
    for (int32_t i = 0; i < table.count; ++i)
      Runtime_Free(table.names[i]);
    Runtime_Free(table.names);
    table = NameTable{};
  }
}
