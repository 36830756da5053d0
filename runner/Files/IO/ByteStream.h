// ByteStream: a growable little-endian byte stream with a read/write position, and its
// upper-case hexadecimal text form. Reads never go past the bytes the stream holds: a
// value that does not fit reads as 0 (a string as none) and moves to the end; lengths
// read from the stream are cut to the bytes left before anything is allocated.
#pragma once

#include <cstdint>

struct ByteStream {
  bool external = false; // the stream does not own its buffer
  int64_t capacity = 0;
  int64_t position = 0;
  uint8_t* buffer = nullptr;
};

void ByteStream_Init(ByteStream* stream, int64_t capacity);
void ByteStream_Free(ByteStream* stream);
int64_t ByteStream_GetSize(const ByteStream* stream);
// Bytes between the position and the end.
inline int64_t ByteStream_Remaining(const ByteStream* stream) {
  return stream->capacity > stream->position ? stream->capacity - stream->position : 0;
}

// Replaces the contents by the leading pairs of hexadecimal digits of text (either
// case), stopping at the first pair that is not two digits; position 0. Nothing for
// an empty or null text.
void ByteStream_FromHex(ByteStream* stream, const char* text);
// Two upper-case digits per byte before the position, in a new memory-manager string
// the caller frees; null when the position is 0.
char* ByteStream_ToHex(const ByteStream* stream);

int32_t ByteStream_ReadInt32(ByteStream* stream);
int64_t ByteStream_ReadInt64(ByteStream* stream);
double ByteStream_ReadDouble(ByteStream* stream);
int64_t ByteStream_ReadBytes(ByteStream* stream, void* destination, int64_t n);
// A 32-bit length L and L bytes, in a new zero-terminated memory-manager string; null
// for L = 0. Fewer than L bytes left: only those are copied.
char* ByteStream_ReadString(ByteStream* stream);
// origin 0 from the start, 1 from the position, 2 from the end (capacity); a position
// that would fall below 0 becomes 0. Another origin leaves it. The new position.
int64_t ByteStream_Seek(ByteStream* stream, int64_t offset, int32_t origin);

void ByteStream_WriteInt32(ByteStream* stream, int32_t value);
void ByteStream_WriteInt64(ByteStream* stream, int64_t value);
void ByteStream_WriteDouble(ByteStream* stream, double value);
int64_t ByteStream_WriteBytes(ByteStream* stream, const void* source, int64_t n);
// The text's byte length (0 for null) and its bytes, without a terminator.
void ByteStream_WriteString(ByteStream* stream, const char* text);

// Inflates the zlib data the stream carries at its position: a 32-bit length N and N
// bytes (cut to what is left), or, for N = 0 or a stream already at its end, the whole
// stream from its first byte. The source's position moves past the data used. A new
// stream of the inflated bytes at position 0 (free it with ByteStream_Delete), or null
// when the data is not a whole zlib stream or would inflate past the largest buffer.
ByteStream* ByteStream_Decompress(ByteStream* source);
// Frees a stream made by ByteStream_Decompress, its buffer included.
void ByteStream_Delete(ByteStream* stream);
