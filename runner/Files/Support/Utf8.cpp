// UTF-8 primitives of the runner: the character-size rule, decoding that masks payload
// bits without checking them, and walks that never pass the terminating zero.
#include "Support/Utf8.h"

#include <cwctype>

int32_t Utf8_CharBytes(const char* p) {
  if (!*p) return 0;
  int32_t size = Utf8_CharSize(uint8_t(*p));
  for (int32_t i = 1; i < size; ++i)
    if (!p[i]) return i;
  return size;
}

uint32_t Utf8_GetChar(const char** cursor) {
  const uint8_t* p = reinterpret_cast<const uint8_t*>(*cursor);
  int32_t have = Utf8_CharBytes(*cursor);
  if (have == 0) return 0;
  int32_t size = Utf8_CharSize(p[0]);
  // Bytes the zero cut off read as empty payload.
  uint32_t b[4] = {p[0], 0x80, 0x80, 0x80};
  for (int32_t i = 1; i < have; ++i)
    b[i] = p[i];
  *cursor += have;
  switch (size) {
  case 1:
    return b[0];
  case 2:
    return ((b[0] & 0x1F) << 6) | (b[1] & 0x3F);
  case 3:
    return ((b[0] & 0x0F) << 12) | ((b[1] & 0x3F) << 6) | (b[2] & 0x3F);
  default:
    return ((b[0] & 0x07) << 18) | ((b[1] & 0x3F) << 12) | ((b[2] & 0x3F) << 6) | (b[3] & 0x3F);
  }
}

uint32_t Utf8_PeekChar(const char* p) { return Utf8_GetChar(&p); }

int32_t Utf8_Encode(uint32_t cp, char* out) {
  if (cp < 0x80) {
    out[0] = char(cp);
    return 1;
  }
  if (cp < 0x800) {
    out[0] = char(0xC0 | (cp >> 6));
    out[1] = char(0x80 | (cp & 0x3F));
    return 2;
  }
  if (cp < 0x10000) {
    out[0] = char(0xE0 | (cp >> 12));
    out[1] = char(0x80 | ((cp >> 6) & 0x3F));
    out[2] = char(0x80 | (cp & 0x3F));
    return 3;
  }
  out[0] = char(0xF0 | ((cp >> 18) & 7));
  out[1] = char(0x80 | ((cp >> 12) & 0x3F));
  out[2] = char(0x80 | ((cp >> 6) & 0x3F));
  out[3] = char(0x80 | (cp & 0x3F));
  return 4;
}

void Utf8_PutChar(std::string* out, uint32_t cp) {
  char bytes[4];
  out->append(bytes, size_t(Utf8_Encode(cp, bytes)));
}

int32_t Utf8_Length(const char* text) {
  int32_t n = 0;
  for (const uint8_t* p = reinterpret_cast<const uint8_t*>(text); *p; ++p)
    n += (*p & 0xC0) != 0x80;
  return n;
}

const char* Utf8_Skip(const char* text, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    if (!*text) return nullptr;
    text += Utf8_CharBytes(text);
  }
  return text;
}

const char* Utf8_FindLast(const char* text, uint32_t c1, uint32_t c2) {
  // A forward walk finds the same starts as stepping back character by character.
  const char* found = nullptr;
  while (*text) {
    const char* start = text;
    uint32_t c = Utf8_GetChar(&text);
    if (c == c1 || c == c2) found = start;
  }
  return found;
}

int32_t Utf8_CompareNoCase(const char* a, const char* b) {
  for (;;) {
    uint32_t ca = Utf8_GetChar(&a);
    uint32_t cb = Utf8_GetChar(&b);
    if (ca == 0 || std::towlower(wint_t(ca)) != std::towlower(wint_t(cb))) return int32_t(ca) - int32_t(cb);
  }
}

int32_t Utf8_CompareN(const char* a, const char* b, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    uint32_t ca = Utf8_GetChar(&a);
    uint32_t cb = Utf8_GetChar(&b);
    if (ca != cb) return int32_t(ca) - int32_t(cb);
    if (ca == 0) break;
  }
  return 0;
}

bool Utf8_IsSpace(uint32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 || c == 0x180E ||
         (c >= 0x2000 && c <= 0x200D) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x2060 || c == 0x3000 || c == 0xFEFF;
}
