// Main-thread marker and the worker thread wrapper.
#include "Platform/Thread.h"

#include <chrono>
#include <cstdlib>

#if defined(__linux__)
#include <pthread.h>
#endif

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
  DebugConsole->Output("THREAD SAFETY ERROR, this code can only be executed on the main thread:\n%s\n",
                       message);
  if (g_ThreadSafetyAbort) std::abort();
}

bool CThread::Start(Function function, void* data, const char* name, int /*priority*/) {
  if (m_thread.joinable() || !function) return false;
  m_function = function;
  m_data = data;
  m_name = name;
  m_stop.store(false, std::memory_order_release);
  m_thread = std::thread(Run, this);
  return true;
}

void CThread::Run(CThread* self) {
#if defined(__linux__)
  if (self->m_name) {
    char shortName[16] = {}; // the system keeps at most 15 characters
    for (int i = 0; i < 15 && self->m_name[i]; ++i)
      shortName[i] = self->m_name[i];
    pthread_setname_np(pthread_self(), shortName);
  }
#endif
  while (!self->StopRequested())
    self->m_function(self);
}

void CThread::Stop() {
  if (!m_thread.joinable()) return;
  m_stop.store(true, std::memory_order_release);
  Signal();
  if (m_thread.get_id() == std::this_thread::get_id()) {
    m_thread.detach(); // a thread stopping itself cannot wait for itself
    return;
  }
  m_thread.join();
}

void CThread::WaitFor(int64_t microseconds) {
  std::unique_lock<std::mutex> lock(m_waitLock);
  if (microseconds > 0 && !m_signalled && !StopRequested())
    m_wake.wait_for(lock, std::chrono::microseconds(microseconds),
                    [this] { return m_signalled || StopRequested(); });
  m_signalled = false;
}

void CThread::Signal() {
  {
    std::lock_guard<std::mutex> lock(m_waitLock);
    m_signalled = true;
  }
  m_wake.notify_all();
}
