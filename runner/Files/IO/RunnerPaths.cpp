// Runner paths and the '@' file move. The move is confined to the game's own folder:
// only plain files directly in it are considered, and no part of a new name can step
// out of it.
#include "IO/RunnerPaths.h"

#include <cstring>
#include <string>
#include <vector>

#include "Debug/Console.h"
#include "Base/RunnerSettings.h"
#include "platform/files/Files.h"
#include "platform/process/Process.h"

std::string g_WorkingDirectory;

namespace {

std::string g_executablePath;
bool g_executableKnown = false;
std::string g_defaultGamePath;
std::string g_gameDirectory;
std::string g_gameName;
std::string g_savePrefix;
void (*g_prefixListener)() = nullptr;

uint32_t AttributesOf(const FolderEntry& entry) {
  uint32_t attributes = 0;
  if (entry.readOnly) attributes |= FILE_ATTRIBUTE_READONLY;
  if (entry.hidden) attributes |= FILE_ATTRIBUTE_HIDDEN;
  if (entry.special) attributes |= FILE_ATTRIBUTE_SYSTEM;
  if (entry.folder) attributes |= FILE_ATTRIBUTE_DIRECTORY;
  return attributes;
}

// Splits "a@b@file" into its parts; false when a part is empty, "." or "..", which
// would name the folder itself or one above it.
bool SplitAtName(const std::string& name, std::vector<std::string>* parts) {
  parts->clear();
  size_t start = 0;
  for (;;) {
    size_t at = name.find('@', start);
    std::string part = name.substr(start, at == std::string::npos ? std::string::npos : at - start);
    if (part.empty() || part == "." || part == "..") return false;
    parts->push_back(std::move(part));
    if (at == std::string::npos) return true;
    start = at + 1;
  }
}

} // namespace

const char* Runner_GetExecutablePath() {
  if (!g_executableKnown) {
    g_executablePath = Process_ExecutablePath();
    g_executableKnown = true;
  }
  return g_executablePath.c_str();
}

const char* Runner_DefaultGamePath() {
  std::string folder = Files_FolderOf(Runner_GetExecutablePath());
  g_defaultGamePath.clear();
  if (!folder.empty()) {
    std::string path = folder + "data.win";
    if (Files_CanRead(path.c_str())) g_defaultGamePath = path;
  }
  return g_defaultGamePath.c_str();
}

const char* Game_GetDirectory() {
  if (g_gameDirectory.empty() && !g_RunnerSettings.gamePath.empty()) {
    g_gameDirectory = Files_FolderOf(g_RunnerSettings.gamePath.c_str());
    if (g_gameDirectory.empty()) g_gameDirectory = "./";
  }
  return g_gameDirectory.c_str();
}

void SaveArea_SetGameName(const char* name) { g_gameName = name ? name : ""; }
const char* SaveArea_GetGameName() { return g_gameName.c_str(); }

void SaveArea_SetPrefixListener(void (*listener)()) { g_prefixListener = listener; }

const char* SaveArea_GetPrefix() {
  if (!g_savePrefix.empty() || g_gameName.empty()) return g_savePrefix.c_str();
  std::string prefix = Files_SaveAreaFolder(g_gameName.c_str());
  if (prefix.empty()) return g_savePrefix.c_str();
  g_savePrefix = prefix;
  StartupLog->Output("SavePrePend = %s\n", g_savePrefix.c_str());
  if (g_prefixListener) g_prefixListener();
  return g_savePrefix.c_str();
}

void SaveArea_Reset() {
  g_savePrefix.clear();
  g_gameName.clear();
}

void RunnerPaths_ResetRun() { g_gameDirectory.clear(); }

int32_t AtFiles_MoveIntoFolders(const char* folder) {
  if (!folder || !folder[0]) return 0;
  std::string base(folder);
  if (base.back() != '/') base += '/';
  std::vector<FolderEntry> entries;
  if (Files_ListFolder(base.c_str(), &entries) != 0) return 0;

  int32_t moved = 0;
  std::vector<std::string> parts;
  for (const FolderEntry& entry : entries) {
    if (AttributesOf(entry) & kAtFilesSkipMask) continue;
    if (entry.name.find('@') == std::string::npos) continue;
    if (entry.name.size() > size_t(kAtFileNameLimit)) continue;
    if (!SplitAtName(entry.name, &parts)) continue;
    // Each '@' names one more folder level below the game's folder.
    std::string target = base;
    bool made = true;
    for (size_t i = 0; i + 1 < parts.size() && made; ++i) {
      target += parts[i];
      made = Files_MakeFolder(target.c_str()) == 0;
      target += '/';
    }
    std::string from = base + entry.name;
    target += parts.back();
    int error = made ? Files_Move(from.c_str(), target.c_str()) : -1;
    if (error == 0) {
      ++moved;
    } else {
      DebugConsole->Output("Couldn't move %s to %s\n", from.c_str(), target.c_str());
    }
  }
  return moved;
}
