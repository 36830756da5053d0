// CRC-32 without final inversion; the table lives in a function-local static so its
// construction is thread-safe and happens on first use.
#include "Base/CRC32.h"

#include <array>

namespace {

using CrcTable = std::array<uint32_t, 256>;

const CrcTable& Table() {
  static const CrcTable table = [] {
    CrcTable t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int bit = 0; bit < 8; ++bit)
        c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  return table;
}

inline uint32_t Step(const CrcTable& t, uint32_t crc, uint8_t byte) {
  return (crc >> 8) ^ t[(crc ^ byte) & 0xFF];
}

} // namespace

void CRC32_InitTable() { (void)Table(); }

uint32_t CRC32(const void* data, int64_t length) { return CRC32_Update(0xFFFFFFFFu, data, length); }

uint32_t CRC32_Update(uint32_t crc, const void* data, int64_t length) {
  if (!data || length <= 0) return crc;
  const CrcTable& t = Table();
  const uint8_t* p = static_cast<const uint8_t*>(data);
  for (int64_t i = 0; i < length; ++i)
    crc = Step(t, crc, p[i]);
  return crc;
}

uint32_t CRC32_String(const char* text) {
  uint32_t crc = 0xFFFFFFFFu;
  if (!text) return crc;
  const CrcTable& t = Table();
  for (const uint8_t* p = reinterpret_cast<const uint8_t*>(text); *p; ++p)
    crc = Step(t, crc, *p);
  return crc;
}
