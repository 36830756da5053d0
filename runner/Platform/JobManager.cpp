// Workers keep their jobs in a growable ring. A worker runs the first job whose
// dependency tokens are all gone, so a blocked job never holds up the ones behind it.
// A worker whose thread cannot be started hands its jobs to the main-thread worker,
// so neither they nor the jobs waiting on their tokens are stranded.
#include "Platform/JobManager.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <cstring>

#include "platform/time/Clock.h"
#include "Platform/Report.h"
#include "Platform/Thread.h"

namespace {

constexpr int64_t kIdleLimitMicroseconds = 9999999;
constexpr int64_t kBlockedSleepMicroseconds = 250;
constexpr int32_t kMaxCandidates = 8;

std::atomic<int64_t> s_nextJobId{0};
JobManager* s_manager = nullptr;

bool StartWithCThread(CThread* thread, int32_t (*function)(void*), void* data) {
  return thread->Start(function, data, "Job Worker Thread", 1);
}

} // namespace

// ---------------------------------------------------------------------------------
// JobWorker

// A threaded worker keeps one thread record for its life and starts it again after
// each idle exit, so the record other threads lock is never freed under them.
JobWorker::JobWorker(JobManager* manager, int32_t index, bool threaded)
    : m_manager(manager), m_threaded(threaded), m_index(index) {
  if (threaded) m_thread = new CThread("TermMutex");
}

JobWorker::~JobWorker() {
  if (m_thread) {
    m_thread->Stop();
    delete m_thread;
  }
  int32_t count = 0;
  Job** jobs = TakeAll(&count);
  for (int32_t i = 0; i < count; ++i)
    FreeJob(jobs[i]);
  std::free(jobs);
  std::free(m_ring);
}

void JobWorker::FreeJob(Job* job) {
  std::free(job->dependencies);
  delete job;
}

void JobWorker::Push(Job* job) {
  if (m_queued.load(std::memory_order_relaxed) >= m_capacity - 1) {
    int32_t old = m_capacity;
    int32_t grown = old == 0 ? 8 : old * 2;
    Job** ring = static_cast<Job**>(std::realloc(m_ring, sizeof(Job*) * size_t(grown)));
    if (!ring) std::abort(); // out of memory: nothing sound is left to do
    m_ring = ring;
    m_capacity = grown;
    // The wrapped front part (0 .. tail-1) moves behind the old end, keeping order.
    if (m_tail < m_head) {
      std::memcpy(m_ring + old, m_ring, sizeof(Job*) * size_t(m_tail));
      m_tail += old;
    }
  }
  m_ring[m_tail] = job;
  m_tail = (m_tail + 1) % m_capacity;
  m_queued.fetch_add(1, std::memory_order_acq_rel);
}

Job** JobWorker::TakeAll(int32_t* count) {
  CMutexLock guard(&m_queueMutex);
  int32_t n = m_queued.load(std::memory_order_relaxed);
  Job** jobs = static_cast<Job**>(std::malloc(sizeof(Job*) * size_t(std::max(n, 1))));
  for (int32_t i = 0; i < n; ++i) {
    jobs[i] = m_ring[m_head];
    m_head = (m_head + 1) % m_capacity;
  }
  m_queued.store(0, std::memory_order_release);
  *count = n;
  return jobs;
}

int64_t JobWorker::AddJob(JobFunction function, void* argument, int32_t token, const int32_t* dependencies,
                          int32_t dependencyCount) {
  if (!function) return -1;
  Job* job = new Job;
  job->id = s_nextJobId.fetch_add(1, std::memory_order_relaxed);
  job->function = function;
  job->argument = argument;
  if (token >= 0) {
    if (!m_manager->TokenExists(token)) {
      // The report may throw on the main thread: let go of the job first.
      delete job;
      Platform_Report(PlatformReportKind::Error, "JobManager::AcquireTaskToken() - token %d doesn't exist\n", token);
      return -1;
    }
    m_manager->AcquireTaskToken(token);
    job->token = token;
  }
  if (dependencies && dependencyCount > 0) {
    job->dependencies = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * size_t(dependencyCount)));
    std::memcpy(job->dependencies, dependencies, sizeof(int32_t) * size_t(dependencyCount));
    job->dependencyCount = dependencyCount;
  }
  while (m_state.load(std::memory_order_acquire) == kJobWorkerExiting) {
    // The thread is on its way out; it is joined below once it has left.
  }
  int64_t id = job->id; // once queued, the job may run and be freed at any moment
  bool rescue = false;
  if (m_thread) m_thread->Lock();
  m_queueMutex.Enter();
  Push(job);
  if (m_state.load(std::memory_order_acquire) == kJobWorkerFinished) ReapFinishedThreadLocked();
  int32_t state = m_state.load(std::memory_order_acquire);
  if (state == kJobWorkerIdle && m_thread) {
    m_thread->Signal();
  } else if (state == kJobWorkerNoThread && m_threaded) {
    StartThread();
    rescue = m_state.load(std::memory_order_acquire) == kJobWorkerNoThread;
  }
  m_queueMutex.Leave();
  if (m_thread) m_thread->Unlock();
  if (rescue) m_manager->Rescue(this);
  return id;
}

