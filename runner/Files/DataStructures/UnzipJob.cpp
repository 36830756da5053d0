// UnzipJob record, destruction and completion. pendingWrites is set by exchange and
// lowered by atomic decrement, so of many concurrent completions only the one that
// reaches 0 finishes the job.
#include "DataStructures/UnzipJob.h"

#include <string>

#include "Code/Conversions.h"
#include "Code/Function.h"
#include "Code/RValue.h"
#include "DataStructures/DsMap.h"
#include "IO/AsyncRequest.h"
#include "Platform/MemoryManager.h"

namespace {

void DeleteBuffer(int32_t index) {
  int32_t id;
  if (!Function_Find("buffer_delete", &id) || id >= kFunctionScriptBase) return;
  RValue reference;
  Value_InitRef(&reference, REFTYPE_BUFFER, index);
  RValue* args[] = {&reference};
  RValue result;
  Function_CallBuiltin(nullptr, nullptr, &result, 1, id, args);
}

void Finish(UnzipJob* job) {
  Async_PostEvent(DsMap_CreateFromPairs(2, "id", double(job->id), nullptr, "status", double(job->status.load()),
                                        nullptr),
                  kAsyncEventSaveLoad);
  UnzipJob_Destroy(job, 1);
}

} // namespace

UnzipJob* UnzipJob_Create(const char* zipPath, const char* destination) {
  UnzipJob* job = new UnzipJob;
  job->zipPath = String_Duplicate(zipPath);
  job->destination = String_Duplicate(destination);
  return job;
}

void UnzipJob_AddEntry(UnzipJob* job, const char* name, int32_t buffer) {
  std::string path = std::string(job->destination ? job->destination : "") + "/" + (name ? name : "");
  MemoryManager::ReAllocVar(job->entries, sizeof(UnzipEntry) * uint64_t(job->entryCount + 1), __FILE__,
                            __LINE__);
  job->entries[job->entryCount++] = {String_Duplicate(path.c_str()), buffer, nullptr, 0};
}

void UnzipJob_Destroy(UnzipJob* job, int32_t flags) {
  Runtime_Free(job->zipPath);
  Runtime_Free(job->destination);
  job->zipPath = job->destination = nullptr;
  for (int32_t i = 0; i < job->entryCount; ++i) {
    MemoryManager::Free(job->entries[i].path);
    MemoryManager::Free(job->entries[i].data);
    if (job->entries[i].buffer != -1) DeleteBuffer(job->entries[i].buffer);
  }
  MemoryManager::Free(job->entries);
  job->entries = nullptr;
  job->entryCount = 0;
  if (flags & 1) delete job;
}

void UnzipJob_StartSaves(UnzipJob* job) {
  if (job->entryCount == 0) {
    Finish(job);
    return;
  }
  job->pendingWrites.exchange(job->entryCount);
}

void UnzipJob_SaveFinished(UnzipJob* job, bool succeeded) {
  if (!succeeded) job->status = -1;
  if (job->pendingWrites.fetch_sub(1) == 1) Finish(job);
}

void UnzipJob_Fail(UnzipJob* job) {
  job->status = -1;
  Finish(job);
}
