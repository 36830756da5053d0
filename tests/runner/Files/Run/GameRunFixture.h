// Runs a whole game in process from a data file: the bytes are written to a temporary
// data.win, the start-up sequence runs headless on it, the main loop runs until the
// game stops, the game is ended and the runtime goes back to its start state. Output
// consoles and the exit path are captured for the test to check.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Code/Exception.h"
#include "Code/Function.h"
#include "Code/GameScript.h"
#include "Code/Script.h"
#include "Debug/Console.h"
#include "Debug/Error.h"
#include "Run/FrameDriver.h"
#include "Run/MessagePump.h"
#include "Run/RoomSwitch.h"
#include "Runner/CommandLine.h"
#include "Runner/GameData.h"
#include "IO/RunnerPaths.h"
#include "Runner/StartRunner.h"
#include "datawriter/DataWriter.h"
#include "support/HeadlessGame.h"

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

using GameRun = headless::Run;

// The game runs the runner's own frame (HeadlessGame.h) with the game code of the whole
// binary and the id declarations of sourceFile (the test's `__FILE__`), so other test
// games' names don't fail the load. afterStart runs once the start-up is done (the
// first room entered), before the loop.
inline GameRun RunGameFile(const char* sourceFile, const std::vector<uint8_t>& bytes,
                           const StartupHooks& hooks = StartupHooks{},
                           const std::function<void()>& afterStart = nullptr) {
  headless::Options options;
  options.hooks = hooks;
  options.sourceFile = sourceFile;
  options.afterStart = afterStart;
  auto framesLeft = std::make_shared<int64_t>(kFrameBudget);
  options.afterFrame = [framesLeft] {
    if (--*framesLeft >= 0) return true;
    ADD_FAILURE() << "the game did not stop within " << kFrameBudget << " frames";
    return false;
  };
  GameRun run = headless::RunGame(bytes, options);
  EXPECT_TRUE(run.written);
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
