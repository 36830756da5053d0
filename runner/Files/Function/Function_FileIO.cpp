// Handles index fixed tables of 32 slots (slot 0 never used); every built-in checks its
// handle against 1..31 before touching a slot. A bundle file opened for writing is read
// from the bundle and written to the save area, never to the bundle.
#include "Function/Function_FileIO.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "Code/Exception.h"
#include "Debug/Console.h"
#include "IO/BufferedFile.h"
#include "IO/FileFind.h"
#include "IO/FilePlaces.h"
#include "IO/RunnerPaths.h"
#include "Platform/MemoryManager.h"
#include "platform/files/Files.h"

namespace {

constexpr int32_t kSlots = 32;
constexpr const char* kMaximum = "Cannot open another file (maximum exceeded).";

struct TextSlot {
  std::string path;
  BufferedFile* file = nullptr;
  int32_t mode = 0; // 0 free, 1 reading, 2 writing
};
struct BinarySlot {
  std::string name;
  // Where writing goes: the name's save-area path, also for a file of the bundle.
  std::string savePath;
  BufferedFile* file = nullptr;
  int32_t mode = 0; // 0 read, 1 write, 2 read and write
  bool inUse = false;
};

TextSlot g_text[kSlots];
BinarySlot g_binary[kSlots];
FileFindList g_find;
bool g_findActive = false;

bool ValidHandle(int32_t h) { return h >= 1 && h < kSlots; }

template <typename Slot, typename IsFree> int32_t FreeSlot(Slot (&slots)[kSlots], IsFree isFree) {
  for (int32_t h = 1; h < kSlots; ++h)
    if (isFree(slots[h])) {
      // Whatever an earlier use left is released before the slot is reused.
      BufferedFile_Discard(slots[h].file);
      slots[h] = Slot();
      return h;
    }
  Error_Report("%s", kMaximum);
  return -1;
}

// Reading prefers the save area, then the bundle; a name in neither maps into the save
// area. *found tells whether it exists in either.
std::string ResolveForReading(const char* name, bool* found = nullptr) {
  bool inSave = File_ExistsInSaveArea(name);
  bool inBundle = !inSave && File_ExistsInBundle(name);
  if (found) *found = inSave || inBundle;
  return inBundle ? File_BundlePath(name) : File_SaveAreaPath(name);
}

void MakeFoldersFor(const std::string& path) {
  std::string folder = Path_GetDirectory(path.c_str(), false);
  if (!folder.empty()) Directory_Create(folder.c_str());
}

// --- Text files ------------------------------------------------------------------------

int32_t FreeTextSlot() {
  return FreeSlot(g_text, [](const TextSlot& s) { return s.mode == 0; });
}

int32_t OpenText(const std::string& path, const char* mode, int32_t slotMode, const char* readFrom = nullptr) {
  int32_t h = FreeTextSlot();
  if (h < 0) return -1;
  // A refused name maps to no path: nothing to open.
  BufferedFile* file = path.empty() ? nullptr : BufferedFile_Open(path.c_str(), mode, readFrom);
  if (!file) {
    DebugConsole->Output("ERROR!!! :: Failed to open file: %s\n", path.c_str());
    return -1;
  }
  g_text[h] = {path, file, slotMode};
  return h;
}

} // namespace

double F_FileTextOpenRead(const char* name) {
  bool found = false;
  std::string path = ResolveForReading(name, &found);
  if (!found) {
    DebugConsole->Output("ERROR!!! :: Failed to open file: %s\n", name ? name : "");
    return -1;
  }
  return OpenText(path, "rt", 1);
}

double F_FileTextOpenWrite(const char* name) {
  std::string path = File_SaveAreaPath(name);
  MakeFoldersFor(path);
  return OpenText(path, "w", 2);
}

double F_FileTextOpenAppend(const char* name) {
  std::string path = File_SaveAreaPath(name);
  if (!path.empty() && !File_ExistsInSaveArea(name) && File_ExistsInBundle(name)) {
    int32_t length = 0;
    if (uint8_t* bytes = File_LoadFromBundle(name, &length)) {
      File_SaveWhole(path.c_str(), bytes, length);
      MemoryManager::Free(bytes);
    }
  }
  MakeFoldersFor(path);
  return OpenText(path, "a+", 2);
}

