// The game data file: finding and reading it whole, the side files beside it
// (options.ini, the .kxdebug symbols), the FORM container and its two chunk passes (a
// header pass before the window exists, the main pass after the graphics device
// exists) with the dispatch of every chunk to its loader. The image stays in memory
// for the whole run and loaders keep pointers into it; every offset read from it is
// checked against its size before use. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Base/DataReader.h"
#include "Base/GameHeader.h"

// The loaded image: null and 0 until a file (or a test's bytes) is taken.
uint8_t* GameData_Image();
uint32_t GameData_Size();

// The string table of STRG: count and offsets into the image (each names a u32
// length followed by the text and its NUL); 0 means no string.
extern uint32_t g_StringCount;
extern const uint32_t* g_StringTable;
// FEAT: the feature names.
extern std::vector<const char*> g_FeatureNames;
// Whether the file carries a CODE chunk (the native code replaces its bytecode).
extern bool g_GameHasCodeChunk;

// Sets g_WorkingDirectory (IO/RunnerPaths.h) from the game file's path.
void WorkingDirectory_Init(const char* gamePath);

// The open-file dialog: a UTF-8 path, or "" when cancelled or when there is none.
std::string GameFile_ChooseDialog();

// Finds the game file (g_RunnerSettings.gamePath, else the dialog), takes the native
// game's link record, applies options.ini beside it, reads the .kxdebug symbols and
// reads the file whole. Without a game file or its data it ends the process with
// code 1 through the exit path (Exception_SetExitHook); returns true once data is read.
bool RunnerLoadGame();

// The header pass over the loaded image: the size check, STRG, CODE, VARI and the
// general information (registering the built-ins once per run). False, after a
// report, when the container's length is not the file size minus 8 or a chunk does
// not lie inside the file; the main pass then processes no chunks.
bool LoadGameDataHeader(uint8_t* data, uint32_t size);
// Prints "LoadGameData()\n" and runs the main pass over the image RunnerLoadGame read.
bool LoadGameData();
// The main pass: resets the modules the loaders fill, makes the global object, binds
// the native game's variables, dispatches every chunk and binds the native game's
// functions. False when the container is bad, an unknown chunk was met or a loader
// reported bad data (each reported as it is met); loading goes on after an unknown
// chunk so every problem is listed. May be called again for another image (the
// previous state is reset first).
bool ProcessGameDataChunks(uint8_t* data, uint32_t size);

// Loaders of this module (each given its chunk inside the image).
bool GEN8_Load(const GameDataChunk& chunk);
bool VARI_Load(const GameDataChunk& chunk);
bool FUNC_Load(const GameDataChunk& chunk);

// The debug entry of a code entry from the .kxdebug file (its offset inside that
// file's image), or null when there is none.
const uint8_t* DebugInfo_Get(int32_t codeIndex);

// Forgets the image (freeing one this module read), the string table, the header
// and the kept chunk lists. Shutdown and tests.
void GameData_Free();

// Tests and the fuzz target: the most recent loader error text ("" when none).
const char* GameData_LastError();
