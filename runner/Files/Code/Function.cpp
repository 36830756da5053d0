// The built-in function table: a growing entry array (500 entries at a time) and a
// name map from an owned copy of each name to its index. Map and array are emptied
// together, so a mapped index is always inside the array.
#include "Code/Function.h"

#include <cassert>
#include <cstdio>
#include <cstring>

#include "Code/Exception.h"
#include "Code/Script.h"
#include "Debug/Error.h"
#include "Extension/Extension.h"
#include "Object/Instance.h"
#include "Platform/MemoryManager.h"
#include "Platform/OpenHashMap.h"


BuiltinEntry* g_CurrentBuiltin = nullptr;

namespace {

constexpr int32_t kTableGrowth = 500;
// Native code copies up to this many arguments onto the stack; more go to the heap.
constexpr int32_t kStackArguments = 16;

// Built-in names hash with FNV-1a 64 over their bytes, folded to the map's 32 bits.
struct FunctionNameKeyTraits {
  using Key = const char*;
  static uint32_t Hash(Key key) {
    uint64_t h = 0xCBF29CE484222325ull;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(key); *p; ++p)
      h = (h ^ *p) * 0x100000001B3ull;
    return uint32_t(h ^ (h >> 32));
  }
  static bool Equal(Key a, Key b) { return std::strcmp(a, b) == 0; }
};
using FunctionNameMap = OpenHashMap<FunctionNameKeyTraits, int32_t>;

struct FunctionTable {
  BuiltinEntry* entries = nullptr;
  int32_t count = 0;
  int32_t capacity = 0;
  FunctionNameMap* names = nullptr;
};
FunctionTable g_table;

FunctionNameMap* Names() {
  if (!g_table.names) g_table.names = new FunctionNameMap(8);
  return g_table.names;
}

} // namespace

const char* Function_GetName(const BuiltinEntry* entry) { return entry ? entry->name : "Unknown Function"; }

void Function_Add(const char* name, BuiltinFunction fn, int32_t argc, int32_t /*flag*/) {
  assert(name && *name && fn);
  if (g_table.count >= g_table.capacity) {
    g_table.capacity += kTableGrowth;
    MemoryManager::ReAllocVar(g_table.entries, uint64_t(g_table.capacity) * sizeof(BuiltinEntry), __FILE__,
                              __LINE__);
  }
  int32_t index = g_table.count++;
  g_table.entries[index] = BuiltinEntry{name, fn, argc};

  if (int32_t* mapped = Names()->Find(name)) {
    // Registration runs before any script, so the report must not throw out of
    // start-up; the newer entry then owns the name.
    char text[1024];
    std::snprintf(text, sizeof text, "Function_Add being called twice for the same function name %s", name);
    Error_Handle(text, false, true);
    *mapped = index;
    return;
  }
  Names()->Insert(MemoryManager_StrDup(name), index);
}

bool Function_Find(const char* name, int32_t* id) {
  *id = -1;
  if (!name || !*name) return false;
  if (int32_t script = Script_FindByName(name); script >= 0) {
    *id = kFunctionScriptBase + script;
    return true;
  }
  if (int32_t extension = Extension_FindFunctionId(name); extension >= 0) {
    *id = kFunctionExtensionBase + extension;
    return true;
  }
  if (const int32_t* index = Names()->Find(name)) {
    *id = *index;
    return true;
  }
  return false;
}

void Function_Replace(const char* name, BuiltinFunction fn) {
  if (!name) return;
  if (const int32_t* index = Names()->Find(name)) g_table.entries[*index].fn = fn;
}

bool Function_GetBuiltinInfo(int32_t index, const char** name, BuiltinFunction* fn, int32_t* argc) {
  BuiltinEntry* entry = Function_GetEntry(index);
  if (!entry) return false;
  *name = entry->name;
  *fn = entry->fn;
  *argc = entry->argc;
  return true;
}

int32_t Function_Count() { return g_table.count; }

BuiltinEntry* Function_GetEntry(int32_t index) {
  return index >= 0 && index < g_table.count ? &g_table.entries[index] : nullptr;
}

void Function_FreeTable() {
  if (g_table.names) {
    for (const auto& e : *g_table.names)
      MemoryManager::Free(const_cast<char*>(e.key));
    g_table.names->Clear(false);
  }
  MemoryManager::Free(g_table.entries);
  g_table.entries = nullptr;
  g_table.count = 0;
  g_table.capacity = 0;
}

RValue* Function_CallBuiltin(KXObjectBase* self, KXObjectBase* other, RValue* result, int32_t argc,
                             int32_t index, RValue** args) {
  BuiltinEntry* entry = Function_GetEntry(index);
  assert(entry && argc >= 0);
  // Raw storage: the copies borrow the caller's values, so nothing may release them.
  alignas(RValue) unsigned char local[kStackArguments * sizeof(RValue)];
  struct HeapBlock {
    void* block = nullptr;
    ~HeapBlock() { Runtime_Free(block); }
  } heap;
  void* storage = local;
  if (argc > kStackArguments) storage = heap.block = Runtime_Alloc(uint64_t(argc) * sizeof(RValue));
  RValue* values = static_cast<RValue*>(storage);
  for (int32_t i = 0; i < argc; ++i)
    std::memcpy(static_cast<void*>(&values[i]), args[i], sizeof(RValue));

  Value_AssignUndefined(result);
  CurrentBuiltinScope current(entry);
  entry->fn(result, self, other, argc, values);
  return result;
}

CInstance* Function_RequireInstance(KXObjectBase* self) {
  return Object_RequireInstance(self, "%s() must be called in an instance context",
                                Function_GetName(g_CurrentBuiltin));
}
