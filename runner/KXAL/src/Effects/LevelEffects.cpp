// Gain, bitcrusher and compressor. Each processes one frame at a time without
// allocating; the bitcrusher's hold and the compressor's detector run on while
// bypassed so they stay in phase when bypass is cleared.
#include "KXAL/src/Effects/LevelEffects.h"

#include <algorithm>
#include <cmath>

namespace {
int32_t Channels8(int32_t channels) { return std::min(channels, kEffectMaxChannels); }
} // namespace

GainEffect::GainEffect() : m_gain(1.0) {}

GainEffect::GainEffect(const double* params) : m_gain(AudioEffect_ClampParam(EFFECT_GAIN, 1, params[1])) {
  SetBypass(params[0]);
}

void GainEffect::SetParameter(int32_t index, double value) {
  if (index == 0)
    SetBypass(value);
  else if (index == 1)
    m_gain.Set(AudioEffect_ClampParam(EFFECT_GAIN, 1, value));
}

void GainEffect::SetGainImmediate(double value) {
  m_gain.Jump(AudioEffect_ClampParam(EFFECT_GAIN, 1, value));
}

void GainEffect::Process(float* samples, int32_t channels, int32_t frames) {
  for (int32_t f = 0; f < frames; ++f, samples += channels) {
    double g = m_gain.Next();
    if (Bypass()) continue;
    for (int32_t c = 0; c < channels; ++c)
      samples[c] = static_cast<float>(samples[c] * g);
  }
}

BitcrusherEffect::BitcrusherEffect(const double* params)
    : m_gain(AudioEffect_ClampParam(EFFECT_BITCRUSHER, 1, params[1])),
      m_factor(static_cast<int32_t>(AudioEffect_ClampParam(EFFECT_BITCRUSHER, 2, params[2]))),
      m_resolution(static_cast<int32_t>(AudioEffect_ClampParam(EFFECT_BITCRUSHER, 3, params[3]))),
      m_mix(static_cast<float>(AudioEffect_ClampParam(EFFECT_BITCRUSHER, 4, params[4]))) {
  SetBypass(params[0]);
}

void BitcrusherEffect::SetParameter(int32_t index, double value) {
  switch (index) {
  case 0:
    SetBypass(value);
    break;
  case 1:
    m_gain.Set(AudioEffect_ClampParam(EFFECT_BITCRUSHER, 1, value));
    break;
  case 2:
    m_factor = static_cast<int32_t>(AudioEffect_ClampParam(EFFECT_BITCRUSHER, 2, value));
    break;
  case 3:
    m_resolution = static_cast<int32_t>(AudioEffect_ClampParam(EFFECT_BITCRUSHER, 3, value));
    break;
  case 4:
    m_mix.Set(AudioEffect_ClampParam(EFFECT_BITCRUSHER, 4, value));
    break;
  default:
    break;
  }
}

void BitcrusherEffect::Process(float* samples, int32_t channels, int32_t frames) {
  const int32_t n = Channels8(channels);
  for (int32_t f = 0; f < frames; ++f, samples += n) {
    double g = m_gain.Next();
    double m = m_mix.Next();
    double q = std::pow(2.0, m_resolution - 1);
    for (int32_t c = 0; c < n; ++c) {
      double x = samples[c];
      if (m_holdCounter == 0) {
        double h = x * g;
        h = h > 1.0 ? 1.0 : h;
        m_held[c] = h > -1.0 ? h : -1.0; // NaN becomes -1
      }
      if (Bypass()) continue;
      double h = m_held[c];
      double l = h > 0.0 ? q - 1.0 : q;
      m_held[c] = std::round(h * l) / l;
      samples[c] = static_cast<float>(static_cast<float>((1.0 - m) * x) + m * m_held[c]);
    }
    m_holdCounter = (m_holdCounter + 1) % m_factor;
  }
}

