// The ROOM loader: every field of an entry reaches its template (views, flags,
// physics by the data format, instance records with code slots, creation order,
// layers and sequences by the entry's version); list offsets of 0 are empty lists;
// bad offsets and counts fail the chunk with the reader's message and leave no rooms;
// and a whole game runs from a data file whose only room comes from ROOM.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "Code/Exception.h"
#include "Debug/Console.h"
#include "Room/Layer.h"
#include "Runner/GameData.h"
#include "datawriter/LayerWriter.h"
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

std::vector<std::string> g_console;

class RoomLoad : public FrameFixture {
protected:
  void SetUp() override {
    FrameFixture::SetUp();
    g_console.clear();
    Console_SetHook([](const char* text) { g_console.push_back(text); });
  }
  void TearDown() override {
    Console_SetHook(nullptr);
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

  // Builds the file; m_room is where its ROOM chunk lies. The image stays alive for
  // the templates that point into it.
  std::vector<uint8_t>& Build(const std::vector<RoomDef>& rooms) {
    DataWriter::FormWriter file;
    DataWriter::BuildROOM(file, rooms);
    m_bytes = file.Build();
    m_room = *file.Find("ROOM");
    return m_bytes;
  }
  GameDataChunk Chunk() const {
    return GameDataChunk{m_bytes.data(), uint32_t(m_bytes.size()), m_room.offset, m_room.length, "ROOM"};
  }
  // The file offset of room entry i.
  uint32_t Entry(uint32_t i) const { return Read32(m_bytes, m_room.offset + 4 + 4 * i); }
  // Loads one room and gives its template.
  CRoom* LoadOne(const RoomDef& def) {
    Build({def});
    EXPECT_TRUE(Room_Load(Chunk()));
    return Room_GetFromIndex(0);
  }

  std::vector<uint8_t> m_bytes;
  DataWriter::FormWriter::Placement m_room{};
};

TEST_F(RoomLoad, RoomWithInstancesIsEnteredInCreationOrder) {
  Load({Obj("obj_room_load", {Ev(EVENT_CREATE, 0, "ril_Object_obj_room_load_Create_0")})});
  Build(Rooms());
  Room_LoadOrder({1});
  ASSERT_TRUE(Room_Load(Chunk()));

  EXPECT_EQ(Room_Count(), 2);
  EXPECT_EQ(Room_CountExisting(), 1);
  EXPECT_FALSE(Room_Exists(0)) << "an entry offset of 0 leaves the slot empty";
  EXPECT_EQ(Room_GetFromIndex(0), nullptr);
  EXPECT_STREQ(Room_GetName(0), "<undefined>");
  EXPECT_STREQ(Room_GetName(1), "rm_play");
  CRoom* room = Room_GetFromIndex(1);
  ASSERT_NE(room, nullptr);
  EXPECT_EQ(room->m_creationOrder, (std::vector<int32_t>{100003, 100001}));
  ASSERT_NE(room->m_records, nullptr);
  ASSERT_EQ(room->m_records->size(), 3u);
  EXPECT_NE(Code_Get((*room->m_records)[1].creationCode), nullptr) << "a code index becomes a code slot";
  EXPECT_EQ(Code_Get((*room->m_records)[0].creationCode), nullptr);

  StartRoom(Room_First(), true);
  ASSERT_NE(Run_Room, nullptr);
  EXPECT_EQ(Run_Room->m_width, 1024);
  EXPECT_EQ(Run_Room->m_height, 768);
  EXPECT_TRUE(Run_Room->m_persistent);
  // The data's order first; the instance it leaves out still runs its events, last.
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
}

TEST_F(RoomLoad, EntryFieldsAndViewsReachTheTemplate) {
  RoomDef def;
  def.name = "rm_views";
  def.caption = "Hello";
  def.flags = 1 | 4; // views on, display buffer not cleared
  def.views.resize(9);
  def.views[0].visible = true;
  def.views[0].viewX = 100;
  def.views[0].viewW = 320;
  def.views[0].portY = 7;
  def.views[0].hborder = 11;
  def.views[0].vspeed = 3;
  def.views[0].objectFollowed = 4;
  def.views[8].visible = true; // a ninth record is never read
  CRoom* room = LoadOne(def);
  ASSERT_NE(room, nullptr);
  EXPECT_STREQ(room->m_caption, "Hello");
  EXPECT_STREQ(room->m_creationCodeText, "");
  EXPECT_TRUE(room->m_enableViews);
  EXPECT_FALSE(room->m_clearViewportBackground);
  EXPECT_FALSE(room->m_clearDisplayBuffer);
  const CView& view = *room->m_views[0];
  EXPECT_TRUE(view.visible);
  EXPECT_EQ(view.viewX, 100.0f);
  EXPECT_EQ(view.viewW, 320.0f);
  EXPECT_EQ(view.portY, 7);
  EXPECT_EQ(view.hborder, 11);
  EXPECT_EQ(view.vspeed, 3);
  EXPECT_EQ(view.objectFollowed, 4);
  EXPECT_EQ(view.angle, 0.0f);
  EXPECT_FALSE(room->m_views[1]->visible);
  EXPECT_EQ(room->m_views[7]->viewW, 640.0f);

  def.flags = 2;
  room = LoadOne(def);
  EXPECT_FALSE(room->m_enableViews);
  EXPECT_TRUE(room->m_clearViewportBackground);
  EXPECT_TRUE(room->m_clearDisplayBuffer);
}

// Physics settings are read from data format 6 on; gravity acts in whole numbers.
TEST_F(RoomLoad, PhysicsGravityIsTruncatedAndReadOnlyFromFormatSix) {
  RoomDef def;
  def.physics = true;
  def.gravityX = -2.5f;
  def.gravityY = 9.8f;
  def.pixelsToMetres = 0.25f;
  g_GameHeader.version = 6;
  CRoom* room = LoadOne(def);
  EXPECT_TRUE(room->m_physicsWorldEnabled);
  EXPECT_EQ(room->m_physicsGravityX, -2);
  EXPECT_EQ(room->m_physicsGravityY, 9);
  EXPECT_FLOAT_EQ(room->m_physicsPixToMeters, 0.25f);

  g_GameHeader.version = 5;
  room = LoadOne(def);
  EXPECT_FALSE(room->m_physicsWorldEnabled);
  EXPECT_EQ(room->m_physicsGravityY, 0);

  // Values outside the integer range are clamped, NaN taken as 0: the world is made
  // from whole numbers (the sanitizer build catches an unchecked conversion).
  struct Case {
    float gravity, speed;
    int32_t whole;
  } cases[] = {{NAN, NAN, 0}, {3e9f, 2147483648.0f, INT32_MAX}, {-1e30f, INFINITY, INT32_MIN}};
  g_GameHeader.version = 6;
  for (const Case& c : cases) {
    def.gravityY = c.gravity;
    g_GameHeader.gameSpeed = c.speed;
    room = LoadOne(def);
    EXPECT_TRUE(room->m_physicsWorldEnabled);
    EXPECT_EQ(room->m_physicsGravityY, c.whole) << c.gravity;
  }
}

// The entry's version decides what is read: creation order from 4, layers from 2,
// sequences from 3 (a non-empty list makes the "Sequence" layer).
TEST_F(RoomLoad, FormatVersionGatesCreationOrderLayersAndSequences) {
  DataWriter::LayerDef layer;
  layer.name = "Instances";
  layer.id = 9;
  layer.depth = 100;
  RoomDef def;
  def.instances = {RoomInstanceDef{}};
  def.views.resize(1);
  def.views[0].visible = true;
  def.creationOrder = {100001};
  def.layers = {layer};
  def.sequences = {0};
  struct Case {
    int16_t version;
    size_t order;
    bool layers, sequences;
  };
  for (const Case& c : {Case{0, 0, false, false}, Case{1, 0, false, false}, Case{2, 0, true, false},
                        Case{3, 0, true, true}, Case{4, 1, true, true}}) {
    SCOPED_TRACE(c.version);
    def.roomVersion = c.version;
    CRoom* room = LoadOne(def);
    ASSERT_NE(room, nullptr);
    EXPECT_EQ(room->m_records->size(), 1u) << "every version has instances";
    EXPECT_TRUE(room->m_views[0]->visible) << "every version has views";
    EXPECT_EQ(room->m_creationOrder.size(), c.order);
    EXPECT_EQ(Layer_GetFromId(room, 9) != nullptr, c.layers);
    EXPECT_EQ(Layer_GetFromName(room, "Sequence") != nullptr, c.sequences);
  }
}

// A list offset of 0 is an empty list, never a read at offset 0; so is an item offset
// of 0 inside a list. Non-empty legacy lists are reported and the room still loads.
TEST_F(RoomLoad, ZeroOffsetsAreEmptyListsAndLegacyListsAreReported) {
  RoomDef def = Rooms()[1];
  def.faults.emptyListsAsZero = true;
  def.instances.clear();
  def.creationOrder.clear();
  def.roomVersion = 4;
  CRoom* room = LoadOne(def);
  ASSERT_NE(room, nullptr);
  for (uint32_t field : {40u, 44u, 48u, 52u, 56u, 92u, 96u})
    EXPECT_EQ(Read32(m_bytes, Entry(0) + field), 0u) << field;
  EXPECT_EQ(room->m_records, nullptr);
  EXPECT_TRUE(room->m_creationOrder.empty());
  EXPECT_EQ(room->m_layerCount, 0);

  def = Rooms()[1];
  Build({def});
  Write32(m_bytes, Read32(m_bytes, Entry(0) + 48) + 8, 0); // the second item
  ASSERT_TRUE(Room_Load(Chunk()));
  ASSERT_EQ(Room_GetFromIndex(0)->m_records->size(), 2u);
  EXPECT_EQ((*Room_GetFromIndex(0)->m_records)[1].id, 100003);

  def.faults.legacyBackgrounds = 2;
  def.faults.legacyTiles = 1;
  g_console.clear();
  room = LoadOne(def);
  ASSERT_NE(room, nullptr);
  EXPECT_STREQ(Room_GetName(0), "rm_play");
  std::string all;
  for (const std::string& line : g_console)
    all += line;
  EXPECT_NE(all.find("Background found"), std::string::npos) << all;
  EXPECT_NE(all.find("Room tiles found"), std::string::npos) << all;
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
      {"view record", [](auto& b, uint32_t, uint32_t e) { Write32(b, Read32(b, e + 44) + 4, 0xFFFFFF00u); }},
      {"creation order count",
       [](auto& b, uint32_t, uint32_t e) { Write32(b, Read32(b, e + 56), 1u << 30); }},
  };
  std::vector<RoomDef> rooms = Rooms();
  rooms[1].views.resize(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Build(rooms);
    c.breakIt(m_bytes, m_room.offset, Entry(1));
    Room_Add(); // what a failed load must not leave behind
    std::string message;
    try {
      Room_Load(Chunk());
    } catch (const KXRILException& e) {
      message = e.Message();
    }
    EXPECT_NE(message.find("ROOM chunk"), std::string::npos) << message;
    EXPECT_EQ(Room_Count(), 0);
  }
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
  DataWriter::Gen8Def gen8;
  gen8.roomOrder = {0};
  RoomDef room;
  room.name = "rm_e2e";
  room.speed = 240;
  room.instances = {RoomInstanceDef{}};
  room.creationOrder = {100001};

  runtest::GameRun run = runtest::RunGameFile(__FILE__, runtest::OneObjectGame("obj_room_e2e", gen8, {room}),
                                              StartupHooks{}, [] {
                                                EXPECT_EQ(g_creates, 1);
                                                EXPECT_STREQ(Room_GetName(g_CurrentRoomIndex), "rm_e2e");
                                              });

  runtest::ExpectEndedByGameEnd(run);
  EXPECT_EQ(g_creates, 1);
  EXPECT_EQ(g_steps, 10);
}

} // namespace
