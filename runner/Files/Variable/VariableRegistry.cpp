// Name map (robin-hood map keyed by name text) and the user name array, entry k
// holding the name of id 100000 + k. Names are copies owned by the registry.
#include "Variable/VariableRegistry.h"

#include "Platform/MemoryManager.h"
#include "Platform/OpenHashMap.h"

namespace {

using NameHash = OpenHashMap<StringKeyTraits, int32_t>;

struct Registry {
  NameHash* names = nullptr;
  char** userNames = nullptr;
  int32_t userCount = 0;
  int32_t userCapacity = 0;
};
Registry g_registry;

NameHash* Names() {
  if (!g_registry.names) g_registry.names = new NameHash(8);
  return g_registry.names;
}

void GrowUserNames(int32_t capacity) {
  MemoryManager::ReAllocVar(g_registry.userNames, uint64_t(capacity) * sizeof(char*), __FILE__, __LINE__);
  g_registry.userCapacity = capacity;
}

} // namespace

void Variable_InitRegistry(int32_t /*registrationCapacity*/, int32_t userCapacity) {
  // Names handed out before stay allocated: ids and their texts live for the run.
  MemoryManager::Free(g_registry.userNames);
  g_registry.userNames = nullptr;
  g_registry.userCount = 0;
  g_registry.userCapacity = 0;
  if (userCapacity > 0) GrowUserNames(userCapacity);
  delete g_registry.names;
  g_registry.names = new NameHash(8);
}


int32_t Variable_FindUser(const char* name) {
  if (!name) return -1;
  const int32_t* id = Names()->Find(name);
  return id ? *id : -1;
}

int32_t Variable_Find(const char* name) {
  int32_t id = Variable_FindUser(name);
  if (id >= 0) return id;
  return Variable_BuiltIn_Find(name);
}

int32_t Variable_FindOrAdd(const char* name) {
  if (!name) return -1;
  if (const int32_t* id = Names()->Find(name)) return *id;
  int32_t builtin = Variable_BuiltIn_Find(name);
  if (builtin >= 0) return builtin;
  int32_t k = g_registry.userCount;
  if (k == g_registry.userCapacity) {
    // The array starts at 8 entries before the loader sizes it.
    int32_t grown = (3 * g_registry.userCapacity + 2) / 2;
    GrowUserNames(grown < 8 ? 8 : grown);
  }
  char* copy = MemoryManager_StrDup(name);
  g_registry.userNames[k] = copy;
  g_registry.userCount = k + 1;
  Names()->Insert(copy, kFirstUserVariableId + k);
  return kFirstUserVariableId + k;
}

void Variable_RegisterName(const char* name, int32_t id) {
  if (!name) return;
  Names()->Insert(MemoryManager_StrDup(name), id);
}

const char* Variable_GetName(int32_t id) {
  int32_t k = id - kFirstUserVariableId;
  if (k >= 0 && k < g_registry.userCount) return g_registry.userNames[k];
  if (k >= 0 && g_registry.names)
    for (const auto& e : *g_registry.names)
      if (e.value == id) return e.key;
  return "<unknown variable>";
}
