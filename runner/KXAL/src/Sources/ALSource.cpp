// The source operations and their state machine. Every entry point takes the current
// context's lock for its whole run and finds a source by walking the live list from its
// start; `BufferNewData` runs under the mixer's hold and allocates nothing.
#include "KXAL/src/Sources/ALSource.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "KXAL/src/Audio_MixClock.h"
#include "KXAL/src/Audio_Platform.h"
#include "KXAL/src/KXOpenAL/ALBuffer.h"
#include "KXAL/src/KXOpenAL/ALCcontext.h"
#include "KXAL/src/Streams/BufferQueue.h"

namespace {

ALsource* FindIn(ALCcontext& context, uint32_t id) {
  for (ALsource* source : context.sources)
    if (source->id == id) return source;
  return nullptr;
}

// Runs the operation on the source of the id under the current context's lock; nothing
// without a context. The operation gets null when no source has the id.
template <typename Op> void WithSource(uint32_t id, Op op) {
  ALCcontext* context = kxalcGetCurrentContext();
  if (!context) return;
  AudioLock hold(context->lock);
  op(*context, FindIn(*context, id));
}

// The same for operations that do nothing, silently, when no source has the id.
template <typename Op> void WithFoundSource(uint32_t id, Op op) {
  WithSource(id, [&](ALCcontext& context, ALsource* source) {
    if (source) op(context, *source);
  });
}

bool InRange(float value, float low, float high) { return value >= low && value <= high; } // NaN fails
bool NonNegative(float value) { return value >= 0.0f; }

void AppendToQueue(ALsource& source, ALbuffer* buffer) {
  buffer->queueNext = nullptr;
  buffer->queuePrev = source.queueTail;
  (source.queueTail ? source.queueTail->queueNext : source.queueHead) = buffer;
  source.queueTail = buffer;
  ++source.buffersQueued;
}

bool InQueueOf(const ALsource& source, const ALbuffer* buffer) {
  for (const ALbuffer* queued = source.queueHead; queued; queued = queued->queueNext)
    if (queued == buffer) return true;
  return false;
}

// Calls `visit` on every source record of the context, live first, then free ones;
// stops at the first that answers true.
template <typename Visit> bool AnySource(const ALCcontext& context, Visit visit) {
  for (const ALsource* source : context.sources)
    if (visit(*source)) return true;
  for (const ALsource* source = context.freeSources; source; source = source->nextFree)
    if (visit(*source)) return true;
  return false;
}

void UnqueueProcessed(ALCcontext& context, ALsource& source) {
  while (source.buffersProcessed > 0 && source.queueHead) {
    ALbuffer* head = source.queueHead;
    source.queueHead = head->queueNext;
    (source.queueHead ? source.queueHead->queuePrev : source.queueTail) = nullptr;
    head->queueNext = head->queuePrev = nullptr;
    if (source.currentBuffer == head) source.currentBuffer = nullptr;
    --source.buffersQueued;
    --source.buffersProcessed;
    if (source.streamQueue) source.streamQueue->ReturnChunkById(int32_t(head->id));
    if (source.notifyProcessed) context.finishedBuffers[int32_t(source.id)].push_back(int32_t(head->id));
  }
  source.buffersProcessed = 0; // nothing processed can be left without a queue
}

void UnqueueAll(ALCcontext& context, ALsource& source) {
  source.buffersProcessed = source.buffersQueued;
  UnqueueProcessed(context, source);
}

void LeaveWait(ALCcontext& context, ALsource& source) {
  if (source.state != AL_PENDING_KX) return;
  source.state = source.pendingState;
  source.pendingState = 0;
  if (source.state == AL_PLAYING) context.playingSet.insert(&source);
}

void EnterWait(ALCcontext& context, ALsource& source) {
  if (source.state != AL_PLAYING && source.state != AL_PAUSED) return;
  if (source.state == AL_PLAYING) context.playingSet.erase(&source);
  source.pendingState = source.state;
  source.state = AL_PENDING_KX;
}

// What play, and resuming from pause, take along.
void StartPlay(ALCcontext& context, ALsource& source) {
  source.listenerMask = context.playListenerMask;
  source.playTime = MixClock_Now();
  source.firstMix = 1;
  source.delayedStartFrames = 0;
}

void Play(ALCcontext& context, ALsource& source) {
  switch (source.state) {
  case AL_INITIAL:
  case AL_STOPPED:
    source.state = AL_PENDING_KX;
    source.pendingState = AL_PLAYING;
    return StartPlay(context, source);
  case AL_PAUSED:
    source.state = AL_PLAYING;
    context.playingSet.insert(&source);
    return StartPlay(context, source);
  case AL_PENDING_KX:
    source.pendingState = AL_PLAYING;
    return;
  }
}

void Pause(ALCcontext& context, ALsource& source) {
  context.playingSet.erase(&source);
  if (source.state == AL_PLAYING) source.state = AL_PAUSED;
  else if (source.state == AL_PENDING_KX) source.pendingState = AL_PAUSED;
}

void Stop(ALCcontext& context, ALsource& source) {
  context.playingSet.erase(&source);
  if (source.state != AL_INITIAL && source.state != AL_STOPPED) context.StopSource(&source);
}

// Leaves `stopped` alone for a state the fade stop does not touch.
void FadeStop(ALCcontext& context, ALsource& source, bool* stopped) {
  if (source.state == AL_PLAYING && source.gain != 0.0f) {
    source.state = AL_STOPPING_KX;
    source.targetGain = 0.0f;
    if (stopped) *stopped = false;
  } else if (source.state == AL_PLAYING || source.state == AL_PAUSED || source.state == AL_PENDING_KX) {
    context.StopSource(&source);
    if (stopped) *stopped = true;
  }
}

template <typename Op> void ForEachId(int32_t count, const uint32_t* ids, Op op) {
  if (!ids) return;
  for (int32_t i = 0; i < count; ++i) WithFoundSource(ids[i], op);
}

void LeaveSyncParent(ALsource& source) {
  if (source.syncParent) source.syncParent->syncChildren.erase(&source);
  source.syncParent = nullptr;
}

// Frames of an offset, truncated toward zero and limited to the buffer before the
// integer conversion (an infinite offset passes the "not negative" check).
uint32_t OffsetFrames(double frames, const ALbuffer& buffer) {
  return uint32_t(std::min(std::trunc(frames), double(buffer.lengthFrames)));
}

void SetOffset(ALsource& source, double frames) {
  if (source.currentBuffer) source.samplePosition = OffsetFrames(frames, *source.currentBuffer);
}

double SecondsOffset(const ALsource& source) {
  const ALbuffer* buffer = source.currentBuffer;
  if (!buffer || buffer->frequency <= 0) return 0.0;
  if (source.state == AL_INITIAL || source.state == AL_STOPPED || source.state == AL_STOPPING_KX) return 0.0;
  double frame = source.samplePosition;
  if (source.sourceType != AL_STATIC && buffer->frameMap && !buffer->frameMap->empty()) {
    const auto& map = *buffer->frameMap;
    auto entry = map.begin();
    for (auto it = map.begin(); it != map.end() && it->first <= int64_t(source.samplePosition); ++it) entry = it;
    frame = double(int64_t(source.samplePosition) - entry->first + entry->second);
  }
  return frame / buffer->frequency;
}

std::optional<double> FloatProperty(const ALsource& source, int32_t parameter) {
  const bool positioned = source.state == AL_PLAYING || source.state == AL_PAUSED;
  switch (parameter) {
  case AL_CONE_INNER_ANGLE: return source.coneInnerAngle;
  case AL_CONE_OUTER_ANGLE: return source.coneOuterAngle;
  case AL_PITCH: return source.pitch;
  case AL_GAIN: return source.gain;
  case AL_MIN_GAIN: return source.minGain;
  case AL_MAX_GAIN: return source.maxGain;
  case AL_REFERENCE_DISTANCE: return source.referenceDistance;
  case AL_ROLLOFF_FACTOR: return source.rolloffFactor;
  case AL_CONE_OUTER_GAIN: return source.coneOuterGain;
  case AL_MAX_DISTANCE: return source.maxDistance;
  case AL_SEC_OFFSET: return SecondsOffset(source);
  case AL_SAMPLE_OFFSET: return positioned ? double(source.samplePosition) : 0.0;
  case AL_BYTE_OFFSET: return 0.0;
  case AL_DOPPLER_FACTOR: return source.dopplerFactor;
  }
  return std::nullopt;
}

// The float properties that the integer getter gives truncated.
bool TruncatedToInt(int32_t parameter) {
  switch (parameter) {
  case AL_CONE_INNER_ANGLE:
  case AL_CONE_OUTER_ANGLE:
  case AL_REFERENCE_DISTANCE:
  case AL_ROLLOFF_FACTOR:
  case AL_MAX_DISTANCE:
  case AL_SEC_OFFSET:
  case AL_SAMPLE_OFFSET:
  case AL_BYTE_OFFSET:
  case AL_DOPPLER_FACTOR: return true;
  }
  return false;
}

// Truncated toward zero and held inside int32 (the default maximum distance is far
// beyond it).
int32_t TruncateToInt(double value) {
  return int32_t(std::clamp(std::trunc(value), double(INT32_MIN), double(INT32_MAX)));
}

std::optional<int32_t> IntProperty(const ALsource& source, int32_t parameter) {
  switch (parameter) {
  case AL_SOURCE_RELATIVE: return source.sourceRelative;
  case AL_LOOPING: return source.looping;
  case AL_BUFFER: return source.currentBuffer ? 1 : 0;
  case AL_SOURCE_STATE: return int32_t(source.state);
  case AL_BUFFERS_QUEUED: return source.buffersQueued;
  case AL_BUFFERS_PROCESSED: return source.buffersProcessed;
  case AL_PENDING_STATE_KX: return int32_t(source.pendingState);
  case AL_SAMPLE_OFFSET:
    return source.state == AL_PLAYING || source.state == AL_PAUSED ? int32_t(source.samplePosition) : 0;
  case AL_SOURCE_TYPE: return int32_t(source.sourceType);
  case AL_SYNC_PARENT_KX: return source.syncParent ? int32_t(source.syncParent->id) : -1;
  case AL_BUFFER_NOTIFY_KX: return source.notifyProcessed;
  case AL_DISTANCE_MODEL: return int32_t(source.distanceModel);
  }
  if (TruncatedToInt(parameter)) return TruncateToInt(*FloatProperty(source, parameter));
  return std::nullopt;
}

// Stores the value when it passes the check, else records AL_INVALID_VALUE.
void Checked(ALCcontext& context, bool valid, float& field, float value) {
  if (!valid) return context.RecordError(AL_INVALID_VALUE);
  field = value;
}

void SetFloat(ALCcontext& context, ALsource& source, int32_t parameter, float value) {
  switch (parameter) {
  case AL_CONE_INNER_ANGLE: return Checked(context, InRange(value, 0, 360), source.coneInnerAngle, value);
  case AL_CONE_OUTER_ANGLE: return Checked(context, InRange(value, 0, 360), source.coneOuterAngle, value);
  case AL_PITCH: return Checked(context, NonNegative(value), source.pitch, value);
  case AL_GAIN:
    if (source.state == AL_STOPPING_KX && NonNegative(value)) return; // the fade owns the gain
    return Checked(context, NonNegative(value), source.targetGain, value);
  case AL_MIN_GAIN: return Checked(context, InRange(value, 0, 1), source.minGain, value);
  case AL_MAX_GAIN: return Checked(context, InRange(value, 0, 1), source.maxGain, value);
  case AL_REFERENCE_DISTANCE: return Checked(context, NonNegative(value), source.referenceDistance, value);
  case AL_ROLLOFF_FACTOR: return Checked(context, NonNegative(value), source.rolloffFactor, value);
  case AL_CONE_OUTER_GAIN: return Checked(context, InRange(value, 0, 1), source.coneOuterGain, value);
  case AL_MAX_DISTANCE: return Checked(context, NonNegative(value), source.maxDistance, value);
  case AL_DOPPLER_FACTOR: return Checked(context, InRange(value, 0, 1), source.dopplerFactor, value);
  case AL_SEC_OFFSET:
  case AL_SAMPLE_OFFSET:
  case AL_BYTE_OFFSET:
    if (!NonNegative(value)) return context.RecordError(AL_INVALID_VALUE);
    if (parameter == AL_SEC_OFFSET && source.currentBuffer)
      return SetOffset(source, double(value) * source.currentBuffer->frequency);
    if (parameter == AL_SAMPLE_OFFSET) SetOffset(source, value);
    return;
  }
  context.RecordError(AL_INVALID_ENUM);
}

void SetBuffer(ALCcontext& context, ALsource& source, int32_t value) {
  if (source.state != AL_INITIAL && source.state != AL_STOPPED) return context.RecordError(AL_INVALID_VALUE);
  source.samplePosition = 0;
  source.currentBuffer = nullptr;
  if (value != 0) {
    for (ALbuffer* buffer = context.buffersHead; buffer; buffer = buffer->next)
      if (buffer->id == uint32_t(value)) source.currentBuffer = buffer;
  }
  if (!source.currentBuffer) source.buffersProcessed = 0;
}

void SetSyncParent(ALCcontext& context, ALsource& source, int32_t value) {
  ALsource* parent = FindIn(context, uint32_t(value));
  if (!parent) return context.RecordError(AL_INVALID_VALUE);
  LeaveSyncParent(source);
  if (parent == &source) return;
  source.syncParent = parent;
  parent->syncChildren.insert(&source);
}

// Stores a 0/1 flag, else records AL_INVALID_VALUE.
void CheckedFlag(ALCcontext& context, uint8_t& field, int32_t value) {
  if (value != 0 && value != 1) return context.RecordError(AL_INVALID_VALUE);
  field = uint8_t(value);
}

void SetInt(ALCcontext& context, ALsource& source, int32_t parameter, int32_t value) {
  switch (parameter) {
  case AL_SOURCE_RELATIVE: return CheckedFlag(context, source.sourceRelative, value);
  case AL_LOOPING: return CheckedFlag(context, source.looping, value);
  case AL_BUFFER_NOTIFY_KX: return CheckedFlag(context, source.notifyProcessed, value);
  case AL_BUFFER: return SetBuffer(context, source, value);
  case AL_SOURCE_TYPE:
    if (value != AL_STATIC && value != AL_STREAMING && value != AL_UNDETERMINED)
      return context.RecordError(AL_INVALID_VALUE);
    source.sourceType = uint32_t(value);
    return;
  case AL_SYNC_PARENT_KX: return SetSyncParent(context, source, value);
  case AL_DISTANCE_MODEL: source.distanceModel = uint32_t(value); return;
  case AL_NO_SPATIALISATION_KX: source.noSpatialisation = value != 0; return;
  }
  context.RecordError(AL_INVALID_ENUM);
}

// One body for both getters: a null output records AL_INVALID_VALUE, no such source
// AL_INVALID_NAME, a parameter that the getter does not give AL_INVALID_ENUM.
template <typename T, typename Read> void GetProperty(uint32_t id, T* out, Read read) {
  WithSource(id, [&](ALCcontext& context, ALsource* source) {
    if (!out) return context.RecordError(AL_INVALID_VALUE);
    if (!source) return context.RecordError(AL_INVALID_NAME);
    const auto value = read(*source);
    if (!value) return context.RecordError(AL_INVALID_ENUM);
    *out = T(*value);
  });
}

void QueueBuffer(ALCcontext& context, ALsource& source, ALbuffer* buffer) {
  const bool taken = AnySource(context, [&](const ALsource& other) {
    return InQueueOf(other, buffer) || (&other != &source && other.currentBuffer == buffer);
  });
  if (taken) return context.RecordError(AL_INVALID_OPERATION);
  AppendToQueue(source, buffer);
}

void BecomeCurrentIfNone(ALsource& source) {
  if (!source.currentBuffer) source.currentBuffer = source.queueHead;
}

bool AllHaveData(const ALsource& leader) {
  if (!leader.currentBuffer) return false;
  return std::all_of(leader.syncChildren.begin(), leader.syncChildren.end(),
                     [](const ALsource* child) { return child->currentBuffer != nullptr; });
}

} // namespace