namespace {
double Coefficient(int32_t rate, double time) { return std::exp(-1.0 / (rate * time)); }

// A time that differs from the stored one (NaN on either side does) recomputes.
void UpdateTime(double& stored, double& coefficient, int32_t rate, double time) {
  if (time == stored) return;
  stored = time;
  coefficient = Coefficient(rate, time);
}
} // namespace

EnvelopeFollower::EnvelopeFollower(int32_t rate, double attack, double release)
    : attackCoefficient(Coefficient(rate, attack)), attackRate(rate),
      releaseCoefficient(Coefficient(rate, release)), releaseRate(rate), attackTime(attack),
      releaseTime(release) {}

void EnvelopeFollower::SetAttack(double time) { UpdateTime(attackTime, attackCoefficient, attackRate, time); }

void EnvelopeFollower::SetRelease(double time) {
  UpdateTime(releaseTime, releaseCoefficient, releaseRate, time);
}

double EnvelopeFollower::Step(double input, double previous) const {
  double c = input > previous ? attackCoefficient : releaseCoefficient;
  return input + (previous - input) * c;
}

CompressorEffect::CompressorEffect(const double* params, const OutputFormat& format)
    : m_inGain(AudioEffect_ClampParam(EFFECT_COMPRESSOR, 1, params[1])),
      m_threshold(AudioEffect_ClampParam(EFFECT_COMPRESSOR, 2, params[2])),
      m_ratio(AudioEffect_ClampParam(EFFECT_COMPRESSOR, 3, params[3])),
      m_attack(AudioEffect_ClampParam(EFFECT_COMPRESSOR, 4, params[4])),
      m_release(AudioEffect_ClampParam(EFFECT_COMPRESSOR, 5, params[5])),
      m_outGain(AudioEffect_ClampParam(EFFECT_COMPRESSOR, 6, params[6])),
      m_follower(format.sampleRate, 0.05, 0.25) {
  SetBypass(params[0]);
}

void CompressorEffect::SetParameter(int32_t index, double value) {
  if (AudioEffect_ParamRange(EFFECT_COMPRESSOR, index) == nullptr) return;
  double v = AudioEffect_ClampParam(EFFECT_COMPRESSOR, index, value);
  switch (index) {
  case 0:
    SetBypass(value);
    break;
  case 1:
    m_inGain.Set(v);
    break;
  case 2:
    m_threshold.exchange(v);
    break;
  case 3:
    m_ratio.exchange(v);
    break;
  case 4:
    m_attack.exchange(v);
    break;
  case 5:
    m_release.exchange(v);
    break;
  case 6:
    m_outGain.Set(v);
    break;
  default:
    break;
  }
}

void CompressorEffect::Process(float* samples, int32_t channels, int32_t frames) {
  const int32_t n = Channels8(channels);
  for (int32_t f = 0; f < frames; ++f, samples += n) {
    double ig = m_inGain.Next();
    double y[kEffectMaxChannels] = {};
    double a[kEffectMaxChannels] = {};
    for (int32_t c = 0; c < n; ++c) {
      y[c] = samples[c] * ig;
      a[c] = std::fabs(y[c]);
    }
    double peak = a[0];
    for (int32_t c = 1; c < kEffectMaxChannels; ++c)
      if (a[c] > peak) peak = a[c];
    double over = 20.0 * std::log10(peak) - 20.0 * std::log10(m_threshold.load());
    double d = over > 0.0 ? over : 0.0; // silence (-inf) and NaN give 0
    m_follower.SetAttack(m_attack.load());
    m_follower.SetRelease(m_release.load());
    m_envelope = m_follower.Step(d, m_envelope);
    if (Bypass()) continue;
    double reduction = std::pow(10.0, (m_envelope / m_ratio.load() - m_envelope) / 20.0);
    double og = m_outGain.Next();
    for (int32_t c = 0; c < n; ++c)
      samples[c] = static_cast<float>(y[c] * reduction * og);
  }
}
