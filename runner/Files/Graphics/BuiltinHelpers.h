// Small routines the drawing built-ins share to build script results: pushing onto and
// measuring script arrays, arrays of reals or of reals and strings made in one call,
// one surface pixel as a script value, and a number appended to a text buffer.
#pragma once

#include <cstdint>

#include "Code/RValue.h"

struct TextBuffer;

// Appends a copy of value (by the assignment rules) when arrayValue holds an array;
// any other first value: nothing.
void Array_PushValue(RValue* arrayValue, const RValue* value);
void ValueArray_Push(ValueArray* array, const RValue* value);
// The length of the array the value holds, -1 when it holds none.
int32_t Array_LengthOf(const RValue* value);
// result = a new array of the n reals.
void Array_MakeReals(RValue* result, int32_t n, const double* values);
// One item of Array_MakeMixed: the string when text is given, else the real.
struct MixedItem {
  double real;
  const char* text;
};
void Array_MakeMixed(RValue* result, int32_t n, const MixedItem* items);
// 1 with result set from the pixel; 0 (result 0) for a null address; -1 (result 0)
// for a format it does not read.
int32_t Surface_PixelToValue(RValue* result, const void* pixel, uint32_t format);
// Appends the decimal text of n; the buffer stays terminated by a zero byte.
TextBuffer* StringBuilder_AppendInt(TextBuffer* buffer, int64_t n);
