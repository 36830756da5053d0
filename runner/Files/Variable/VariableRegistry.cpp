// The registry's state: the name map (robin-hood map keyed by name text), the user
// names (entry k = name of id 100000 + k), the registration list of the native
// game's records with the ids they were given, and the legacy list of the older
// variable chunk format. Every new user id comes from one place (AddUser), which
// grows the user names as needed, so two names can never share an id.
#include "Variable/VariableRegistry.h"

#include <cstring>
#include <set>

#include "Code/BuiltinVariables.h"
#include "Code/CodeRecord.h"
#include "Platform/MemoryManager.h"
#include "Platform/OpenHashMap.h"

namespace {

using NameHash = OpenHashMap<StringKeyTraits, int32_t>;

constexpr int32_t kStartCapacity = 8;

struct NameList {
  char** items = nullptr;
  int32_t count = 0;
  int32_t capacity = 0;
};

struct Registry {
  NameHash* names = nullptr;
  NameList user;
  NameList registration;
  NameHash* registrationIds = nullptr; // registered name -> the id it was given
  NameList legacy;
  bool started = false;
  bool format15 = true;
  bool nativeBinding = false; // between the two native binding passes
};
Registry g_registry;

void Reserve(NameList& list, int32_t capacity) {
  if (capacity <= list.capacity) return;
  MemoryManager::ReAllocVar(list.items, uint64_t(capacity) * sizeof(char*), __FILE__, __LINE__);
  list.capacity = capacity;
}

void Grow(NameList& list) { Reserve(list, (3 * list.capacity + 2) / 2); }

void Append(NameList& list, char* name) {
  if (list.count == list.capacity) Grow(list);
  list.items[list.count++] = name;
}

// Storage freed, count and capacity 0; the names themselves stay allocated, since
// texts handed out by Variable_GetName live for the run.
void Empty(NameList& list) {
  MemoryManager::Free(list.items);
  list = NameList{};
}

// The state at start-up: user names and registration list with 8 entries each.
void Start() {
  if (g_registry.started) return;
  g_registry.started = true;
  Reserve(g_registry.user, kStartCapacity);
  Reserve(g_registry.registration, kStartCapacity);
}

NameHash* Names() {
  if (!g_registry.names) g_registry.names = new NameHash(8);
  return g_registry.names;
}

NameHash* RegistrationIds() {
  if (!g_registry.registrationIds) g_registry.registrationIds = new NameHash(8);
  return g_registry.registrationIds;
}

// Makes entry k of a name list hold name (count raised past k when lower).
void SetName(NameList& list, int32_t k, char* name) {
  if (k >= list.capacity) {
    int32_t grown = (3 * list.capacity + 2) / 2;
    Reserve(list, grown > k + 1 ? grown : k + 1);
  }
  list.items[k] = name;
  if (list.count <= k) list.count = k + 1;
}
void SetUserName(int32_t k, char* name) { SetName(g_registry.user, k, name); }
void SetLegacyName(int32_t k, char* name) { SetName(g_registry.legacy, k, name); }

// A new user variable: the next user id, its name in the user names and the map.
int32_t AddUser(const char* name) {
  Start();
  char* copy = MemoryManager_StrDup(name);
  int32_t k = g_registry.user.count;
  SetUserName(k, copy);
  Names()->Insert(copy, kFirstUserVariableId + k);
  return kFirstUserVariableId + k;
}

} // namespace

void Variable_InitRegistry(int32_t registrationCapacity, int32_t userCapacity) {
  Start();
  if (g_registry.nativeBinding) {
    // The native code already holds ids from the first pass: a later pass (the
    // variable chunk) must find them, not hand the same ids to other names.
    Reserve(g_registry.registration, registrationCapacity);
    Reserve(g_registry.user, userCapacity);
    return;
  }
  Empty(g_registry.registration);
  if (registrationCapacity > 0) Reserve(g_registry.registration, registrationCapacity);
  delete g_registry.registrationIds;
  g_registry.registrationIds = nullptr;
  Empty(g_registry.user);
  if (userCapacity > 0) Reserve(g_registry.user, userCapacity);
  delete g_registry.names;
  g_registry.names = new NameHash(8);
}

int32_t Variable_Register(const char* name) {
  if (!name) return -1;
  // A registered name answers with the id it was given (never with its position in
  // the list, which would read as a built-in variable's index).
  if (g_registry.registrationIds)
    if (const int32_t* id = g_registry.registrationIds->Find(name)) return *id;
  if (const int32_t* id = Names()->Find(name))
    if (*id >= 0) return *id;
  int32_t builtin = Variable_BuiltIn_Find(name);
  if (builtin >= 0) return builtin;
  return AddUser(name);
}

int32_t Variable_FindOrAdd(const char* name) {
  if (!name) return -1;
  if (const int32_t* id = Names()->Find(name)) return *id;
  int32_t builtin = Variable_BuiltIn_Find(name);
  if (builtin >= 0) return builtin;
  return AddUser(name);
}

int32_t Variable_FindUser(const char* name) {
  if (!name) return -1;
  const int32_t* id = Names()->Find(name);
  return id ? *id : -1;
}

int32_t Variable_Find(const char* name) {
  int32_t id = Variable_FindUser(name);
  if (id >= 0) return id;
  return name ? Variable_BuiltIn_Find(name) : -1;
}