void ALCcontext::StopSource(ALsource* source) {
  if (source->sourceType == AL_STREAMING) {
    UnqueueAll(*this, *source);
    if (source->streamQueue) source->streamQueue->SetFlags(kQueueSourceReleased);
    source->streamQueue = nullptr;
  } else {
    source->currentBuffer = nullptr;
  }
  source->state = AL_STOPPED;
  source->pendingState = 0;
  source->samplePosition = 0;
  source->positionFraction = 0;
  source->sourceType = AL_UNDETERMINED;
  source->bus = nullptr;
  LeaveSyncParent(*source);
  for (ALsource* child : source->syncChildren) child->syncParent = nullptr;
  source->syncChildren.clear();
  playingSet.erase(source);
  stoppedIds.push_back(int32_t(source->id));
}

void ALSource_UnqueueProcessed(ALCcontext& context, ALsource& source) { UnqueueProcessed(context, source); }
void ALSource_WaitForData(ALCcontext& context, ALsource& source) { EnterWait(context, source); }

void kxalGenSources(int32_t count, uint32_t* ids) {
  ALCcontext* context = kxalcGetCurrentContext();
  if (!context || !ids) return;
  AudioLock hold(context->lock);
  for (int32_t i = 0; i < count; ++i) {
    ALsource* source = context->freeSources;
    if (source) {
      context->freeSources = source->nextFree;
      source->nextFree = nullptr;
    } else {
      source = new ALsource;
      source->id = context->nextSourceId++;
    }
    context->sources.push_back(source);
    ids[i] = source->id;
  }
}

