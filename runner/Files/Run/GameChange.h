// Replacing the running game with another run of a runner (game_change). The new
// process gets its arguments as an argument vector, never through a shell, so no text
// in the launch parameters can run a command. Main thread only.
#pragma once

#include <string>
#include <vector>

// Splits launch parameters into arguments as the runner splits its own command line:
// characters below '!' separate arguments outside double quotes, and a '"' toggles
// quoting without being kept.
std::vector<std::string> GameChange_SplitParameters(const char* text);

// Starts the executable (null or empty: this runner's own) with the launch parameters
// in the directory "current directory/workingDirectory" (the current directory when
// it is empty, the argument itself when it is absolute). The new runner inherits the
// shared runner block with this window's state. On success the exit hook runs with the
// child's id (by default: the collector lets go of everything, and the process waits
// for the new runner's first frame and exits with the wait's code) and true is
// returned when the hook comes back. On failure "CreateProcess() failed with error code: 0x%x"
// is printed and the game goes on untouched.
bool Game_Change(const char* executable, const char* launchParameters, const char* workingDirectory);

// Waits until the runner started last presents its first frame (0), or ends before
// that or lets timeoutMs pass without one (1, after a message on the debug console).
int GameChange_AwaitFirstFrame(int pid, int timeoutMs);
// The default exit hook's limit: a new runner loads its game before its first frame.
constexpr int kGameChangeFirstFrameLimitMs = 60000;

using GameChangeExitHook = void (*)(int pid);
// Null puts the default (shut down and exit) back.
void Game_SetChangeExitHook(GameChangeExitHook hook);
