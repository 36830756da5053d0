// The byte stream's reads, writes and hexadecimal form, and inflating a block it carries.
// Writes grow the buffer to the larger of twice its size and what the write needs, so
// writing is linear overall. The position never goes below 0; it may pass the end, and
// then reads give nothing and the next write fills the gap with zero bytes.
#include "IO/ByteStream.h"

#include <cstring>

#include "Base/Hex.h"
#include "Buffer/Buffer.h"
#include "Debug/Console.h"
#include "Platform/MemoryManager.h"

namespace {

bool Reserve(ByteStream* s, int64_t needed) {
  if (s->capacity - s->position >= needed) return true;
  if (s->position > INT64_MAX / 2 - needed) return false;
  int64_t grown = s->capacity * 2 > s->position + needed ? s->capacity * 2 : s->position + needed;
  auto* bytes = static_cast<uint8_t*>(MemoryManager::ReAlloc(s->external ? nullptr : s->buffer, uint64_t(grown),
                                                             __FILE__, __LINE__, true));
  if (!bytes) return false;
  if (s->external && s->buffer) std::memcpy(bytes, s->buffer, size_t(s->capacity));
  s->buffer = bytes;
  s->external = false;
  s->capacity = grown;
  return true;
}

// Little-endian load and store of n bytes, whatever the host order.
uint64_t Load(const uint8_t* p, int n) {
  uint64_t v = 0;
  for (int i = n - 1; i >= 0; --i)
    v = (v << 8) | p[i];
  return v;
}
void Store(uint8_t* p, uint64_t v, int n) {
  for (int i = 0; i < n; ++i, v >>= 8)
    p[i] = uint8_t(v);
}

uint64_t ReadUnsigned(ByteStream* s, int n) {
  if (ByteStream_Remaining(s) < n) {
    if (s->position < s->capacity) s->position = s->capacity;
    return 0;
  }
  uint64_t v = Load(s->buffer + s->position, n);
  s->position += n;
  return v;
}

void WriteUnsigned(ByteStream* s, uint64_t v, int n) {
  if (!Reserve(s, n)) return;
  Store(s->buffer + s->position, v, n);
  s->position += n;
}

} // namespace

void ByteStream_Init(ByteStream* s, int64_t capacity) {
  s->external = false;
  s->position = 0;
  s->capacity = capacity > 0 ? capacity : 0;
  s->buffer = s->capacity ? static_cast<uint8_t*>(MEM_ALLOC(uint64_t(s->capacity))) : nullptr;
}

void ByteStream_Free(ByteStream* s) {
  if (!s->external) MemoryManager::Free(s->buffer);
  s->buffer = nullptr;
  s->capacity = 0;
}

int64_t ByteStream_GetSize(const ByteStream* s) { return s->capacity; }

void ByteStream_FromHex(ByteStream* s, const char* text) {
  if (!text || !*text) return;
  int64_t pairs = 0;
  while (Hex_Digit(text[2 * pairs]) >= 0 && Hex_Digit(text[2 * pairs + 1]) >= 0)
    ++pairs;
  ByteStream_Free(s);
  ByteStream_Init(s, pairs);
  for (int64_t i = 0; i < pairs; ++i)
    s->buffer[i] = uint8_t(Hex_Digit(text[2 * i]) << 4 | Hex_Digit(text[2 * i + 1]));
}

char* ByteStream_ToHex(const ByteStream* s) {
  // A position past the end (after a seek) prints only the bytes the stream holds.
  int64_t count = s->position < s->capacity ? s->position : s->capacity;
  if (count <= 0) return nullptr;
  static const char kDigits[] = "0123456789ABCDEF";
  char* text = static_cast<char*>(MemoryManager::Alloc(uint64_t(count) * 2 + 1, __FILE__, __LINE__, false));
  if (!text) return nullptr;
  for (int64_t i = 0; i < count; ++i) {
    text[2 * i] = kDigits[s->buffer[i] >> 4];
    text[2 * i + 1] = kDigits[s->buffer[i] & 15];
  }
  text[2 * count] = '\0';
  return text;
}

