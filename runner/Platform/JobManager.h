// The job manager: small units of work (a function and one pointer) run on a pool of
// worker threads, or on the main thread in the frame's idle time. A job may hold a
// task token (a counted number alive while its work is outstanding) and may depend on
// tokens: it starts only once none of them exists. Worker threads start with their
// first job and end themselves after 10 s idle. Lock order: a worker's thread lock,
// then its queue mutex; the manager's mutex is only ever taken innermost.
#pragma once

#include <atomic>
#include <cstdint>

#include "Platform/HashMap.h"
#include "Platform/Mutex.h"

class CThread;
class JobManager;

using JobFunction = void (*)(void* argument);

struct Job {
  int64_t id = 0;
  JobFunction function = nullptr;
  void* argument = nullptr;
  int32_t token = -1;                // held while the job is queued or running
  int32_t* dependencies = nullptr;   // owned copy
  int32_t dependencyCount = 0;
};

enum JobWorkerState : int32_t {
  kJobWorkerNoThread = 0,
  kJobWorkerRunning = 1,
  kJobWorkerIdle = 2,
  kJobWorkerExiting = 3,  // asked to stop after idling
  kJobWorkerFinished = 4, // the thread has left its loop, not yet joined
};

class JobWorker {
public:
  JobWorker(JobManager* manager, int32_t index, bool threaded);
  ~JobWorker();
  JobWorker(const JobWorker&) = delete;
  JobWorker& operator=(const JobWorker&) = delete;

  // Queues a job; its id, or -1 without a function.
  int64_t AddJob(JobFunction function, void* argument, int32_t token, const int32_t* dependencies,
                 int32_t dependencyCount);
  // One round: runs a runnable job, or goes idle (a threaded worker then waits for
  // work, and asks its thread to stop after idling too long).
  void Step();
  // Runs the first runnable job; false when jobs are queued but none may run.
  bool RunOne();
  // Joins and drops a thread that has left its loop (state finished -> no thread).
  void ReapFinishedThread();

  int32_t Queued() const { return m_queued.load(std::memory_order_acquire); }
  int32_t State() const { return m_state.load(std::memory_order_acquire); }
  int32_t Index() const { return m_index; }
  bool Threaded() const { return m_threaded; }

private:
  friend class JobManager;
  static int32_t ThreadMain(void* self);
  void StartThread();
  // Takes every queued job out of the ring, in queue order (count written to *count).
  Job** TakeAll(int32_t* count);
  void Push(Job* job);
  void FreeJob(Job* job);
  // Under the queue mutex: joins and drops a finished thread.
  void ReapFinishedThreadLocked();

  JobManager* m_manager;
  bool m_threaded;
  CThread* m_thread = nullptr;
  Job** m_ring = nullptr;
  int32_t m_head = 0, m_tail = 0, m_capacity = 0;
  std::atomic<int32_t> m_queued{0};
  int32_t m_index;
  std::atomic<int32_t> m_state{kJobWorkerNoThread};
  CMutex m_queueMutex{"JobWorker"};
  int64_t m_idleSince = 0;
};

// What a manager is made with; tests shorten the waits and drive the clock.
struct JobManagerConfig {
  int32_t workerCount = 0;                // 0: hardware concurrency - 2, at least 1
  int64_t (*clock)() = nullptr;           // microseconds; null: the system counter
  int64_t idleWaitMicroseconds = 10000000; // how long an idle thread sleeps between checks
  // Starts a worker's thread; null: CThread::Start. False when it could not start.
  bool (*startThread)(CThread* thread, int32_t (*function)(void*), void* data) = nullptr;
};

class JobManager {
public:
  explicit JobManager(const JobManagerConfig& config = {});
  // Stops and joins every thread; queued jobs are dropped unrun.
  ~JobManager();
  JobManager(const JobManager&) = delete;
  JobManager& operator=(const JobManager&) = delete;

  // Any thread: queues a job on a worker (the main-thread one when asked or when no
  // threaded workers exist); the job id, or -1 when it could not be queued.
  int64_t AddJob(JobFunction function, void* argument, int32_t token = -1, const int32_t* dependencies = nullptr,
                 int32_t dependencyCount = 0, bool onMainThread = false);
  int32_t CreateTaskToken();
  void AcquireTaskToken(int32_t token);
  void ReleaseTaskToken(int32_t token);
  // Main thread, once a frame: runs main-thread jobs until the budget (microseconds)
  // is spent (at least one when one is runnable), reaps one finished thread; the part
  // of the budget left.
  int64_t Update(int64_t budget);

  // Whether a token exists (dependants of it wait).
  bool TokenExists(int32_t token);
  int32_t WorkerCount() const { return m_workerCount; }
  JobWorker* Worker(int32_t index) { return m_workers[index]; }
  JobWorker* MainThreadWorker() { return m_mainThreadWorker; }
  int64_t Now() const;
  // Frames counted by Update; picks the worker whose thread Update reaps.
  uint64_t UpdateCount() const { return m_updateCount; }

private:
  friend class JobWorker;
  JobWorker* ChooseWorker(bool onMainThread);
  // Hands a worker whose thread could not start its jobs, to run on the main thread.
  void Rescue(JobWorker* worker);

  JobManagerConfig m_config;
  JobWorker** m_workers = nullptr;
  int32_t m_workerCount = 0;
  JobWorker* m_mainThreadWorker = nullptr;
  std::atomic<int32_t> m_nextToken{0};
  CHashMap<IntKeyTraits, int32_t> m_tokens{8};
  CMutex m_mutex{"JobManager"};
  uint64_t m_updateCount = 0;
};

// The runner's one manager, made at start-up (null before).
JobManager* JobManager_Get();
void JobManager_Create();
// The frame's offer of its waiting time (the frame driver's hook).
int64_t JobManager_OfferTime(int64_t budget);
// Stops the runner's manager and forgets it (a fresh process has none).
void JobManager_ResetState();
