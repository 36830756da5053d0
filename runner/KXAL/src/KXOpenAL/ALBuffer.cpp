// Every operation takes the context lock and walks the buffer list from its start.
#include "KXAL/src/KXOpenAL/ALBuffer.h"

#include <algorithm>
#include <cmath>

#include "KXAL/src/Audio_Platform.h"
#include "KXAL/src/KXOpenAL/AL.h"
#include "KXAL/src/KXOpenAL/ALCcontext.h"
#include "KXAL/src/Sources/ALSource.h"

namespace {

ALbuffer* FindIn(ALCcontext& context, uint32_t id) {
  for (ALbuffer* buffer = context.buffersHead; buffer; buffer = buffer->next)
    if (buffer->id == id) return buffer;
  return nullptr;
}

// Runs the operation on the buffer of the id under the current context's lock;
// nothing without a context.
template <typename Op> void WithBuffer(uint32_t id, Op op) {
  ALCcontext* context = kxalcGetCurrentContext();
  if (!context) return;
  AudioLock hold(context->lock);
  op(*context, FindIn(*context, id));
}

void Unlink(ALCcontext& context, ALbuffer* buffer) {
  (buffer->prev ? buffer->prev->next : context.buffersHead) = buffer->next;
  (buffer->next ? buffer->next->prev : context.buffersTail) = buffer->prev;
  if (buffer->ownsData) Audio_Free(const_cast<void*>(buffer->data));
  delete buffer;
}

// Frames of a time in seconds, truncated toward zero. The value is bounded before the
// conversion: NaN gives 0, and negative times or ones past 2^32 frames give the largest
// frame count, as an unsigned comparison of the wrapped value would treat them.
uint32_t FramesOf(double seconds, int32_t frequency) {
  const double frames = std::trunc(seconds * frequency);
  if (std::isnan(frames)) return 0;
  if (frames < 0 || frames >= 4294967296.0) return UINT32_MAX;
  return uint32_t(frames);
}

} // namespace

void ALbuffer::SetLoopEndSeconds(double seconds) {
  const uint32_t frames = FramesOf(seconds, frequency);
  if (frames == 0) {
    loopEnd = lengthFrames;
    return;
  }
  loopEnd = std::clamp(frames, std::min(lengthFrames, loopStart + 1), lengthFrames);
}

void ALbuffer::SetLoopStartSeconds(double seconds) {
  const uint32_t end = loopEnd ? loopEnd : lengthFrames;
  loopStart = std::min(FramesOf(seconds, frequency), end > 1 ? end - 1 : 0);
}

void kxalGenBuffers(int32_t count, uint32_t* ids) {
  ALCcontext* context = kxalcGetCurrentContext();
  if (!context || !ids) return;
  AudioLock hold(context->lock);
  for (int32_t i = 0; i < count; ++i) {
    auto* buffer = new ALbuffer;
    buffer->id = context->nextBufferId++;
    buffer->prev = context->buffersTail;
    (context->buffersTail ? context->buffersTail->next : context->buffersHead) = buffer;
    context->buffersTail = buffer;
    ids[i] = buffer->id;
  }
}

void kxalDeleteBuffers(int32_t count, const uint32_t* ids) {
  if (!ids) return;
  for (int32_t i = 0; i < count; ++i)
    WithBuffer(ids[i], [](ALCcontext& context, ALbuffer* buffer) {
      // A source still playing or holding it would read freed memory: refused.
      if (buffer && ALSource_UsesBuffer(context, buffer)) return context.RecordError(AL_INVALID_OPERATION);
      if (buffer) Unlink(context, buffer);
    });
}

bool kxalIsBuffer(uint32_t id) {
  bool found = false;
  if (id != 0) WithBuffer(id, [&](ALCcontext&, ALbuffer* buffer) { found = buffer != nullptr; });
  return found;
}

void kxalBufferData(uint32_t id, uint32_t format, const void* data, int32_t size, int32_t frequency) {
  WithBuffer(id, [&](ALCcontext& context, ALbuffer* buffer) {
    if (id == 0 || !buffer || size <= 0) return context.RecordError(AL_INVALID_VALUE);
    if (!FormatTakesData(format)) return context.RecordError(AL_INVALID_ENUM);
    const int32_t frameBytes = FormatChannels(format) * FormatBytesPerSample(format);
    if (size % frameBytes != 0) return context.RecordError(AL_INVALID_VALUE);
    buffer->data = data;
    buffer->sizeBytes = uint32_t(size);
    buffer->format = format;
    buffer->frequency = frequency;
    buffer->lengthFrames = uint32_t(size / frameBytes);
    buffer->loopStart = 0;
    buffer->loopEnd = buffer->lengthFrames;
  });
}

void kxalBufferOwnData(uint32_t id) {
  WithBuffer(id, [](ALCcontext&, ALbuffer* buffer) {
    if (buffer) buffer->ownsData = true;
  });
}

void kxalBufferName(uint32_t id, const char* soundName) {
  WithBuffer(id, [soundName](ALCcontext&, ALbuffer* buffer) {
    if (buffer && soundName) buffer->name = soundName;
  });
}

ALbuffer* ALBuffer_Find(uint32_t id) {
  ALbuffer* found = nullptr;
  WithBuffer(id, [&](ALCcontext&, ALbuffer* buffer) { found = buffer; });
  return found;
}

void ALBuffer_DeleteAll(ALCcontext* context) {
  AudioLock hold(context->lock);
  while (context->buffersHead) Unlink(*context, context->buffersHead);
}
