// The engine's pseudo-random generator (WELL512a) behind every random built-in: one
// process-wide state of 16 words, an index and the last seed. It changes only through
// Random_Next and the seeding calls. Main thread only.
#pragma once

#include <cstdint>

struct RandomState {
  uint32_t state[16];
  uint32_t index;
  uint32_t seed;
};

extern RandomState g_RandomState;

// Fills the 16 words from the seed with x := x * 214013 + 2531011 (mod 2^32), keeping
// bits 16 and up of each step, remembers the seed and resets the index to 0.
void Random_SetSeed(uint32_t seed);
// The next unsigned 32-bit output.
uint32_t Random_Next();
// The next output modulo |n|: a value in [0, |n|). n must not be 0.
uint32_t Random_Int(int32_t n);
// The next output times 2^-32, times x unless x is exactly 1: a value in [0, x).
double Random_Real(double x);
// Puts the generator back as a fresh process has it: seeded with 0.
void Random_ResetState();
