// The effects that change levels sample by sample: the smoothed gain (also every bus's
// own gain), the bitcrusher (holding and quantising, mixed with the dry signal) and the
// linked-peak compressor with a hard knee. None of them follows the output format; the
// compressor keeps the rate it was made with for its attack and release.
#pragma once

#include <atomic>

#include "KXAL/src/Effects/AudioEffect.h"

class GainEffect : public AudioEffect {
public:
  GainEffect(); // a bus's own gain: 1, not bypassed
  explicit GainEffect(const double* params);
  void OnFormatChanged(const OutputFormat&) override {}
  void Process(float* samples, int32_t channels, int32_t frames) override;
  void SetParameter(int32_t index, double value) override;
  // The bus gain setting: clamped, and there at once without smoothing.
  void SetGainImmediate(double value);
  const SmoothedParam& Gain() const { return m_gain; }

private:
  SmoothedParam m_gain;
};

class BitcrusherEffect : public AudioEffect {
public:
  explicit BitcrusherEffect(const double* params);
  void OnFormatChanged(const OutputFormat&) override {}
  void Process(float* samples, int32_t channels, int32_t frames) override;
  void SetParameter(int32_t index, double value) override;

private:
  SmoothedParam m_gain;
  int32_t m_factor;
  int32_t m_resolution;
  RampedParam m_mix;
  double m_held[kEffectMaxChannels] = {};
  int32_t m_holdCounter = 0;
};

// Attack/release smoothing of a level; a time change recomputes its coefficient with
// the rate the follower was made with.
struct EnvelopeFollower {
  double attackCoefficient;
  int32_t attackRate;
  double releaseCoefficient;
  int32_t releaseRate;
  double attackTime;
  double releaseTime;

  EnvelopeFollower(int32_t rate, double attack, double release);
  void SetAttack(double time);
  void SetRelease(double time);
  double Step(double input, double previous) const;
};

class CompressorEffect : public AudioEffect {
public:
  CompressorEffect(const double* params, const OutputFormat& format);
  void OnFormatChanged(const OutputFormat&) override {}
  void Process(float* samples, int32_t channels, int32_t frames) override;
  void SetParameter(int32_t index, double value) override;
  double Envelope() const { return m_envelope; }
  const EnvelopeFollower& Follower() const { return m_follower; }

private:
  SmoothedParam m_inGain;
  // Written from the main thread at any time; read once per frame.
  std::atomic<double> m_threshold;
  std::atomic<double> m_ratio;
  std::atomic<double> m_attack;
  std::atomic<double> m_release;
  SmoothedParam m_outGain;
  double m_envelope = 0.0;
  EnvelopeFollower m_follower;
};