double F_FileTextOpenFromString(const RValue& text) {
  if (!text.IsString()) {
    DebugConsole->Output("ERROR!!! :: wrong type for filename\n");
    return -1;
  }
  int32_t h = FreeTextSlot();
  if (h < 0) return -1;
  auto* file = new BufferedFile;
  const char* bytes = Value_CStringOrEmpty(&text);
  BufferedFile_Write(bytes, 1, int32_t(std::strlen(bytes)), file);
  BufferedFile_Seek(file, 0, 0);
  g_text[h] = {"FileFromString", file, 1};
  return h;
}

namespace {

// The open file of a handle in the wanted mode; a handle outside 1..31 is as one not
// opened, with the same report.
BufferedFile* TextFile(int32_t h, int32_t mode) {
  if (ValidHandle(h) && g_text[h].mode == mode && g_text[h].file) return g_text[h].file;
  Error_Report("%s", mode == 1 ? "File is not opened for reading." : "File not opened for writing.");
  return nullptr;
}

} // namespace

double F_FileTextClose(int32_t h) {
  if (!ValidHandle(h)) {
    Error_Report("Trying to close text file that has not been opened.");
    return 0;
  }
  TextSlot& slot = g_text[h];
  bool written = slot.mode != 0 && BufferedFile_Close(slot.file);
  slot = TextSlot();
  return written ? 1 : 0;
}

std::string F_FileTextReadString(int32_t h) {
  std::string text;
  BufferedFile* file = TextFile(h, 1);
  while (file && !BufferedFile_AtLineEnd(file))
    text += char(BufferedFile_ReadChar(file));
  return text;
}

std::string F_FileTextReadln(int32_t h) {
  std::string text;
  BufferedFile* file = TextFile(h, 1);
  while (file && !BufferedFile_AtEnd(file)) {
    char c = char(BufferedFile_ReadChar(file));
    text += c;
    if (c == '\n') break;
  }
  return text;
}

double F_FileTextReadReal(int32_t h) {
  double value = 0;
  if (BufferedFile* file = TextFile(h, 1)) BufferedFile_ReadReal(file, &value);
  return value;
}

double F_FileTextEof(int32_t h) {
  BufferedFile* file = TextFile(h, 1);
  return file && BufferedFile_AtEnd(file) ? 1 : 0;
}

double F_FileTextEoln(int32_t h) {
  BufferedFile* file = TextFile(h, 1);
  return file && BufferedFile_AtLineEnd(file) ? 1 : 0;
}

void F_FileTextWriteString(int32_t h, const char* text) {
  if (BufferedFile* file = TextFile(h, 2)) BufferedFile_WriteText(file, text);
}

void F_FileTextWriteReal(int32_t h, double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%g ", value);
  if (BufferedFile* file = TextFile(h, 2)) BufferedFile_WriteText(file, text);
}

void F_FileTextWriteln(int32_t h) {
  if (BufferedFile* file = TextFile(h, 2)) BufferedFile_WriteText(file, "\n");
}

// --- Binary files ----------------------------------------------------------------------

double F_FileBinOpen(const char* name, int32_t mode) {
  int32_t h = FreeSlot(g_binary, [](const BinarySlot& s) { return !s.inUse; });
  if (h < 0) return -1;
  std::string readPath = ResolveForReading(name);
  // Writing modes write to the save area even for a file of the bundle (read from
  // there in mode 2).
  std::string savePath = File_SaveAreaPath(name);
  std::string path = mode == 1 || mode == 2 ? savePath : readPath;
  static const char* const kModes[] = {"rb", "wb", "rw"};
  BufferedFile* file = nullptr;
  if (mode >= 0 && mode <= 2 && !path.empty()) {
    if (mode != 0) MakeFoldersFor(path);
    file = BufferedFile_Open(path.c_str(), kModes[mode], mode == 2 ? readPath.c_str() : nullptr);
  }
  if (!file) {
    DebugConsole->Output("Error opening binary file %s\n", name ? name : "");
    return -1;
  }
  g_binary[h] = {path, savePath, file, mode, true};
  return h;
}

namespace {

BinarySlot* BinaryFile(int32_t h, const char* report = "File is not opened.") {
  if (ValidHandle(h) && g_binary[h].inUse && g_binary[h].file) return &g_binary[h];
  Error_Report("%s", report);
  return nullptr;
}

} // namespace