void kxalDeleteSources(int32_t count, const uint32_t* ids) {
  ALCcontext* context = kxalcGetCurrentContext();
  if (!context || !ids || count <= 0) return;
  AudioLock hold(context->lock);
  int32_t moved = 0;
  auto& list = context->sources;
  for (auto it = list.begin(); it != list.end() && moved < count;) {
    if (std::find(ids, ids + count, (*it)->id) == ids + count) {
      ++it;
      continue;
    }
    (*it)->nextFree = context->freeSources;
    context->freeSources = *it;
    it = list.erase(it);
    ++moved;
  }
}

void kxalSourcef(uint32_t id, int32_t parameter, float value) {
  WithFoundSource(id, [&](ALCcontext& context, ALsource& source) { SetFloat(context, source, parameter, value); });
}

void kxalSource3f(uint32_t id, int32_t parameter, float x, float y, float z) {
  WithFoundSource(id, [&](ALCcontext& context, ALsource& source) {
    float* field = parameter == AL_POSITION ? source.position
                   : parameter == AL_DIRECTION ? source.direction
                   : parameter == AL_VELOCITY ? source.velocity
                                              : nullptr;
    if (!field) return context.RecordError(AL_INVALID_ENUM);
    field[0] = x;
    field[1] = y;
    field[2] = z;
  });
}

