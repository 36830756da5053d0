// Buffered files over a grow buffer of alignment 1. The buffer grows by doubling so a
// file written a byte at a time costs linear time; the used size marks the file's end.
#include "IO/BufferedFile.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "IO/FilePlaces.h"
#include "Platform/MemoryManager.h"

namespace {

bool HasLetter(const char* mode, char letter) { return std::strchr(mode, letter) != nullptr; }

// Callers pass paths already mapped into one of the places, so they are read as given.
uint8_t* LoadFile(const char* path, int32_t* length) { return File_LoadWhole(path, length); }

int32_t Remaining(const BufferedFile* file) {
  return std::max(0, file->buffer.UsedSize() - file->buffer.Position());
}

// Room for end bytes; a gap left by a seek past the end reads as zeros.
bool Reserve(BufferedFile* file, int64_t end) {
  IBuffer& b = file->buffer;
  if (end > kBufferSizeLimit) return false;
  if (end > b.Size()) {
    int64_t grown = std::clamp<int64_t>(int64_t(b.Size()) * 2, 16, kBufferSizeLimit);
    int32_t position = b.Position();
    b.Resize(int32_t(std::max(end, grown)));
    if (b.Size() < end) return false;
    b.Seek(eBuffer_SeekStart, position);
  }
  if (b.Position() > b.UsedSize()) std::memset(b.Data() + b.UsedSize(), 0, size_t(b.Position() - b.UsedSize()));
  return true;
}

} // namespace

BufferedFile* BufferedFile_Open(const char* path, const char* mode, const char* readFrom) {
  if (!path || !mode) return nullptr;
  bool writes = HasLetter(mode, 'w') || HasLetter(mode, 'a') || HasLetter(mode, '+');
  auto* file = new BufferedFile;
  file->textMode = HasLetter(mode, 't');
  bool loaded = false;
  if (HasLetter(mode, 'r') || HasLetter(mode, 'a')) {
    int32_t length = 0;
    if (uint8_t* bytes = LoadFile(readFrom ? readFrom : path, &length)) {
      file->buffer.Resize(length);
      if (length > 0) file->buffer.WriteBytes(bytes, 1, length);
      MemoryManager::Free(bytes);
      loaded = file->buffer.UsedSize() == length;
      int32_t start = 0;
      if (file->textMode && length > 2 && std::memcmp(file->buffer.Data(), "\xEF\xBB\xBF", 3) == 0) start = 3;
      file->buffer.Seek(eBuffer_SeekStart, start);
      if (!loaded) file->buffer.Resize(0);
    }
  }
  if (!loaded && !writes) {
    delete file;
    return nullptr;
  }
  if (writes) {
    if (loaded && HasLetter(mode, 'a')) file->buffer.Seek(eBuffer_SeekStart, file->buffer.UsedSize());
    file->name = path;
    file->writeBack = true;
  }
  return file;
}

bool BufferedFile_Close(BufferedFile* file) {
  if (!file) return false;
  bool written = file->writeBack && !file->name.empty() &&
                 file->buffer.SaveToFile(file->name.c_str(), 0, file->buffer.UsedSize());
  delete file;
  return written;
}

void BufferedFile_Discard(BufferedFile* file) { delete file; }

int32_t BufferedFile_Read(void* destination, int32_t size, int32_t count, BufferedFile* file) {
  int64_t total = std::min<int64_t>(int64_t(size) * count, Remaining(file));
  return total > 0 ? file->buffer.ReadBytes(destination, 1, int32_t(total)) : 0;
}

int32_t BufferedFile_Write(const void* source, int32_t size, int32_t count, BufferedFile* file) {
  int64_t total = int64_t(size) * count;
  if (!source || total <= 0 || !Reserve(file, file->buffer.Position() + total)) return 0;
  return file->buffer.WriteBytes(source, 1, int32_t(total));
}

int32_t BufferedFile_WriteText(BufferedFile* file, const char* text) {
  if (!text) return 0;
  int32_t written = 0;
  const char* run = text;
  for (const char* p = text;; ++p) {
    bool lone = *p == '\n' && (p == text || p[-1] != '\r');
    if (!lone && *p) continue;
    // The bytes before a lone LF (or the end), then CR LF in its place.
    written += BufferedFile_Write(run, 1, int32_t(p - run), file);
    if (!*p) break;
    written += BufferedFile_Write("\r\n", 1, 2, file);
    run = p + 1;
  }
  return written;
}

int32_t BufferedFile_ReadChar(BufferedFile* file) {
  uint8_t byte = 0xFF;
  if (BufferedFile_Read(&byte, 1, 1, file) == 1) return byte;
  file->buffer.Seek(eBuffer_SeekRelative, 1);
  return 0xFF;
}

int32_t BufferedFile_ReadReal(BufferedFile* file, double* value) {
  *value = 0;
  const uint8_t* data = file->buffer.Data();
  int32_t end = file->buffer.UsedSize();
  int32_t p = file->buffer.Position();
  while (p < end && std::isspace(data[p]))
    ++p;
  // strtod stops at the first byte outside this set, so the copy it sees ends there
  // (it needs a NUL the file's bytes don't have).
  int32_t q = p;
  while (q < end && (std::isalnum(data[q]) || data[q] == '.' || data[q] == '+' || data[q] == '-'))
    ++q;
  std::string number(reinterpret_cast<const char*>(data) + p, size_t(std::max(0, q - p)));
  char* stop = nullptr;
  double parsed = std::strtod(number.c_str(), &stop);
  int32_t used = int32_t(stop - number.c_str());
  if (used == 0) return 0;
  *value = parsed;
  file->buffer.Seek(eBuffer_SeekStart, p + used);
  return used;
}

bool BufferedFile_AtEnd(const BufferedFile* file) { return Remaining(file) == 0; }

bool BufferedFile_AtLineEnd(const BufferedFile* file) {
  if (BufferedFile_AtEnd(file)) return true;
  uint8_t byte = file->buffer.Data()[file->buffer.Position()];
  return byte == '\r' || byte == '\n';
}

int32_t BufferedFile_Seek(BufferedFile* file, int32_t offset, int32_t origin) {
  IBuffer& b = file->buffer;
  if (origin == 0) return b.Seek(eBuffer_SeekStart, offset);
  if (origin == 1) return b.Seek(eBuffer_SeekRelative, offset);
  if (origin == 2) return b.Seek(eBuffer_SeekStart, b.UsedSize() - std::clamp(offset, 0, b.UsedSize()));
  return b.Position();
}

int32_t BufferedFile_Tell(const BufferedFile* file) { return file->buffer.Position(); }
int32_t BufferedFile_Size(const BufferedFile* file) { return file->buffer.UsedSize(); }
