// Buffers: blocks of bytes with a read/write position through which scripts and runner
// code read and write typed little-endian values. Invariants: data is a multiple of
// the alignment (1 to 1024, a power of two); 0 <= usedSize <= size; a wrap buffer keeps
// 0 <= position < size whenever it moves; 0 <= wrapPhase < alignment. Every offset sum
// is computed in 64 bits, so no operation touches a byte outside [0, size).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "Code/RValue.h"

// The script constants of the buffer kinds.
enum BufferType : int32_t {
  eBuffer_Fixed = 0,
  eBuffer_Grow = 1,
  eBuffer_Wrap = 2,
  eBuffer_Fast = 3,
  eBuffer_VBuffer = 4,
};

// The script constants of the value types.
enum BufferDataType : int32_t {
  eBuffer_U8 = 1,
  eBuffer_S8 = 2,
  eBuffer_U16 = 3,
  eBuffer_S16 = 4,
  eBuffer_U32 = 5,
  eBuffer_S32 = 6,
  eBuffer_F16 = 7,
  eBuffer_F32 = 8,
  eBuffer_F64 = 9,
  eBuffer_Bool = 10,
  eBuffer_String = 11,
  eBuffer_U64 = 12,
  eBuffer_Text = 13,
};

enum BufferSeekBase : int32_t { eBuffer_SeekStart = 0, eBuffer_SeekRelative = 1, eBuffer_SeekEnd = 2 };

constexpr int64_t kBufferSizeLimit = 2147483647;

// Byte size of the fixed-size types; 0 for strings, text and unknown codes.
int32_t Buffer_SizeOfType(int32_t type);
// Half precision: rounded to nearest (ties away from zero) for normal results,
// truncated for subnormals; 65,520 and above become infinity.
uint16_t Half_FromDouble(double value);
float Half_ToFloat(uint16_t half);
// The smallest power of two not below the request, from 1 to 1024.
int32_t Buffer_RoundAlignment(int32_t requested);
// Whether copies between script buffers and vertex buffers reverse each attribute's
// bytes: never on a little-endian host, which is every one the runner builds for.
inline bool Buffer_NeedsByteSwap() { return false; }

class IBuffer {
public:
  // The empty form: a grow buffer of alignment 1 and size 0 with no memory.
  IBuffer();
  // Owning new zero-filled memory. A failed allocation leaves size 0 and no data.
  IBuffer(int32_t size, int32_t type, int32_t alignment);
  // Wrapping given memory as it is (not realigned); freed on destruction when owns.
  IBuffer(void* memory, int32_t size, int32_t type, int32_t alignment, bool owns);
  virtual ~IBuffer();
  IBuffer(const IBuffer&) = delete;
  IBuffer& operator=(const IBuffer&) = delete;

  // Typed operations. Codes: 0 success; -1 bad type, a string value without text or
  // a size above kBufferSizeLimit; -2 no room; -4 a mode or type the class refuses.
  virtual int32_t Write(int32_t type, const RValue* value);
  // Mode 1 only: count bytes at the position, no alignment.
  virtual int32_t WriteRaw(int32_t mode, const void* source, int32_t count);
  // A read past the end returns -1 with the result the real -3.0.
  virtual int32_t Read(int32_t type, RValue* result);
  virtual int32_t Seek(int32_t base, int32_t offset);
  // At an offset, without alignment and without moving the position; never outside
  // [0, size), never growing.
  virtual void Peek(int32_t offset, int32_t type, RValue* result);
  virtual void Poke(int32_t offset, int32_t type, const RValue* value);
  // Keeps the bytes, zero-fills new ones; a failed allocation changes nothing.
  virtual void Resize(int32_t newSize);
  // Copies a range of this buffer into another (the used-part check skips a range
  // that lies beyond the used part).
  virtual void CopyTo(int32_t sourceOffset, int32_t size, IBuffer* destination, int32_t destinationOffset,
                      bool usedCheck);
  virtual void Fill(int32_t offset, int32_t size, int32_t type, const RValue* value, int32_t stride,
                    bool padWithZeros);


  // Digests, Base64, compression and files (BufferTransfer.cpp).
  virtual bool SaveToFile(const char* name, int32_t offset, int32_t size);
  virtual int32_t LoadFromFile(const char* name, int32_t sourceOffset, int32_t size, int32_t destinationOffset);
  virtual void Base64Encode(RValue* result, int32_t offset, int32_t size);
  virtual int32_t Base64Decode(const char* text, int32_t offset, int32_t count);
  virtual void MD5(RValue* result, int32_t offset, int32_t size);
  virtual void SHA1(RValue* result, int32_t offset, int32_t size);
  virtual void CRC32(RValue* result, int32_t offset, int32_t size);
  // New MemoryManager blocks, or null with *length 0.
  virtual uint8_t* Compress(int32_t offset, int32_t size, int32_t* length);
  virtual uint8_t* Decompress(int32_t* length);

