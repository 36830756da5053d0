// Runs a whole game in process from a data file, for tests and benchmarks: the bytes
// go to a temporary data.win, the start-up runs on it without a display, and the main
// loop runs the runner's own per-frame entry with the runner's loop and step hooks
// installed (collision pass, layer steps) and automatic collection on, as a windowed
// run has them; then the game is ended and the runtime reset, before and after.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Code/CodeRecord.h"
#include "Code/Exception.h"
#include "Code/Function.h"
#include "Code/GameScript.h"
#include "Code/Script.h"
#include "Debug/Console.h"
#include "Debug/Error.h"
#include "Object/GC.h"
#include "Run/FrameDriver.h"
#include "Run/MessagePump.h"
#include "Run/RoomSwitch.h"
#include "Run/StepOrder.h"
#include "Runner/CommandLine.h"
#include "Runner/GameData.h"
#include "Runner/RunnerEntry.h"
#include "IO/RunnerPaths.h"
#include "Runner/StartRunner.h"
#include "Runtime/Runtime.h"
#include "platform/TempFolder.h"

namespace headless {

struct Run {
  bool written = false;       // the data file could be written
  bool started = false;       // g_Running after the start-up
  std::string output;         // everything the consoles printed
  std::vector<int32_t> exits; // codes the exit path was called with
  int32_t exitCode = 0;       // g_ExitCode once the game ended
  bool runningAfter = true;   // g_Running after the main loop
  int64_t frameCount = 0;     // frames the driver completed
};

struct Options {
  StartupHooks hooks;
  // The source file whose id declarations the game uses (GameCode_Register); null
  // registers the game code of the whole binary.
  const char* sourceFile = nullptr;
  // Once the start-up is done (the first room entered), before the loop.
  std::function<void()> afterStart;
  // After each pass of the main loop; false stops the loop (g_Running goes false).
  std::function<bool()> afterFrame;
};

namespace detail {
inline std::string& Output() {
  static std::string output;
  return output;
}
inline std::vector<int32_t>& Exits() {
  static std::vector<int32_t> exits;
  return exits;
}
inline const char*& SourceFile() {
  static const char* file = nullptr;
  return file;
}
inline std::function<bool()>& AfterFrame() {
  static std::function<bool()> afterFrame;
  return afterFrame;
}
// The runner's per-frame entry, then the caller's check.
inline void Tick() {
  if (void (*tick)() = Runner_GetLoopHooks().mainLoopTick) tick();
  if (AfterFrame() && !AfterFrame()()) g_Running = false;
}
} // namespace detail

inline Run RunGame(const std::vector<uint8_t>& bytes, const Options& options = Options{}) {
  Run run;
  testfiles::TempFolder folder;
  std::string path = folder / "data.win";
  run.written = testfiles::WriteFile(path, std::string(bytes.begin(), bytes.end()));
  detail::Output().clear();
  detail::Exits().clear();

  Runtime_Reset(); // as a process starts
  StartRunner_InstallLoopHooks();
  GC_SetHeadless(false);
  GC_SetAutomatic(true);
  g_RunnerSettings.headless = true; // no dialog, no splash
  g_RunnerSettings.gamePath = path;
  Console_SetHook([](const char* text) { detail::Output() += text; });
  Exception_SetExitHook([](int32_t code) { detail::Exits().push_back(code); });
  StartupHooks hooks = options.hooks;
  if (options.sourceFile) {
    detail::SourceFile() = options.sourceFile;
    GameCode_Register({options.sourceFile});
    NativeGame_Init(&g_NativeGame);
    hooks.registerGameCode = [] { GameCode_Register({detail::SourceFile()}); };
  }
  Startup_SetHooks(hooks);

  // As the process does: the systems (the built-in variable table among them) are up
  // before the game file binds the names its code declares.
  Runner_InitSystems();
  StartRunner();
  run.started = g_Running;
  if (run.started) {
    // The "-headless" switch turns automatic collection off; the frames run here are
    // the runner's own frames, collector included, so it goes back on once started.
    GC_SetHeadless(false);
    GC_SetAutomatic(true);
    if (options.afterStart) options.afterStart();
    detail::AfterFrame() = options.afterFrame;
    Runner_MainLoop(detail::Tick);
    detail::AfterFrame() = nullptr;
    EndGame();
  }
  run.runningAfter = g_Running;
  run.exitCode = g_ExitCode;
  run.frameCount = g_FrameTiming.frameCount;
  run.output = detail::Output();
  run.exits = detail::Exits();

  StartRunner_Shutdown();
  Runtime_Reset(); // every global the run touched goes back
  return run;
}

} // namespace headless
