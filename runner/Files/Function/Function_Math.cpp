// The "Math.." family: the math, string, array and method built-ins.
#include "Code/Builtins.h"
#include "Function/Function_Init.h"
#include "Support/ValueCompare.h"

namespace {

// A value outside [0, 1) is ignored without a message; the result stays undefined.
void Math_SetEpsilonBuiltin(double epsilon) { Math_SetEpsilon(epsilon); }
double Math_GetEpsilon() { return g_MathEpsilon; }

const BuiltinReg kMathBuiltins[] = {
    {"math_set_epsilon", 1, Builtin<&Math_SetEpsilonBuiltin>},
    {"math_get_epsilon", 0, Builtin<&Math_GetEpsilon>},
};

} // namespace

void Function_Math_Init() { Function_AddTable(kMathBuiltins); }
