// Conversions of values to primitive numbers in the manner of the script language's
// abstract operations: text is read after white space (UTF-8, Unicode separators
// included), hexadecimal texts may become int64, and unreadable text gives NaN.
// First form: objects other than instances convert as a struct without valueOf (NaN).
#pragma once

#include <cstdint>

#include "Code/RValue.h"

// Status of the primitive conversions.
enum PrimitiveStatus : int32_t {
  PRIMITIVE_DONE = 0,
  PRIMITIVE_NO_PRIMITIVE = 1, // a type error the caller reports or ignores
  PRIMITIVE_CALL_FAILED = 2,  // a called method failed; passed on unchanged
};

// The number of value, written into result (which may be value itself). wantInt64
// makes every hexadecimal text an int64. Kinds without a number form (arrays,
// pointers, vectors, accessors, iterators, unset) leave result as it was.
int32_t Value_ToNumber(RValue* result, const RValue* value, bool wantInt64);

// character is one of the first radix digits of 0-9a-z, in either letter case.
bool Text_IsRadixDigit(int32_t character, int32_t radix);
// 32, 9-13, 160, 8232 and the Unicode space, line and paragraph separators.
bool Text_IsWhiteSpace(uint32_t codePoint);
