// Buffer objects: construction, growth, the typed reads and writes with alignment and
// wrapping, peek, poke, seek, resize, copies and fills. Offsets and lengths are added
// in 64 bits before they are compared with the size, so no sum can wrap past a bound.
// The host is little-endian: values are copied as they are.
#include "Buffer/Buffer.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

#include "Code/Arguments.h"
#include "Platform/MemoryManager.h"
#include "Base/RunnerSettings.h"

static_assert(std::endian::native == std::endian::little, "buffers store the host's byte order");

int32_t Buffer_SizeOfType(int32_t type) {
  switch (type) {
  case eBuffer_U8:
  case eBuffer_S8:
  case eBuffer_Bool:
    return 1;
  case eBuffer_U16:
  case eBuffer_S16:
  case eBuffer_F16:
    return 2;
  case eBuffer_U32:
  case eBuffer_S32:
  case eBuffer_F32:
    return 4;
  case eBuffer_F64:
  case eBuffer_U64:
    return 8;
  default:
    return 0;
  }
}

uint16_t Half_FromDouble(double value) {
  float f = float(value);
  uint32_t bits = std::bit_cast<uint32_t>(f);
  uint16_t sign = uint16_t((bits >> 16) & 0x8000);
  uint32_t exponent = (bits >> 23) & 0xFF;
  uint32_t mantissa = bits & 0x7FFFFF;
  if (exponent == 0xFF && (mantissa & 0x400000)) return sign | 0x7E00; // quiet NaN
  float magnitude = std::fabs(f);
  if (exponent == 0xFF || magnitude >= 65520.0f) return sign | 0x7C00; // infinity, signalling NaN
  if (magnitude < 0x1p-24f) return sign;
  if (magnitude < 0x1p-14f) return sign | uint16_t(magnitude * 0x1p24f); // subnormal, truncated
  // Normal: ten mantissa bits rounded half away from zero; a carry moves the exponent.
  uint32_t half = ((exponent - 127 + 15) << 10) | (mantissa >> 13);
  if (mantissa & 0x1000) ++half;
  return sign | uint16_t(half);
}

float Half_ToFloat(uint16_t half) {
  uint32_t sign = uint32_t(half & 0x8000) << 16;
  uint32_t exponent = (half >> 10) & 0x1F;
  uint32_t mantissa = half & 0x3FF;
  if (exponent == 0) {
    float magnitude = float(mantissa) * 0x1p-24f;
    return sign ? -magnitude : magnitude;
  }
  if (exponent == 0x1F) return std::bit_cast<float>(sign | 0x7F800000 | (mantissa << 13));
  return std::bit_cast<float>(sign | ((exponent - 15 + 127) << 23) | (mantissa << 13));
}

int32_t Buffer_RoundAlignment(int32_t requested) {
  int32_t alignment = 1;
  while (alignment < requested && alignment < 1024)
    alignment <<= 1;
  return alignment;
}

