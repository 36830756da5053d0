// The frame loop end to end, in process: a game file from the data writer with one
// object whose Create and Step events are native functions, started by the start-up
// sequence and run by the main loop until its Step calls game_end at frame 10. Create
// runs once, Step every frame, and the end prints "###game_end###0".
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Code/Exception.h"
#include "Code/GameScript.h"
#include "Code/Script.h"
#include "Debug/Console.h"
#include "Debug/Error.h"
#include "Graphics/GraphicsDevice.h"
#include "Run/FrameDriver.h"
#include "Run/GameData.h"
#include "Run/MessagePump.h"
#include "Run/RoomSwitch.h"
#include "Run/StartRunner.h"
#include "Runner/CommandLine.h"
#include "Runner/RunnerPaths.h"
#include "datawriter/DataWriter.h"
#include "platform/TempFolder.h"

namespace {
int32_t g_creates = 0;
int32_t g_steps = 0;
} // namespace

RIL_FUNC(game_end);

RIL_EVENT(obj_fr_e2e, Create, 0) {
  Line(1);
  ++g_creates;
}
RIL_EVENT(obj_fr_e2e, Step, 0) {
  Line(1);
  if (++g_steps == 10) Call(f_game_end);
}

namespace {

std::string g_output;
std::vector<int32_t> g_exits;

int32_t EntryIndex(const char* name) {
  for (uint32_t i = 0; i < g_NativeGame.scriptCount; ++i)
    if (std::strcmp(g_NativeGame.scripts[i].name, name) == 0) return int32_t(i);
  ADD_FAILURE() << "no native function " << name;
  return -1;
}

TEST(FrameLoop, GameEndsFromItsStepEventAtFrameTen) {
  testfiles::TempFolder folder;
  g_creates = g_steps = 0;
  g_output.clear();
  g_exits.clear();
  GameCode_Register();
  NativeGame_Init(&g_NativeGame);

  DataWriter::FormWriter file;
  DataWriter::Gen8Def gen8;
  DataWriter::BuildGEN8(file, gen8);
  DataWriter::ObjectDef object;
  object.name = "obj_fr_e2e";
  object.events = {DataWriter::EventDef{0, 0, EntryIndex("ril_Object_obj_fr_e2e_Create_0")},
                   DataWriter::EventDef{3, 0, EntryIndex("ril_Object_obj_fr_e2e_Step_0")}};
  DataWriter::BuildOBJT(file, {object}, gen8.version);
  std::vector<uint8_t> bytes = file.Build();
  std::string path = folder / "data.win";
  ASSERT_TRUE(testfiles::WriteFile(path, std::string(bytes.begin(), bytes.end())));

  g_RunnerSettings = RunnerSettings{};
  g_RunnerSettings.headless = true; // no dialog, no splash
  g_RunnerSettings.gamePath = path;
  RunnerPaths_ResetRun();
  g_Running = false;
  g_PendingRoomChange = kRoomChangeNone;
  g_ExitCode = 0; // as a process starts
  Error_ClearState();
  Console_SetHook([](const char* text) { g_output += text; });
  Exception_SetExitHook([](int32_t code) { g_exits.push_back(code); });
  // Rooms come from the room table once ROOM is loaded; until then the start-up's
  // room step gives the one room.
  StartupHooks hooks;
  hooks.sizeRunRooms = [] {
    RoomRecord room;
    room.name = "rm_e2e";
    room.speed = 240;
    RoomInstanceRecord instance;
    instance.objectIndex = 0;
    room.instances.push_back(instance);
    RoomRecords_Set({room}, {});
  };
  Startup_SetHooks(hooks);

  StartRunner();
  ASSERT_TRUE(g_Running) << g_output;
  EXPECT_EQ(g_creates, 1);
  Runner_MainLoop(Run_MainLoopTickHook);
  EndGame();

  EXPECT_EQ(g_creates, 1);
  EXPECT_EQ(g_steps, 10);
  EXPECT_FALSE(g_Running);
  EXPECT_EQ(g_ExitCode, 0);
  EXPECT_TRUE(g_exits.empty());
  EXPECT_NE(g_output.find("###game_end###0\n"), std::string::npos);
  EXPECT_EQ(g_FrameTiming.frameCount, 9) << "the tenth frame ends in the room change";

  StartRunner_Shutdown();
  StartRunner_ResetRunGlobals();
  g_Running = false;
  Graphics_SetDevice(nullptr);
  Startup_SetHooks(StartupHooks{});
  Exception_SetExitHook(nullptr);
  Console_SetHook(nullptr);
  g_RunnerSettings = RunnerSettings{};
  RunnerPaths_ResetRun();
  g_ExitCode = 0;
}

} // namespace
