// Building zip archives: zip_save loads every source with an asynchronous buffer load,
// builds the archive in memory with libzip on a job worker and writes it with an
// asynchronous buffer save; one event 72 reports the outcome. Every step that touches
// buffers, the request list or the object container runs on the main thread (the
// worker hands back through Zip_RunOnMainThread). Each save drops each work buffer's
// reference once and deletes both work buffers when it ends.
#include "Function/Function_Zip.h"

#include <zip.h>

#include <algorithm>

#include "Buffer/BufferAsync.h"
#include "Buffer/BufferTable.h"
#include "Code/Arguments.h"
#include "Code/Exception.h"
#include "DataStructures/DsMap.h"
#include "Debug/Console.h"
#include "IO/FilePlaces.h"
#include "IO/Unzip.h"

namespace {

void DeleteBuffer(int32_t* index) {
  if (*index >= 0) Buffer_Delete(*index);
  *index = -1;
}

KXZipFile* ZipArgument(const RValue& v) {
  return v.Kind() == VALUE_OBJECT && v.obj && v.obj->m_kind == OBJECT_KIND_ZIPFILE ? static_cast<KXZipFile*>(v.obj)
                                                                                    : nullptr;
}

// The save is over: its event, the work buffers let go and deleted, the zip free again.
void FinishSave(KXZipFile* zip, int32_t status) {
  Async_PostEvent(DsMap_CreateFromPairs(2, "id", double(zip->m_requestId), nullptr, "status", double(status), nullptr),
                  kAsyncEventSaveLoad);
  for (int32_t& buffer : zip->m_workBuffers) {
    Buffer_DropUse(buffer);
    DeleteBuffer(&buffer);
  }
  zip->m_archive.clear();
  zip->m_saving.store(false);
  ObjectContainer_Remove(zip);
}

int32_t Zip_OnWritten(HTTP_REQ_CONTEXT* context, void*, int32_t* mapId) {
  auto* r = static_cast<ASYNC_SAVE_LOAD_REQ_CONTEXT*>(context);
  *mapId = -1;
  auto* zip = static_cast<KXZipFile*>(r->entries->userData);
  bool ok = r->saveLoadStatus == 1;
  bool exists = Buffer_Get(r->entries->buffer) != nullptr;
  const char* path = zip->m_outputPath.c_str();
  if (!ok) DebugConsole->Output("Couldn't write file: %s\n", path);
  if (!exists) {
    if (ok) DebugConsole->Output("File %s written, but buffer %d no longer exists\n", path, r->entries->buffer);
    else DebugConsole->Output("Couldn't write file: %s - buffer %d no longer exists\n", path, r->entries->buffer);
    ok = false;
  }
  FinishSave(zip, ok ? 0 : -1);
  return 0;
}

// Main thread, after the worker: the archive goes into the second work buffer and is
// saved (the save is queued here, never on a worker, and leaves any group alone).
void Zip_StartWrite(void* argument) {
  auto* zip = static_cast<KXZipFile*>(argument);
  IBuffer* out = Buffer_Get(zip->m_workBuffers[1]);
  if (zip->m_status.load() != 0 || !out) {
    FinishSave(zip, -1);
    return;
  }
  int32_t length = int32_t(zip->m_archive.size());
  if (IBuffer_CopyMemory(out, zip->m_archive.data(), length, 0, length, 0, true, false, false) < 0 ||
      BufferAsync_SaveRequest(zip->m_workBuffers[1], zip->m_outputPath.c_str(), 0, -1, Zip_OnWritten, zip, nullptr,
                              false, "") < 0) {
    DebugConsole->Output("Unable to start job to write zip file %s\n", zip->m_outputPath.c_str());
    FinishSave(zip, -1);
  }
}

void Zip_Dropped(void*) {} // a reset: the collector frees the zip and its buffers

bool ReadWhole(zip_source_t* source, std::vector<uint8_t>* out) {
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_source_stat(source, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE) ||
      stat.size > uint64_t(kBufferSizeLimit) || zip_source_open(source) != 0)
    return false;
  out->resize(size_t(stat.size));
  zip_int64_t n = zip_source_read(source, out->data(), stat.size);
  zip_source_close(source);
  return n == zip_int64_t(stat.size);
}

