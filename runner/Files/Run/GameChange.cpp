// game_change's process start. The current game is shut down only once the new one is
// running: a start that fails leaves this game exactly as it was, so it can go on.
#include "Run/GameChange.h"

#include <spawn.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "Debug/Console.h"
#include "Object/GC.h"
#include "platform/process/Process.h"

extern char** environ;

namespace {

void ShutDownAndExit(int) {
  GC_ReleaseGlobals();
  GC_CollectAll();
  GC_Reset();
  std::exit(0);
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
  pid_t child = 0;
  if (!error) error = path.empty() ? ENOENT : posix_spawn(&child, path.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error) {
    DebugConsole->Output("CreateProcess() failed with error code: 0x%x\n", unsigned(error));
    return false;
  }
  g_ExitHook(int(child));
  return true;
}

void Game_SetChangeExitHook(GameChangeExitHook hook) { g_ExitHook = hook ? hook : ShutDownAndExit; }
