// The built-in variable table: at most 500 named variables served by native getter
// and setter functions, numbered in registration order. Indices below
// g_BuiltinGlobalFirst are per-instance variables, the rest global. Filled at start-up
// on the main thread, read-only afterwards until BuiltinVariables_Clear.
#pragma once

#include <cstdint>

#include "Code/RValue.h"

class CInstance;

constexpr int32_t kMaxBuiltinVariables = 500;
// Ids below this name built-in variables.
constexpr int32_t kBuiltinVariableIdLimit = 10000;

// Both return false only when the accessor reported an error.
using BuiltinGetter = bool (*)(CInstance* self, int32_t arrayIndex, RValue* out);
using BuiltinSetter = bool (*)(CInstance* self, int32_t arrayIndex, RValue* value);

struct BuiltinVariable {
  char* name; // owned copy
  BuiltinGetter getter;
  BuiltinSetter setter; // null: read-only
  bool settable;        // a setter was given
};

extern BuiltinVariable g_BuiltinVariables[kMaxBuiltinVariables];
extern int32_t g_BuiltinVariableCount;
// The count when the global variables began to be registered.
extern int32_t g_BuiltinGlobalFirst;

// Registers a variable under the next index; beyond 500 it shows "INTERNAL ERROR:
// Adding too many variables" and registers nothing. flag is accepted and not used.
void Variable_BuiltIn_Add(const char* name, BuiltinGetter getter, BuiltinSetter setter, bool flag = false);
// The index of a name, -1 when none.
int32_t Variable_BuiltIn_Find(const char* name);
// The name of index, "<unknown built-in variable>" outside the table.
const char* Variable_BuiltIn_Name(int32_t index);
// out becomes unset, then the getter's result; false for an index that names no
// variable.
bool Variable_BuiltIn_Get(CInstance* self, int32_t index, int32_t arrayIndex, RValue* out);
// The setter's result; false for an index that names no variable or a read-only one
// (callers check settable first and report).
bool Variable_BuiltIn_Set(CInstance* self, int32_t index, int32_t arrayIndex, RValue* value);
// Frees every name and empties the table and its name map (shut-down and restart).
void BuiltinVariables_Clear();
