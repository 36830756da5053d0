// The zip_* built-ins: archives built from files (zip_create, zip_add_file, zip_save)
// and extracted into the save area (zip_unzip, zip_unzip_async).
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "Object/ObjectBase.h"

// An archive under construction (object kind 28). While a save runs the global object
// container keeps it alive, and its entries' and work buffers are its own; the save's
// worker reads those buffers and writes only m_archive.
class KXZipFile : public KXObjectBase {
public:
  struct ZipEntry {
    std::string destination; // the name in the archive
    std::string source;      // the file, as the script gave it
    int32_t flags = 0;       // kept, not used
    int32_t buffer = -1;     // the loaded source
  };

  explicit KXZipFile(int32_t level);
  ~KXZipFile() override;
  void Free(bool keepSmallMap) override;
  void FreeDeferred(bool keepSmallMap, GCDeferredList* deferred) override;

  std::atomic<bool> m_saving{false};
  std::atomic<int32_t> m_pendingLoads{0};
  int32_t m_requestId = -1;
  int32_t m_level = 0;
  std::vector<ZipEntry> m_entries;
  std::string m_outputPath;
  int32_t m_workBuffers[2] = {-1, -1}; // the workspace and the finished archive
  std::atomic<int32_t> m_status{0};
  std::vector<uint8_t> m_archive; // the worker's output
};

void F_ZipCreate(RValue* result, KXObjectBase* self, KXObjectBase* other, int32_t argc, RValue* args);
void F_ZipAddFile(RValue* result, KXObjectBase* self, KXObjectBase* other, int32_t argc, RValue* args);
void F_ZipSave(RValue* result, KXObjectBase* self, KXObjectBase* other, int32_t argc, RValue* args);
double F_ZipUnzip(const char* file, const char* directory);
double F_ZipUnzipAsync(const char* file, const char* directory);
