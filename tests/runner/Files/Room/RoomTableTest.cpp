// The room table: look-ups over empty slots, case-sensitive find, the room order's
// first, last and next, the rooms made at run time (room_add names, room_duplicate's
// own records, room_assign), room_instance_add and room_instance_clear, and the
// run-time table's slots.
#include <gtest/gtest.h>

#include "runner/Files/Run/FrameFixture.h"

namespace {

using namespace frametest;

class RoomTable : public FrameFixture {
protected:
  // Rooms named rm_0, rm_1, ... made in code, as room_add makes them.
  static void MakeRooms(int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
      int32_t index = Room_Add();
      Room_SetName(index, ("rm_" + std::to_string(i)).c_str());
    }
  }
};

TEST_F(RoomTable, LookupsCountEmptySlotsButNeverFindThem) {
  BuildRooms({TestRoom{true, "rm_a"}, TestRoom{false}, TestRoom{true, "rm_c"}, TestRoom{true, "Rm_A"}});
  EXPECT_EQ(Room_Count(), 4);
  EXPECT_EQ(Room_CountExisting(), 3);
  EXPECT_FALSE(Room_Exists(1));
  EXPECT_FALSE(Room_Exists(-1));
  EXPECT_FALSE(Room_Exists(4));
  EXPECT_EQ(Room_GetFromIndex(1), nullptr);
  EXPECT_EQ(Room_GetFromIndex(9), nullptr);
  EXPECT_STREQ(Room_GetName(1), "<undefined>");
  EXPECT_STREQ(Room_GetName(-3), "<undefined>");
  EXPECT_STREQ(Room_GetName(2), "rm_c");
  std::vector<int32_t> indices{-7};
  Room_ListIndices(&indices);
  EXPECT_EQ(indices, (std::vector<int32_t>{-7, 0, 2, 3})) << "appended, ascending";

  EXPECT_EQ(Room_Find("rm_a"), 0);
  EXPECT_EQ(Room_Find("Rm_A"), 3);
  EXPECT_EQ(Room_Find("RM_A"), -1) << "case-sensitive";
  EXPECT_EQ(Room_Find(""), -1);
  EXPECT_EQ(Room_Find(nullptr), -1);
}

TEST_F(RoomTable, OrderGivesFirstLastAndNext) {
  EXPECT_EQ(Room_First(), -1);
  EXPECT_EQ(Room_Last(), -1);
  EXPECT_EQ(Room_Next(0), -1);
  Room_LoadOrder({4});
  EXPECT_EQ(Room_First(), 4);
  EXPECT_EQ(Room_Next(4), -1) << "fewer than two entries";
  Room_LoadOrder({2, 0, 3, 0, 1});
  EXPECT_EQ(Room_First(), 2);
  EXPECT_EQ(Room_Last(), 1);
  EXPECT_EQ(Room_Next(2), 0);
  EXPECT_EQ(Room_Next(0), 1) << "the last occurrence wins";
  EXPECT_EQ(Room_Next(1), 0) << "not found before the last entry: the second entry";
  EXPECT_EQ(Room_Next(7), 0);
}

TEST_F(RoomTable, RoomAddAppendsBlankRoomsNamedByIndex) {
  MakeRooms(10);
  EXPECT_EQ(Room_Add(), 10);
  EXPECT_EQ(Room_Add(), 11);
  EXPECT_STREQ(Room_GetName(10), "__newroom10");
  EXPECT_STREQ(Room_GetName(11), "__newroom11");
  EXPECT_EQ(Room_Find("__newroom11"), 11);
  CRoom* room = Room_GetFromIndex(11);
  ASSERT_NE(room, nullptr);
  EXPECT_EQ(room->m_speed, 30);
  EXPECT_NE(room->m_entry, nullptr) << "a blank entry of its own";
  EXPECT_EQ(room->m_records, nullptr);
  EXPECT_FALSE(room->m_madeAtRunTime);
}

