// The map: keys hashed by kind and compared under the precision, iteration bucket by
// bucket, set and replace, copies, clears that destroy marked nested structures once,
// and result maps built on several threads at once.
#include "DataStructures/DsMap.h"

#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "DataStructures/DsList.h"
#include "DataStructures/DsTables.h"
#include "support/DsFixture.h"
#include "support/TestValues.h"

namespace {

using namespace testvalues;

// A value made for one call.
const RValue* P(const RValue& v) { return &v; }

class DsMap : public DsFixture {};

TEST_F(DsMap, KeysOfEveryNumberKindMeetButStringsAndSignedZerosDoNot) {
  CDS_Map map;
  EXPECT_TRUE(map.Add(P(RValue(3.0)), P(RValue("three"))));
  EXPECT_FALSE(map.Add(P(Int32(3)), P(RValue("again"))));
  EXPECT_TRUE(map.Exists(P(RValue(int64_t(3)))));
  EXPECT_TRUE(map.Exists(P(Ref(REFTYPE_DS_LIST, 3))));
  EXPECT_FALSE(map.Exists(P(RValue("3"))));
  // 0.0 and -0.0 compare equal but hash apart; so does a key within the precision.
  EXPECT_TRUE(map.Add(P(RValue(0.0)), P(RValue(1.0))));
  EXPECT_TRUE(map.Add(P(RValue(-0.0)), P(RValue(2.0))));
  EXPECT_FALSE(map.Exists(P(RValue(3.000000001))));
  EXPECT_EQ(map.Size(), 3);
  // Set keeps the given key; a key of a kind maps cannot hold is reported.
  map.Set(P(Int32(3)), P(RValue("int")));
  EXPECT_EQ(map.Find(P(RValue(3.0)))->key.Kind(), uint32_t(VALUE_INT32));
  RValue vec = Raw(VALUE_VEC3);
  EXPECT_EQ(ErrorOf([&] { map.Set(&vec, P(RValue(1.0))); }), "Illegal key type for ds_map");
}

TEST_F(DsMap, IterationFollowsTheBuckets) {
  // Keys whose hashes fall in buckets 7, 2 and 2, added in that order.
  std::vector<double> inTwo, inSeven;
  for (double d = 1; inTwo.size() < 2 || inSeven.empty(); ++d) {
    uint32_t bucket = CDS_Map::KeyHash(P(RValue(d))) & 255;
    if (bucket == 2 && inTwo.size() < 2) inTwo.push_back(d);
    if (bucket == 7 && inSeven.empty()) inSeven.push_back(d);
  }
  CDS_Map map;
  for (double d : {inSeven[0], inTwo[0], inTwo[1]})
    map.Add(P(RValue(d)), P(RValue(d)));
  EXPECT_EQ(map.FindFirst()->key.real, inTwo[0]);
  EXPECT_EQ(map.FindNext(P(RValue(inTwo[0])))->key.real, inTwo[1]);
  EXPECT_EQ(map.FindNext(P(RValue(inTwo[1])))->key.real, inSeven[0]);
  EXPECT_EQ(map.FindNext(P(RValue(inSeven[0]))), nullptr);
  EXPECT_EQ(map.FindNext(P(RValue(-5.0))), nullptr);
  EXPECT_EQ(map.FindLast()->key.real, inSeven[0]);
  EXPECT_EQ(map.FindPrevious(P(RValue(inSeven[0])))->key.real, inTwo[1]);
  EXPECT_EQ(map.FindPrevious(P(RValue(inTwo[0]))), nullptr);
  map.Delete(P(RValue(inTwo[1])));
  EXPECT_EQ(map.FindNext(P(RValue(inTwo[0])))->key.real, inSeven[0]);

  // Other bucket counts find, add and delete alike; 0 or fewer buckets mean 256.
  for (int32_t buckets : {16, 1, 0, -4}) {
    CDS_Map other(buckets);
    EXPECT_EQ(other.m_table.mask, buckets > 0 ? buckets - 1 : 255);
    for (const char* key : {"a", "b", "c"})
      other.Add(P(RValue(key)), P(RValue(1.0)));
    other.Delete(P(RValue("b")));
    EXPECT_EQ(other.Size(), 2);
    EXPECT_TRUE(other.Exists(P(RValue("c"))));
  }
}

TEST_F(DsMap, ReplaceSetAndCopy) {
  CDS_Map map;
  EXPECT_FALSE(map.Replace(P(RValue("b")), P(RValue(1.0))));
  EXPECT_TRUE(map.Replace(P(RValue("b")), P(RValue(2.0))));
  RValue previous;
  map.Set(P(RValue("c")), P(RValue(5.0)), &previous);
  EXPECT_EQ(previous.real, 5.0);
  map.Set(P(RValue("c")), P(RValue(6.0)), &previous);
  EXPECT_EQ(previous.real, 5.0);
  CDS_Map copy(16);
  copy.Add(P(RValue("gone")), P(RValue(0.0)));
  copy.Assign(&map);
  EXPECT_EQ(copy.Size(), 2);
  EXPECT_FALSE(copy.Exists(P(RValue("gone"))));
  EXPECT_EQ(copy.Find(P(RValue("c")))->value.real, 6.0);
}

TEST_F(DsMap, NestedCyclesThroughMapsAndListsAreDestroyedOnce) {
  // A map holding a marked list that holds the map, marked.
  int32_t m = DsMap_CreateFromPairs(0), l = DsList_Create();
  RValue toList = Int32(l), toMap = Int32(m);
  toList.kind |= DsMarkList;
  toMap.kind |= DsMarkMap;
  DsMap_Get(m)->Add(P(RValue("list")), &toList);
  DsList_Get(l)->Add(toMap);
  DsMap_DestroyChecked(m, false);
  EXPECT_EQ(DsMap_Get(m), nullptr);
  EXPECT_EQ(g_DsListTable.At(l), nullptr);
  // A map marked into itself, cleared and then destroyed.
  int32_t self = DsMap_CreateFromPairs(0);
  RValue toSelf = Int32(self);
  toSelf.kind |= DsMarkMap;
  DsMap_Get(self)->Add(P(RValue("me")), &toSelf);
  DsMap_Get(self)->Clear();
  EXPECT_NE(DsMap_Get(self), nullptr);
  DsMap_Get(self)->Add(P(RValue("me")), &toSelf);
  DsMap_DestroyChecked(self, false);
  EXPECT_EQ(DsMap_Get(self), nullptr);
}

TEST_F(DsMap, CreateFromPairsKeepsTheFirstValueOfARepeatedKey) {
  int32_t index = DsMap_CreateFromPairs(3, "id", 4.0, static_cast<const char*>(nullptr), "url", 0.0,
                                        "http://127.0.0.1/", "id", 5.0, static_cast<const char*>(nullptr));
  CDS_Map* map = DsMap_Get(index);
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(map->Size(), 2);
  EXPECT_EQ(map->Find(P(RValue("id")))->value.real, 4.0);
  EXPECT_STREQ(map->Find(P(RValue("url")))->value.str->text, "http://127.0.0.1/");
  EXPECT_TRUE(DsMap_AddRealChecked(index, "status", 1));
  EXPECT_FALSE(DsMap_AddRealChecked(index + 1, "status", 1));
  EXPECT_TRUE(DsMap_AddBoolChecked(index, "ok", 1));
  EXPECT_EQ(map->Find(P(RValue("ok")))->value.Kind(), uint32_t(VALUE_BOOL));
}

// Runner threads build result maps while the main thread makes and destroys lists and
// maps; the ThreadSanitizer build runs this suite (label gc).
class GCDsMapThreads : public DsFixture {};

TEST_F(GCDsMapThreads, ResultMapsBuiltOnThreadsHoldTheirPairs) {
  constexpr int kThreads = 4, kMapsEach = 200;
  std::vector<std::vector<int32_t>> made(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([t, &made] {
      for (int i = 0; i < kMapsEach; ++i) {
        std::string text = std::to_string(t) + ":" + std::to_string(i);
        made[size_t(t)].push_back(DsMap_CreateFromPairs(2, "thread", double(t), static_cast<const char*>(nullptr),
                                                        "text", 0.0, text.c_str()));
      }
    });
  for (int i = 0; i < 400; ++i) {
    int32_t list = DsList_Create();
    DsList_Get(list)->Add(RValue("x"));
    int32_t map = DsMap_CreateFromPairs(1, "main", double(i), static_cast<const char*>(nullptr));
    DsList_Destroy(list);
    DsMap_DestroyChecked(map, false);
  }
  for (std::thread& thread : threads)
    thread.join();
  for (int t = 0; t < kThreads; ++t)
    for (int i = 0; i < kMapsEach; ++i) {
      CDS_Map* map = DsMap_Get(made[size_t(t)][size_t(i)]);
      ASSERT_NE(map, nullptr);
      EXPECT_EQ(map->Find(P(RValue("thread")))->value.real, double(t));
      EXPECT_EQ(std::string(map->Find(P(RValue("text")))->value.str->text),
                std::to_string(t) + ":" + std::to_string(i));
    }
}

} // namespace
