// CHashMap: replacement, growth thresholds, robin-hood slot order and probe counting.
// The keys hash to themselves here so that every home slot is known.
#include <gtest/gtest.h>

#include "Platform/HashMap.h"

namespace {

struct SelfHash {
  using Key = int32_t;
  static uint32_t Hash(Key key) { return uint32_t(key); }
  static bool Equal(Key a, Key b) { return a == b; }
};
using Map = CHashMap<SelfHash, int32_t>;

int g_replaced = 0;
int32_t g_replacedValue = 0;

TEST(CHashMap, ReplacingAKeyKeepsTheCountAndCallsTheHookOnce) {
  g_replaced = 0;
  Map map(8, [](const int32_t&, const int32_t& value) {
    ++g_replaced;
    g_replacedValue = value;
  });
  map.Insert(3, 30);
  map.Insert(3, 31);
  EXPECT_EQ(map.Count(), 1);
  EXPECT_EQ(g_replaced, 1);
  EXPECT_EQ(g_replacedValue, 30);
  ASSERT_NE(map.Find(3), nullptr);
  EXPECT_EQ(*map.Find(3), 31);
  EXPECT_EQ(map.Find(4), nullptr);
}

TEST(CHashMap, CapacityEightGrowsAtTheStartOfTheSixthInsert) {
  Map map(8);
  EXPECT_EQ(map.GrowAt(), 4);
  EXPECT_EQ(map.GrowAtLongProbes(), 3);
  for (int32_t k = 1; k <= 5; ++k)
    map.Insert(k, k);
  EXPECT_EQ(map.Capacity(), 8);
  map.Insert(6, 6);
  EXPECT_EQ(map.Capacity(), 16);
  EXPECT_EQ(map.GrowAt(), 9);
  EXPECT_EQ(map.Count(), 6);
  for (int32_t k = 1; k <= 6; ++k)
    EXPECT_EQ(*map.Find(k), k);
}

TEST(CHashMap, RobinHoodPlacementTakesTheSlotOfANearerResident) {
  Map map(8);
  map.Insert(8, 0);  // home 0
  map.Insert(1, 1);  // home 1
  map.Insert(16, 2); // home 0: passes slot 0, takes slot 1 from the key at home; that key moves on
  EXPECT_EQ(map.SlotAt(0).key, 8);
  EXPECT_EQ(map.SlotAt(1).key, 16);
  EXPECT_EQ(map.SlotAt(2).key, 1);
  EXPECT_EQ(map.SlotAt(2).hash, 1);
  EXPECT_EQ(map.MaxProbe(), 2);
}

TEST(CHashMap, EveryStepCountsAsAProbeAcrossDisplacements) {
  Map map(64);
  for (int32_t i = 1; i <= 10; ++i)
    map.Insert(64 * i, i); // home 0: slots 0..9
  map.Insert(1, 100);      // home 1: lands in slot 10 after 9 probes
  EXPECT_EQ(map.MaxProbe(), 9);
  // Home 0 again: takes slot 10 after 10 probes, and the displaced key goes one further.
  map.Insert(704, 11);
  EXPECT_EQ(map.SlotAt(10).key, 704);
  EXPECT_EQ(map.SlotAt(11).key, 1);
  EXPECT_EQ(map.MaxProbe(), 11);
}

TEST(CHashMap, LongProbesGrowEarlyAndTheRebuildStartsTheLongestProbeOver) {
  Map map(64);
  // Multiples of 64 all start at slot 0, so the n-th makes n - 1 probes.
  for (int32_t i = 1; i <= 26; ++i)
    map.Insert(64 * i, i);
  EXPECT_EQ(map.MaxProbe(), 25);
  EXPECT_EQ(map.Capacity(), 64); // 26 entries are below the 60% mark of 38
  map.Insert(64 * 27, 27);       // count 26 > 25 (40%) with a probe above 16: grow first
  EXPECT_EQ(map.Capacity(), 128);
  // In 128 slots the keys split into two runs of 13 and 14 (homes 0 and 64).
  EXPECT_EQ(map.MaxProbe(), 13);
  for (int32_t i = 1; i <= 27; ++i)
    EXPECT_EQ(*map.Find(64 * i), i);
}

TEST(CHashMap, ResetEmptiesAtTheGivenCapacity) {
  Map map(8);
  for (int32_t k = 0; k < 5; ++k)
    map.Insert(k * 8, k);
  map.Reset(32);
  EXPECT_EQ(map.Capacity(), 32);
  EXPECT_EQ(map.Mask(), 31);
  EXPECT_EQ(map.Count(), 0);
  EXPECT_EQ(map.MaxProbe(), 0);
  EXPECT_EQ(map.Find(0), nullptr);
}

TEST(CHashMap, AHashThatClearsToZeroIsStillStored) {
  struct Top {
    using Key = int32_t;
    static uint32_t Hash(Key) { return 0x80000000u; }
    static bool Equal(Key a, Key b) { return a == b; }
  };
  CHashMap<Top, int32_t> map(8);
  map.Insert(1, 10);
  map.Insert(2, 20);
  EXPECT_EQ(map.Count(), 2);
  EXPECT_EQ(*map.Find(1), 10);
  EXPECT_EQ(*map.Find(2), 20);
}

} // namespace