TEST_F(RoomTable, DuplicateOwnsItsRecordsAndAssignCopiesTheSource) {
  MakeRooms(2);
  Room_LoadOrder({0, 1});
  CRoom* source = Room_GetFromIndex(1);
  source->m_width = 999;
  for (int32_t i = 0; i < 3; ++i)
    source->AddInstanceRecord(1.0f, 2.0f, 0);

  int32_t copy = Room_Duplicate(1);
  EXPECT_EQ(copy, 2);
  EXPECT_STREQ(Room_GetName(copy), "__newroom2");
  CRoom* duplicate = Room_GetFromIndex(copy);
  EXPECT_TRUE(duplicate->m_madeAtRunTime);
  EXPECT_EQ(duplicate->m_width, 999);
  EXPECT_EQ(duplicate->m_active.count, 0) << "no instances are made";
  duplicate->AddInstanceRecord(0.0f, 0.0f, 0);
  EXPECT_EQ(source->m_records->size(), 3u);
  EXPECT_EQ(duplicate->m_records->size(), 4u);
  EXPECT_EQ(Room_Duplicate(7), -1);
  EXPECT_EQ(Room_Count(), 3);

  EXPECT_FALSE(Room_Assign(0, 9));
  EXPECT_FALSE(Room_Assign(9, 0));
  ASSERT_TRUE(Room_Assign(0, 1));
  CRoom* assigned = Room_GetFromIndex(0);
  EXPECT_EQ(assigned->m_width, 999);
  EXPECT_EQ(assigned->m_records, source->m_records) << "it makes its instances from the source's records";
  EXPECT_EQ(assigned->m_active.count, 0) << "a template holds no live instances";
  EXPECT_STREQ(Room_GetName(0), "rm_0");
}

// room_instance_add: ids from the instance counter, positions truncated, defaults; the
// first room lists the id for creation until it has been entered.
TEST_F(RoomTable, InstanceRecordsAndTheFirstRoomsCreationOrder) {
  MakeRooms(2);
  Room_LoadOrder({1, 0});
  g_InstanceCounter = 100500;
  CRoom* first = Room_GetFromIndex(1);
  CRoom* other = Room_GetFromIndex(0);
  EXPECT_EQ(first->AddInstanceRecord(10.9f, -3.7f, 2), 100501);
  EXPECT_EQ(other->AddInstanceRecord(0.0f, 0.0f, 2), 100502);
  const RoomInstanceRecord& r = first->m_records->front();
  EXPECT_EQ(r.x, 10);
  EXPECT_EQ(r.y, -3);
  EXPECT_EQ(r.objectIndex, 2);
  EXPECT_EQ(r.creationCode, -1);
  EXPECT_EQ(r.preCreateCode, -1);
  EXPECT_EQ(r.colour, 0xFFFFFFFFu);
  EXPECT_EQ(r.xscale, 1.0f);
  EXPECT_EQ(first->m_creationOrder, std::vector<int32_t>{100501});
  EXPECT_TRUE(other->m_creationOrder.empty());
  g_FirstRoomEntered = true;
  first->AddInstanceRecord(0.0f, 0.0f, 2);
  EXPECT_EQ(first->m_creationOrder.size(), 1u);

  first->ClearInstanceRecords();
  ASSERT_NE(first->m_records, nullptr);
  EXPECT_TRUE(first->m_records->empty());
}

TEST_F(RoomTable, RunTimeSlotsHoldLiveCopiesUntilFreed) {
  Room_ResizeRunTime(3);
  EXPECT_EQ(Room_RunTimeCount(), 3);
  EXPECT_EQ(Room_GetRunTime(1), nullptr);
  EXPECT_EQ(Room_GetRunTime(-1), nullptr);
  CRoom* live = new CRoom();
  Room_SetRunTime(5, live);
  EXPECT_EQ(Room_RunTimeCount(), 6) << "a slot past the end grows the table";
  EXPECT_EQ(Room_GetRunTime(5), live);
  Room_FreeRunTime();
  EXPECT_EQ(Room_RunTimeCount(), 0);
}

} // namespace
