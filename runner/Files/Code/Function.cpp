// Current built-in.
#include "Code/Function.h"

BuiltinEntry* g_CurrentBuiltin = nullptr;

const char* Function_GetName(const BuiltinEntry* entry) { return entry ? entry->name : "Unknown Function"; }