int32_t Variable_FindForKind(const char* name, int32_t kind) {
  if (!name) return -1;
  int32_t builtin = Variable_BuiltIn_Find(name);
  if (builtin >= 0) return builtin;
  switch (kind) {
  case 0:
  case 1:
  case 2:
  case 4:
    return Variable_FindUser(name);
  default:
    return -1;
  }
}

void Variable_RegisterName(const char* name, int32_t id) {
  if (!name) return;
  Start();
  char* copy = MemoryManager_StrDup(name);
  Names()->Insert(copy, id);
  // A user id beyond the names given so far takes its entry too, so that the next
  // new name cannot be handed the same id.
  int32_t k = id - kFirstUserVariableId;
  if (k >= 0 && (k >= g_registry.user.count || !g_registry.user.items[k])) SetUserName(k, copy);
}

int32_t Variable_FindOrAddLegacy(const char* name) {
  if (!name) return -1;
  int32_t builtin = Variable_BuiltIn_Find(name);
  if (builtin >= 0) return builtin;
  NameList& legacy = g_registry.legacy;
  for (int32_t k = 0; k < legacy.count; ++k)
    if (legacy.items[k] && std::strcmp(legacy.items[k], name) == 0) return kFirstUserVariableId + k;
  int32_t k = legacy.count;
  SetLegacyName(k, MemoryManager_StrDup(name));
  return kFirstUserVariableId + k;
}

const char* Variable_GetName(int32_t id) {
  if (id < kFirstUserVariableId) return Variable_BuiltIn_Name(id);
  int32_t k = id - kFirstUserVariableId;
  if (!g_registry.format15) {
    const NameList& legacy = g_registry.legacy;
    return k < legacy.count && legacy.items[k] ? legacy.items[k] : "<unknown variable>";
  }
  const NameList& user = g_registry.user;
  if (k < user.count && user.items[k]) return user.items[k];
  if (g_registry.names)
    for (const auto& entry : *g_registry.names)
      if (entry.value == id) return entry.key;
  return "<unknown variable>";
}

void Variable_Free() {}

void Variable_SetFormat15(bool format15) { g_registry.format15 = format15; }

int32_t Variable_UserCount() { return g_registry.user.count; }

void Variable_BindNativeFirst(int32_t globalCount, int32_t instanceCount, NativeIdRecord* const* records) {
  g_registry.nativeBinding = false;
  Variable_InitRegistry(globalCount, instanceCount);
  for (int32_t i = 0; records && i < globalCount && records[i]; ++i) {
    NativeIdRecord* record = records[i];
    char* copy = MemoryManager_StrDup(record->name);
    record->id = Variable_Register(copy);
    Append(g_registry.registration, copy);
    RegistrationIds()->Insert(copy, record->id);
  }
  g_registry.nativeBinding = true;
}

void Variable_BindNativeFinal(int32_t instanceCount, NativeIdRecord* const* records) {
  NameList& legacy = g_registry.legacy;
  Empty(legacy);
  if (instanceCount > 0) {
    Reserve(legacy, instanceCount);
    std::memset(legacy.items, 0, sizeof(char*) * size_t(instanceCount));
    legacy.count = instanceCount;
  }
  // Bound records first: their ids are fixed, and the unbound ones below must not
  // be handed any of them.
  for (int32_t i = 0; records && records[i]; ++i) {
    NativeIdRecord* record = records[i];
    if (record->id < kFirstUserVariableId) continue;
    char* copy = MemoryManager_StrDup(record->name);
    int32_t k = record->id - kFirstUserVariableId;
    SetLegacyName(k, copy);
    SetUserName(k, copy);
    Names()->Insert(copy, record->id);
  }
  // Built-in names take their index; any other unbound name becomes a user variable
  // like a name added at run time, and its legacy entry agrees with that id.
  for (int32_t i = 0; records && records[i]; ++i) {
    NativeIdRecord* record = records[i];
    if (record->id >= kFirstUserVariableId) continue;
    int32_t builtin = Variable_BuiltIn_Find(record->name);
    if (builtin >= 0) {
      record->id = builtin;
      continue;
    }
    record->id = Variable_FindOrAdd(record->name);
    int32_t k = record->id - kFirstUserVariableId;
    if (k < 0) continue;
    // A name the map knew without a user entry (given by Variable_RegisterName) gets one.
    if (k >= g_registry.user.count || !g_registry.user.items[k])
      SetUserName(k, MemoryManager_StrDup(record->name));
    SetLegacyName(k, g_registry.user.items[k]);
  }
  g_registry.nativeBinding = false;
}

VariableRegistryTestScope::VariableRegistryTestScope() : m_saved(new Registry(g_registry)) {
  g_registry = Registry{};
}

VariableRegistryTestScope::~VariableRegistryTestScope() {
  // Nobody outside the test holds the scratch registry's texts: free them all once.
  std::set<char*> texts;
  for (NameList* list : {&g_registry.user, &g_registry.registration, &g_registry.legacy}) {
    for (int32_t i = 0; i < list->count; ++i)
      if (list->items[i]) texts.insert(list->items[i]);
    Empty(*list);
  }
  for (NameHash* map : {g_registry.names, g_registry.registrationIds}) {
    if (!map) continue;
    for (const auto& entry : *map)
      texts.insert(const_cast<char*>(entry.key));
    delete map;
  }
  for (char* text : texts)
    MemoryManager::Free(text);
  Registry* saved = static_cast<Registry*>(m_saved);
  g_registry = *saved;
  delete saved;
}
