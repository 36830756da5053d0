// Number text: the shortest decimal digits that read back to the same double (or a
// fixed count of correctly rounded significant digits), laid out close to the
// script language's number-to-text rules. Digits come from the standard library's
// exact shortest conversion; the layout (fixed up to 20 zeros past the digits, else
// exponential) is our own. Nothing is allocated; every write is bounded by the buffer.
#pragma once

#include <cstddef>
#include <cstdint>

// Writes the text of value into buffer. ndigits <= 0 asks for the shortest digits
// that read back to the same double, a positive ndigits for that many significant
// digits (rounded to nearest, trailing zeros dropped). Returns the terminating NUL
// inside buffer, or null when bufferSize < ndigits + 10 or the text does not fit.
char* Number_ToShortestText(char* buffer, double value, int32_t ndigits, size_t bufferSize);

// Lays out the digit string [digits, digitsEnd) (no leading or trailing zeros, at
// least one digit) whose value is 0.d1d2...dn x 10^decpt. Returns the terminating
// NUL inside buffer, or null when the text does not fit (the buffer then holds a
// partial text; nothing is written past its end).
char* Number_FormatDigits(char* buffer, const char* digits, const char* digitsEnd, int32_t decpt,
                          bool negative, size_t bufferSize);

// True for infinities and NaNs: all eleven exponent bits set.
bool Double_IsNonFinite(double value);