namespace {

uint8_t* AlignUp(uint8_t* p, int32_t alignment) {
  uintptr_t a = reinterpret_cast<uintptr_t>(p);
  return reinterpret_cast<uint8_t*>((a + uintptr_t(alignment) - 1) & ~(uintptr_t(alignment) - 1));
}

uint8_t* NewBlock(int64_t bytes) {
  return bytes > 0 ? static_cast<uint8_t*>(MemoryManager::Alloc(uint64_t(bytes), __FILE__, __LINE__, true))
                   : nullptr;
}

// A value converted to its stored bytes. Strings point at their text; the rest is
// packed into the small local area.
struct ValueBytes {
  uint8_t local[8];
  const uint8_t* bytes = local;
  int64_t length = 0;
};

// False for a string value without text. fillWidths: the 16- and 32-bit types take
// the signed 32-bit conversion (as buffer_fill does).
bool ToBytes(int32_t type, const RValue* value, ValueBytes* out, bool fillWidths = false) {
  auto put = [&](const void* p, int64_t n) {
    std::memcpy(out->local, p, size_t(n));
    out->length = n;
  };
  switch (type) {
  case eBuffer_U8:
  case eBuffer_S8: {
    uint8_t b = uint8_t(Arg_GetInt32(value, 0));
    put(&b, 1);
    return true;
  }
  case eBuffer_Bool: {
    uint8_t b = Arg_GetBool(value, 0) ? 1 : 0;
    put(&b, 1);
    return true;
  }
  case eBuffer_U16:
  case eBuffer_S16: {
    uint16_t h = uint16_t(type == eBuffer_U16 && !fillWidths ? Arg_GetUint32(value, 0)
                                                             : uint32_t(Arg_GetInt32(value, 0)));
    put(&h, 2);
    return true;
  }
  case eBuffer_U32:
  case eBuffer_S32: {
    uint32_t w = type == eBuffer_U32 && !fillWidths ? Arg_GetUint32(value, 0) : uint32_t(Arg_GetInt32(value, 0));
    put(&w, 4);
    return true;
  }
  case eBuffer_F16: {
    uint16_t h = Half_FromDouble(Arg_GetReal(value, 0));
    put(&h, 2);
    return true;
  }
  case eBuffer_F32: {
    float f = Arg_GetFloat(value, 0);
    put(&f, 4);
    return true;
  }
  case eBuffer_F64: {
    double d = Arg_GetReal(value, 0);
    put(&d, 8);
    return true;
  }
  case eBuffer_U64: {
    int64_t q = Arg_GetInt64(value, 0);
    put(&q, 8);
    return true;
  }
  case eBuffer_String:
  case eBuffer_Text: {
    const char* text = value->Kind() == VALUE_STRING ? Value_CStringOrNull(value) : Arg_GetString(value, 0);
    if (!text) return false;
    out->bytes = reinterpret_cast<const uint8_t*>(text);
    out->length = int64_t(std::strlen(text)) + (type == eBuffer_String ? 1 : 0);
    return true;
  }
  default:
    return false;
  }
}

// The value of n little-endian bytes as the value-type table gives it.
void FromBytes(int32_t type, const uint8_t* b, RValue* result) {
  switch (type) {
  case eBuffer_U8:
    Value_Release(result), Value_InitInt32(result, b[0]);
    break;
  case eBuffer_S8:
    Value_Release(result), Value_InitInt32(result, int8_t(b[0]));
    break;
  case eBuffer_Bool:
    Value_Release(result), Value_InitInt32(result, b[0] ? 1 : 0);
    break;
  case eBuffer_U16: {
    uint16_t v;
    std::memcpy(&v, b, 2);
    Value_Release(result), Value_InitInt32(result, v);
    break;
  }
  case eBuffer_S16: {
    int16_t v;
    std::memcpy(&v, b, 2);
    Value_Release(result), Value_InitInt32(result, v);
    break;
  }
  case eBuffer_U32: {
    uint32_t v;
    std::memcpy(&v, b, 4);
    Value_AssignInt64(result, int64_t(v));
    break;
  }
  case eBuffer_S32: {
    int32_t v;
    std::memcpy(&v, b, 4);
    Value_Release(result), Value_InitInt32(result, v);
    break;
  }
  case eBuffer_F16: {
    uint16_t v;
    std::memcpy(&v, b, 2);
    Value_AssignReal(result, double(Half_ToFloat(v)));
    break;
  }
  case eBuffer_F32: {
    float v;
    std::memcpy(&v, b, 4);
    Value_AssignReal(result, double(v));
    break;
  }
  case eBuffer_F64: {
    double v;
    std::memcpy(&v, b, 8);
    Value_AssignReal(result, v);
    break;
  }
  case eBuffer_U64: {
    int64_t v;
    std::memcpy(&v, b, 8);
    Value_AssignInt64(result, v);
    break;
  }
  default:
    Value_AssignReal(result, 0);
    break;
  }
}

// The text from offset to the first 0 byte or the end; its length.
int64_t TextAt(const uint8_t* data, int64_t offset, int64_t size, RValue* result) {
  const uint8_t* start = data + offset;
  const void* zero = std::memchr(start, 0, size_t(size - offset));
  int64_t length = zero ? static_cast<const uint8_t*>(zero) - start : size - offset;
  std::string text(reinterpret_cast<const char*>(start), size_t(length));
  Value_SetString(result, text.c_str());
  return length;
}

int64_t Mod(int64_t x, int64_t n) { return ((x % n) + n) % n; }

} // namespace

