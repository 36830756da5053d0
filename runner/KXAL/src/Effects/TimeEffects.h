// The effects that work in time: the feedback delay over a fractional, ramped read
// position; the per-channel reverb of eight damped combs and four allpasses (tunings
// scaled to the rate); and the tremolo of one table oscillator per channel. The delay
// and reverb size their buffers for their own format, so they must hear of every change.
#pragma once

#include "KXAL/src/AudioBuffer.h"
#include "KXAL/src/Effects/AudioEffect.h"

// Interleaved lines with one write position per channel (library memory, zero-filled).
class DelayLine : public AudioBuffer {
public:
  DelayLine() = default;
  ~DelayLine() override;
  // Positions stay unless the channel capacity grows; the samples are cleared.
  void Resize(int32_t channels, int32_t frames) override;
  int32_t* Positions() const { return m_positions; }

private:
  int32_t* m_positions = nullptr;
};

class DelayEffect : public AudioEffect {
public:
  DelayEffect(const double* params, const OutputFormat& format);
  void OnFormatChanged(const OutputFormat& format) override;
  void Process(float* samples, int32_t channels, int32_t frames) override;
  void SetParameter(int32_t index, double value) override;
  const DelayLine& Line() const { return m_line; }

private:
  RampedParam m_time;
  RampedParam m_feedback;
  RampedParam m_mix;
  DelayLine m_line;
  int32_t m_sampleRate = 0;
};

struct ReverbComb {
  float* buffer = nullptr;
  int32_t size = 0;
  int32_t index = 0;
  float damp1 = 0;
  float damp2 = 0;
  float feedback = 0;
  float filterStore = 0;
};

struct ReverbAllpass {
  float* buffer = nullptr;
  int32_t size = 0;
  int32_t index = 0;
  float feedback = 0;
};

class Reverb1Effect : public AudioEffect {
public:
  static constexpr int32_t kCombs = 8;
  static constexpr int32_t kAllpasses = 4;
  Reverb1Effect(const double* params, const OutputFormat& format);
  ~Reverb1Effect() override;
  void OnFormatChanged(const OutputFormat& format) override;
  void Process(float* samples, int32_t channels, int32_t frames) override;
  void SetParameter(int32_t index, double value) override;
  const ReverbComb& Comb(int32_t channel, int32_t i) const { return m_combs[channel * kCombs + i]; }
  const ReverbAllpass& Allpass(int32_t channel, int32_t i) const {
    return m_allpasses[channel * kAllpasses + i];
  }
  int32_t Channels() const { return m_channels; }

private:
  void BuildChannel(int32_t channel, int32_t rate);
  void SettleChannel(int32_t channel);
  void FreeChannel(int32_t channel);

  ReverbComb m_combs[kCombs * kEffectMaxChannels];
  ReverbAllpass m_allpasses[kAllpasses * kEffectMaxChannels];
  RampedParam m_mix;
  float m_roomSize = 0;
  float m_damping = 0;
  int32_t m_sampleRate = 0;
  int32_t m_channels = 0;
};

// A wavetable oscillator with linear interpolation; phase in [0, 1).
struct LFO {
  static constexpr int32_t kTableSize = 512;
  int32_t sampleRate = 48000;
  int32_t shape = 0;
  double frequency = 1;
  double phase = 0;
  double increment = 0;
  double offset = 0;

  LFO(); // builds the process-wide tables on first use
  void SetSampleRate(int32_t rate);
  void SetFrequency(double f);
  void SetPhase(double p, bool withOffset);
  void SetOffset(double o);
  void SetShape(int32_t s);
  double Next();
};

class TremoloEffect : public AudioEffect {
public:
  TremoloEffect(const double* params, const OutputFormat& format);
  void OnFormatChanged(const OutputFormat& format) override;
  void Process(float* samples, int32_t channels, int32_t frames) override;
  void SetParameter(int32_t index, double value) override;
  const LFO& Oscillator(int32_t channel) const { return m_lfos[channel]; }

private:
  void SetOddOffsets(double value);

  SmoothedParam m_intensity;
  LFO m_lfos[kEffectMaxChannels];
};
