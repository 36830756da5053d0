// Base64 with the standard alphabet (A-Z, a-z, 0-9, "+", "/"), "=" padding and no line
// breaks. Decoding stops quietly at the first "=" or the first character outside the
// alphabet, and never writes past the output's size.
#pragma once

#include <cstdint>

// 4 x ceil(n / 3) characters and the terminating NUL.
int64_t Base64_EncodedSize(int64_t length);
// Writes the text and a NUL; a buffer smaller than Base64_EncodedSize reports
// "base64_encode:: error too small a buffer passed in to base64_encode, encoded size
// %d, buffer size %d\n" and writes nothing (false).
bool Base64_Encode(const void* bytes, int64_t length, char* out, int64_t outSize);
// The number of bytes the text decodes to (0 for null).
int64_t Base64_DecodedLength(const char* text);
// Decodes at most outSize bytes (outSize - 1 and a NUL with terminate); the number of
// bytes written, the NUL not counted.
int64_t Base64_Decode(const char* text, uint8_t* out, int64_t outSize, bool terminate);