// Worker: the archive from the entries' buffers into m_archive.
void Zip_BuildArchive(void* argument) {
  auto* zip = static_cast<KXZipFile*>(argument);
  const char* path = zip->m_outputPath.c_str();
  if (!Buffer_Get(zip->m_workBuffers[0]) || !Buffer_Get(zip->m_workBuffers[1])) {
    DebugConsole->Output("Couldn't save buffers for zip: %s\n", path);
    zip->m_status.store(-1);
    Zip_RunOnMainThread(Zip_StartWrite, Zip_Dropped, zip);
    return;
  }
  zip_source_t* workspace = zip_source_buffer_create(nullptr, 0, 0, nullptr);
  zip_t* archive = workspace ? zip_open_from_source(workspace, ZIP_TRUNCATE, nullptr) : nullptr;
  if (!archive) {
    if (workspace) zip_source_free(workspace);
    DebugConsole->Output("Couldn't start creation of zip: %s\n", path);
    zip->m_status.store(-1);
    Zip_RunOnMainThread(Zip_StartWrite, Zip_Dropped, zip);
    return;
  }
  zip_source_keep(workspace); // read back after the close
  for (const KXZipFile::ZipEntry& e : zip->m_entries) {
    IBuffer* buffer = Buffer_Get(e.buffer);
    if (!buffer) continue;
    zip_source_t* data = zip_source_buffer(archive, buffer->Data(), zip_uint64_t(buffer->UsedSize()), 0);
    if (data && zip_file_add(archive, e.destination.c_str(), data, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) < 0)
      zip_source_free(data);
  }
  if (zip_close(archive) != 0) {
    zip_discard(archive);
    DebugConsole->Output("Couldn't finish creation of zip: %s\n", path);
    zip->m_status.store(-1);
  } else if (!ReadWhole(workspace, &zip->m_archive)) {
    DebugConsole->Output("Couldn't finish creation of zip: %s\n", path);
    zip->m_status.store(-1);
  }
  zip_source_free(workspace);
  Zip_RunOnMainThread(Zip_StartWrite, Zip_Dropped, zip);
}

int32_t Zip_OnFileLoaded(HTTP_REQ_CONTEXT* context, void*, int32_t* mapId) {
  auto* r = static_cast<ASYNC_SAVE_LOAD_REQ_CONTEXT*>(context);
  *mapId = -1;
  BufferAsync_ReleaseLoads(r);
  BufferAsyncEntry* e = r->entries;
  auto* zip = static_cast<KXZipFile*>(e->userData);
  if (r->saveLoadStatus != 1) {
    DebugConsole->Output("Couldn't load file: %s to add to zip: %s\n", e->name.c_str(), zip->m_outputPath.c_str());
    zip->m_status.store(-1);
  }
  if (!Buffer_Get(e->buffer)) {
    DebugConsole->Output("Couldn't load file: %s, as buffer %d no longer exists\n", e->name.c_str(), e->buffer);
    zip->m_status.store(-1);
  }
  if (zip->m_pendingLoads.fetch_sub(1) != 1) return 0;
  if (zip->m_status.load() == 0 && Zip_RunOnWorker(Zip_BuildArchive, zip)) return 0;
  FinishSave(zip, -1);
  return 0;
}

// The archive's name for reading: the save area's file, else the bundle's, else the
// save area's name.
std::string ArchivePath(const char* file) {
  if (File_ExistsInSaveArea(file)) return File_SaveAreaPath(file);
  if (File_ExistsInBundle(file)) return File_BundlePath(file);
  return File_SaveAreaPath(file);
}

std::string Destination(const char* directory) {
  std::string path = File_SaveAreaPath(directory);
  while (path.size() > 1 && path.back() == '/')
    path.pop_back();
  return path;
}

} // namespace

KXZipFile::KXZipFile(int32_t level) : KXObjectBase(0, VALUE_UNSET), m_level(level) {
  m_className = "ZipFile";
  Register();
  m_kind = OBJECT_KIND_ZIPFILE;
}

KXZipFile::~KXZipFile() {
  for (ZipEntry& e : m_entries)
    DeleteBuffer(&e.buffer);
  for (int32_t& buffer : m_workBuffers)
    DeleteBuffer(&buffer);
}

void KXZipFile::Free(bool keepSmallMap) {
  KXObjectBase::Free(keepSmallMap);
  delete this;
}

void KXZipFile::FreeDeferred(bool keepSmallMap, GCDeferredList* deferred) {
  KXObjectBase::FreeDeferred(keepSmallMap, deferred);
  delete this;
}

void F_ZipCreate(RValue* result, KXObjectBase*, KXObjectBase*, int32_t argc, RValue* args) {
  int32_t level = 0;
  if (argc > 0) {
    level = Arg_GetInt32(args, 0);
    if (level < 0 || level > 9) {
      DebugConsole->Output("zip_create() - compression level must be between 0 and 9 but specified value was %d - "
                           "reverting to default\n",
                           level);
      level = 0;
    }
  }
  Value_AssignObject(result, new KXZipFile(level));
}

