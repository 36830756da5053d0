// Searches list the folder of each mask once and filter its entries by name and
// attributes; nothing is followed through links.
#include "IO/FileFind.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "IO/FilePlaces.h"
#include "platform/files/Files.h"

namespace {

constexpr int32_t kDirectoryBit = 0x10;

int32_t AttributesOf(const FolderEntry& entry) {
  int32_t a = 0;
  if (entry.readOnly) a |= 0x01;
  if (entry.hidden) a |= 0x02;
  if (entry.folder) a |= kDirectoryBit;
  return a;
}

// '*' any run, '?' one byte. Linear backtracking to the last '*' only, so no mask can
// make a search slow.
bool WildMatch(const char* mask, const char* name) {
  const char* star = nullptr;
  const char* resume = nullptr;
  while (*name) {
    if (*mask == '*') {
      star = mask++;
      resume = name;
    } else if (*mask && (*mask == '?' || *mask == *name)) {
      ++mask;
      ++name;
    } else if (star) {
      mask = star + 1;
      name = ++resume;
    } else {
      return false;
    }
  }
  while (*mask == '*')
    ++mask;
  return !*mask;
}

bool Listed(int32_t attributes, int32_t filter) {
  if (attributes & kDirectoryBit) return (filter & kDirectoryBit) != 0;
  if ((filter & ~kDirectoryBit) == 0) return true;
  return (filter & attributes) != 0;
}

void CollectOne(FileFindList* list, const char* mask, int32_t filter) {
  if (!mask || !mask[0]) return;
  std::string folder = Files_FolderOf(mask);
  std::string pattern = mask + folder.size();
  std::vector<FolderEntry> entries;
  if (pattern.empty() || Files_ListFolder(folder.c_str(), &entries) != 0) return;
  for (const FolderEntry& entry : entries) {
    if (FileFind_Matches(pattern.c_str(), entry.name.c_str()) && Listed(AttributesOf(entry), filter))
      list->Add(entry.name);
  }
}

} // namespace

void FileFindList::Add(const std::string& name) {
  if (name == "." || name == "..") return;
  if (std::find(names.begin(), names.end(), name) != names.end()) return;
  names.push_back(name);
}

bool FileFind_Matches(const char* mask, const char* name) {
  if (WildMatch(mask, name)) return true;
  // As on Windows, a mask ending in ".*" also takes names with no dot at all.
  size_t length = std::strlen(mask);
  if (length >= 2 && std::strcmp(mask + length - 2, ".*") == 0 && !std::strchr(name, '.'))
    return WildMatch(std::string(mask, length - 2).c_str(), name);
  return false;
}

void FileFind_Collect(FileFindList* list, const char* saveAreaMask, const char* bundleMask, double filter) {
  int32_t f = std::isfinite(filter) && std::fabs(filter) < 2147483648.0 ? int32_t(filter) : 0;
  CollectOne(list, saveAreaMask, f);
  CollectOne(list, bundleMask, f);
}

int32_t File_GetAttributesAtPath(const char* path) {
  struct stat st;
  if (!path || !path[0] || lstat(path, &st) != 0) return -1;
  FolderEntry entry;
  std::string name = Path_GetName(path);
  entry.folder = S_ISDIR(st.st_mode);
  entry.hidden = name.size() > 0 && name[0] == '.';
  entry.readOnly = (st.st_mode & S_IWUSR) == 0;
  return AttributesOf(entry) & kFileAttributeMask;
}

int32_t File_GetAttributes(const char* name) {
  int32_t a = File_GetAttributesAtPath(File_SaveAreaPath(name).c_str());
  if (a < 0) a = File_GetAttributesAtPath(File_BundlePath(name).c_str());
  return std::max(a, 0);
}
