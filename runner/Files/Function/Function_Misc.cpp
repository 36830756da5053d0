// The "Misc.." family: debugging and event built-ins whose bodies live with the
// modules they serve. Rows keep the family's registration order; ids follow from it.
#include "Code/Builtins.h"
#include "Code/Exception.h"
#include "Function/Function_Init.h"

namespace {

const BuiltinReg kMiscBuiltins[] = {
    {"debug_get_callstack", 0, F_DebugGetCallstack},
};

} // namespace

void Function_Misc_Init() { Function_AddTable(kMiscBuiltins); }
