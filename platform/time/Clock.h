// The system's clocks and the calling thread's sleep. The counter is CLOCK_MONOTONIC
// in nanoseconds: it never goes back and is shared by every thread. Sleeps use the
// calling thread's own timed wait, so any thread may sleep at any time.
#pragma once

#include <cstdint>

// The high-resolution counter; false when the system has none (the value is then 0).
bool Clock_QueryCounter(int64_t* value);
// Counter ticks per second (0 when there is no counter).
int64_t Clock_CounterFrequency();
// The counter in microseconds: for deadlines.
int64_t Clock_Microseconds();
// Milliseconds since the system started.
int64_t Clock_TickCountMs();
// Sleeps the calling thread for that many microseconds (nothing for 0 or less). A
// signal that interrupts the sleep does not shorten it.
void Clock_SleepMicroseconds(int64_t microseconds);
