// Bodies of the string access built-ins. Every position is found by a walk from the
// start (Utf8_Skip), which stops at the terminating zero, so no position given by a
// script reads past a string. Results are new strings built in std::string.
#include "Function/StringAccess.h"

#include <algorithm>
#include <cstring>
#include <ctype.h>
#include <vector>
#include <wctype.h>

#include "Code/Exception.h"
#include "Code/Method.h"
#include "Debug/Console.h"
#include "Support/Utf8.h"

namespace {

// Byte offsets of every character start of s.
std::vector<int32_t> CharStarts(const char* s) {
  std::vector<int32_t> starts;
  for (const char* p = s; *p; p += Utf8_CharBytes(p))
    starts.push_back(int32_t(p - s));
  return starts;
}

bool BytesAt(const char* s, size_t sLen, size_t at, const char* t, size_t tLen) {
  return at + tLen <= sLen && std::memcmp(s + at, t, tLen) == 0;
}

// The 1-based start index (into starts) of a match of t, searching from index `from`
// (0-based) forwards or backwards; 0 when none.
int32_t FindAtStarts(const char* t, const char* s, int32_t from, bool backwards) {
  size_t tLen = std::strlen(t), sLen = std::strlen(s);
  std::vector<int32_t> starts = CharStarts(s);
  int32_t count = int32_t(starts.size());
  for (int32_t i = from; i >= 0 && i < count; i += backwards ? -1 : 1)
    if (BytesAt(s, sLen, size_t(starts[i]), t, tLen)) return i + 1;
  return 0;
}

// The characters of s kept by a test of their first byte; multi-byte ones are dropped.
template <int (*Keep)(int)> std::string FilterSingleBytes(const char* s) {
  std::string out;
  for (const char* p = s; *p; p += Utf8_CharBytes(p))
    if (Utf8_CharBytes(p) == 1 && Keep(static_cast<unsigned char>(*p))) out.push_back(*p);
  return out;
}

// Each character at most U+FFFF that the test picks is mapped, the rest kept; every
// result is written back at its own UTF-8 length.
std::string MapCase(const char* s, int (*picks)(wint_t), wint_t (*map)(wint_t)) {
  std::string out;
  for (const char* p = s; *p;) {
    uint32_t c = Utf8_GetChar(&p);
    if (c <= 0xFFFF && picks(wint_t(c))) c = uint32_t(map(wint_t(c)));
    Utf8_PutChar(&out, c);
  }
  return out;
}

std::string ReplaceBody(const char* s, const char* t, const char* r, bool all) {
  size_t tLen = std::strlen(t), sLen = std::strlen(s);
  if (tLen == 0) return s;
  std::string out;
  size_t last = 0, at = 0;
  while (at < sLen) {
    if (BytesAt(s, sLen, at, t, tLen)) {
      out.append(s + last, at - last).append(r);
      at += tLen;
      last = at;
      if (!all) break;
    } else {
      at += size_t(Utf8_CharBytes(s + at));
    }
  }
  return out.append(s + last);
}

// Position arguments read as reals truncated towards zero, with a default.
int64_t TruncatedOr(const RValue* args, int32_t argc, int32_t i, int64_t fallback) {
  if (i >= argc) return fallback;
  double d = Arg_GetReal(args, i);
  if (d != d) return 0;
  return int64_t(std::clamp(d, -9.0e18, 9.0e18));
}

} // namespace

int32_t String_Length(const char* s) { return Utf8_Length(s); }
int32_t String_ByteLength(const char* s) { return int32_t(std::strlen(s)); }

double String_ByteAt(const char* s, int32_t p) {
  int64_t length = int64_t(std::strlen(s));
  if (length == 0) return 0;
  int64_t i = std::min(std::max(int64_t(p) - 1, int64_t(0)), length - 1);
  return double(static_cast<unsigned char>(s[i]));
}

std::string String_SetByteAt(const char* s, int32_t p, int32_t byte) {
  std::string out = s;
  int64_t i = int64_t(p) - 1;
  if (i < 0 || i >= int64_t(out.size())) {
    Error_Report("string_set_byte_at : index beyond end of string");
    return out;
  }
  out[size_t(i)] = char(byte & 0xFF);
  return out;
}

std::string String_CharAt(const char* s, int32_t p) {
  const char* at = Utf8_Skip(s, std::max(p - 1, 0));
  if (!at || !*at) return "";
  return std::string(at, size_t(Utf8_CharBytes(at)));
}

int32_t String_OrdAt(const char* s, int32_t p) {
  const char* at = Utf8_Skip(s, std::max(p - 1, 0));
  return at ? int32_t(Utf8_PeekChar(at)) : -1;
}

std::string String_Copy(const char* s, int32_t p, int32_t n) {
  const char* start = Utf8_Skip(s, std::max(p - 1, 0));
  if (!start) return "";
  const char* end = start;
  for (int32_t i = 0; i < n && *end; ++i)
    end += Utf8_CharBytes(end);
  return std::string(start, size_t(end - start));
}

std::string String_Insert(const char* t, const char* s, int32_t p) {
  const char* at = s;
  for (int32_t i = 0; i < p - 1 && *at; ++i)
    at += Utf8_CharBytes(at);
  return std::string(s, size_t(at - s)).append(t).append(at);
}

