// The "Math.." family: the math, string, array and method built-ins.
#include "Code/Builtins.h"
#include "Function/Function_Init.h"
#include "Support/MathBuiltins.h"
#include "Support/MathFunctions.h"
#include "Support/ValueCompare.h"

namespace {

// A value outside [0, 1) is ignored without a message; the result stays undefined.
void Math_SetEpsilonBuiltin(double epsilon) { Math_SetEpsilon(epsilon); }
double Math_GetEpsilon() { return g_MathEpsilon; }

const BuiltinReg kMathBuiltins[] = {
    {"random", 1, Builtin<&Math_Random>},
    {"random_range", 2, Builtin<&Math_RandomRange>},
    {"irandom", 1, Builtin<&Math_IRandomBuiltin>},
    {"irandom_range", 2, Builtin<&Math_IRandomRange>},
    {"random_set_seed", 1, Builtin<&Math_RandomSetSeedBuiltin>},
    {"random_get_seed", 0, Builtin<&Math_RandomGetSeed>},
    {"randomize", 0, Builtin<&Math_Randomize>},
    {"randomise", 0, Builtin<&Math_Randomize>},
    {"abs", 1, Builtin<&Math_Abs>},
    {"round", 1, Builtin<&Math_Round>},
    {"floor", 1, Builtin<&Math_Floor>},
    {"ceil", 1, Builtin<&Math_Ceil>},
    {"sign", 1, Builtin<&Math_Sign>},
    {"frac", 1, Builtin<&Math_Frac>},
    {"sqrt", 1, Builtin<&Math_Sqrt>},
    {"sqr", 1, Builtin<&Math_Sqr>},
    {"exp", 1, Builtin<&Math_Exp>},
    {"ln", 1, Builtin<&Math_Ln>},
    {"log2", 1, Builtin<&Math_Log2>},
    {"log10", 1, Builtin<&Math_Log10>},
    {"sin", 1, Builtin<&Math_Sin>},
    {"cos", 1, Builtin<&Math_Cos>},
    {"tan", 1, Builtin<&Math_Tan>},
    {"arcsin", 1, Builtin<&Math_ArcSin>},
    {"arccos", 1, Builtin<&Math_ArcCos>},
    {"arctan", 1, Builtin<&Math_ArcTan>},
    {"arctan2", 2, Builtin<&Math_ArcTan2>},
    {"dsin", 1, Builtin<&Math_DSin>},
    {"dcos", 1, Builtin<&Math_DCos>},
    {"dtan", 1, Builtin<&Math_DTan>},
    {"darcsin", 1, Builtin<&Math_DArcSin>},
    {"darccos", 1, Builtin<&Math_DArcCos>},
    {"darctan", 1, Builtin<&Math_DArcTan>},
    {"darctan2", 2, Builtin<&Math_DArcTan2>},
    {"degtorad", 1, Builtin<&Math_DegToRad>},
    {"radtodeg", 1, Builtin<&Math_RadToDeg>},
    {"power", 2, Builtin<&Math_Power>},
    {"logn", 2, Builtin<&Math_LogN>},
    {"min", -1, Builtin<&Math_MinBuiltin>},
    {"max", -1, Builtin<&Math_MaxBuiltin>},
    {"mean", -1, Builtin<&Math_MeanBuiltin>},
    {"median", -1, Builtin<&Math_MedianBuiltin>},
    {"choose", -1, Builtin<&Math_ChooseBuiltin>},
    {"clamp", 3, Builtin<&Math_Clamp>},
    {"lerp", 3, Builtin<&Math_Lerp>},
    {"point_distance", 4, Builtin<&Math_PointDistance>},
    {"point_direction", 4, Builtin<&Math_PointDirection>},
    {"lengthdir_x", 2, Builtin<&Math_LengthdirX>},
    {"lengthdir_y", 2, Builtin<&Math_LengthdirY>},
    {"point_distance_3d", 6, Builtin<&Math_PointDistance3D>},
    {"dot_product", 4, Builtin<&Math_DotProduct>},
    {"dot_product_normalised", 4, Builtin<&Math_DotProductNormalised>},
    {"dot_product_normalized", 4, Builtin<&Math_DotProductNormalised>},
    {"dot_product_3d", 6, Builtin<&Math_DotProduct3D>},
    {"dot_product_3d_normalised", 6, Builtin<&Math_DotProduct3DNormalised>},
    {"dot_product_3d_normalized", 6, Builtin<&Math_DotProduct3DNormalised>},
    {"math_set_epsilon", 1, Builtin<&Math_SetEpsilonBuiltin>},
    {"math_get_epsilon", 0, Builtin<&Math_GetEpsilon>},
    // Registered with 1, as the runner always has; it reads two arguments.
    {"angle_difference", 1, Builtin<&Math_AngleDifference>},
};

} // namespace

void Function_Math_Init() { Function_AddTable(kMathBuiltins); }
