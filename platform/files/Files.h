// Files on a POSIX system: the per-user data folder that holds each game's save area,
// path helpers, folder listing and moves that never replace an existing file. Paths
// are UTF-8 with '/' separators; failures come back as errno values (0 = success).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The per-user data folder without a trailing '/': $XDG_DATA_HOME when it is an
// absolute path, else $HOME/.local/share; "" when neither gives one.
std::string Files_DataHome();

// A game's name as one folder name: a '/' becomes '_' and the names "." and ".."
// become "_", so a folder named after the game always lies inside its parent.
std::string Files_FolderName(const char* name);

// The save area of a game: "<data home>/<game name>/" with the name made a folder
// name as above, so the area always lies inside the data home. "" when there is no
// data home or the name is empty.
std::string Files_SaveAreaFolder(const char* gameName);

// The system's folder for temporary files with a trailing '/': $TMPDIR when it is an
// absolute path, else "/tmp/".
std::string Files_TempFolder();

bool Files_Exists(const char* path);
bool Files_IsFolder(const char* path);
// Whether the path names a regular file (a link is followed).
bool Files_IsRegular(const char* path);
// Whether the file opens for reading.
bool Files_CanRead(const char* path);
// Reads a regular file whole into out: never waits on a pipe and never reads a device
// or more than the size the file had when opened. EINVAL for anything but a regular
// file, EFBIG when it is larger than limit, else an errno of opening or reading.
int Files_ReadRegular(const char* path, uint64_t limit, std::vector<uint8_t>* out);

// The absolute form of a path, with "." and ".." steps and repeated '/' folded away
// (the file need not exist; links are not resolved). A relative path is taken from
// the current folder.
std::string Files_FullPath(const char* path);

// The folder part of a path up to and including its last '/'; "" when it has none.
std::string Files_FolderOf(const char* path);

// Creates one folder (an existing folder is fine).
int Files_MakeFolder(const char* path);
// Creates the folder and every missing folder above it.
int Files_MakeFolders(const char* path);

// Moves a file; never replaces: EEXIST when the target exists.
int Files_Move(const char* from, const char* to);

// One entry of a folder, as lstat sees it (a link is not followed).
struct FolderEntry {
  std::string name;
  bool folder;   // a directory
  bool hidden;   // the name starts with '.'
  bool readOnly; // the owner may not write it
  bool special;  // neither a regular file nor a folder (links, devices, pipes, sockets)
};

// The entries of a folder, without "." and "..", in the order the system gives them.
int Files_ListFolder(const char* folder, std::vector<FolderEntry>* entries);
