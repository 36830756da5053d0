// The ROOM loader: a room's fields and instance records reach the room that is
// entered (in creation order, with their image values); bad offsets and counts fail
// the chunk with the loader's message and leave no rooms; and a whole game runs from
// a data file whose only room comes from ROOM.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "Code/Exception.h"
#include "Room/RoomLoad.h"
#include "Run/GameData.h"
#include "runner/Files/Run/FrameFixture.h"
#include "runner/Files/Run/GameRunFixture.h"

RIL_FUNC(game_end);

RIL_EVENT(obj_room_load, Create, 0) { frametest::NoteSelf(self, "create"); }
RIL_EVENT(room_load, CreationCode, 0) { frametest::NoteSelf(self, "creation code"); }

namespace {

using namespace frametest;
using DataWriter::RoomDef;
using DataWriter::RoomInstanceDef;

uint32_t Read32(const std::vector<uint8_t>& bytes, uint32_t at) {
  uint32_t v;
  std::memcpy(&v, bytes.data() + at, 4);
  return v;
}
void Write32(std::vector<uint8_t>& bytes, uint32_t at, uint32_t v) { std::memcpy(bytes.data() + at, &v, 4); }

class RoomLoad : public FrameFixture {
protected:
  void TearDown() override {
    g_GameHeader = GameHeader{};
    FrameFixture::TearDown();
  }

  // Slot 0 empty; slot 1 "rm_play" with three instances (ids 100001 to 100003) whose
  // creation order is 100003, 100001 (100002 is not named).
  static std::vector<RoomDef> Rooms() {
    RoomDef room;
    room.name = "rm_play";
    room.width = 1024;
    room.height = 768;
    room.speed = 30;
    room.persistent = true;
    for (int32_t i = 0; i < 3; ++i) {
      RoomInstanceDef inst;
      inst.x = 10 * (i + 1);
      inst.y = -5;
      inst.id = 100001 + i;
      room.instances.push_back(inst);
    }
    room.instances[1].creationCode = Code("ril_Object_room_load_CreationCode_0");
    room.instances[2].xscale = 2.0f;
    room.instances[2].yscale = -1.5f;
    room.instances[2].angle = 90.0f;
    room.instances[2].imageIndex = 3;
    room.instances[2].colour = 0x80FF0000u;
    room.creationOrder = {100003, 100001};
    return {RoomDef::Missing(), room};
  }

  // Builds the file; m_room is where its ROOM chunk lies.
  std::vector<uint8_t> Build(const std::vector<RoomDef>& rooms) {
    DataWriter::FormWriter file;
    DataWriter::BuildROOM(file, rooms);
    std::vector<uint8_t> bytes = file.Build();
    m_room = *file.Find("ROOM");
    return bytes;
  }
  GameDataChunk Chunk(std::vector<uint8_t>& bytes) const {
    return GameDataChunk{bytes.data(), uint32_t(bytes.size()), m_room.offset, m_room.length, "ROOM"};
  }
  // The file offset of room entry i.
  uint32_t Entry(const std::vector<uint8_t>& bytes, uint32_t i) const {
    return Read32(bytes, m_room.offset + 4 + 4 * i);
  }