// --- Construction ---------------------------------------------------------------------

IBuffer::IBuffer() { Value_InitReal(&m_scratch, 0); }

IBuffer::IBuffer(int32_t size, int32_t type, int32_t alignment) : IBuffer() {
  m_type = type;
  m_alignment = Buffer_RoundAlignment(alignment);
  if (size <= 0) return;
  m_allocation = NewBlock(int64_t(size) + m_alignment);
  if (!m_allocation) return;
  m_allocatedSize = int32_t(std::min<int64_t>(int64_t(size) + m_alignment, INT32_MAX));
  m_data = AlignUp(m_allocation, m_alignment);
  m_size = size;
}

IBuffer::IBuffer(void* memory, int32_t size, int32_t type, int32_t alignment, bool owns) : IBuffer() {
  m_type = type;
  m_alignment = Buffer_RoundAlignment(alignment);
  m_allocation = m_data = static_cast<uint8_t*>(memory);
  m_size = memory ? std::max(size, 0) : 0;
  m_allocatedSize = int32_t(std::min<int64_t>(int64_t(m_size) + m_alignment, INT32_MAX));
  m_ownsMemory = owns;
}

IBuffer::~IBuffer() {
  if (m_ownsMemory && m_allocation) {
    // Live wallpapers share the process with their host: no bytes are left behind.
    if (g_RunnerSettings.wallpaper && m_allocatedSize > 0)
      std::memset(m_allocation, 0, size_t(std::min(m_allocatedSize, m_size)));
    MemoryManager::Free(m_allocation);
  }
  m_allocation = m_data = nullptr;
  m_size = m_allocatedSize = m_usedSize = 0;
}

Buffer_Standard::~Buffer_Standard() = default;
Buffer_Fast::~Buffer_Fast() = default;

void IBuffer::RaiseUsedSize(int64_t end) {
  int64_t used = std::min<int64_t>(m_size, std::max<int64_t>(m_usedSize, end));
  m_usedSize = int32_t(std::max<int64_t>(used, 0));
}

void IBuffer::Resize(int32_t newSize) {
  if (newSize < 0) return;
  uint8_t* block = NewBlock(int64_t(newSize) + m_alignment);
  if (!block) return;
  uint8_t* data = AlignUp(block, m_alignment);
  int32_t keep = std::min(newSize, m_size);
  if (keep > 0 && m_data) std::memcpy(data, m_data, size_t(keep));
  if (m_ownsMemory && m_allocation) MemoryManager::Free(m_allocation);
  m_allocation = block;
  m_data = data;
  m_ownsMemory = true;
  m_size = newSize;
  m_allocatedSize = int32_t(std::min<int64_t>(int64_t(newSize) + m_alignment, INT32_MAX));
  if (m_position >= newSize) m_position = m_wrapPhase = 0;
  m_usedSize = std::min(m_usedSize, newSize);
  RaiseUsedSize(m_position);
}

int32_t IBuffer::GrowFor(int64_t end) {
  if (end > kBufferSizeLimit) return -1;
  int64_t size = m_size > 0 ? m_size : 4;
  while (size < end)
    size = std::min<int64_t>(size * 2, kBufferSizeLimit);
  Resize(int32_t(size));
  return m_size >= end ? 0 : -2;
}

// --- Position -----------------------------------------------------------------------------

void IBuffer::WrapPosition() {
  if (m_type != eBuffer_Wrap || m_size <= 0) return;
  int64_t p = m_position;
  while (p >= m_size) {
    p -= m_size;
    m_wrapPhase = int32_t((int64_t(m_wrapPhase) + m_size) % m_alignment);
  }
  m_position = int32_t(p);
}

void IBuffer::AlignPosition() {
  int64_t a = m_alignment;
  int64_t p = (int64_t(m_position) + m_wrapPhase + a - 1) / a * a - m_wrapPhase;
  m_position = int32_t(std::min<int64_t>(p, INT32_MAX));
  WrapPosition();
}

