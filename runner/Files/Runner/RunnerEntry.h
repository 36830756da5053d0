// The runner's process entry and outermost loop: prepare the process, read the
// command line into g_RunnerSettings, start the game, run frames until it quits, shut
// down, and start over in the same process when the game named a game to return to
// (-exit). The stages that other modules own are reached through RunnerLoopHooks.
#pragma once

#include <cstdint>

#include "platform/process/Process.h"

// The stages of a run that belong to other modules; a null hook is skipped. The frame
// loop runs while g_Running (Run/MessagePump.h) is set.
struct RunnerLoopHooks {
  bool (*initSystems)() = nullptr;  // the modules' own set-up; false ends with code 0
  void (*startRunner)() = nullptr;  // loads and starts the game (sets g_Running)
  void (*mainLoopTick)() = nullptr; // one frame
  void (*endGame)() = nullptr;      // the game has stopped running
  void (*endIO)() = nullptr;        // ends input and the profiler
  void (*audioShutdown)() = nullptr;
  void (*shutdown)() = nullptr;        // releases the modules (Runner_Shutdown)
  void (*resetRunGlobals)() = nullptr; // further per-run resets
};
void Runner_SetLoopHooks(const RunnerLoopHooks& hooks);
const RunnerLoopHooks& Runner_GetLoopHooks();

// Set by BuildRestartCommandLine: the loop runs again with the new command line.
extern bool g_RunnerRestart;

// The whole process: returns the exit code (the game's, 0 by default).
int32_t Runner_Main(int argc, const char* const* argv);

// Built-in steps of the modules' set-up (the clock, CRC table, locales), then the
// initSystems hook and the message pump. Script exceptions go to the uncaught handler.
bool Runner_InitSystems();
// The shutdown hook inside a script-exception handler.
void Runner_Shutdown();
// After a run: when a return game was given, the next command line is
// "-game \"<path>\"", the return path is cleared, the restart flag set and the save
// area forgotten.
void BuildRestartCommandLine();
// Forgets the run's game path and folder and clears the run flags, then the hook.
void Runner_ResetRunGlobals();

// Shuts the audio down and posts the quit message (the error path ends a game so).
void Runner_QuitNow();

// The high-priority step with its log lines; failures are printed and ignored.
using SetProcessPriorityFn = int (*)(ProcessPriority);
using SetThreadPriorityFn = int (*)(ThreadPriority);
void Runner_RaisePriorities(SetProcessPriorityFn setProcess, SetThreadPriorityFn setThread);
