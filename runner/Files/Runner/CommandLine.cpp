// Command-line tokenizer and switch table. Each switch is compared whole and
// case-sensitively; one that takes values consumes the next arguments; anything that
// is no switch is skipped.
#include "Runner/CommandLine.h"

#include <cstdlib>
#include <cstring>

#include "Base/Timing.h"
#include "Code/Exception.h"
#include "Debug/Console.h"


namespace {

char g_argument[kArgumentBufferSize];

bool Below(char c) { return static_cast<unsigned char>(c) < '!'; }

// Reads one argument into the buffer; false (and an empty buffer) at the end.
bool ReadArgument(const char* line, int32_t* position) {
  int32_t p = *position;
  g_argument[0] = 0;
  if (!line) return false;
  while (line[p] && Below(line[p]))
    ++p;
  if (!line[p]) {
    *position = p;
    return false;
  }
  int32_t n = 0;
  bool quoted = false;
  for (; line[p] && (quoted || !Below(line[p])); ++p) {
    if (line[p] == '"') {
      quoted = !quoted;
      continue;
    }
    if (n < kArgumentBufferSize - 1) g_argument[n++] = line[p];
  }
  g_argument[n] = 0;
  *position = p;
  if (int32_t(g_RunnerSettings.arguments.size()) < kMaxArguments) g_RunnerSettings.arguments.push_back(g_argument);
  return true;
}

using Apply = void (*)(RunnerSettings& s, const char* const* values);

struct Switch {
  const char* name;
  int32_t values; // arguments consumed after the switch
  Apply apply;    // null: accepted with no further effect
};

const Switch kSwitches[] = {
    {"-debug", 0,
     [](RunnerSettings& s, const char* const*) {
       // A known game file (beside the runner or from -game) keeps debug mode off.
       if (!s.gamePath.empty()) return;
       s.debug = true;
       s.audioDebugMask = kDebugMask;
       s.debugViewMask = kDebugMask;
     }},
    {"-trace", 0, [](RunnerSettings& s, const char* const*) { s.trace = true; }},
    {"-ext", 0, [](RunnerSettings& s, const char* const*) { s.skipExtensions = true; }},
    {"-noerrors", 0, [](RunnerSettings& s, const char* const*) { s.noErrors = true; }},
    {"-oldexec", 0, [](RunnerSettings& s, const char* const*) { s.executeCode = false; }},
    {"-noaudio", 0, [](RunnerSettings& s, const char* const*) { s.noAudio = true; }},
    {"-inawindow", 0, [](RunnerSettings& s, const char* const*) { s.inAWindow = true; }},
    {"-minidump", 0, [](RunnerSettings& s, const char* const*) { s.crashHandling = true; }},
    {"-fullminidump", 0,
     [](RunnerSettings& s, const char* const*) {
       s.crashHandling = true;
       s.fullMinidump = true;
     }},
    {"-outputdebugstring", 0, [](RunnerSettings& s, const char* const*) { s.outputDebugString = true; }},
    {"-minidumpdir", 1, [](RunnerSettings& s, const char* const* v) { s.minidumpFolder = v[0]; }},
    {"-game", 1, [](RunnerSettings& s, const char* const* v) { s.gamePath = v[0]; }},
    {"-exit", 1, [](RunnerSettings& s, const char* const* v) { s.returnGamePath = v[0]; }},
    {"-dir", 1, nullptr},
    {"-kxdebugpath", 1, nullptr},
    {"-record", 1,
     [](RunnerSettings& s, const char* const* v) {
       s.recordFile = v[0];
       s.record = true;
     }},
    {"-playback", 1,
     [](RunnerSettings& s, const char* const* v) {
       s.playbackFile = v[0];
       s.playback = true;
     }},
    {"-steam", 0, [](RunnerSettings& s, const char* const*) { s.steam = true; }},
    {"-vmtrace", 0, nullptr},
    {"-software", 0, nullptr},
    {"-intel", 0, nullptr},
    {"-vanillaGFX", 0, nullptr},
    {"-compresstextures", 0, nullptr},
    {"-runTest", 0, nullptr},
    {"-nosteamrestart", 0, nullptr},
    {"-audiodebug", 0, [](RunnerSettings& s, const char* const*) { s.audioDebugMask |= kAudioDebugMask; }},
    {"-networkdebug", 0, [](RunnerSettings& s, const char* const*) { s.networkDebug = true; }},
    {"-output", 1,
     [](RunnerSettings& s, const char* const* v) {
       s.outputFile = v[0];
       Console_SetOutputFile(v[0]);
     }},
    {"-debugoutput", 1,
     [](RunnerSettings& s, const char* const* v) {
       s.debugOutputFile = v[0];
       Console_SetDebugOutputFile(v[0]);
     }},
    {"-headless", 0,
     [](RunnerSettings& s, const char* const*) {
       s.headless = true;
       s.crashHandling = true;
       s.fullMinidump = false;
     }},
    {"-profiledump", 2,
     [](RunnerSettings& s, const char* const* v) {
       s.profileDumpFile = v[0];
       s.profileDumpSeconds = std::atoi(v[1]);
     }},
    {"-sleepmargin", 1,
     [](RunnerSettings& s, const char* const* v) {
       g_SleepMargin.store(std::atoi(v[0]));
       s.sleepMarginGiven = true;
     }},
    {"-multivb", 0,
     [](RunnerSettings& s, const char* const*) {
       s.vertexBufferChoice = 1;
       s.vertexBufferGiven = true;
     }},
    {"-novb", 0,
     [](RunnerSettings& s, const char* const*) {
       s.vertexBufferChoice = 2;
       s.vertexBufferGiven = true;
     }},
    {"-manualvsync", 0,
     [](RunnerSettings& s, const char* const*) {
       s.manualVsync = true;
       s.manualVsyncGiven = true;
     }},
    {"-nodirectinput", 0, [](RunnerSettings& s, const char* const*) { s.noDirectInput = true; }},
    {"-wallpaper", 0, [](RunnerSettings& s, const char* const*) { s.wallpaper = true; }},
    {"-jsonErrors", 0,
     [](RunnerSettings& s, const char* const*) {
       s.jsonErrors = true;
       g_JsonErrors = true;
     }},
    {"-monitor", 1,
     [](RunnerSettings& s, const char* const* v) {
       if (std::strcmp(v[0], "main") == 0) {
         s.monitorMode = MONITOR_MAIN;
       } else if (std::strcmp(v[0], "span") == 0) {
         s.monitorMode = MONITOR_SPAN;
       } else {
         s.monitorMode = MONITOR_NUMBERED;
         s.monitorIndex = std::atoi(v[0]);
       }
     }},
    {"-normalprocesspriority", 0, [](RunnerSettings& s, const char* const*) { s.highPriority = false; }},
};

const Switch* FindSwitch(const char* argument) {
  for (const Switch& s : kSwitches)
    if (std::strcmp(s.name, argument) == 0) return &s;
  return nullptr;
}

} // namespace

