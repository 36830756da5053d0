// The internal built-ins' registration: one table in the fixed order that bytecode's
// function indices rely on. The variable-argument entries are registered with 0.
#include "Code/Builtins.h"
#include "Code/Exception.h"
#include "Code/InternalBuiltins.h"
#include "Function/Function_Init.h"

namespace {

const BuiltinReg kInternalBuiltins[] = {
    {"@@NewRILObject@@", 0, F_NewRILObject},
    {"@@NewRILArray@@", 0, F_NewRILArray},
    {"@@This@@", 0, F_This},
    {"@@Global@@", 0, F_Global},
    {"@@try_hook@@", 2, F_InterpreterFrameOnly},
    {"@@try_unhook@@", 0, F_InterpreterFrameOnly},
    {"@@throw@@", 1, F_Throw},
    {"@@finish_catch@@", 0, F_InterpreterFrameOnly},
    {"@@finish_finally@@", 0, F_InterpreterFrameOnly},
    {"$PRINT", 1, F_Print},
    {"$FAIL", 1, F_Fail},
    {"$ERROR", 1, F_Fail},
    {"ERROR", 1, F_Fail},
    {"testFailed", 1, F_Fail},
    {"@@typeof@@", 1, F_TypeOf},
    {"@@new@@", 1, F_New},
    {"@@delete@@", 1, F_Delete},
    {"exception_unhandled_handler", 1, F_ExceptionUnhandledHandler},
    {"@@instanceof@@", 2, F_InstanceOf},
    {"@@Null@@", 0, F_Null},
    {"@@NullObject@@", 0, F_NullObject},
    {"@@Other@@", 0, F_Other},
    {"@@GetInstance@@", 1, F_GetInstance},
    {"@@GlobalScope@@", 0, F_Global},
    {"@@NewObject@@", 0, F_NewObject},
    {"@@NewProperty@@", 0, F_NewProperty},
    {"@@CopyStatic@@", 1, F_InterpreterFrameOnly},
    {"@@SetStatic@@", 1, F_InterpreterFrameOnly},
};

} // namespace

void InternalBuiltins_Register() { Function_AddTable(kInternalBuiltins); }