void kxalSourcei(uint32_t id, int32_t parameter, int32_t value) {
  WithFoundSource(id, [&](ALCcontext& context, ALsource& source) { SetInt(context, source, parameter, value); });
}

void kxalSourcep(uint32_t id, int32_t parameter, void* pointer) {
  WithSource(id, [&](ALCcontext& context, ALsource* source) {
    if (!source) return context.RecordError(AL_INVALID_NAME);
    if (parameter == AL_BUS_KX) source->bus = static_cast<AudioBus*>(pointer);
    else if (parameter == AL_STREAM_QUEUE_KX) source->streamQueue = static_cast<BufferQueue*>(pointer);
    else context.RecordError(AL_INVALID_ENUM);
  });
}

void kxalSourced(uint32_t id, int32_t parameter, double seconds) {
  WithFoundSource(id, [&](ALCcontext& context, ALsource& source) {
    if (parameter != AL_LOOP_START_SEC_KX && parameter != AL_LOOP_END_SEC_KX)
      return context.RecordError(AL_INVALID_ENUM);
    if (!source.currentBuffer) return;
    if (parameter == AL_LOOP_START_SEC_KX) source.currentBuffer->SetLoopStartSeconds(seconds);
    else source.currentBuffer->SetLoopEndSeconds(seconds);
  });
}

