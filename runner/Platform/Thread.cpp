// Main-thread marker.
#include "Platform/Thread.h"

#include "Debug/Console.h"

namespace {
thread_local unsigned t_threadMarker = 0;
}

void Thread_MarkMain() { t_threadMarker = kMainThreadMarker; }

bool IsMainThread() { return t_threadMarker == kMainThreadMarker; }

void Thread_CheckMain(const char* message) {
  if (!IsMainThread())
    DebugConsole->Output("THREAD SAFETY ERROR, this code can only be executed on the main thread:\n%s\n",
                         message);
}
