// The "Math.." family: the math, string, array and method built-ins.
#include "Code/Builtins.h"
#include "Function/Function_Init.h"
#include "Function/StringAccess.h"
#include "Function/StringBuild.h"
#include "Support/ValueCompare.h"

namespace {

// A value outside [0, 1) is ignored without a message; the result stays undefined.
void Math_SetEpsilonBuiltin(double epsilon) { Math_SetEpsilon(epsilon); }
double Math_GetEpsilon() { return g_MathEpsilon; }

const BuiltinReg kMathBuiltins[] = {
    {"string", -1, F_String},
    {"@@string@@", -1, F_StringNoEscapes},
    {"string_format", 3, F_StringFormat},
    {"string_length", 1, Builtin<&String_Length>},
    {"string_pos", 2, Builtin<&String_Pos>},
    {"string_pos_ext", 3, Builtin<&String_PosExt>},
    {"string_last_pos", 2, Builtin<&String_LastPos>},
    {"string_last_pos_ext", 3, Builtin<&String_LastPosExt>},
    {"string_copy", 3, Builtin<&String_Copy>},
    {"string_char_at", 2, Builtin<&String_CharAt>},
    {"string_ord_at", 2, Builtin<&String_OrdAt>},
    {"string_byte_length", 1, Builtin<&String_ByteLength>},
    {"string_byte_at", 2, Builtin<&String_ByteAt>},
    {"string_set_byte_at", 3, Builtin<&String_SetByteAt>},
    {"string_delete", 3, Builtin<&String_Delete>},
    {"string_insert", 3, Builtin<&String_Insert>},
    {"string_lower", 1, Builtin<&String_Lower>},
    {"string_upper", 1, Builtin<&String_Upper>},
    {"string_repeat", 2, Builtin<&String_Repeat>},
    {"string_letters", 1, Builtin<&String_Letters>},
    {"string_digits", 1, Builtin<&String_Digits>},
    {"string_lettersdigits", 1, Builtin<&String_LettersDigits>},
    {"string_replace", 3, Builtin<&String_Replace>},
    {"string_replace_all", 3, Builtin<&String_ReplaceAll>},
    {"string_count", 2, Builtin<&String_Count>},
    {"string_hash_to_newline", 1, Builtin<&String_HashToNewline>},
    {"string_ext", 2, F_StringExt},
    {"string_trim_start", 1, F_StringTrimStart},
    {"string_trim_end", 1, F_StringTrimEnd},
    {"string_trim", 1, F_StringTrim},
    {"string_starts_with", 2, Builtin<&String_StartsWith>},
    {"string_ends_with", 2, Builtin<&String_EndsWith>},
    {"string_split", -1, F_StringSplit},
    {"string_split_ext", -1, F_StringSplitExt},
    {"string_join", -1, F_StringJoin},
    {"string_join_ext", -1, F_StringJoinExt},
    {"string_concat", -1, F_StringConcat},
    {"string_concat_ext", -1, F_StringConcatExt},
    {"string_foreach", -1, F_StringForeach},
    {"math_set_epsilon", 1, Builtin<&Math_SetEpsilonBuiltin>},
    {"math_get_epsilon", 0, Builtin<&Math_GetEpsilon>},
};

} // namespace

void Function_Math_Init() { Function_AddTable(kMathBuiltins); }