void JobWorker::ReapFinishedThreadLocked() {
  if (m_thread) m_thread->Join();
  m_state.store(kJobWorkerNoThread, std::memory_order_release);
}

void JobWorker::ReapFinishedThread() {
  if (m_state.load(std::memory_order_acquire) != kJobWorkerFinished) return;
  if (m_thread) m_thread->Lock();
  m_queueMutex.Enter();
  if (m_state.load(std::memory_order_acquire) == kJobWorkerFinished) ReapFinishedThreadLocked();
  m_queueMutex.Leave();
  if (m_thread) m_thread->Unlock();
}

void JobWorker::StartThread() {
  if (m_thread->IsRunning()) {
    // Stopping it here would wait for a thread that needs the lock held here; the
    // running thread serves the queue instead.
    Platform_Report(PlatformReportKind::Debug, "Job worker thread %d being restarted incorrectly\n", m_index);
    return;
  }
  m_thread->Join();
  auto start = m_manager->m_config.startThread ? m_manager->m_config.startThread : StartWithCThread;
  // Running before the start: the new thread's first step waits for the thread lock
  // held here, and must not find its idle state overwritten afterwards.
  m_state.store(kJobWorkerRunning, std::memory_order_release);
  if (!start(m_thread, ThreadMain, this)) {
    m_state.store(kJobWorkerNoThread, std::memory_order_release);
    Platform_Report(PlatformReportKind::Debug,
                    "Job worker thread %d could not be started; its jobs run on the main thread\n", m_index);
    return;
  }
}

int32_t JobWorker::ThreadMain(void* raw) {
  JobWorker* self = static_cast<JobWorker*>(raw);
  CThread* thread = self->m_thread;
  while (!thread->StopRequested())
    self->Step();
  self->m_state.store(kJobWorkerFinished, std::memory_order_release);
  return 0;
}

void JobWorker::Step() {
  if (m_queued.load(std::memory_order_acquire) > 0) {
    m_state.store(kJobWorkerRunning, std::memory_order_release);
    if (!RunOne() && m_thread) Clock_SleepMicroseconds(kBlockedSleepMicroseconds);
    return;
  }
  CThread* thread = m_thread;
  if (thread) thread->Lock();
  m_queueMutex.Enter();
  if (m_queued.load(std::memory_order_acquire) > 0) {
    m_queueMutex.Leave();
    if (thread) thread->Unlock();
    return;
  }
  int64_t now = m_manager->Now();
  if (m_state.load(std::memory_order_acquire) != kJobWorkerIdle) {
    m_idleSince = now;
    m_state.store(kJobWorkerIdle, std::memory_order_release);
  } else if (thread && now - m_idleSince > kIdleLimitMicroseconds) {
    m_state.store(kJobWorkerExiting, std::memory_order_release);
    thread->Signal();
    thread->RequestStop();
    m_queueMutex.Leave();
    thread->Unlock();
    return;
  }
  m_queueMutex.Leave();
  if (thread && m_state.load(std::memory_order_acquire) == kJobWorkerIdle)
    thread->Wait(m_manager->m_config.idleWaitMicroseconds); // gives back the thread lock
  else if (thread)
    thread->Unlock();
}

bool JobWorker::RunOne() {
  if (m_queued.load(std::memory_order_acquire) == 0) return true;
  Job* chosen = nullptr;
  {
    CMutexLock guard(&m_queueMutex);
    int32_t n = m_queued.load(std::memory_order_relaxed);
    int32_t pos = m_head;
    for (int32_t i = 0; i < n; ++i, pos = (pos + 1) % m_capacity) {
      Job* job = m_ring[pos];
      bool runnable = true;
      for (int32_t d = 0; d < job->dependencyCount && runnable; ++d)
        runnable = !m_manager->TokenExists(job->dependencies[d]);
      if (!runnable) continue;
      chosen = job;
      if (pos != m_head) m_ring[pos] = m_ring[m_head];
      m_head = (m_head + 1) % m_capacity;
      m_queued.fetch_sub(1, std::memory_order_acq_rel);
      break;
    }
  }
  if (!chosen) return false;
  chosen->function(chosen->argument);
  int32_t token = chosen->token;
  FreeJob(chosen);
  if (token >= 0) m_manager->ReleaseTaskToken(token);
  return true;
}

