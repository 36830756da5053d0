// File search over the two file places and file attribute queries. Attributes use
// the Windows bit values scripts know (read-only 1, hidden 2, system 4, directory
// 16, archive 32); on POSIX a name starting with '.' is hidden and a file the owner
// may not write is read-only. Masks match case-sensitively, and "*.*" also matches
// names without a dot.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr int32_t kFileAttributeMask = 0x37;

// The names a search found and the read position of file_find_next.
struct FileFindList {
  std::vector<std::string> names;
  int32_t cursor = 0;
  // Skips "." and ".." and names already listed (exact comparison).
  void Add(const std::string& name);
};

// Adds the names matching the save-area mask, then those matching the bundle mask
// (full mapped paths whose last part may hold '*' and '?'). A directory is listed only
// when the filter has the directory bit; other entries when the filter is 0 or just
// the directory bit, else when their attributes share a bit with it.
void FileFind_Collect(FileFindList* list, const char* saveAreaMask, const char* bundleMask, double filter);

// The attribute bits of a script's file name, looked up in the save area, then in the
// bundle; 0 when it is in neither.
int32_t File_GetAttributes(const char* name);
// The attribute bits of a mapped path (links not followed); -1 when it does not exist.
int32_t File_GetAttributesAtPath(const char* path);

// Whether a name matches a mask of '*' and '?'.
bool FileFind_Matches(const char* mask, const char* name);
