// Buses and the bus mix: the one mixer owns the main bus (id 0), the other buses in
// creation order and a share of every created effect. The mixing thread holds the
// mixer's mutex for a whole block, so every change to a bus (slots, bypass, gain,
// creation and destruction) takes it too and a block never sees a half-changed bus.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "KXAL/src/AudioBuffer.h"
#include "KXAL/src/Effects/AudioEffect.h"
#include "KXAL/src/Effects/LevelEffects.h"

struct AudioEmitter;

constexpr int32_t kBusSlots = 8;

class AudioBus {
public:
  AudioBus(int32_t id, void* mixerMutex) : m_id(id), m_mutex(mixerMutex) {}
  AudioBus(const AudioBus&) = delete;
  AudioBus& operator=(const AudioBus&) = delete;

  int32_t Id() const { return m_id; }
  // An index above 7 does nothing; an empty effect clears the slot.
  void SetSlot(int32_t index, std::shared_ptr<AudioEffect> effect);
  std::shared_ptr<AudioEffect> GetSlot(int32_t index) const;
  // Any value other than 0 (NaN included) bypasses.
  void SetBypass(double value);
  int32_t GetBypass() const { return m_bypass; }
  // Below 0 and NaN give 0; no upper bound.
  void SetGain(double value);
  double GetGain() const;

  // The bus's own processing of its mix: the slots in order, then the gain.
  void Process(int32_t channels, int32_t frames);

  AudioBuffer mix;
  std::vector<AudioEmitter*> emitters; // filled by emitter moves

private:
  int32_t m_id;
  void* m_mutex;
  int32_t m_bypass = 0;
  GainEffect m_gain;
  std::shared_ptr<AudioEffect> m_slots[kBusSlots];
};

class AudioMixer {
public:
  AudioMixer();
  ~AudioMixer();
  AudioMixer(const AudioMixer&) = delete;
  AudioMixer& operator=(const AudioMixer&) = delete;

  int32_t CreateBus();
  AudioBus* FindBus(int32_t id);
  // Only for a bus of the array (never the main bus). Its emitters join the main bus,
  // and sources still naming it are given the main bus at their next block.
  void DestroyBus(AudioBus* bus);

  // The handle of a new effect made for the current output format, or -1 for an
  // unknown kind.
  int32_t CreateEffect(int32_t kind, const double* params);
  // Slots holding the effect keep running it until they are cleared.
  void DestroyEffect(int32_t handle);
  std::shared_ptr<AudioEffect> FindEffect(int32_t handle) const;
  // Every live effect, in a slot or in the map, learns the new output format.
  void NotifyEffects(const OutputFormat& format);

  // Resizes and clears the conversion buffer (source channels) and every mix.
  void Resize(int32_t sourceChannels, int32_t outputChannels, int32_t frames);
  // Runs each bus's processing and sums the buses into the main bus, then the main bus
  // into `output` (channels x frames floats, added to).
  void MixBuses(float* output, int32_t channels, int32_t frames);

  void* Mutex() const { return m_mutex; }
  AudioBus& MainBus() { return *m_main; }
  AudioBuffer& Conversion() { return m_conversion; }
  size_t BusCount() const { return m_buses.size(); }

private:
  void* m_mutex;
  std::unique_ptr<AudioBus> m_main;
  std::vector<std::unique_ptr<AudioBus>> m_buses;
  AudioBuffer m_conversion;
  AudioBuffer m_output;
  std::unordered_map<int32_t, std::shared_ptr<AudioEffect>> m_effects;
};

// The library's one mixer: made by initialisation (an existing one is kept), freed at
// shut-down.
AudioMixer* AudioMixer_Get();
AudioMixer* AudioMixer_Create();
void AudioMixer_Free();

void AudioMixer_ResetState();
