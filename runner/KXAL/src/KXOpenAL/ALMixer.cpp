// Positions are 14-bit fixed point held in 64 bits while they move (a step is pitch x
// Doppler x rates x 16384, far beyond 32 bits at the extremes), and a loop is wrapped by
// the modulo however many times a step crosses it. Mixing functions read a source's
// position, never store it: AdvanceSources moves it after the block.
#include "KXAL/src/KXOpenAL/ALMixer.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

#include "KXAL/src/Audio_MixClock.h"
#include "KXAL/src/Audio_Platform.h"
#include "KXAL/src/Audio_Tables.h"
#include "KXAL/src/KXOpenAL/ALBuffer.h"
#include "KXAL/src/KXOpenAL/ALCcontext.h"
#include "KXAL/src/KXOpenAL/ALCdevice.h"
#include "KXAL/src/Mixer/AudioMixer.h"
#include "KXAL/src/Sources/ALSource.h"
#include "KXAL/src/Sources/PlaybackTracker.h"
#include "KXAL/src/Streams/BufferQueue.h"

namespace {

constexpr int32_t kFractionBits = 14;
constexpr uint32_t kFractionMask = (1u << kFractionBits) - 1;
constexpr float kFractionOne = 16384.0f;
// Far above any real step (~686 Doppler x pitch x 24 rate ratio x 16384 is ~2^38), low
// enough that a block's frames times it stay inside 64 bits.
constexpr int64_t kMaxStep = int64_t(1) << 40;
constexpr int32_t kMaxBlockFrames = 1 << 22;
constexpr float kCentreGain = 0.707f;
constexpr float kSideGain = 0.5f;
constexpr float kSmallestChange = 1.1920929e-7f;

std::atomic<int64_t> g_lastMixTime{0};
std::atomic<PlaybackTracker*> g_tracker{nullptr};
// The stopped ids copied out of the context, reused block after block (device thread).
std::vector<int32_t> g_stopped;

float Sample(uint8_t s) { return (float(s) - 128.0f) * 0.0078125f; }
float Sample(int16_t s) { return float(s) * 0.000030517578f; }
float Sample(float s) { return std::isnan(s) ? 0.0f : s; }

bool HasData(const ALbuffer* buffer) { return buffer && buffer->data && buffer->lengthFrames > 0; }

// The queued buffer reading goes on in: only one of the same format, since the mixing
// function was chosen for the first (another sample size would read past its data).
const ALbuffer* NextReadable(const ALbuffer* buffer) {
  const ALbuffer* next = buffer->queueNext;
  return HasData(next) && next->format == buffer->format ? next : nullptr;
}

bool LoopCrossed(const ALbuffer& buffer, bool looping, uint64_t from, uint64_t to) {
  return looping && buffer.LoopLength() > 0 && from < buffer.loopEnd && to >= buffer.loopEnd;
}

// After a move from `from` to `position`: back into the loop, or on into the next
// queued buffers. False when the data has ended.
bool Settle(const ALbuffer*& buffer, uint64_t& position, uint64_t from, bool looping) {
  if (LoopCrossed(*buffer, looping, from, position))
    position = buffer->loopStart + (position - buffer->loopEnd) % buffer->LoopLength();
  while (position >= buffer->lengthFrames) {
    const ALbuffer* next = NextReadable(buffer);
    if (!next) return false;
    position -= buffer->lengthFrames;
    buffer = next;
  }
  return true;
}

template <typename T, int C> struct Reader {
  static float At(const ALbuffer* buffer, uint64_t frame, int c) {
    return Sample(static_cast<const T*>(buffer->data)[frame * C + c]);
  }
  // The sample interpolated towards: the next frame, across the loop end or into the
  // next buffer; the frame itself when there is none.
  static float Partner(const ALbuffer* buffer, uint64_t position, int c, bool looping) {
    const uint64_t i = position + 1;
    if (LoopCrossed(*buffer, looping, position, i)) return At(buffer, buffer->loopStart, c);
    if (i < buffer->lengthFrames) return At(buffer, i, c);
    const ALbuffer* next = NextReadable(buffer);
    return next && i - buffer->lengthFrames < next->lengthFrames ? At(next, i - buffer->lengthFrames, c)
                                                                 : At(buffer, position, c);
  }

  // Converts and resamples up to n frames into `out`; the count made.
  static int32_t Mix(const ALsource& source, int64_t step, float* out, int32_t n) {
    const ALbuffer* buffer = source.currentBuffer;
    const bool looping = source.looping != 0;
    uint64_t position = source.samplePosition;
    uint32_t fraction = source.positionFraction & kFractionMask;
    if (!Settle(buffer, position, position, looping)) return 0; // an offset at the very end
    for (int32_t i = 0; i < n; ++i, out += C) {
      const float f = float(fraction) / kFractionOne;
      for (int c = 0; c < C; ++c)
        out[c] = At(buffer, position, c) * (1.0f - f) + Partner(buffer, position, c, looping) * f;
      const uint64_t t = fraction + uint64_t(step);
      const uint64_t from = position;
      position += t >> kFractionBits;
      fraction = uint32_t(t & kFractionMask);
      if (!Settle(buffer, position, from, looping)) return i; // the frame just made is not counted
    }
    return n;
  }
};

using MixFunction = int32_t (*)(const ALsource&, int64_t, float*, int32_t);

// By channels (0 to 2) x 5 + bytes per sample (0 to 4).
constexpr MixFunction kMixFunctions[3 * 5] = {
    nullptr, nullptr,                    nullptr,                    nullptr, nullptr,
    nullptr, Reader<uint8_t, 1>::Mix,    Reader<int16_t, 1>::Mix,    nullptr, Reader<float, 1>::Mix,
    nullptr, Reader<uint8_t, 2>::Mix,    Reader<int16_t, 2>::Mix,    nullptr, Reader<float, 2>::Mix,
};

MixFunction FindMixFunction(int32_t channels, int32_t bytes) {
  if (channels < 0 || channels > 2 || bytes < 0 || bytes > 4) return nullptr; // checked before indexing
  return kMixFunctions[channels * 5 + bytes];
}

bool IsLeft(int32_t c) { return c == FrontLeft || c == BackLeft; }
bool IsRight(int32_t c) { return c == FrontRight || c == BackRight; }

// The gain from source channel j to the output channel of id c on a device of
// `deviceChannels`; a mono source feeds every channel fully.
float ChannelGain(int32_t sourceChannels, int32_t deviceChannels, int32_t j, int32_t c) {
  if (sourceChannels == 1) return 1.0f;
  const bool own = j == 0 ? IsLeft(c) : IsRight(c);
  switch (deviceChannels) {
  case 1: return kCentreGain;
  case 2: return c == (j == 0 ? FrontLeft : FrontRight) ? 1.0f : 0.0f;
  case 4: return own ? 1.0f : 0.0f;
  case 6: return own ? 1.0f : c == FrontCenter ? kCentreGain : 0.0f;
  case 7: return own ? 1.0f : (c == FrontCenter || c == BackCenter) ? kCentreGain : 0.0f;
  case 8:
    if (own) return 1.0f;
    if (c == FrontCenter) return kCentreGain;
    return c == (j == 0 ? SideLeft : SideRight) ? kSideGain : 0.0f;
  default: return 0.0f;
  }
}

// Adds `count` converted frames into `out`, each channel pair's gain ramping from the
// previous block's gains to the new ones over `ramp` frames (none when 0).
void MixChannels(const ALCdevice_struct& device, int32_t sourceChannels, const float* in, float* out,
                 const float* previous, const float* next, int32_t ramp, int32_t count) {
  const int32_t channels = device.numChannels;
  for (int32_t j = 0; j < sourceChannels; ++j)
    for (int32_t k = 0; k < channels; ++k) {
      const float g = ChannelGain(sourceChannels, channels, j, device.channelOrder[k]);
      if (g == 0.0f) continue;
      const float start = g * previous[k];
      const float change = g * next[k] - start;
      const bool ramps = ramp > 0 && std::fabs(change / float(ramp)) > kSmallestChange;
      const float* from = in + j;
      float* to = out + k;
      for (int32_t i = 0; i < count; ++i, from += sourceChannels, to += channels)
        *to += *from * (ramps ? start + float(i) * change / float(ramp) : start);
    }
}

bool Heard(const ALsource& source, const ALCdevice_struct& device) {
  return (source.listenerMask & device.listenerBit) != 0;
}

void MixSource(const ALCcontext& context, const ALCdevice_struct& device, AudioMixer& mixer, ALsource& source,
               int32_t frames) {
  const ALbuffer* buffer = source.currentBuffer;
  if (!buffer) return; // nothing to play (allowed while a source waits on its queue)
  MixParams next;
  if (!Heard(source, device)) {
    // Not heard on this device, yet it moves on at its own pitch and ends on time.
    source.ComputeMixParams(context, device, source.targetGain, next);
    source.mixPitch = next.pitch;
    return;
  }
  if (!source.bus) source.bus = &mixer.MainBus();

  int32_t offset = 0;
  source.delayedStartFrames = 0;
  const int64_t last = g_lastMixTime.load();
  if (source.samplePosition == 0 && last > 0) {
    const double off = std::floor(double(source.playTime - last) / 1e9 * buffer->frequency);
    if (off > 0 && off < frames) {
      offset = int32_t(off);
      source.delayedStartFrames = frames - offset;
    }
  }
  const int32_t n = frames - offset;

  bool first = false;
  if (source.firstMix) {
    source.gain = source.targetGain;
    source.ComputeMixParams(context, device, source.targetGain, source.lastMixParams);
    source.firstMix = 0;
    first = true;
  }
  source.ComputeMixParams(context, device, source.targetGain, next);
  source.mixPitch = next.pitch;

  const int32_t channels = FormatChannels(buffer->format);
  const int32_t bytes = FormatBytesPerSample(buffer->format);
  const MixFunction mix = FindMixFunction(channels, bytes);
  if (!mix) {
    Audio_Log(KXAL_LOG_ERROR, "no mixing function for %d source channels %d source bytes\n", channels, bytes);
    return;
  }
  if (!HasData(buffer)) return;
  float* converted = mixer.Conversion().Data();
  const int32_t made = mix(source, Mixer_Step(source.mixPitch, source.pitch, buffer->frequency, device.frequency),
                           converted, n);
  float* out = source.bus->mix.Data() + size_t(offset) * size_t(device.numChannels);
  MixChannels(device, channels, converted, out, source.lastMixParams.gains, next.gains, first ? 0 : n, made);
  source.lastMixParams = next;
  source.gain = source.targetGain;
}

void ConvertBlock(const ALCdevice_struct& device, const float* in, void* destination, size_t count) {
  switch (FormatBytesPerSample(device.format)) {
  case 4: std::memcpy(destination, in, count * sizeof(float)); return;
  case 2: {
    auto* out = static_cast<int16_t*>(destination);
    for (size_t i = 0; i < count; ++i)
      out[i] = std::isnan(in[i]) ? 0 : int16_t(std::trunc(std::clamp(in[i] * 32768.0f, -32768.0f, 32767.0f)));
    return;
  }
  case 1: { // unsigned 8-bit output, centred on 128
    auto* out = static_cast<uint8_t*>(destination);
    for (size_t i = 0; i < count; ++i)
      out[i] = std::isnan(in[i]) ? 128 : uint8_t(int32_t(std::trunc(std::clamp(in[i] * 128.0f, -128.0f, 127.0f))) + 128);
    return;
  }
  }
}

// Moves a playing source on by n output frames; under the context lock.
void Advance(ALCcontext& context, const ALCdevice_struct& device, ALsource& source, int32_t frames) {
  const uint64_t n = uint64_t(source.delayedStartFrames > 0 ? source.delayedStartFrames : frames);
  const uint64_t step =
      uint64_t(Mixer_Step(source.mixPitch, source.pitch, source.currentBuffer->frequency, device.frequency));
  const uint64_t fraction = source.positionFraction & kFractionMask;
  // A catch-up may move by any number of frames: saturate rather than wrap.
  const uint64_t t = step && n > (UINT64_MAX - fraction) / step ? UINT64_MAX : n * step + fraction;
  uint64_t from = source.samplePosition;
  uint64_t position = from + (t >> kFractionBits);
  source.positionFraction = uint32_t(t & kFractionMask);
  for (;;) {
    const ALbuffer* buffer = source.currentBuffer;
    if (LoopCrossed(*buffer, source.looping != 0, from, position))
      position = (position - buffer->loopEnd) % buffer->LoopLength() + buffer->loopStart;
    if (position < buffer->lengthFrames) {
      source.samplePosition = uint32_t(position);
      return;
    }
    if (source.sourceType != AL_STREAMING) return context.StopSource(&source);
    position -= buffer->lengthFrames;
    from = 0;
    source.currentBuffer = buffer->queueNext;
    ++source.buffersProcessed;
    ALSource_UnqueueProcessed(context, source);
    if (source.currentBuffer) continue;
    if (!source.streamQueue || (source.streamQueue->GetFlags() & (kQueueEndOfStream | kQueueDecoderFinished)))
      return context.StopSource(&source);
    source.samplePosition = uint32_t(std::min<uint64_t>(position, UINT32_MAX));
    return ALSource_WaitForData(context, source);
  }
}

} // namespace

