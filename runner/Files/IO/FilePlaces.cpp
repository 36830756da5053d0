// File places on POSIX. Every prefix test is a byte comparison of full paths whose
// "." and ".." steps are already folded, so no spelling of a name reaches outside the
// places. Results that do not fit the caller's buffer are refused, never cut. Saves
// write a temporary file and rename it over the target.
#include "IO/FilePlaces.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "Debug/Console.h"
#include "Platform/MemoryManager.h"
#include "Base/GameHeader.h"
#include "Base/RunnerOptions.h"
#include "IO/RunnerPaths.h"
#include "platform/files/Files.h"

namespace {

struct PathEntry {
  std::string path;
  bool isPrefix;
};

std::vector<PathEntry> g_bundleList;
std::vector<PathEntry> g_saveList;

std::vector<PathEntry>& ListOf(PathListKind kind) { return kind == PathListKind::Bundle ? g_bundleList : g_saveList; }

bool StartsWith(const std::string& text, const std::string& prefix) {
  return !prefix.empty() && text.compare(0, prefix.size(), prefix) == 0;
}

// Whether full lies in the folder (or is the folder itself).
bool LiesUnder(const std::string& full, const std::string& folder) {
  if (folder.empty() || full.compare(0, folder.size(), folder) != 0) return false;
  return folder.back() == '/' || full.size() == folder.size() || full[folder.size()] == '/';
}

// The part of full below the folder, without a leading '/'.
std::string PartBelow(const std::string& full, const std::string& folder) {
  std::string rest = full.substr(folder.size());
  if (!rest.empty() && rest[0] == '/') rest.erase(0, 1);
  return rest;
}

std::string CurrentFolder() {
  char cwd[4096];
  if (!getcwd(cwd, sizeof cwd)) return "";
  return cwd;
}

// A folder as a full path with a trailing '/'; "" stays "".
std::string FullFolder(const char* folder) {
  if (!folder || !folder[0]) return "";
  std::string full = Files_FullPath(folder);
  if (full.back() != '/') full += '/';
  return full;
}

int32_t Emit(char* out, size_t outSize, const std::string& path, int32_t refusedCode) {
  if (!out || outSize == 0) return -1;
  if (path.size() + 1 > outSize) {
    out[0] = 0;
    return refusedCode;
  }
  std::memcpy(out, path.c_str(), path.size() + 1);
  return 0;
}

bool LowerEquals(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = uint8_t(a[i]), y = uint8_t(b[i]);
    if (x != y && std::tolower(x) != std::tolower(y)) return false;
  }
  return true;
}

bool Matches(const PathEntry& entry, const std::string& path) {
  return entry.isPrefix ? StartsWith(path, entry.path) : LowerEquals(entry.path, path);
}

int WriteAll(int fd, const uint8_t* data, int64_t length) {
  while (length > 0) {
    ssize_t n = write(fd, data, size_t(length));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? errno : EIO;
    data += n;
    length -= n;
  }
  return 0;
}

} // namespace

bool File_SandboxOn() { return !g_RunnerOptions.unconfinedFiles; }

int32_t File_MapToSaveArea(char* out, size_t outSize, const char* name) {
  if (out && outSize) out[0] = 0;
  if (!name || !name[0]) return -1;
  std::string save = FullFolder(SaveArea_GetPrefix());
  std::string joined = name[0] == '/' ? Files_FullPath(name) : Files_FullPath((save + name).c_str());
  bool allowed = PathList_Contains(PathListKind::Save, joined.c_str());
  bool sandbox = File_SandboxOn();
  if (sandbox) {
    std::string result;
    bool mapped = true;
    std::string current = CurrentFolder();
    std::string working = FullFolder(g_WorkingDirectory.c_str());
    // A path already in the save area stays as it is, also when the save area lies
    // under the current folder (it would otherwise be nested into itself).
    if (LiesUnder(joined, save))
      result = joined;
    else if (LiesUnder(joined, current))
      result = save + PartBelow(joined, current);
    else if (LiesUnder(joined, working))
      result = save + PartBelow(joined, working);
    else
      mapped = false;
    if (mapped) {
      if (allowed) DebugConsole->Output("Warning! Save location - redirected to: '%s'\n", result.c_str());
      return Emit(out, outSize, result, -1);
    }
  }
  if (!sandbox || allowed) return Emit(out, outSize, joined, -1);
  DebugConsole->Output("Error! not allowing file operation with filename '%s'.\n", joined.c_str());
  return -1;
}

int32_t File_MapToBundle(char* out, size_t outSize, const char* name) {
  if (out && outSize) out[0] = 0;
  if (!name) return -1;
  if (!name[0]) return 0;
  std::string full = Files_FullPath(name);
  std::string bundle = FullFolder(Game_GetDirectory());
  std::string current = CurrentFolder();
  std::string working = FullFolder(g_WorkingDirectory.c_str());
  std::string result;
  if (LiesUnder(full, current))
    result = LiesUnder(full, bundle) ? full : bundle + PartBelow(full, current);
  else if (LiesUnder(full, working))
    result = bundle + PartBelow(full, working);
  else if (!File_SandboxOn() || PathList_Contains(PathListKind::Bundle, full.c_str()))
    result = full;
  else
    return 0;
  Emit(out, outSize, result, 0);
  return 0;
}

std::string File_SaveAreaPath(const char* name) {
  char path[kFilePathLimit];
  File_MapToSaveArea(path, sizeof path, name);
  return path;
}

std::string File_BundlePath(const char* name) {
  char path[kFilePathLimit];
  File_MapToBundle(path, sizeof path, name);
  return path;
}

