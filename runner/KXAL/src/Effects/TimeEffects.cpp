// Delay, reverb and tremolo. Buffers are allocated only at construction and on a format
// change, through the library allocator (zero-filled); processing allocates nothing.
// The wave tables are built once per process and only read afterwards.
#include "KXAL/src/Effects/TimeEffects.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "KXAL/src/Audio_Platform.h"

namespace {

constexpr double kMaxDelaySeconds = 5.0;

int32_t DelayFrames(int32_t rate) { return 1 + static_cast<int32_t>(kMaxDelaySeconds * rate); }

// Zero and denormals (exponent bits all zero) become 0, so a decaying tail never
// drops into slow denormal arithmetic.
float Flush(float v) { return std::fpclassify(v) == FP_SUBNORMAL ? 0.0f : v; }

constexpr int32_t kCombTunings[Reverb1Effect::kCombs] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
constexpr int32_t kAllpassTunings[Reverb1Effect::kAllpasses] = {556, 441, 341, 225};
constexpr int32_t kStereoSpread = 23; // odd channels' tunings are longer by this

int32_t TunedSize(int32_t tuning, int32_t channel, int32_t rate) {
  const double scaled = std::round(double(tuning + (channel % 2) * kStereoSpread) * rate / 44100.0);
  return std::max(1, static_cast<int32_t>(scaled));
}

template <typename Filter> void Rebuild(Filter& filter, int32_t size) {
  Audio_Free(filter.buffer);
  filter = Filter{};
  filter.buffer = static_cast<float*>(Audio_Alloc(size_t(size) * sizeof(float)));
  filter.size = size;
}

template <typename Filter> void Release(Filter& filter) {
  Audio_Free(filter.buffer);
  filter = Filter{};
}

float Clamp01(double v) { return static_cast<float>(AudioEffect_Clamp(v, 0, 1)); }

struct WaveTables {
  double table[5][LFO::kTableSize];
  WaveTables() {
    for (int32_t j = 0; j < LFO::kTableSize; ++j) {
      const double x = double(j) / LFO::kTableSize;
      table[0][j] = 1.0 - x;
      table[1][j] = x;
      table[2][j] = (std::sin(2 * M_PI * x - M_PI / 2) + 1) / 2;
      table[3][j] = x < 0.5 ? 0.0 : 1.0;
      table[4][j] = x < 0.5 ? 2 * x : 2 - 2 * x;
    }
  }
};

// Built on the first oscillator's construction (the main thread), read-only afterwards.
const WaveTables& Tables() {
  static const WaveTables tables;
  return tables;
}

} // namespace

DelayLine::~DelayLine() { Audio_Free(m_positions); }

void DelayLine::Resize(int32_t channels, int32_t frames) {
  channels = std::max(1, channels);
  if (m_positions && StorageChannels() < channels) {
    Audio_Free(m_positions);
    m_positions = nullptr;
  }
  if (!m_positions) m_positions = static_cast<int32_t*>(Audio_Alloc(size_t(channels) * sizeof(int32_t)));
  AudioBuffer::Resize(channels, std::max(1, frames));
}

DelayEffect::DelayEffect(const double* params, const OutputFormat& format)
    : m_time(static_cast<float>(AudioEffect_ClampParam(EFFECT_DELAY, 1, params[1]))),
      m_feedback(static_cast<float>(AudioEffect_ClampParam(EFFECT_DELAY, 2, params[2]))),
      m_mix(static_cast<float>(AudioEffect_ClampParam(EFFECT_DELAY, 3, params[3]))) {
  SetBypass(params[0]);
  OnFormatChanged(format);
}

void DelayEffect::OnFormatChanged(const OutputFormat& format) {
  m_line.Resize(format.channels, DelayFrames(format.sampleRate));
  m_sampleRate = format.sampleRate;
}

void DelayEffect::SetParameter(int32_t index, double value) {
  RampedParam* ramps[] = {nullptr, &m_time, &m_feedback, &m_mix};
  if (index == 0)
    SetBypass(value);
  else if (index > 0 && index < 4)
    ramps[index]->Set(AudioEffect_ClampParam(EFFECT_DELAY, index, value));
}

