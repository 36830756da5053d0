// Runs a whole game in process from a data file: the bytes are written to a temporary
// data.win, the start-up sequence runs headless on it, the main loop runs until the
// game stops, the game is ended and the runtime goes back to its start state. Output
// consoles and the exit path are captured for the test to check.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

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
#include "Runtime/Runtime.h"
#include "datawriter/DataWriter.h"
#include "platform/TempFolder.h"

namespace runtest {

// The native table index of a function the binary defines (the table is sorted by
// name, so indices are known only once it is registered).
inline int32_t NativeIndex(const char* name) {
  GameCode_Register();
  NativeGame_Init(&g_NativeGame);
  for (uint32_t i = 0; i < g_NativeGame.scriptCount; ++i)
    if (std::strcmp(g_NativeGame.scripts[i].name, name) == 0) return int32_t(i);
  ADD_FAILURE() << "no native function " << name;
  return -1;
}

// Frames a test game may run before it counts as hung: a game whose own end fails
// (game_end missing, an error every step) then fails its test instead of looping forever.
constexpr int64_t kFrameBudget = 3000; // under a minute at 60 frames a second
inline int64_t& FramesLeft() {
  static int64_t left = 0;
  return left;
}
inline void BoundedTick() {
  if (--FramesLeft() < 0) {
    ADD_FAILURE() << "the game did not stop within " << kFrameBudget << " frames";
    g_Running = false;
    return;
  }
  Run_MainLoopTickHook();
}

struct GameRun {
  bool started = false;       // g_Running after the start-up
  std::string output;         // everything the consoles printed
  std::vector<int32_t> exits; // codes the exit path was called with
  int32_t exitCode = 0;       // g_ExitCode once the game ended
  bool runningAfter = true;   // g_Running after the main loop
  int64_t frameCount = 0;     // frames the driver completed
};

inline std::string& CapturedOutput() {
  static std::string output;
  return output;
}
inline std::vector<int32_t>& CapturedExits() {
  static std::vector<int32_t> exits;
  return exits;
}

// afterStart runs once the start-up is done (the first room entered), before the loop.
inline GameRun RunGameFile(const std::vector<uint8_t>& bytes, const StartupHooks& hooks = StartupHooks{},
                           const std::function<void()>& afterStart = nullptr) {
  GameRun run;
  testfiles::TempFolder folder;
  std::string path = folder / "data.win";
  EXPECT_TRUE(testfiles::WriteFile(path, std::string(bytes.begin(), bytes.end())));
  CapturedOutput().clear();
  CapturedExits().clear();
  Runtime_Reset(); // as a process starts
  GameCode_Register();
  NativeGame_Init(&g_NativeGame);

  g_RunnerSettings.headless = true; // no dialog, no splash
  g_RunnerSettings.gamePath = path;
  Console_SetHook([](const char* text) { CapturedOutput() += text; });
  Exception_SetExitHook([](int32_t code) { CapturedExits().push_back(code); });
  Startup_SetHooks(hooks);

  StartRunner();
  run.started = g_Running;
  if (run.started) {
    if (afterStart) afterStart();
    FramesLeft() = kFrameBudget;
    Runner_MainLoop(BoundedTick);
    EndGame();
  }
  run.runningAfter = g_Running;
  run.exitCode = g_ExitCode;
  run.frameCount = g_FrameTiming.frameCount;
  run.output = CapturedOutput();
  run.exits = CapturedExits();

  StartRunner_Shutdown();
  Runtime_Reset();
  return run;
}

// A game file of one object whose Create and Step events are the binary's native
// ril_Object_<object>_Create_0 and _Step_0, and the given rooms in the given order.
inline std::vector<uint8_t> OneObjectGame(const std::string& object, DataWriter::Gen8Def gen8,
                                          const std::vector<DataWriter::RoomDef>& rooms) {
  DataWriter::FormWriter file;
  DataWriter::BuildGEN8(file, gen8);
  DataWriter::ObjectDef def;
  def.name = object;
  std::string events = "ril_Object_" + object + "_";
  def.events = {DataWriter::EventDef{0, 0, NativeIndex((events + "Create_0").c_str())},
                DataWriter::EventDef{3, 0, NativeIndex((events + "Step_0").c_str())}};
  DataWriter::BuildOBJT(file, {def}, gen8.version);
  DataWriter::BuildROOM(file, rooms);
  return file.Build();
}

// What a run that its own game_end stopped leaves: started, no longer running, exit
// code 0 without the exit path, and the game-end line printed.
inline void ExpectEndedByGameEnd(const GameRun& run) {
  ASSERT_TRUE(run.started) << run.output;
  EXPECT_FALSE(run.runningAfter);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_TRUE(run.exits.empty());
  EXPECT_NE(run.output.find("###game_end###0\n"), std::string::npos) << run.output;
}

} // namespace runtest
