// The runner's start-up settings and the command line that sets them. The settings
// are process-wide and are set by the switches before anything else runs; later
// modules read them. The argument list keeps every token of the last parse (program
// path first) for parameter_count and parameter_string.
#pragma once

#include <cstdint>
#include <string>

#include "Base/RunnerSettings.h"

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
