// Runner options: the OPTN reader, options.ini and the reset before the main pass.
// The flag bits map to settings through one table; settings that other modules own
// are copied to them whenever the options change, so a module never reads a stale
// value between a reset and a load.
#include "Runner/Options.h"

#include <cstdlib>
#include <cstring>

#include "Base/IniFile.h"
#include "Base/Timing.h"
#include "Code/Conversions.h"
#include "Code/Exception.h"
#include "Code/Method.h"
#include "Code/RValue.h"
#include "Debug/Error.h"
#include "Object/Instance.h"
#include "Runner/CommandLine.h"


namespace {

PreGraphicsInitHook g_preGraphicsInit = nullptr;

// One flag bit and the setting it feeds; inverted settings are on when the bit is clear.
struct FlagSetting {
  uint32_t bit;
  bool RunnerOptions::*setting;
  bool inverted;
};

const FlagSetting kFlagSettings[] = {
    {OPTN_FULLSCREEN, &RunnerOptions::fullScreen, false},
    {1, &RunnerOptions::keptBit1, false},
    {2, &RunnerOptions::keptBit2, false},
    {3, &RunnerOptions::keptBit3, false},
    {OPTN_SHOW_CURSOR, &RunnerOptions::showCursor, false},
    {5, &RunnerOptions::keptBit5, false},
    {OPTN_FULLSCREEN_SWITCHING, &RunnerOptions::fullScreenSwitching, false},
    {OPTN_PAUSE_WHEN_INACTIVE, &RunnerOptions::pauseWhenInactive, false},
    {20, &RunnerOptions::keptBit20, false},
    {OPTN_EVERY_ERROR_FATAL, &RunnerOptions::everyErrorFatal, false},
    {22, &RunnerOptions::keptBit22, false},
    {OPTN_COLLISION_COMPATIBILITY, &RunnerOptions::collisionCompatibility, false},
    {OPTN_UNCONFINED_FILES, &RunnerOptions::unconfinedFiles, false},
    {OPTN_ARRAY_COPY_ON_WRITE, &RunnerOptions::arrayCopyOnWrite, false},
    {OPTN_JSON_LENIENT, &RunnerOptions::jsonStrictParsing, true},
    {OPTN_LENIENT_NUMBERS, &RunnerOptions::strictNumberParse, true},
    {OPTN_METHOD_OTHER_KEPT, &RunnerOptions::methodOtherIsCaller, true},
    {OPTN_AUDIO_NO_THROW, &RunnerOptions::audioThrowOnError, true},
    {OPTN_INSTANCE_OPTION, &RunnerOptions::instanceOption, false},
    {OPTN_CURSOR_POLLING, &RunnerOptions::cursorPolling, false},
};

// Copies the settings other modules own to them.
void Publish() {
  const RunnerOptions& o = g_RunnerOptions;
  g_ArrayCopyOnWrite = o.arrayCopyOnWrite;
  g_StrictNumberParse = o.strictNumberParse;
  g_MethodOtherIsCaller = o.methodOtherIsCaller;
  g_CollisionCompatibility = o.collisionCompatibility;
  g_ErrorOptions.everyErrorFatal = o.everyErrorFatal;
}

int32_t IniInt(const IniFile& ini, const char* section, const char* key, bool* found) {
  const IniKey* k = ini.GetValue(section, key);
  *found = k != nullptr;
  return k ? std::atoi(k->value.c_str()) : 0;
}

// An orientation key: "True..." is on; the portrait-flipped key reads "False" as off,
// the others read any longer value as off; otherwise the number decides.
void ReadOrientation(const IniFile& ini, const char* key, bool longIsOff, bool* setting) {
  const IniKey* k = ini.GetValue("DEFAULT", key);
  if (!k) return;
  const std::string& v = k->value;
  if (v.compare(0, 4, "True") == 0)
    *setting = true;
  else if (longIsOff ? v.size() > 5 : v == "False")
    *setting = false;
  else
    *setting = std::atoi(v.c_str()) != 0;
}

} // namespace

void Options_Reset() {
  RunnerOptions& o = g_RunnerOptions;
  // options.ini was applied before the main pass and stays; everything the OPTN
  // chunk sets goes back to its default, so a game without the chunk (or after
  // another game in the same process) starts from the same settings.
  RunnerOptions fresh;
  fresh.orientLandscape = o.orientLandscape;
  fresh.orientLandscapeFlipped = o.orientLandscapeFlipped;
  fresh.orientPortrait = o.orientPortrait;
  fresh.orientPortraitFlipped = o.orientPortraitFlipped;
  o = std::move(fresh);
  g_ErrorOptions.showErrorBoxes = true; // also undoes -noerrors
  Publish();
}

