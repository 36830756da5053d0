// The job manager on real worker threads: token dependencies, token misuse, the
// main-thread worker's budget, the idle exit of a thread and its restart (on an
// injected clock), and a worker whose thread cannot start.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "Platform/JobManager.h"
#include "Platform/Thread.h"
#include "Runtime/Runtime.h"
#include "support/TestValues.h"

namespace {

using testvalues::ErrorOf;

// Spins (sleeping) until done() or about 5 s have passed.
template <typename F> bool WaitUntil(F done, JobManager* mainThreadJobs = nullptr) {
  for (int i = 0; i < 5000; ++i) {
    if (mainThreadJobs) mainThreadJobs->Update(1000);
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return done();
}

struct Counter {
  std::atomic<int32_t> runs{0};
  std::atomic<int32_t> seenAtFollowUp{-1};
  std::atomic<int32_t>* source = nullptr;
};

void CountRun(void* p) {
  std::this_thread::sleep_for(std::chrono::microseconds(200));
  static_cast<Counter*>(p)->runs.fetch_add(1);
}
void FollowUp(void* p) {
  Counter* c = static_cast<Counter*>(p);
  c->seenAtFollowUp.store(c->source->load());
}
void AppendIndex(void* p) {
  auto* pair = static_cast<std::pair<std::vector<int>*, int>*>(p);
  pair->first->push_back(pair->second);
}

class JobManagerTest : public ::testing::Test {
protected:
  void SetUp() override { Runtime_Reset(); }
  void TearDown() override { Runtime_Reset(); }
};

TEST_F(JobManagerTest, FollowUpRunsAfterTheLastReleaseOfItsToken) {
  JobManager jobs(JobManagerConfig{3});
  Counter decode, follow;
  follow.source = &decode.runs;
  int32_t token = jobs.CreateTaskToken();
  for (int i = 0; i < 24; ++i)
    ASSERT_GE(jobs.AddJob(CountRun, &decode, token), 0);
  ASSERT_GE(jobs.AddJob(FollowUp, &follow, -1, &token, 1), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(follow.seenAtFollowUp.load(), -1) << "the creator still holds the token";
  jobs.ReleaseTaskToken(token);
  ASSERT_TRUE(WaitUntil([&] { return follow.seenAtFollowUp.load() >= 0; }));
  EXPECT_EQ(follow.seenAtFollowUp.load(), 24);
  EXPECT_FALSE(jobs.TokenExists(token));
}

TEST_F(JobManagerTest, TokenMisuseIsReportedAndLeavesTheTableAsItWas) {
  JobManager jobs(JobManagerConfig{1});
  int32_t token = jobs.CreateTaskToken();
  jobs.ReleaseTaskToken(token);
  EXPECT_EQ(ErrorOf([&] { jobs.ReleaseTaskToken(token); }),
            "JobManager::ReleaseTaskToken() - token 0 doesn't exist\n");
  // A job holding a token that was never made is refused; the report throws here on
  // the main thread, and the job is freed first (the leak checker sees it otherwise).
  Counter c;
  EXPECT_EQ(ErrorOf([&] { jobs.AddJob(CountRun, &c, 77, nullptr, 0, true); }),
            "JobManager::AcquireTaskToken() - token 77 doesn't exist\n");
  EXPECT_EQ(jobs.MainThreadWorker()->Queued(), 0);
  EXPECT_EQ(jobs.AddJob(nullptr, nullptr), -1);
  EXPECT_EQ(jobs.CreateTaskToken(), 1);
}

TEST_F(JobManagerTest, MainThreadJobsRunInUpdateEvenWithNoBudgetAndSkipBlockedOnes) {
  JobManager jobs(JobManagerConfig{1});
  std::vector<int> order;
  std::pair<std::vector<int>*, int> items[12];
  int32_t token = jobs.CreateTaskToken();
  int32_t never = 999; // never made: does not hold anything up
  for (int i = 0; i < 12; ++i) {
    items[i] = {&order, i};
    // Job 0 waits on the live token; the ring grows past its first 8 slots.
    jobs.AddJob(AppendIndex, &items[i], -1, i == 0 ? &token : &never, 1, true);
  }
  jobs.Update(0);
  ASSERT_EQ(order, std::vector<int>({1}));
  jobs.Update(2000);
  EXPECT_EQ(order.size(), 11u);
  EXPECT_EQ(jobs.MainThreadWorker()->Queued(), 1);
  jobs.ReleaseTaskToken(token);
  jobs.Update(0);
  EXPECT_EQ(order.back(), 0);
  EXPECT_EQ(jobs.MainThreadWorker()->Queued(), 0);
}

std::atomic<int64_t> s_fakeNow{0};
int64_t FakeClock() { return s_fakeNow.load(); }

TEST_F(JobManagerTest, IdleThreadEndsAfterTenSecondsAndTheNextJobRestartsIt) {
  s_fakeNow = 0;
  JobManagerConfig config{1, FakeClock, 1000};
  JobManager jobs(config);
  JobWorker* worker = jobs.Worker(0);
  Counter c;
  jobs.AddJob(CountRun, &c);
  ASSERT_TRUE(WaitUntil([&] { return c.runs == 1 && worker->State() == kJobWorkerIdle; }));
  s_fakeNow = 9999999;
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(worker->State(), kJobWorkerIdle) << "not yet past the limit";
  s_fakeNow = 10000001;
  ASSERT_TRUE(WaitUntil([&] { return worker->State() == kJobWorkerFinished; }));
  jobs.Update(0); // the frame's reaping joins it
  EXPECT_EQ(worker->State(), kJobWorkerNoThread);
  jobs.AddJob(CountRun, &c);
  ASSERT_TRUE(WaitUntil([&] { return c.runs == 2; }));
}

bool RefuseToStart(CThread*, int32_t (*)(void*), void*) { return false; }

TEST_F(JobManagerTest, JobsOfAWorkerWhoseThreadCannotStartRunOnTheMainThread) {
  JobManagerConfig config{2};
  config.startThread = RefuseToStart;
  JobManager jobs(config);
  Counter decode, follow;
  follow.source = &decode.runs;
  int32_t token = jobs.CreateTaskToken();
  for (int i = 0; i < 5; ++i)
    ASSERT_GE(jobs.AddJob(CountRun, &decode, token), 0);
  jobs.AddJob(FollowUp, &follow, -1, &token, 1);
  jobs.ReleaseTaskToken(token);
  EXPECT_EQ(jobs.Worker(0)->Queued() + jobs.Worker(1)->Queued(), 0);
  ASSERT_TRUE(WaitUntil([&] { return follow.seenAtFollowUp.load() >= 0; }, &jobs));
  EXPECT_EQ(follow.seenAtFollowUp.load(), 5);
}

TEST_F(JobManagerTest, PoolIsHardwareThreadsLessTwoAndAtLeastOne) {
  JobManager jobs;
  EXPECT_EQ(jobs.WorkerCount(), std::max(Thread_HardwareConcurrency() - 2, 1));
}

} // namespace
