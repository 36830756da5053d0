// The change word is exchanged atomically on both sides (the notification thread
// signals, the tick takes). The mix clock is written and read on one device's thread.
#include "KXAL/src/Audio_MixClock.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cmath>

#include "KXAL/src/Audio_Platform.h"

namespace {

constexpr int64_t kNanosPerSecond = 1000000000;

int64_t MonotonicNow() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

int64_t (*g_now)() = MonotonicNow;
int64_t g_base = 0;
double g_fraction = 0.0;

// 1 while no change is pending, 0 once one has been signalled.
std::atomic<int32_t> g_changeWord{1};
std::atomic<bool> g_firstDevice{true};

} // namespace

int64_t MixClock_Now() { return g_now(); }
void MixClock_SetSource(int64_t (*now)()) { g_now = now ? now : MonotonicNow; }

void MixClock_Mark(int64_t time, int32_t frames, int32_t rate) {
  g_base = time + int64_t(frames / rate) * kNanosPerSecond;
}

int32_t MixClock_WaitFrames(int32_t frames, int32_t rate) {
  for (;;) {
    const double x = double(MixClock_Now() - g_base) / double(kNanosPerSecond) * rate + g_fraction;
    const double whole = std::trunc(x);
    if (whole - frames >= 0) {
      g_fraction = x - whole;
      // A base far in the past (none marked yet) must not overflow the count.
      return int32_t(std::min(whole - frames, double(INT32_MAX)));
    }
    Audio_ThreadSleep(1);
  }
}

double MixClock_CarriedFraction() { return g_fraction; }

void AudioDevice_SignalChange() {
  g_changeWord.exchange(0);
  g_firstDevice.store(false);
}

bool AudioDevice_TakeChange() { return g_changeWord.exchange(1) == 0; }
bool AudioDevice_IsFirstDevice() { return g_firstDevice.load(); }

void AudioMixClock_ResetState() {
  g_now = MonotonicNow;
  g_base = 0;
  g_fraction = 0.0;
  g_changeWord.store(1);
  g_firstDevice.store(true);
}
