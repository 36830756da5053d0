// Process entry and the restart loop. The loop itself is fixed; the modules' stages
// come in through the hooks so the entry can run (and be tested) before they exist.
#include "Runner/RunnerEntry.h"

#include <clocale>
#include <cstdio>

#include "Base/SharedRunnerBlock.h"
#include "platform/window/Window.h"
#include "Base/CRC32.h"
#include "Base/Timing.h"
#include "Code/Exception.h"
#include "Debug/Console.h"
#include "Run/FrameDriver.h"
#include "Run/MessagePump.h"
#include "Runner/CommandLine.h"
#include "Runner/CrashReport.h"
#include "IO/RunnerPaths.h"
#include "platform/files/Files.h"

bool g_RunnerRestart = false;

namespace {

RunnerLoopHooks g_hooks;

// Runs a stage under the script-exception handler: an exception escaping it is an
// uncaught script error.
template <typename F> void Guarded(F&& stage) {
  try {
    stage();
  } catch (const KXRILException& e) {
    Exception_HandleUncaught(e);
  }
}

void Call(void (*hook)()) {
  if (hook) hook();
}

} // namespace

void Runner_SetLoopHooks(const RunnerLoopHooks& hooks) { g_hooks = hooks; }
const RunnerLoopHooks& Runner_GetLoopHooks() { return g_hooks; }

void Runner_QuitNow() {
  Call(g_hooks.audioShutdown);
  Runner_PostQuit();
}

namespace {
// The display the inherited window state must fit; without a screen, the largest
// surface the runner makes.
void ClampInheritedBlock() {
  constexpr int32_t kLargestSurface = 16384;
  int32_t width = 0, height = 0;
  if (!Window_SdlBackend()->screenSize(&width, &height)) width = height = kLargestSurface;
  SharedRunnerBlock_ClampToDisplay(0, 0, width, height);
}
} // namespace

bool Runner_InitSystems() {
  bool ok = true;
  Guarded([&] {
    Timing_Init();
    CRC32_InitTable();
    SharedRunnerBlock_Init(); // before the window, which may take its place from it
    if (g_SharedRunnerBlockInherited) ClampInheritedBlock();
    // Text is UTF-8 throughout; numbers are always printed and read with a '.'.
    std::setlocale(LC_CTYPE, "C.UTF-8");
    std::setlocale(LC_NUMERIC, "C");
    std::setlocale(LC_TIME, "");
    if (g_hooks.initSystems) ok = g_hooks.initSystems();
    ProcessMessages();
  });
  return ok;
}

void Runner_Shutdown() {
  Guarded([] { Call(g_hooks.shutdown); });
}

void BuildRestartCommandLine() {
  RunnerSettings& s = g_RunnerSettings;
  if (s.returnGamePath.empty()) return;
  char line[4096];
  int n = std::snprintf(line, sizeof line, "-game \"%s\"", s.returnGamePath.c_str());
  s.returnGamePath.clear();
  if (n < 0 || n >= int(sizeof line)) {
    // A cut path would start some other file: don't restart.
    DebugConsole->Output("Return game path is too long: not restarting\n");
    return;
  }
  s.commandLine = line;
  g_RunnerRestart = true;
  SaveArea_Reset();
}

void Runner_ResetRunGlobals() {
  g_RunnerSettings.gamePath.clear();
  RunnerPaths_ResetRun();
  g_Running = false;
  g_QuitRequested = false;
  Call(g_hooks.resetRunGlobals);
}

void Runner_RaisePriorities(SetProcessPriorityFn setProcess, SetThreadPriorityFn setThread) {
  OutputConsole->Output("Attempting to use high process priority settings\n");
  if (int error = setProcess(ProcessPriority::High)) {
    DebugConsole->Output("!!! Couldn't set priority class of process to HIGH_PRIORITY_CLASS (error: 0x%08x), "
                         "trying ABOVE_NORMAL_PRIORITY_CLASS\n",
                         unsigned(error));
    if (int second = setProcess(ProcessPriority::AboveNormal))
      DebugConsole->Output(
          "!!! Couldn't set priority class of process to ABOVE_NORMAL_PRIORITY_CLASS (error: 0x%08x)\n",
          unsigned(second));
    else
      OutputConsole->Output("Set process priority to ABOVE_NORMAL_PRIORITY_CLASS\n");
  } else {
    OutputConsole->Output("Set process priority to HIGH_PRIORITY_CLASS\n");
  }
  if (int error = setThread(ThreadPriority::Highest))
    DebugConsole->Output("!!! Couldn't set thread priority to HIGHEST (error: 0x%08x)\n", unsigned(error));
  else
    OutputConsole->Output("Set main thread priority to HIGHEST\n");
  // Timer-resolution power throttling and the multimedia class scheduler have no
  // counterpart here: the timers keep their resolution and the main thread's nice
  // value already ranks it. The steps succeed as no-ops.
  OutputConsole->Output("Registered with MMCSS 'Games' task\n");
  OutputConsole->Output("Set MMCSS thread priority to CRITICAL\n");
}

int32_t Runner_Main(int argc, const char* const* argv) {
  g_ExitCode = 0;
  RunnerSettings& s = g_RunnerSettings;
  s.commandLine = Process_CommandLine(argc, argv);

  do {
    g_RunnerRestart = false;
    s.gamePath = Runner_DefaultGamePath();
    ProcessCommandLine(s.commandLine.c_str());
    CrashReport_Install();
    if (!s.gamePath.empty()) {
      s.gamePath = Files_FullPath(s.gamePath.c_str());
      // Files shipped flat with '@' in their names go into their folders, inside the
      // game's own folder only, and only once the game file is there: a mistyped path
      // must not rearrange whatever folder it names.
      if (Files_IsRegular(s.gamePath.c_str())) AtFiles_MoveIntoFolders(Game_GetDirectory());
    }
    if (!Runner_InitSystems()) return 0;
    SetSchedulerResolution(kTimerPeriodMin);
    if (s.highPriority) Runner_RaisePriorities(Process_SetPriority, Process_SetThreadPriority);

    Guarded([] { Call(g_hooks.startRunner); });

    if (!s.headless) Runner_MainLoop([] { Call(g_hooks.mainLoopTick); });
    if (!g_Running) Call(g_hooks.endGame);

    Call(g_hooks.endIO);
    Call(g_hooks.audioShutdown);
    Runner_Shutdown();
    BuildRestartCommandLine();
    Runner_ResetRunGlobals();
    if (g_RunnerRestart) {
      // What the ended game left queued (input after its quit, say) belongs to its
      // window, which is gone: the next game starts with an empty queue.
      WindowMessage stale;
      while (Message_Peek(&stale)) {
      }
    }
  } while (g_RunnerRestart);

  if (SchedulerResolution_Get() >= 0) SetSchedulerResolution(0);
  return g_ExitCode;
}
