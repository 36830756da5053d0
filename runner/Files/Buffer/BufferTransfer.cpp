// What turns a buffer's range into something else or fills a buffer from elsewhere:
// MD5, SHA-1 and CRC digests, Base64 both ways, zlib both ways, and files in the save
// area and the bundle. Ranges are clamped in 64 bits; inflated output stops at the
// largest buffer size, so a small stream can never inflate without end.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <zlib.h>

#include "Base/CRC32.h"
#include "Buffer/Buffer.h"
#include "Debug/Console.h"
#include "IO/FilePlaces.h"
#include "Platform/MemoryManager.h"
#include "Support/Base64.h"
#include "Support/Md5.h"
#include "Support/Sha1.h"

namespace {

// The used-part range: the offset clamped into [0, usedSize - 1], a negative size the
// rest; false when empty.
bool UsedRange(const IBuffer& b, int32_t offset, int32_t size, int64_t* start, int64_t* length) {
  int64_t used = b.m_data ? b.m_usedSize : 0;
  *start = *length = 0;
  if (used <= 0) return false;
  *start = std::clamp<int64_t>(offset, 0, used - 1);
  *length = size < 0 ? used - *start : std::min<int64_t>(size, used - *start);
  return *length > 0;
}

// Feeds the whole-buffer range in contiguous pieces (a wrap buffer's range continues
// from 0 after the end, as often as the size asks); false for a buffer of size 0.
template <typename Feed> bool ForEachPiece(const IBuffer& b, int32_t offset, int32_t size, Feed feed) {
  int64_t total = b.m_data ? b.m_size : 0;
  if (total <= 0) return false;
  int64_t n = size < 0 ? total : size;
  if (b.m_type == eBuffer_Wrap) {
    int64_t at = ((int64_t(offset) % total) + total) % total;
    while (n > 0) {
      int64_t piece = std::min(n, total - at);
      feed(b.m_data + at, piece);
      n -= piece;
      at = 0;
    }
  } else {
    int64_t at = std::clamp<int64_t>(offset, 0, total - 1);
    feed(b.m_data + at, std::min(n, total - at));
  }
  return true;
}

bool IsWebName(const char* name) {
  return std::strncmp(name, "http://", 7) == 0 || std::strncmp(name, "https://", 8) == 0;
}

} // namespace

void IBuffer::MD5(RValue* result, int32_t offset, int32_t size) {
  if (!result) return;
  Md5Context context;
  Md5_Init(&context);
  if (!ForEachPiece(*this, offset, size,
                    [&](const uint8_t* p, int64_t n) { Md5_Update(&context, p, uint32_t(n)); }))
    return;
  Md5_Final(&context);
  char hex[33];
  Md5_Hex(&context, hex);
  Value_SetString(result, hex);
}

void IBuffer::SHA1(RValue* result, int32_t offset, int32_t size) {
  if (!result) return;
  Sha1Context context;
  Sha1_Reset(&context);
  if (!ForEachPiece(*this, offset, size, [&](const uint8_t* p, int64_t n) { Sha1_Input(&context, p, size_t(n)); }))
    return;
  uint32_t digest[5];
  Sha1_Result(&context, digest);
  char hex[41];
  for (int i = 0; i < 5; ++i)
    std::snprintf(hex + 8 * i, 9, "%08x", digest[i]);
  Value_SetString(result, hex);
}

void IBuffer::CRC32(RValue* result, int32_t offset, int32_t size) {
  if (!result) return;
  uint32_t crc = 0xFFFFFFFFu;
  if (!ForEachPiece(*this, offset, size, [&](const uint8_t* p, int64_t n) { crc = CRC32_Update(crc, p, n); }))
    return;
  Value_AssignReal(result, double(crc));
}

void IBuffer::Base64Encode(RValue* result, int32_t offset, int32_t size) {
  if (!result) return;
  int64_t start, length;
  if (!UsedRange(*this, offset, size, &start, &length)) {
    Value_SetString(result, "");
    return;
  }
  std::string text(size_t(Base64_EncodedSize(length)), '\0');
  if (!Base64_Encode(m_data + start, length, text.data(), int64_t(text.size()))) text.clear();
  Value_SetString(result, text.c_str());
}

int32_t IBuffer::Base64Decode(const char* text, int32_t offset, int32_t count) {
  int64_t length = Base64_DecodedLength(text);
  if (count >= 0) length = std::min<int64_t>(length, count);
  if (length <= 0 || length > kBufferSizeLimit) return 0;
  std::vector<uint8_t> bytes(static_cast<size_t>(length));
  length = Base64_Decode(text, bytes.data(), length, false);
  if (length <= 0) return 0;
  // A copy that places nothing (a fixed buffer too small) still counts as decoded.
  IBuffer_CopyMemory(this, bytes.data(), int32_t(length), 0, int32_t(length), offset,
                     m_type == eBuffer_Grow || m_size == 0, m_type == eBuffer_Wrap, false);
  return 1;
}

