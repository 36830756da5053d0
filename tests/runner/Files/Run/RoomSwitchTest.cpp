// Entering the first room (the order of instance events, creation code, game start,
// room creation code and room start), ending the game with game_end (end scripts
// once, the exit code line, later room requests refused, the main loop stopped),
// unknown rooms, and restart.
#include <string>

#include "Code/Exception.h"
#include "Debug/Console.h"
#include "FrameFixture.h"
#include "Run/GameData.h"
#include "Run/MessagePump.h"

RIL_EVENT(obj_fr_room, Event, 0) {
  std::string what = "e" + std::to_string(Event_CurrentType()) + "." + std::to_string(Event_CurrentSubtype());
  frametest::NoteSelf(self, what.c_str());
}
RIL_EVENT(fr_room, PreCreateCode, 0) { frametest::NoteSelf(self, "pre-create code"); }
RIL_EVENT(fr_room, CreationCode, 0) { frametest::NoteSelf(self, "creation code"); }
RIL_EVENT(fr_room, RoomCode, 0) {
  frametest::Note(Object_AsInstance(self) ? "room code on an instance" : "room code");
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
  void TearDown() override {
    Console_SetHook(nullptr);
    g_GameEndScripts.clear();
    g_ExitCode = 0;
    g_Running = false;
    Game_SetRestartHook(nullptr);
    FrameFixture::TearDown();
  }
  // An object whose room events all log.
  void LoadRoomObject() {
    const char* fn = "ril_Object_obj_fr_room_Event_0";
    Load({Obj("obj_fr_room", {Ev(EVENT_PRE_CREATE, 0, fn), Ev(EVENT_CREATE, 0, fn), Ev(EVENT_OTHER, 2, fn),
                              Ev(EVENT_OTHER, 3, fn), Ev(EVENT_OTHER, 4, fn), Ev(EVENT_OTHER, 5, fn)})});
  }
  static int32_t OutputCount(const std::string& text) {
    int32_t n = 0;
    for (const std::string& line : g_output)
      n += line == text;
    return n;
  }
};

TEST_F(RoomSwitch, FirstRoomRunsItsEventsInOrder) {
  LoadRoomObject();
  RoomRecord room = RoomOf({0, 0});
  for (RoomInstanceRecord& r : room.instances) {
    r.preCreateCode = Code("ril_Object_fr_room_PreCreateCode_0");
    r.creationCode = Code("ril_Object_fr_room_CreationCode_0");
  }
  room.instances[1].id = 100050; // an id the data gives is kept
  room.creationCode = Code("ril_Object_fr_room_RoomCode_0");
  room.speed = 30;
  Enter({room});
  std::vector<std::string> expected = {"100000:e14.0", "100000:pre-create code",
                                       "100000:e0.0",  "100000:creation code",
                                       "100050:e14.0", "100050:pre-create code",
                                       "100050:e0.0",  "100050:creation code",
                                       "100000:e7.2",  "100050:e7.2",
                                       "room code",    "100000:e7.4",
                                       "100050:e7.4"};
  EXPECT_EQ(Log(), expected);
  EXPECT_EQ(g_GameClock.GetFPS(), 30.0);
  EXPECT_EQ(Room_NextInstanceId(), 100051); // the counter moved past the given id
}

TEST_F(RoomSwitch, GameEndRunsEndScriptsOnceAndStopsTheGame) {
  LoadRoomObject();
  Enter({RoomOf({0})});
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
  EndGame();
  EXPECT_EQ(Log(), (std::vector<std::string>{"100000:e7.5", "100000:e7.3"}));
  EXPECT_EQ(Run_Room, nullptr);
  EXPECT_EQ(g_CurrentRoomIndex, -1);
}

TEST_F(RoomSwitch, UnknownRoomIsNeverEntered) {
  LoadRoomObject();
  Enter({RoomOf({0})});
  CRoom* room = Run_Room;
  // A script that catches the report leaves the unknown index pending: nothing moves.
  EXPECT_THROW(Room_RequestChange(5), KXRILException);
  EXPECT_EQ(g_PendingRoomChange, 5);
  EXPECT_FALSE(HandleRoomChangeRequest());
  EXPECT_EQ(Run_Room, room);
  EXPECT_EQ(g_PendingRoomChange, kRoomChangeNone);

  // Where the report does not throw, the game ends.
  g_ErrorOptions.scriptExceptionsReady = false;
  Room_RequestChange(-7);
  g_ErrorOptions.scriptExceptionsReady = true;
  EXPECT_EQ(g_PendingRoomChange, kRoomChangeEndAfterError);
  g_Running = true;
  EXPECT_TRUE(HandleRoomChangeRequest());
  EXPECT_FALSE(g_Running);
}

TEST_F(RoomSwitch, RestartEndsTheGameAndStartsItAgain) {
  LoadRoomObject();
  Enter({RoomOf({0})});
  Game_SetRestartHook([] {
    Note("restart");
    StartRoom(Room_First(), true);
  });
  g_PendingRoomChange = kRoomChangeRestart;
  Log().clear();
  EXPECT_FALSE(HandleRoomChangeRequest());
  EXPECT_EQ(Log().front(), "100000:e7.5");
  EXPECT_EQ(Log()[1], "100000:e7.3");
  EXPECT_EQ(Log()[2], "restart");
  ASSERT_NE(Run_Room, nullptr);
  EXPECT_EQ(First(0)->m_id, 100001);
}

} // namespace
