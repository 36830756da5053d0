// The audio library's public surface for set-up and conventions: the six platform
// tables the host hands in before anything else, the result codes every KXAL_ entry
// point returns, the last-error text a failure leaves, and the decibel conversions.
// Entry points never raise; a failure is a code plus a message, never a log line.
#pragma once

#include <cstddef>
#include <cstdint>

enum KXAL_Result : int32_t {
  KXAL_OK = 0,
  KXAL_ERROR_FAILED = 1,
  KXAL_ERROR_UNINITIALISED = 2,
  KXAL_ERROR_NULL_PARAMETER = 3,
  KXAL_ERROR_INVALID_OPERATION = 4,
  KXAL_ERROR_INVALID_HANDLE = 5,
  KXAL_ERROR_INVALID_INSTANCE = 6,
  KXAL_ERROR_INVALID_VALUE = 7,
  KXAL_NO_RESULT = 8,
};

// Log levels of the library's logging function.
enum KXAL_LogLevel : int32_t {
  KXAL_LOG_UNSUPPORTED = 1,
  KXAL_LOG_ERROR = 2,
  KXAL_LOG_WARNING = 3,
  KXAL_LOG_INFO = 4,
  KXAL_LOG_TRACE = 5,
};

struct KXAL_AllocatorFunctions {
  void* (*alloc)(size_t size);                       // zero-filled
  void* (*allocAligned)(size_t alignment, size_t size); // required, never called
  void (*free)(void* block);
};

// open calls exactly one of onOpened / onFailed (now or later) and returns its result.
struct KXAL_FilesystemFunctions {
  int (*open)(const char* path, void* user, int (*onOpened)(void* file, void* user),
              int (*onFailed)(void* user));
  int (*close)(void* file);
  size_t (*read)(void* buffer, size_t elementSize, size_t count, void* file);
  int (*seek)(void* file, int32_t offset, int origin);
  int32_t (*tell)(void* file);
};

// The text handed over is finished: it is never a format.
struct KXAL_LoggingFunctions {
  void (*log)(int level, const char* text);
};

// Mutexes are recursive.
struct KXAL_MutexFunctions {
  void* (*create)();
  void (*destroy)(void* mutex);
  void (*lock)(void* mutex);
  void (*unlock)(void* mutex);
};

// A library thread polls stopRequested and ends when it turns true; join requests the
// stop, waits for the end and releases the handle.
struct KXAL_ThreadFunctions {
  void (*create)(void** handleOut, int (*entry)(void* user), void* user);
  void (*join)(void* handle);
  void (*sleep)(uint32_t milliseconds);
  bool (*stopRequested)(void* handle);
};

// The host's output endpoint, which the library's output thread pushes to (SDL2's queued
// audio in this runner). Samples are interleaved 32-bit floats.
struct KXAL_OutputFunctions {
  // Opens the default endpoint asking for the rate, channel count and period given and
  // writes back what it granted (1, 2, 4, 6, 7 or 8 channels, else the open fails);
  // null when no endpoint can be opened.
  void* (*open)(int32_t* frequency, int32_t* channels, int32_t* periodFrames);
  void (*close)(void* endpoint);
  // Bytes queued and not yet played.
  uint32_t (*queued)(void* endpoint);
  // 0 once the bytes are queued.
  int (*queue)(void* endpoint, const void* data, uint32_t bytes);
};

// The channel counts an endpoint may grant: those with a speaker group of the library's.
inline bool KXAL_HasSpeakerGroup(int32_t channels) {
  return channels == 1 || channels == 2 || channels == 4 || channels == 6 || channels == 7 || channels == 8;
}

// A null table installs the defaults (for output: none, every open fails); a table with a null member is refused (code 3)
// and the library keeps its previous slots.
int32_t KXAL_SetAllocatorFunctions(const KXAL_AllocatorFunctions* table);
int32_t KXAL_SetFilesystemFunctions(const KXAL_FilesystemFunctions* table);
int32_t KXAL_SetLoggingFunction(const KXAL_LoggingFunctions* table);
int32_t KXAL_SetMutexFunctions(const KXAL_MutexFunctions* table);
int32_t KXAL_SetThreadFunctions(const KXAL_ThreadFunctions* table);
int32_t KXAL_SetOutputFunctions(const KXAL_OutputFunctions* table);

const char* KXAL_GetLastErrorText();
int32_t KXAL_EngineIsAvailable(bool* out);
int32_t KXAL_DbToLin(double decibels, double* out);
int32_t KXAL_LinToDb(double linear, double* out);

// Puts every piece of library state back as a fresh process has it: tables emptied,
// counters restarted, the platform slots back to their defaults, the device layer's
// context and its buffers freed. The host's one runtime reset calls it.
void KXAL_ResetState();
