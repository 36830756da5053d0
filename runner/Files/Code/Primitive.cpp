// Value_ToNumber and its text reader. The NaN it produces has the bit pattern
// 0x7FFFFFFFFFFFFFFF; a struct asked for its number without a valueOf gives the
// quiet NaN 0x7FF8000000000000.
#include "Code/Primitive.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "Code/Conversions.h"
#include "Object/Instance.h"

namespace {

constexpr int64_t kToNumberNaNBits = 0x7FFFFFFFFFFFFFFF;
constexpr int64_t kDefaultValueNaNBits = 0x7FF8000000000000;

// One code point of UTF-8 text; a malformed sequence yields its first byte alone.
uint32_t DecodeUtf8(const unsigned char* p, int* length) {
  uint32_t c = p[0];
  auto cont = [p](int i) { return (p[i] & 0xC0) == 0x80; };
  if (c >= 0xC0 && c < 0xE0 && cont(1)) {
    *length = 2;
    return ((c & 0x1F) << 6) | (p[1] & 0x3F);
  }
  if (c >= 0xE0 && c < 0xF0 && cont(1) && cont(2)) {
    *length = 3;
    return ((c & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F);
  }
  if (c >= 0xF0 && c < 0xF8 && cont(1) && cont(2) && cont(3)) {
    *length = 4;
    return ((c & 0x07) << 18) | ((p[1] & 0x3F) << 12) | ((p[2] & 0x3F) << 6) | (p[3] & 0x3F);
  }
  *length = 1;
  return c;
}

const char* SkipWhiteSpace(const char* text) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  while (*p) {
    int length;
    if (!Text_IsWhiteSpace(DecodeUtf8(p, &length))) break;
    p += length;
  }
  return reinterpret_cast<const char*>(p);
}

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}

struct NumberBits {
  uint32_t kind;
  int64_t bits;
};

NumberBits RealBits(double d) {
  NumberBits n{VALUE_REAL, 0};
  std::memcpy(&n.bits, &d, sizeof d);
  return n;
}

NumberBits TextToNumber(const char* text, bool wantInt64) {
  const NumberBits nan{VALUE_REAL, kToNumberNaNBits};
  const char* p = SkipWhiteSpace(text);
  if (!*p) return RealBits(0.0);
  NumberBits result;
  const char* end = p;
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
    const char* q = p + 2;
    if (!Text_IsRadixDigit(static_cast<unsigned char>(*q), 16)) return nan;
    uint64_t accumulator = 0;
    for (; Text_IsRadixDigit(static_cast<unsigned char>(*q), 16); ++q)
      accumulator = accumulator * 16 + uint64_t(HexDigitValue(*q));
    int64_t value = int64_t(accumulator);
    if (wantInt64 || value > INT32_MAX || value < INT32_MIN)
      result = NumberBits{VALUE_INT64, value};
    else
      result = RealBits(double(value));
    end = q;
  } else if (std::strncmp(p, "Infinity", 8) == 0) {
    result = RealBits(std::numeric_limits<double>::infinity());
    end = p + 8;
  } else if ((p[0] == '+' || p[0] == '-') && std::strncmp(p + 1, "Infinity", 8) == 0) {
    double inf = std::numeric_limits<double>::infinity();
    result = RealBits(p[0] == '-' ? -inf : inf);
    end = p + 9;
  } else if (p[0] == '+' || p[0] == '-' || p[0] == '.' || (p[0] >= '0' && p[0] <= '9')) {
    char* stop;
    result = RealBits(Text_StrtodC(p, &stop));
    end = stop;
  } else {
    return nan; // nothing read, and something is left
  }
  return *SkipWhiteSpace(end) ? nan : result;
}

} // namespace

bool Text_IsRadixDigit(int32_t character, int32_t radix) {
  int32_t digit;
  if (character >= '0' && character <= '9')
    digit = character - '0';
  else if (character >= 'a' && character <= 'z')
    digit = character - 'a' + 10;
  else if (character >= 'A' && character <= 'Z')
    digit = character - 'A' + 10;
  else
    return false;
  return digit < radix;
}

bool Text_IsWhiteSpace(uint32_t c) {
  if (c == 32 || (c >= 9 && c <= 13) || c == 160 || c == 8232) return true;
  if (c < 160) return false;
  // Unicode general categories Zs, Zl and Zp above U+00A0.
  return c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

int32_t Value_ToNumber(RValue* result, const RValue* value, bool wantInt64) {
  NumberBits n;
  switch (value->kind & KIND_MASK) {
  case VALUE_REAL:
  case VALUE_BOOL:
    n = RealBits(value->real);
    break;
  case VALUE_INT32:
  case VALUE_REF:
    n = RealBits(double(value->v32));
    break;
  case VALUE_INT64:
    n = RealBits(double(value->v64));
    break;
  case VALUE_NULL:
  case VALUE_UNDEFINED:
    n = RealBits(0.0);
    break;
  case VALUE_OBJECT:
    if (CInstance* instance = Object_AsInstance(value->obj))
      n = RealBits(double(instance->m_id));
    else
      n = NumberBits{VALUE_REAL, kDefaultValueNaNBits};
    break;
  case VALUE_STRING:
    n = TextToNumber(Value_CStringOrEmpty(value), wantInt64);
    break;
  default:
    return PRIMITIVE_DONE;
  }
  Value_Release(result);
  result->kind = n.kind;
  result->v64 = n.bits;
  return PRIMITIVE_DONE;
}
