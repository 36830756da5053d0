// MurmurHash3 (x86, 32-bit) and the name hash built on it.
#include "Platform/Hash.h"

#include <cstring>

namespace {

inline uint32_t Rotl32(uint32_t x, int r) { return (x << r) | (x >> (32 - r)); }

inline uint32_t MixBlock(uint32_t k) {
  k *= 0xcc9e2d51u;
  k = Rotl32(k, 15);
  return k * 0x1b873593u;
}

} // namespace

uint32_t Hash_Murmur3(const void* data, size_t length, uint32_t seed) {
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  uint32_t h = seed;
  size_t blocks = length / 4;
  for (size_t i = 0; i < blocks; ++i) {
    const uint8_t* p = bytes + i * 4;
    // Little-endian whatever the host, so hashes (and map orders) are the same everywhere.
    uint32_t k = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    h ^= MixBlock(k);
    h = Rotl32(h, 13);
    h = h * 5 + 0xe6546b64u;
  }
  const uint8_t* tail = bytes + blocks * 4;
  uint32_t k = 0;
  switch (length & 3) {
  case 3: k ^= uint32_t(tail[2]) << 16; [[fallthrough]];
  case 2: k ^= uint32_t(tail[1]) << 8; [[fallthrough]];
  case 1:
    k ^= tail[0];
    h ^= MixBlock(k);
  }
  h ^= static_cast<uint32_t>(length);
  h ^= h >> 16;
  h *= 0x85ebca6bu;
  h ^= h >> 13;
  h *= 0xc2b2ae35u;
  h ^= h >> 16;
  return h;
}

uint32_t Hash_String(const char* text) {
  if (!text) return 0;
  return Hash_Murmur3(text, std::strlen(text), 0);
}