int32_t IBuffer::Seek(int32_t base, int32_t offset) {
  switch (base) {
  case eBuffer_SeekStart:
    m_position = std::max(offset, 0);
    m_wrapPhase = 0;
    break;
  case eBuffer_SeekRelative: {
    int64_t p = int64_t(m_position) + offset;
    if (m_type == eBuffer_Wrap) {
      if (m_size <= 0) break;
      int64_t a = m_alignment;
      while (p < 0) {
        p += m_size;
        m_wrapPhase = int32_t((a + m_wrapPhase - m_size % a) % a);
      }
      while (p >= m_size) {
        p -= m_size;
        m_wrapPhase = int32_t((m_wrapPhase + int64_t(m_size)) % a);
      }
    } else {
      p = std::clamp<int64_t>(p, 0, INT32_MAX);
    }
    m_position = int32_t(p);
    break;
  }
  case eBuffer_SeekEnd:
    m_position = m_size - std::min(m_size, std::max(offset, 0));
    m_wrapPhase = 0;
    break;
  default:
    break;
  }
  return m_position;
}

// --- Typed operations -------------------------------------------------------------------

int32_t IBuffer::Write(int32_t type, const RValue* value) {
  bool wrap = m_type == eBuffer_Wrap, grow = m_type == eBuffer_Grow;
  if (wrap && m_size <= 0) return -2;
  AlignPosition();
  if (m_position >= m_size && !wrap && !grow) return -2;
  if (type < eBuffer_U8 || type > eBuffer_Text) return -1;
  ValueBytes v;
  if (!ToBytes(type, value, &v)) return -1;
  int64_t end = int64_t(m_position) + v.length;
  if (end > m_size) {
    if (grow) {
      if (int32_t code = GrowFor(end)) return code;
    } else if (!wrap) {
      return -2;
    }
  }
  if (wrap && v.length == 1) {
    // One byte: the used size counts the byte before the position wraps.
    m_data[m_position++] = v.bytes[0];
    RaiseUsedSize(m_position);
    WrapPosition();
    return 0;
  }
  if (wrap) {
    for (int64_t i = 0; i < v.length; ++i) {
      m_data[m_position++] = v.bytes[i];
      WrapPosition();
    }
  } else {
    if (v.length > 0) std::memcpy(m_data + m_position, v.bytes, size_t(v.length));
    m_position = int32_t(end);
  }
  RaiseUsedSize(m_position);
  return 0;
}

int32_t IBuffer::WriteRaw(int32_t mode, const void* source, int32_t count) {
  if (mode != 1) return -4;
  if (count <= 0 || !source) return 0;
  int64_t end = int64_t(m_position) + count;
  if (end > m_size) {
    if (m_type != eBuffer_Grow || end > kBufferSizeLimit) return -2;
    Resize(int32_t(std::max<int64_t>(std::min<int64_t>(int64_t(m_size) * 2, kBufferSizeLimit), end)));
    if (end > m_size) return -2;
  }
  std::memcpy(m_data + m_position, source, size_t(count));
  m_position = int32_t(end);
  RaiseUsedSize(m_position);
  return 0;
}

int32_t IBuffer::Read(int32_t type, RValue* result) {
  Value_AssignReal(result, 0);
  bool wrap = m_type == eBuffer_Wrap;
  if (wrap && m_size <= 0) {
    Value_AssignReal(result, -3.0);
    return -1;
  }
  AlignPosition();
  if (m_position >= m_size && !wrap) {
    Value_AssignReal(result, -3.0);
    return -1;
  }
  if (type == eBuffer_String || type == eBuffer_Text) {
    int64_t length = TextAt(m_data, m_position, m_size, result);
    m_position = int32_t(std::min<int64_t>(int64_t(m_position) + length + 1, INT32_MAX));
    WrapPosition();
    return 0;
  }
  int32_t n = Buffer_SizeOfType(type);
  if (n == 0) return -1;
  uint8_t bytes[8];
  if (wrap) {
    for (int32_t i = 0; i < n; ++i) {
      bytes[i] = m_data[m_position++];
      WrapPosition();
    }
  } else {
    if (int64_t(m_position) + n > m_size) {
      Value_AssignReal(result, -3.0);
      return -1;
    }
    std::memcpy(bytes, m_data + m_position, size_t(n));
    m_position += n;
  }
  FromBytes(type, bytes, result);
  return 0;
}

