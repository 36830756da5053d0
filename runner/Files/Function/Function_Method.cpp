// The method-value built-ins of the "Math.." family: `method`. Registering them also
// lets the exception module turn a function index into a method value (the game's
// unhandled-exception handler may be given as an index).
#include "Code/Builtins.h"
#include "Code/Exception.h"
#include "Code/Method.h"
#include "Function/Function_Init.h"

namespace {

const BuiltinReg kMethodBuiltins[] = {
    {"method", 2, F_Method},
};

} // namespace

void Function_Method_Init() {
  Function_AddTable(kMethodBuiltins);
  Exception_SetFunctionIndexResolver(Method_FromFunctionId);
}
