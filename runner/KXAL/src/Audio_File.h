// The library's file access for streamed sounds, through the host's filesystem table.
// An open completes through callbacks, so a host may open asynchronously; without a
// started engine context every call fails softly (open reports through onFailed).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct AudioFile {
  std::string path;
  void* hostFile = nullptr;
};

using AudioFileOpened = int (*)(AudioFile* file, void* user);
using AudioFileFailed = int (*)(void* user);

int Audio_FileOpen(const char* path, void* user, AudioFileOpened onOpened, AudioFileFailed onFailed);
// Closes the host's file and frees the record; -1 without an engine context.
int Audio_FileClose(AudioFile* file);
size_t Audio_FileRead(void* destination, size_t elementSize, size_t count, AudioFile* file);
int Audio_FileSeek(AudioFile* file, int32_t offset, int origin);
int32_t Audio_FileTell(AudioFile* file);
