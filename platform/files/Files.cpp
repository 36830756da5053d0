// POSIX files: data folder, paths, folder creation, listing and non-replacing moves.
#include "platform/files/Files.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::string Files_DataHome() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  // Relative values are invalid by the XDG rules and would land in the current folder.
  if (xdg && xdg[0] == '/') {
    std::string home(xdg);
    while (home.size() > 1 && home.back() == '/')
      home.pop_back();
    return home;
  }
  const char* home = std::getenv("HOME");
  if (!home || home[0] != '/') return "";
  std::string folder(home);
  while (folder.size() > 1 && folder.back() == '/')
    folder.pop_back();
  if (folder == "/") folder.clear();
  return folder + "/.local/share";
}

std::string Files_SaveAreaFolder(const char* gameName) {
  if (!gameName || !gameName[0]) return "";
  std::string home = Files_DataHome();
  if (home.empty()) return "";
  if (home == "/") home.clear();
  return home + "/" + Files_FolderName(gameName) + "/";
}

std::string Files_FolderName(const char* name) {
  std::string folder(name ? name : "");
  for (char& c : folder)
    if (c == '/') c = '_';
  if (folder == "." || folder == "..") folder = "_";
  return folder;
}

std::string Files_TempFolder() {
  const char* tmp = std::getenv("TMPDIR");
  std::string folder = tmp && tmp[0] == '/' ? tmp : "/tmp";
  if (folder.back() != '/') folder += '/';
  return folder;
}

bool Files_Exists(const char* path) {
  struct stat st;
  return path && lstat(path, &st) == 0;
}

bool Files_IsFolder(const char* path) {
  struct stat st;
  return path && stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

bool Files_IsRegular(const char* path) {
  struct stat st;
  return path && stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

int Files_ReadRegular(const char* path, uint64_t limit, std::vector<uint8_t>* out) {
  out->clear();
  if (!path) return EINVAL;
  // Non-blocking, so opening a FIFO returns at once; it is refused below.
  int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno;
  struct stat st;
  int error = 0;
  if (fstat(fd, &st) != 0)
    error = errno;
  else if (!S_ISREG(st.st_mode))
    error = EINVAL;
  else if (uint64_t(st.st_size) > limit)
    error = EFBIG;
  if (error == 0) {
    out->resize(size_t(st.st_size));
    size_t done = 0;
    while (done < out->size()) {
      ssize_t n = read(fd, out->data() + done, out->size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        error = errno;
        break;
      }
      if (n == 0) break; // cut short while reading: keep what is there
      done += size_t(n);
    }
    out->resize(done);
  }
  close(fd);
  if (error != 0) out->clear();
  return error;
}

bool Files_CanRead(const char* path) {
  if (!path || !path[0] || Files_IsFolder(path)) return false;
  FILE* f = std::fopen(path, "rb");
  if (!f) return false;
  std::fclose(f);
  return true;
}

std::string Files_FullPath(const char* path) {
  if (!path) return "";
  std::string joined;
  if (path[0] != '/') {
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd)) joined = cwd;
    joined += '/';
  }
  joined += path;
  // Fold the steps: a stack of components, ".." dropping the last (never above root).
  std::vector<std::string> parts;
  size_t i = 0;
  while (i < joined.size()) {
    size_t j = joined.find('/', i);
    if (j == std::string::npos) j = joined.size();
    std::string part = joined.substr(i, j - i);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(std::move(part));
    }
    i = j + 1;
  }
  std::string full;
  for (const std::string& part : parts)
    full += "/" + part;
  if (full.empty()) full = "/";
  // A trailing '/' names a folder; keep it.
  if (joined.back() == '/' && full.back() != '/') full += '/';
  return full;
}

std::string Files_FolderOf(const char* path) {
  if (!path) return "";
  const char* slash = std::strrchr(path, '/');
  return slash ? std::string(path, size_t(slash - path + 1)) : std::string();
}

int Files_MakeFolder(const char* path) {
  if (!path || !path[0]) return EINVAL;
  if (mkdir(path, 0755) == 0) return 0;
  int error = errno;
  return error == EEXIST && Files_IsFolder(path) ? 0 : error;
}

int Files_MakeFolders(const char* path) {
  if (!path || !path[0]) return EINVAL;
  std::string partial(path);
  for (size_t i = 1; i <= partial.size(); ++i) {
    if (i < partial.size() && partial[i] != '/') continue;
    std::string level = partial.substr(0, i);
    if (level.back() == '/') continue;
    if (int error = Files_MakeFolder(level.c_str())) return error;
  }
  return 0;
}

int Files_Move(const char* from, const char* to) {
  if (!from || !to) return EINVAL;
  if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
  int error = errno;
  if (error != EINVAL && error != ENOSYS) return error;
  // File systems without the no-replace rename: a hard link fails on an existing
  // target just the same.
  if (link(from, to) == 0) return unlink(from) == 0 ? 0 : errno;
  error = errno;
  if (error == EEXIST) return error;
  if (Files_Exists(to)) return EEXIST;
  return rename(from, to) == 0 ? 0 : errno;
}

int Files_ListFolder(const char* folder, std::vector<FolderEntry>* entries) {
  entries->clear();
  DIR* dir = opendir(folder && folder[0] ? folder : ".");
  if (!dir) return errno;
  int dirFd = dirfd(dir);
  while (dirent* d = readdir(dir)) {
    if (std::strcmp(d->d_name, ".") == 0 || std::strcmp(d->d_name, "..") == 0) continue;
    struct stat st;
    if (fstatat(dirFd, d->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    FolderEntry entry;
    entry.name = d->d_name;
    entry.folder = S_ISDIR(st.st_mode);
    entry.hidden = d->d_name[0] == '.';
    entry.readOnly = (st.st_mode & S_IWUSR) == 0;
    entry.special = !entry.folder && !S_ISREG(st.st_mode);
    entries->push_back(std::move(entry));
  }
  closedir(dir);
  return 0;
}
