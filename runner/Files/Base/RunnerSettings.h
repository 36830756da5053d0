// The runner's start-up settings as the command line sets them, for every module to
// read. The settings are process-wide and are set by the switches before anything else
// runs (Runner/CommandLine); nothing else writes them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Monitor placement of the window (-monitor).
enum MonitorMode : int32_t { MONITOR_MAIN = 0, MONITOR_NUMBERED = 1, MONITOR_SPAN = 2 };

struct RunnerSettings {
  std::string commandLine;    // the process command line
  // The tokens of the last parse, program path first (parameter_count and
  // parameter_string read them).
  std::vector<std::string> arguments;
  std::string gamePath;       // the game file (full path once the entry resolved it)
  std::string returnGamePath; // -exit: the game to start after this one
  std::string minidumpFolder; // -minidumpdir: where crash reports go ("" = save area)
  bool crashHandling = false; // -minidump, -fullminidump, -headless
  bool fullMinidump = false;
  bool headless = false;
  bool highPriority = true;      // -normalprocesspriority clears it
  bool sleepMarginGiven = false; // -sleepmargin set the clock's g_SleepMargin
  bool executeCode = true;       // -oldexec clears it
  std::string outputFile, debugOutputFile;
  std::string recordFile, playbackFile;
  bool record = false, playback = false;
  std::string profileDumpFile;
  int32_t profileDumpSeconds = 0;
  int32_t monitorMode = MONITOR_MAIN;
  int32_t monitorIndex = -1;

  bool debug = false;
  uint32_t audioDebugMask = 0;
  uint32_t debugViewMask = 0;
  bool trace = false;          // -trace
  bool skipExtensions = false; // -ext
  bool noErrors = false;       // -noerrors
  bool noAudio = false;
  bool inAWindow = false;
  bool outputDebugString = false;
  bool steam = false;
  bool networkDebug = false;
  bool noDirectInput = false;
  bool wallpaper = false;
  bool jsonErrors = false;
  // -multivb / -novb and -manualvsync: stored and marked as given so that the options
  // file leaves them alone.
  int32_t vertexBufferChoice = 0; // 0 none given, 1 -multivb, 2 -novb
  bool vertexBufferGiven = false;
  bool manualVsync = false;
  bool manualVsyncGiven = false;
};

extern RunnerSettings g_RunnerSettings;