void DelayEffect::Process(float* samples, int32_t channels, int32_t frames) {
  // The line was sized for the format's channels; the mixer hands blocks in that format.
  assert(channels <= m_line.Channels());
  const int32_t length = m_line.Frames();
  int32_t* positions = m_line.Positions();
  for (int32_t f = 0; f < frames; ++f, samples += channels) {
    const double t = m_time.Next(), fb = m_feedback.Next(), m = m_mix.Next();
    const double wet = Bypass() ? 0.0 : m;
    const double delay = m_sampleRate * t;
    const int32_t whole = static_cast<int32_t>(delay);
    const double frac = delay - whole;
    for (int32_t j = 0; j < channels; ++j) {
      int32_t& w = positions[j];
      int32_t r0 = w - whole, r1 = w - whole - 1;
      while (r0 < 0)
        r0 += length;
      while (r1 < 0)
        r1 += length;
      const float s0 = m_line.Get(j, r0), s1 = m_line.Get(j, r1);
      const float d = static_cast<float>(s0 + static_cast<float>(s1 - s0) * frac);
      w = (w + 1) % length;
      const float x = samples[j];
      m_line.Set(j, w, static_cast<float>(d * fb + x));
      samples[j] = static_cast<float>(static_cast<float>(x * (1.0 - wet)) + d * wet);
    }
  }
}

Reverb1Effect::Reverb1Effect(const double* params, const OutputFormat& format)
    : m_mix(static_cast<float>(AudioEffect_ClampParam(EFFECT_REVERB1, 3, params[3]))) {
  SetBypass(params[0]);
  SetParameter(1, params[1]);
  SetParameter(2, params[2]);
  OnFormatChanged(format);
}

Reverb1Effect::~Reverb1Effect() {
  for (int32_t c = 0; c < kEffectMaxChannels; ++c)
    FreeChannel(c);
}

void Reverb1Effect::SetParameter(int32_t index, double value) {
  switch (index) {
  case 0:
    SetBypass(value);
    return;
  case 1:
    m_roomSize = static_cast<float>(AudioEffect_Clamp(value, 0, 1) * 0.2800000011920929 + 0.699999988079071);
    break;
  case 2:
    m_damping = static_cast<float>(AudioEffect_Clamp(value, 0, 1) * 0.4000000059604645);
    break;
  case 3:
    m_mix.Set(AudioEffect_ClampParam(EFFECT_REVERB1, 3, value));
    return;
  default:
    return;
  }
  for (int32_t c = 0; c < m_channels; ++c)
    SettleChannel(c);
}

void Reverb1Effect::BuildChannel(int32_t channel, int32_t rate) {
  for (int32_t i = 0; i < kCombs; ++i)
    Rebuild(m_combs[channel * kCombs + i], TunedSize(kCombTunings[i], channel, rate));
  for (int32_t i = 0; i < kAllpasses; ++i)
    Rebuild(m_allpasses[channel * kAllpasses + i], TunedSize(kAllpassTunings[i], channel, rate));
}

// Room size and damping to the channel's combs, the fixed feedback to its allpasses.
void Reverb1Effect::SettleChannel(int32_t channel) {
  for (int32_t i = 0; i < kCombs; ++i) {
    ReverbComb& comb = m_combs[channel * kCombs + i];
    comb.feedback = Clamp01(m_roomSize);
    comb.damp1 = Clamp01(m_damping);
    comb.damp2 = 1.0f - comb.damp1;
  }
  for (int32_t i = 0; i < kAllpasses; ++i)
    m_allpasses[channel * kAllpasses + i].feedback = 0.5f;
}

void Reverb1Effect::FreeChannel(int32_t channel) {
  for (int32_t i = 0; i < kCombs; ++i)
    Release(m_combs[channel * kCombs + i]);
  for (int32_t i = 0; i < kAllpasses; ++i)
    Release(m_allpasses[channel * kAllpasses + i]);
}

void Reverb1Effect::OnFormatChanged(const OutputFormat& format) {
  const int32_t rate = format.sampleRate;
  const int32_t n = std::clamp(format.channels, 0, kEffectMaxChannels);
  const bool rateChanged = rate != m_sampleRate;
  // A change of channel count alone keeps the existing channels' tails.
  for (int32_t c = 0; c < n; ++c) {
    if (c >= m_channels || rateChanged) {
      BuildChannel(c, rate);
      SettleChannel(c);
    }
  }
  for (int32_t c = n; c < m_channels; ++c)
    FreeChannel(c);
  m_sampleRate = rate;
  m_channels = n;
}

void Reverb1Effect::Process(float* samples, int32_t channels, int32_t frames) {
  // It steps by its own format's channel count, which the mixer's blocks share.
  assert(channels == m_channels);
  (void)channels;
  for (int32_t f = 0; f < frames; ++f, samples += m_channels) {
    const float m = m_mix.Next();
    const float wet = Bypass() ? 0.0f : m;
    for (int32_t c = 0; c < m_channels; ++c) {
      const float x = samples[c];
      const float in = x * 0.015f;
      float sum = 0.0f;
      for (int32_t i = 0; i < kCombs; ++i) {
        ReverbComb& comb = m_combs[c * kCombs + i];
        const float out = Flush(comb.buffer[comb.index]);
        comb.filterStore = Flush(out * comb.damp2 + comb.filterStore * comb.damp1);
        comb.buffer[comb.index] = in + comb.filterStore * comb.feedback;
        if (++comb.index >= comb.size) comb.index = 0;
        sum += out;
      }
      float u = sum;
      for (int32_t i = 0; i < kAllpasses; ++i) {
        ReverbAllpass& pass = m_allpasses[c * kAllpasses + i];
        const float b = Flush(pass.buffer[pass.index]);
        pass.buffer[pass.index] = u + b * pass.feedback;
        if (++pass.index >= pass.size) pass.index = 0;
        u = b - u;
      }
      samples[c] = (1.0f - wet) * x + u * wet;
    }
  }
}