void IBuffer::Peek(int32_t offset, int32_t type, RValue* result) {
  if (offset < 0 || m_size <= 0) return;
  bool wrap = m_type == eBuffer_Wrap;
  int64_t at = wrap ? offset % m_size : offset;
  if (type == eBuffer_String || type == eBuffer_Text) {
    if (at < m_size) TextAt(m_data, at, m_size, result);
    return;
  }
  int32_t n = Buffer_SizeOfType(type);
  if (n == 0) {
    Value_AssignReal(result, 0);
    return;
  }
  uint8_t bytes[8];
  if (wrap) {
    for (int32_t i = 0; i < n; ++i)
      bytes[i] = m_data[(at + i) % m_size];
  } else {
    if (at + n > m_size) return;
    std::memcpy(bytes, m_data + at, size_t(n));
  }
  FromBytes(type, bytes, result);
}

void IBuffer::Poke(int32_t offset, int32_t type, const RValue* value) {
  if (offset < 0 || m_size <= 0 || type < eBuffer_U8 || type > eBuffer_Text) return;
  ValueBytes v;
  if (!ToBytes(type, value, &v)) return;
  if (m_type == eBuffer_Wrap) {
    int64_t at = offset % m_size;
    for (int64_t i = 0; i < v.length; ++i)
      m_data[(at + i) % m_size] = v.bytes[i];
    RaiseUsedSize(at + v.length);
    return;
  }
  if (int64_t(offset) + v.length > m_size) return;
  if (v.length > 0) std::memcpy(m_data + offset, v.bytes, size_t(v.length));
  RaiseUsedSize(int64_t(offset) + v.length);
}

// --- Untyped transfer ----------------------------------------------------------------------

int32_t IBuffer::ReadBytes(void* destination, int32_t elementSize, int32_t count) {
  int64_t total = int64_t(elementSize) * count;
  if (!destination || total <= 0 || m_size <= 0) return 0;
  auto* out = static_cast<uint8_t*>(destination);
  if (m_type == eBuffer_Wrap) {
    total = std::min<int64_t>(total, kBufferSizeLimit);
    for (int64_t i = 0; i < total; ++i) {
      out[i] = m_data[m_position++];
      WrapPosition();
    }
    return int32_t(total);
  }
  if (m_position < 0) m_position = 0;
  if (m_position >= m_size) return 0;
  int64_t n = std::min<int64_t>(total, int64_t(m_size) - m_position);
  std::memcpy(out, m_data + m_position, size_t(n));
  m_position += int32_t(n);
  return int32_t(n);
}

int32_t IBuffer::WriteBytes(const void* source, int32_t elementSize, int32_t count) {
  int64_t total = int64_t(elementSize) * count;
  if (!source || total <= 0) {
    RaiseUsedSize(m_position);
    return 0;
  }
  auto* in = static_cast<const uint8_t*>(source);
  int64_t end = int64_t(m_position) + total;
  if (m_type == eBuffer_Grow && end > m_size) {
    if (end > kBufferSizeLimit) return 0;
    Resize(int32_t(end));
    if (end > m_size) return 0;
  }
  if (m_type == eBuffer_Wrap && m_size > 0) {
    total = std::min<int64_t>(total, kBufferSizeLimit);
    RaiseUsedSize(int64_t(m_position) + total);
    for (int64_t i = 0; i < total; ++i) {
      m_data[m_position++] = in[i];
      WrapPosition();
    }
    return int32_t(total);
  }
  if (m_position < 0 || m_position >= m_size) return 0;
  int64_t n = std::min<int64_t>(total, int64_t(m_size) - m_position);
  std::memcpy(m_data + m_position, in, size_t(n));
  m_position += int32_t(n);
  RaiseUsedSize(m_position);
  return int32_t(n);
}

bool IBuffer::ReadString(std::string* text) {
  Read(eBuffer_String, &m_scratch);
  bool isText = m_scratch.Kind() == VALUE_STRING;
  if (isText && text) *text = Value_CStringOrEmpty(&m_scratch);
  Value_AssignUndefined(&m_scratch);
  return isText;
}

