// File places on POSIX. Every prefix test is a byte comparison of full paths whose
// "." and ".." steps are folded and whose existing part has its links resolved, so no
// spelling of a name and no link reaches outside the places. Results that do not fit
// the caller's buffer are refused, never cut. Saves write a temporary file and rename
// it over the target. The allow lists are read from job workers: they lock.
#include "IO/FilePlaces.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "Debug/Console.h"
#include "Platform/JobManager.h"
#include "Platform/MemoryManager.h"
#include "Platform/Mutex.h"
#include "Base/GameHeader.h"
#include "Base/RunnerOptions.h"
#include "IO/RunnerPaths.h"
#include "platform/files/Files.h"

namespace {

// New entries go to the front; an entry's path never moves, so PathList_Add can hand
// out its text.
struct PathEntry {
  PathEntry* next;
  std::string path;
  bool isPrefix;
};

PathEntry* g_bundleList = nullptr;
PathEntry* g_saveList = nullptr;
CMutex g_listLock("PathLists");

PathEntry*& ListOf(PathListKind kind) { return kind == PathListKind::Bundle ? g_bundleList : g_saveList; }

void FreeList(PathEntry*& list) {
  while (PathEntry* entry = list) {
    list = entry->next;
    delete entry;
  }
}

bool StartsWith(const std::string& text, const std::string& prefix) {
  return !prefix.empty() && text.compare(0, prefix.size(), prefix) == 0;
}

// The folder without its trailing '/' (the root stays "/").
size_t FolderLength(const std::string& folder) {
  return folder.size() > 1 && folder.back() == '/' ? folder.size() - 1 : folder.size();
}

// Whether full lies in the folder (or is the folder itself).
bool LiesUnder(const std::string& full, const std::string& folder) {
  size_t n = FolderLength(folder);
  if (n == 0 || full.compare(0, n, folder, 0, n) != 0) return false;
  return folder[n - 1] == '/' || full.size() == n || full[n] == '/';
}

// The part of full below the folder it lies under, without a leading '/'.
std::string PartBelow(const std::string& full, const std::string& folder) {
  std::string rest = full.substr(std::min(FolderLength(folder), full.size()));
  if (!rest.empty() && rest[0] == '/') rest.erase(0, 1);
  return rest;
}

std::string CurrentFolder() {
  char cwd[PATH_MAX];
  if (!getcwd(cwd, sizeof cwd)) return "";
  return cwd;
}

// A full, folded path with the links of its existing part resolved (the part that
// does not exist yet is kept as it is: it holds no links). "" when an existing part
// cannot be resolved: a dangling link, a loop, a folder we may not read.
std::string ResolveLinks(const std::string& full) {
  if (full.empty() || full[0] != '/') return full;
  bool folder = full.size() > 1 && full.back() == '/';
  std::string head = full.substr(0, FolderLength(full));
  std::string rest;
  for (;;) {
    struct stat st;
    if (lstat(head.c_str(), &st) == 0) {
      char* real = realpath(head.c_str(), nullptr);
      if (!real) return "";
      std::string resolved(real);
      std::free(real);
      if (!rest.empty()) resolved += (resolved.back() == '/' ? "" : "/") + rest;
      if (folder && resolved.back() != '/') resolved += '/';
      return resolved;
    }
    size_t cut = head.rfind('/');
    rest = head.substr(cut + 1) + (rest.empty() ? "" : "/") + rest;
    head = cut == 0 ? "/" : head.substr(0, cut);
  }
}

// A place's folder as the mappings compare it: full, links resolved, ending in '/';
// "" stays "".
std::string RealFolder(const char* folder) {
  if (!folder || !folder[0]) return "";
  std::string full = ResolveLinks(Files_FullPath(folder));
  if (!full.empty() && full.back() != '/') full += '/';
  return full;
}

// The part below a folder moved under a place. The part is resolved again inside the
// place, where a link of the same name may lead out: "" then. Without the place (no
// save area yet) the part stays relative, so it names itself.
std::string Rebase(const std::string& place, const std::string& part) {
  if (place.empty()) return part;
  std::string path = ResolveLinks(place + part);
  return LiesUnder(path, place) ? path : "";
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

bool Matches(const PathEntry& entry, const std::string& path) {
  return entry.isPrefix ? StartsWith(path, entry.path) : entry.path == path;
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
  std::string save = File_SaveAreaRoot();
  std::string folded = Files_FullPath(name[0] == '/' ? name : (save + name).c_str());
  bool sandbox = File_SandboxOn();
  std::string joined = ResolveLinks(folded);
  // A link that leads nowhere is refused only by the sandbox.
  if (joined.empty() && !sandbox) joined = folded;
  bool allowed = !joined.empty() && PathList_Contains(PathListKind::Save, joined.c_str());
  if (sandbox && !joined.empty()) {
    std::string result;
    bool mapped = true;
    std::string current = CurrentFolder();
    std::string working = RealFolder(g_WorkingDirectory.c_str());
    // A path already in the save area stays as it is, also when the save area lies
    // under the current folder (it would otherwise be nested into itself).
    if (LiesUnder(joined, save))
      result = joined;
    else if (LiesUnder(joined, current))
      result = Rebase(save, PartBelow(joined, current));
    else if (LiesUnder(joined, working))
      result = Rebase(save, PartBelow(joined, working));
    else
      mapped = false;
    if (mapped && !result.empty()) {
      if (allowed) DebugConsole->Output("Warning! Save location - redirected to: '%s'\n", result.c_str());
      return Emit(out, outSize, result, -1);
    }
    allowed &= !mapped; // moved into the save area, where a link led out of it
  }
  if (!joined.empty() && (!sandbox || allowed)) return Emit(out, outSize, joined, -1);
  DebugConsole->Output("Error! not allowing file operation with filename '%s'.\n", folded.c_str());
  return -1;
}

int32_t File_MapToBundle(char* out, size_t outSize, const char* name) {
  if (out && outSize) out[0] = 0;
  if (!name) return -1;
  if (!name[0]) return 0;
  std::string folded = Files_FullPath(name);
  std::string full = ResolveLinks(folded);
  if (full.empty() && !File_SandboxOn()) full = folded;
  if (full.empty()) return 0;
  std::string bundle = RealFolder(Game_GetDirectory());
  std::string current = CurrentFolder();
  std::string working = RealFolder(g_WorkingDirectory.c_str());
  std::string result;
  if (LiesUnder(full, current))
    result = LiesUnder(full, bundle) ? full : Rebase(bundle, PartBelow(full, current));
  else if (LiesUnder(full, working))
    result = Rebase(bundle, PartBelow(full, working));
  else if (!File_SandboxOn() || PathList_Contains(PathListKind::Bundle, full.c_str()))
    result = full;
  Emit(out, outSize, result, 0);
  return 0;
}

std::string File_SaveAreaRoot() { return RealFolder(SaveArea_GetPrefix()); }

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

const char* PathList_Add(PathListKind list, const char* path, bool isPrefix) {
  if (!path || !path[0]) return nullptr;
  // Stored as the mappings see paths; a link that leads nowhere is kept as given
  // (no resolved path can equal it).
  std::string full = Files_FullPath(path);
  std::string resolved = ResolveLinks(full);
  CMutexLock lock(&g_listLock);
  PathEntry*& head = ListOf(list);
  head = new PathEntry{head, resolved.empty() ? full : resolved, isPrefix};
  return head->path.c_str();
}

bool PathList_Contains(PathListKind list, const char* path) {
  if (!path) return false;
  CMutexLock lock(&g_listLock);
  for (const PathEntry* entry = ListOf(list); entry; entry = entry->next)
    if (Matches(*entry, path)) return true;
  return false;
}

bool PathList_MatchesPrefix(PathListKind list, const char* path) {
  if (!path) return false;
  CMutexLock lock(&g_listLock);
  for (const PathEntry* entry = ListOf(list); entry; entry = entry->next)
    if (entry->isPrefix && StartsWith(path, entry->path)) return true;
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

namespace {

struct AsyncLoad {
  std::string path;
  FileLoadCallback callback;
  void* user;
};

void RunAsyncLoad(void* argument) {
  auto* load = static_cast<AsyncLoad*>(argument);
  int32_t length = 0;
  uint8_t* data = File_LoadWhole(load->path.c_str(), &length);
  load->callback(data, length, load->user);
  delete load;
}

} // namespace

bool File_LoadAsync(const char* name, FileLoadCallback callback, void* user) {
  JobManager* jobs = JobManager_Get();
  if (!name || !callback || !jobs) return false;
  // Mapped here: the places are computed on the main thread. A refused name reaches
  // the callback as a file that cannot be read.
  auto* load = new AsyncLoad{File_BundlePath(name), callback, user};
  if (jobs->AddJob(RunAsyncLoad, load) < 0) {
    delete load;
    return false;
  }
  return true;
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

namespace {

// Deletes the folder name in parent (a descriptor or AT_FDCWD) and all it holds. Every
// step goes through descriptors opened without following links, so a link swapped
// in during the walk is removed as an entry, never entered.
bool DeleteTreeAt(int parent, const char* name) {
  int fd = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  DIR* dir = fdopendir(fd);
  if (!dir) {
    close(fd);
    return false;
  }
  // Listed first: removing entries while reading the folder may skip others.
  std::vector<std::pair<std::string, bool>> entries;
  errno = 0;
  while (dirent* entry = readdir(dir)) {
    if (!std::strcmp(entry->d_name, ".") || !std::strcmp(entry->d_name, "..")) continue;
    struct stat st;
    bool folder = fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
    entries.emplace_back(entry->d_name, folder);
  }
  bool done = errno == 0;
  for (size_t i = 0; done && i < entries.size(); ++i)
    done = entries[i].second ? DeleteTreeAt(fd, entries[i].first.c_str())
                             : unlinkat(fd, entries[i].first.c_str(), 0) == 0;
  closedir(dir);
  return done && unlinkat(parent, name, AT_REMOVEDIR) == 0;
}

} // namespace

bool Directory_Delete(const char* path) {
  if (!path || !path[0]) return false;
  // A trailing '/' would make the system follow a link in the last step.
  std::string folder(path, FolderLength(path));
  return DeleteTreeAt(AT_FDCWD, folder.c_str());
}

std::string Directory_GetCurrent() { return CurrentFolder(); }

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

namespace {

std::string g_tempFolder; // "" when this run has none
std::string g_cacheFolder;

// Where both special folders go, with the messages of the one being made. The name of
// a folder (with its final '/') must fit the paths the runner hands around.
std::string TempBase(const char* what) {
  std::string base = RealFolder(Files_TempFolder().c_str());
  if (base.empty()) {
    DebugConsole->Output("Unable to create %s - GetTempPath() failed with error %u\n", what, unsigned(errno));
    return "";
  }
  if (base.size() >= kFilePathLimit) {
    DebugConsole->Output("Unable to create %s - buffer too short for GetTempPath() path\n", what);
    return "";
  }
  return base;
}

void AllowEverywhere(const std::string& folder) {
  PathList_Add(PathListKind::Bundle, folder.c_str(), true);
  PathList_Add(PathListKind::Save, folder.c_str(), true);
}

} // namespace

void TempDirectory_Create() {
  if (!g_tempFolder.empty()) return;
  std::string base = TempBase("temporary directory");
  if (base.empty()) return;
  std::string name = Files_FolderName(SaveArea_GetGameName());
  if (name.empty()) name = "Hearthmill";
  // The folder is new: one that exists (another run of this second, or a name someone
  // else took) is skipped, never shared.
  for (long long n = std::time(nullptr);; ++n) {
    std::string path = base + name + "." + std::to_string(n) + "/";
    if (mkdir(path.c_str(), 0700) == 0) {
      g_tempFolder = path;
      AllowEverywhere(path);
      return;
    }
    if (errno != EEXIST) {
      DebugConsole->Output("Unable to create temporary directory %s (%u)\n", path.c_str(), unsigned(errno));
      return;
    }
  }
}

const char* TempDirectory_Get() { return g_tempFolder.empty() ? nullptr : g_tempFolder.c_str(); }

void TempDirectory_Remove() {
  if (g_tempFolder.empty()) return;
  Directory_Delete(g_tempFolder.c_str());
  g_tempFolder.clear();
}

const char* CacheDirectory_Get() {
  if (!g_cacheFolder.empty()) return g_cacheFolder.c_str();
  const char* game = SaveArea_GetGameName();
  if (!game || !game[0]) return nullptr;
  std::string base = TempBase("cache directory");
  if (base.empty()) return nullptr;
  std::string path = base + Files_FolderName(game) + "/";
  if (mkdir(path.c_str(), 0700) != 0) {
    int error = errno;
    // The temporary folder is shared: a folder of this name that someone else made,
    // or a link planted there, would hand them what the game caches.
    // (Asked without the final '/', which would follow a link.)
    struct stat st;
    std::string entry = path.substr(0, path.size() - 1);
    bool own =
        error == EEXIST && lstat(entry.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid();
    if (!own) {
      DebugConsole->Output("Unable to create cache directory %s (%u)\n", path.c_str(), unsigned(error));
      return nullptr;
    }
  }
  g_cacheFolder = path;
  AllowEverywhere(path);
  return g_cacheFolder.c_str();
}

void FilePlaces_ResetState() {
  TempDirectory_Remove();
  g_cacheFolder.clear();
  CMutexLock lock(&g_listLock);
  FreeList(g_bundleList);
  FreeList(g_saveList);
}
