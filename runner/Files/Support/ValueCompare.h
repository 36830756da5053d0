// Value_Compare: the one three-way comparison of two values, which decides what the
// script language's == and < mean across kinds. It reads only its arguments and the
// epsilon it is given, so any thread may call it; the two process-wide epsilons
// (script operators, data structures) live here and are written by the main thread.
#pragma once

#include <cstdint>

#include "Code/RValue.h"

// Results of Value_Compare besides -1 / 0 / 1.
constexpr int32_t COMPARE_UNORDERED = -2;

// Epsilon of the script operators and the array built-ins.
extern double g_MathEpsilon;
// Epsilon of the data structures' searches, sorts and key lookups.
extern double Ds_Precision;

// Stores value as g_MathEpsilon when it lies in [0, 1), 0 itself as 1e-11; anything
// else, NaN included, is ignored. Returns whether the value was taken.
bool Math_SetEpsilon(double value);
// Stores |precision| as Ds_Precision and returns the stored value.
double Ds_SetPrecision(double precision);
// Both epsilons back at their start values.
void ValueCompare_ResetState();

// 0 equal, -1 a before b, 1 a after b (or plain inequality where the pair has no
// order), COMPARE_UNORDERED when the two cannot be ordered (undefined against a
// number, a NaN difference). With reportErrors, an array against a number and a
// string that does not parse are reported; an unset operand is always reported.
int32_t Value_Compare(const RValue* a, const RValue* b, double epsilon, bool reportErrors);

// Text parsers that say whether they failed and, with report, report the failure.
// A null text fails like an empty one.
// A number (String_ToNumber) gives number > 0.5; else "true"/"false" in any letter case.
bool String_ParseBool(const char* text, bool report, bool* failed);
// The number String_ToNumber reads; 0 when it reads nothing.
double String_ParseReal(const char* text, bool report, bool* failed);
// The integer String_ToInt64 reads; 0 when it reads nothing.
int64_t String_ParseInt64(const char* text, bool report, bool* failed);