// ---------------------------------------------------------------------------------
// JobManager

JobManager::JobManager(const JobManagerConfig& config) : m_config(config) {
  int32_t count = config.workerCount > 0 ? config.workerCount : std::max(Thread_HardwareConcurrency() - 2, 1);
  m_workerCount = count;
  m_workers = new JobWorker*[size_t(count)];
  for (int32_t i = 0; i < count; ++i)
    m_workers[i] = new JobWorker(this, i, true);
  m_mainThreadWorker = new JobWorker(this, -1, false);
}

JobManager::~JobManager() {
  for (int32_t i = 0; i < m_workerCount; ++i)
    delete m_workers[i];
  delete[] m_workers;
  delete m_mainThreadWorker;
}

int64_t JobManager::Now() const { return m_config.clock ? m_config.clock() : Clock_Microseconds(); }

JobWorker* JobManager::ChooseWorker(bool onMainThread) {
  if (onMainThread || m_workerCount == 0) return m_mainThreadWorker;
  int32_t candidates = std::min(m_workerCount, kMaxCandidates);
  JobWorker* best = nullptr;
  for (int32_t i = 0; i < candidates; ++i) {
    JobWorker* w = m_workers[m_workerCount <= kMaxCandidates ? i : std::rand() % m_workerCount];
    if (w->Queued() == 0 && w->State() == kJobWorkerIdle) return w;
    if (!best || w->Queued() < best->Queued()) best = w;
  }
  return best;
}

int64_t JobManager::AddJob(JobFunction function, void* argument, int32_t token, const int32_t* dependencies,
                           int32_t dependencyCount, bool onMainThread) {
  JobWorker* worker = ChooseWorker(onMainThread);
  return worker ? worker->AddJob(function, argument, token, dependencies, dependencyCount) : -1;
}

void JobManager::Rescue(JobWorker* worker) {
  int32_t count = 0;
  Job** jobs = worker->TakeAll(&count);
  {
    CMutexLock guard(&m_mainThreadWorker->m_queueMutex);
    for (int32_t i = 0; i < count; ++i)
      m_mainThreadWorker->Push(jobs[i]);
  }
  std::free(jobs);
}

bool JobManager::TokenExists(int32_t token) {
  CMutexLock guard(&m_mutex);
  return m_tokens.Find(token) != nullptr;
}

int32_t JobManager::CreateTaskToken() {
  CMutexLock guard(&m_mutex);
  int32_t token = m_nextToken.load(std::memory_order_relaxed);
  int32_t next = token == INT32_MAX ? 0 : token + 1;
  m_nextToken.store(next, std::memory_order_relaxed);
  m_tokens.Insert(token, 1);
  return token;
}

void JobManager::AcquireTaskToken(int32_t token) {
  m_mutex.Enter();
  int32_t* count = m_tokens.Find(token);
  if (count) ++*count;
  m_mutex.Leave();
  if (!count) Platform_Report(PlatformReportKind::Error, "JobManager::AcquireTaskToken() - token %d doesn't exist\n", token);
}

void JobManager::ReleaseTaskToken(int32_t token) {
  m_mutex.Enter();
  int32_t* count = m_tokens.Find(token);
  int32_t old = count ? *count : 0;
  bool valid = count && old > 0;
  if (valid && old == 1)
    m_tokens.Remove(token);
  else if (valid)
    --*count;
  m_mutex.Leave();
  // Reported outside the lock: on the main thread the report throws.
  if (!count)
    Platform_Report(PlatformReportKind::Error, "JobManager::ReleaseTaskToken() - token %d doesn't exist\n", token);
  else if (!valid)
    Platform_Report(PlatformReportKind::Error,
                    "JobManager::ReleaseTaskToken() - token %d has invalid refcount %d - have you missed an acquire?\n",
                    token, old - 1);
}

int64_t JobManager::Update(int64_t budget) {
  int64_t deadline = Now() + budget;
  while (m_mainThreadWorker->Queued() > 0) {
    m_mainThreadWorker->Step();
    if (Now() >= deadline) break;
  }
  if (m_workerCount > 0) m_workers[m_updateCount % uint64_t(m_workerCount)]->ReapFinishedThread();
  ++m_updateCount;
  return std::max<int64_t>(deadline - Now(), 0);
}

// ---------------------------------------------------------------------------------
// The runner's manager

JobManager* JobManager_Get() { return s_manager; }

void JobManager_Create() {
  if (!s_manager) s_manager = new JobManager();
}

int64_t JobManager_OfferTime(int64_t budget) { return s_manager ? s_manager->Update(budget) : budget; }

void JobManager_ResetState() {
  delete s_manager;
  s_manager = nullptr;
}
