// Shared set-up of the frame-loop tests: the native game table of every event the
// test binary defines (events are found by name), objects loaded from an OBJT chunk
// built with the data writer, the per-event object lists, rooms written as a ROOM
// chunk, loaded into the room table and entered with StartRoom, and a log that event
// functions and step hooks append to. Before and after each test the runtime goes back
// to its start state.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Base/DataReader.h"
#include "Base/GameClock.h"
#include "Code/CodeRecord.h"
#include "Code/GameScript.h"
#include "Code/Script.h"
#include "Debug/Error.h"
#include "Object/DeferredChanges.h"
#include "Object/GC.h"
#include "Object/Instance.h"
#include "Object/ObjectLists.h"
#include "Object/ObjectResource.h"
#include "Room/EventDispatch.h"
#include "Room/Room.h"
#include "Room/RoomTable.h"
#include "Run/FrameDriver.h"
#include "Run/InstanceCreate.h"
#include "Run/RoomSwitch.h"
#include "Run/StepOrder.h"
#include "Runtime/Runtime.h"
#include "Sprite/Sprite.h"
#include "datawriter/DataWriter.h"
#include "datawriter/LayerWriter.h"

namespace frametest {

using DataWriter::EventDef;
using DataWriter::ObjectDef;

// What events and hooks did, in order.
inline std::vector<std::string>& Log() {
  static std::vector<std::string> log;
  return log;
}
inline void Note(const std::string& line) { Log().push_back(line); }
// "<instance id>:<what>" for an event body's self.
inline void NoteSelf(KXObjectBase* self, const char* what) {
  CInstance* instance = Object_AsInstance(self);
  Note(std::to_string(instance ? instance->m_id : -1) + ":" + what);
}

// The native table index of a function the binary defines.
inline int32_t Code(const char* name) {
  for (uint32_t i = 0; i < g_NativeGame.scriptCount; ++i)
    if (std::strcmp(g_NativeGame.scripts[i].name, name) == 0) return int32_t(i);
  ADD_FAILURE() << "no native function " << name;
  return -1;
}

inline EventDef Ev(int32_t type, int32_t subtype, const char* function) {
  EventDef def;
  def.type = type;
  def.subtype = subtype;
  def.codeIndex = Code(function);
  return def;
}

inline ObjectDef Obj(const char* name, std::vector<EventDef> events, int32_t parent = -1) {
  ObjectDef def;
  def.name = name;
  def.parentIndex = parent;
  def.events = std::move(events);
  return def;
}

// A placed instance of a test room. Code fields name native table entries (-1 none);
// id 0 takes the next id of the rooms being built (100000 upwards).
struct TestRoomInstance {
  int32_t objectIndex = 0;
  int32_t id = 0;
  int32_t creationCode = -1;
  int32_t preCreateCode = -1;
  int32_t x = 0, y = 0;
};
// A test room; exists false leaves its slot of the room table empty.
struct TestRoom {
  bool exists = true;
  std::string name = "rm_test";
  int32_t speed = 60;
  bool persistent = false;
  int32_t creationCode = -1;
  std::vector<TestRoomInstance> instances;
  std::vector<DataWriter::LayerDef> layers;
};

// Every room, live copy and carried instance goes (without the game-end events).
inline void FreeRooms() {
  Persistent_FreeAll();
  Room_Free();
  Room_SetCurrent(nullptr);
  g_CurrentRoomIndex = -1;
  g_FirstRoomEntered = false;
  Code_FreeTable();
}

// Writes room entries as a ROOM chunk and loads it into a fresh room table with the
// order (empty: index order), as a new game would. The image stays alive for the
// templates that point into it.
inline void LoadRoomDefs(const std::vector<DataWriter::RoomDef>& defs, std::vector<int32_t> order = {}) {
  static std::vector<uint8_t> image;
  FreeRooms();
  DataWriter::FormWriter file;
  DataWriter::BuildROOM(file, defs);
  image = file.Build();
  auto placed = file.Find("ROOM");
  ASSERT_TRUE(placed.has_value());
  Room_Init();
  ASSERT_TRUE(
      Room_Load(GameDataChunk{image.data(), uint32_t(image.size()), placed->offset, placed->length, "ROOM"}));
  if (order.empty())
    for (int32_t i = 0; i < int32_t(defs.size()); ++i)
      order.push_back(i);
  Room_LoadOrder(order);
}

// The test rooms as room entries, loaded; the instance counter moves past every id the
// rooms place.
inline void BuildRooms(const std::vector<TestRoom>& rooms, std::vector<int32_t> order = {}) {
  std::vector<DataWriter::RoomDef> defs;
  int32_t nextId = kInstanceIdBase;
  for (const TestRoom& room : rooms) {
    DataWriter::RoomDef def;
    def.present = room.exists;
    def.name = room.name;
    def.speed = room.speed;
    def.persistent = room.persistent;
    def.creationCode = room.creationCode;
    def.layers = room.layers;
    for (const TestRoomInstance& i : room.instances) {
      DataWriter::RoomInstanceDef r;
      r.objectIndex = i.objectIndex;
      r.id = i.id != 0 ? i.id : nextId;
      nextId = std::max(nextId, r.id) + 1;
      r.x = i.x;
      r.y = i.y;
      r.creationCode = i.creationCode;
      r.preCreationCode = i.preCreateCode;
      def.instances.push_back(r);
    }
    defs.push_back(def);
  }
  LoadRoomDefs(defs, std::move(order));
  g_InstanceCounter = std::max(g_InstanceCounter, nextId - 1);
}

// Loads objects (index = position) from an OBJT chunk kept in image, and builds the
// event lists.
inline void LoadObjects(const std::vector<ObjectDef>& defs, std::vector<uint8_t>* image) {
  DataWriter::FormWriter file;
  DataWriter::BuildOBJT(file, defs, 17);
  *image = file.Build();
  auto placed = file.Find("OBJT");
  ASSERT_TRUE(placed.has_value());
  Object_SetFormatVersion(17);
  ASSERT_TRUE(
      Object_Load(GameDataChunk{image->data(), uint32_t(image->size()), placed->offset, placed->length, "OBJT"}));
  ObjectLists_Init();
}

class FrameFixture : public ::testing::Test {
protected:
  void SetUp() override {
    Runtime_Reset();
    GC_InitGlobalObject();
    Object_Init();
    Sprite_Init();
    GameCode_Register();
    NativeGame_Init(&g_NativeGame);
    EventDispatch_InstallNameLookups();
    Log().clear();
  }
  void TearDown() override {
    Runtime_Reset();
    Log().clear();
  }

  // Loads the objects (index = position) and builds the event lists.
  void Load(const std::vector<ObjectDef>& defs) { LoadObjects(defs, &m_image); }

  // Sets the rooms and enters the first one of the order.
  static void Enter(const std::vector<TestRoom>& rooms, std::vector<int32_t> order = {}) {
    BuildRooms(rooms, std::move(order));
    StartRoom(Room_First(), true);
  }
  // A room with an instance of each object at (0, 0), in order.
  static TestRoom RoomOf(std::vector<int32_t> objects, const char* name = "rm_test") {
    TestRoom room;
    room.name = name;
    for (int32_t object : objects) {
      TestRoomInstance r;
      r.objectIndex = object;
      room.instances.push_back(r);
    }
    return room;
  }
  // The first instance of the object in the current room.
  static CInstance* First(int32_t objectIndex) {
    for (CInstance* i = Run_Room ? Run_Room->m_active.head : nullptr; i; i = i->m_roomNext)
      if (i->m_objectIndex == objectIndex) return i;
    return nullptr;
  }

  std::vector<uint8_t> m_image;
};

} // namespace frametest