void kxalSourceListenerMask(uint32_t id, int32_t mask) {
  WithFoundSource(id, [mask](ALCcontext&, ALsource& source) { source.listenerMask = mask; });
}

void kxalGetSourcef(uint32_t id, int32_t parameter, float* out) {
  GetProperty(id, out, [parameter](const ALsource& source) { return FloatProperty(source, parameter); });
}

void kxalGetSourcei(uint32_t id, int32_t parameter, int32_t* out) {
  GetProperty(id, out, [parameter](const ALsource& source) { return IntProperty(source, parameter); });
}

void kxalSourcePlay(uint32_t id) { kxalSourcePlayv(1, &id); }
void kxalSourcePlayv(int32_t count, const uint32_t* ids) { ForEachId(count, ids, Play); }
void kxalSourcePause(uint32_t id) { kxalSourcePausev(1, &id); }
void kxalSourcePausev(int32_t count, const uint32_t* ids) { ForEachId(count, ids, Pause); }
void kxalSourceStop(uint32_t id) { kxalSourceStopv(1, &id); }
void kxalSourceStopv(int32_t count, const uint32_t* ids) { ForEachId(count, ids, Stop); }
void kxalSourceFadeStop(uint32_t id, bool* stopped) { kxalSourceFadeStopv(1, &id, stopped); }

