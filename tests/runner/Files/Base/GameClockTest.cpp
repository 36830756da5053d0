// The game clock: the rate it answers before and after ticks, fixed steps whatever the
// real time, the measured rate without fixed stepping, restarts on a new rate, and
// tiny rates that would overflow a step.
#include <gtest/gtest.h>

#include <cstdint>

#include "Base/GameClock.h"
#include "Base/Timing.h"

TEST(GameClock, RatesStepsAndRestarts) {
  GameClock clock;
  EXPECT_EQ(clock.GetFPS(), 30.0);
  clock.SetFPS(60.0);
  int64_t start = clock.LastTick();
  for (int32_t i = 1; i <= 3; ++i) {
    clock.Tick();
    EXPECT_EQ(clock.LastTick() - start, 16666 * i);
  }
  EXPECT_EQ(clock.AccumulatedTime(), 3 * 16666);
  EXPECT_EQ(clock.GetFPS(), 60.0);

  clock.SetPaused(true);
  clock.Tick();
  EXPECT_EQ(clock.AccumulatedTime(), 3 * 16666);
  clock.SetFPS(30.0);
  EXPECT_EQ(clock.AccumulatedTime(), 0);
  EXPECT_EQ(clock.Delta(), 0);
}

TEST(GameClock, WithoutFixedSteppingTheMeasuredRateCounts) {
  GameClock clock;
  clock.SetFPS(60.0);
  clock.SetFixedStepping(false);
  EXPECT_FALSE(clock.FpsSet());
  Timing_SleepUs(2000);
  clock.Tick();
  ASSERT_GT(clock.Delta(), 0);
  EXPECT_DOUBLE_EQ(clock.GetFPS(), 1000000.0 / double(clock.Delta()));
  EXPECT_LT(clock.GetFPS(), 60.0 * 10);
}

TEST(GameClock, TinyRatesStepWithoutOverflow) {
  for (double rate : {1e-14, 1e-300, 4.9e-324}) {
    GameClock clock;
    clock.SetFPS(rate);
    int64_t start = clock.LastTick();
    clock.Tick();
    clock.Tick();
    EXPECT_GT(clock.LastTick(), start) << rate;
    EXPECT_GT(clock.Delta(), 0) << rate;
    EXPECT_EQ(clock.AccumulatedTime(), 2 * clock.Delta()) << rate;
  }
}
