// The library clock (monotonic nanoseconds; a test may install its own source), the
// device-change signal raised by the output back end's notifications and taken once
// per tick, and the mix clock from which a re-opened device counts the frames it missed.
#pragma once

#include <cstdint>

// Nanoseconds of the library clock; the gain fades and the mix clock both read it.
int64_t MixClock_Now();
// Replaces the clock source; null restores the monotonic clock.
void MixClock_SetSource(int64_t (*now)());

// The base becomes time + (frames / rate, whole seconds) in nanoseconds.
void MixClock_Mark(int64_t time, int32_t frames, int32_t rate);
// Sleeps (1 ms at a time, through the host's sleep) until at least `frames` frames at
// `rate` have passed since the base; returns how many more than that are due and keeps
// the fraction of a frame for the next call.
int32_t MixClock_WaitFrames(int32_t frames, int32_t rate);
double MixClock_CarriedFraction();

void AudioDevice_SignalChange();
// True once per signalled change (any number of signals since the last call).
bool AudioDevice_TakeChange();
// True until the first change signal.
bool AudioDevice_IsFirstDevice();

void AudioMixClock_ResetState();
