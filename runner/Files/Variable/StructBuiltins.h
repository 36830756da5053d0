// The struct and variable built-ins: variables of the global object, of instances and
// of structs reached by name or by id (a "hash" is a variable id), the list and count
// of a struct's own variables, removal, a walk over them, and a struct's static
// struct. Registered in the "Misc.." family; names starting with "@@" are refused
// for writing. Main thread only.
#pragma once

#include <cstdint>

#include "Code/RValue.h"

class KXObjectBase;

#define STRUCT_BUILTIN(name)                                                                                 \
  void name(RValue* result, KXObjectBase* self, KXObjectBase* other, int32_t argc, RValue* args)
STRUCT_BUILTIN(F_VariableGlobalExists);
STRUCT_BUILTIN(F_VariableGlobalGet);
STRUCT_BUILTIN(F_VariableGlobalSet);
STRUCT_BUILTIN(F_VariableInstanceExists); // and variable_struct_exists, struct_exists
STRUCT_BUILTIN(F_StructExistsFromHash);
STRUCT_BUILTIN(F_VariableInstanceGet); // and variable_struct_get, struct_get
STRUCT_BUILTIN(F_StructGetFromHash);
STRUCT_BUILTIN(F_VariableInstanceSet); // and variable_struct_set, struct_set
STRUCT_BUILTIN(F_StructSetFromHash);
STRUCT_BUILTIN(F_VariableStructSetPre);
STRUCT_BUILTIN(F_VariableStructSetPost);
STRUCT_BUILTIN(F_VariableInstanceGetNames);   // and the two other get_names
STRUCT_BUILTIN(F_VariableInstanceNamesCount); // and the two other names_count
STRUCT_BUILTIN(F_VariableStructRemove);       // and struct_remove
STRUCT_BUILTIN(F_StructRemoveFromHash);
STRUCT_BUILTIN(F_VariableGetHash);
STRUCT_BUILTIN(F_StructForeach);
STRUCT_BUILTIN(F_StaticGet);
STRUCT_BUILTIN(F_StaticSet);
#undef STRUCT_BUILTIN

// The direct forms the game's script functions call: as variable_struct_set and
// variable_struct_remove, with no result.
void Struct_SetVariable(KXObjectBase* self, KXObjectBase* other, const RValue* target, const RValue* name,
                        const RValue* value);
void Struct_RemoveVariable(KXObjectBase* self, KXObjectBase* other, const RValue* target, const RValue* name);
