// The six platform tables, their defaults and the library's failure and log
// conventions. The slots are written only by the setters (before the library runs)
// and by the reset; a refused table leaves every slot as it was.
#include "KXAL/src/Audio_Platform.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

// Defaults: the standard allocator, files, recursive mutexes and threads.
void* DefaultAlloc(size_t size) { return std::calloc(1, size ? size : 1); }
void* DefaultAllocAligned(size_t, size_t size) { return DefaultAlloc(size); }
void DefaultFree(void* block) { std::free(block); }

int DefaultOpen(const char* path, void* user, int (*onOpened)(void*, void*), int (*onFailed)(void*)) {
  FILE* file = std::fopen(path, "rb");
  return file ? onOpened(file, user) : onFailed(user);
}
int DefaultClose(void* file) { return std::fclose(static_cast<FILE*>(file)); }
size_t DefaultRead(void* buffer, size_t elementSize, size_t count, void* file) {
  return std::fread(buffer, elementSize, count, static_cast<FILE*>(file));
}
int DefaultSeek(void* file, int32_t offset, int origin) {
  return std::fseek(static_cast<FILE*>(file), offset, origin);
}
int32_t DefaultTell(void* file) { return static_cast<int32_t>(std::ftell(static_cast<FILE*>(file))); }

// The text is finished: printed as it is, never read as a format.
void DefaultLog(int, const char* text) { std::fputs(text, stdout); }

void* DefaultMutexCreate() { return new std::recursive_mutex; }
void DefaultMutexDestroy(void* mutex) { delete static_cast<std::recursive_mutex*>(mutex); }
void DefaultMutexLock(void* mutex) { static_cast<std::recursive_mutex*>(mutex)->lock(); }
void DefaultMutexUnlock(void* mutex) { static_cast<std::recursive_mutex*>(mutex)->unlock(); }

struct DefaultThread {
  std::thread thread;
  std::thread::id id;
  std::atomic<bool> stop{false};
};

void DefaultThreadCreate(void** handleOut, int (*entry)(void*), void* user) {
  auto* record = new DefaultThread;
  try {
    record->thread = std::thread([entry, user] { entry(user); });
  } catch (...) {
    delete record;
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
  }
  record->id = record->thread.get_id();
  *handleOut = record;
}

void DefaultThreadJoin(void* handle) {
  auto* record = static_cast<DefaultThread*>(handle);
  if (record->id == std::this_thread::get_id())
    throw std::system_error(std::make_error_code(std::errc::resource_deadlock_would_occur));
  record->stop.exchange(true);
  record->thread.join();
  delete record;
}

void DefaultThreadSleep(uint32_t milliseconds) {
  // Waits until the time has passed on the monotonic clock, in pieces of at most 10 days.
  using namespace std::chrono;
  const auto end = steady_clock::now() + std::chrono::milliseconds(milliseconds);
  for (auto now = steady_clock::now(); now < end; now = steady_clock::now())
    std::this_thread::sleep_for(std::min<steady_clock::duration>(end - now, hours(24 * 10)));
}

bool DefaultThreadStopRequested(void* handle) { return static_cast<DefaultThread*>(handle)->stop.load(); }

// No endpoint: every open fails and the device layer falls back to the null device.
void* NoOutputOpen(int32_t*, int32_t*, int32_t*) { return nullptr; }
void NoOutputClose(void*) {}
uint32_t NoOutputQueued(void*) { return 0; }
int NoOutputQueue(void*, const void*, uint32_t) { return -1; }

constexpr KXAL_AllocatorFunctions kDefaultAllocator{DefaultAlloc, DefaultAllocAligned, DefaultFree};
constexpr KXAL_FilesystemFunctions kDefaultFilesystem{DefaultOpen, DefaultClose, DefaultRead, DefaultSeek,
                                                      DefaultTell};
constexpr KXAL_LoggingFunctions kDefaultLogging{DefaultLog};
constexpr KXAL_OutputFunctions kDefaultOutput{NoOutputOpen, NoOutputClose, NoOutputQueued, NoOutputQueue};
constexpr KXAL_MutexFunctions kDefaultMutex{DefaultMutexCreate, DefaultMutexDestroy, DefaultMutexLock,
                                            DefaultMutexUnlock};
constexpr KXAL_ThreadFunctions kDefaultThread{DefaultThreadCreate, DefaultThreadJoin, DefaultThreadSleep,
                                              DefaultThreadStopRequested};

KXAL_AllocatorFunctions g_allocator = kDefaultAllocator;
KXAL_FilesystemFunctions g_filesystem = kDefaultFilesystem;
KXAL_LoggingFunctions g_logging{}; // none: lines are dropped until one is set
KXAL_MutexFunctions g_mutex = kDefaultMutex;
KXAL_ThreadFunctions g_thread = kDefaultThread;
KXAL_OutputFunctions g_output = kDefaultOutput;

constexpr size_t kTextBytes = 1024;
char g_lastErrorText[kTextBytes];
int32_t g_falloffModel = 0;

