// The device layer's shared record: the listener settings, every source and sample
// buffer, and the lists the mixer works through. `lock` (recursive, from the platform
// mutex table) guards all of it; the calling thread and the device's thread take it.
#pragma once

#include <cstdint>
#include <deque>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "KXAL/src/KXOpenAL/AL.h"

struct ALCdevice_struct;
struct ALsource;
struct ALbuffer;

struct ALCcontext {
  ALCcontext();
  ~ALCcontext();
  ALCcontext(const ALCcontext&) = delete;
  ALCcontext& operator=(const ALCcontext&) = delete;

  // Records an error in the context and as the layer-wide last error.
  void RecordError(int32_t code);
  // Ends a source: its queue and stream queue let go, position 0, out of its sync group
  // and the playing set, its id on the stopped list. Caller holds `lock`.
  void StopSource(ALsource* source);

  int32_t lastError = AL_NO_ERROR;
  uint32_t distanceModel = 0;
  float listenerPosition[3] = {0, 0, 0};
  float listenerVelocity[3] = {0, 0, 0};
  float listenerUp[3] = {0, 1, 0};
  float listenerAt[3] = {0, 0, -1};
  float listenerGain = 1.0f; // never below 0
  float dopplerFactor = 1.0f;
  float dopplerVelocity = 1.0f;
  float speedOfSound = 343.3f;
  int32_t playListenerMask = 1;
  void* lock = nullptr;
  std::vector<ALsource*> sources;
  uint32_t nextSourceId = 1;
  ALsource* freeSources = nullptr;
  std::unordered_set<ALsource*> playingSet;
  std::vector<int32_t> stoppedIds;
  std::unordered_map<int32_t, std::deque<int32_t>> finishedBuffers;
  ALbuffer* buffersHead = nullptr;
  ALbuffer* buffersTail = nullptr;
  uint32_t nextBufferId = 1;
  ALCdevice_struct* device = nullptr;
};

ALCcontext* kxalcCreateContext(ALCdevice_struct* device, const int32_t* attributes);
// Frees the record, its lists and its lock; the sources and buffers go by their own
// operations first. A null context is ignored.
void kxalcDestroyContext(ALCcontext* context);
bool kxalcMakeContextCurrent(ALCcontext* context);
ALCcontext* kxalcGetCurrentContext();
ALCdevice_struct* kxalcGetContextsDevice(ALCcontext* context);
void kxalcSetContextsDevice(ALCcontext* context, ALCdevice_struct* device);
void kxalSetPlayListenerMask(int32_t mask);

// The listener of the current context (nothing without one): position and velocity
// as three values, the gain (a negative one records 0xA003 and is not stored), and
// from an array any of those or the orientation ("at" then "up"). Another parameter
// records 0xA002.
void kxalListener3f(int32_t parameter, float x, float y, float z);
void kxalListenerf(int32_t parameter, float value);
void kxalListenerfv(int32_t parameter, const float* values);

void ALCcontext_ResetState();
