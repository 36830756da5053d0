// The context operations and the listener settings.
#include "KXAL/src/KXOpenAL/ALCcontext.h"

#include <algorithm>
#include <atomic>

#include "KXAL/src/Audio_Platform.h"
#include "KXAL/src/KXOpenAL/ALBuffer.h"
#include "KXAL/src/KXOpenAL/ALCdevice.h"
#include "KXAL/src/Sources/ALSource.h"

namespace {

// Read by the output device's thread at every block.
std::atomic<ALCcontext*> g_currentContext{nullptr};

// Runs the setter under the current context's lock; nothing without a context.
template <typename Set> void WithListener(Set set) {
  ALCcontext* context = g_currentContext;
  if (!context) return;
  AudioLock hold(context->lock);
  set(*context);
}

void StoreVector(float (&field)[3], const float* values) { std::copy(values, values + 3, field); }

// How a listener call gave its values: three floats, one float or an array.
enum class Given { Three, One, Array };

// One body for the three listener setters.
void SetListener(ALCcontext& context, int32_t parameter, const float* values, Given given) {
  switch (parameter) {
  case AL_POSITION:
    if (given != Given::One) return StoreVector(context.listenerPosition, values);
    break;
  case AL_VELOCITY:
    if (given != Given::One) return StoreVector(context.listenerVelocity, values);
    break;
  case AL_GAIN:
    if (given == Given::Three) break;
    if (values[0] < 0.0f) return context.RecordError(AL_INVALID_VALUE);
    context.listenerGain = values[0];
    return;
  case AL_ORIENTATION:
    if (given != Given::Array) break;
    StoreVector(context.listenerAt, values);
    return StoreVector(context.listenerUp, values + 3);
  }
  context.RecordError(AL_INVALID_ENUM);
}

} // namespace

ALCcontext::ALCcontext() : lock(Audio_MutexCreate()) {}
ALCcontext::~ALCcontext() { Audio_MutexDestroy(lock); }

void ALCcontext::RecordError(int32_t code) {
  lastError = code;
  AL_SetError(code);
}

ALCcontext* kxalcCreateContext(ALCdevice_struct* device, const int32_t*) {
  auto* context = new ALCcontext;
  context->device = device;
  return context;
}

void kxalcDestroyContext(ALCcontext* context) {
  if (!context) return;
  ALCcontext* current = context;
  g_currentContext.compare_exchange_strong(current, nullptr);
  ALSource_DeleteAll(*context);
  delete context;
}

bool kxalcMakeContextCurrent(ALCcontext* context) {
  g_currentContext = context;
  return true;
}

ALCcontext* kxalcGetCurrentContext() { return g_currentContext; }
ALCdevice_struct* kxalcGetContextsDevice(ALCcontext* context) { return context ? context->device : nullptr; }

void kxalcSetContextsDevice(ALCcontext* context, ALCdevice_struct* device) {
  if (context) context->device = device;
}

void kxalSetPlayListenerMask(int32_t mask) {
  WithListener([mask](ALCcontext& context) { context.playListenerMask = mask; });
}

void kxalListener3f(int32_t parameter, float x, float y, float z) {
  const float values[3] = {x, y, z};
  WithListener([&](ALCcontext& context) { SetListener(context, parameter, values, Given::Three); });
}

void kxalListenerf(int32_t parameter, float value) {
  WithListener([&](ALCcontext& context) { SetListener(context, parameter, &value, Given::One); });
}

void kxalListenerfv(int32_t parameter, const float* values) {
  if (!values) return;
  WithListener([&](ALCcontext& context) { SetListener(context, parameter, values, Given::Array); });
}

void ALCcontext_ResetState() {
  // The current context goes with its buffers and its device, as the library's
  // shut-down would leave nothing of them.
  ALCcontext* context = g_currentContext.exchange(nullptr);
  if (!context) return;
  ALSource_DeleteAll(*context);
  ALBuffer_DeleteAll(context);
  kxalcCloseDevice(context->device);
  kxalcDestroyContext(context);
}
