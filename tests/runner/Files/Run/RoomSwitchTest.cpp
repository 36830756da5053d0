// Room switching end to end: the order of every event around entering and leaving
// rooms (first room, a room change asked for by the room's creation code), persistent
// instances carried between rooms (also over a placed instance with the same id),
// persistent rooms entered again, requests (the last one wins, unknown rooms, the ends
// of the room order, requests after game_end), game_end and game_restart.
#include <string>

#include "Code/Exception.h"
#include "Debug/Console.h"
#include "Graphics/DrawColour.h"
#include "Graphics/TextDraw.h"
#include "FrameFixture.h"
#include "Object/GC.h"
#include "Run/MessagePump.h"
#include "Runner/GameData.h"
#include "support/TestValues.h"

using testvalues::ErrorOf;

RIL_EVENT(obj_fr_room, Event, 0) {
  std::string what = "e" + std::to_string(Event_CurrentType()) + "." + std::to_string(Event_CurrentSubtype());
  frametest::NoteSelf(self, what.c_str());
}
RIL_EVENT(fr_room, PreCreateCode, 0) { frametest::NoteSelf(self, "pre-create code"); }
RIL_EVENT(fr_room, CreationCode, 0) { frametest::NoteSelf(self, "creation code"); }
RIL_EVENT(fr_room, RoomCode, 0) {
  frametest::Note(Object_AsInstance(self) ? "room code on an instance" : "room code");
}
RIL_EVENT(fr_room, GotoRoomOne, 0) {
  frametest::Note("room code: goto 1");
  Room_RequestChange(1);
}
RIL_EVENT(fr_end, Script, 0) {
  frametest::Note("end script");
  Game_End(0, nullptr); // inside the end scripts: returns at once
}

