// Built-in function entries and the current built-in that argument errors name.
// (The table itself and its registration are built on this.)
#pragma once

#include <cstdint>

#include "Code/RValue.h"

class KXObjectBase;

using BuiltinFunction = void (*)(RValue* result, KXObjectBase* self, KXObjectBase* other, int32_t argc,
                                 RValue* args);

struct BuiltinEntry {
  const char* name;
  BuiltinFunction fn;
  int32_t argc;
};

// The entry being called, null outside any built-in call.
extern BuiltinEntry* g_CurrentBuiltin;

// The entry's name, or "Unknown Function" for null.
const char* Function_GetName(const BuiltinEntry* entry);

// Makes entry current for the life of the scope (restores the previous one).
class CurrentBuiltinScope {
public:
  explicit CurrentBuiltinScope(BuiltinEntry* entry) : m_saved(g_CurrentBuiltin) { g_CurrentBuiltin = entry; }
  ~CurrentBuiltinScope() { g_CurrentBuiltin = m_saved; }
  CurrentBuiltinScope(const CurrentBuiltinScope&) = delete;
  CurrentBuiltinScope& operator=(const CurrentBuiltinScope&) = delete;

private:
  BuiltinEntry* m_saved;
};
