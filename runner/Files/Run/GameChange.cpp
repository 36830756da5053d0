// game_change's process start. The current game is shut down only once the new one is
// running: a start that fails leaves this game exactly as it was, so it can go on. It
// then waits for the new runner's first frame, but only while that runner lives and
// for a bounded time, so a new runner that dies early never leaves this one hanging.
#include "Run/GameChange.h"

#include <spawn.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "Base/SharedRunnerBlock.h"
#include "Debug/Console.h"
#include "Graphics/GLDevice.h"
#include "Object/GC.h"
#include "platform/process/Process.h"

extern char** environ;

namespace {

int32_t g_notedFrames = 0; // the block's frame counter when the new runner started

int32_t PresentedFrames() { return __atomic_load_n(&g_SharedRunnerBlock->presentedFrames, __ATOMIC_ACQUIRE); }

void ShutDownAndExit(int pid) {
  GC_ReleaseGlobals();
  GC_CollectAll();
  GC_Reset();
  std::exit(GameChange_AwaitFirstFrame(pid, kGameChangeFirstFrameLimitMs));
}

constexpr uint32_t kVisibleStyle = 0x10000000; // the style bit of a shown window

// This window's state for the new runner: its client size and place, the windowed
// size, the styles, the placement record, and full screen asked for again. Exclusive
// full screen is left first: the new runner takes the display over.
void HandOverWindow() {
  SharedRunnerBlock& block = *g_SharedRunnerBlock;
  block.windowWidth = block.clientWidth;
  block.windowHeight = block.clientHeight;
  block.createStyle = int32_t(uint32_t(block.currentStyle) & ~kVisibleStyle);
  uint32_t placementLength = sizeof(block.windowPlacement);
  std::memcpy(block.windowPlacement, &placementLength, sizeof placementLength);
  if (block.fullscreenWanted && !block.borderlessFullscreen) {
    DebugConsole->Output("WARNING: game_change() called while in full-screen mode! This will not transition "
                         "cleanly due to mode switching. Use of windowed/borderless full-screen is suggested "
                         "instead.");
    GR_D3D_LeaveExclusiveFullscreen();
    block.fullscreenWanted = 1;
  }
}

GameChangeExitHook g_ExitHook = ShutDownAndExit;

// The current directory followed by the argument; an absolute argument stands alone.
std::string WorkingDirectory(const char* argument) {
  if (argument && argument[0] == '/') return argument;
  char buffer[4096];
  std::string directory = getcwd(buffer, sizeof(buffer)) ? buffer : ".";
  if (argument && argument[0]) {
    if (directory.back() != '/') directory += '/';
    directory += argument;
  }
  return directory;
}

} // namespace

std::vector<std::string> GameChange_SplitParameters(const char* text) {
  std::vector<std::string> arguments;
  if (!text) return arguments;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  while (*p) {
    while (*p && *p < '!')
      ++p;
    if (!*p) break;
    std::string argument;
    bool quoted = false;
    for (; *p && (quoted || *p >= '!'); ++p) {
      if (*p == '"')
        quoted = !quoted;
      else
        argument += char(*p);
    }
    arguments.push_back(std::move(argument));
  }
  return arguments;
}

bool Game_Change(const char* executable, const char* launchParameters, const char* workingDirectory) {
  std::string path = executable && executable[0] ? executable : Process_ExecutablePath();
  std::vector<std::string> arguments{path};
  for (std::string& argument : GameChange_SplitParameters(launchParameters))
    arguments.push_back(std::move(argument));
  std::vector<char*> argv;
  for (std::string& argument : arguments)
    argv.push_back(argument.data());
  argv.push_back(nullptr);

  std::string directory = WorkingDirectory(workingDirectory);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  int error = posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
  if (SharedRunnerBlock_IsShared()) HandOverWindow();
  SharedRunnerBlock_PublishHandle();
  g_notedFrames = PresentedFrames();
  pid_t child = 0;
  if (!error) error = path.empty() ? ENOENT : posix_spawn(&child, path.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The new runner has its own copy of the environment; this one's stays clean.
  SharedRunnerBlock_ClearHandle();
  if (error) {
    DebugConsole->Output("CreateProcess() failed with error code: 0x%x\n", unsigned(error));
    return false;
  }
  g_SharedRunnerBlock->startedThreadId = uint32_t(child);
  g_ExitHook(int(child));
  return true;
}

int GameChange_AwaitFirstFrame(int pid, int timeoutMs) {
  constexpr int kPollMs = 5;
  for (int waited = 0;; waited += kPollMs) {
    if (PresentedFrames() != g_notedFrames) return 0;
    int exitCode = -1;
    int waitError = Process_Wait(pid, kPollMs, &exitCode);
    if (waitError != ETIMEDOUT) { // it ended (or is no child to wait for)
      if (PresentedFrames() != g_notedFrames) return 0;
      DebugConsole->Output("game_change(): the new runner ended before its first frame (exit code %d)\n", exitCode);
      return 1;
    }
    if (waited >= timeoutMs) {
      DebugConsole->Output("game_change(): the new runner presented no frame within %d ms\n", timeoutMs);
      return 1;
    }
  }
}

void Game_SetChangeExitHook(GameChangeExitHook hook) { g_ExitHook = hook ? hook : ShutDownAndExit; }
