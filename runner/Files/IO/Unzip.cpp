// Zip extraction. Both modes walk the archive with one reader that accepts or skips
// each entry; the background mode keeps every step that touches buffers, events or
// the request list on the main thread, so its worker only reads the archive buffer
// (Buffer_Get) and fills the job's own entries.
#include "IO/Unzip.h"

#include <zip.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <strings.h>
#include <thread>

#include "Buffer/BufferAsync.h"
#include "Buffer/BufferTable.h"
#include "Code/Exception.h"
#include "DataStructures/UnzipJob.h"
#include "Debug/Console.h"
#include "IO/FilePlaces.h"
#include "Platform/JobManager.h"
#include "Platform/MemoryManager.h"

namespace {

constexpr size_t kReadChunk = 0x10000;

std::atomic<int32_t> g_workersRunning{0};

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

struct WorkerJob {
  void (*work)(void*);
  void* argument;
};

void RunCounted(void* argument) {
  auto* job = static_cast<WorkerJob*>(argument);
  job->work(job->argument);
  delete job;
  g_workersRunning.fetch_sub(1);
}

struct MainThreadCall {
  void (*work)(void*);
  void (*dropped)(void*);
  void* argument;
  bool ran = false;
};

int32_t RunMainThreadCall(HTTP_REQ_CONTEXT* context, void*, int32_t* mapId) {
  auto* call = static_cast<MainThreadCall*>(context->userData);
  *mapId = -1;
  call->ran = true;
  call->work(call->argument);
  return 0;
}

void EndMainThreadCall(HTTP_REQ_CONTEXT* context) {
  auto* call = static_cast<MainThreadCall*>(context->userData);
  if (!call->ran && call->dropped) call->dropped(call->argument);
  delete call;
}

// An entry's bytes: at most its size from the archive's directory, memory growing only
// with what is really read. Null (length 0) when nothing could be read.
uint8_t* ReadEntry(zip_t* archive, zip_uint64_t index, zip_uint64_t size, int32_t* length) {
  *length = 0;
  zip_file_t* file = zip_fopen_index(archive, index, 0);
  if (!file) return nullptr;
  uint8_t* data = nullptr;
  int64_t have = 0, capacity = 0;
  bool underflow = false;
  while (uint64_t(have) < size) {
    if (have == capacity) {
      int64_t grown = std::min<int64_t>(int64_t(size), std::max<int64_t>(capacity * 2, int64_t(kReadChunk)));
      void* bigger = MemoryManager::ReAlloc(data, uint64_t(grown), __FILE__, __LINE__, false);
      if (!bigger) break;
      data = static_cast<uint8_t*>(bigger);
      capacity = grown;
    }
    zip_int64_t n = zip_fread(file, data + have, zip_uint64_t(capacity - have));
    if (n <= 0) break;
    if (n < capacity - have && uint64_t(have + n) < size && !underflow) {
      DebugConsole->Output("read underflow detected\n");
      underflow = true;
    }
    have += n;
  }
  zip_fclose(file);
  if (have == 0) {
    MemoryManager::Free(data);
    return nullptr;
  }
  *length = int32_t(have);
  return data;
}

// Calls take(joined path, data, length) for each accepted entry with data (take owns
// the data); the number of entries in the archive.
template <typename Take> int32_t ForEachEntry(zip_t* archive, const char* destination, Take take) {
  zip_int64_t count = zip_get_num_entries(archive, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    const char* name = zip_get_name(archive, zip_uint64_t(i), 0);
    std::string joined = std::string(destination) + "/" + (name ? name : "");
    if (!name || joined.size() > size_t(kUnzipPathLimit) || !Path_IsInside(destination, joined.c_str())) {
      DebugConsole->Output("UNZIP: Suspicious zip entry file will be ignored: %s\n", joined.c_str());
      continue;
    }
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive, zip_uint64_t(i), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE) || stat.size == 0)
      continue;
    if (stat.size > uint64_t(kFileLengthLimit)) {
      DebugConsole->Output("UNZIP: Suspicious zip entry file will be ignored: %s\n", joined.c_str());
      continue;
    }
    int32_t length = 0;
    uint8_t* data = ReadEntry(archive, zip_uint64_t(i), stat.size, &length);
    if (data) take(joined, data, length);
  }
  return int32_t(count);
}

// --- The background steps -------------------------------------------------------------

