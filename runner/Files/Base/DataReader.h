// Bounded reading of the loaded game data image (one byte block; every offset in the
// data counts from its start, 0 meaning absent). Each read is checked against the
// image before it touches memory; the first failure is kept (sticky) with a message
// naming the chunk and offset, and every failed read gives 0 or null. Nothing is
// ever read past the end of the image.
#pragma once

#include <cstdint>

// One chunk of the image: its content range and its four-character id.
struct GameDataChunk {
  const uint8_t* image = nullptr;
  uint32_t imageSize = 0;
  uint32_t offset = 0; // of the chunk's content (past the id and length words)
  uint32_t length = 0; // of the content
  const char* id = "";
};

class DataReader {
public:
  // A reader over a chunk: the cursor starts at the chunk's content and sequential
  // reads stay inside it; absolute reads may reach anywhere in the image. A chunk
  // that does not itself lie inside the image fails at once.
  explicit DataReader(const GameDataChunk& chunk);

  bool Ok() const { return !m_failed; }
  // The first failure's message ("" while none).
  const char* Error() const { return m_error; }
  // Records a failure of the caller's own (ignored when one is already kept).
  void Fail(const char* format, ...) __attribute__((format(printf, 2, 3)));

  // Absolute reads (little-endian) at an image offset.
  uint8_t U8At(uint32_t offset) { return uint8_t(Unsigned(offset, 1)); }
  uint16_t U16At(uint32_t offset) { return uint16_t(Unsigned(offset, 2)); }
  uint32_t U32At(uint32_t offset) { return uint32_t(Unsigned(offset, 4)); }
  int32_t I32At(uint32_t offset) { return int32_t(U32At(offset)); }
  uint64_t U64At(uint32_t offset) { return Unsigned(offset, 8); }
  float F32At(uint32_t offset);
  // The bytes at offset, or null when they do not all lie inside the image.
  const uint8_t* BytesAt(uint32_t offset, uint32_t length);
  // A string reference: the NUL-terminated text starting at offset; null for 0
  // (no text) and, with a failure kept, for text not terminated inside the image.
  const char* StringAt(uint32_t offset);

  // Sequential reads inside the chunk.
  uint32_t Position() const { return m_cursor; }
  uint32_t Remaining() const { return m_cursor < m_end ? m_end - m_cursor : 0; }
  void Seek(uint32_t offset);
  uint32_t U32();
  int32_t I32() { return int32_t(U32()); }
  // A count followed by count records of recordSize bytes: fails (and gives 0) when
  // those records would not fit in what is left of the chunk, so a bad count never
  // leads to a large allocation.
  uint32_t Count(uint32_t recordSize);

private:
  uint64_t Unsigned(uint32_t offset, uint32_t width);
  bool InImage(uint32_t offset, uint32_t length) const {
    return offset <= m_imageSize && length <= m_imageSize - offset;
  }

  const uint8_t* m_image;
  uint32_t m_imageSize;
  const char* m_chunkId;
  uint32_t m_cursor;
  uint32_t m_end;
  bool m_failed = false;
  char m_error[256] = {};
};
