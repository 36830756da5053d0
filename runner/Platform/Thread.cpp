// Main-thread marker.
#include "Platform/Thread.h"

#include <cstdlib>

#include "Debug/Console.h"

namespace {
thread_local unsigned t_threadMarker = 0;
}

#ifdef NDEBUG
bool g_ThreadSafetyAbort = false;
#else
bool g_ThreadSafetyAbort = true;
#endif

void Thread_MarkMain() { t_threadMarker = kMainThreadMarker; }

bool IsMainThread() { return t_threadMarker == kMainThreadMarker; }

void Thread_CheckMain(const char* message) {
  if (IsMainThread()) return;
  DebugConsole->Output("THREAD SAFETY ERROR, this code can only be executed on the main thread:\n%s\n", message);
  if (g_ThreadSafetyAbort) std::abort();
}
