// CLOCK_MONOTONIC counter and sleeps on an absolute deadline, so an interrupted sleep
// resumes for what is left rather than starting over or returning early.
#include "platform/time/Clock.h"

#include <cerrno>
#include <ctime>

namespace {

constexpr int64_t kNanosecondsPerSecond = 1000000000;

bool ReadMonotonic(timespec* now) { return clock_gettime(CLOCK_MONOTONIC, now) == 0; }

} // namespace

bool Clock_QueryCounter(int64_t* value) {
  timespec now;
  if (!ReadMonotonic(&now)) {
    *value = 0;
    return false;
  }
  *value = int64_t(now.tv_sec) * kNanosecondsPerSecond + now.tv_nsec;
  return true;
}

int64_t Clock_CounterFrequency() {
  timespec now;
  return ReadMonotonic(&now) ? kNanosecondsPerSecond : 0;
}

int64_t Clock_Microseconds() {
  timespec now;
  if (!ReadMonotonic(&now)) return 0;
  return int64_t(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

int64_t Clock_TickCountMs() {
  timespec now;
  if (!ReadMonotonic(&now)) return 0;
  return int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

void Clock_SleepMicroseconds(int64_t microseconds) {
  if (microseconds <= 0) return;
  timespec due;
  if (!ReadMonotonic(&due)) return;
  int64_t nanoseconds = due.tv_nsec + (microseconds % 1000000) * 1000;
  due.tv_sec += time_t(microseconds / 1000000 + nanoseconds / kNanosecondsPerSecond);
  due.tv_nsec = long(nanoseconds % kNanosecondsPerSecond);
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &due, nullptr) == EINTR) {
  }
}