int64_t Mixer_Step(float mixPitch, float pitch, int32_t bufferRate, int32_t deviceRate) {
  if (deviceRate <= 0) return 0;
  const float step = mixPitch * pitch * float(bufferRate) / float(deviceRate) * kFractionOne;
  if (!(step > 0.0f)) return 0; // NaN and negative pitches stand still
  return step >= float(kMaxStep) ? kMaxStep : int64_t(step);
}

void MixBlock(ALCdevice_struct* device, void* destination, int32_t frames) {
  ALCcontext* context = kxalcGetCurrentContext();
  AudioMixer* mixer = AudioMixer_Get();
  if (!device || !context || !mixer || frames <= 0 || device->frequency <= 0) return;
  assert(frames <= kMaxBlockFrames);
  AudioLock mixing(mixer->Mutex());
  const int32_t channels = device->numChannels;
  {
    AudioLock hold(context->lock);
    for (ALsource* source : context->sources)
      if (source->state != AL_INITIAL && source->state != AL_STOPPED) BufferNewData(source);
    int32_t widest = 0;
    for (const ALsource* source : context->playingSet)
      if (Heard(*source, *device) && source->currentBuffer)
        widest = std::max(widest, FormatChannels(source->currentBuffer->format));
    mixer->Resize(widest, channels, frames);
    for (ALsource* source : context->playingSet) MixSource(*context, *device, *mixer, *source, frames);
  }
  AudioBuffer& block = mixer->Conversion();
  block.Resize(channels, frames);
  mixer->MixBuses(block.Data(), channels, frames);
  if (AudioContext* audio = AudioContext_Get(); audio && audio->debugMode.load())
    audio->mixCapture.Write(block.Data(), channels, frames);
  ConvertBlock(*device, block.Data(), destination, size_t(channels) * size_t(frames));
  const int64_t now = MixClock_Now();
  g_lastMixTime.store(now);
  MixClock_Mark(now, frames, device->frequency);
}

