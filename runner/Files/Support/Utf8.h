// UTF-8 as the runner reads it: never validated, a character's length decided by its
// first byte alone (below 0x80 one byte; 0xF0-0xF7 four; otherwise bit 0x20 set three;
// else two). Every walk stops at the terminating zero, also inside a character the
// zero cuts short. Pure functions: any thread may call them.
#pragma once

#include <cstdint>
#include <string>

// The length of the character whose first byte is b (1 to 4).
inline int32_t Utf8_CharSize(uint8_t b) {
  if (b < 0x80) return 1;
  if ((b & 0xF8) == 0xF0) return 4;
  return (b & 0x20) ? 3 : 2;
}

// The bytes of the character at p, up to the terminating zero (0 at the zero itself).
int32_t Utf8_CharBytes(const char* p);
// Decodes the character at *cursor and moves the cursor past it (never past the zero).
// A character cut by the zero decodes from the bytes before it.
uint32_t Utf8_GetChar(const char** cursor);
uint32_t Utf8_PeekChar(const char* p);
// Writes the code point to out (room for 4 bytes): 1 byte below 0x80, 2 below 0x800,
// 3 below 0x10000, else 4. Returns the bytes written.
int32_t Utf8_Encode(uint32_t codePoint, char* out);
// Appends the code point, in the bytes of Utf8_Encode.
void Utf8_PutChar(std::string* out, uint32_t codePoint);
// Characters before the terminating zero (bytes that are not 10xxxxxx).
int32_t Utf8_Length(const char* text);
// Skips count characters; null when the text ends before all of them were skipped
// (the result may be the terminating zero itself).
const char* Utf8_Skip(const char* text, int32_t count);
// The start of the last character equal to c1 or c2, null when none.
const char* Utf8_FindLast(const char* text, uint32_t c1, uint32_t c2);
// Code point comparisons: no case (towlower) up to the end of a, and of at most n
// characters. The difference of the raw code points at the first difference, else 0.
int32_t Utf8_CompareNoCase(const char* a, const char* b);
int32_t Utf8_CompareN(const char* a, const char* b, int32_t n);
// White space of trimming: U+0009-000D, U+0020, U+0085, U+00A0, U+1680, U+180E,
// U+2000-200D, U+2028, U+2029, U+202F, U+205F, U+2060, U+3000, U+FEFF.
bool Utf8_IsSpace(uint32_t codePoint);
