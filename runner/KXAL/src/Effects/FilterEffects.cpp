// Biquad filters and the EQ. Parameter writes and format changes replace only the
// coefficients, so a filter goes on from the samples it saw; the state is per channel
// for 8 channels.
#include "KXAL/src/Effects/FilterEffects.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>

namespace {
constexpr double kTwoPiFloat = 6.2831854820251465; // 2 pi rounded to single precision
constexpr double kNyquistShare = 0.45;
} // namespace

FilterEffect::FilterEffect(AudioEffectKind kind, const double* params, const OutputFormat& format)
    : m_kind(kind), m_sampleRate(format.sampleRate) {
  assert(kind == EFFECT_HPF2 || kind == EFFECT_LPF2 || kind == EFFECT_PEAKEQ || kind == EFFECT_HISHELF ||
         kind == EFFECT_LOSHELF);
  SetBypass(params[0]);
  SetFrequency(params[1]);
  m_q = AudioEffect_ClampParam(m_kind, 2, params[2]);
  if (HasGain()) m_gain = AudioEffect_ClampParam(m_kind, 3, params[3]);
  Recompute();
}

void FilterEffect::SetFrequency(double value) {
  m_frequency = AudioEffect_Clamp(value, 10, kNyquistShare * m_sampleRate);
}

void FilterEffect::SetParameter(int32_t index, double value) {
  switch (index) {
  case 0:
    SetBypass(value);
    return;
  case 1:
    SetFrequency(value);
    break;
  case 2:
    m_q = AudioEffect_ClampParam(m_kind, 2, value);
    break;
  case 3:
    if (!HasGain()) return;
    m_gain = AudioEffect_ClampParam(m_kind, 3, value);
    break;
  default:
    return;
  }
  Recompute();
}

void FilterEffect::OnFormatChanged(const OutputFormat& format) {
  m_sampleRate = format.sampleRate;
  Recompute(); // the stored frequency stays as it is
}

void FilterEffect::Recompute() {
  // At or above half the rate the biquad's poles leave the unit circle, so the
  // coefficients use the frequency bounded for the current rate.
  const double r = m_sampleRate;
  const double f = std::min(m_frequency, kNyquistShare * r);
  const double w0 = f * kTwoPiFloat / r;
  const double cw = std::cos(w0), sw = std::sin(w0);
  const double alpha = sw / (2.0 * m_q);
  const double A = std::sqrt(m_gain);
  const double sa = 2.0 * std::sqrt(A) * alpha;
  double b0, b1, b2, a0, a1, a2;
  switch (m_kind) {
  case EFFECT_LPF2:
    b0 = (1 - cw) / 2, b1 = 1 - cw, b2 = (1 - cw) / 2, a0 = 1 + alpha, a1 = -2 * cw, a2 = 1 - alpha;
    break;
  case EFFECT_HPF2:
    b0 = (1 + cw) / 2, b1 = -(1 + cw), b2 = (1 + cw) / 2, a0 = 1 + alpha, a1 = -2 * cw, a2 = 1 - alpha;
    break;
  case EFFECT_PEAKEQ:
    b0 = 1 + alpha * A, b1 = -2 * cw, b2 = 1 - alpha * A, a0 = 1 + alpha / A, a1 = -2 * cw,
    a2 = 1 - alpha / A;
    break;
  case EFFECT_LOSHELF:
    b0 = A * ((A + 1) - (A - 1) * cw + sa);
    b1 = 2 * A * ((A - 1) - (A + 1) * cw);
    b2 = A * ((A + 1) - (A - 1) * cw - sa);
    a0 = (A + 1) + (A - 1) * cw + sa;
    a1 = -2 * ((A - 1) + (A + 1) * cw);
    a2 = (A + 1) + (A - 1) * cw - sa;
    break;
  default: // high shelf
    b0 = A * ((A + 1) + (A - 1) * cw + sa);
    b1 = -2 * A * ((A - 1) + (A + 1) * cw);
    b2 = A * ((A + 1) + (A - 1) * cw - sa);
    a0 = (A + 1) - (A - 1) * cw + sa;
    a1 = 2 * ((A - 1) - (A + 1) * cw);
    a2 = (A + 1) - (A - 1) * cw - sa;
    break;
  }
  m_b0 = b0 / a0, m_b1 = b1 / a0, m_b2 = b2 / a0, m_a1 = a1 / a0, m_a2 = a2 / a0;
}

void FilterEffect::Process(float* samples, int32_t channels, int32_t frames) {
  const int32_t n = std::min(channels, kEffectMaxChannels);
  for (int32_t f = 0; f < frames; ++f, samples += n) {
    for (int32_t c = 0; c < n; ++c) {
      double x = samples[c];
      float y =
          static_cast<float>(m_b0 * x + m_b1 * m_x1[c] + m_b2 * m_x2[c] - m_a1 * m_y1[c] - m_a2 * m_y2[c]);
      m_x2[c] = m_x1[c];
      m_x1[c] = static_cast<float>(x);
      m_y2[c] = m_y1[c];
      m_y1[c] = y;
      if (!Bypass()) samples[c] = y;
    }
  }
}

EQEffect::EQEffect(const double* params) { SetBypass(params[0]); }

void EQEffect::SetParameter(int32_t index, double value) {
  if (index == 0) SetBypass(value);
}

bool EQEffect::SetBand(int32_t band, const std::shared_ptr<AudioEffect>& effect) {
  if (band < 0 || band >= kBands) return false;
  if (dynamic_cast<EQEffect*>(effect.get())) return false;
  m_bands[band] = effect;
  return true;
}

void EQEffect::Process(float* samples, int32_t channels, int32_t frames) {
  const int32_t n = std::min(channels, kEffectMaxChannels);
  const size_t count = static_cast<size_t>(n) * frames;
  m_dry.Resize(n, frames);
  if (count) std::memcpy(m_dry.Data(), samples, count * sizeof(float));
  for (auto& band : m_bands)
    if (std::shared_ptr<AudioEffect> effect = band.lock()) effect->Process(samples, n, frames);
  if (Bypass() && count) std::memcpy(samples, m_dry.Data(), count * sizeof(float));
}