namespace {

using namespace frametest;

std::vector<std::string> g_output;

class RoomSwitch : public FrameFixture {
protected:
  void SetUp() override {
    FrameFixture::SetUp();
    g_output.clear();
    Console_SetHook([](const char* text) { g_output.push_back(text); });
  }
  // Object 0 logs every room event; object 1 does the same and is persistent.
  void LoadRoomObjects() {
    const char* fn = "ril_Object_obj_fr_room_Event_0";
    std::vector<EventDef> events = {
        Ev(EVENT_PRE_CREATE, 0, fn), Ev(EVENT_CREATE, 0, fn), Ev(EVENT_OTHER, 2, fn),  Ev(EVENT_OTHER, 3, fn),
        Ev(EVENT_OTHER, 4, fn),      Ev(EVENT_OTHER, 5, fn),  Ev(EVENT_CLEANUP, 0, fn)};
    ObjectDef persistent = Obj("obj_fr_keep", events);
    persistent.persistent = true;
    Load({Obj("obj_fr_room", events), persistent});
  }
  static int32_t OutputCount(const std::string& text) {
    int32_t n = 0;
    for (const std::string& line : g_output)
      n += line == text;
    return n;
  }
};

TEST_F(RoomSwitch, FirstRoomRunsItsEventsInOrder) {
  LoadRoomObjects();
  TestRoom room = RoomOf({0, 0});
  for (TestRoomInstance& r : room.instances) {
    r.preCreateCode = Code("ril_Object_fr_room_PreCreateCode_0");
    r.creationCode = Code("ril_Object_fr_room_CreationCode_0");
  }
  room.instances[1].id = 100050; // an id the data gives is kept
  room.creationCode = Code("ril_Object_fr_room_RoomCode_0");
  Enter({room});
  std::vector<std::string> expected = {"100000:e14.0", "100000:pre-create code",
                                       "100000:e0.0",  "100000:creation code",
                                       "100050:e14.0", "100050:pre-create code",
                                       "100050:e0.0",  "100050:creation code",
                                       "100000:e7.2",  "100050:e7.2",
                                       "room code",    "100000:e7.4",
                                       "100050:e7.4"};
  EXPECT_EQ(Log(), expected);
  EXPECT_TRUE(g_RoomStarted);
  EXPECT_EQ(Room_NextInstanceId(), 100051); // the counter moved past the given id
}

// Room 0's creation code asks for room 1: room start reaches no instance (the change
// is pending), the end events run with the request set aside, and the persistent
// instance goes to room 1 without create events there.
TEST_F(RoomSwitch, ACreationCodeRoomChangeRunsTheWholeOrder) {
  LoadRoomObjects();
  TestRoom first = RoomOf({0, 1}, "rm_first");
  first.creationCode = Code("ril_Object_fr_room_GotoRoomOne_0");
  TestRoom second = RoomOf({0}, "rm_second");
  Enter({first, second});
  EXPECT_EQ(g_PendingRoomChange, 1);
  EXPECT_FALSE(HandleRoomChangeRequest());
  std::vector<std::string> expected = {
      "100000:e14.0",      "100000:e0.0", "100001:e14.0", "100001:e0.0", // pre-create, create
      "100000:e7.2",       "100001:e7.2",                                // game start
      "room code: goto 1",                                               // the room's creation code
      "100000:e7.5",       "100001:e7.5",                                // room end
      "100000:e12.0",                                                    // the room is freed: clean up
      "100002:e14.0",      "100002:e0.0",                                // room 1's own instance
      "100001:e7.4",       "100002:e7.4",                                // room start, carried first
  };
  EXPECT_EQ(Log(), expected);
  EXPECT_EQ(g_CurrentRoomIndex, 1);
  EXPECT_EQ(g_PendingRoomChange, kRoomChangeNone);
  EXPECT_EQ(Room_GetRunTime(0), nullptr) << "a room that is not persistent is freed";
  ASSERT_NE(First(1), nullptr);
  EXPECT_EQ(First(1)->m_id, 100001);
  EXPECT_EQ(Instance_FindById(100000), nullptr);
  EXPECT_EQ(Persistent_CarriedCount(), 0);
}

TEST_F(RoomSwitch, APersistentRoomIsTakenBackAsItWasLeft) {
  LoadRoomObjects();
  TestRoom kept = RoomOf({0}, "rm_kept");
  kept.persistent = true;
  kept.creationCode = Code("ril_Object_fr_room_RoomCode_0");
  Enter({kept, RoomOf({}, "rm_other")});
  CInstance* instance = First(0);
  ASSERT_NE(instance, nullptr);
  instance->SetPosition(42.0f, 7.0f);

  Room_RequestChange(1);
  ASSERT_FALSE(HandleRoomChangeRequest());
  EXPECT_EQ(Room_GetRunTime(0)->m_active.head, instance) << "the live copy stays in its slot";
  EXPECT_EQ(Instance_FindById(100000), nullptr) << "its instances are out of the id map meanwhile";
  EXPECT_EQ(First(0), nullptr);

  Log().clear();
  Room_RequestChange(0);
  ASSERT_FALSE(HandleRoomChangeRequest());
  // No create events and no room creation code: only room start.
  EXPECT_EQ(Log(), std::vector<std::string>{"100000:e7.4"});
  EXPECT_EQ(Instance_FindById(100000), instance);
  EXPECT_EQ(First(0), instance);
  EXPECT_EQ(instance->m_x, 42.0f);
  EXPECT_TRUE(instance->InObjectLists());
}

// The data of room 1 places an instance with the id of the persistent instance that
// arrives: the arriving instance takes the place, and no create event runs for it.
TEST_F(RoomSwitch, ACarriedInstanceTakesThePlaceOfItsIdInTheNextRoom) {
  LoadRoomObjects();
  TestRoom first = RoomOf({1}, "rm_first");
  TestRoom second = RoomOf({0}, "rm_second");
  second.instances[0].id = 100000;
  Enter({first, second});
  CInstance* carried = First(1);
  ASSERT_NE(carried, nullptr);
  ASSERT_EQ(carried->m_id, 100000);
  carried->SetPosition(5.0f, 6.0f);

  Log().clear();
  Room_RequestChange(1);
  ASSERT_FALSE(HandleRoomChangeRequest());
  EXPECT_EQ(Log(), (std::vector<std::string>{"100000:e7.5", "100000:e7.4"}));
  EXPECT_EQ(Instance_FindById(100000), carried);
  EXPECT_EQ(Run_Room->m_active.count, 1);
  EXPECT_EQ(carried->m_x, 5.0f);
}

// A room that already holds an instance with a carried instance's id (a placed one):
// the placed instance takes the carried state and is marked so that it runs no create
// events; the carried record is let go.
TEST_F(RoomSwitch, APlacedInstanceWithTheCarriedIdTakesTheCarriedState) {
  LoadRoomObjects();
  Enter({RoomOf({0})});
  CInstance* placed = First(0);
  ASSERT_NE(placed, nullptr);
  CInstance* carried = new CInstance(30.0f, 40.0f, placed->m_id, 1, false);
  if (g_GCEnabled) ObjectContainer_Add(carried);
  carried->m_depth = -5.0f;
  Persistent_Carry(carried);
  ASSERT_EQ(Persistent_CarriedCount(), 1);

  Persistent_PlaceInRoom();
  EXPECT_EQ(Persistent_CarriedCount(), 0);
  EXPECT_EQ(Instance_FindById(placed->m_id), placed);
  EXPECT_EQ(Run_Room->m_active.count, 1);
  EXPECT_EQ(placed->m_x, 30.0f);
  EXPECT_EQ(placed->m_depth, -5.0f);
  EXPECT_EQ(placed->m_objectIndex, 1);
  EXPECT_TRUE(placed->m_instanceFlags & INSTANCE_CARRIED_OVER);
  EXPECT_TRUE(placed->m_instanceFlags & INSTANCE_PERSISTENT);
}

// What leaves with the room: persistent live instances and every UI-layer instance. A
// restart lets go of the persistent ones and keeps the UI ones; a first start of the
// game lets go of all.
TEST_F(RoomSwitch, CarriedInstancesAndWhatAStartKeeps) {
  LoadRoomObjects();
  Enter({RoomOf({0, 1, 0, 1})});
  CInstance* ui = Instance_FindById(100000);
  CInstance* dead = Instance_FindById(100003);
  ui->m_instanceFlags |= INSTANCE_SPACE_UI;
  dead->m_instanceFlags |= INSTANCE_DESTROYED; // persistent, but not alive
  Persistent_CollectFromRoom(true);
  ASSERT_EQ(Persistent_CarriedCount(), 2);
  EXPECT_EQ(Persistent_CarriedAt(0), ui);
  EXPECT_EQ(Persistent_CarriedAt(1), Instance_FindById(100001));
  EXPECT_EQ(Persistent_CarriedAt(2), nullptr);

  Persistent_Release(true);
  ASSERT_EQ(Persistent_CarriedCount(), 1);
  EXPECT_EQ(Persistent_CarriedAt(0), ui);
  Persistent_Release(false);
  EXPECT_EQ(Persistent_CarriedCount(), 0);
}

TEST_F(RoomSwitch, RequestsAndTheirErrors) {
  LoadRoomObjects();
  // Order: 2, 0, 1.
  BuildRooms({RoomOf({}, "rm_a"), RoomOf({}, "rm_b"), RoomOf({}, "rm_c")}, {2, 0, 1});
  StartRoom(Room_First(), true);
  ASSERT_EQ(g_CurrentRoomIndex, 2);

  // Two requests in one step: the second wins.
  Room_RequestChange(1);
  Room_RequestChange(0);
  EXPECT_EQ(g_PendingRoomChange, 0);

  // A caught report of an unknown room leaves the request as it was.
  EXPECT_NE(ErrorOf([] { Room_RequestChange(5); }).find("Unexisting room number: 5"), std::string::npos);
  EXPECT_EQ(g_PendingRoomChange, 0);
  // Where the report does not throw, the game ends.
  g_ErrorOptions.scriptExceptionsReady = false;
  Room_RequestChange(-7);
  g_ErrorOptions.scriptExceptionsReady = true;
  EXPECT_EQ(g_PendingRoomChange, kRoomChangeEndAfterError);
  g_Running = true;
  EXPECT_TRUE(HandleRoomChangeRequest());
  EXPECT_FALSE(g_Running);

  // The ends of the order.
  g_PendingRoomChange = kRoomChangeNone;
  EXPECT_NE(ErrorOf(Room_GotoPrevious).find("Moving to previous room before the first room."),
            std::string::npos);
  EXPECT_EQ(g_PendingRoomChange, kRoomChangeNone) << "caught: nothing requested";
  g_ErrorOptions.scriptExceptionsReady = false;
  Room_GotoPrevious();
  g_ErrorOptions.scriptExceptionsReady = true;
  EXPECT_EQ(g_PendingRoomChange, kRoomChangeEndAfterError);
  g_PendingRoomChange = kRoomChangeNone;
  Room_GotoNext();
  EXPECT_EQ(g_PendingRoomChange, 0);
  ASSERT_FALSE(HandleRoomChangeRequest());
  Room_GotoPrevious();
  EXPECT_EQ(g_PendingRoomChange, 2);
  g_PendingRoomChange = kRoomChangeNone;
  SwitchRoom(1);
  EXPECT_NE(ErrorOf(Room_GotoNext).find("Moving to next room after the last room."), std::string::npos);

  // Room_Previous walks the order from its second entry.
  struct Case {
    int32_t room, expected;
  };
  for (const Case& c : {Case{0, 2}, Case{1, 0}, Case{2, 0}, Case{9, 0}})
    EXPECT_EQ(Room_Previous(c.room), c.expected) << c.room;
  Room_LoadOrder({1});
  EXPECT_EQ(Room_Previous(1), -1) << "fewer than two rooms in the order";
}

TEST_F(RoomSwitch, GameEndRunsEndScriptsOnceAndStopsTheGame) {
  LoadRoomObjects();
  Enter({RoomOf({0, 1})});
  g_GameEndScripts = {Code("ril_Object_fr_end_Script_0")};
  g_Running = true;
  Log().clear();
  RValue code(3.0);
  Game_End(1, &code);
  EXPECT_EQ(Log(), std::vector<std::string>{"end script"});
  EXPECT_EQ(g_ExitCode, 3);
  EXPECT_EQ(g_PendingRoomChange, kRoomChangeEndGame);
  EXPECT_EQ(OutputCount("###game_end###3\n"), 1);

  // A room asked for after the end is refused; the end stands.
  Room_RequestChange(0);
  EXPECT_EQ(g_PendingRoomChange, kRoomChangeEndGame);
  EXPECT_EQ(OutputCount("Unable to change room when exiting the game\n"), 1);

  // The end scripts never run again.
  Log().clear();
  Game_End(0, nullptr);
  EXPECT_TRUE(Log().empty());

  EXPECT_TRUE(HandleRoomChangeRequest());
  EXPECT_FALSE(g_Running);
  Log().clear();
  Text_SetHAlign(2);
  Draw_SetAlpha(0.5f);
  EndGame();
  // The text state and the draw alpha are back at their start values.
  EXPECT_EQ(Text_GetHAlign(), 0);
  EXPECT_EQ(Draw_GetAlpha(), 1.0f);
  // Room end, game end, the persistent instance's clean up, then the room's freeing
  // cleans up the other instance.
  EXPECT_EQ(Log(), (std::vector<std::string>{"100000:e7.5", "100001:e7.5", "100000:e7.3", "100001:e7.3",
                                             "100001:e12.0", "100000:e12.0"}));
  EXPECT_EQ(Run_Room, nullptr);
  EXPECT_EQ(g_CurrentRoomIndex, -1);
  EXPECT_EQ(Room_GetRunTime(0), nullptr);
}

TEST_F(RoomSwitch, RestartEndsTheGameAndStartsItAgain) {
  LoadRoomObjects();
  TestRoom kept = RoomOf({0, 1}, "rm_kept");
  kept.persistent = true;
  Enter({kept});
  Game_RequestRestart();
  EXPECT_EQ(g_PendingRoomChange, kRoomChangeRestart);
  Log().clear();
  EXPECT_FALSE(HandleRoomChangeRequest());
  // The game ends in its persistent room, which is freed; the first room is made anew
  // with its create events and game start, and the persistent instance is not carried.
  std::vector<std::string> expected = {"100000:e7.5",  "100001:e7.5",  "100000:e7.3",  "100001:e7.3",
                                       "100001:e12.0", "100000:e12.0", "100000:e14.0", "100000:e0.0",
                                       "100001:e14.0", "100001:e0.0",  "100000:e7.2",  "100001:e7.2",
                                       "100000:e7.4",  "100001:e7.4"};
  EXPECT_EQ(Log(), expected);
  EXPECT_EQ(g_PendingRoomChange, kRoomChangeNone);
  EXPECT_EQ(Run_Room->m_active.count, 2);
  EXPECT_EQ(Persistent_CarriedCount(), 0);

  // With the start-up's restart stage installed, that stage starts the game.
  Game_SetRestartHook([] {
    Note("restart");
    StartRoom(Room_First(), true);
  });
  Game_RequestRestart();
  Log().clear();
  EXPECT_FALSE(HandleRoomChangeRequest());
  ASSERT_GE(Log().size(), 7u);
  EXPECT_EQ(Log()[6], "restart");
}

TEST_F(RoomSwitch, TheDebuggerHearsOfSwitchesByRoomNameAndOfRestarts) {
  static std::vector<std::string> notices;
  notices.clear();
  Room_SetDebuggerMessageHook(
      [](int32_t kind, const char* text) { notices.push_back(std::to_string(kind) + " " + text); });
  LoadRoomObjects();
  Enter({RoomOf({}, "rm_title"), RoomOf({}, "rm_level")});
  SwitchRoom(1);
  SwitchRoom(0);
  Game_RequestRestart();
  EXPECT_EQ(notices,
            (std::vector<std::string>{"2 Room switch from rm_title to rm_level",
                                      "2 Room switch from rm_level to rm_title", "2 Game restarted"}));
  // Game data that turns debugging off sends nothing.
  g_PendingRoomChange = kRoomChangeNone;
  g_GameHeader.debugOff = true;
  notices.clear();
  SwitchRoom(1);
  Game_RequestRestart();
  EXPECT_TRUE(notices.empty());
}

} // namespace
