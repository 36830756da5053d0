// The shared effect machinery: handles, bypass, the parameter tables, smoothing and
// creation by kind. The live list is touched on creation and by the last owner (main or
// render thread, whichever lets go last) and walked on a format change, so it has a
// mutex of its own; the walk runs under the mixer lock as well, never beside a block.
#include "KXAL/src/Effects/AudioEffect.h"

#include <cassert>
#include <cfloat>
#include <cmath>
#include <mutex>

#include "KXAL/src/Effects/FilterEffects.h"
#include "KXAL/src/Effects/LevelEffects.h"
#include "KXAL/src/Effects/TimeEffects.h"

namespace {

int32_t g_nextHandle = 0;
std::mutex g_liveMutex;
AudioEffect* g_liveHead = nullptr;
int32_t g_liveCount = 0;

constexpr double kMaxDouble = DBL_MAX;
constexpr EffectParamRange kBypassRow = {0, 1, true};

struct KindTable {
  int32_t count;
  EffectParamRange rows[7];
};

// The library's copy of the script structs' rows, bypass first.
constexpr KindTable kKindTables[EFFECT_KIND_COUNT] = {
    {5, {kBypassRow, {0, kMaxDouble, false}, {1, 100, true}, {2, 16, true}, {0, 1, false}}},
    {4, {kBypassRow, {0, 5, false}, {0, 1, false}, {0, 1, false}}},
    {2, {kBypassRow, {0, kMaxDouble, false}}},
    {3, {kBypassRow, {10, 21600, false}, {1, 100, false}}},
    {3, {kBypassRow, {10, 21600, false}, {1, 100, false}}},
    {4, {kBypassRow, {0, 1, false}, {0, 1, false}, {0, 1, false}}},
    {5, {kBypassRow, {0, 20, false}, {0, 1, false}, {0, 1, false}, {0, 4, true}}},
    {4, {kBypassRow, {10, 21600, false}, {1, 100, false}, {1e-06, kMaxDouble, false}}},
    {4, {kBypassRow, {10, 21600, false}, {1, 100, false}, {1e-06, kMaxDouble, false}}},
    {4, {kBypassRow, {10, 21600, false}, {1, 100, false}, {1e-06, kMaxDouble, false}}},
    {1, {kBypassRow}},
    {7,
     {kBypassRow,
      {0, kMaxDouble, false},
      {0.001, 1, false},
      {1, kMaxDouble, false},
      {0.001, 0.1, false},
      {0.01, 1, false},
      {0, kMaxDouble, false}}},
};

void LinkLive(AudioEffect* effect) {
  std::lock_guard<std::mutex> lock(g_liveMutex);
  effect->m_nextLive = g_liveHead;
  if (g_liveHead) g_liveHead->m_prevLive = effect;
  g_liveHead = effect;
  ++g_liveCount;
}

void UnlinkAndDelete(AudioEffect* effect) {
  {
    std::lock_guard<std::mutex> lock(g_liveMutex);
    if (effect->m_prevLive)
      effect->m_prevLive->m_nextLive = effect->m_nextLive;
    else
      g_liveHead = effect->m_nextLive;
    if (effect->m_nextLive) effect->m_nextLive->m_prevLive = effect->m_prevLive;
    --g_liveCount;
  }
  delete effect;
}

AudioEffect* MakeByKind(int32_t kind, const double* params, const OutputFormat& format) {
  switch (kind) {
  case EFFECT_BITCRUSHER:
    return new BitcrusherEffect(params);
  case EFFECT_DELAY:
    return new DelayEffect(params, format);
  case EFFECT_REVERB1:
    return new Reverb1Effect(params, format);
  case EFFECT_TREMOLO:
    return new TremoloEffect(params, format);
  case EFFECT_GAIN:
    return new GainEffect(params);
  case EFFECT_COMPRESSOR:
    return new CompressorEffect(params, format);
  case EFFECT_HPF2:
  case EFFECT_LPF2:
  case EFFECT_PEAKEQ:
  case EFFECT_HISHELF:
  case EFFECT_LOSHELF:
    return new FilterEffect(static_cast<AudioEffectKind>(kind), params, format);
  case EFFECT_EQ:
    return new EQEffect(params);
  default:
    return nullptr;
  }
}

} // namespace

AudioEffect::AudioEffect() : m_handle(g_nextHandle++) {}

void AudioEffect::SetBypass(double value) { m_bypass = AudioEffect_Clamp(value, 0, 1) != 0.0; }

const EffectParamRange* AudioEffect_ParamRange(int32_t kind, int32_t index) {
  if (kind < 0 || kind >= EFFECT_KIND_COUNT) return nullptr;
  const KindTable& table = kKindTables[kind];
  return index >= 0 && index < table.count ? &table.rows[index] : nullptr;
}

int32_t AudioEffect_ParamCount(int32_t kind) {
  return kind >= 0 && kind < EFFECT_KIND_COUNT ? kKindTables[kind].count : 0;
}

double AudioEffect_Clamp(double value, double min, double max, bool integral) {
  double v = value > max ? max : value;
  v = v > min ? v : min;
  return integral ? static_cast<double>(static_cast<int32_t>(v)) : v;
}

double AudioEffect_ClampParam(int32_t kind, int32_t index, double value) {
  const EffectParamRange* row = AudioEffect_ParamRange(kind, index);
  assert(row && "clamping against a row the kind lacks");
  return AudioEffect_Clamp(value, row->min, row->max, row->integral);
}

SmoothedParam::SmoothedParam(double value)
    : target(value), oneMinusA(1.0 - std::exp(-kExponent)), a(std::exp(-kExponent)), current(value) {}

void RampedParam::Set(double value) {
  remaining = length;
  target = static_cast<float>(value);
  step = static_cast<float>((static_cast<double>(target) - current) / length);
}

float RampedParam::Next() {
  if (remaining > 0) {
    --remaining;
    current += step;
  } else {
    current = target;
    step = 0.0f;
  }
  return current;
}

std::shared_ptr<AudioEffect> AudioEffect_Create(int32_t kind, const double* params,
                                                const OutputFormat& format) {
  AudioEffect* effect = MakeByKind(kind, params, format);
  if (!effect) return nullptr;
  LinkLive(effect);
  return std::shared_ptr<AudioEffect>(effect, UnlinkAndDelete);
}

void AudioEffect_NotifyFormatChanged(const OutputFormat& format) {
  std::lock_guard<std::mutex> lock(g_liveMutex);
  for (AudioEffect* effect = g_liveHead; effect; effect = effect->m_nextLive)
    effect->OnFormatChanged(format);
}

int32_t AudioEffect_LiveCount() {
  std::lock_guard<std::mutex> lock(g_liveMutex);
  return g_liveCount;
}

void AudioEffect_ResetState() { g_nextHandle = 0; }