  DataWriter::FormWriter::Placement m_room{};
};

TEST_F(RoomLoad, RoomWithInstancesIsEnteredInCreationOrder) {
  Load({Obj("obj_room_load", {Ev(EVENT_CREATE, 0, "ril_Object_obj_room_load_Create_0")})});
  std::vector<uint8_t> bytes = Build(Rooms());
  g_GameHeader.roomOrder = {0, 1};
  ASSERT_TRUE(Room_Load(Chunk(bytes)));

  EXPECT_EQ(Room_Count(), 2);
  EXPECT_FALSE(Room_Exists(0)) << "an entry offset of 0 leaves the slot empty";
  EXPECT_EQ(Room_GetName(0), nullptr);
  EXPECT_STREQ(Room_GetName(1), "rm_play");
  ASSERT_EQ(Room_First(), 1) << "the order skips the empty slot";

  StartRoom(Room_First(), true);
  ASSERT_NE(Run_Room, nullptr);
  EXPECT_EQ(Run_Room->m_width, 1024);
  EXPECT_EQ(Run_Room->m_height, 768);
  EXPECT_TRUE(Room_CurrentIsPersistent());
  EXPECT_EQ(Log(), (std::vector<std::string>{"100003:create", "100001:create", "100002:create",
                                             "100002:creation code"}));

  CInstance* third = Instance_FindById(100003);
  ASSERT_NE(third, nullptr);
  EXPECT_FLOAT_EQ(third->m_x, 30.0f);
  EXPECT_FLOAT_EQ(third->m_y, -5.0f);
  EXPECT_FLOAT_EQ(third->m_imageXScale, 2.0f);
  EXPECT_FLOAT_EQ(third->m_imageYScale, -1.5f);
  EXPECT_FLOAT_EQ(third->m_imageAngle, 90.0f);
  EXPECT_FLOAT_EQ(third->m_imageIndex, 3.0f);
  EXPECT_EQ(third->m_imageBlend, 0xFF0000u);
  EXPECT_NEAR(third->m_imageAlpha, 128.0f / 255.0f, 1e-6);
  CInstance* first = Instance_FindById(100001);
  ASSERT_NE(first, nullptr);
  EXPECT_FLOAT_EQ(first->m_imageXScale, 1.0f);
  EXPECT_FLOAT_EQ(first->m_imageAlpha, 1.0f);
}

// Each case breaks one offset or count of a valid file; the loader must report it
// through the reader (naming the chunk) and keep no rooms.
TEST_F(RoomLoad, BadOffsetsAndCountsFailTheChunk) {
  struct Case {
    const char* what;
    void (*breakIt)(std::vector<uint8_t>& bytes, uint32_t chunk, uint32_t entry);
  };
  const Case cases[] = {
      {"room count", [](auto& b, uint32_t chunk, uint32_t) { Write32(b, chunk, 0x40000000u); }},
      {"entry offset",
       [](auto& b, uint32_t chunk, uint32_t) { Write32(b, chunk + 8, uint32_t(b.size()) - 8); }},
      {"name offset", [](auto& b, uint32_t, uint32_t e) { Write32(b, e, uint32_t(b.size()) + 100); }},
      {"instance list before the chunk", [](auto& b, uint32_t, uint32_t e) { Write32(b, e + 48, 4); }},
      {"instance list past the chunk",
       [](auto& b, uint32_t, uint32_t e) { Write32(b, e + 48, 0xFFFFFFF0u); }},
      {"instance count", [](auto& b, uint32_t, uint32_t e) { Write32(b, Read32(b, e + 48), 0xFFFFFFFFu); }},
      {"instance record",
       [](auto& b, uint32_t, uint32_t e) { Write32(b, Read32(b, e + 48) + 4, uint32_t(b.size()) - 20); }},
      {"creation order count",
       [](auto& b, uint32_t, uint32_t e) { Write32(b, Read32(b, e + 56), 1u << 30); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> bytes = Build(Rooms());
    c.breakIt(bytes, m_room.offset, Entry(bytes, 1));
    RoomRecords_Set({RoomRecord{}}, {}); // what a failed load must not leave behind
    std::string message;
    try {
      Room_Load(Chunk(bytes));
    } catch (const KXRILException& e) {
      message = e.Message();
    }
    EXPECT_NE(message.find("ROOM chunk"), std::string::npos) << message;
    EXPECT_EQ(Room_Count(), 0);
  }
}

// Offset 0 for a list is an empty list; non-empty legacy lists are reported and skipped.
TEST_F(RoomLoad, ZeroListOffsetsAndLegacyListsStillLoad) {
  std::vector<uint8_t> bytes = Build(Rooms());
  uint32_t entry = Entry(bytes, 1);
  for (uint32_t field : {40u, 48u, 52u, 56u, 92u, 96u})
    Write32(bytes, entry + field, 0);
  ASSERT_TRUE(Room_Load(Chunk(bytes)));
  ASSERT_TRUE(Room_Exists(1));

  bytes = Build(Rooms());
  entry = Entry(bytes, 1);
  // The background and tile lists share the instance list's block (count 3).
  Write32(bytes, entry + 40, Read32(bytes, entry + 48));
  Write32(bytes, entry + 52, Read32(bytes, entry + 48));
  ASSERT_TRUE(Room_Load(Chunk(bytes)));
  EXPECT_STREQ(Room_GetName(1), "rm_play");
}

int32_t g_creates = 0;
int32_t g_steps = 0;

} // namespace

RIL_EVENT(obj_room_e2e, Create, 0) {
  Line(1);
  ++g_creates;
}
RIL_EVENT(obj_room_e2e, Step, 0) {
  Line(1);
  if (++g_steps == 10) Call(f_game_end);
}

namespace {

// The whole game from the data file alone: its one room comes from ROOM.
TEST(RoomLoadGame, RoomFromTheDataFileRunsUntilGameEnd) {
  g_creates = g_steps = 0;
  DataWriter::FormWriter file;
  DataWriter::Gen8Def gen8;
  gen8.roomOrder = {0};
  DataWriter::BuildGEN8(file, gen8);
  DataWriter::ObjectDef object;
  object.name = "obj_room_e2e";
  object.events = {DataWriter::EventDef{0, 0, runtest::NativeIndex("ril_Object_obj_room_e2e_Create_0")},
                   DataWriter::EventDef{3, 0, runtest::NativeIndex("ril_Object_obj_room_e2e_Step_0")}};
  DataWriter::BuildOBJT(file, {object}, gen8.version);
  RoomDef room;
  room.name = "rm_e2e";
  room.speed = 240;
  room.instances = {RoomInstanceDef{}};
  room.creationOrder = {100001};
  DataWriter::BuildROOM(file, {room});

  runtest::GameRun run = runtest::RunGameFile(file.Build(), StartupHooks{}, [] {
    EXPECT_EQ(g_creates, 1);
    EXPECT_STREQ(Room_GetName(g_CurrentRoomIndex), "rm_e2e");
  });

  ASSERT_TRUE(run.started) << run.output;
  EXPECT_EQ(g_creates, 1);
  EXPECT_EQ(g_steps, 10);
  EXPECT_FALSE(run.runningAfter);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_TRUE(run.exits.empty());
  EXPECT_NE(run.output.find("###game_end###0\n"), std::string::npos) << run.output;
}

} // namespace