void F_ZipAddFile(RValue* result, KXObjectBase*, KXObjectBase*, int32_t argc, RValue* args) {
  Value_AssignReal(result, -1.0);
  if (argc < 3) {
    Error_Report("zip_add_file() - wrong number of arguments passed to function");
    return;
  }
  KXZipFile* zip = ZipArgument(args[0]);
  if (!zip) return Error_Report("zip_add_file() - first argument should be zip file object");
  if (args[1].Kind() != VALUE_STRING)
    return Error_Report("zip_add_file() - second argument should be path to destination location in zip file");
  if (args[2].Kind() != VALUE_STRING)
    return Error_Report("zip_add_file() - third argument should be path to source file");
  int32_t flags = argc > 3 ? Arg_GetInt32(args, 3) : 0;
  if (zip->m_saving.load())
    return Error_Report("zip_add_file() - can't add new file as specified zip file is currently being saved");
  zip->m_entries.push_back({Value_CStringOrEmpty(&args[1]), Value_CStringOrEmpty(&args[2]), flags, -1});
  Value_AssignReal(result, 0.0);
}

void F_ZipSave(RValue* result, KXObjectBase*, KXObjectBase*, int32_t argc, RValue* args) {
  Value_AssignReal(result, -1.0);
  if (BufferAsync_GroupOpen())
    return Error_Report("zip_save() not supported within buffer_async_group_begin()/buffer_async_group_end() block");
  if (argc != 2) return Error_Report("zip_save() - wrong number of arguments passed to function");
  KXZipFile* zip = ZipArgument(args[0]);
  if (!zip) return Error_Report("zip_save() - first argument should be zip file object");
  if (args[1].Kind() != VALUE_STRING) return Error_Report("zip_save() - second argument should be output path");
  if (zip->m_saving.load())
    return Error_Report(
        "zip_save() - can't trigger save as a save of the specified zip file is currently in progress");
  ObjectContainer_Add(zip);
  zip->m_outputPath = Value_CStringOrEmpty(&args[1]);
  zip->m_saving.store(true);
  zip->m_status.store(0);
  for (int32_t& buffer : zip->m_workBuffers)
    buffer = Buffer_Create(0, eBuffer_Grow, 1);
  if (zip->m_workBuffers[0] < 0 || zip->m_workBuffers[1] < 0) {
    for (int32_t& buffer : zip->m_workBuffers)
      DeleteBuffer(&buffer);
    zip->m_saving.store(false);
    ObjectContainer_Remove(zip);
    return Error_Report("zip_save() - couldn't create buffer for output zip");
  }
  for (KXZipFile::ZipEntry& e : zip->m_entries)
    DeleteBuffer(&e.buffer);
  for (int32_t buffer : zip->m_workBuffers)
    Buffer_HoldUse(buffer);
  zip->m_pendingLoads.store(int32_t(zip->m_entries.size()));
  bool first = true;
  for (KXZipFile::ZipEntry& e : zip->m_entries) {
    e.buffer = Buffer_Create(0, eBuffer_Grow, 1);
    int32_t id = e.buffer < 0 ? -1
                              : BufferAsync_LoadRequest(e.buffer, e.source.c_str(), 0, -1, Zip_OnFileLoaded, zip,
                                                        nullptr, false, "");
    if (id < 0) {
      zip->m_pendingLoads.fetch_sub(1);
      DeleteBuffer(&e.buffer);
    } else if (first) {
      zip->m_requestId = id;
      first = false;
    }
  }
  if (first) {
    // Nothing to load: no event follows.
    for (int32_t& buffer : zip->m_workBuffers) {
      Buffer_DropUse(buffer);
      DeleteBuffer(&buffer);
    }
    zip->m_saving.store(false);
    ObjectContainer_Remove(zip);
    return;
  }
  Value_AssignReal(result, double(zip->m_requestId));
}

double F_ZipUnzip(const char* file, const char* directory) {
  std::string destination = Destination(directory);
  if (destination.empty()) return 0.0;
  return double(Unzip_ToDirectory(ArchivePath(file).c_str(), destination.c_str(), 0, 0, nullptr));
}

double F_ZipUnzipAsync(const char* file, const char* directory) {
  std::string destination = Destination(directory);
  if (destination.empty()) return -1.0;
  return double(Unzip_StartAsync(ArchivePath(file).c_str(), destination.c_str()));
}
