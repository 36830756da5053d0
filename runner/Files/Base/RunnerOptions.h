// The runner's options as the game file (OPTN) and options.ini set them, for every
// module to read. The options loader (Runner/Options) fills and resets them; nothing
// else writes them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// OPTN option-flag bits.
enum RunnerOptionBit : uint32_t {
  OPTN_FULLSCREEN = 0,
  OPTN_SHOW_CURSOR = 4,
  OPTN_FULLSCREEN_SWITCHING = 9,
  OPTN_PAUSE_WHEN_INACTIVE = 15,
  OPTN_EVERY_ERROR_FATAL = 21,
  OPTN_COLLISION_COMPATIBILITY = 27,
  OPTN_UNCONFINED_FILES = 28,
  OPTN_ARRAY_COPY_ON_WRITE = 29,
  OPTN_JSON_LENIENT = 30,      // clear: the JSON reader is strict
  OPTN_LENIENT_NUMBERS = 31,   // clear: strict text-to-number parsing
  OPTN_METHOD_OTHER_KEPT = 32, // clear: a called method value gets the caller's self as other
  OPTN_AUDIO_NO_THROW = 33,    // clear: the audio module raises errors
  OPTN_INSTANCE_OPTION = 34,
  OPTN_DRAW_OFFSETS = 35, // clear: both drawing offsets are 0
  OPTN_CURSOR_POLLING = 36,
};

struct RunnerOptions {
  uint64_t flags = 0;      // the flag word as taken (bit 0 and bit 28 as adjusted)
  bool fullScreen = false; // bit 0
  bool keptBit1 = false, keptBit2 = false, keptBit3 = false, keptBit5 = false;
  bool showCursor = true;          // bit 4
  bool fullScreenSwitching = true; // bit 9: Alt+Enter
  bool pauseWhenInactive = false;  // bit 15
  bool keptBit20 = false, keptBit22 = false;
  bool everyErrorFatal = false;                 // bit 21 (also g_ErrorOptions.everyErrorFatal)
  bool collisionCompatibility = false;          // bit 27 (also g_CollisionCompatibility)
  bool unconfinedFiles = false;                 // bit 28, never in live-wallpaper mode
  bool arrayCopyOnWrite = false;                // bit 29 (also g_ArrayCopyOnWrite)
  bool jsonStrictParsing = true;                // bit 30 clear
  bool strictNumberParse = true;                // bit 31 clear (also g_StrictNumberParse)
  bool methodOtherIsCaller = true;              // bit 32 clear (also g_MethodOtherIsCaller)
  bool audioThrowOnError = true;                // bit 33 clear
  bool instanceOption = false;                  // bit 34
  float drawOffsetX = 1.0f, drawOffsetY = 1.0f; // 0 when bit 35 is clear
  bool cursorPolling = false;                   // bit 36
  bool deprecatedFunctionsAllowed = true;       // no option clears it

  uint32_t windowColour = 0xFFFFFF;
  uint32_t drawColour = 0xFFFFFF; // "@@DrawColour": current and default
  uint32_t defaultDrawColour = 0xFFFFFF;
  int32_t versionMajor = 0, versionMinor = 0, versionBuild = 0, versionRevision = 0;
  // Every other constant, as copied {name, value} rows.
  std::vector<std::string> constantNames;
  std::vector<std::string> constantValues;

  // options.ini (its vertex-buffer, vertical-sync, sleep-margin, Debug and Trace keys
  // set the same settings as their switches, in g_RunnerSettings and g_SleepMargin).
  bool orientLandscape = true, orientLandscapeFlipped = true;
  bool orientPortrait = true, orientPortraitFlipped = true;
};
extern RunnerOptions g_RunnerOptions;