uint8_t* IBuffer::Compress(int32_t offset, int32_t size, int32_t* length) {
  *length = 0;
  int64_t start, n;
  if (!UsedRange(*this, offset, size, &start, &n)) return nullptr;
  int64_t capacity = n + n / 100 + 12;
  auto* block = static_cast<uint8_t*>(MemoryManager::Alloc(uint64_t(capacity), __FILE__, __LINE__, false));
  if (!block) return nullptr;
  uLongf produced = uLongf(capacity);
  if (compress2(block, &produced, m_data + start, uLong(n), Z_DEFAULT_COMPRESSION) != Z_OK ||
      int64_t(produced) > kBufferSizeLimit) {
    MemoryManager::Free(block);
    return nullptr;
  }
  uint8_t* shrunk = static_cast<uint8_t*>(MemoryManager::ReAlloc(block, produced, __FILE__, __LINE__, false));
  if (shrunk) block = shrunk;
  *length = int32_t(produced);
  return block;
}

uint8_t* Buffer_Inflate(const uint8_t* input, int32_t inputLength, int64_t limit, int32_t* length) {
  *length = 0;
  if (!input || inputLength <= 0) return nullptr;
  z_stream stream{};
  int code = inflateInit(&stream);
  if (code != Z_OK) {
    DebugConsole->Output("inflateInit failed with error:%d\n", code);
    return nullptr;
  }
  const int64_t step = std::max<int64_t>(2 * int64_t(inputLength), 8192);
  int64_t capacity = std::min(step, limit);
  auto* block = static_cast<uint8_t*>(MemoryManager::Alloc(uint64_t(capacity), __FILE__, __LINE__, false));
  stream.next_in = const_cast<uint8_t*>(input);
  stream.avail_in = uInt(inputLength);
  int64_t produced = 0;
  const char* tooLarge = nullptr;
  for (;;) {
    if (!block) {
      code = Z_MEM_ERROR;
      break;
    }
    stream.next_out = block + produced;
    stream.avail_out = uInt(capacity - produced);
    code = inflate(&stream, Z_NO_FLUSH);
    produced = capacity - stream.avail_out;
    if (code == Z_STREAM_END || (code != Z_OK && code != Z_BUF_ERROR)) break;
    if (stream.avail_out > 0) {
      // Room left and no end: the input ended before the stream did.
      code = Z_BUF_ERROR;
      break;
    }
    if (capacity >= limit) {
      // More output than a buffer may hold: refused as a failed inflate.
      code = Z_BUF_ERROR;
      tooLarge = "output larger than the largest buffer";
      break;
    }
    capacity = std::min(capacity + step, limit);
    auto* grown = static_cast<uint8_t*>(MemoryManager::ReAlloc(block, uint64_t(capacity), __FILE__, __LINE__, false));
    if (!grown) MemoryManager::Free(block);
    block = grown;
  }
  const char* message = tooLarge ? tooLarge : (stream.msg ? stream.msg : "");
  inflateEnd(&stream);
  if (code != Z_STREAM_END) {
    DebugConsole->Output("inflate failed with error:%d %s\n", code, message);
    MemoryManager::Free(block);
    return nullptr;
  }
  *length = int32_t(produced);
  return block;
}

uint8_t* IBuffer::Decompress(int32_t* length) {
  *length = 0;
  if (!m_data || m_usedSize <= 0) return nullptr;
  return Buffer_Inflate(m_data, m_usedSize, kBufferSizeLimit, length);
}

bool IBuffer::SaveToFile(const char* name, int32_t offset, int32_t size) {
  if (!name) return false;
  int64_t start, length;
  if (!UsedRange(*this, offset, size, &start, &length)) return File_SaveToSaveArea(name, "", 0);
  return File_SaveToSaveArea(name, m_data + start, length);
}

int32_t IBuffer::LoadFromFile(const char* name, int32_t sourceOffset, int32_t size, int32_t destinationOffset) {
  if (!name || IsWebName(name)) return 0;
  int32_t fileLength = 0;
  uint8_t* bytes = File_ExistsInSaveArea(name) ? File_LoadFromSaveArea(name, &fileLength)
                                                : File_LoadFromBundle(name, &fileLength);
  if (!bytes) return 0;
  // Nothing is copied from an empty file or from past its end; the load still counts.
  if (fileLength > 0 && sourceOffset < fileLength) {
    int32_t from = std::max(sourceOffset, 0);
    int32_t n = std::min(size < 0 ? fileLength : size, fileLength - from);
    if (n > 0)
      IBuffer_CopyMemory(this, bytes, fileLength, from, n, destinationOffset, m_type == eBuffer_Grow,
                         m_type == eBuffer_Wrap, false);
  }
  MemoryManager::Free(bytes);
  return 1;
}