int32_t NextArgument(int32_t position, const char* commandLine) {
  ReadArgument(commandLine, &position);
  return position;
}

const char* CommandLine_CurrentArgument() { return g_argument; }

void ProcessCommandLine(const char* commandLine) {
  OutputConsole->Output("\n***************************************\n *     Hearthmill v%d.%d.%d.%d    *\n"
                        "***************************************\n",
                        2026, 0, 0, 23);
  RunnerSettings& s = g_RunnerSettings;
  s.executeCode = true;
  s.debug = false;
  s.skipExtensions = false;
  s.record = false;
  s.playback = false;
  s.noAudio = false;
  s.inAWindow = false;
  s.audioDebugMask = 0;

  g_RunnerSettings.arguments.clear();
  int32_t position = 0;
  while (ReadArgument(commandLine, &position)) {
    const Switch* sw = FindSwitch(g_argument);
    if (!sw) continue;
    std::string values[2];
    const char* texts[2] = {"", ""};
    bool complete = true;
    for (int32_t i = 0; i < sw->values; ++i) {
      // A switch at the end of the line whose value is missing changes nothing.
      if (!ReadArgument(commandLine, &position)) {
        complete = false;
        break;
      }
      values[i] = g_argument;
      texts[i] = values[i].c_str();
    }
    if (complete && sw->apply) sw->apply(s, texts);
  }
}

int32_t CommandLine_ArgumentCount() { return int32_t(g_RunnerSettings.arguments.size()); }

const char* CommandLine_Argument(int32_t index) {
  return index >= 0 && index < CommandLine_ArgumentCount() ? g_RunnerSettings.arguments[size_t(index)].c_str()
                                                            : nullptr;
}

void CommandLine_ResetState() { g_RunnerSettings = RunnerSettings{}; }
