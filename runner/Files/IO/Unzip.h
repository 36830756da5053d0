// Zip extraction into the save area with libzip, at once or in the background. An
// entry is written only when its joined path stays inside the destination (no ".."
// step, not cut to fit); its size comes from the archive but memory grows only with
// the bytes really read. The background steps: the archive is loaded by an
// asynchronous buffer load, extracted on a job worker into the job's own records, and
// written by asynchronous saves queued on the main thread; one event 72 ends it.
#pragma once

#include <cstdint>

#include "IO/AsyncRequest.h"

// The longest joined path an entry may have (longer ones are refused, never cut).
constexpr int32_t kUnzipPathLimit = 1022;

// path is base, then '/' or '\', then a rest without a ".." component.
bool Path_IsInside(const char* base, const char* path);

// Both paths mapped. The number of entries in the archive (0 when it cannot be
// opened). With namesOut, the joined path of each accepted entry among the first
// maxNames goes into slot i (nameStride bytes each, at most nameStride - 2 characters).
int32_t Unzip_ToDirectory(const char* archivePath, const char* destination, int32_t maxNames, int32_t nameStride,
                          char* namesOut);
// The request id, or -1 (reported inside an asynchronous buffer group).
int32_t Unzip_StartAsync(const char* archivePath, const char* destination);

// Zip work for a job worker, counted so that a reset can wait for it; false (nothing
// queued) without a job manager or when the job could not be queued.
bool Zip_RunOnWorker(void (*work)(void* argument), void* argument);
// Any thread: work runs on the main thread in the next asynchronous pass; a reset
// before that runs dropped(argument) instead.
void Zip_RunOnMainThread(void (*work)(void* argument), void (*dropped)(void* argument), void* argument);

// Waits (bounded) for zip work still running on workers.
void Unzip_ResetState();