std::string String_Delete(const char* s, int32_t p, int32_t n) {
  int64_t length = Utf8_Length(s);
  int64_t i = p > 0 ? int64_t(p) - 1 : int64_t(p);
  if (i < -length || i >= length) {
    DebugConsole->Output("string_delete :: index is not within the string bounds.\n");
    return s;
  }
  if (i < 0) i += length;
  int64_t first, count;
  if (n >= 0) {
    first = i;
    count = std::min(int64_t(n), length - i);
  } else {
    count = std::min(-int64_t(n), i + 1);
    first = i + 1 - count;
  }
  std::vector<int32_t> starts = CharStarts(s);
  starts.push_back(int32_t(std::strlen(s)));
  return std::string(s, size_t(starts[size_t(first)])).append(s + starts[size_t(first + count)]);
}

int32_t String_Count(const char* t, const char* s) {
  size_t tLen = std::strlen(t), sLen = std::strlen(s);
  int32_t n = 0;
  for (int32_t start : CharStarts(s))
    n += BytesAt(s, sLen, size_t(start), t, tLen);
  return n;
}

int32_t String_Pos(const char* t, const char* s) {
  if (std::strlen(t) > std::strlen(s)) return 0;
  if (!*t) return 1;
  return FindAtStarts(t, s, 0, false);
}

int32_t String_PosExt(const char* t, const char* s, int32_t k) {
  if (k < 0) return 0;
  int32_t from = std::max(k, 1);
  if (!*t) return from;
  if (std::strlen(t) > std::strlen(s)) return 0;
  return FindAtStarts(t, s, from - 1, false);
}

int32_t String_LastPos(const char* t, const char* s) {
  if (std::strlen(t) > std::strlen(s)) return 0;
  int32_t length = Utf8_Length(s);
  if (!*t) return length;
  return FindAtStarts(t, s, length - 1, true);
}

int32_t String_LastPosExt(const char* t, const char* s, int32_t k) {
  if (k < 0 || std::strlen(t) > std::strlen(s)) return 0;
  int32_t length = Utf8_Length(s);
  int32_t from = std::min(std::max(k, 1), length);
  if (!*t) return from;
  return FindAtStarts(t, s, from - 1, true);
}

bool String_StartsWith(const char* s, const char* t) {
  size_t tLen = std::strlen(t);
  return BytesAt(s, std::strlen(s), 0, t, tLen);
}

bool String_EndsWith(const char* s, const char* t) {
  size_t tLen = std::strlen(t), sLen = std::strlen(s);
  return tLen <= sLen && BytesAt(s, sLen, sLen - tLen, t, tLen);
}

std::string String_Repeat(const char* s, int32_t n) {
  std::string out;
  if (n <= 0) return out;
  out.reserve(std::strlen(s) * size_t(n));
  for (int32_t i = 0; i < n; ++i)
    out.append(s);
  return out;
}

std::string String_Replace(const char* s, const char* t, const char* r) {
  return ReplaceBody(s, t, r, false);
}
std::string String_ReplaceAll(const char* s, const char* t, const char* r) {
  return ReplaceBody(s, t, r, true);
}

std::string String_Lower(const char* s) { return MapCase(s, ::iswupper, ::towlower); }
std::string String_Upper(const char* s) { return MapCase(s, ::iswlower, ::towupper); }
std::string String_Digits(const char* s) { return FilterSingleBytes<::isdigit>(s); }
std::string String_Letters(const char* s) { return FilterSingleBytes<::isalpha>(s); }
std::string String_LettersDigits(const char* s) { return FilterSingleBytes<::isalnum>(s); }

void F_StringForeach(RValue* result, KXObjectBase* self, KXObjectBase* other, int32_t argc, RValue* args) {
  BuiltinArgsAtLeast<2> padded(args, argc);
  // A copy: the callable may drop the last reference to the string it walks.
  std::string text = Arg_GetString(padded.Values(), 0);
  RValue* callable = Arg_GetCallable(padded.Values(), 1, self, other);
  if (!callable) return;
  RValue method = *callable;
  std::vector<int32_t> starts = CharStarts(text.c_str());
  int64_t length = int64_t(starts.size());
  starts.push_back(int32_t(text.size()));
  int64_t p = TruncatedOr(args, argc, 2, 1);
  int64_t start = p > 0 ? p - 1 : p;
  if (start < -length || start >= length) {
    DebugConsole->Output("string_foreach :: index is not within the string bounds.\n");
    return;
  }
  if (start < 0) start += length;
  int64_t n = TruncatedOr(args, argc, 3, length);
  int64_t steps = n >= 0 ? std::min(n, length - start) : std::min(-n, start + 1);
  int64_t direction = n >= 0 ? 1 : -1;
  for (int64_t k = 0, i = start; k < steps; ++k, i += direction) {
    RValue call[2];
    Value_SetString(&call[0], text.substr(size_t(starts[i]), size_t(starts[i + 1] - starts[i])).c_str());
    Value_InitReal(&call[1], double(i + 1));
    RValue scratch;
    Method_CallValue(self, other, &scratch, &method, 2, call);
  }
  Value_AssignUndefined(result);
}
