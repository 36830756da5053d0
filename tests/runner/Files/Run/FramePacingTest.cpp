// Frame pacing as pure arithmetic: the sleep budget from the game speed and the time
// already spent, the refresh ratio and vertical-sync plan, and the delta time.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "Run/FrameDriver.h"

namespace {

TEST(FramePacing, SleepBudget) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    bool fpsSet;
    double fps;
    int64_t elapsed;
    int64_t budget;
  } cases[] = {
      {true, 60, 4000, 12666},                        // 16666.67 - 4000, truncated
      {true, 60, 0, 16666},     {true, 30, 40000, 0}, // over budget: no wait
      {true, 60, -5000, 21666},                       // a clock that went back still waits a bounded time
      {true, 0.5, 0, 1000000},                        // capped at one second
      {false, 60, 0, 0},                              // no frame rate: no pacing
      {true, 0, 0, 0},                                // a speed of 0 must not divide by zero
      {true, -30, 0, 0},        {true, nan, 0, 0},
      {true, inf, 0, 0},        {true, 1e-300, 0, 1000000}, // tiny but positive: the cap
  };
  for (const Case& c : cases)
    EXPECT_EQ(FramePacing_SleepBudget(c.fpsSet, c.fps, c.elapsed), c.budget)
        << "fps " << c.fps << " elapsed " << c.elapsed;
}

TEST(FramePacing, RefreshRatioRoundsTiesDown) {
  struct Case {
    double refresh, fps;
    int32_t ratio;
  } cases[] = {
      {144, 60, 2}, {150, 60, 2},   {151, 60, 3}, {300, 60, 5},
      {60, 60, 1},  {59.94, 60, 1}, {60, 0, 0},   {0, 60, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FramePacing_RefreshRatio(c.refresh, c.fps), c.ratio) << c.refresh << "/" << c.fps;
}

TEST(FramePacing, VSyncPlan) {
  struct Case {
    bool vsync;
    bool fpsSet;
    double fps, refresh;
    int32_t swap;
    bool presentPaces;
  } cases[] = {
      {true, true, 60, 144, 2, true},  // 2.4 rounds to 2: the present waits two blanks
      {true, true, 60, 300, 1, false}, // ratio 5: the runner sleeps instead
      {false, true, 60, 60, 1, true},
      {true, false, 60, 144, 1, false}, // no frame rate: vertical sync only
      // A present that waits for no blank paces nothing: the runner keeps sleeping.
      {false, true, 60, 0, 0, false},
      {false, true, 144, 60, 0, false},
      {true, true, 144, 60, 1, true},
  };
  for (const Case& c : cases) {
    VSyncPlan plan = FramePacing_PlanVSync(c.vsync, c.fpsSet, c.fps, c.refresh);
    EXPECT_EQ(plan.swapInterval, c.swap) << c.fps << " on " << c.refresh;
    EXPECT_EQ(plan.presentPaces, c.presentPaces) << c.fps << " on " << c.refresh;
  }
}

TEST(FramePacing, DeltaTime) {
  int64_t frameEnd = -1;
  EXPECT_EQ(FramePacing_DeltaTime(&frameEnd, 5000000, 60), 16666); // the first frame: one period
  EXPECT_EQ(frameEnd, 5000000);
  EXPECT_EQ(FramePacing_DeltaTime(&frameEnd, 5020000, 60), 20000);
  frameEnd = -1;
  EXPECT_EQ(FramePacing_DeltaTime(&frameEnd, 1000000, 0), 16666); // speed 0: 60 assumed
}

} // namespace
