// The variable name registry: user variable names <-> ids (100000 + index). Script
// code names variables by id only; names are needed for struct members by name,
// error texts and the debugger. Ids below 100000 are built-in variables. Every name
// has one id and every user id one name; ids never change once given. Names are
// copies owned by the registry and live until the process ends. Main thread.
#pragma once

#include <cstdint>

struct NativeIdRecord;

constexpr int32_t kFirstUserVariableId = 100000;

// Prepares the registry for a binding pass: empties the registration list and the
// user names, sizes them, and starts a new name map. While the native game's
// records are being bound (between the two native passes) the ids already handed to
// the native code are kept: the call then only raises the capacities.
void Variable_InitRegistry(int32_t registrationCapacity, int32_t userCapacity);
// The id for a variable record of the game data or of the native game code: the id
// the name was registered with, else its user id, else its built-in index, else a
// new user id.
int32_t Variable_Register(const char* name);
// The id of a name, adding a new user variable when the name is unknown; -1 for null.
int32_t Variable_FindOrAdd(const char* name);
// The user variable id of a name, -1 when absent.
int32_t Variable_FindUser(const char* name);
// The user variable id, else the built-in variable index, else -1.
int32_t Variable_Find(const char* name);
// The id of a variable named by the debugger's bytecode: the built-in index, else
// for kinds 0, 1, 2 and 4 the user id; -1 otherwise.
int32_t Variable_FindForKind(const char* name, int32_t kind);
// Stores a copy of the name under the id (an existing equal name takes the new id).
// A user id with no name yet gets this one as its name.
void Variable_RegisterName(const char* name, int32_t id);
// The id in the older variable chunk format: built-in index, else 100000 + the
// name's position in the legacy list (appended when absent). The name map is not
// changed.
int32_t Variable_FindOrAddLegacy(const char* name);
// The name of an id; "<unknown variable>" for a user id never given.
const char* Variable_GetName(int32_t id);
// Shutdown: nothing to do, the registry lives until the process ends.
void Variable_Free();

// Whether the game data's format version is 15 or later (names then come from the
// user names and the name map, else from the legacy list). Set by the loader.
void Variable_SetFormat15(bool format15);

// The native game's binding passes; records is the link record's null-terminated
// list. The first runs before the chunk loop and gives ids to the first
// globalCount records; the second runs after it, gives every remaining record an id
// and makes every bound name known under its id.
void Variable_BindNativeFirst(int32_t globalCount, int32_t instanceCount, NativeIdRecord* const* records);
void Variable_BindNativeFinal(int32_t instanceCount, NativeIdRecord* const* records);

// Diagnostics and tests: the number of user variable names.
int32_t Variable_UserCount();

// Tests: sets the live registry aside for the life of the scope and starts from the
// empty state of process start; the live registry comes back afterwards, so ids that
// other modules cached stay right. The scratch registry and its names are freed.
class VariableRegistryTestScope {
public:
  VariableRegistryTestScope();
  ~VariableRegistryTestScope();
  VariableRegistryTestScope(const VariableRegistryTestScope&) = delete;
  VariableRegistryTestScope& operator=(const VariableRegistryTestScope&) = delete;

private:
  void* m_saved;
};
