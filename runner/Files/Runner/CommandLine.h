// The runner's start-up settings and the command line that sets them. The settings
// are process-wide and are set by the switches before anything else runs; later
// modules read them. The argument list keeps every token of the last parse (program
// path first) for parameter_count and parameter_string.
#pragma once

#include <cstdint>
#include <string>

// Monitor placement of the window (-monitor).
enum MonitorMode : int32_t { MONITOR_MAIN = 0, MONITOR_NUMBERED = 1, MONITOR_SPAN = 2 };

struct RunnerSettings {
  std::string commandLine;    // the process command line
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
// The settings as before any command line.
void CommandLine_ResetState();

// Debug-mode masks for the audio debug and the debug view (-debug, -audiodebug).
constexpr uint32_t kDebugMask = 0x40000002u;
constexpr uint32_t kAudioDebugMask = 0x40000010u;

// The longest argument kept (longer ones are cut; the rest of it is skipped), and the
// most tokens the argument list keeps.
constexpr int32_t kArgumentBufferSize = 4096;
constexpr int32_t kMaxArguments = 100;

// Reads the argument that starts at or after position: characters below '!' are
// skipped, then characters are copied up to one below '!' outside quotes; a '"'
// toggles quoting and is not copied. Returns the position after it and leaves the
// argument in the buffer (empty at the end), appended to the argument list.
int32_t NextArgument(int32_t position, const char* commandLine);
const char* CommandLine_CurrentArgument();

// Prints the banner on OutputConsole, resets the per-parse settings and applies every
// switch. Null applies only the defaults.
void ProcessCommandLine(const char* commandLine);

// The tokens of the last parse.
int32_t CommandLine_ArgumentCount();
const char* CommandLine_Argument(int32_t index); // null out of range