bool OPTN_Load(const GameDataChunk& chunk) {
  DataReader reader(chunk);
  RunnerOptions& o = g_RunnerOptions;
  int32_t marker = reader.I32();
  if (!reader.Ok()) {
    Error_ReportText(reader.Error());
    return false;
  }
  if (marker >= 0) {
    // The older layout is not read; only the constants go.
    o.constantNames.clear();
    o.constantValues.clear();
    return true;
  }
  if (reader.I32() != 2) return false;

  uint32_t base = chunk.offset;
  uint64_t flags = reader.U64At(base + 8);
  uint32_t colour = reader.U32At(base + 20);
  reader.Seek(base + 60);
  uint32_t count = reader.Count(8);
  struct Constant {
    const char* name;
    const char* value;
  };
  std::vector<Constant> constants;
  for (uint32_t i = 0; i < count && reader.Ok(); ++i) {
    const char* name = reader.StringAt(reader.U32());
    const char* value = reader.StringAt(reader.U32());
    constants.push_back(Constant{name ? name : "", value ? value : ""});
  }
  if (!reader.Ok()) {
    // Nothing of a chunk that does not fit the file is taken.
    Error_ReportText(reader.Error());
    return false;
  }

  if (g_RunnerSettings.inAWindow) flags &= ~(1ull << OPTN_FULLSCREEN);
  if (g_RunnerSettings.wallpaper) flags &= ~(1ull << OPTN_UNCONFINED_FILES);
  o.flags = flags;
  for (const FlagSetting& f : kFlagSettings)
    o.*f.setting = ((flags >> f.bit) & 1) != f.inverted;
  if (!((flags >> OPTN_DRAW_OFFSETS) & 1)) o.drawOffsetX = o.drawOffsetY = 0.0f;
  o.windowColour = colour;

  o.constantNames.clear();
  o.constantValues.clear();
  for (const Constant& c : constants) {
    if (std::strcmp(c.name, "@@SleepMargin") == 0) {
      g_SleepMargin.store(std::atoi(c.value));
    } else if (std::strcmp(c.name, "@@DrawColour") == 0) {
      o.drawColour = o.defaultDrawColour = uint32_t(std::strtoul(c.value, nullptr, 0));
    } else if (std::strcmp(c.name, "@@VersionMajor") == 0) {
      o.versionMajor = std::atoi(c.value);
    } else if (std::strcmp(c.name, "@@VersionMinor") == 0) {
      o.versionMinor = std::atoi(c.value);
    } else if (std::strcmp(c.name, "@@VersionBuild") == 0) {
      o.versionBuild = std::atoi(c.value);
    } else if (std::strcmp(c.name, "@@VersionRevision") == 0) {
      o.versionRevision = std::atoi(c.value);
    } else {
      o.constantNames.emplace_back(c.name);
      o.constantValues.emplace_back(c.value);
    }
  }
  Publish();
  return true;
}

void Options_ApplyIni(const IniFile* ini) {
  if (!ini) return;
  RunnerSettings& s = g_RunnerSettings;

  for (const IniSection* section : ini->Sections()) {
    const IniKey* file = ini->GetValue(section->name.c_str(), "PreGraphicsInitFile");
    if (!file || !g_preGraphicsInit) continue;
    const IniKey* arg = ini->GetValue(section->name.c_str(), "PreGraphicsInitArg");
    g_preGraphicsInit(file->value.c_str(), arg ? arg->value.c_str() : "");
  }

  bool found;
  if (!s.vertexBufferGiven) {
    int32_t method = IniInt(*ini, "Windows", "VertexBufferMethod", &found);
    if (found && method >= 0 && method <= 2) s.vertexBufferChoice = method;
  }
  if (!s.manualVsyncGiven) {
    if (IniInt(*ini, "Windows", "AlternateSyncMethod", &found) != 0) s.manualVsync = true;
  }
  if (!s.sleepMarginGiven) {
    int32_t margin = IniInt(*ini, "Windows", "SleepMargin", &found);
    if (found) g_SleepMargin.store(margin < 0 ? 0 : margin);
  }

  RunnerOptions& o = g_RunnerOptions;
  ReadOrientation(*ini, "OrientLandscape", true, &o.orientLandscape);
  ReadOrientation(*ini, "OrientLandscapeFlipped", true, &o.orientLandscapeFlipped);
  ReadOrientation(*ini, "OrientPortrait", true, &o.orientPortrait);
  ReadOrientation(*ini, "OrientPortraitFlipped", false, &o.orientPortraitFlipped);

  int32_t debug = IniInt(*ini, "DEFAULT", "Debug", &found);
  if (found) {
    s.debug = debug != 0;
    if (s.debug) s.audioDebugMask = kDebugMask;
  }
  int32_t trace = IniInt(*ini, "DEFAULT", "Trace", &found);
  if (found) s.trace = trace != 0;
}

const char* Options_FindConstant(const char* name) {
  const RunnerOptions& o = g_RunnerOptions;
  for (size_t i = 0; name && i < o.constantNames.size(); ++i)
    if (o.constantNames[i] == name) return o.constantValues[i].c_str();
  return nullptr;
}

PreGraphicsInitHook Options_SetPreGraphicsInitHook(PreGraphicsInitHook hook) {
  PreGraphicsInitHook previous = g_preGraphicsInit;
  g_preGraphicsInit = hook;
  return previous;
}

void Options_ResetState() {
  g_RunnerOptions = RunnerOptions{}; // options.ini's orientations too
  Options_Reset();
  g_preGraphicsInit = nullptr;
}