void kxalSourceFadeStopv(int32_t count, const uint32_t* ids, bool* stopped) {
  if (!ids) return;
  for (int32_t i = 0; i < count; ++i)
    WithFoundSource(ids[i], [&](ALCcontext& context, ALsource& source) {
      FadeStop(context, source, stopped ? &stopped[i] : nullptr);
    });
}

void kxalSourceInvalidate(uint32_t id) {
  WithSource(id, [](ALCcontext& context, ALsource* source) {
    if (!source) return context.RecordError(AL_INVALID_NAME);
    if (source->streamQueue) source->streamQueue->Flush();
    UnqueueAll(context, *source);
    source->samplePosition = 0;
    source->positionFraction = 0;
    if (source->state == AL_PENDING_KX) return;
    context.playingSet.erase(source);
    source->pendingState = source->state;
    source->state = AL_PENDING_KX;
  });
}

void kxalSourceQueueBuffers(uint32_t id, int32_t count, const uint32_t* bufferIds) {
  if (!bufferIds) return;
  WithFoundSource(id, [&](ALCcontext& context, ALsource& source) {
    for (int32_t i = 0; i < count; ++i) {
      if (bufferIds[i] == 0) continue;
      for (ALbuffer* buffer = context.buffersHead; buffer; buffer = buffer->next)
        if (buffer->id == bufferIds[i]) {
          QueueBuffer(context, source, buffer);
          break;
        }
    }
    BecomeCurrentIfNone(source);
  });
}

void kxalDistanceModel(uint32_t model) {
  ALCcontext* context = kxalcGetCurrentContext();
  if (!context) return;
  AudioLock hold(context->lock);
  if (model != AL_NONE && (model < AL_INVERSE_DISTANCE || model > AL_EXPONENT_DISTANCE_SCALED_KX))
    return context->RecordError(AL_INVALID_VALUE);
  context->distanceModel = model;
}

void BufferNewData(ALsource* source) {
  ALCcontext* context = kxalcGetCurrentContext();
  if (!context || !source) return;
  AudioLock hold(context->lock);
  if (BufferQueue* queue = source->streamQueue) {
    while (DecodedChunk* chunk = queue->TakeFilledChunk()) {
      const auto bufferId = uint32_t(chunk->bufferId);
      kxalBufferData(bufferId, uint32_t(chunk->format), chunk->data, int32_t(chunk->filled), chunk->frequency);
      CheckALError("Buffering data", __FILE__, __func__, __LINE__);
      if (ALbuffer* buffer = ALBuffer_Find(bufferId)) {
        buffer->frameMap = &chunk->frameMap;
        QueueBuffer(*context, *source, buffer);
      }
      BecomeCurrentIfNone(*source);
      CheckALError("Queueing buffer", __FILE__, __func__, __LINE__);
    }
  }
  if (!source->syncParent && source->syncChildren.empty()) {
    if (source->state != AL_PENDING_KX) return;
    if (source->currentBuffer) return LeaveWait(*context, *source);
    const int32_t flags = source->streamQueue ? source->streamQueue->GetFlags() : 0;
    if (flags & (kQueueEndOfStream | kQueueDecoderFinished)) context->StopSource(source);
    return;
  }
  ALsource& leader = source->syncParent ? *source->syncParent : *source;
  auto gate = AllHaveData(leader) ? LeaveWait : EnterWait;
  gate(*context, leader);
  for (ALsource* child : leader.syncChildren) gate(*context, *child);
}

ALsource* ALSource_Find(uint32_t id) {
  ALsource* found = nullptr;
  WithSource(id, [&](ALCcontext&, ALsource* source) { found = source; });
  return found;
}

bool ALSource_UsesBuffer(const ALCcontext& context, const ALbuffer* buffer) {
  return AnySource(context, [buffer](const ALsource& source) {
    return source.currentBuffer == buffer || InQueueOf(source, buffer);
  });
}

void ALSource_DeleteAll(ALCcontext& context) {
  AudioLock hold(context.lock);
  for (ALsource* source : context.sources) delete source;
  context.sources.clear();
  while (ALsource* source = context.freeSources) {
    context.freeSources = source->nextFree;
    delete source;
  }
  context.playingSet.clear();
}
