// Threads of the runner. The main thread carries a marker in its thread-local block,
// written first thing at start-up; the game logic, values and objects belong to it.
// Worker threads (the collector's, the job workers, audio) run through CThread: a
// system thread plus a recursive lock with a hold count and a wake-up signal. A
// signal reaches only a thread already waiting; one sent while nobody waits is lost.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "Platform/Mutex.h"
#include "platform/thread/OSThread.h"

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

// The system sleep of the calling thread (nothing for 0 or less).
void Thread_SleepMs(int32_t milliseconds);
// Hardware threads the system reports; the job manager sizes its pool with it.
int32_t Thread_HardwareConcurrency();

class CThread {
public:
  // A thread function: gets the data, or the CThread itself when SetPassSelf is on;
  // its result is the thread's result.
  using Function = int32_t (*)(void* argument);
  // A round of a worker that runs until asked to stop (the collector's thread).
  using RoundFunction = void (*)(CThread* thread);

  explicit CThread(const char* mutexName = "TermMutex") : m_termMutex(mutexName) {}
  // Asks the thread to stop, wakes it and waits for it to end.
  ~CThread() { Stop(); }
  CThread(const CThread&) = delete;
  CThread& operator=(const CThread&) = delete;

  // Starts function(data) on a new thread. Priority 0 below normal, 1 normal, 2 time
  // critical, anything else the default. The name labels the thread for tools. False
  // when no thread could be made (LastError has the system's code) or when this
  // record still holds a thread that was not joined.
  bool Start(Function function, void* data, const char* name, int priority);
  // Starts a worker that calls round(this) again and again until the stop flag is set.
  bool Start(RoundFunction round, void* data, const char* name, int priority);
  // Makes the next Start hand the CThread itself to the function instead of the data.
  void SetPassSelf(bool passSelf) { m_passSelf = passSelf; }

  // Enter and leave the thread's recursive lock, counting the holds.
  void Lock();
  void Unlock();
  // Gives back every hold the caller has on the lock (it may hold none), sleeps until
  // signalled, and returns holding none. The timeout is cut to whole milliseconds;
  // negative waits without limit. 0 when woken, 1 on time-out.
  int32_t Wait(int64_t microseconds);
  // Wakes the thread waiting in Wait or WaitFor; lost for Wait when nobody waits.
  void Signal();
  // Waits without limit for the thread to end.
  void Join();
  // Lets go of the system thread (a thread still running goes on by itself; the
  // record must outlive it).
  void Destroy();

  // True from Start until the function returns.
  bool IsRunning() const { return m_running.load(std::memory_order_acquire); }
  int32_t LastError() const { return m_lastError; }
  // The function's result, once the thread has been joined.
  int32_t Result() const { return m_result; }
  // The current holds of the lock (diagnostics and tests).
  int32_t HoldCount() const { return m_holds.load(std::memory_order_relaxed); }

  // The stop flag, set under the record's own mutex (its name is a label).
  void RequestStop();
  bool StopRequested() const { return m_stop.load(std::memory_order_acquire); }
  // Sets the stop flag, wakes the thread and waits for it to end. Safe to repeat;
  // a thread stopping itself is let go instead of waited for.
  void Stop();
  // A worker's pause between rounds: sleeps up to the given microseconds, and returns
  // early on Signal or Stop, including a signal that came while the round was
  // running, so that work handed over during a round is never slept through. Like
  // Wait it returns holding none of the lock.
  void WaitFor(int64_t microseconds);

  void* Data() const { return m_data; }
  const char* Name() const { return m_name; }
  CMutex* Mutex() { return &m_termMutex; }

private:
  using Deadline = std::chrono::steady_clock::time_point;
  static void Entry(void* self);
  static int32_t RunRounds(void* self);
  // Sleeps on the signal with the lock held once; returns holding none.
  int32_t SleepOnSignal(const Deadline* deadline);

  OSThread m_handle;
  int32_t m_lastError = 0;
  std::atomic<bool> m_running{false};
  bool m_passSelf = false;
  void* m_data = nullptr;
  Function m_function = nullptr;
  bool m_waiting = false; // under m_lock: a thread sleeps on m_wake
  std::recursive_mutex m_lock;
  std::condition_variable_any m_wake;
  std::atomic<int32_t> m_holds{0}; // changed only while m_lock is held

  CMutex m_termMutex;
  std::atomic<bool> m_stop{false};
  RoundFunction m_round = nullptr;
  const char* m_name = nullptr;
  bool m_wakePending = false; // under m_lock: a signal no WaitFor has seen yet
  int32_t m_result = 0;
};
