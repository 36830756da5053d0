// Conversions of values to primitive numbers and texts in the manner of the script
// language's abstract operations: an object is asked for its primitive through its
// valueOf and toString methods, text is read after white space (UTF-8, Unicode
// separators included), hexadecimal texts may become int64, unreadable text gives NaN
// and numbers print as their shortest round-trip text. Main thread only.
#pragma once

#include <cstdint>

#include "Code/RValue.h"

class KXObjectBase;

// Status of the primitive conversions.
enum PrimitiveStatus : int32_t {
  PRIMITIVE_DONE = 0,
  PRIMITIVE_NO_PRIMITIVE = 1, // a type error the caller reports or ignores
  PRIMITIVE_CALL_FAILED = 2,  // a called method failed; passed on unchanged
};
// In native code a called method that fails raises its script exception, which
// passes through these conversions untouched; PRIMITIVE_CALL_FAILED comes back when
// the failure unwinds to an interpreter handler instead.

// Hints: which primitive an object is asked for first. Text prefers toString; the
// number kinds (VALUE_REAL, VALUE_INT32, VALUE_INT64) prefer valueOf; any other hint
// prefers valueOf too, except for objects of class "Date", which prefer text.
constexpr int32_t PRIMITIVE_HINT_NUMBER = 0; // VALUE_REAL
constexpr int32_t PRIMITIVE_HINT_TEXT = 1;

// Primitive values (real, string, undefined, int32, int64, null, bool, reference) are
// copied into result; an object value asks the object (JS_DefaultValue). Other kinds
// report "unhandled type for F_JS_ToPrimitive (%d)" and give PRIMITIVE_NO_PRIMITIVE.
int32_t F_JS_ToPrimitive(RValue* result, const RValue* value, int32_t hint);

// The object's primitive by its "toString" and "valueOf" methods (own, inherited or a
// property's getter value), each called with no arguments and self = its bound self,
// else the object. A call succeeds when it returns a primitive. Text preferred:
// toString, then valueOf, else PRIMITIVE_NO_PRIMITIVE with result untouched. Number
// preferred: valueOf only; without success the result is NaN and the status done.
int32_t JS_DefaultValue(KXObjectBase* object, RValue* result, int32_t hint);

// The number of value, written into result (which may be value itself). wantInt64
// makes every hexadecimal text an int64. Kinds without a number form (arrays,
// pointers, vectors, accessors, iterators, unset) leave result as it was. An instance
// gives its id; other objects their primitive under the number hint, converted.
int32_t Value_ToNumber(RValue* result, const RValue* value, bool wantInt64);

// The text of value into result (which may be value itself): numbers as their
// shortest round-trip text ("NaN", "Infinity", "-Infinity", "0" for both zeros),
// strings shared, "undefined", "null", "true"/"false", objects by their primitive
// under the text hint; "[[unknown]]" for every other kind. The result is unset when
// an object has no primitive (PRIMITIVE_NO_PRIMITIVE).
int32_t JS_ToString(RValue* result, const RValue* value);

// character is one of the first radix digits of 0-9a-z, in either letter case.
bool Text_IsRadixDigit(int32_t character, int32_t radix);
// 32, 9-13, 160, 8232 and the Unicode space, line and paragraph separators.
bool Text_IsWhiteSpace(uint32_t codePoint);
