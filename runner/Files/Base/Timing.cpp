// The clock runs on the system's monotonic counter. The base and the frequency are
// atomics because a restart takes the base again while worker threads read the clock.
#include "Base/Timing.h"

#include <algorithm>

#include "platform/time/Clock.h"

namespace {
constexpr int32_t kStartSleepMargin = 10;
}

std::atomic<int32_t> g_SleepMargin{kStartSleepMargin};
std::atomic<int64_t> g_TimingBase{0};

void Timing_ResetState() { g_SleepMargin.store(kStartSleepMargin); }

namespace {

constexpr int64_t kMaxSleep = 3000000;

std::atomic<int64_t> s_base{0};
std::atomic<int64_t> s_frequency{0};

// The clock works from program start, before the runner's own start-up takes the base.
const bool s_clockReady = (Timing_Init(), true);

inline void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

} // namespace

void Timing_Init() {
  int64_t counter = 0;
  int64_t base;
  if (Clock_QueryCounter(&counter) && Clock_CounterFrequency() > 0) {
    s_frequency.store(Clock_CounterFrequency(), std::memory_order_relaxed);
    base = counter;
  } else {
    s_frequency.store(0, std::memory_order_relaxed);
    base = Clock_TickCountMs() * 1000;
  }
  s_base.store(base, std::memory_order_relaxed);
  g_TimingBase.store(base, std::memory_order_relaxed);
}

int64_t Timing_CounterToMicroseconds(int64_t ticks, int64_t frequency) {
  // Whole seconds and the rest apart: ticks x 1,000,000 alone overflows after hours
  // at a nanosecond counter.
  return ticks / frequency * 1000000 + ticks % frequency * 1000000 / frequency;
}

int64_t Timing_Time() {
  int64_t frequency = s_frequency.load(std::memory_order_relaxed);
  int64_t base = s_base.load(std::memory_order_relaxed);
  int64_t counter = 0;
  if (frequency > 0 && Clock_QueryCounter(&counter))
    return Timing_CounterToMicroseconds(counter - base, frequency);
  return Clock_TickCountMs() * 1000 - base;
}

TimingSleepPlan Timing_PlanSleep(int64_t microseconds, bool spin, int32_t sleepMarginMs) {
  if (microseconds <= 0) return {0, 0};
  microseconds = std::min(microseconds, kMaxSleep);
  if (!spin) return {microseconds, 0};
  // A negative margin would sleep past the target; it counts as none.
  int64_t margin = int64_t(std::max(sleepMarginMs, 0)) * 1000;
  int64_t coarseMs = std::max<int64_t>((microseconds - margin) / 1000, 0);
  return {coarseMs * 1000, microseconds};
}

void Timing_Sleep(int64_t microseconds, bool spin) {
  TimingSleepPlan plan = Timing_PlanSleep(microseconds, spin, g_SleepMargin.load(std::memory_order_relaxed));
  if (plan.timerMicroseconds == 0 && plan.spinUntil == 0) return;
  int64_t start = spin ? Timing_Time() : 0;
  Clock_SleepMicroseconds(plan.timerMicroseconds);
  while (plan.spinUntil > 0) {
    int64_t now = Timing_Time();
    if (now - start >= plan.spinUntil || now < start) break; // a clock that went back ends it
    CpuRelax();
  }
}

void Timing_SleepUs(int64_t microseconds) { Timing_Sleep(microseconds, false); }