// Drops the hold the extraction had on the archive buffer.
void ReleaseArchive(UnzipJob* job) { Buffer_DropUse(job->loadBuffer); }

void DeleteArchiveBuffer(UnzipJob* job) {
  Buffer_Delete(job->loadBuffer);
  job->loadBuffer = -1;
}

void FailJob(UnzipJob* job) {
  DeleteArchiveBuffer(job);
  UnzipJob_Fail(job);
}

void ExtractFailed(void* argument) {
  auto* job = static_cast<UnzipJob*>(argument);
  ReleaseArchive(job);
  FailJob(job);
}

void DropJob(void* argument) { UnzipJob_Destroy(static_cast<UnzipJob*>(argument), 1); }

int32_t Unzip_OnFileWritten(HTTP_REQ_CONTEXT* context, void*, int32_t* mapId) {
  auto* r = static_cast<ASYNC_SAVE_LOAD_REQ_CONTEXT*>(context);
  *mapId = -1;
  BufferAsyncEntry* e = r->entries;
  auto* job = static_cast<UnzipJob*>(e->userData);
  bool ok = r->saveLoadStatus == 1;
  bool exists = Buffer_DropUse(e->buffer);
  if (!ok) {
    DebugConsole->Output("Couldn't write file: %s\n", e->name.c_str());
    if (!exists) DebugConsole->Output("Couldn't write file: %s - buffer %d no longer exists\n", e->name.c_str(), e->buffer);
  } else if (!exists) {
    DebugConsole->Output("File %s written, but buffer %d no longer exists\n", e->name.c_str(), e->buffer);
    ok = false;
  }
  UnzipJob_SaveFinished(job, ok);
  return 0;
}

// Main thread: the extracted bytes become buffers and their saves are queued.
void WriteFiles(void* argument) {
  auto* job = static_cast<UnzipJob*>(argument);
  ReleaseArchive(job);
  DeleteArchiveBuffer(job);
  int32_t count = job->entryCount;
  for (int32_t i = 0; i < count; ++i) {
    UnzipEntry& e = job->entries[i];
    e.buffer = Buffer_CreateFromData(e.data, e.length, true, eBuffer_Fixed, 1);
    if (e.buffer < 0) {
      DebugConsole->Output("Couldn't allocate buffer for file %s in zip %s\n", e.path, job->zipPath);
      MemoryManager::Free(e.data);
      e.buffer = -1;
    } else {
      Buffer_HoldUse(e.buffer);
    }
    e.data = nullptr;
  }
  UnzipJob_StartSaves(job); // an archive with nothing to write ends here
  for (int32_t i = 0; i < count; ++i) {
    // The job may be gone after the last failed entry: read the entry first.
    int32_t buffer = job->entries[i].buffer;
    std::string path = job->entries[i].path;
    int32_t id = buffer < 0 ? -1
                            : BufferAsync_SaveRequest(buffer, path.c_str(), 0, -1, Unzip_OnFileWritten, job, nullptr,
                                                      false, "");
    if (id >= 0) continue;
    if (buffer >= 0) Buffer_DropUse(buffer); // the job's end deletes it, which a hold would refuse
    UnzipJob_SaveFinished(job, false);
  }
}

// Worker: reads the archive from its buffer into the job's entries.
void Extract(void* argument) {
  auto* job = static_cast<UnzipJob*>(argument);
  IBuffer* buffer = Buffer_Get(job->loadBuffer);
  zip_source_t* source = buffer ? zip_source_buffer_create(buffer->Data(), zip_uint64_t(buffer->UsedSize()), 0, nullptr)
                                : nullptr;
  zip_t* archive = source ? zip_open_from_source(source, ZIP_RDONLY, nullptr) : nullptr;
  if (!archive) {
    if (source) zip_source_free(source);
    DebugConsole->Output("Unable to open %s for decompression\n", job->zipPath);
    Zip_RunOnMainThread(ExtractFailed, DropJob, job);
    return;
  }
  ForEachEntry(archive, job->destination, [job](const std::string& joined, uint8_t* data, int32_t length) {
    UnzipJob_AddEntry(job, joined.c_str() + std::strlen(job->destination) + 1, -1);
    job->entries[job->entryCount - 1].data = data;
    job->entries[job->entryCount - 1].length = length;
  });
  zip_discard(archive); // read only: nothing to write back
  Zip_RunOnMainThread(WriteFiles, DropJob, job);
}

