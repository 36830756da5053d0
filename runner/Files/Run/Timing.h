// The runner's clock: microseconds since start-up, and sleeps. Any thread may call
// these.
#pragma once

#include <cstdint>

// Microseconds since start-up (a monotonic counter).
int64_t Timing_Time();
// Waits that long (at most 3,000,000 microseconds); spin busy-waits the last stretch.
void Timing_Sleep(int64_t microseconds, bool spin);
// Timing_Sleep without the spin.
void Timing_SleepUs(int64_t microseconds);
