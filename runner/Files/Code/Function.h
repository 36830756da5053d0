// The built-in function table: one entry per native built-in, in registration order,
// and one id space for every callable (built-ins by table index, scripts from
// 100000, extension functions from 500000). The table is filled at start-up on the
// main thread and read-only afterwards; ids never change until it is freed.
// g_CurrentBuiltin names the built-in being called in argument errors.
#pragma once

#include <cstdint>

#include "Code/RValue.h"

class KXObjectBase;
class CInstance;

using BuiltinFunction = void (*)(RValue* result, KXObjectBase* self, KXObjectBase* other, int32_t argc,
                                 RValue* args);

struct BuiltinEntry {
  const char* name; // the registration's constant text, not copied
  BuiltinFunction fn;
  int32_t argc; // declared argument count, -1 for any number
};

// First ids of the script and extension ranges of Function_Find.
constexpr int32_t kFunctionScriptBase = 100000;
constexpr int32_t kFunctionExtensionBase = 500000;

// The entry being called, null outside any built-in call.
extern BuiltinEntry* g_CurrentBuiltin;

// The entry's name, or "Unknown Function" for null.
const char* Function_GetName(const BuiltinEntry* entry);

// Makes entry current for the life of the scope (restores the previous one, also
// when an exception leaves the call).
class CurrentBuiltinScope {
public:
  explicit CurrentBuiltinScope(BuiltinEntry* entry) : m_saved(g_CurrentBuiltin) { g_CurrentBuiltin = entry; }
  ~CurrentBuiltinScope() { g_CurrentBuiltin = m_saved; }
  CurrentBuiltinScope(const CurrentBuiltinScope&) = delete;
  CurrentBuiltinScope& operator=(const CurrentBuiltinScope&) = delete;

private:
  BuiltinEntry* m_saved;
};

// Appends an entry and maps the name to it. A name registered before is reported
// ("Function_Add being called twice ...") without throwing, and then maps to the new
// entry; the old entry keeps its index. flag is accepted and ignored.
void Function_Add(const char* name, BuiltinFunction fn, int32_t argc, int32_t flag = 0);
// The id of a callable name: a script (100000 + i), else an extension function
// (500000 + i), else a built-in (its index). -1 and false for an empty or unknown name.
bool Function_Find(const char* name, int32_t* id);
// Replaces the function of a registered built-in; nothing for an unknown name.
void Function_Replace(const char* name, BuiltinFunction fn);
// The fields of entry index; nothing is written (and false returned) outside the table.
bool Function_GetBuiltinInfo(int32_t index, const char** name, BuiltinFunction* fn, int32_t* argc);
inline bool Function_GetInfo(int32_t index, const char** name, BuiltinFunction* fn, int32_t* argc) {
  return Function_GetBuiltinInfo(index, name, fn, argc);
}
// The number of registered built-ins, and entry index (null outside the table).
int32_t Function_Count();
BuiltinEntry* Function_GetEntry(int32_t index);
// Empties the table and its name map (shut-down; the next run registers again).
void Function_FreeTable();

// Calls built-in index, as native script code does: the argument values are borrowed
// for the call (copied without references into one contiguous array), the result is
// released and made undefined first, and the entry is current during the call.
RValue* Function_CallBuiltin(KXObjectBase* self, KXObjectBase* other, RValue* result, int32_t argc,
                             int32_t index, RValue** args);

// The instance that self is; otherwise reports "%s() must be called in an instance
// context" naming the current built-in and gives null (when the report returns).
CInstance* Function_RequireInstance(KXObjectBase* self);