int32_t Unzip_OnArchiveLoaded(HTTP_REQ_CONTEXT* context, void*, int32_t* mapId) {
  auto* r = static_cast<ASYNC_SAVE_LOAD_REQ_CONTEXT*>(context);
  *mapId = -1;
  BufferAsync_ReleaseLoads(r);
  auto* job = static_cast<UnzipJob*>(r->entries->userData);
  job->id = r->id;
  IBuffer* buffer = Buffer_Get(job->loadBuffer);
  bool loaded = r->saveLoadStatus == 1;
  if (loaded && buffer && buffer->UsedSize() > 0) {
    Buffer_HoldUse(job->loadBuffer); // while the worker reads it
    if (Zip_RunOnWorker(Extract, job)) return 0;
    ReleaseArchive(job);
  } else {
    if (!loaded) DebugConsole->Output("Couldn't load zip file: %s\n", job->zipPath);
    if (!buffer)
      DebugConsole->Output("Couldn't load zip file: %s, as buffer %d no longer exists\n", job->zipPath,
                           job->loadBuffer);
  }
  FailJob(job);
  return 0;
}

} // namespace

bool Path_IsInside(const char* base, const char* path) {
  size_t n = std::strlen(base);
  if (std::strlen(path) <= n || !IsSeparator(path[n]) || strncasecmp(base, path, n) != 0) return false;
  const char* rest = path + n;
  // Components of the rest, split at either separator.
  for (const char* p = rest; *p;) {
    while (IsSeparator(*p))
      ++p;
    const char* end = p;
    while (*end && !IsSeparator(*end))
      ++end;
    if (end - p == 2 && p[0] == '.' && p[1] == '.') return false;
    p = end;
  }
  return true;
}

int32_t Unzip_ToDirectory(const char* archivePath, const char* destination, int32_t maxNames, int32_t nameStride,
                          char* namesOut) {
  zip_t* archive = zip_open(archivePath, ZIP_RDONLY, nullptr);
  if (!archive) {
    DebugConsole->Output("Unable to open %s for decompression\n", archivePath);
    return 0;
  }
  int32_t written = 0;
  int32_t count = ForEachEntry(archive, destination, [&](const std::string& joined, uint8_t* data, int32_t length) {
    if (namesOut && written < maxNames && nameStride > 2) {
      char* slot = namesOut + int64_t(written) * nameStride;
      size_t n = std::min(joined.size(), size_t(nameStride - 2));
      std::memcpy(slot, joined.data(), n);
      slot[n] = 0;
    }
    ++written;
    if (!File_SaveToSaveArea(joined.c_str(), data, length))
      DebugConsole->Output("UNZIP: Failed to write compressed file entry :o\n");
    MemoryManager::Free(data);
  });
  zip_discard(archive);
  return count;
}

int32_t Unzip_StartAsync(const char* archivePath, const char* destination) {
  if (BufferAsync_GroupOpen()) {
    Error_Report("zip_unzip_async() not supported within buffer_async_group_begin()/buffer_async_group_end() block");
    return -1;
  }
  UnzipJob* job = UnzipJob_Create(archivePath, destination);
  job->loadBuffer = Buffer_Create(0, eBuffer_Grow, 1);
  if (job->loadBuffer < 0) {
    UnzipJob_Destroy(job, 1);
    return -1;
  }
  int32_t id = BufferAsync_LoadRequest(job->loadBuffer, archivePath, 0, -1, Unzip_OnArchiveLoaded, job, nullptr,
                                       false, "");
  if (id < 0) {
    Buffer_Delete(job->loadBuffer);
    UnzipJob_Destroy(job, 1);
  }
  return id;
}

bool Zip_RunOnWorker(void (*work)(void*), void* argument) {
  JobManager* jobs = JobManager_Get();
  if (!jobs) return false;
  g_workersRunning.fetch_add(1);
  auto* job = new WorkerJob{work, argument};
  if (jobs->AddJob(RunCounted, job) >= 0) return true;
  delete job;
  g_workersRunning.fetch_sub(1);
  return false;
}

void Zip_RunOnMainThread(void (*work)(void*), void (*dropped)(void*), void* argument) {
  auto* call = new MainThreadCall{work, dropped, argument};
  auto* context = new HTTP_REQ_CONTEXT(nullptr, 0, RunMainThreadCall, EndMainThreadCall, call, true);
  context->status.store(kAsyncComplete);
}

void Unzip_ResetState() {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (g_workersRunning.load() > 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}