LFO::LFO() { Tables(); }

// Without a device (rate 0) the oscillator stands still rather than stepping by an
// infinite increment that the phase wrap would never bring back into [0, 1).
static double LFO_Increment(double frequency, int32_t rate) { return rate > 0 ? frequency / rate : 0.0; }

void LFO::SetSampleRate(int32_t rate) {
  sampleRate = rate;
  increment = LFO_Increment(frequency, rate);
}

void LFO::SetFrequency(double f) {
  frequency = AudioEffect_Clamp(f, 0, 20);
  increment = LFO_Increment(frequency, sampleRate);
}

void LFO::SetPhase(double p, bool withOffset) {
  if (withOffset) p += offset;
  phase = std::fmod(p, 1.0);
  if (phase < 0) phase += 1.0;
}

void LFO::SetOffset(double o) {
  phase += o - offset;
  while (phase >= 1.0)
    phase -= 1.0;
  while (phase < 0.0)
    phase += 1.0;
  offset = o;
}

void LFO::SetShape(int32_t s) { shape = std::clamp(s, 0, 4); }

double LFO::Next() {
  const double* table = Tables().table[shape];
  const double p = phase * kTableSize;
  const int32_t i = static_cast<int32_t>(p);
  const double f = p - i;
  const double e0 = i >= kTableSize ? table[i - kTableSize] : table[i];
  const double e1 = i + 1 >= kTableSize ? table[i + 1 - kTableSize] : table[i + 1];
  phase += increment;
  while (phase >= 1.0)
    phase -= 1.0;
  return e0 + (e1 - e0) * f;
}

TremoloEffect::TremoloEffect(const double* params, const OutputFormat& format) : m_intensity(0.0) {
  for (LFO& lfo : m_lfos)
    lfo.SetSampleRate(format.sampleRate);
  for (LFO& lfo : m_lfos)
    lfo.SetPhase(m_lfos[0].phase, true);
  SetBypass(params[0]);
  for (LFO& lfo : m_lfos)
    lfo.SetFrequency(params[1]);
  SetOddOffsets(params[3]);
  for (LFO& lfo : m_lfos)
    lfo.SetShape(static_cast<int32_t>(AudioEffect_ClampParam(EFFECT_TREMOLO, 4, params[4])));
  m_intensity.Jump(AudioEffect_ClampParam(EFFECT_TREMOLO, 2, params[2]));
}

void TremoloEffect::SetOddOffsets(double value) {
  const double o = AudioEffect_ClampParam(EFFECT_TREMOLO, 3, value);
  for (int32_t c = 1; c < kEffectMaxChannels; c += 2)
    m_lfos[c].SetOffset(o);
}

void TremoloEffect::SetParameter(int32_t index, double value) {
  switch (index) {
  case 0:
    SetBypass(value);
    break;
  case 1:
    for (LFO& lfo : m_lfos)
      lfo.SetFrequency(AudioEffect_ClampParam(EFFECT_TREMOLO, 1, value));
    break;
  case 2:
    m_intensity.Set(AudioEffect_ClampParam(EFFECT_TREMOLO, 2, value));
    break;
  case 3:
    SetOddOffsets(value);
    break;
  case 4:
    for (LFO& lfo : m_lfos)
      lfo.SetShape(static_cast<int32_t>(AudioEffect_ClampParam(EFFECT_TREMOLO, 4, value)));
    break;
  default:
    break;
  }
}

void TremoloEffect::OnFormatChanged(const OutputFormat& format) {
  for (LFO& lfo : m_lfos)
    lfo.SetSampleRate(format.sampleRate);
  const double phase0 = m_lfos[0].phase;
  for (LFO& lfo : m_lfos)
    lfo.SetPhase(phase0, true);
}

void TremoloEffect::Process(float* samples, int32_t channels, int32_t frames) {
  const int32_t n = std::min(channels, kEffectMaxChannels);
  for (int32_t f = 0; f < frames; ++f, samples += n) {
    const double a = m_intensity.Next();
    const bool bypass = Bypass();
    for (int32_t c = 0; c < n; ++c) {
      const double g = m_lfos[c].Next();
      if (bypass) continue;
      const float x = samples[c];
      samples[c] = static_cast<float>(static_cast<float>((1.0 - a) * x) + x * g * a);
    }
  }
}
