// The effect framework: handles, creation by kind, bypass and parameter clamping, the
// two smoothing records, and format changes reaching every live instance.
#include <cmath>
#include <limits>
#include <vector>

#include "KXAL/src/Effects/AudioEffect.h"
#include "KXAL/src/Effects/FilterEffects.h"
#include "KXAL/src/Effects/LevelEffects.h"
#include "support/KXALFixture.h"

using KXALEffectFramework = KXALFixture;

namespace {
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const OutputFormat kFormat{48000, 2};
} // namespace

TEST_F(KXALEffectFramework, HandlesCountFromZeroAcrossKindsAndUnknownKindsGiveNone) {
  double gainParams[] = {0, 0.5};
  auto busGain = std::make_shared<GainEffect>(); // the main bus's gain takes 0
  auto first = AudioEffect_Create(EFFECT_GAIN, gainParams, kFormat);
  double eqParams[] = {0};
  EXPECT_EQ(AudioEffect_Create(12, eqParams, kFormat), nullptr);
  EXPECT_EQ(AudioEffect_Create(-1, eqParams, kFormat), nullptr);
  auto second = AudioEffect_Create(EFFECT_EQ, eqParams, kFormat);
  EXPECT_EQ(busGain->Handle(), 0);
  EXPECT_EQ(first->Handle(), 1);
  EXPECT_EQ(second->Handle(), 2);
  first.reset();
  EXPECT_EQ(AudioEffect_Create(EFFECT_EQ, eqParams, kFormat)->Handle(), 3); // never reused
}

TEST_F(KXALEffectFramework, BypassAndClampingRules) {
  double params[] = {0, 1};
  auto effect = AudioEffect_Create(EFFECT_GAIN, params, kFormat);
  struct Case {
    double value;
    bool bypass;
  };
  for (Case c : {Case{0.5, true}, Case{kNaN, false}, Case{-3, false}, Case{7, true}, Case{0, false}}) {
    effect->SetParameter(0, c.value);
    EXPECT_EQ(effect->Bypass(), c.bypass) << c.value;
  }
  EXPECT_EQ(AudioEffect_Clamp(kNaN, 1, 100), 1);
  EXPECT_EQ(AudioEffect_Clamp(250, 1, 100), 100);
  EXPECT_EQ(AudioEffect_Clamp(-250, 1, 100), 1);
  EXPECT_EQ(AudioEffect_ClampParam(EFFECT_BITCRUSHER, 2, 7.9), 7); // integral rows truncate
  EXPECT_EQ(AudioEffect_ClampParam(EFFECT_COMPRESSOR, 2, 0), 0.001);
  EXPECT_EQ(AudioEffect_ParamRange(EFFECT_GAIN, 2), nullptr);
  EXPECT_EQ(AudioEffect_ParamCount(EFFECT_COMPRESSOR), 7);
}

TEST_F(KXALEffectFramework, UnknownIndexChangesNothing) {
  double params[] = {0, 0.5};
  auto effect = AudioEffect_Create(EFFECT_GAIN, params, kFormat);
  effect->SetParameter(5, 3.0);
  effect->SetParameter(-1, 3.0);
  std::vector<float> block(4, 1.0f);
  effect->Process(block.data(), 2, 2);
  EXPECT_EQ(block, std::vector<float>(4, 0.5f));
}

TEST_F(KXALEffectFramework, RampedParamReachesTheTargetOnThe721stFrame) {
  RampedParam ramp(0.0f);
  ramp.Set(1.0);
  EXPECT_EQ(ramp.Next(), static_cast<float>(1.0 / 720));
  for (int frame = 2; frame <= 720; ++frame) {
    float v = ramp.Next();
    ASSERT_LE(std::fabs(v - frame / 720.0), 1e-4) << frame;
  }
  EXPECT_EQ(ramp.remaining, 0);
  EXPECT_EQ(ramp.Next(), 1.0f); // frame 721: the snap
  EXPECT_EQ(ramp.step, 0.0f);
}

TEST_F(KXALEffectFramework, SmoothedParamApproachesGeometrically) {
  SmoothedParam smooth(0.0);
  smooth.Set(1.0);
  EXPECT_EQ(smooth.current, 0.0); // a write sets the target only
  double v = 0;
  for (int i = 0; i < 100; ++i)
    v = smooth.Next();
  EXPECT_NEAR(v, 1.0 - std::pow(smooth.a, 100), 1e-12);
  EXPECT_NEAR(v, 0.93, 0.005);
  EXPECT_NEAR(smooth.a, 0.9741597840043463, 1e-15);
}

TEST_F(KXALEffectFramework, FormatChangeReachesInstancesHeldOnlyBySlots) {
  // A filter freed from the mixer's map but still in a bus slot must hear of the new
  // rate, or it would go on with coefficients for the old one.
  double params[] = {0, 21600, 1.5};
  auto registered = AudioEffect_Create(EFFECT_LPF2, params, kFormat);
  std::shared_ptr<AudioEffect> slot = AudioEffect_Create(EFFECT_HPF2, params, kFormat);
  EXPECT_EQ(AudioEffect_LiveCount(), 2);
  AudioEffect_NotifyFormatChanged({32000, 2});
  EXPECT_EQ(static_cast<FilterEffect*>(registered.get())->SampleRate(), 32000);
  EXPECT_EQ(static_cast<FilterEffect*>(slot.get())->SampleRate(), 32000);
  slot.reset();
  EXPECT_EQ(AudioEffect_LiveCount(), 1);
  AudioEffect_NotifyFormatChanged({44100, 2}); // the freed one is off the list
  EXPECT_EQ(static_cast<FilterEffect*>(registered.get())->SampleRate(), 44100);
}
