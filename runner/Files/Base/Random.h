// The engine's pseudo-random generator (WELL512a) behind every random built-in: one
// process-wide state of 16 words, an index and the last seed. It changes only through
// Random_Next and the seeding calls; rollback play and input recording save and
// restore RandomState whole. Main thread only.
#pragma once

#include <cstdint>
#include <utility>

struct RandomState {
  uint32_t state[16];
  uint32_t index;
  uint32_t seed;
};

extern RandomState g_RandomState;

// Fills the 16 words from x(0) = seed with x := (x * 214013 + 2531011 mod 2^32) >> 16,
// each word the shifted value that the next step carries on; remembers the seed and
// resets the index to 0. Answers the seed.
uint32_t Random_SetSeed(uint32_t seed);
// The same with x := (x * 214013 + 2531011) & 0x7FFFFFFF (the low 31 bits carried on).
uint32_t Random_SetSeedMasked(uint32_t seed);
// Copies the whole generator state out and back (rollback play, recordings).
void Random_SaveState(RandomState* state);
void Random_LoadState(const RandomState* state);
// The next unsigned 32-bit output.
uint32_t Random_Next();
// The next output modulo |n|: a value in [0, |n|). n = 0 answers 0 and draws nothing.
uint32_t Random_Int(int32_t n);
// The next output times 2^-32, times x unless x is exactly 1: a value in [0, x).
double Random_Real(double x);
// Two outputs (low word first) made into a 63-bit number v; v mod size, negated when
// negative is set. A size of 0 stands for 2^64 (v itself). Sizes are unsigned so that
// bounds near +-2^63 neither overflow nor leave their range.
int64_t Random_Int64Sized(uint64_t size, bool negative);
// v mod |m| with the sign of m: in [0, m) for m > 0, in (m, 0] for m < 0. m != 0.
inline int64_t Random_Int64(int64_t m) {
  return Random_Int64Sized(m < 0 ? 0ull - uint64_t(m) : uint64_t(m), m < 0);
}
// A random integer from 0 to n inclusive (from n to 0 when n is negative).
inline int64_t Random_IRandom(int64_t n) {
  return Random_Int64Sized((n < 0 ? 0ull - uint64_t(n) : uint64_t(n)) + 1, n < 0);
}
// A random integer from min(a, b) to max(a, b) inclusive, for any two bounds.
inline int64_t Random_Int64Range(int64_t a, int64_t b) {
  uint64_t low = uint64_t(a < b ? a : b);
  uint64_t span = uint64_t(a < b ? b : a) - low; // exact modulo 2^64
  return int64_t(low + uint64_t(Random_Int64Sized(span + 1, false)));
}
// 8 x count swaps of items[Random_Int(count)] and items[Random_Int(count)], drawn in
// that order; nothing for an empty sequence. Items move whole (no copies made).
template <typename T> void Random_Shuffle(T* items, int32_t count) {
  if (count <= 0) return;
  for (int64_t swaps = int64_t(count) * 8; swaps > 0; --swaps) {
    uint32_t i1 = Random_Int(count);
    uint32_t i2 = Random_Int(count);
    std::swap(items[i1], items[i2]);
  }
}
// Puts the generator back as a fresh process has it: seeded with 0.
void Random_ResetState();
