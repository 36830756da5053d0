// The job record of an asynchronous unzip: the zip's name, the destination folder,
// the load buffer and one entry (destination path, buffer of its bytes) per file
// taken from the zip. The job finishes exactly once: the completion that takes
// pendingWrites from 1 to 0, or at once when there is nothing to save or a step
// failed; finishing posts the save/load event (72) {"id", "status"} and destroys the
// job.
#pragma once

#include <atomic>
#include <cstdint>

struct UnzipEntry {
  char* path;     // destination folder, "/", the entry's name (owned)
  int32_t buffer; // the entry's bytes; -1 when no buffer could be made
  uint8_t* data = nullptr; // the bytes as extracted, until a buffer takes them (owned)
  int32_t length = 0;
};

struct UnzipJob {
  int32_t id = -1; // the request id, known once the zip's load has finished
  char* zipPath = nullptr;
  char* destination = nullptr;
  int32_t loadBuffer = -1;
  std::atomic<int32_t> pendingWrites{0};
  int32_t entryCount = 0;
  std::atomic<int32_t> status{0}; // -1 once an entry could not be written (any saving thread)
  UnzipEntry* entries = nullptr;
};

// A new job with copies of both texts (null stays null).
UnzipJob* UnzipJob_Create(const char* zipPath, const char* destination);
// Appends an entry for a file of the zip.
void UnzipJob_AddEntry(UnzipJob* job, const char* name, int32_t buffer);
// Frees what the job owns: both texts, each entry's path, bytes and buffer (deleted
// through the built-in buffer_delete), the entry array; with bit 0 of flags the record
// too.
void UnzipJob_Destroy(UnzipJob* job, int32_t flags);

// The saves begin: pendingWrites becomes entryCount. A job with no entry starts no
// save, so it finishes here with its status (an archive of nothing but folders and
// empty files still ends with its one event).
void UnzipJob_StartSaves(UnzipJob* job);
// One entry save ended (any thread); a failure sets status -1. The last one finishes
// the job.
void UnzipJob_SaveFinished(UnzipJob* job, bool succeeded);
// The load, the opening or the start of the saves failed: finishes with status -1.
void UnzipJob_Fail(UnzipJob* job);
