// An open request lives from the host's open until exactly one completion frees it.
#include "KXAL/src/Audio_File.h"

#include "KXAL/src/Audio_Platform.h"
#include "KXAL/src/Audio_Tables.h"

namespace {

struct OpenRequest {
  std::string path;
  void* user;
  AudioFileOpened onOpened;
  AudioFileFailed onFailed;
};

int OpenSucceeded(void* hostFile, void* request) {
  auto* open = static_cast<OpenRequest*>(request);
  int result = 0;
  if (AudioContext_Get()) {
    result = open->onOpened(new AudioFile{open->path, hostFile}, open->user);
  } else {
    // The engine went while the host was opening: nobody takes the file.
    Audio_Filesystem().close(hostFile);
  }
  delete open;
  return result;
}

int OpenFailed(void* request) {
  auto* open = static_cast<OpenRequest*>(request);
  const int result = open->onFailed(open->user);
  delete open;
  return result;
}

} // namespace

int Audio_FileOpen(const char* path, void* user, AudioFileOpened onOpened, AudioFileFailed onFailed) {
  if (AudioContext_State() != 2) return onFailed(user);
  return Audio_Filesystem().open(path, new OpenRequest{path, user, onOpened, onFailed}, OpenSucceeded,
                                 OpenFailed);
}

int Audio_FileClose(AudioFile* file) {
  if (!AudioContext_Get()) return -1;
  const int result = Audio_Filesystem().close(file->hostFile);
  delete file;
  return result;
}

size_t Audio_FileRead(void* destination, size_t elementSize, size_t count, AudioFile* file) {
  if (!AudioContext_Get()) return 0;
  return Audio_Filesystem().read(destination, elementSize, count, file->hostFile);
}

int Audio_FileSeek(AudioFile* file, int32_t offset, int origin) {
  if (!AudioContext_Get()) return -1;
  return Audio_Filesystem().seek(file->hostFile, offset, origin);
}

int32_t Audio_FileTell(AudioFile* file) {
  if (!AudioContext_Get()) return -1;
  return Audio_Filesystem().tell(file->hostFile);
}
