// Sources: the voices the mixer plays, one static buffer or a queue of buffers each,
// and the one state machine of play, pause, stop, fade and waiting for data (sync
// groups wait together). Every operation runs under the context lock; a buffer is in
// at most one source's queue, and one queued or current on a source is never deleted.
#pragma once

#include <cstdint>
#include <unordered_set>

#include "KXAL/src/KXOpenAL/AL.h"

struct ALCcontext;
struct ALCdevice_struct;
struct ALbuffer;
struct AudioBus;
class BufferQueue;

enum : uint32_t {
  AL_INITIAL = 0x1011,
  AL_PLAYING = 0x1012,
  AL_PAUSED = 0x1013,
  AL_STOPPED = 0x1014,
  AL_PENDING_KX = 0x101A,
  AL_STOPPING_KX = 0x101B,
  AL_STATIC = 0x1028,
  AL_STREAMING = 0x1029,
  AL_UNDETERMINED = 0x1030,
};

enum : int32_t {
  AL_SOURCE_RELATIVE = 0x202,
  AL_CONE_INNER_ANGLE = 0x1001,
  AL_CONE_OUTER_ANGLE = 0x1002,
  AL_PITCH = 0x1003,
  AL_DIRECTION = 0x1005,
  AL_LOOPING = 0x1007,
  AL_BUFFER = 0x1009,
  AL_MIN_GAIN = 0x100D,
  AL_MAX_GAIN = 0x100E,
  AL_SOURCE_STATE = 0x1010,
  AL_BUFFERS_QUEUED = 0x1015,
  AL_BUFFERS_PROCESSED = 0x1016,
  AL_LOOP_START_SEC_KX = 0x1018,
  AL_LOOP_END_SEC_KX = 0x1019,
  AL_PENDING_STATE_KX = 0x101C,
  AL_REFERENCE_DISTANCE = 0x1020,
  AL_ROLLOFF_FACTOR = 0x1021,
  AL_CONE_OUTER_GAIN = 0x1022,
  AL_MAX_DISTANCE = 0x1023,
  AL_SEC_OFFSET = 0x1024,
  AL_SAMPLE_OFFSET = 0x1025,
  AL_BYTE_OFFSET = 0x1026,
  AL_SOURCE_TYPE = 0x1027,
  AL_BUS_KX = 0x102A,
  AL_STREAM_QUEUE_KX = 0x102B,
  AL_SYNC_PARENT_KX = 0x102C,
  AL_BUFFER_NOTIFY_KX = 0x102D,
  AL_DOPPLER_FACTOR = 0xC000,
  AL_DISTANCE_MODEL = 0xD000,
  AL_NO_SPATIALISATION_KX = 0xE000,
};

enum : uint32_t {
  AL_NONE = 0,
  AL_INVERSE_DISTANCE = 0xD001,
  AL_INVERSE_DISTANCE_CLAMPED = 0xD002,
  AL_LINEAR_DISTANCE = 0xD003,
  AL_LINEAR_DISTANCE_CLAMPED = 0xD004,
  AL_EXPONENT_DISTANCE = 0xD005,
  AL_EXPONENT_DISTANCE_CLAMPED = 0xD006,
  AL_INVERSE_DISTANCE_SCALED_KX = 0xD007,
  AL_EXPONENT_DISTANCE_SCALED_KX = 0xD008,
};

// One block's mixing parameters: a gain per output channel (device order) and the
// Doppler pitch factor.
struct MixParams {
  float gains[kALChannelCount] = {};
  float pitch = 0.0f;
};

struct ALsource {
  // The channel gains and Doppler pitch of this source on a device, for a source gain.
  void ComputeMixParams(const ALCcontext& context, const ALCdevice_struct& device, float gain, MixParams& out) const;