void AdvanceSources(ALCdevice_struct* device, int32_t frames) {
  ALCcontext* context = kxalcGetCurrentContext();
  if (!device || !context || !AudioMixer_Get()) return;
  g_stopped.clear();
  {
    AudioLock hold(context->lock);
    for (ALsource* source : context->sources) {
      if (source->state == AL_PLAYING && source->currentBuffer)
        Advance(*context, *device, *source, frames);
      else if (source->state == AL_STOPPING_KX && source->gain == 0.0f)
        context->StopSource(source);
    }
    g_stopped.assign(context->stoppedIds.begin(), context->stoppedIds.end());
    context->stoppedIds.clear();
  }
  // The tracker's lock is never taken inside the context lock.
  if (PlaybackTracker* tracker = g_tracker.load(); tracker && !g_stopped.empty()) tracker->SourcesStopped(g_stopped);
}

void CatchUp(ALCdevice_struct* device, int32_t frames) {
  if (!device || !device->catchUpPending || device->frequency <= 0) return;
  const int32_t surplus = MixClock_WaitFrames(frames, device->frequency);
  if (surplus > 0) AdvanceSources(device, surplus);
  device->catchUpPending = false;
}

void Mixer_SetPlaybackTracker(PlaybackTracker* tracker) { g_tracker.store(tracker); }
int64_t Mixer_LastMixTime() { return g_lastMixTime.load(); }
void Mixer_SetLastMixTime(int64_t time) { g_lastMixTime.store(time); }

void Mixer_ResetState() {
  g_lastMixTime.store(0);
  g_tracker.store(nullptr);
  g_stopped = {};
}
