// The biquad filters (high-pass, low-pass, peaking, low and high shelf; one direct
// form I design from the cookbook formulas) and the EQ that runs eight band effects in
// a row. Coefficients are computed from min(frequency, 0.45 x rate), so a stored
// frequency from a faster output never makes the filter unstable at a slower one.
#pragma once

#include <memory>

#include "KXAL/src/AudioBuffer.h"
#include "KXAL/src/Effects/AudioEffect.h"

class FilterEffect : public AudioEffect {
public:
  // `kind` is one of HPF2, LPF2, PeakEQ, HiShelf, LoShelf.
  FilterEffect(AudioEffectKind kind, const double* params, const OutputFormat& format);
  void OnFormatChanged(const OutputFormat& format) override;
  void Process(float* samples, int32_t channels, int32_t frames) override;
  void SetParameter(int32_t index, double value) override;

  double Frequency() const { return m_frequency; }
  double Q() const { return m_q; }
  double Gain() const { return m_gain; }
  int32_t SampleRate() const { return m_sampleRate; }

private:
  bool HasGain() const { return m_kind >= EFFECT_PEAKEQ; }
  void SetFrequency(double value);
  void Recompute();

  AudioEffectKind m_kind;
  int32_t m_sampleRate;
  double m_frequency = 10;
  double m_q = 1;
  double m_gain = 1;
  // Divided by a0.
  double m_b0 = 1, m_b1 = 0, m_b2 = 0, m_a1 = 0, m_a2 = 0;
  float m_x1[kEffectMaxChannels] = {};
  float m_x2[kEffectMaxChannels] = {};
  float m_y1[kEffectMaxChannels] = {};
  float m_y2[kEffectMaxChannels] = {};
};

class EQEffect : public AudioEffect {
public:
  static constexpr int32_t kBands = 8;
  explicit EQEffect(const double* params);
  // The bands are registered instances of their own and get the format themselves.
  void OnFormatChanged(const OutputFormat&) override {}
  void Process(float* samples, int32_t channels, int32_t frames) override;
  void SetParameter(int32_t index, double value) override;
  // Binds band `band` (0 to 7) to `effect`, dropping the one before. Refuses a band
  // outside 0-7 and an EQ as a band (an EQ in an EQ could close a cycle that would
  // recurse on the render thread); false when refused, and nothing changes.
  bool SetBand(int32_t band, const std::shared_ptr<AudioEffect>& effect);

private:
  std::weak_ptr<AudioEffect> m_bands[kBands];
  AudioBuffer m_dry;
};