int32_t ByteStream_ReadInt32(ByteStream* s) { return int32_t(uint32_t(ReadUnsigned(s, 4))); }
int64_t ByteStream_ReadInt64(ByteStream* s) { return int64_t(ReadUnsigned(s, 8)); }
double ByteStream_ReadDouble(ByteStream* s) {
  uint64_t bits = ReadUnsigned(s, 8);
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

int64_t ByteStream_ReadBytes(ByteStream* s, void* destination, int64_t n) {
  int64_t take = n < ByteStream_Remaining(s) ? n : ByteStream_Remaining(s);
  if (!destination || take <= 0) return 0;
  std::memcpy(destination, s->buffer + s->position, size_t(take));
  s->position += take;
  return take;
}

char* ByteStream_ReadString(ByteStream* s) {
  uint8_t lengthBytes[4] = {0, 0, 0, 0};
  ByteStream_ReadBytes(s, lengthBytes, 4);
  uint32_t length = uint32_t(Load(lengthBytes, 4));
  if (length == 0) return nullptr;
  int64_t take = int64_t(length) < ByteStream_Remaining(s) ? int64_t(length) : ByteStream_Remaining(s);
  char* text = static_cast<char*>(MEM_ALLOC(uint64_t(take) + 1));
  if (!text) return nullptr;
  ByteStream_ReadBytes(s, text, take);
  return text;
}

int64_t ByteStream_Seek(ByteStream* s, int64_t offset, int32_t origin) {
  int64_t base;
  switch (origin) {
  case 0: base = 0; break;
  case 1: base = s->position; break;
  case 2: base = s->capacity; break;
  default: return s->position;
  }
  int64_t target;
  if (__builtin_add_overflow(base, offset, &target)) target = offset < 0 ? 0 : INT64_MAX;
  s->position = target < 0 ? 0 : target;
  return s->position;
}

void ByteStream_WriteInt32(ByteStream* s, int32_t value) { WriteUnsigned(s, uint32_t(value), 4); }
void ByteStream_WriteInt64(ByteStream* s, int64_t value) { WriteUnsigned(s, uint64_t(value), 8); }
void ByteStream_WriteDouble(ByteStream* s, double value) {
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  WriteUnsigned(s, bits, 8);
}

int64_t ByteStream_WriteBytes(ByteStream* s, const void* source, int64_t n) {
  if (n <= 0 || !source || !Reserve(s, n)) return 0;
  std::memcpy(s->buffer + s->position, source, size_t(n));
  s->position += n;
  return n;
}

void ByteStream_WriteString(ByteStream* s, const char* text) {
  int32_t length = text ? int32_t(std::strlen(text)) : 0;
  ByteStream_WriteInt32(s, length);
  ByteStream_WriteBytes(s, text, length);
}

ByteStream* ByteStream_Decompress(ByteStream* source) {
  int64_t length = uint32_t(ByteStream_ReadInt32(source));
  DebugConsole->Output("ZDecompressStream %d\n", int32_t(length));
  const uint8_t* input;
  if (length == 0) {
    // No length: the whole stream, from its first byte, is the zlib data.
    input = source->buffer;
    length = source->capacity;
    if (source->position < source->capacity) source->position = source->capacity;
  } else {
    // A length read from the stream never reaches past the bytes it holds.
    if (length > ByteStream_Remaining(source)) length = ByteStream_Remaining(source);
    input = source->buffer + source->position;
    source->position += length;
  }
  int32_t produced = 0;
  uint8_t* bytes =
      length <= kBufferSizeLimit ? Buffer_Inflate(input, int32_t(length), kBufferSizeLimit, &produced) : nullptr;
  DebugConsole->Output("Done ZDecompressStream\n");
  if (!bytes) return nullptr;
  auto* result = new ByteStream;
  result->buffer = bytes;
  result->capacity = produced;
  return result;
}

void ByteStream_Delete(ByteStream* stream) {
  if (!stream) return;
  ByteStream_Free(stream);
  delete stream;
}
