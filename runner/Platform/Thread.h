// Thread identity of the runner: the main thread carries a marker in its
// thread-local block, written first thing at start-up; the game logic, values and
// objects belong to that thread.
#pragma once

constexpr unsigned kMainThreadMarker = 0x1337C0DE;

// Marks the calling thread as the runner's main thread.
void Thread_MarkMain();
// Whether the calling thread carries the main-thread marker.
bool IsMainThread();
// Prints the thread-safety complaint on the debug console when called off the
// main thread; the caller carries on, unless g_ThreadSafetyAbort is set (debug
// builds and tests), which aborts so the fault cannot go unnoticed.
void Thread_CheckMain(const char* message);
extern bool g_ThreadSafetyAbort;
