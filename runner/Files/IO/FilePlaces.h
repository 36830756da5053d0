// The two places where the runner's named files live, and the one mapping every name
// a script or the game gives goes through: the save area (per user, writable:
// "<data home>/<game name>/") and the program bundle (the game file's folder, read
// only). Reading looks in the save area first, then in the bundle; writing always
// goes to the save area. A name that maps outside both places is refused (empty path).
// The mappings and the allow lists are used from job workers too; the lists lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

// The size of the path buffers the whole-file helpers map into; callers of the
// mappings pass buffers of this size too.
constexpr size_t kFilePathLimit = 2048;
// Files larger than this are refused: lengths are 32-bit throughout.
constexpr int64_t kFileLengthLimit = 2147483647;

// --- Mapping -------------------------------------------------------------------------
// Both write a NUL-terminated full path into out (outSize bytes). A result that does
// not fit whole is refused: out is then empty, never a cut path. "." and ".." steps
// are folded first, then the links of the part of the path that exists are resolved,
// and only then are the place tests made, so a link inside a place cannot lead out of
// it; with the sandbox on, a link that leads nowhere (or in a loop) refuses the name.
//
// File_MapToSaveArea: a relative name is joined to the save area; "." and ".." steps
// are folded, and a name that then lies outside the save area is moved into it when
// it lies under the current folder or the game's working folder (keeping its part
// below that folder), else refused unless the sandbox is off or the save allow list
// holds it. 0 on success; -1 with an empty out for a null or empty name or a refusal.
int32_t File_MapToSaveArea(char* out, size_t outSize, const char* name);
// File_MapToBundle: a name under the current folder or the working folder is rewritten
// under the bundle; any other path only when the sandbox is off or the bundle allow
// list holds it. 0 (out may be empty: refused, which callers treat as failure); -1
// with an empty out for a null name.
int32_t File_MapToBundle(char* out, size_t outSize, const char* name);
// The save area as the mappings compare paths with it (full, links resolved, ending
// in '/'): mapped paths into it begin with this text. "" while it is unknown.
std::string File_SaveAreaRoot();
// The same mappings as strings ("" when refused).
std::string File_SaveAreaPath(const char* name);
std::string File_BundlePath(const char* name);

// The sandbox is on unless the game's options switch it off (never in live-wallpaper
// mode).
bool File_SandboxOn();

// --- Allow lists -----------------------------------------------------------------------
// An exact entry matches a path equal to it; a prefix entry matches a path that starts
// with it; case is counted in both (two names differing in case are two files here).
// An entry is stored as a full path with its links resolved, as the mappings compare
// it. Entries live until the reset. Any thread.
enum class PathListKind { Bundle, Save };
// The entry's copy of the path (valid until the reset).
const char* PathList_Add(PathListKind list, const char* path, bool isPrefix);
bool PathList_Contains(PathListKind list, const char* path);
bool PathList_MatchesPrefix(PathListKind list, const char* path);

// --- Whole files -------------------------------------------------------------------------
// A regular file exists at the mapped path (refused names: false).
bool File_ExistsInSaveArea(const char* name);
bool File_ExistsInBundle(const char* name);
bool File_ExistsAtPath(const char* path);
// The whole file in a new MemoryManager block followed by one zero byte, its length
// in *length when given; null when it cannot be read, is not a regular file, or is
// longer than kFileLengthLimit. The caller frees the block with MemoryManager::Free.
uint8_t* File_LoadFromSaveArea(const char* name, int32_t* length);
uint8_t* File_LoadFromBundle(const char* name, int32_t* length);
uint8_t* File_LoadWhole(const char* path, int32_t* length);
// Maps the name to the bundle now and reads the file on a job worker, which then calls
// callback(data, length, user) on its own thread (data null when the file could not be
// read; the callee frees it with MemoryManager::Free). False, with nothing queued,
// without a name, a callback or the job manager, or when the job could not be queued.
using FileLoadCallback = void (*)(uint8_t* data, int32_t length, void* user);
bool File_LoadAsync(const char* name, FileLoadCallback callback, void* user);
// Writes the bytes as the whole file in the save area, creating missing folders.
// The bytes go to a temporary file beside the target that is renamed over it only
// once every byte is written and the file closed, so a failed or interrupted save
// leaves the old file as it was. True only when all of that succeeded.
bool File_SaveToSaveArea(const char* name, const void* data, int64_t length);
// The same for a path already mapped.
bool File_SaveWhole(const char* path, const void* data, int64_t length);
// Deletes the file the name maps to in the save area; true when it was deleted.
bool File_Delete(const char* name);
// Renames between two mapped paths; 0 on success, else an errno value.
int File_Rename(const char* from, const char* to);
// A C stream for a mapped path, or null.
std::FILE* File_OpenUtf8(const char* path, const char* mode);

// --- Folders and path parts (paths already mapped) -------------------------------------
bool Directory_Exists(const char* path);
// True when the folder exists afterwards (parents made first); a failure logs
// "Error creating directory %s (error code %u)\n" on the debug console.
bool Directory_Create(const char* path);
// Deletes the folder with everything in it (read-only files too); stops at the first
// failure. True when the folder itself was removed. Links are never followed: one
// inside is removed as an entry, and a path that is itself a link deletes nothing.
bool Directory_Delete(const char* path);
// The process's current folder ("" when it cannot be read).
std::string Directory_GetCurrent();
// Up to the last '/' or '\' (with it when keepSeparator); "" without one.
std::string Path_GetDirectory(const char* path, bool keepSeparator);
// After the last '/' or '\', or the whole path.
std::string Path_GetName(const char* path);
// From the last '.', or "".
std::string Path_GetExtension(const char* path);
// A drive letter and its colon at the start ("C:"), or "".
std::string Path_GetDrive(const char* path);

// --- The run's temporary folder and the cache folder ---------------------------------------
// Both lie in the system's temporary folder and are named after the game (its name
// made one folder name; "Hearthmill" for the temporary folder of a nameless game).
// Each becomes a prefix entry of both allow lists once made.
// Start-up: makes "<temp>/<name>.<N>/" readable by its owner only, N starting at the
// time in seconds and counting up past folders that exist. Failures are logged and
// leave the run without one.
void TempDirectory_Create();
// The folder's path, or null when it was not made.
const char* TempDirectory_Get();
// Shut-down: deletes the folder with its contents (links inside are not followed).
void TempDirectory_Remove();
// "<temp>/<game name>/", made on first use and kept (it outlives the run); an existing
// one serves only when it is a folder of our own, not a link. Null without a game name
// or when it cannot be made (logged).
const char* CacheDirectory_Get();

// Allow lists empty, the temporary folder removed, the cache folder forgotten.
void FilePlaces_ResetState();
