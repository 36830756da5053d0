// The start-up sequence: from initialised runner modules to a running game with its
// first room entered. Every step prints its fixed line (StartupLog for the steps,
// OutputConsole for the game's milestones, DebugConsole for failures), then the game
// file is read, the window and graphics device made, the splash shown, every chunk
// loaded, the game prepared and started. Also the wiring of the runner's loop stages
// (RunnerLoopHooks) to the modules that run them. Main thread only.
#pragma once

#include <cstdint>

#include "Runner/RunnerEntry.h"

// Steps of modules that plug into the start-up; a null hook is a step with nothing
// to do yet (it still logs its line and keeps its place in the order).
struct StartupHooks {
  // Registers the native game code's tables (null: all of it, GameCode_Register); a
  // test binary, which links many small games, registers the one it runs.
  void (*registerGameCode)() = nullptr;
  // Graphics_Init's texture set-up after the device exists.
  void (*initTilesetTextures)() = nullptr;
  void (*initSpriteTextures)() = nullptr;
  void (*finishTextures)() = nullptr;
  void (*resetBreakpoints)() = nullptr; // "VM Init"
  void (*wallpaperLink)() = nullptr;    // live-wallpaper mode only
  void (*queueAudioStatus)() = nullptr; // the "audio_system_status" event after Run_Start
  // The skeletal-animation runtime's load errors: the count (0: none) and the last text.
  int32_t (*animationErrors)(const char** lastError) = nullptr;

  // PrepareGame. The prepare steps answer false on failure.
  void (*audioInit)() = nullptr; // audio and gamepads
  bool (*scriptPrepare)() = nullptr;
  bool (*timelinePrepare)() = nullptr;
  bool (*sequencesPrepare)() = nullptr;
  void (*saveRenderStates)() = nullptr;

  // Game_Prepare: the run-state globals (score 0, lives -1, transition_kind 0,
  // cursor_sprite -1, the cursor's drawn-frame counter 0), the window cursor (true:
  // the default arrow, false: none) and the samplers' interpolation from the game's
  // setting.
  void (*resetGameGlobals)() = nullptr;
  void (*setWindowCursor)(bool arrow) = nullptr;
  void (*applyInterpolation)() = nullptr;

  // Run_Start: the profiler, started with the -profiledump file and interval.
  void (*startProfiler)(const char* file, int32_t seconds) = nullptr;

  // StartGame.
  void (*restoreRenderStates)() = nullptr; // restore, then save
  bool (*extensionsInit)() = nullptr;      // false stops the game before any room
  void (*reportMemory)() = nullptr; // the memory manager's usage to its hook
};
void Startup_SetHooks(const StartupHooks& hooks);
const StartupHooks& Startup_GetHooks();

// The whole start-up; script exceptions go to the uncaught-exception handling. Leaves
// g_Running clear when the game never runs (no graphics, bad data, a failed
// preparation or an end requested before the first room).
void StartRunner();

// Makes the graphics device for the main window; false when it cannot be made.
bool Graphics_Init();

// Whether "splash.png" is in the game's folder.
bool Splash_Available();
// Draws splash frame n (0 to 4; from frame 1 on it then holds the frame 500 ms);
// -1 releases the splash.
void Splash_DrawFrame(int32_t frame);
// The rectangle the splash covers in a W x H window for a w x h image: letterboxed
// to keep the image's aspect ratio, centred.
struct SplashRect {
  float left, top, right, bottom;
};
SplashRect Splash_Letterbox(float windowWidth, float windowHeight, float imageWidth, float imageHeight);
constexpr int32_t kSplashFrames = 5;
constexpr int32_t kSplashHoldMs = 500;

// Audio, Game_Prepare, then every prepare step; a failed step is shown in a message
// box and answers false.
bool PrepareGame();
// Per-game settings and run state back to the game's starting values.
void Game_Prepare();
// Starts the game when it is not running yet, resets the frame timing and prints the
// "Entering main loop." banner.
void Run_Start();
// Builds the per-game tables and enters the first room (or the room asked for).
// false when the extensions fail to initialise.
bool StartGame(bool restarting);

// The wall-clock time (seconds) the last start-up began reading the game.
extern int64_t g_StartWallClock;

// The runner's loop stages: module set-up (the system event source unless headless),
// StartRunner, the frame driver, the end of the game and the shut-down, plus the
// restart of a running game. Main.cpp installs them.
RunnerLoopHooks StartRunner_LoopHooks();
void StartRunner_InstallLoopHooks();
// The shut-down of the modules this wiring knows, and the per-run resets of the
// restart path (caches that point into the released object container).
void StartRunner_Shutdown();
void StartRunner_ResetRunGlobals();