double F_FileBinClose(int32_t h) {
  BinarySlot* slot = BinaryFile(h, "Trying to close unopened file.");
  if (!slot) return 0;
  bool written = BufferedFile_Close(slot->file);
  *slot = BinarySlot();
  return written ? 1 : 0;
}

void F_FileBinRewrite(int32_t h) {
  BinarySlot* slot = BinaryFile(h, "Trying to rewrite unopened file.");
  if (!slot) return;
  BufferedFile_Close(slot->file);
  // A file opened for reading from the bundle is rewritten in the save area.
  slot->file = BufferedFile_Open(slot->savePath.c_str(), "wb+");
  slot->name = slot->savePath;
  slot->mode = 1;
}

double F_FileBinPosition(int32_t h) {
  BinarySlot* slot = BinaryFile(h);
  return slot ? BufferedFile_Tell(slot->file) : 0;
}

double F_FileBinSize(int32_t h) {
  BinarySlot* slot = BinaryFile(h);
  return slot ? BufferedFile_Size(slot->file) : 0;
}

void F_FileBinSeek(int32_t h, int32_t position) {
  if (BinarySlot* slot = BinaryFile(h)) BufferedFile_Seek(slot->file, position, 0);
}

double F_FileBinReadByte(int32_t h) {
  BinarySlot* slot = BinaryFile(h);
  if (!slot) return 0;
  uint8_t byte = 0;
  if (slot->mode == 1 || BufferedFile_Read(&byte, 1, 1, slot->file) != 1) {
    Error_Report("Error reading byte.");
    return 0;
  }
  return byte;
}

void F_FileBinWriteByte(int32_t h, int32_t value) {
  BinarySlot* slot = BinaryFile(h);
  uint8_t byte = uint8_t(value & 0xFF);
  if (slot && slot->mode != 0) BufferedFile_Write(&byte, 1, 1, slot->file);
}

// --- Whole files and folders -----------------------------------------------------------

double F_FileExists(const char* name) { return File_ExistsInBundle(name) || File_ExistsInSaveArea(name) ? 1 : 0; }

bool F_FileDelete(const char* name) { return File_Delete(name); }

bool F_FileRename(const char* from, const char* to) {
  if (!File_ExistsInSaveArea(from)) return false;
  std::string source = File_SaveAreaPath(from), target = File_SaveAreaPath(to);
  // The move never replaces an existing file.
  return !target.empty() && Files_Move(source.c_str(), target.c_str()) == 0;
}

namespace {

bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  if (a == b) return true;
  return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

} // namespace

double F_FileCopy(const char* from, const char* to) {
  std::string source = ResolveForReading(from);
  std::string target = File_SaveAreaPath(to);
  // A copy onto itself would empty the file before reading it.
  if (SameFile(source, target)) {
    DebugConsole->Output("Unable to open destination file %s\n", to ? to : "");
    return -1;
  }
  MakeFoldersFor(target);
  int32_t length = 0;
  uint8_t* bytes = File_LoadWhole(source.c_str(), &length);
  if (!bytes) bytes = File_LoadFromBundle(from, &length);
  if (!bytes) {
    DebugConsole->Output("Unable to open source file %s\n", from ? from : "");
    return -1;
  }
  // A destination that may not be written is refused as opening it would be.
  bool written = !target.empty() && (access(target.c_str(), F_OK) != 0 || access(target.c_str(), W_OK) == 0) &&
                 File_SaveWhole(target.c_str(), bytes, length);
  MemoryManager::Free(bytes);
  if (!written) {
    DebugConsole->Output("Unable to open destination file %s\n", to ? to : "");
    return -1;
  }
  return 0;
}

double F_FileAttributes(const char* name, double bits) {
  int64_t mask = std::isfinite(bits) ? int64_t(std::fmod(bits, 4294967296.0)) : 0;
  return double(File_GetAttributes(name) & mask);
}

double F_DirectoryExists(const char* path) {
  return Directory_Exists(File_SaveAreaPath(path).c_str()) || Directory_Exists(File_BundlePath(path).c_str()) ? 1
                                                                                                               : 0;
}

