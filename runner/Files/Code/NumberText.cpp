// Number text. The digit generator is std::to_chars: its shortest form is the
// correctly rounded shortest round-trip string (nearest to the value among the
// shortest, ties to even), and its precision form rounds exactly; both are read
// back from its scientific layout into a digit string and a decimal point position.
#include "Code/NumberText.h"

#include <cassert>
#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>

namespace {

// A double's exact decimal expansion has at most 767 significant digits; any more
// asked for would only be zeros, which the digit string drops anyway.
constexpr int32_t kMaxSignificantDigits = 780;

// Bounded appends into the caller's buffer; one byte is always kept for the NUL.
struct TextWriter {
  char* cursor;
  char* limit; // the last byte, kept for the terminator
  bool overflow = false;

  void Put(char c) {
    if (cursor == limit) {
      overflow = true;
      return;
    }
    *cursor++ = c;
  }
  void Put(const char* begin, const char* end) {
    for (; begin != end; ++begin)
      Put(*begin);
  }
  void Put(const char* text) { Put(text, text + std::strlen(text)); }
  void Repeat(char c, int64_t count) {
    for (int64_t i = 0; i < count && !overflow; ++i)
      Put(c);
  }
  char* Finish() {
    *cursor = '\0';
    return overflow ? nullptr : cursor;
  }
};

uint64_t Bits(double value) {
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// The digits of a finite positive value (no leading or trailing zeros) into
// digits, its end into *end and the decimal point position into *decpt.
// ndigits 0: shortest round trip; otherwise that many significant digits.
void GenerateDigits(double value, int32_t ndigits, char* digits, char** end, int32_t* decpt) {
  char scientific[kMaxSignificantDigits + 16];
  std::to_chars_result r =
      ndigits > 0
          ? std::to_chars(scientific, scientific + sizeof scientific, value, std::chars_format::scientific,
                          ndigits > kMaxSignificantDigits ? kMaxSignificantDigits - 1 : ndigits - 1)
          : std::to_chars(scientific, scientific + sizeof scientific, value, std::chars_format::scientific);
  assert(r.ec == std::errc());
  // The layout is d[.ddd]e(+|-)xx.
  char* out = digits;
  const char* p = scientific;
  for (; p != r.ptr && *p != 'e'; ++p)
    if (*p != '.') *out++ = *p;
  assert(p != r.ptr);
  int32_t exponent = 0;
  std::from_chars(p + (p[1] == '+' ? 2 : 1), r.ptr, exponent);
  while (out - digits > 1 && out[-1] == '0')
    --out;
  *end = out;
  *decpt = exponent + 1;
}

} // namespace

bool Double_IsNonFinite(double value) {
  return (Bits(value) & 0x7FF0000000000000ull) == 0x7FF0000000000000ull;
}

char* Number_FormatDigits(char* buffer, const char* digits, const char* digitsEnd, int32_t decpt,
                          bool negative, size_t bufferSize) {
  assert(digitsEnd > digits);
  const int64_t n = digitsEnd - digits;
  if (bufferSize < size_t(n) + 6) return nullptr;
  TextWriter w{buffer, buffer + bufferSize - 1};
  if (negative) w.Put('-');
  if (decpt < -5 || decpt > n + 20) {
    w.Put(digits[0]);
    if (n > 1) {
      w.Put('.');
      w.Put(digits + 1, digitsEnd);
    }
    w.Put('e');
    const int32_t exponent = decpt - 1;
    w.Put(exponent >= 0 ? '+' : '-');
    char text[16];
    std::to_chars_result r =
        std::to_chars(text, text + sizeof text, exponent >= 0 ? exponent : -int64_t(exponent));
    w.Put(text, r.ptr);
  } else if (decpt > 0) {
    if (n > decpt) {
      w.Put(digits, digits + decpt);
      w.Put('.');
      w.Put(digits + decpt, digitsEnd);
    } else {
      w.Put(digits, digitsEnd);
      w.Repeat('0', decpt - n);
    }
  } else {
    w.Put("0.");
    w.Repeat('0', -int64_t(decpt));
    w.Put(digits, digitsEnd);
  }
  return w.Finish();
}

char* Number_ToShortestText(char* buffer, double value, int32_t ndigits, size_t bufferSize) {
  if (ndigits < 0) ndigits = 0;
  if (bufferSize < size_t(ndigits) + 10) return nullptr;
  const uint64_t bits = Bits(value);
  const bool negative = (bits >> 63) != 0;
  TextWriter w{buffer, buffer + bufferSize - 1};
  if (Double_IsNonFinite(value)) {
    if (bits & 0x000FFFFFFFFFFFFFull) {
      w.Put("NaN");
    } else {
      if (negative) w.Put('-');
      w.Put("Infinity");
    }
    return w.Finish();
  }
  if ((bits << 1) == 0) {
    if (negative) w.Put('-');
    w.Put('0');
    return w.Finish();
  }
  char digits[kMaxSignificantDigits + 16];
  char* digitsEnd;
  int32_t decpt;
  GenerateDigits(std::fabs(value), ndigits, digits, &digitsEnd, &decpt);
  return Number_FormatDigits(buffer, digits, digitsEnd, decpt, negative, bufferSize);
}