int32_t IBuffer::WriteString(const char* text) {
  Value_SetString(&m_scratch, text ? text : "\x04");
  int32_t code = Write(eBuffer_String, &m_scratch);
  Value_AssignUndefined(&m_scratch);
  return code;
}

// --- Runner records ---------------------------------------------------------------------------

void IBuffer::PutRecord(const void* data, int32_t size) {
  if (m_type == eBuffer_Grow && int64_t(m_position) + size > m_size && GrowFor(int64_t(m_position) + size) != 0)
    return;
  WriteBytes(data, 1, size);
}

void IBuffer::AppendBytes(const void* data, size_t size) {
  if (size == 0) return;
  if (size > size_t(kBufferSizeLimit)) return;
  PutRecord(data, int32_t(size));
}

void IBuffer::WriteCString(const char* text) {
  if (!text) text = "";
  AppendBytes(text, std::strlen(text) + 1);
}

bool IBuffer::GetRecordBytes(void* data, int32_t size) {
  if (m_position < 0 || int64_t(size) > int64_t(Remaining())) {
    m_overrun = true;
    m_position = m_usedSize;
    std::memset(data, 0, size_t(size));
    return false;
  }
  std::memcpy(data, m_data + m_position, size_t(size));
  m_position += size;
  return true;
}

std::string IBuffer::ReadCString() {
  size_t left = Remaining();
  if (left == 0) {
    m_overrun = true;
    return "";
  }
  const uint8_t* start = m_data + m_position;
  const void* zero = std::memchr(start, 0, left);
  if (!zero) {
    std::string text(reinterpret_cast<const char*>(start), left);
    m_position = m_usedSize;
    m_overrun = true;
    return text;
  }
  size_t length = size_t(static_cast<const uint8_t*>(zero) - start);
  m_position += int32_t(length + 1);
  return std::string(reinterpret_cast<const char*>(start), length);
}

// --- Copies and fills --------------------------------------------------------------------------

int32_t IBuffer_CopyMemory(IBuffer* buffer, const void* source, int32_t sourceLength, int32_t sourceOffset,
                           int32_t size, int32_t destinationOffset, bool grow, bool wrapDestination,
                           bool wrapSource) {
  if (!buffer || !source || sourceLength <= 0 || sourceOffset >= sourceLength) return -1;
  const auto* src = static_cast<const uint8_t*>(source);
  int64_t n = size < 0 ? sourceLength : size;
  int64_t s = sourceOffset;
  bool sourceWraps = false;
  if (wrapSource) {
    if (s < 0) s = Mod(s, sourceLength);
    sourceWraps = s + n > sourceLength;
  } else {
    s = std::clamp<int64_t>(s, 0, sourceLength - 1);
    n = std::min<int64_t>(n, sourceLength - s);
  }
  int64_t d = std::max(destinationOffset, 0);
  bool destinationWraps = false;
  if (grow && buffer->m_type == eBuffer_Grow) {
    if (d + n > kBufferSizeLimit) return -1;
    if (d + n > buffer->m_size) buffer->Resize(int32_t(d + n));
    if (d + n > buffer->m_size) return -1;
  } else {
    if (buffer->m_size <= 0) return -1;
    if (wrapDestination) {
      d = Mod(destinationOffset, buffer->m_size);
      destinationWraps = d + n > buffer->m_size;
    } else {
      if (d >= buffer->m_size) return -1;
      n = std::min<int64_t>(n, buffer->m_size - d);
    }
  }
  if (!sourceWraps && !destinationWraps) {
    if (n > 0) std::memmove(buffer->m_data + d, src + s, size_t(n));
    buffer->RaiseUsedSize(d + n);
    return int32_t(d + n);
  }
  int64_t dsize = buffer->m_size;
  while (n > 0) {
    int64_t piece = std::min({n, dsize - d, int64_t(sourceLength) - s});
    std::memmove(buffer->m_data + d, src + s, size_t(piece));
    buffer->RaiseUsedSize(d + piece);
    n -= piece;
    d += piece;
    s += piece;
    if (d >= dsize) d = 0;
    if (s >= sourceLength) s = 0;
  }
  return int32_t(destinationWraps ? d % dsize : d);
}