  ALbuffer* queueHead = nullptr;
  ALbuffer* queueTail = nullptr;
  BufferQueue* streamQueue = nullptr;
  int32_t buffersQueued = 0;
  int32_t buffersProcessed = 0;
  uint8_t notifyProcessed = 0;
  int32_t listenerMask = 1;
  uint32_t id = 0;
  uint32_t state = AL_INITIAL;
  uint32_t pendingState = 0;
  uint8_t firstMix = 0;
  uint8_t noSpatialisation = 0;
  MixParams lastMixParams;
  int64_t playTime = 0;
  int32_t delayedStartFrames = 0;
  float pitch = 1.0f;
  float gain = 1.0f;
  float targetGain = 1.0f;
  float coneOuterGain = 0.0f;
  float minGain = 0.0f;
  float maxGain = 1.0f;
  float coneInnerAngle = 360.0f;
  float coneOuterAngle = 360.0f;
  float referenceDistance = 1.0f;
  float maxDistance = 3.4028235e38f;
  float rolloffFactor = 1.0f;
  float position[3] = {0, 0, 0};
  float velocity[3] = {0, 0, 0};
  float direction[3] = {0, 0, 0};
  uint8_t sourceRelative = 0;
  uint8_t looping = 0;
  uint32_t distanceModel = AL_INVERSE_DISTANCE_CLAMPED;
  uint32_t samplePosition = 0;
  uint32_t positionFraction = 0;
  float dopplerFactor = 1.0f;
  ALbuffer* currentBuffer = nullptr;
  uint32_t sourceType = AL_UNDETERMINED;
  float mixPitch = 0.0f;
  AudioBus* bus = nullptr;
  ALsource* syncParent = nullptr;
  std::unordered_set<ALsource*> syncChildren;
  ALsource* nextFree = nullptr; // link of the context's free list
};

void kxalGenSources(int32_t count, uint32_t* ids);
void kxalDeleteSources(int32_t count, const uint32_t* ids);
void kxalSourcef(uint32_t id, int32_t parameter, float value);
void kxalSource3f(uint32_t id, int32_t parameter, float x, float y, float z);
void kxalSourcei(uint32_t id, int32_t parameter, int32_t value);
void kxalSourcep(uint32_t id, int32_t parameter, void* pointer);
void kxalSourced(uint32_t id, int32_t parameter, double seconds);
void kxalSourceListenerMask(uint32_t id, int32_t mask);
void kxalGetSourcef(uint32_t id, int32_t parameter, float* out);
void kxalGetSourcei(uint32_t id, int32_t parameter, int32_t* out);
void kxalSourcePlay(uint32_t id);
void kxalSourcePlayv(int32_t count, const uint32_t* ids);
void kxalSourcePause(uint32_t id);
void kxalSourcePausev(int32_t count, const uint32_t* ids);
void kxalSourceStop(uint32_t id);
void kxalSourceStopv(int32_t count, const uint32_t* ids);
void kxalSourceFadeStop(uint32_t id, bool* stopped);
void kxalSourceFadeStopv(int32_t count, const uint32_t* ids, bool* stopped);
void kxalSourceInvalidate(uint32_t id);
// A buffer already in a queue, or current on another source, records 0xA004 and is
// not queued (its queue links live in the buffer).
void kxalSourceQueueBuffers(uint32_t id, int32_t count, const uint32_t* bufferIds);
void kxalDistanceModel(uint32_t model);

// The mixer's step before each block for a source neither initial nor stopped: pulls
// decoded chunks in and ends or starts the wait for data (a sync group as one).
void BufferNewData(ALsource* source);

// The mixer's half of the state machine, caller holding the context lock: unqueues the
// buffers counted processed, and moves a playing source to waiting for data.
void ALSource_UnqueueProcessed(ALCcontext& context, ALsource& source);
void ALSource_WaitForData(ALCcontext& context, ALsource& source);

// The source of the id in the current context (the live list only), or null.
ALsource* ALSource_Find(uint32_t id);
// Whether a source (live or on the free list) has the buffer queued or current.
bool ALSource_UsesBuffer(const ALCcontext& context, const ALbuffer* buffer);
// Frees every source record of the context, live and free (its shut-down).
void ALSource_DeleteAll(ALCcontext& context);

// Scales a vector to length 1; a zero vector stays as it is.
void Vec3_Normalise(float* vector);
// The panning table's direction (0..511: 0 ahead, 128 right, 256 behind, 384 left).
int32_t PanDirectionIndex(float forward, float right);
