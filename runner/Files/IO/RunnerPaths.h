// The runner's paths: its executable, the default game file beside it, the game's
// folder, the save area under the per-user data folder, and the move of files named
// with '@' into sub-folders of the game's folder. Main thread only.
#pragma once

#include <cstdint>
#include <string>

// Windows file attribute bits, as the runner's tables use them.
constexpr uint32_t FILE_ATTRIBUTE_READONLY = 0x1;
constexpr uint32_t FILE_ATTRIBUTE_HIDDEN = 0x2;
constexpr uint32_t FILE_ATTRIBUTE_SYSTEM = 0x4;
constexpr uint32_t FILE_ATTRIBUTE_DIRECTORY = 0x10;
// Entries with any of these are never moved by AtFiles_MoveIntoFolders.
constexpr uint32_t kAtFilesSkipMask = 0x17;
constexpr int32_t kAtFileNameLimit = 2048;

// The executable's path, computed once.
const char* Runner_GetExecutablePath();
// "data.win" in the executable's folder when that file opens for reading, else "".
const char* Runner_DefaultGamePath();

// The game file's folder with its final separator (empty when the path has none), set
// once per run from the path the game was loaded from.
extern std::string g_WorkingDirectory;

// The game file's folder with a trailing '/', computed once per run from
// g_RunnerSettings.gamePath; "./" for a path without a folder, "" while no game file
// is known.
const char* Game_GetDirectory();

// The game's name from its header; the save area is made from it.
void SaveArea_SetGameName(const char* name);
const char* SaveArea_GetGameName();
// The save-area prefix "<data home>/<game name>/", computed once when the game has a
// name (printed as "SavePrePend = ..." on StartupLog); "" before that.
const char* SaveArea_GetPrefix();
// Called each time the prefix becomes known (the crash report's folder follows it).
// Process wiring, not run state: kept across runs.
void SaveArea_SetPrefixListener(void (*listener)());
// Forgets the prefix and the game's name (a new game computes its own).
void SaveArea_Reset();
// Forgets the game folder (at the end of a run).
void RunnerPaths_ResetRun();

// Moves each file of the folder whose name is folder names and a file name joined by
// '@' ("gfx@ui@button.png") into those sub-folders ("gfx/ui/button.png"), creating
// them. Read-only, hidden, special entries and folders stay, and so does a name with
// an empty, "." or ".." part, one longer than the limit, or one whose target exists.
// Returns the number of files moved.
int32_t AtFiles_MoveIntoFolders(const char* folder);
