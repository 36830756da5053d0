// WELL512a over the process-wide state. The state starts as seeded with 0, so a game
// that never seeds still gets a fixed sequence. Both seeders carry on the value they
// store, not the congruence's full 32 bits.
#include "Base/Random.h"

namespace {

template <typename Step> RandomState SeededState(uint32_t seed, Step step) {
  RandomState s{};
  uint32_t x = seed;
  for (uint32_t& word : s.state) {
    x = step(x * 214013u + 2531011u);
    word = x;
  }
  s.index = 0;
  s.seed = seed;
  return s;
}

RandomState NarrowSeeded(uint32_t seed) {
  return SeededState(seed, [](uint32_t x) { return x >> 16; });
}

} // namespace

RandomState g_RandomState = NarrowSeeded(0);

uint32_t Random_SetSeed(uint32_t seed) {
  g_RandomState = NarrowSeeded(seed);
  return seed;
}
uint32_t Random_SetSeedMasked(uint32_t seed) {
  g_RandomState = SeededState(seed, [](uint32_t x) { return x & 0x7FFFFFFFu; });
  return seed;
}
void Random_SaveState(RandomState* state) { *state = g_RandomState; }
void Random_LoadState(const RandomState* state) { g_RandomState = *state; }
void Random_ResetState() { Random_SetSeed(0); }

uint32_t Random_Next() {
  uint32_t* s = g_RandomState.state;
  uint32_t i = g_RandomState.index & 15;
  uint32_t a = s[i];
  uint32_t c = s[(i + 13) & 15];
  uint32_t b = a ^ c ^ (a << 16) ^ (c << 15);
  c = s[(i + 9) & 15];
  c ^= c >> 11;
  a = s[i] = b ^ c;
  uint32_t d = a ^ ((a << 5) & 0xDA442D24u);
  i = (i + 15) & 15;
  a = s[i];
  s[i] = a ^ b ^ d ^ (a << 2) ^ (b << 18) ^ (c << 28);
  g_RandomState.index = i;
  return s[i];
}

uint32_t Random_Int(int32_t n) {
  // An empty range answers 0 without drawing, rather than dividing by zero.
  uint32_t range = n < 0 ? 0u - uint32_t(n) : uint32_t(n);
  return range ? Random_Next() % range : 0;
}

double Random_Real(double x) {
  double unit = double(Random_Next()) * (1.0 / 4294967296.0);
  return x == 1.0 ? unit : unit * x;
}

int64_t Random_Int64Sized(uint64_t size, bool negative) {
  uint64_t lo = Random_Next();
  uint64_t hi = Random_Next();
  uint64_t v = ((hi << 32) | lo) & 0x7FFFFFFFFFFFFFFFull;
  if (size) v %= size; // below 2^63 either way, so the negation stays in range
  return negative ? int64_t(0ull - v) : int64_t(v);
}
