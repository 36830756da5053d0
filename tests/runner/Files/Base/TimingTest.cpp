// The runner clock and its sleeps: how a request splits into timer and spin, the
// conversion that must not overflow, and real sleeps that land on their target.
#include <gtest/gtest.h>

#include <climits>

#include "Base/Timing.h"

namespace {

TEST(Timing, SleepPlansFollowTheMarginAndTheCap) {
  struct Case {
    int64_t microseconds;
    bool spin;
    int32_t margin;
    TimingSleepPlan plan;
  } cases[] = {
      {0, true, 10, {0, 0}},
      {-5, false, 10, {0, 0}},
      {16666, false, 10, {16666, 0}},
      {16666, true, 10, {6000, 16666}}, // 6 ms on the timer, the rest spun
      {16666, true, 20, {0, 16666}},    // inside the margin: only spins
      {10999, true, 10, {0, 10999}},    // less than a whole millisecond before the margin
      {16666, true, 0, {16000, 16666}},
      {16666, true, -5, {16000, 16666}},  // a negative margin counts as none
      {5000000, false, 10, {3000000, 0}}, // capped at 3 s
      {5000000, true, 10, {2990000, 3000000}},
  };
  for (const Case& c : cases) {
    TimingSleepPlan plan = Timing_PlanSleep(c.microseconds, c.spin, c.margin);
    EXPECT_EQ(plan.timerMicroseconds, c.plan.timerMicroseconds) << c.microseconds << " margin " << c.margin;
    EXPECT_EQ(plan.spinUntil, c.plan.spinUntil) << c.microseconds << " margin " << c.margin;
  }
}

TEST(Timing, CounterConversionHoldsForLongRuns) {
  constexpr int64_t kNs = 1000000000;
  EXPECT_EQ(Timing_CounterToMicroseconds(1999, kNs), 1);
  EXPECT_EQ(Timing_CounterToMicroseconds(30LL * 24 * 3600 * kNs + 7000, kNs), 30LL * 24 * 3600 * 1000000 + 7);
  EXPECT_EQ(Timing_CounterToMicroseconds(LLONG_MAX, 10000000), LLONG_MAX / 10);
  EXPECT_EQ(Timing_CounterToMicroseconds(3, 3), 1000000);
}

TEST(Timing, SleepsLandOnTheirTarget) {
  int32_t savedMargin = g_SleepMargin;
  g_SleepMargin = 10;
  int64_t start = Timing_Time();
  Timing_Sleep(16666, true);
  int64_t spun = Timing_Time() - start;
  start = Timing_Time();
  Timing_SleepUs(3000);
  int64_t slept = Timing_Time() - start;
  start = Timing_Time();
  Timing_Sleep(0, true);
  Timing_Sleep(-1000, false);
  int64_t none = Timing_Time() - start;
  g_SleepMargin = savedMargin;

  EXPECT_GE(spun, 16666);
  EXPECT_LT(spun, 16666 + 100000); // generous: a loaded machine may hold the thread back
  EXPECT_GE(slept, 3000);
  EXPECT_LT(slept, 3000 + 100000);
  EXPECT_LT(none, 50000);
}

TEST(Timing, ClockNeverGoesBackAndKeepsTheBaseCopy) {
  int64_t previous = Timing_Time();
  for (int i = 0; i < 1000; ++i) {
    int64_t now = Timing_Time();
    ASSERT_GE(now, previous);
    previous = now;
  }
  EXPECT_GE(previous, 0);
  EXPECT_NE(g_TimingBase.load(), 0);
}

} // namespace
