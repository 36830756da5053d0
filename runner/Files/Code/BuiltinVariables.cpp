// The built-in variable table and its name map. The map is a robin-hood OpenHashMap
// keyed by the entries' own name copies (MurmurHash3 of the name, bit 31 cleared, a
// hash of 0 stored as 1 so that no name reads as an empty bucket); it is emptied
// whenever the names are freed, so it never points at a freed name.
#include "Code/BuiltinVariables.h"

#include <cassert>
#include <cstring>

#include "Code/MessageBox.h"
#include "Platform/MemoryManager.h"
#include "Platform/OpenHashMap.h"
#include "Variable/VariableAccess.h"

BuiltinVariable g_BuiltinVariables[kMaxBuiltinVariables];
int32_t g_BuiltinVariableCount = 0;
int32_t g_BuiltinGlobalFirst = 0;

namespace {

using NameHash = OpenHashMap<StringKeyTraits, int32_t>;
NameHash* g_nameHash = nullptr;

NameHash* Names() {
  if (!g_nameHash) g_nameHash = new NameHash(8);
  return g_nameHash;
}

// The entry of a registered index, null for anything else. Indices between the
// count and the id limit are valid ids that name nothing: refusing them here keeps a
// stray id from calling through an empty entry.
BuiltinVariable* EntryAt(int32_t index) {
  return index >= 0 && index < g_BuiltinVariableCount ? &g_BuiltinVariables[index] : nullptr;
}

} // namespace

void Variable_BuiltIn_Add(const char* name, BuiltinGetter getter, BuiltinSetter setter, bool /*flag*/) {
  assert(name);
  if (g_BuiltinVariableCount >= kMaxBuiltinVariables) {
    ShowMessageBox("INTERNAL ERROR: Adding too many variables");
    return;
  }
  int32_t index = g_BuiltinVariableCount;
  BuiltinVariable& entry = g_BuiltinVariables[index];
  MemoryManager::Free(entry.name);
  entry.name = String_Duplicate(name);
  entry.getter = getter;
  entry.setter = setter;
  entry.settable = setter != nullptr;
  Names()->Insert(entry.name, index);
  g_BuiltinVariableCount = index + 1;
}

int32_t Variable_BuiltIn_Find(const char* name) {
  if (!name) return -1;
  const int32_t* index = Names()->Find(name);
  return index ? *index : -1;
}

const char* Variable_BuiltIn_Name(int32_t index) {
  BuiltinVariable* entry = EntryAt(index);
  return entry ? entry->name : "<unknown built-in variable>";
}

bool Variable_BuiltIn_Get(CInstance* self, int32_t index, int32_t arrayIndex, RValue* out) {
  Value_Release(out);
  Value_InitUnset(out);
  BuiltinVariable* entry = EntryAt(index);
  if (!entry || !entry->getter) return false;
  return entry->getter(self, arrayIndex, out);
}

bool Variable_BuiltIn_Set(CInstance* self, int32_t index, int32_t arrayIndex, RValue* value) {
  BuiltinVariable* entry = EntryAt(index);
  if (!entry || !entry->setter) return false;
  return entry->setter(self, arrayIndex, value);
}

void BuiltinVariables_Clear() {
  if (g_nameHash) g_nameHash->Clear(false);
  for (BuiltinVariable& entry : g_BuiltinVariables) {
    MemoryManager::Free(entry.name);
    entry = BuiltinVariable{};
  }
  g_BuiltinVariableCount = 0;
  Variable_Global_Free();
}