  // Untyped byte transfer at the position (element size x count bytes, no alignment);
  // the number of bytes moved.
  int32_t ReadBytes(void* destination, int32_t elementSize, int32_t count);
  int32_t WriteBytes(const void* source, int32_t elementSize, int32_t count);
  // A buffer_string value through Read into text; false when the read did not give
  // a string.
  bool ReadString(std::string* text);
  // The text through Write as buffer_string (null: the one-character text "\x04").
  int32_t WriteString(const char* text);

  // Runner records (instance saves, saved globals, debugger replies): values packed
  // without alignment at the position; a grow buffer grows by doubling. Reads stop at
  // the used size: a read that wants more gives 0 (an empty text), moves to the end
  // and sets the sticky overrun flag, so a short record never reads foreign memory.
  void WriteS32(int32_t v) { PutRecord(&v, 4); }
  void WriteU32(uint32_t v) { PutRecord(&v, 4); }
  void WriteF32(float v) { PutRecord(&v, 4); }
  void WriteF64(double v) { PutRecord(&v, 8); }
  void WriteU64(uint64_t v) { PutRecord(&v, 8); }
  void AppendBytes(const void* data, size_t size);
  // The text and its terminating NUL.
  void WriteCString(const char* text);
  int32_t ReadS32() { return GetRecord<int32_t>(); }
  uint32_t ReadU32() { return GetRecord<uint32_t>(); }
  float ReadF32() { return GetRecord<float>(); }
  double ReadF64() { return GetRecord<double>(); }
  uint64_t ReadU64() { return GetRecord<uint64_t>(); }
  // Up to the next NUL (the used end without one counts as an overrun).
  std::string ReadCString();
  bool Overrun() const { return m_overrun; }
  // A reader met data it cannot trust: the rest counts as missing.
  void MarkCorrupt() {
    m_position = m_usedSize;
    m_overrun = true;
  }
  size_t Remaining() const { return m_position < m_usedSize ? size_t(m_usedSize - m_position) : 0; }

  const uint8_t* Data() const { return m_data; }
  uint8_t* Data() { return m_data; }
  int32_t Size() const { return m_size; }
  int32_t UsedSize() const { return m_usedSize; }
  int32_t Position() const { return m_position; }
  int32_t Type() const { return m_type; }
  int32_t Alignment() const { return m_alignment; }
  int32_t WrapPhase() const { return m_wrapPhase; }
  // Raised only (never lowered), never above the size.
  void RaiseUsedSize(int64_t end);

  uint8_t* m_allocation = nullptr;
  int32_t m_allocatedSize = 0;
  uint8_t* m_data = nullptr;
  int32_t m_size = 0;
  int32_t m_alignment = 1;
  int32_t m_type = eBuffer_Grow;
  int32_t m_position = 0;
  int32_t m_usedSize = 0;
  int32_t m_wrapPhase = 0;
  RValue m_scratch;
  bool m_ownsMemory = true;
  // Pending users (asynchronous loads, downloads, sounds); deletion waits for 0.
  int32_t m_useCount = 0;

protected:
  // The position moved to the next multiple of the alignment of the stream offset.
  void AlignPosition();
  // Grows by doubling (from 4) until end fits: 0, -1 past kBufferSizeLimit, -2 when
  // the memory could not be had.
  int32_t GrowFor(int64_t end);
  void WrapPosition();

private:
  void PutRecord(const void* data, int32_t size);
  bool GetRecordBytes(void* data, int32_t size);
  template <typename T> T GetRecord() {
    T v;
    GetRecordBytes(&v, int32_t(sizeof v));
    return v;
  }
  bool m_overrun = false;
};

// Kinds 0, 1, 2 and 4.
class Buffer_Standard : public IBuffer {
public:
  using IBuffer::IBuffer;
  ~Buffer_Standard() override;
};

// Kind 3: unsigned bytes only, no alignment, no wrapping, no growth.
class Buffer_Fast : public IBuffer {
public:
  using IBuffer::IBuffer;
  ~Buffer_Fast() override;
  int32_t Write(int32_t type, const RValue* value) override;
  int32_t Read(int32_t type, RValue* result) override;
  void Peek(int32_t offset, int32_t type, RValue* result) override;
  void Poke(int32_t offset, int32_t type, const RValue* value) override;
};

// The common copy into a buffer: from source[sourceOffset...] (sourceLength bytes in
// all) size bytes (-1: all) to destinationOffset, growing, wrapping either side as
// asked. The destination offset after the copy, or -1 when nothing could be copied.
int32_t IBuffer_CopyMemory(IBuffer* buffer, const void* source, int32_t sourceLength, int32_t sourceOffset,
                           int32_t size, int32_t destinationOffset, bool grow, bool wrapDestination,
                           bool wrapSource);

// Inflates a zlib stream into a new MemoryManager block of at most limit bytes; null
// (and the failure line on the debug console) for a corrupt or cut stream and for one
// whose output would pass the limit.
uint8_t* Buffer_Inflate(const uint8_t* input, int32_t inputLength, int64_t limit, int32_t* length);
