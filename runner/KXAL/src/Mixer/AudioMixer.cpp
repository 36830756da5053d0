// The bus mix runs on the output device's thread under the mixer's mutex and allocates
// nothing once the buffers have reached the block size. Bus ids come from one counter
// that restarts with each mixer, so its main bus is always 0.
#include "KXAL/src/Mixer/AudioMixer.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "KXAL/src/Audio_Platform.h"
#include "KXAL/src/KXOpenAL/ALCcontext.h"
#include "KXAL/src/KXOpenAL/ALCdevice.h"
#include "KXAL/src/Sources/ALSource.h"

namespace {

std::atomic<AudioMixer*> g_mixer{nullptr};
int32_t g_nextBusId = 0;

void AddInto(float* to, const float* from, size_t count) {
  for (size_t i = 0; i < count; ++i) to[i] += from[i];
}

size_t Samples(int32_t channels, int32_t frames) { return size_t(channels) * size_t(frames); }

} // namespace

void AudioBus::SetSlot(int32_t index, std::shared_ptr<AudioEffect> effect) {
  if (index < 0 || index >= kBusSlots) return;
  std::shared_ptr<AudioEffect> previous;
  {
    AudioLock hold(m_mutex);
    previous = std::move(m_slots[index]);
    m_slots[index] = std::move(effect);
  }
  // The old share goes outside the lock: its last release may free the effect.
}

std::shared_ptr<AudioEffect> AudioBus::GetSlot(int32_t index) const {
  if (index < 0 || index >= kBusSlots) return nullptr;
  AudioLock hold(m_mutex);
  return m_slots[index];
}

// Bypass and gain are read by the mixing thread in every block: written under the lock.
void AudioBus::SetBypass(double value) {
  AudioLock hold(m_mutex);
  m_bypass = value != 0.0 ? 1 : 0;
}

void AudioBus::SetGain(double value) {
  AudioLock hold(m_mutex);
  m_gain.SetGainImmediate(value);
}

double AudioBus::GetGain() const {
  AudioLock hold(m_mutex);
  return m_gain.Gain().target;
}

void AudioBus::Process(int32_t channels, int32_t frames) {
  for (const std::shared_ptr<AudioEffect>& effect : m_slots)
    if (effect) effect->Process(mix.Data(), channels, frames);
  m_gain.Process(mix.Data(), channels, frames);
}

AudioMixer::AudioMixer() : m_mutex(Audio_MutexCreate()) {
  g_nextBusId = 0;
  m_main = std::make_unique<AudioBus>(g_nextBusId++, m_mutex);
}

AudioMixer::~AudioMixer() {
  m_buses.clear();
  m_main.reset();
  m_effects.clear();
  Audio_MutexDestroy(m_mutex);
}

int32_t AudioMixer::CreateBus() {
  AudioLock hold(m_mutex);
  m_buses.push_back(std::make_unique<AudioBus>(g_nextBusId++, m_mutex));
  return m_buses.back()->Id();
}

AudioBus* AudioMixer::FindBus(int32_t id) {
  if (m_main->Id() == id) return m_main.get();
  for (const auto& bus : m_buses)
    if (bus->Id() == id) return bus.get();
  return nullptr;
}

void AudioMixer::DestroyBus(AudioBus* bus) {
  AudioLock hold(m_mutex);
  auto it = std::find_if(m_buses.begin(), m_buses.end(), [bus](const auto& owned) { return owned.get() == bus; });
  if (it == m_buses.end()) return;
  for (AudioEmitter* emitter : bus->emitters)
    if (std::find(m_main->emitters.begin(), m_main->emitters.end(), emitter) == m_main->emitters.end())
      m_main->emitters.push_back(emitter);
  // A source still naming the bus would mix into freed memory; the next block gives it
  // the main bus as it does any source without one.
  if (ALCcontext* context = kxalcGetCurrentContext()) {
    AudioLock sources(context->lock);
    for (ALsource* source : context->sources)
      if (source->bus == bus) source->bus = nullptr;
  }
  m_buses.erase(it);
}

int32_t AudioMixer::CreateEffect(int32_t kind, const double* params) {
  OutputFormat format{48000, 2};
  if (ALCcontext* context = kxalcGetCurrentContext(); context && context->device)
    format = {context->device->frequency, context->device->numChannels};
  std::shared_ptr<AudioEffect> effect = AudioEffect_Create(kind, params, format);
  if (!effect) return -1;
  m_effects[effect->Handle()] = effect;
  return effect->Handle();
}

void AudioMixer::DestroyEffect(int32_t handle) { m_effects.erase(handle); }

std::shared_ptr<AudioEffect> AudioMixer::FindEffect(int32_t handle) const {
  auto it = m_effects.find(handle);
  return it == m_effects.end() ? nullptr : it->second;
}

void AudioMixer::NotifyEffects(const OutputFormat& format) {
  AudioLock hold(m_mutex);
  AudioEffect_NotifyFormatChanged(format);
}

void AudioMixer::Resize(int32_t sourceChannels, int32_t outputChannels, int32_t frames) {
  m_conversion.Resize(sourceChannels, frames);
  m_output.Resize(outputChannels, frames);
  m_main->mix.Resize(outputChannels, frames);
  for (const auto& bus : m_buses) bus->mix.Resize(outputChannels, frames);
}

void AudioMixer::MixBuses(float* output, int32_t channels, int32_t frames) {
  const size_t samples = Samples(channels, frames);
  for (const auto& bus : m_buses) {
    // A bypassed bus is still heard, dry; one without emitters has nothing to process.
    if (!bus->GetBypass() && !bus->emitters.empty()) bus->Process(channels, frames);
    AddInto(m_main->mix.Data(), bus->mix.Data(), samples);
  }
  if (!m_main->GetBypass()) m_main->Process(channels, frames);
  AddInto(output, m_main->mix.Data(), samples);
}

AudioMixer* AudioMixer_Get() { return g_mixer.load(); }

AudioMixer* AudioMixer_Create() {
  if (!g_mixer.load()) g_mixer.store(new AudioMixer);
  return g_mixer.load();
}

void AudioMixer_Free() { delete g_mixer.exchange(nullptr); }

void AudioMixer_ResetState() {
  AudioMixer_Free();
  g_nextBusId = 0;
}
