// The worker thread wrapper: waits that time out or are woken, the signal that is
// lost when nobody waits, the recursive lock that a wait gives back entirely,
// priorities, and the small helpers beside it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "Platform/Environment.h"
#include "Platform/MemoryManager.h"
#include "Platform/Thread.h"

namespace {

using Clock = std::chrono::steady_clock;

int64_t MicrosecondsSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
}

TEST(Thread, WaitTimesOutAfterWholeMillisecondsAndLosesEarlierSignals) {
  CThread thread;
  thread.Signal(); // nobody waits: lost
  auto start = Clock::now();
  EXPECT_EQ(thread.Wait(2500), 1);
  int64_t waited = MicrosecondsSince(start);
  EXPECT_GE(waited, 2000);
  EXPECT_LT(waited, 1000000);
  EXPECT_EQ(thread.HoldCount(), 0);
}

// The worker holds the lock twice, says it is ready and waits without limit; the
// main thread can only take the lock once the wait has given back both holds.
struct Sleeper {
  CThread* thread;
  std::atomic<bool> ready{false};
  std::atomic<int32_t> waitResult{-2};
  std::atomic<int32_t> holdsAfter{-1};
};

int32_t SleepUntilSignalled(void* self) {
  CThread* thread = static_cast<CThread*>(self);
  Sleeper* s = static_cast<Sleeper*>(thread->Data());
  thread->Lock();
  thread->Lock();
  s->ready = true;
  s->waitResult = thread->Wait(-1);
  s->holdsAfter = thread->HoldCount();
  return 7;
}

TEST(Thread, WaitWithoutLimitEndsOnSignalAndGivesBackEveryHold) {
  CThread thread;
  Sleeper s{&thread};
  thread.SetPassSelf(true);
  ASSERT_TRUE(thread.Start(SleepUntilSignalled, &s, "Sleeper", 1));
  EXPECT_FALSE(thread.Start(SleepUntilSignalled, &s, "again", 1)); // not joined yet
  while (!s.ready)
    std::this_thread::yield();
  thread.Lock(); // succeeds only once the worker sleeps, so the signal cannot be lost
  EXPECT_EQ(thread.HoldCount(), 1);
  thread.Signal();
  thread.Unlock();
  thread.Join();
  EXPECT_EQ(s.waitResult, 0);
  EXPECT_EQ(s.holdsAfter, 0);
  EXPECT_EQ(thread.Result(), 7);
  EXPECT_FALSE(thread.IsRunning());
  EXPECT_EQ(thread.LastError(), 0);
}

TEST(Thread, FunctionGetsItsDataOrTheThreadAndStartsAgainAfterJoin) {
  static void* s_argument;
  auto record = [](void* argument) -> int32_t {
    s_argument = argument;
    return 1;
  };
  int data = 0;
  CThread thread;
  ASSERT_TRUE(thread.Start(record, &data, "Data", 1));
  thread.Join();
  EXPECT_EQ(s_argument, &data);
  thread.SetPassSelf(true);
  ASSERT_TRUE(thread.Start(record, &data, "Self", 1));
  thread.Join();
  EXPECT_EQ(s_argument, &thread);
  thread.Destroy();
}

TEST(Thread, PriorityLevelsSetBelowNormalOrKeepTheDefault) {
  static std::atomic<int32_t> s_niceness;
  auto measure = [](void*) -> int32_t {
    s_niceness = OSThread_CurrentNiceness();
    return 0;
  };
  int32_t base = OSThread_CurrentNiceness();
  struct Case {
    int priority;
    int32_t niceness;
  } cases[] = {{0, std::min(base + 5, 19)}, {1, base}, {3, base}, {-1, base}};
  for (const Case& c : cases) {
    CThread thread;
    ASSERT_TRUE(thread.Start(measure, nullptr, "Priority", c.priority));
    thread.Join();
    EXPECT_EQ(s_niceness, c.niceness) << "priority " << c.priority;
  }
}

TEST(Thread, HelpersReportTheSystem) {
  EXPECT_GE(Thread_HardwareConcurrency(), 1);
  auto start = Clock::now();
  Thread_SleepMs(2);
  Thread_SleepMs(-5);
  EXPECT_GE(MicrosecondsSince(start), 2000);
}

TEST(Environment, VariablesAreCopiedOrNull) {
  unsetenv("HM_TEST_UNSET");
  setenv("HM_TEST_EMPTY", "", 1);
  setenv("HM_TEST_VALUE", "caf\xC3\xA9", 1);
  EXPECT_EQ(Env_GetVariable("HM_TEST_UNSET"), nullptr);
  EXPECT_EQ(Env_GetVariable(nullptr), nullptr);
  char* empty = Env_GetVariable("HM_TEST_EMPTY");
  ASSERT_NE(empty, nullptr);
  EXPECT_STREQ(empty, "");
  char* value = Env_GetVariable("HM_TEST_VALUE");
  ASSERT_NE(value, nullptr);
  EXPECT_STREQ(value, "caf\xC3\xA9");
  EXPECT_NE(value, std::getenv("HM_TEST_VALUE")); // the caller's own copy
  MemoryManager::Free(empty);
  MemoryManager::Free(value);
}

} // namespace
