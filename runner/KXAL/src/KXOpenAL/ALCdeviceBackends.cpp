// The two output back ends. Each runs one library thread from StartOutput to StopOutput
// that asks the mixer for blocks at the pace of real time: the null device on the mix
// clock, the endpoint device by keeping its queue two periods full. A device whose
// thread has to give up signals a device change, so the tick replaces it and sources
// go on advancing.
#include <cmath>
#include <cstring>

#include "KXAL/src/Audio_MixClock.h"
#include "KXAL/src/Audio_Platform.h"
#include "KXAL/src/KXAL.h"
#include "KXAL/src/KXOpenAL/ALCdevice.h"
#include "KXAL/src/KXOpenAL/ALMixer.h"

namespace {

constexpr int32_t kRequestedRate = 48000;
constexpr int32_t kRequestedChannels = 2;
constexpr int32_t kRequestedPeriod = 512;
constexpr int32_t kQueuedPeriods = 2;

bool StopRequested(const ALCdevice_struct& device) {
  void* handle = device.thread.load();
  return handle && Audio_ThreadStopRequested(handle);
}

size_t FrameBytes(const ALCdevice_struct& device) {
  return size_t(FormatBytesPerSample(device.format)) * size_t(FormatChannels(device.format));
}

void StartThread(ALCdevice_struct& device, int (*entry)(void*), size_t bufferFrames) {
  device.mixBuffer = Audio_Alloc(FrameBytes(device) * bufferFrames);
  device.thread.store(Audio_ThreadCreate(entry, &device));
}

// The handle stays published until the thread has ended: it is how the thread learns
// of the stop.
void JoinThread(ALCdevice_struct& device) {
  Audio_ThreadJoin(device.thread.load());
  device.thread.store(nullptr);
}

int NullPacing(void* user) {
  auto& device = *static_cast<ALCdevice_null*>(user);
  const int32_t frames = device.updateSize;
  const size_t blockBytes = FrameBytes(device) * size_t(frames);
  const double period = double(frames) / double(device.frequency);
  const int64_t blockNanos = int64_t(std::trunc(period * 1e6)) * 1000; // whole microseconds
  int64_t t0 = device.paceStart;
  while (!StopRequested(device)) {
    int64_t due = int64_t(std::trunc(double(MixClock_Now() - t0) / 1e9 * device.frequency));
    if (due < frames) {
      Audio_ThreadSleep(1);
      continue;
    }
    for (; due >= frames; due -= frames, t0 += blockNanos) {
      std::memset(device.mixBuffer, 0, blockBytes);
      MixBlock(&device, device.mixBuffer, frames);
      AdvanceSources(&device, frames);
      device.BlockMixed(device.mixBuffer, frames);
    }
  }
  return 0;
}

int EndpointFeed(void* user) {
  auto& device = *static_cast<ALCdevice_sdl*>(user);
  const KXAL_OutputFunctions& output = Audio_Output();
  const size_t frameBytes = FrameBytes(device);
  const int32_t target = kQueuedPeriods * device.updateSize;
  while (!StopRequested(device)) {
    const int64_t queued = int64_t(output.queued(device.endpoint) / frameBytes);
    const int32_t n = int32_t(target - std::min<int64_t>(queued, target));
    if (n == 0) {
      Audio_ThreadSleep(1);
      continue;
    }
    std::memset(device.mixBuffer, 0, frameBytes * size_t(n));
    CatchUp(&device, n);
    MixBlock(&device, device.mixBuffer, n);
    AdvanceSources(&device, n);
    if (output.queue(device.endpoint, device.mixBuffer, uint32_t(frameBytes * size_t(n))) != 0) {
      Audio_Log(KXAL_LOG_ERROR, "Error: Failed to queue audio to the output device\n");
      // Without this thread nothing mixes: sources would stand still and never end.
      AudioDevice_SignalChange();
      return 1;
    }
  }
  return 0;
}

} // namespace

uint32_t OutputFormatForFloatChannels(int32_t channels) {
  switch (channels) {
  case 2: return AL_FORMAT_STEREO_FLOAT32;
  case 4: return AL_FORMAT_QUAD32;
  case 6: return AL_FORMAT_51CHN32;
  case 7: return AL_FORMAT_61CHN32;
  case 8: return AL_FORMAT_71CHN32;
  default: return AL_FORMAT_MONO_FLOAT32;
  }
}

ALCdevice_null::~ALCdevice_null() { JoinThread(*this); }

void ALCdevice_null::StartOutput() {
  if (updateSize <= 0 || frequency <= 0) return; // no pace to keep
  paceStart = MixClock_Now();
  StartThread(*this, NullPacing, size_t(updateSize));
}

void ALCdevice_null::StopOutput() { JoinThread(*this); }

ALCdevice_sdl::~ALCdevice_sdl() {
  JoinThread(*this);
  CloseOutput();
}

void ALCdevice_sdl::OpenOutput(const char*) {
  int32_t rate = kRequestedRate, channels = kRequestedChannels, period = kRequestedPeriod;
  endpoint = Audio_Output().open(&rate, &channels, &period);
  if (!endpoint || rate <= 0 || !KXAL_HasSpeakerGroup(channels) || period <= 0) {
    CloseOutput();
    return AL_SetError(AL_INVALID_VALUE);
  }
  frequency = rate;
  numChannels = channels;
  updateSize = period;
  format = OutputFormatForFloatChannels(channels);
  // The endpoint starts from one period of silence.
  const size_t bytes = FrameBytes(*this) * size_t(period);
  void* zeros = Audio_Alloc(bytes);
  const int queued = Audio_Output().queue(endpoint, zeros, uint32_t(bytes));
  Audio_Free(zeros);
  if (queued != 0) {
    CloseOutput();
    AL_SetError(AL_INVALID_VALUE);
  }
}

void ALCdevice_sdl::CloseOutput() {
  if (endpoint) Audio_Output().close(endpoint);
  endpoint = nullptr;
}

void ALCdevice_sdl::StartOutput() {
  if (endpoint) StartThread(*this, EndpointFeed, size_t(kQueuedPeriods * updateSize));
}

void ALCdevice_sdl::StopOutput() { JoinThread(*this); }
