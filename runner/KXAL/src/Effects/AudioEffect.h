// What every audio effect shares: the output format it follows, handles from one
// library-wide counter, bypass, clamping against the library's own parameter tables,
// the two smoothing records, and creation by kind. Every instance made by kind sits on
// one live list while it exists, so a format change also reaches instances that only a
// bus slot still holds.
#pragma once

#include <cstdint>
#include <memory>

struct OutputFormat {
  int32_t sampleRate = 0;
  int32_t channels = 0; // at most 8 on every device format
};

class DeviceDependent {
public:
  virtual void OnFormatChanged(const OutputFormat& format) = 0;
  virtual ~DeviceDependent() = default;
};

// Per-channel state of the effects that keep it covers this many channels.
constexpr int32_t kEffectMaxChannels = 8;

enum AudioEffectKind : int32_t {
  EFFECT_BITCRUSHER = 0,
  EFFECT_DELAY = 1,
  EFFECT_GAIN = 2,
  EFFECT_HPF2 = 3,
  EFFECT_LPF2 = 4,
  EFFECT_REVERB1 = 5,
  EFFECT_TREMOLO = 6,
  EFFECT_PEAKEQ = 7,
  EFFECT_HISHELF = 8,
  EFFECT_LOSHELF = 9,
  EFFECT_EQ = 10,
  EFFECT_COMPRESSOR = 11,
  EFFECT_KIND_COUNT = 12,
};

class AudioEffect : public DeviceDependent {
public:
  AudioEffect();
  ~AudioEffect() override = default;
  AudioEffect(const AudioEffect&) = delete;
  AudioEffect& operator=(const AudioEffect&) = delete;

  // Replaces `frames` interleaved frames of `channels` floats with the effect's output.
  virtual void Process(float* samples, int32_t channels, int32_t frames) = 0;
  // Index 0 is bypass in every class; an index the class lacks is ignored.
  virtual void SetParameter(int32_t index, double value) = 0;

  // Clamped to [0, 1] (NaN gives 0); any non-zero result bypasses.
  void SetBypass(double value);
  bool Bypass() const { return m_bypass; }
  int32_t Handle() const { return m_handle; }

  // Links of the live list, kept by the creation and its owner's deleter.
  AudioEffect* m_prevLive = nullptr;
  AudioEffect* m_nextLive = nullptr;

private:
  int32_t m_handle;
  bool m_bypass = false;
};

// One row of a kind's parameter table.
struct EffectParamRange {
  double min;
  double max;
  bool integral;
};
// The kind's row `index` (0 is bypass), or null outside the table.
const EffectParamRange* AudioEffect_ParamRange(int32_t kind, int32_t index);
int32_t AudioEffect_ParamCount(int32_t kind);
// Above max gives max, then not above min gives min (so NaN gives min); integral rows
// are truncated toward zero.
double AudioEffect_Clamp(double value, double min, double max, bool integral = false);
double AudioEffect_ClampParam(int32_t kind, int32_t index, double value);

// One-pole smoothing per frame at a fixed coefficient (it does not follow the rate).
struct SmoothedParam {
  static constexpr double kExponent = 0.02617993950843811; // float(2 pi 200 / 48000)
  double target;
  double oneMinusA;
  double a;
  double current;

  explicit SmoothedParam(double value = 0.0);
  void Set(double value) { target = value; }
  void Jump(double value) { target = current = value; }
  double Next() { return current = oneMinusA * target + a * current; }
};

// A linear ramp to each new target over `length` frames, then the target exactly.
struct RampedParam {
  static constexpr int32_t kLength = 720;
  float target;
  float current;
  float step = 0.0f;
  int32_t remaining = 0;
  int32_t length = kLength;

  explicit RampedParam(float value = 0.0f) : target(value), current(value) {}
  void Set(double value);
  float Next();
};

// Makes an effect of `kind` from its parameter values in row order; an unknown kind
// gives none. The instance joins the live list once fully built and leaves it before
// its destructor runs, so a format change never meets a half-made or half-gone one.
std::shared_ptr<AudioEffect> AudioEffect_Create(int32_t kind, const double* params,
                                                const OutputFormat& format);

// Tells every live instance of the new format, registered or held only by a bus slot.
// Called inside the mixer lock, so it never overlaps a block.
void AudioEffect_NotifyFormatChanged(const OutputFormat& format);
int32_t AudioEffect_LiveCount();

// Puts the handle counter back to 0 (live instances are their owners' business).
void AudioEffect_ResetState();
