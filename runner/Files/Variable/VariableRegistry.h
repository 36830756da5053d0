// The variable name registry: user variable names <-> ids (100000 + index). Script
// code names variables by id only; names are needed for struct members by name,
// error texts and the debugger. Ids never change once given. Main thread.
// First form: the run-time operations; the loader's binding passes come later, and
// built-in variable names are not known here yet (Variable_BuiltIn_Find gives -1).
#pragma once

#include <cstdint>

constexpr int32_t kFirstUserVariableId = 100000;

// Empties the registry and sizes the user name array (the loader calls it first).
void Variable_InitRegistry(int32_t registrationCapacity, int32_t userCapacity);
// The id of a name, adding a new user variable when the name is unknown.
int32_t Variable_FindOrAdd(const char* name);
// The user variable id of a name, -1 when absent.
int32_t Variable_FindUser(const char* name);
// The user variable id, else the built-in variable index, else -1.
int32_t Variable_Find(const char* name);
// Stores a copy of the name under the id (an existing equal name takes the new id).
void Variable_RegisterName(const char* name, int32_t id);
// The name of an id; "<unknown variable>" for an id never given.
const char* Variable_GetName(int32_t id);
// The built-in variable index of a name, -1 when it is none.
int32_t Variable_BuiltIn_Find(const char* name);