template <typename Table> bool AllSet(const Table& table) {
  // Every member of a table is a function pointer of the same size.
  static_assert(sizeof(Table) % sizeof(void*) == 0);
  void* members[sizeof(Table) / sizeof(void*)];
  std::memcpy(members, &table, sizeof(Table));
  for (void* member : members)
    if (!member) return false;
  return true;
}

// One body for the five setters: null installs the defaults, a complete table is copied,
// an incomplete one is refused with the table's own message.
template <typename Table>
int32_t SetTable(Table& slot, const Table* given, const Table& defaults, const char* what) {
  if (!given) {
    slot = defaults;
    return KXAL_OK;
  }
  if (!AllSet(*given)) return Audio_Fail(KXAL_ERROR_NULL_PARAMETER, "Required %s function was not supplied\n", what);
  slot = *given;
  return KXAL_OK;
}

} // namespace

int32_t KXAL_SetAllocatorFunctions(const KXAL_AllocatorFunctions* table) {
  return SetTable(g_allocator, table, kDefaultAllocator, "allocator");
}
int32_t KXAL_SetFilesystemFunctions(const KXAL_FilesystemFunctions* table) {
  return SetTable(g_filesystem, table, kDefaultFilesystem, "filesystem");
}
int32_t KXAL_SetLoggingFunction(const KXAL_LoggingFunctions* table) {
  return SetTable(g_logging, table, kDefaultLogging, "logging");
}
int32_t KXAL_SetMutexFunctions(const KXAL_MutexFunctions* table) {
  return SetTable(g_mutex, table, kDefaultMutex, "mutex");
}
int32_t KXAL_SetThreadFunctions(const KXAL_ThreadFunctions* table) {
  return SetTable(g_thread, table, kDefaultThread, "thread");
}
int32_t KXAL_SetOutputFunctions(const KXAL_OutputFunctions* table) {
  return SetTable(g_output, table, kDefaultOutput, "output");
}

const char* KXAL_GetLastErrorText() { return g_lastErrorText; }

int32_t KXAL_EngineIsAvailable(bool* out) {
  if (!out) return Audio_Fail(KXAL_ERROR_NULL_PARAMETER, "A given parameter was nullptr\n");
  *out = true;
  return KXAL_OK;
}

int32_t KXAL_DbToLin(double decibels, double* out) {
  if (!out) return Audio_Fail(KXAL_ERROR_NULL_PARAMETER, "A given parameter was nullptr\n");
  *out = std::pow(10.0, decibels / 20.0);
  return KXAL_OK;
}

int32_t KXAL_LinToDb(double linear, double* out) {
  if (!out) return Audio_Fail(KXAL_ERROR_NULL_PARAMETER, "A given parameter was nullptr\n");
  *out = 20.0 * std::log10(linear);
  return KXAL_OK;
}

void* Audio_Alloc(size_t size) { return g_allocator.alloc(size); }
void Audio_Free(void* block) {
  if (block) g_allocator.free(block);
}

void Audio_Log(int level, const char* format, ...) {
  if (!g_logging.log) return;
  char line[kTextBytes] = {};
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  g_logging.log(level, line);
}

int32_t Audio_Fail(int32_t code, const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vsnprintf(g_lastErrorText, sizeof g_lastErrorText, format, args);
  va_end(args);
  return code;
}

void* Audio_MutexCreate() { return g_mutex.create(); }
void Audio_MutexDestroy(void* mutex) {
  if (mutex) g_mutex.destroy(mutex);
}
void Audio_MutexLock(void* mutex) { g_mutex.lock(mutex); }
void Audio_MutexUnlock(void* mutex) { g_mutex.unlock(mutex); }

void* Audio_ThreadCreate(int (*entry)(void*), void* user) {
  void* handle = nullptr;
  g_thread.create(&handle, entry, user);
  return handle;
}
void Audio_ThreadJoin(void* handle) {
  if (handle) g_thread.join(handle);
}
void Audio_ThreadSleep(uint32_t milliseconds) { g_thread.sleep(milliseconds); }
bool Audio_ThreadStopRequested(void* handle) { return g_thread.stopRequested(handle); }

const KXAL_FilesystemFunctions& Audio_Filesystem() { return g_filesystem; }
const KXAL_OutputFunctions& Audio_Output() { return g_output; }

void Audio_SetFalloffModel(int32_t model) { g_falloffModel = model; }
int32_t Audio_GetFalloffModel() { return g_falloffModel; }

int32_t Audio_GetDistanceModel() {
  // Model 0 is "none"; 1 to 8 are the distance models 0xD001 to 0xD008 in order.
  if (g_falloffModel == 0) return 0;
  if (g_falloffModel >= 1 && g_falloffModel <= 8) return 0xD000 + g_falloffModel;
  Audio_Log(KXAL_LOG_ERROR, "Audio falloff is an unknown model\n");
  return -1;
}

void AudioPlatform_ResetState() {
  g_allocator = kDefaultAllocator;
  g_filesystem = kDefaultFilesystem;
  g_logging = {};
  g_mutex = kDefaultMutex;
  g_thread = kDefaultThread;
  g_output = kDefaultOutput;
  g_lastErrorText[0] = '\0';
  g_falloffModel = 0;
}
