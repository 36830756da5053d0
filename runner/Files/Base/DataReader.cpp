// Bounded reader over the game data image.
#include "Base/DataReader.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

DataReader::DataReader(const GameDataChunk& chunk)
    : m_image(chunk.image), m_imageSize(chunk.image ? chunk.imageSize : 0),
      m_chunkId(chunk.id ? chunk.id : ""), m_cursor(chunk.offset), m_end(chunk.offset) {
  if (!InImage(chunk.offset, chunk.length)) {
    Fail("%s chunk: content of %u bytes at offset %u lies outside the game data (%u bytes)", m_chunkId,
         chunk.length, chunk.offset, m_imageSize);
    m_cursor = m_end = 0;
    return;
  }
  m_end = chunk.offset + chunk.length;
}

void DataReader::Fail(const char* format, ...) {
  if (m_failed) return;
  m_failed = true;
  va_list args;
  va_start(args, format);
  vsnprintf(m_error, sizeof m_error, format, args);
  va_end(args);
}

uint64_t DataReader::Unsigned(uint32_t offset, uint32_t width) {
  const uint8_t* p = BytesAt(offset, width);
  if (!p) return 0;
  uint64_t value = 0;
  for (uint32_t i = width; i-- > 0;)
    value = (value << 8) | p[i];
  return value;
}

float DataReader::F32At(uint32_t offset) {
  uint32_t bits = U32At(offset);
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

const uint8_t* DataReader::BytesAt(uint32_t offset, uint32_t length) {
  if (m_failed) return nullptr;
  if (!InImage(offset, length)) {
    Fail("%s chunk: %u bytes at offset %u lie outside the game data (%u bytes)", m_chunkId, length, offset,
         m_imageSize);
    return nullptr;
  }
  return m_image + offset;
}

const char* DataReader::StringAt(uint32_t offset) {
  if (offset == 0 || m_failed) return nullptr;
  if (offset >= m_imageSize) {
    Fail("%s chunk: string at offset %u lies outside the game data (%u bytes)", m_chunkId, offset,
         m_imageSize);
    return nullptr;
  }
  const char* text = reinterpret_cast<const char*>(m_image + offset);
  if (!std::memchr(text, 0, m_imageSize - offset)) {
    Fail("%s chunk: string at offset %u is not terminated inside the game data", m_chunkId, offset);
    return nullptr;
  }
  return text;
}

void DataReader::Seek(uint32_t offset) {
  if (offset > m_end) {
    Fail("%s chunk: position %u is past the chunk's end (%u)", m_chunkId, offset, m_end);
    m_cursor = m_end;
    return;
  }
  m_cursor = offset;
}

uint32_t DataReader::U32() {
  if (m_failed) return 0;
  if (Remaining() < 4) {
    Fail("%s chunk: 4 bytes at offset %u run past the chunk's end (%u)", m_chunkId, m_cursor, m_end);
    return 0;
  }
  uint32_t value = U32At(m_cursor);
  m_cursor += 4;
  return value;
}

uint32_t DataReader::Count(uint32_t recordSize) {
  uint32_t at = m_cursor;
  uint32_t n = U32();
  if (m_failed) return 0;
  if (recordSize && n > Remaining() / recordSize) {
    Fail("%s chunk: count %u at offset %u needs %llu bytes, the chunk has %u left", m_chunkId, n, at,
         (unsigned long long)n * recordSize, Remaining());
    return 0;
  }
  return n;
}
