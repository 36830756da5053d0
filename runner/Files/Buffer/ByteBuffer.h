// A growable little-endian byte buffer with typed writes and reads, the first form of
// the script buffer that game saves travel in (alignment 1). Reads past the end give
// 0 (an empty text for strings) and set the overrun flag instead of reading outside
// the bytes, so a short or corrupt record can never read foreign memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct RValue;

class CByteBuffer {
public:
  void WriteS32(int32_t v) { WriteRaw(&v, 4); }
  void WriteU32(uint32_t v) { WriteRaw(&v, 4); }
  void WriteF32(float v) { WriteRaw(&v, 4); }
  void WriteF64(double v) { WriteRaw(&v, 8); }
  void WriteU64(uint64_t v) { WriteRaw(&v, 8); }
  void WriteBytes(const void* data, size_t size) { WriteRaw(data, size); }
  // The text and a terminating NUL.
  void WriteString(const char* text);

  int32_t ReadS32() { return Read<int32_t>(); }
  uint32_t ReadU32() { return Read<uint32_t>(); }
  float ReadF32() { return Read<float>(); }
  double ReadF64() { return Read<double>(); }
  uint64_t ReadU64() { return Read<uint64_t>(); }
  // Up to the next NUL (or the end, which counts as an overrun).
  std::string ReadString();

  void Seek(size_t position) { m_position = position < m_bytes.size() ? position : m_bytes.size(); }
  size_t Position() const { return m_position; }
  size_t Size() const { return m_bytes.size(); }
  const uint8_t* Data() const { return m_bytes.data(); }
  // A read wanted more bytes than were left.
  bool Overrun() const { return m_overrun; }
  // A reader met data it cannot trust: the rest of the stream counts as missing.
  void MarkCorrupt() {
    m_position = m_bytes.size();
    m_overrun = true;
  }
  size_t Remaining() const { return m_bytes.size() - m_position; }

private:
  void WriteRaw(const void* data, size_t size);
  // Copies size bytes at the position and advances; false (zero bytes) past the end.
  bool ReadRaw(void* data, size_t size);
  // One little-endian value of type T (0 past the end).
  template <typename T> T Read() {
    T v;
    ReadRaw(&v, sizeof v);
    return v;
  }

  std::vector<uint8_t> m_bytes;
  size_t m_position = 0;
  bool m_overrun = false;
};

// The binary form of one value: its kind word (u32), then real and bool an f64,
// string the text, array its length (s32) and each element's form, pointer, int64
// and reference a u64, int32 an s32; other kinds nothing.
void Value_WriteToBuffer(const RValue* value, CByteBuffer* buffer);
// Reads a binary form into fresh storage (its previous content is not released).
// Objects and accessors come back with a null payload; unset reads nothing more. A
// kind word the form never holds, an array length the bytes left cannot hold, or
// arrays nested more than 1024 deep mark the stream corrupt and leave the value
// undefined; nothing is allocated from a length before it has been checked.
void Value_ReadFromBuffer(RValue* value, CByteBuffer* buffer);
