// Key hashes of the runner's hash maps. Each returns the raw 32-bit hash; the maps
// clear bit 31 themselves (and treat 0 as an empty bucket), so the same function
// serves maps and any other user that wants the full 32 bits. The power-of-two rounding
// of table and texture sizes sits here beside them.
#pragma once

#include <cstddef>
#include <cstdint>

// MurmurHash3, x86 32-bit variant, over `length` bytes (little-endian blocks).
uint32_t Hash_Murmur3(const void* data, size_t length, uint32_t seed);

// Names: MurmurHash3 of the text's bytes without the terminator, seed 0.
uint32_t Hash_String(const char* text);

// Object and code indices, and every other int-keyed map: 1 - key * 0x61C8864F.
inline uint32_t Hash_Int(int32_t key) { return 1u - static_cast<uint32_t>(key) * 0x61C8864Fu; }
inline bool Hash_IntEqual(int32_t a, int32_t b) { return a == b; }

// Variable ids and the low 32 bits of code addresses: already well spread, so key + 1.
inline uint32_t Hash_Id(int32_t key) { return static_cast<uint32_t>(key) + 1u; }

// 64-bit event keys: Fibonacci hashing, the high half of the product.
inline uint32_t Hash_EventKey(uint64_t key) {
  return static_cast<uint32_t>((key * 0x9E3779B97F4A7C55ull) >> 32) + 1u;
}

// Function addresses: code is at least 256-byte spread, so the low byte is dropped.
inline uint32_t Hash_FunctionAddress(uintptr_t address) { return static_cast<uint32_t>(address >> 8) + 1u; }

// Object pointers: objects are 64-byte granular. Bit 31 is already clear here.
inline uint32_t Hash_Pointer(const void* pointer) {
  return static_cast<uint32_t>((reinterpret_cast<uintptr_t>(pointer) >> 6) * 7 + 1) & 0x7FFFFFFFu;
}
inline bool Hash_PtrEqual(const void* a, const void* b) { return a == b; }

// The smallest power of two at least v; a power of two stays as it is, and 0 and
// values above 2^31 (no 32-bit answer) give 0.
inline uint32_t NextPowerOfTwo(uint32_t v) {
  if (v == 0 || v > 0x80000000u) return 0;
  --v;
  v |= v >> 1;
  v |= v >> 2;
  v |= v >> 4;
  v |= v >> 8;
  v |= v >> 16;
  return v + 1;
}