bool F_DirectoryCreate(const char* path) {
  std::string mapped = File_SaveAreaPath(path);
  return !mapped.empty() && Directory_Create(mapped.c_str());
}

namespace {

// Only a real folder strictly inside the save area, reached through no link.
bool DestroyableFolder(const std::string& path) {
  std::string area = File_SaveAreaRoot(); // as the mapped path has it
  if (area.empty() || path.size() <= area.size() || path.compare(0, area.size(), area) != 0) return false;
  // lstat: every step below the save area must be a folder itself, not a link to one.
  for (size_t i = area.size(); i <= path.size(); ++i) {
    if (i < path.size() && path[i] != '/') continue;
    struct stat st;
    if (lstat(path.substr(0, i).c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  }
  return true;
}

} // namespace

void F_DirectoryDestroy(const char* path) {
  std::string mapped = File_SaveAreaPath(path);
  while (mapped.size() > 1 && mapped.back() == '/')
    mapped.pop_back();
  if (DestroyableFolder(mapped)) Directory_Delete(mapped.c_str());
}

// --- Search ----------------------------------------------------------------------------

namespace {

void EndSearch() {
  g_find = FileFindList();
  g_findActive = false;
}

} // namespace

std::string F_FileFindFirst(const char* mask, double bits) {
  EndSearch();
  FileFind_Collect(&g_find, File_SaveAreaPath(mask).c_str(), File_BundlePath(mask).c_str(), bits);
  if (g_find.names.empty()) return "";
  g_findActive = true;
  return g_find.names[0];
}

std::string F_FileFindNext() {
  if (!g_findActive || ++g_find.cursor >= int32_t(g_find.names.size())) return "";
  return g_find.names[size_t(g_find.cursor)];
}

void F_FileFindClose() { EndSearch(); }

// --- Path text -------------------------------------------------------------------------

namespace {
const char* NameOf(const RValue& v) { return v.IsString() ? Value_CStringOrEmpty(&v) : nullptr; }
} // namespace

std::string F_FilenameName(const RValue& v) { return Path_GetName(NameOf(v)); }
std::string F_FilenameExt(const RValue& v) { return Path_GetExtension(NameOf(v)); }
std::string F_FilenameDrive(const RValue& v) { return Path_GetDrive(NameOf(v)); }

namespace {

// filename_path and filename_dir: the folder of the name, or of the file it resolves
// to when it names no folder; with or without the final separator.
std::string FolderOf(const RValue& v, bool keepSeparator, const char* nullReport) {
  const char* name = NameOf(v);
  if (!name) {
    Error_Report("%s", nullReport);
    return "";
  }
  if (!name[0]) return "";
  std::string folder = Path_GetDirectory(name, true);
  if (folder.empty()) {
    bool found = false;
    std::string path = ResolveForReading(name, &found);
    if (!found) return "";
    folder = Path_GetDirectory(path.c_str(), true);
  }
  if (folder.empty()) return "";
  if (folder.back() != '/' && folder.back() != '\\') folder += '\\';
  if (!keepSeparator) folder.pop_back();
  return folder;
}

} // namespace

std::string F_FilenamePath(const RValue& v) { return FolderOf(v, true, "null string passed to filename_path"); }
std::string F_FilenameDir(const RValue& v) { return FolderOf(v, false, "null string passed to filename_dir"); }

std::string F_FilenameChangeExt(const RValue& v, const RValue& e) {
  const char* name = NameOf(v);
  const char* ext = NameOf(e);
  if (!name) return "";
  if (!ext) ext = "";
  std::string text = name;
  size_t dot = text.rfind('.');
  if (dot != std::string::npos) return text.substr(0, dot) + ext;
  if (!ext[0] || ext[0] == '.') return text + ext;
  return text + "." + ext;
}


void FileTables_CloseAll() {
  for (BinarySlot& slot : g_binary) {
    if (slot.inUse) BufferedFile_Close(slot.file);
    slot = BinarySlot();
  }
}

void FileBuiltins_ResetState() {
  for (TextSlot& slot : g_text) {
    BufferedFile_Discard(slot.file);
    slot = TextSlot();
  }
  for (BinarySlot& slot : g_binary) {
    BufferedFile_Discard(slot.file);
    slot = BinarySlot();
  }
  EndSearch();
}
