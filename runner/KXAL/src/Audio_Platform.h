// Inside the library: the platform services as the rest of it calls them (sample
// memory, log lines, mutexes, threads, the host's files), the failure convention and
// the remembered falloff model. Every module goes through these, never the OS.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "KXAL/src/KXAL.h"

// Sample and work memory, through the host's allocator table (zero-filled).
void* Audio_Alloc(size_t size);
void Audio_Free(void* block);

// Formats one line into a 1024-byte buffer and hands the finished text to the logging
// function; dropped while none is set.
void Audio_Log(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Leaves the formatted message (cut at 1024 bytes) as the last-error text and returns
// the code, so a failing entry point can `return Audio_Fail(...)`.
int32_t Audio_Fail(int32_t code, const char* format, ...) __attribute__((format(printf, 2, 3)));

void* Audio_MutexCreate();
void Audio_MutexDestroy(void* mutex);
void Audio_MutexLock(void* mutex);
void Audio_MutexUnlock(void* mutex);

// Holds a library mutex for a scope.
class AudioLock {
public:
  explicit AudioLock(void* mutex) : m_mutex(mutex) { Audio_MutexLock(m_mutex); }
  ~AudioLock() { Audio_MutexUnlock(m_mutex); }
  AudioLock(const AudioLock&) = delete;
  AudioLock& operator=(const AudioLock&) = delete;

private:
  void* m_mutex;
};

void* Audio_ThreadCreate(int (*entry)(void* user), void* user);
void Audio_ThreadJoin(void* handle);
void Audio_ThreadSleep(uint32_t milliseconds);
bool Audio_ThreadStopRequested(void* handle);

// The host's filesystem table as installed; the library's file access wraps it.
const KXAL_FilesystemFunctions& Audio_Filesystem();
// The host's output endpoint table as installed.
const KXAL_OutputFunctions& Audio_Output();

// The engine-wide falloff model (0 to 8) and its device-layer distance model; an
// unknown model logs and gives -1.
void Audio_SetFalloffModel(int32_t model);
int32_t Audio_GetFalloffModel();
int32_t Audio_GetDistanceModel();

void AudioPlatform_ResetState();
