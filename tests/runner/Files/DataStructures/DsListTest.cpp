// The list and its siblings (stack, queue, priority queue): growth, positions, finds
// under the data-structure precision, sorting and shuffling, copies, and ownership:
// references released once, stored structs kept alive through the proxy, marked
// nested structures destroyed exactly once.
#include "DataStructures/DsList.h"

#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "DataStructures/DsMap.h"
#include "DataStructures/DsSequences.h"
#include "DataStructures/DsTables.h"
#include "Base/Random.h"
#include "Object/Struct.h"
#include "Support/ValueCompare.h"
#include "support/DsFixture.h"
#include "support/TestValues.h"

namespace {

using namespace testvalues;

class DsList : public DsFixture {};

std::vector<double> Reals(const CDS_List& list) {
  std::vector<double> out;
  for (int32_t i = 0; i < list.Size(); ++i)
    out.push_back(list.GetItem(i)->real);
  return out;
}

TEST_F(DsList, GrowsBySixteenThenByAnEighth) {
  CDS_List list;
  std::vector<int32_t> capacities;
  for (int i = 0; i < 200; ++i) {
    list.Add(RValue(i));
    if (capacities.empty() || capacities.back() != list.m_capacity) capacities.push_back(list.m_capacity);
  }
  EXPECT_EQ(capacities, (std::vector<int32_t>{16, 32, 48, 64, 80, 96, 112, 128, 144, 162, 182, 204}));
  EXPECT_EQ(list.Size(), 200);
}

TEST_F(DsList, PositionsOutsideTheListChangeNothing) {
  CDS_List list;
  list.Set(5, RValue(9.0));
  EXPECT_EQ(Reals(list), (std::vector<double>{0, 0, 0, 0, 0, 9}));
  list.Insert(6, RValue(7.0)); // at count: appends
  list.Insert(8, RValue(1.0));
  list.Insert(-1, RValue(1.0));
  list.Delete(7);
  list.Delete(-1);
  list.Delete(0);
  EXPECT_EQ(Reals(list), (std::vector<double>{0, 0, 0, 0, 9, 7}));
  EXPECT_EQ(list.m_items[6].kind, uint32_t(VALUE_REAL)); // the vacated slot reads as 0
  EXPECT_EQ(ErrorOf([&] { list.Set(-3, RValue(1.0)); }), "DS_LIST index is negative (-3)\n");
  EXPECT_EQ(ErrorOf([&] { list.Replace(6, RValue(1.0)); }),
            "ds_list_replace :: Trying to access an out-of-bounds index [| 6]");
  EXPECT_EQ(list.Size(), 6);
}

TEST_F(DsList, AnIndexNearTheTopOfTheRangeIsRefusedNotWrapped) {
  CDS_List list;
  list.Add(RValue(1.0));
  EXPECT_NE(ErrorOf([&] { list.Set(INT32_MAX, RValue(2.0)); }), "");
  EXPECT_NE(ErrorOf([&] { list.Set(INT32_MAX - 8, RValue(2.0)); }), "");
  EXPECT_EQ(list.Size(), 1);
  EXPECT_EQ(list.m_capacity, 16);
}

TEST_F(DsList, AnItemStoredIntoItsOwnListSurvivesTheGrowth) {
  CDS_List list;
  for (int i = 0; i < 16; ++i)
    list.Add(RValue("item"));
  list.Add(*list.GetItem(0)); // the slots move while the value is read
  list.Insert(0, *list.GetItem(16));
  list.Set(40, *list.GetItem(3));
  EXPECT_STREQ(list.GetItem(17)->str->text, "item");
  EXPECT_STREQ(list.GetItem(40)->str->text, "item");
  EXPECT_EQ(list.GetItem(0)->str->refCount, 3); // the first item, its appended copy and its inserted copy
}

TEST_F(DsList, FindUsesTheDataStructurePrecision) {
  CDS_List list;
  list.Add(RValue("a"));
  list.Add(RValue(1.0));
  EXPECT_EQ(list.Find(RValue(1.00000001)), 1);
  EXPECT_EQ(list.Find(RValue("a")), 0);
  Ds_SetPrecision(0);
  EXPECT_EQ(list.Find(RValue(1.00000001)), -1);
}

TEST_F(DsList, SortAndShuffleStayInRangeForAnyComparison) {
  CDS_List list;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (double d : {3.0, nan, 1.0, 2.0, nan, -1.0})
    list.Add(RValue(d));
  list.Add(Undefined());
  list.Add(RValue("x"));
  list.Sort(true);
  list.Sort(false);
  EXPECT_EQ(list.Size(), 8);
  int nans = 0;
  for (int32_t i = 0; i < list.Size(); ++i)
    nans += list.GetItem(i)->Kind() == VALUE_REAL && std::isnan(list.GetItem(i)->real);
  EXPECT_EQ(nans, 2);

  CDS_List plain;
  for (double d : {3.0, 1.0, 2.0})
    plain.Add(RValue(d));
  plain.Sort(true);
  EXPECT_EQ(Reals(plain), (std::vector<double>{1, 2, 3}));
  plain.Sort(false);
  EXPECT_EQ(Reals(plain), (std::vector<double>{3, 2, 1}));

  // A seeded shuffle repeats; one item swaps with itself.
  Random_SetSeed(7);
  plain.Shuffle();
  std::vector<double> first = Reals(plain);
  plain.Sort(false);
  Random_SetSeed(7);
  plain.Shuffle();
  EXPECT_EQ(Reals(plain), first);
  CDS_List one;
  one.Add(RValue("only"));
  one.Shuffle();
  EXPECT_STREQ(one.GetItem(0)->str->text, "only");
}

TEST_F(DsList, StoredStringsAreCountedAndReleasedOnce) {
  RValue text("shared");
  {
    CDS_List list;
    list.Add(text);
    list.Set(3, text);
    list.Insert(0, text);
    EXPECT_EQ(text.str->refCount, 4);
    list.Delete(0);
    list.Replace(3, RValue(1.0));
    EXPECT_EQ(text.str->refCount, 2);
    CDS_List copy;
    copy.Assign(&list);
    EXPECT_EQ(text.str->refCount, 3);
    list.Clear();
    EXPECT_EQ(text.str->refCount, 2);
  }
  EXPECT_EQ(text.str->refCount, 1);
}

TEST_F(DsList, AStoredStructLivesThroughTheProxyUntilTheListGoes) {
  int32_t index = DsList_Create();
  CDS_List* list = DsList_Get(index);
  KXObjectBase* s = Struct_Create();
  CWeakRef* weak = Watch(s);
  list->Add(Obj(s));
  ASSERT_NE(list->m_proxy, nullptr);
  GC_CollectAll();
  GC_CollectAll();
  EXPECT_EQ(weak->Target(), s);
  DsList_Destroy(index);
  GC_CollectAll();
  GC_CollectAll();
  EXPECT_EQ(weak->Target(), nullptr);
}

TEST_F(DsList, MarkedStructuresAreDestroyedOnceEvenInCycles) {
  // Two lists marked into each other, and a list marked into itself.
  int32_t a = DsList_Create(), b = DsList_Create();
  RValue toB = Int32(b), toA = Int32(a);
  toB.kind |= DsMarkList;
  toA.kind |= DsMarkList;
  DsList_Get(a)->Add(toB);
  DsList_Get(b)->Add(toA);
  DsList_Get(b)->Add(toB);
  DsList_Destroy(a);
  EXPECT_EQ(g_DsListTable.At(a), nullptr);
  EXPECT_EQ(g_DsListTable.At(b), nullptr);

  // A map marked in a list, shared by a copy of the list; a clear leaves the copy's mark.
  int32_t m = DsMap_CreateFromPairs(1, "k", 1.0, static_cast<const char*>(nullptr));
  int32_t l = DsList_Create();
  RValue toM = Int32(m);
  toM.kind |= DsMarkMap | DsMarkList; // the map mark wins
  DsList_Get(l)->Add(toM);
  CDS_List copy;
  copy.Assign(DsList_Get(l));
  EXPECT_EQ(copy.GetItem(0)->kind, toM.kind);
  DsList_Get(l)->Clear();
  EXPECT_EQ(DsMap_Get(m), nullptr);
  EXPECT_NE(g_DsListTable.At(l), nullptr);
  copy.Clear(); // names a free slot now: skipped

  // A mark on a value that is no number names nothing: the clear goes through.
  CDS_List strings;
  RValue text("not an index");
  text.kind |= DsMarkList;
  strings.Add(text);
  text.kind &= KIND_MASK;
  EXPECT_EQ(ErrorOf([&] { strings.Clear(); }), "");
  EXPECT_EQ(text.str->refCount, 1);
}

class DsSequences : public DsFixture {};

TEST_F(DsSequences, StackPopsInReverseAndReleasesWhatLeaves) {
  CDS_Stack stack;
  RValue text("top");
  stack.Push(RValue(1.0));
  stack.Push(text);
  EXPECT_EQ(stack.Top()->str, text.str);
  RValue out;
  ASSERT_TRUE(stack.Pop(&out));
  EXPECT_EQ(out.str, text.str);
  EXPECT_EQ(text.str->refCount, 2); // the stack let go; out holds it
  ASSERT_TRUE(stack.Pop(&out));
  EXPECT_EQ(out.real, 1.0);
  EXPECT_EQ(text.str->refCount, 1);
  EXPECT_FALSE(stack.Pop(&out));
  EXPECT_EQ(stack.Top(), nullptr);
}

TEST_F(DsSequences, QueueCompactsOnceMoreThanHalfIsDead) {
  CDS_Queue queue;
  for (int i = 0; i < 20; ++i)
    queue.Enqueue(RValue(i));
  RValue out;
  for (int i = 0; i < 17; ++i) {
    ASSERT_TRUE(queue.Dequeue(&out));
    EXPECT_EQ(out.real, double(i));
  }
  EXPECT_EQ(queue.m_head, 0);
  EXPECT_EQ(queue.m_tail, 3);
  EXPECT_EQ(queue.Head()->real, 17.0);
  EXPECT_EQ(queue.Tail()->real, 19.0);
  CDS_Queue copy;
  copy.Assign(&queue);
  EXPECT_EQ(copy.Size(), 3);
  EXPECT_EQ(copy.Head()->real, 17.0);
}

TEST_F(DsSequences, PriorityExtremesTakeTheEarliestOfEqualEntries) {
  CDS_Priority p;
  p.Add(RValue("a"), RValue(5.0));
  p.Add(RValue("b"), RValue(9.0));
  p.Add(RValue("c"), RValue(9.0));
  p.Add(RValue("d"), RValue(1.0));
  EXPECT_STREQ(p.FindMax()->str->text, "b");
  EXPECT_STREQ(p.FindMin()->str->text, "d");
  RValue out;
  p.DeleteMax(&out);
  EXPECT_STREQ(out.str->text, "b");
  EXPECT_STREQ(p.m_values[1].str->text, "d"); // the last entry took its index
  p.DeleteValue(RValue("zzz"));
  EXPECT_EQ(p.Size(), 3);
  p.ChangePriority(RValue("a"), RValue(20.0));
  EXPECT_EQ(p.FindPriority(RValue("a"))->real, 20.0);
  p.DeleteValue(RValue("a"));
  EXPECT_EQ(p.FindPriority(RValue("a")), nullptr);
  CDS_Priority empty;
  empty.DeleteMin(&out);
  EXPECT_EQ(out.Kind(), uint32_t(VALUE_REAL));
  EXPECT_EQ(out.real, 0.0);
  EXPECT_EQ(empty.FindMax(), nullptr);
}

} // namespace
