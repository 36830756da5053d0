// The "Misc.." family: debugging, event, alarm, variable, struct and deep-copy
// built-ins whose bodies live with the modules they serve. Rows keep the family's
// registration order; ids follow from it.
#include "Code/Builtins.h"
#include "Code/Exception.h"
#include "Function/Function_Init.h"
#include "Object/ValueClone.h"
#include "Run/EventBuiltins.h"
#include "Variable/StructBuiltins.h"

namespace {

const BuiltinReg kMiscBuiltins[] = {
    {"event_inherited", 0, Builtin<&F_EventInherited>},
    {"event_perform", 2, Builtin<&F_EventPerform>},
    {"event_perform_async", 2, Builtin<&F_EventPerformAsync>},
    {"event_user", 1, Builtin<&F_EventUser>},
    {"event_perform_object", 3, Builtin<&F_EventPerformObject>},
    {"debug_get_callstack", 0, F_DebugGetCallstack},
    {"alarm_set", 2, Builtin<&F_AlarmSet>},
    {"alarm_get", 1, Builtin<&F_AlarmGet>},
    {"variable_global_exists", 1, F_VariableGlobalExists},
    {"variable_global_get", 1, F_VariableGlobalGet},
    {"variable_global_set", 2, F_VariableGlobalSet},
    {"variable_instance_exists", 2, F_VariableInstanceExists},
    {"variable_instance_get", 2, F_VariableInstanceGet},
    {"variable_instance_set", 3, F_VariableInstanceSet},
    {"variable_instance_get_names", 1, F_VariableInstanceGetNames},
    {"variable_instance_names_count", 1, F_VariableInstanceNamesCount},
    {"variable_struct_exists", 2, F_VariableInstanceExists},
    {"variable_struct_get", 2, F_VariableInstanceGet},
    {"variable_struct_set", 3, F_VariableInstanceSet},
    {"variable_struct_set_pre", 3, F_VariableStructSetPre},
    {"variable_struct_set_post", 3, F_VariableStructSetPost},
    {"variable_struct_get_names", 1, F_VariableInstanceGetNames},
    {"variable_struct_names_count", 1, F_VariableInstanceNamesCount},
    {"variable_struct_remove", 2, F_VariableStructRemove},
    {"variable_clone", -1, F_VariableClone},
    {"variable_get_hash", 1, F_VariableGetHash},
    {"struct_exists", 2, F_VariableInstanceExists},
    {"struct_exists_from_hash", 2, F_StructExistsFromHash},
    {"struct_get", 2, F_VariableInstanceGet},
    {"struct_get_from_hash", 2, F_StructGetFromHash},
    {"struct_set", 3, F_VariableInstanceSet},
    {"struct_set_from_hash", 3, F_StructSetFromHash},
    {"struct_get_names", 1, F_VariableInstanceGetNames},
    {"struct_names_count", 1, F_VariableInstanceNamesCount},
    {"struct_remove", 2, F_VariableStructRemove},
    {"struct_remove_from_hash", 2, F_StructRemoveFromHash},
    {"struct_foreach", 2, F_StructForeach},
    {"static_get", 1, F_StaticGet},
    {"static_set", 2, F_StaticSet},
};

} // namespace

void Function_Misc_Init() { Function_AddTable(kMiscBuiltins); }
