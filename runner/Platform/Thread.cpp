// Main-thread marker, the system sleep and the worker thread wrapper. The wrapper's
// lock is recursive; Wait first gives back every hold but one so that sleeping on
// the condition releases the lock entirely, which lets the signalling side in.
#include "Platform/Thread.h"

#include <cassert>
#include <cstdlib>

#include "Platform/Report.h"
#include "platform/time/Clock.h"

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
  Platform_Report(PlatformReportKind::Debug,
                  "THREAD SAFETY ERROR, this code can only be executed on the main thread:\n%s\n", message);
  if (g_ThreadSafetyAbort) std::abort();
}

void Thread_SleepMs(int32_t milliseconds) { Clock_SleepMicroseconds(int64_t(milliseconds) * 1000); }

int32_t Thread_HardwareConcurrency() { return OSThread_HardwareConcurrency(); }

bool CThread::Start(Function function, void* data, const char* name, int priority) {
  if (!function || m_handle.joinable) return false;
  m_data = data;
  m_function = function;
  m_name = name;
  m_result = 0;
  m_stop.store(false, std::memory_order_release);
  m_running.store(true, std::memory_order_release);
  int32_t error = OSThread_Create(&m_handle, Entry, this, name, priority);
  if (error != 0) {
    m_lastError = error;
    m_running.store(false, std::memory_order_release);
    return false;
  }
  return true;
}

bool CThread::Start(RoundFunction round, void* data, const char* name, int priority) {
  if (!round || m_handle.joinable) return false;
  m_round = round;
  m_passSelf = true;
  return Start(RunRounds, data, name, priority);
}

void CThread::Entry(void* raw) {
  CThread* self = static_cast<CThread*>(raw);
  self->m_result = self->m_function(self->m_passSelf ? self : self->m_data);
  self->m_running.store(false, std::memory_order_release);
}

int32_t CThread::RunRounds(void* raw) {
  CThread* self = static_cast<CThread*>(raw);
  while (!self->StopRequested())
    self->m_round(self);
  return 0;
}

void CThread::Lock() {
  m_lock.lock();
  m_holds.fetch_add(1, std::memory_order_relaxed);
}

void CThread::Unlock() {
  assert(m_holds.load(std::memory_order_relaxed) > 0 && "CThread::Unlock without a hold");
  m_holds.fetch_sub(1, std::memory_order_relaxed);
  m_lock.unlock();
}

int32_t CThread::SleepOnSignal(const Deadline* deadline) {
  while (m_holds.load(std::memory_order_relaxed) > 1)
    Unlock();
  m_waiting = true;
  int32_t result = 0;
  // The lock is free while the thread sleeps, so its hold is not counted meanwhile.
  // Signal clears the flag; anything else that ends the sleep early is spurious.
  m_holds.fetch_sub(1, std::memory_order_relaxed);
  while (m_waiting) {
    if (!deadline) {
      m_wake.wait(m_lock);
    } else if (m_wake.wait_until(m_lock, *deadline) == std::cv_status::timeout && m_waiting) {
      m_waiting = false;
      result = 1;
    }
  }
  m_holds.fetch_add(1, std::memory_order_relaxed);
  Unlock();
  return result;
}

int32_t CThread::Wait(int64_t microseconds) {
  Lock();
  if (microseconds < 0) return SleepOnSignal(nullptr);
  Deadline deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(microseconds / 1000);
  return SleepOnSignal(&deadline);
}

void CThread::WaitFor(int64_t microseconds) {
  Lock();
  bool pending = m_wakePending;
  m_wakePending = false;
  if (pending || microseconds <= 0 || StopRequested()) {
    while (m_holds.load(std::memory_order_relaxed) > 0)
      Unlock();
    return;
  }
  Deadline deadline = std::chrono::steady_clock::now() + std::chrono::microseconds(microseconds);
  SleepOnSignal(&deadline);
}

void CThread::Signal() {
  Lock();
  if (m_waiting) {
    m_waiting = false;
    m_wake.notify_one();
  } else {
    m_wakePending = true;
  }
  Unlock();
}

void CThread::Join() {
  if (!m_handle.joinable) return;
  assert(!OSThread_IsCurrent(m_handle) && "a thread cannot wait for its own end");
  if (OSThread_IsCurrent(m_handle)) return;
  OSThread_Join(&m_handle);
}

void CThread::Destroy() { OSThread_Detach(&m_handle); }

void CThread::RequestStop() {
  CMutexLock guard(&m_termMutex);
  m_stop.store(true, std::memory_order_release);
}

void CThread::Stop() {
  if (!m_handle.joinable) return;
  RequestStop();
  Signal();
  if (OSThread_IsCurrent(m_handle)) {
    OSThread_Detach(&m_handle); // a thread stopping itself cannot wait for itself
    return;
  }
  OSThread_Join(&m_handle);
}
