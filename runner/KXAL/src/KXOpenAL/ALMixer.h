// The mixing cycle the output device's thread runs for every block: refill streaming
// sources, mix each playing source into its bus, let the bus mixer make the block,
// convert it to the device's format, then move every playing source on by the block.
// Lock order: the bus mixer's mutex, then the context lock; the tracker's lock is never
// taken while the context lock is held.
#pragma once

#include <cstdint>

struct ALCdevice_struct;
class PlaybackTracker;

// `frames` frames of the device's interleaved format into `destination`; nothing is
// written without a current context or a bus mixer.
void MixBlock(ALCdevice_struct* device, void* destination, int32_t frames);
// Moves every playing source on by `frames` output frames (their loops, queues, ends).
void AdvanceSources(ALCdevice_struct* device, int32_t frames);
// A device made after a change signal first moves the sources past the time in which
// nothing was heard (before its first block; once).
void CatchUp(ALCdevice_struct* device, int32_t frames);

// The tracker told of the sources the mixer stopped (set by initialisation; none: the
// ids are dropped).
void Mixer_SetPlaybackTracker(PlaybackTracker* tracker);
// Mix-clock nanoseconds of the last block, 0 before the first; the tick sets it while 0.
int64_t Mixer_LastMixTime();
void Mixer_SetLastMixTime(int64_t time);

// The mixing function's step for a source: pitch x Doppler x rates in 14-bit fixed point.
int64_t Mixer_Step(float mixPitch, float pitch, int32_t bufferRate, int32_t deviceRate);

void Mixer_ResetState();
