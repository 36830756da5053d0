// The data structures' text form: upper-case hexadecimal of a little-endian byte
// stream, a header per kind (x03 written; x01 to x03 read) and each value as its kind
// and payload. Readers parse the whole text before they touch the structure: a text
// whose header, counts or string lengths do not fit the bytes it holds is refused
// (false) and the structure keeps its contents (a map has already been emptied).
#pragma once

#include <cstdint>

#include "Code/RValue.h"

struct ByteStream;

// Headers: the kind's hundreds and the version 1 to 3.
constexpr int32_t kDsTextStack = 100, kDsTextQueue = 200, kDsTextList = 300, kDsTextMap = 400,
                  kDsTextPriority = 500, kDsTextGrid = 600;
constexpr int32_t kDsTextVersion = 3;
// Deepest array nesting written or read; deeper arrays are written empty and refuse a read.
constexpr int32_t kDsTextMaxDepth = 64;
// The value decoding that a true legacy flag selects: int32 kind, double, string.
constexpr int32_t kDsTextLegacy = 0;

void Ds_WriteValue(ByteStream* stream, const RValue* value);
// Reads one value encoded by version (1 to 3, or kDsTextLegacy) into out; false when
// the bytes cannot hold what the value announces.
bool Ds_ReadValue(RValue* out, ByteStream* stream, int32_t version);
// The legacy map text's string: hexadecimal pairs up to the ':' or ',' or end that
// stops the cursor, in a new memory-manager string.
char* DsMap_DecodeHexText(const char** cursor);
