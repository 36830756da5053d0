// The runner's containers: robin-hood placement, growth and backward-shift deletion
// of OpenHashMap (bucket order is what scripts see), chained buckets, linked lists,
// and the key hashes. Id keys (hash = key + 1) put entries in chosen home buckets.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/ChainedHash.h"
#include "Platform/Hash.h"
#include "Platform/LinkedList.h"
#include "Platform/OpenHashMap.h"

namespace {

using IdMap = OpenHashMap<IdKeyTraits, int32_t>;

// Keys by bucket, -1 for an empty bucket.
std::vector<int32_t> Layout(const IdMap& map) {
  std::vector<int32_t> out;
  for (int32_t i = 0; i < map.Capacity(); ++i)
    out.push_back(map.EntryAt(i).hash ? map.EntryAt(i).key : -1);
  return out;
}

std::vector<int32_t> Keys(const IdMap& map) {
  std::vector<int32_t> out;
  for (const auto& e : map) out.push_back(e.key);
  return out;
}

std::vector<std::pair<int32_t, int32_t>> g_released;
void RecordRelease(const int32_t& key, const int32_t& value) { g_released.push_back({key, value}); }

TEST(OpenHashMapTest, RobinHoodDisplacesEntriesNearerHome) {
  IdMap map(8);
  // Keys 0, 8 and 16 all have home bucket 1; key 1 has home 2.
  map.Insert(0, 100);
  map.Insert(8, 108);
  map.Insert(1, 101);   // passes 0 and 8 (neither nearer home than it), lands at 3
  map.Insert(16, 116);  // at 3 it is 2 from home, key 1 only 1: takes 3, key 1 moves on to 4
  EXPECT_EQ(Layout(map), (std::vector<int32_t>{-1, 0, 8, 16, 1, -1, -1, -1}));
  EXPECT_EQ(map.LongestProbe(), 2);
  for (int32_t key : {0, 8, 1, 16}) {
    ASSERT_NE(map.Find(key), nullptr) << key;
    EXPECT_EQ(*map.Find(key), key + 100);
  }
  // Misses stop inside the cluster, at empty buckets and past the wrap.
  for (int32_t key : {24, 2, 9, 7, -2}) EXPECT_EQ(map.Find(key), nullptr) << key;
}

TEST(OpenHashMapTest, InsertReturnsTheSlotWhereTheNewKeyLanded) {
  IdMap map(8);
  map.Insert(0, 100);
  map.Insert(1, 101);
  int32_t* slot = map.Insert(8, 108);  // displaces key 1 from bucket 2
  EXPECT_EQ(slot, map.Find(8));
  EXPECT_EQ(*slot, 108);
}

TEST(OpenHashMapTest, ReplacingAKeyReleasesTheOldEntryOnceAndKeepsTheCount) {
  g_released.clear();
  IdMap map(8, RecordRelease);
  map.Insert(0, 1);
  map.Insert(8, 2);
  map.Insert(8, 3);
  EXPECT_EQ(map.Count(), 2);
  EXPECT_EQ(*map.Find(8), 3);
  EXPECT_EQ(g_released, (std::vector<std::pair<int32_t, int32_t>>{{8, 2}}));
  EXPECT_EQ(Layout(map), (std::vector<int32_t>{-1, 0, 8, -1, -1, -1, -1, -1}));
}

TEST(OpenHashMapTest, GrowsPastSixtyPercentAndReinsertsInBucketOrder) {
  IdMap map(8);
  EXPECT_EQ(map.GrowThreshold(), 4);
  EXPECT_EQ(map.ProbeThreshold(), 3);
  for (int32_t key : {16, 0, 8, 1, 2}) map.Insert(key, key);
  EXPECT_EQ(map.Capacity(), 8);  // 5 entries fit in 8
  EXPECT_EQ(Keys(map), (std::vector<int32_t>{16, 0, 8, 1, 2}));
  map.Insert(24, 24);  // finds 5 > 4 entries: doubles first
  EXPECT_EQ(map.Capacity(), 16);
  EXPECT_EQ(map.Mask(), 15);
  EXPECT_EQ(map.GrowThreshold(), 9);
  EXPECT_EQ(map.ProbeThreshold(), 6);
  EXPECT_EQ(map.Count(), 6);
  // Old buckets 1..5 (16, 0, 8, 1, 2) are placed again in that order, then 24.
  EXPECT_EQ(Layout(map), (std::vector<int32_t>{-1, 16, 0, 1, 2, -1, -1, -1, -1, 8, 24, -1, -1, -1, -1, -1}));
  EXPECT_EQ(Keys(map), (std::vector<int32_t>{16, 0, 1, 2, 8, 24}));
}

TEST(OpenHashMapTest, ALongProbeMakesTheMapGrowAtFortyPercent) {
  IdMap map(64);
  // 18 keys with home 0 (hash 64k): the last is 17 buckets from home.
  for (int32_t k = 1; k <= 18; ++k) map.Insert(64 * k - 1, k);
  EXPECT_EQ(map.LongestProbe(), 17);
  // Fill elsewhere up to 26 entries: above the probe threshold (25), below the grow one (38).
  for (int32_t k = 0; k < 8; ++k) map.Insert(39 + k, k);
  EXPECT_EQ(map.Count(), 26);
  EXPECT_EQ(map.Capacity(), 64);
  map.Insert(50, 0);
  EXPECT_EQ(map.Capacity(), 128);
  for (int32_t k = 1; k <= 18; ++k) EXPECT_EQ(*map.Find(64 * k - 1), k);
}

TEST(OpenHashMapTest, RemoveShiftsFollowersBackUntilOneIsHome) {
  g_released.clear();
  IdMap map(8, RecordRelease);
  for (int32_t key : {0, 8, 1, 16, 4}) map.Insert(key, key + 100);  // {_, 0, 8, 16, 1, 4, _, _}
  EXPECT_EQ(Layout(map), (std::vector<int32_t>{-1, 0, 8, 16, 1, 4, -1, -1}));
  EXPECT_TRUE(map.Remove(0));
  // 8, 16 and 1 move back; key 4 is at its home bucket 5 and stays.
  EXPECT_EQ(Layout(map), (std::vector<int32_t>{-1, 8, 16, 1, -1, 4, -1, -1}));
  EXPECT_EQ(g_released, (std::vector<std::pair<int32_t, int32_t>>{{0, 100}}));
  EXPECT_EQ(map.Count(), 4);
  EXPECT_FALSE(map.Remove(0));
  for (int32_t key : {8, 16, 1, 4}) EXPECT_EQ(*map.Find(key), key + 100);
}

TEST(OpenHashMapTest, ClustersWrapAroundTheEndOfTheArray) {
  IdMap map(8);
  for (int32_t key : {6, 14, 22}) map.Insert(key, key);  // home 7
  EXPECT_EQ(Layout(map), (std::vector<int32_t>{14, 22, -1, -1, -1, -1, -1, 6}));
  EXPECT_TRUE(map.Remove(6));
  EXPECT_EQ(Layout(map), (std::vector<int32_t>{22, -1, -1, -1, -1, -1, -1, 14}));
  EXPECT_EQ(*map.Find(22), 22);
}

// The collector merges a set by emptying its buckets from the first one on while
// other keys are removed from it meanwhile: every key must be met exactly once.
TEST(OpenHashMapTest, AWalkThatEmptiesBucketsFromTheFrontMeetsEveryKeyOnce) {
  for (int32_t stride : {1, 8, 64}) { // 64: the keys crowd into two long runs
    IdMap map(128);
    std::vector<int32_t> left;
    for (int32_t i = 0; i < 70; ++i) {
      map.Insert(i * stride, 0);
      left.push_back(i * stride);
    }
    std::vector<int32_t> met;
    int32_t cursor = 0, removedOutside = 0;
    while (map.Count() > 0) {
      ASSERT_LT(cursor, map.Capacity()) << stride;
      if (!map.EntryAt(cursor).hash) {
        ++cursor;
        continue;
      }
      met.push_back(map.EntryAt(cursor).key);
      map.RemoveAt(cursor);
      // Every third step another key leaves from the back, as a freed object does.
      if (met.size() % 3 == 0 && map.Count() > 0) {
        int32_t victim = -1;
        for (int32_t i = map.Capacity() - 1; i >= cursor && victim < 0; --i)
          if (map.EntryAt(i).hash) victim = map.EntryAt(i).key;
        ASSERT_TRUE(map.Remove(victim));
        met.push_back(victim);
        ++removedOutside;
      }
    }
    std::sort(met.begin(), met.end());
    EXPECT_EQ(met, left) << stride;
    EXPECT_GT(removedOutside, 10);
  }
}

TEST(OpenHashMapTest, KeysWhoseHashMasksToZeroAreStillStored) {
  // key + 1 is 0 for -1 and 0x80000000 (bit 31 then cleared) for INT32_MAX.
  IdMap map(8);
  map.Insert(-1, 1);
  map.Insert(INT32_MAX, 2);
  map.Insert(0, 3);  // the live hash 1 it would share
  EXPECT_EQ(map.Count(), 3);
  EXPECT_EQ(*map.Find(-1), 1);
  EXPECT_EQ(*map.Find(INT32_MAX), 2);
  EXPECT_EQ(*map.Find(0), 3);
  EXPECT_EQ(Keys(map).size(), 3u);
  EXPECT_TRUE(map.Remove(-1));
  EXPECT_EQ(*map.Find(INT32_MAX), 2);
}

TEST(OpenHashMapTest, ClearEmptiesAtTheSameCapacityAndReleasesOnRequest) {
  g_released.clear();
  IdMap map(8, RecordRelease);
  for (int32_t key = 0; key < 7; ++key) map.Insert(key, key);
  map.Clear(false);
  EXPECT_TRUE(g_released.empty());
  EXPECT_EQ(map.Count(), 0);
  EXPECT_EQ(map.Capacity(), 16);
  EXPECT_EQ(map.LongestProbe(), 0);
  map.Insert(3, 3);
  map.Clear(true);
  EXPECT_EQ(g_released, (std::vector<std::pair<int32_t, int32_t>>{{3, 3}}));
  EXPECT_EQ(map.Find(3), nullptr);
}

void FunctionA() {}
void FunctionB() {}

TEST(OpenHashMapTest, EveryKeyKindFindsItsOwnKeys) {
  OpenHashMap<StringKeyTraits, int32_t> names(8);
  char buffer[] = "speed";
  names.Insert("speed", 1);
  names.Insert("direction", 2);
  EXPECT_EQ(*names.Find(buffer), 1);  // a different pointer with the same text
  EXPECT_EQ(names.Find("spee"), nullptr);

  int32_t objects[200];
  OpenHashMap<PointerKeyTraits<int32_t>, int32_t*> set(16);
  for (int32_t& o : objects) set.Insert(&o, &o);
  EXPECT_EQ(set.Count(), 200);
  for (int32_t i = 0; i < 200; i += 2) EXPECT_TRUE(set.Remove(&objects[i]));
  for (int32_t i = 0; i < 200; ++i) EXPECT_EQ(set.Find(&objects[i]) != nullptr, i % 2 == 1) << i;

  OpenHashMap<FunctionKeyTraits<void (*)()>, int32_t> functions(4);
  functions.Insert(FunctionA, 1);
  functions.Insert(FunctionB, 2);
  EXPECT_EQ(*functions.Find(FunctionB), 2);

  OpenHashMap<EventKeyTraits, int32_t> events(8);
  events.Insert(uint64_t(3) << 32 | 7, 1);
  events.Insert(7, 2);
  EXPECT_EQ(*events.Find(uint64_t(3) << 32 | 7), 1);
  EXPECT_EQ(events.Find(uint64_t(3) << 32), nullptr);
}

TEST(HashTest, KeyHashes) {
  EXPECT_EQ(Hash_Int(0), 1u);
  EXPECT_EQ(Hash_Int(1), 0x9E3779B2u);  // 1 - 0x61C8864F = 1 + 0x9E3779B1
  EXPECT_EQ(Hash_Int(-1), 0x61C88650u);
  EXPECT_EQ(Hash_Id(41), 42u);
  EXPECT_EQ(Hash_EventKey(1), 0x9E3779BAu);
  EXPECT_EQ(Hash_FunctionAddress(0x12345), 0x124u);
  EXPECT_EQ(Hash_Pointer(reinterpret_cast<void*>(0x1000)), 0x40u * 7 + 1);
  EXPECT_EQ(Hash_Pointer(reinterpret_cast<void*>(uintptr_t(0x7FFFFFFF) << 6)), (0x7FFFFFFFu * 7 + 1) & 0x7FFFFFFFu);
}

TEST(HashTest, Murmur3KnownValues) {
  struct Case {
    const char* text;
    uint32_t seed;
    uint32_t hash;
  };
  const Case cases[] = {
      {"", 0, 0},
      {"", 1, 0x514E28B7u},
      {"", 0xFFFFFFFFu, 0x81F16F39u},
      {"aaaa", 0x9747B28Cu, 0x5A97808Au},
      {"aaa", 0x9747B28Cu, 0x283E0130u},
      {"aa", 0x9747B28Cu, 0x5D211726u},
      {"a", 0x9747B28Cu, 0x7FA09EA6u},
      {"Hello, world!", 0x9747B28Cu, 0x24884CBAu},
      {"The quick brown fox jumps over the lazy dog", 0x9747B28Cu, 0x2FA826CDu},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Hash_Murmur3(c.text, std::strlen(c.text), c.seed), c.hash) << '"' << c.text << '"';
  const uint8_t zeros[4] = {0, 0, 0, 0};
  EXPECT_EQ(Hash_Murmur3(zeros, 4, 0), 0x2362F9DEu);
  EXPECT_EQ(Hash_String("Hello, world!"), Hash_Murmur3("Hello, world!", 13, 0));
}

TEST(NextPowerOfTwo, RoundsUpAndGivesZeroWithoutAnAnswer) {
  const uint32_t cases[][2] = {{1, 1},   {3, 4},          {64, 64},          {65, 128},
                               {0, 0},   {0x80000000u, 0x80000000u}, {0x80000001u, 0}, {0xFFFFFFFFu, 0}};
  for (const auto& c : cases)
    EXPECT_EQ(NextPowerOfTwo(c[0]), c[1]) << c[0];
}

TEST(ChainedHashTest, BucketsKeepInsertionOrderAndDuplicateKeys) {
  ChainedHash<int32_t> table(128);
  table.Insert(5, 1);
  table.Insert(133, 2);  // same bucket as 5
  table.Insert(5, 3);
  table.Insert(2, 4);
  table.Insert(-123, 5);  // -123 & 127 = 5
  EXPECT_EQ(table.Count(), 5);
  EXPECT_EQ(*table.Find(5), 1);  // the older of the two
  std::vector<int32_t> order;
  for (auto& node : table) order.push_back(node.value);
  EXPECT_EQ(order, (std::vector<int32_t>{4, 1, 2, 3, 5}));

  EXPECT_TRUE(table.Remove(5));
  EXPECT_EQ(*table.Find(5), 3);
  EXPECT_TRUE(table.Remove(5));
  EXPECT_FALSE(table.Remove(5));
  EXPECT_EQ(table.BucketAt(5).first->key, 133);
  EXPECT_EQ(table.BucketAt(5).last->key, -123);
  EXPECT_EQ(table.Count(), 3);
}

TEST(ChainedHashTest, RemovingTheCurrentNodeWhileIteratingIsSafe) {
  ChainedHash<int32_t> table(4);
  for (int32_t key = 0; key < 12; ++key) table.Insert(key, key);
  std::vector<int32_t> seen;
  for (auto& node : table) {
    seen.push_back(node.key);
    if (node.key % 3 == 0) table.RemoveNode(&node);
  }
  EXPECT_EQ(seen, (std::vector<int32_t>{0, 4, 8, 1, 5, 9, 2, 6, 10, 3, 7, 11}));
  EXPECT_EQ(table.Count(), 8);
  EXPECT_EQ(table.Find(9), nullptr);
}

TEST(SLinkedListTest, AppendRemoveAndIterate) {
  int a = 0, b = 0, c = 0;
  SLinkedList<int> list;
  for (int* p : {&a, &b, &a, &c}) list.Append(p);
  EXPECT_EQ(list.Count(), 4);
  EXPECT_TRUE(list.Remove(&a));  // the one nearer the front
  std::vector<int*> values;
  for (int* p : list) values.push_back(p);
  EXPECT_EQ(values, (std::vector<int*>{&b, &a, &c}));
  EXPECT_EQ(list.First()->next->prev, list.First());

  EXPECT_TRUE(list.Remove(&c));  // the last node
  EXPECT_EQ(list.Last()->value, &a);
  EXPECT_EQ(list.Last()->next, nullptr);
  EXPECT_FALSE(list.Remove(&c));
  for (int* p : list) list.Remove(p);  // removing the current value while iterating
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.First(), nullptr);
  EXPECT_EQ(list.Last(), nullptr);
}

} // namespace
