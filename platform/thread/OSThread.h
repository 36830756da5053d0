// System threads: create with a name and a priority level, join or let go, and the
// number of hardware threads. Priority levels: 0 below normal, 1 normal, 2 time
// critical; any other value leaves the priority the thread inherits from its creator.
#pragma once

#include <cstdint>

struct OSThread {
  uint64_t handle = 0;
  bool joinable = false; // a thread was started and neither joined nor let go
};

using OSThreadEntry = void (*)(void* argument);

// Starts entry(argument) on a new thread. The name labels the thread for debuggers
// and tools (the system keeps its first 15 bytes). Returns 0, or the system's error
// code when no thread could be made (out is then left not joinable).
int32_t OSThread_Create(OSThread* out, OSThreadEntry entry, void* argument, const char* name,
                        int32_t priority);
// Waits without limit for the thread to end. Nothing when it is not joinable.
void OSThread_Join(OSThread* thread);
// Lets the thread run on by itself; it can no longer be joined.
void OSThread_Detach(OSThread* thread);
// Whether the calling thread is this thread.
bool OSThread_IsCurrent(const OSThread& thread);
// The calling thread's scheduling niceness (higher runs less); what the levels change.
int32_t OSThread_CurrentNiceness();
// Hardware threads the system reports online (at least 1).
int32_t OSThread_HardwareConcurrency();
