// Threads of the runner. The main thread carries a marker in its thread-local
// block, written first thing at start-up; the game logic, values and objects belong
// to that thread. Worker threads (the collector's "GC Thread") run through CThread,
// which calls its function round after round until the record's stop flag is set.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "Platform/Mutex.h"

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

// A worker thread record: its stop flag, a recursive lock (named by the owner, a
// label only) and a wake-up signal. The function runs once per round; a round that
// wants to pause calls WaitFor, which returns early on Signal or Stop.
class CThread {
public:
  using Function = void (*)(CThread* thread);

  explicit CThread(const char* mutexName = "TermMutex") : m_mutex(mutexName) {}
  ~CThread() { Stop(); }
  CThread(const CThread&) = delete;
  CThread& operator=(const CThread&) = delete;

  // Starts the thread: function(this) is called until the stop flag is set. The
  // priority is a hint (1 normal); false when the thread is already running.
  bool Start(Function function, void* data, const char* name, int priority);
  // Sets the stop flag, wakes the thread and waits for it to end. Safe to repeat.
  void Stop();

  bool IsRunning() const { return m_thread.joinable(); }
  bool StopRequested() const { return m_stop.load(std::memory_order_acquire); }
  void* Data() const { return m_data; }
  const char* Name() const { return m_name; }

  void Lock() { m_mutex.Enter(); }
  void Unlock() { m_mutex.Leave(); }
  CMutex* Mutex() { return &m_mutex; }

  // Sleeps up to the given microseconds; returns early when signalled or stopped.
  void WaitFor(int64_t microseconds);
  // Wakes the thread from WaitFor (a signal sent while it runs is kept for the next wait).
  void Signal();

private:
  static void Run(CThread* self);

  CMutex m_mutex;
  std::thread m_thread;
  std::atomic<bool> m_stop{false};
  Function m_function = nullptr;
  void* m_data = nullptr;
  const char* m_name = nullptr;
  std::mutex m_waitLock;
  std::condition_variable m_wake;
  bool m_signalled = false;
};
