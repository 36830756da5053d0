// The printable text of a value. Every conversion of a value to text goes through
// Value_AppendText, which appends to a caller-owned growable buffer (cursor, start,
// capacity; always NUL-terminated at the cursor). Containers being printed are kept
// in a visiting set so that a container met inside itself prints a warning instead.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Code/RValue.h"

// How many arrays or structs enclose the value being printed; strings are quoted
// while it is above 0. Main thread only.
extern int32_t g_TextContainerDepth;

// Appends the text of value at *cursor, growing the buffer with Runtime_Realloc
// (a null *start is allocated). An unset value reports "STRING argument is unset".
void Value_AppendText(char** cursor, char** start, size_t* capacity, const RValue* value);

// The real number format of value text: integral values as integers, NaN, inf and
// -inf by name, others with two decimals rounded half away from zero.
// Writes at most size bytes including the NUL; returns the length.
int Text_FormatReal(char* buffer, size_t size, double d);