void PathList_Add(PathListKind list, const char* path, bool isPrefix) {
  if (path) ListOf(list).push_back({path, isPrefix});
}

bool PathList_Contains(PathListKind list, const char* path) {
  if (!path) return false;
  for (const PathEntry& entry : ListOf(list))
    if (Matches(entry, path)) return true;
  return false;
}

bool PathList_MatchesPrefix(PathListKind list, const char* path) {
  if (!path) return false;
  for (const PathEntry& entry : ListOf(list))
    if (entry.isPrefix && StartsWith(path, entry.path)) return true;
  return false;
}

bool File_ExistsAtPath(const char* path) { return path && path[0] && Files_IsRegular(path); }
bool File_ExistsInSaveArea(const char* name) { return File_ExistsAtPath(File_SaveAreaPath(name).c_str()); }
bool File_ExistsInBundle(const char* name) { return File_ExistsAtPath(File_BundlePath(name).c_str()); }

uint8_t* File_LoadWhole(const char* path, int32_t* length) {
  if (length) *length = 0;
  std::vector<uint8_t> bytes;
  if (!path || !path[0] || Files_ReadRegular(path, uint64_t(kFileLengthLimit), &bytes) != 0) return nullptr;
  auto* block = static_cast<uint8_t*>(MemoryManager::Alloc(bytes.size() + 1, __FILE__, __LINE__, false));
  if (!block) return nullptr;
  if (!bytes.empty()) std::memcpy(block, bytes.data(), bytes.size());
  block[bytes.size()] = 0;
  if (length) *length = int32_t(bytes.size());
  return block;
}

uint8_t* File_LoadFromSaveArea(const char* name, int32_t* length) {
  return File_LoadWhole(File_SaveAreaPath(name).c_str(), length);
}
uint8_t* File_LoadFromBundle(const char* name, int32_t* length) {
  return File_LoadWhole(File_BundlePath(name).c_str(), length);
}

bool File_SaveWhole(const char* path, const void* data, int64_t length) {
  if (!path || !path[0] || length < 0 || (length > 0 && !data)) return false;
  std::string folder = Files_FolderOf(path);
  if (!folder.empty() && !Directory_Create(folder.c_str())) return false;
  std::string temp = std::string(path) + ".XXXXXX";
  int fd = mkstemp(temp.data());
  if (fd < 0) return false;
  int error = WriteAll(fd, static_cast<const uint8_t*>(data), length);
  if (error == 0 && fsync(fd) != 0) error = errno;
  if (close(fd) != 0 && error == 0) error = errno;
  if (error == 0) {
    // The new file takes the old one's place only now, whole, with the old one's mode.
    struct stat old;
    fchmodat(AT_FDCWD, temp.c_str(), stat(path, &old) == 0 ? (old.st_mode & 07777) : 0644, 0);
    if (rename(temp.c_str(), path) != 0) error = errno;
  }
  if (error != 0) unlink(temp.c_str());
  return error == 0;
}

bool File_SaveToSaveArea(const char* name, const void* data, int64_t length) {
  return File_SaveWhole(File_SaveAreaPath(name).c_str(), data, length);
}

bool File_Delete(const char* name) {
  std::string path = File_SaveAreaPath(name);
  return !path.empty() && File_ExistsAtPath(path.c_str()) && unlink(path.c_str()) == 0;
}

int File_Rename(const char* from, const char* to) {
  if (!from || !to) return EINVAL;
  return rename(from, to) == 0 ? 0 : errno;
}

std::FILE* File_OpenUtf8(const char* path, const char* mode) {
  return path && mode && path[0] ? std::fopen(path, mode) : nullptr;
}

bool Directory_Exists(const char* path) { return path && path[0] && Files_IsFolder(path); }

bool Directory_Create(const char* path) {
  if (!path || !path[0]) return false;
  int error = Files_MakeFolders(path);
  if (error == 0) return true;
  DebugConsole->Output("Error creating directory %s (error code %u)\n", path, unsigned(error));
  return false;
}

bool Directory_Delete(const char* path) {
  if (!path || !path[0]) return false;
  std::vector<FolderEntry> entries;
  if (Files_ListFolder(path, &entries) != 0) return false;
  std::string base(path);
  if (base.back() != '/') base += '/';
  for (const FolderEntry& entry : entries) {
    std::string child = base + entry.name;
    bool done = entry.folder ? Directory_Delete(child.c_str()) : unlink(child.c_str()) == 0;
    if (!done) return false;
  }
  return rmdir(path) == 0;
}

namespace {
const char* LastSeparator(const char* path) {
  const char* slash = std::strrchr(path, '/');
  const char* back = std::strrchr(path, '\\');
  return slash > back ? slash : back;
}
} // namespace

std::string Path_GetDirectory(const char* path, bool keepSeparator) {
  if (!path) return "";
  const char* sep = LastSeparator(path);
  if (!sep) return "";
  return std::string(path, size_t(sep - path) + (keepSeparator ? 1 : 0));
}

std::string Path_GetName(const char* path) {
  if (!path) return "";
  const char* sep = LastSeparator(path);
  return sep ? sep + 1 : path;
}

std::string Path_GetExtension(const char* path) {
  if (!path) return "";
  const char* dot = std::strrchr(path, '.');
  return dot ? dot : "";
}

std::string Path_GetDrive(const char* path) {
  if (!path || !std::isalpha(uint8_t(path[0])) || path[1] != ':') return "";
  return std::string(path, 2);
}

void FilePlaces_ResetState() {
  g_bundleList.clear();
  g_saveList.clear();
}
