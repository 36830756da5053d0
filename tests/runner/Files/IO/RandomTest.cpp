// The engine generator: seeding fills the state from the linear congruence, a reseed
// repeats the sequence, and the integer and real forms stay inside their ranges
// (a negative range counts as its size).
#include "IO/Random.h"

#include <gtest/gtest.h>

TEST(Random, SeedingFillsTheStateAndRepeatsTheSequence) {
  Random_SetSeed(0);
  EXPECT_EQ(g_RandomState.state[0], 2531011u >> 16);
  EXPECT_EQ(g_RandomState.state[1], (2531011u * 214013u + 2531011u) >> 16);
  EXPECT_EQ(g_RandomState.index, 0u);
  uint32_t first[4];
  for (uint32_t& v : first)
    v = Random_Next();
  Random_SetSeed(0);
  for (uint32_t v : first)
    EXPECT_EQ(Random_Next(), v);
  Random_SetSeed(1);
  EXPECT_EQ(g_RandomState.seed, 1u);
  EXPECT_NE(Random_Next(), first[0]);
}

TEST(Random, IntegerAndRealRanges) {
  Random_SetSeed(7);
  for (int i = 0; i < 500; ++i) {
    EXPECT_LT(Random_Int(5), 5u);
    EXPECT_LT(Random_Int(-3), 3u);
    EXPECT_EQ(Random_Int(1), 0u);
    double r = Random_Real(2.5);
    EXPECT_GE(r, 0.0);
    EXPECT_LT(r, 2.5);
  }
}
