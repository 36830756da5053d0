// The engine generator: both seeders fill the state from the linear congruence
// carrying on the value they store, a reseed repeats the sequence, and the integer,
// real, 64-bit and shuffle forms stay inside their ranges even at the 64-bit ends.
#include "Base/Random.h"

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Code/RValue.h"
#include "Runtime/Runtime.h"

class Random : public ::testing::Test {
protected:
  void SetUp() override { Runtime_Reset(); }
  void TearDown() override { Runtime_Reset(); }
};

TEST_F(Random, SeedersCarryTheStoredValueOn) {
  Random_SetSeed(0);
  EXPECT_EQ(g_RandomState.state[0], 38u);
  EXPECT_EQ(g_RandomState.state[1], 162u);
  EXPECT_EQ(g_RandomState.state[2], 567u);
  EXPECT_EQ(g_RandomState.index, 0u);
  EXPECT_EQ(g_RandomState.seed, 0u);

  Random_SetSeedMasked(0);
  EXPECT_EQ(g_RandomState.state[0], 2531011u);
  EXPECT_EQ(g_RandomState.state[1], (2531011u * 214013u + 2531011u) & 0x7FFFFFFFu);
  uint32_t x = 0;
  for (uint32_t word : g_RandomState.state) {
    x = (x * 214013u + 2531011u) & 0x7FFFFFFFu;
    EXPECT_EQ(word, x);
  }
  Random_SetSeedMasked(123456);
  EXPECT_EQ(g_RandomState.seed, 123456u);
}

TEST_F(Random, ReseedingRepeatsTheSequence) {
  for (auto seed : {&Random_SetSeed, &Random_SetSeedMasked}) {
    seed(99);
    uint32_t first[4];
    for (uint32_t& v : first)
      v = Random_Next();
    seed(99);
    for (uint32_t v : first)
      EXPECT_EQ(Random_Next(), v);
    seed(100);
    EXPECT_NE(Random_Next(), first[0]);
  }
  EXPECT_EQ(Random_SetSeedMasked(77), 77u);
  RandomState saved;
  Random_Next();
  Random_SaveState(&saved);
  uint32_t after[3];
  for (uint32_t& v : after)
    v = Random_Next();
  EXPECT_EQ(Random_SetSeed(5), 5u);
  Random_LoadState(&saved);
  for (uint32_t v : after)
    EXPECT_EQ(Random_Next(), v);
  EXPECT_EQ(g_RandomState.seed, 77u);
}

TEST_F(Random, IntegerAndRealRanges) {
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

// A negative range draws like its magnitude; an empty one once divided by zero and
// now answers 0 without using up an output.
TEST_F(Random, NegativeRangeMatchesItsMagnitudeAndZeroDrawsNothing) {
  Random_SetSeed(11);
  uint32_t positive[20];
  for (uint32_t& v : positive)
    v = Random_Int(6);
  Random_SetSeed(11);
  for (uint32_t v : positive) {
    EXPECT_EQ(Random_Int(0), 0u);
    EXPECT_EQ(Random_Int(-6), v);
  }
}

// Bounds near +-2^63 once overflowed n + 1, b - a and the sign product.
TEST_F(Random, SixtyFourBitFormsStayInRangeAtTheEnds) {
  struct Range {
    int64_t a, b;
  };
  const Range ranges[] = {{INT64_MIN, INT64_MAX}, {INT64_MAX - 1, INT64_MAX}, {INT64_MIN, INT64_MIN + 2},
                          {5, 2},                 {-3, -3},                   {INT64_MAX, INT64_MIN}};
  Random_SetSeed(3);
  for (int i = 0; i < 200; ++i) {
    for (const Range& r : ranges) {
      int64_t v = Random_Int64Range(r.a, r.b);
      EXPECT_GE(v, std::min(r.a, r.b));
      EXPECT_LE(v, std::max(r.a, r.b));
    }
    EXPECT_GE(Random_IRandom(INT64_MAX), 0);
    EXPECT_LE(Random_IRandom(INT64_MIN), 0);
    int64_t small = Random_IRandom(-3);
    EXPECT_TRUE(small >= -3 && small <= 0);
    EXPECT_EQ(Random_IRandom(0), 0);
    EXPECT_LE(Random_Int64(INT64_MIN), 0);
    EXPECT_GT(Random_Int64(INT64_MIN), INT64_MIN);
    int64_t below = Random_Int64(10);
    EXPECT_TRUE(below >= 0 && below < 10);
  }
  // Both small ends are reached.
  bool low = false, high = false;
  for (int i = 0; i < 200; ++i) {
    int64_t v = Random_Int64Range(INT64_MAX - 1, INT64_MAX);
    low |= v == INT64_MAX - 1;
    high |= v == INT64_MAX;
  }
  EXPECT_TRUE(low && high);
}

TEST_F(Random, ShuffleRepeatsAfterReseedingAndKeepsEveryItem) {
  auto shuffled = [](uint32_t seed) {
    std::vector<int> items{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    Random_SetSeed(seed);
    Random_Shuffle(items.data(), int32_t(items.size()));
    return items;
  };
  std::vector<int> once = shuffled(42);
  EXPECT_EQ(shuffled(42), once);
  EXPECT_NE(once, shuffled(0)) << "another seed, another order";
  std::vector<int> sorted = once;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
  // 8 x count swaps, two draws each; an empty sequence draws nothing.
  Random_SetSeed(1);
  int one = 0;
  Random_Shuffle(&one, 1);
  uint32_t next = Random_Next();
  Random_SetSeed(1);
  for (int i = 0; i < 16; ++i)
    Random_Next();
  EXPECT_EQ(Random_Next(), next);
  Random_SetSeed(1);
  Random_Shuffle(&one, 0);
  EXPECT_EQ(g_RandomState.index, 0u);
  // Values move whole: each string keeps its one reference.
  RValue texts[] = {RValue("a"), RValue("b"), RValue("c")};
  Random_Shuffle(texts, 3);
  std::string letters;
  for (const RValue& v : texts) {
    EXPECT_EQ(v.str->refCount, 1);
    letters += v.str->text;
  }
  std::sort(letters.begin(), letters.end());
  EXPECT_EQ(letters, "abc");
}