void IBuffer::CopyTo(int32_t sourceOffset, int32_t size, IBuffer* destination, int32_t destinationOffset,
                     bool usedCheck) {
  if (!destination) return;
  if (usedCheck) {
    uint32_t rest = uint32_t(m_usedSize - std::min(std::max(sourceOffset, 0), m_usedSize));
    if (std::min(uint32_t(size), rest) == 0) return;
  }
  // A copy within one buffer goes through a snapshot, so overlapping ranges read
  // the bytes as they were.
  std::vector<uint8_t> snapshot;
  const uint8_t* source = m_data;
  if (destination == this && m_size > 0) {
    snapshot.assign(m_data, m_data + m_size);
    source = snapshot.data();
  }
  bool growDestination = destination->m_type == eBuffer_Grow || destination->m_size == 0;
  IBuffer_CopyMemory(destination, source, m_size, sourceOffset, size, destinationOffset, growDestination,
                     destination->m_type == eBuffer_Wrap, m_type == eBuffer_Wrap);
}

void IBuffer::Fill(int32_t offset, int32_t size, int32_t type, const RValue* value, int32_t stride,
                   bool padWithZeros) {
  if (m_size <= 0 || type < eBuffer_U8 || type > eBuffer_Text) return;
  ValueBytes v;
  if (!ToBytes(type, value, &v, true) || v.length <= 0) return;
  std::vector<uint8_t> bytes(v.bytes, v.bytes + v.length);
  int64_t length = v.length;
  bool wrap = m_type == eBuffer_Wrap;
  int64_t total = size < 0 ? m_size : size;
  int64_t start = offset;
  if (wrap) {
    start = Mod(start, m_size);
  } else {
    if (start < 0 || start >= m_size) return;
    total = std::min<int64_t>(total, m_size - start);
  }
  if (stride > 0) length = std::min<int64_t>(length, stride);
  const int64_t end = start + total;
  auto nextStart = [&](int64_t p) -> int64_t {
    if (stride > 0) return start + (p - start + stride - 1) / stride * stride;
    return (p + m_alignment - 1) / m_alignment * m_alignment;
  };
  auto store = [&](int64_t p, const uint8_t* from, int64_t n) {
    for (int64_t i = 0; i < n; ++i)
      m_data[(p + i) % m_size] = from ? from[i] : 0;
    RaiseUsedSize(p + n > m_size ? m_size : (p + n));
  };
  int64_t p = start;
  bool writeNext = nextStart(p) == p && total >= length;
  while (end - p >= length) {
    if (writeNext) {
      store(wrap ? p % m_size : p, bytes.data(), length);
      p += length;
    } else {
      int64_t to = std::min(end, nextStart(p));
      if (padWithZeros && to > p) store(wrap ? p % m_size : p, nullptr, to - p);
      RaiseUsedSize(wrap ? std::min<int64_t>(to, m_size) : to);
      p = to;
    }
    writeNext = !writeNext;
  }
}

// --- Buffer_Fast ----------------------------------------------------------------------------

int32_t Buffer_Fast::Write(int32_t type, const RValue* value) {
  if (type != eBuffer_U8) return -4;
  if (m_position < 0 || m_position >= m_size) return -2;
  if (m_position >= m_usedSize) m_usedSize = m_position + 1;
  m_data[m_position++] = uint8_t(Arg_GetInt32(value, 0));
  return 0;
}

int32_t Buffer_Fast::Read(int32_t type, RValue* result) {
  Value_AssignReal(result, 0);
  if (type != eBuffer_U8) return -4;
  if (m_position < 0 || m_position >= m_size) return -2;
  Value_AssignReal(result, double(m_data[m_position++]));
  return 0;
}

void Buffer_Fast::Peek(int32_t offset, int32_t type, RValue* result) {
  Value_AssignReal(result, type == eBuffer_U8 && offset >= 0 && offset < m_size ? double(m_data[offset]) : 0.0);
}

void Buffer_Fast::Poke(int32_t offset, int32_t type, const RValue* value) {
  if (type != eBuffer_U8 || offset < 0 || offset >= m_size) return;
  m_usedSize = std::max(m_usedSize, offset + 1);
  m_data[offset] = uint8_t(Arg_GetInt32(value, 0));
}
