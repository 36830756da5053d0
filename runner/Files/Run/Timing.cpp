// Clock and sleeps on the standard steady clock.
#include "Run/Timing.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace {
const std::chrono::steady_clock::time_point g_start = std::chrono::steady_clock::now();
constexpr int64_t kMaxSleep = 3000000;
} // namespace

int64_t Timing_Time() {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - g_start)
      .count();
}

void Timing_Sleep(int64_t microseconds, bool spin) {
  microseconds = std::min(microseconds, kMaxSleep);
  if (microseconds <= 0) return;
  int64_t end = Timing_Time() + microseconds;
  if (!spin) {
    std::this_thread::sleep_for(std::chrono::microseconds(microseconds));
    return;
  }
  // Sleep coarsely, then spin the last millisecond for precision.
  if (microseconds > 1000) std::this_thread::sleep_for(std::chrono::microseconds(microseconds - 1000));
  while (Timing_Time() < end)
    std::this_thread::yield();
}

void Timing_SleepUs(int64_t microseconds) { Timing_Sleep(microseconds, false); }
