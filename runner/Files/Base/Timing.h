// The runner's clock: microseconds since the clock base, and sleeps. The base is
// taken when the program starts and again by Timing_Init at the runner's system
// start-up. Any thread may read the clock or sleep.
#pragma once

#include <atomic>
#include <cstdint>

// The sleep margin in milliseconds: how far short of its target a spinning sleep
// stops sleeping and starts busy-waiting (command line, options, the display built-ins).
extern std::atomic<int32_t> g_SleepMargin;
// The sleep margin back at 10. The clock keeps its base: it runs from program start.
void Timing_ResetState();
// A copy of the clock base for other modules that measure from it.
extern std::atomic<int64_t> g_TimingBase;

// Takes the clock base: the counter now, or without a counter the tick count x 1000.
void Timing_Init();
// Microseconds since the base.
int64_t Timing_Time();
// Waits that long, at most 3,000,000 microseconds; nothing for 0 or less. With spin,
// the thread sleeps whole milliseconds up to the sleep margin before the target and
// busy-waits the rest, so that it wakes within microseconds of the target.
void Timing_Sleep(int64_t microseconds, bool spin);
// Timing_Sleep without the spin.
void Timing_SleepUs(int64_t microseconds);

// How Timing_Sleep splits a request: first sleep on the timer for timerMicroseconds,
// then busy-wait until spinUntil microseconds have passed since the start (0: none).
struct TimingSleepPlan {
  int64_t timerMicroseconds;
  int64_t spinUntil;
};
TimingSleepPlan Timing_PlanSleep(int64_t microseconds, bool spin, int32_t sleepMarginMs);
// Counter ticks to microseconds without overflow for any count a 64-bit counter holds.
int64_t Timing_CounterToMicroseconds(int64_t ticks, int64_t frequency);
