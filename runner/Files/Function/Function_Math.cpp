// The "Math.." family: kind tests, conversions, methods, arrays, math, strings and
// weak references, one row per built-in in the family's fixed registration order
// (ids follow from it, right after the game family). Four functions are registered
// under two names each. Counts are the registered ones, not what the bodies read.
#include "Code/ArrayOps.h"
#include "Code/ArrayRange.h"
#include "Code/Builtins.h"
#include "Code/Exception.h"
#include "Code/Method.h"
#include "Code/TypeBuiltins.h"
#include "Function/Function_Init.h"
#include "Support/MathBuiltins.h"
#include "Support/MathFunctions.h"
#include "Support/ValueCompare.h"

namespace {

// A value outside [0, 1) is ignored without a message; the result stays undefined.
void Math_SetEpsilonBuiltin(double epsilon) { Math_SetEpsilon(epsilon); }
double Math_GetEpsilon() { return g_MathEpsilon; }

template <uint32_t kKinds> constexpr BuiltinFunction kIsKind = Builtin<&F_IsKind<kKinds>>;
constexpr uint32_t kNumericKinds = KindBit(VALUE_REAL) | KindBit(VALUE_INT32) | KindBit(VALUE_INT64) |
                                   KindBit(VALUE_BOOL) | KindBit(VALUE_REF);

const BuiltinReg kMathBuiltins[] = {
    {"is_bool", 1, kIsKind<KindBit(VALUE_BOOL)>},
    {"is_real", 1, kIsKind<KindBit(VALUE_REAL)>},
    {"is_numeric", 1, kIsKind<kNumericKinds>},
    {"is_string", 1, kIsKind<KindBit(VALUE_STRING)>},
    {"is_array", 1, kIsKind<KindBit(VALUE_ARRAY)>},
    {"is_undefined", 1, kIsKind<KindBit(VALUE_UNDEFINED)>},
    {"is_int32", 1, kIsKind<KindBit(VALUE_INT32)>},
    {"is_int64", 1, kIsKind<KindBit(VALUE_INT64)>},
    {"is_ptr", 1, kIsKind<KindBit(VALUE_PTR)>},
    {"is_struct", 1, Builtin<&F_IsStruct>},
    {"is_callable", 1, Builtin<&F_IsCallable>},
    {"is_handle", 1, kIsKind<KindBit(VALUE_REF)>},
    {"method", 2, F_Method},
    {"method_get_index", 1, F_MethodGetIndex},
    {"method_get_self", 1, F_MethodGetSelf},
    {"method_call", -1, F_MethodCall},
    {"is_method", 1, Builtin<&F_IsMethod>},
    {"is_nan", 1, Builtin<&F_IsNan>},
    {"is_infinity", 1, Builtin<&F_IsInfinity>},
    {"typeof", 1, Builtin<&F_Typeof>},
    {"instanceof", 1, Builtin<&F_Instanceof>},
    {"is_instanceof", 2, Builtin<&F_IsInstanceof>},
    {"array_length", 1, Builtin<&F_ArrayLength>},
    {"array_length_1d", 1, Builtin<&F_ArrayLength>},
    {"array_length_2d", 2, Builtin<&F_ArrayLength2d>},
    {"array_height_2d", 1, Builtin<&F_ArrayHeight2d>},
    {"@@array_get@@", 2, Builtin<&F_ArrayGetInternal>},
    {"array_get", 2, Builtin<&F_ArrayGet>},
    {"array_set", 3, Builtin<&F_ArraySet>},
    {"array_set_pre", 3, Builtin<&F_ArraySetPre>},
    {"array_set_post", 3, Builtin<&F_ArraySetPost>},
    {"@@array_get_2D@@", 2, Builtin<&F_ArrayGet2D>},
    {"array_set_2D", 3, Builtin<&F_ArraySet2D>},
    {"array_set_2D_pre", 3, Builtin<&F_ArraySet2DPre>},
    {"array_set_2D_post", 3, Builtin<&F_ArraySet2DPost>},
    {"array_equals", 2, Builtin<&F_ArrayEquals>},
    {"array_create", -1, Builtin<&F_ArrayCreate>},
    {"array_copy", 5, Builtin<&F_ArrayCopy>},
    {"array_resize", 2, Builtin<&F_ArrayResize>},
    {"array_push", -1, Builtin<&F_ArrayPush>},
    {"array_pop", 1, Builtin<&F_ArrayPop>},
    {"array_shift", 1, Builtin<&F_ArrayShift>},
    {"array_insert", -1, Builtin<&F_ArrayInsert>},
    {"array_delete", 3, Builtin<&F_ArrayDelete>},
    {"array_sort", 2, Builtin<&F_ArraySort>},
    {"array_shuffle", -1, Builtin<&F_ArrayShuffle>},
    {"array_shuffle_ext", -1, Builtin<&F_ArrayShuffleExt>},
    {"array_first", 1, Builtin<&F_ArrayFirst>},
    {"array_last", 1, Builtin<&F_ArrayLast>},
    {"array_create_ext", 2, Builtin<&F_ArrayCreateExt>},
    {"array_find_index", -1, Builtin<&F_ArrayFindIndex>},
    {"array_get_index", -1, Builtin<&F_ArrayGetIndex>},
    {"array_contains", -1, Builtin<&F_ArrayContains>},
    {"array_contains_ext", -1, Builtin<&F_ArrayContainsExt>},
    {"array_any", -1, Builtin<&F_ArrayAny>},
    {"array_all", -1, Builtin<&F_ArrayAll>},
    {"array_foreach", -1, Builtin<&F_ArrayForeach>},
    {"array_reduce", -1, Builtin<&F_ArrayReduce>},
    {"array_filter", -1, Builtin<&F_ArrayFilter>},
    {"array_filter_ext", -1, Builtin<&F_ArrayFilterExt>},
    {"array_map", -1, Builtin<&F_ArrayMap>},
    {"array_map_ext", -1, Builtin<&F_ArrayMapExt>},
    {"array_copy_while", -1, Builtin<&F_ArrayCopyWhile>},
    {"array_unique", -1, Builtin<&F_ArrayUnique>},
    {"array_unique_ext", -1, Builtin<&F_ArrayUniqueExt>},
    {"array_reverse", -1, Builtin<&F_ArrayReverse>},
    {"array_reverse_ext", -1, Builtin<&F_ArrayReverseExt>},
    {"array_concat", -1, Builtin<&F_ArrayConcat>},
    {"array_union", -1, Builtin<&F_ArrayUnion>},
    {"array_intersection", -1, Builtin<&F_ArrayIntersection>},
    {"@@array_set_owner@@", 1, Builtin<&F_ArraySetOwner>},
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
    {"real", 1, Builtin<&F_Real>},
    {"bool", 1, Builtin<&F_Bool>},
    // string, @@string@@: the string rows come here.
    {"int64", 1, Builtin<&F_Int64>},
    {"ptr", 1, Builtin<&F_Ptr>},
    {"handle_parse", 1, Builtin<&F_HandleParse>},
    // string_format: a string row comes here.
    {"chr", 1, Builtin<&F_Chr>},
    {"ansi_char", 1, Builtin<&F_AnsiChar>},
    {"ord", 1, Builtin<&F_Ord>},
    // string_length .. string_foreach: the string rows come here.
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
    {"weak_ref_create", 1, Builtin<&F_WeakRefCreate>},
    {"weak_ref_alive", 1, Builtin<&F_WeakRefAlive>},
    {"weak_ref_any_alive", -1, Builtin<&F_WeakRefAnyAlive>},
};

} // namespace

void Function_Math_Init() {
  Function_AddTable(kMathBuiltins);
  // The game's unhandled-exception handler may be given as a function index.
  Exception_SetFunctionIndexResolver(Method_FromFunctionId);
}
