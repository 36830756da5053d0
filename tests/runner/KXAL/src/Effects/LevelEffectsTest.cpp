// Gain, bitcrusher and compressor, checked sample by sample.
#include <cmath>
#include <vector>

#include "KXAL/src/Effects/LevelEffects.h"
#include "support/KXALFixture.h"

using KXALLevelEffects = KXALFixture;

namespace {
const OutputFormat kFormat{48000, 2};

std::shared_ptr<AudioEffect> Make(AudioEffectKind kind, std::vector<double> params) {
  return AudioEffect_Create(kind, params.data(), kFormat);
}
} // namespace

TEST_F(KXALLevelEffects, GainHalvesEveryChannelOfAnEightChannelBlock) {
  auto gain = Make(EFFECT_GAIN, {0, 0.5});
  std::vector<float> block;
  for (int i = 0; i < 8 * 16; ++i)
    block.push_back(0.25f * (i % 7) - 0.75f);
  std::vector<float> in = block;
  gain->Process(block.data(), 8, 16);
  for (size_t i = 0; i < block.size(); ++i)
    EXPECT_EQ(block[i], in[i] * 0.5f) << i;
}

TEST_F(KXALLevelEffects, GainSmoothsWritesButTheBusSettingJumps) {
  GainEffect gain; // a bus's own gain
  gain.SetParameter(1, 0.0);
  std::vector<float> block(2, 1.0f);
  gain.Process(block.data(), 2, 1);
  EXPECT_NEAR(block[0], gain.Gain().a, 1e-7); // one step of the smoothing towards 0
  gain.SetParameter(0, 1);
  block = {1.0f, 1.0f};
  gain.Process(block.data(), 2, 1); // bypassed: unchanged, smoothing goes on
  EXPECT_EQ(block[0], 1.0f);
  EXPECT_NEAR(gain.Gain().current, gain.Gain().a * gain.Gain().a, 1e-12);
  gain.SetGainImmediate(-3);
  EXPECT_EQ(gain.Gain().current, 0.0);
  EXPECT_EQ(gain.Gain().target, 0.0);
}

TEST_F(KXALLevelEffects, BitcrusherResolutionTwoQuantisesToFourLevels) {
  // factor 1, resolution 2, mix 1: positive values step by 1, others by 0.5; beyond +-1
  // clips first.
  auto crusher = Make(EFFECT_BITCRUSHER, {0, 1, 1, 2, 1});
  std::vector<float> in = {-1.7f, -0.8f, -0.3f, -0.2f, 0.0f, 0.4f, 0.6f, 3.0f};
  std::vector<float> out = in;
  crusher->Process(out.data(), 1, static_cast<int32_t>(out.size()));
  EXPECT_EQ(out, (std::vector<float>{-1.0f, -1.0f, -0.5f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f}));
}

TEST_F(KXALLevelEffects, BitcrusherHoldsFactorFramesAndMixZeroPassesThrough) {
  auto crusher = Make(EFFECT_BITCRUSHER, {0, 1, 4, 16, 1});
  std::vector<float> in;
  for (int i = 0; i < 12; ++i)
    in.push_back(i * 0.05f);
  std::vector<float> out = in;
  crusher->Process(out.data(), 1, 12);
  double l = std::pow(2.0, 15) - 1;
  for (int i = 0; i < 12; ++i)
    EXPECT_FLOAT_EQ(out[i], std::round(in[i - i % 4] * l) / l) << i;

  auto dry = Make(EFFECT_BITCRUSHER, {0, 1, 3, 2, 0});
  out = in;
  dry->Process(out.data(), 1, 12);
  EXPECT_EQ(out, in);
}

TEST_F(KXALLevelEffects, CompressorSettlesNineDecibelsDownTwelveOver) {
  // Threshold 0.125; a steady peak 12 dB above it at ratio 4 ends 9 dB down.
  const double over12 = 0.125 * std::pow(10.0, 12.0 / 20.0);
  auto effect = Make(EFFECT_COMPRESSOR, {0, 1, 0.125, 4, 0.001, 0.25, 1});
  auto* compressor = static_cast<CompressorEffect*>(effect.get());
  std::vector<float> block(2 * 4800);
  for (size_t i = 0; i < block.size(); ++i)
    block[i] = static_cast<float>(i % 2 ? -over12 : over12);
  effect->Process(block.data(), 2, 4800);
  EXPECT_NEAR(compressor->Envelope(), 12.0, 1e-3);
  EXPECT_NEAR(20 * std::log10(std::fabs(block.back()) / over12), -9.0, 1e-3);
}

TEST_F(KXALLevelEffects, CompressorLeavesQuietRatioOneAndSilenceAlone) {
  auto quiet = Make(EFFECT_COMPRESSOR, {0, 1, 0.5, 4, 0.05, 0.25, 1});
  std::vector<float> block = {0.25f, -0.4f, 0.0f, 0.0f, 0.1f, 0.3f};
  std::vector<float> in = block;
  quiet->Process(block.data(), 2, 3);
  EXPECT_EQ(block, in);
  EXPECT_EQ(static_cast<CompressorEffect*>(quiet.get())->Envelope(), 0.0);

  auto ratioOne = Make(EFFECT_COMPRESSOR, {0, 1, 0.001, 1, 0.05, 0.25, 1});
  block = {0.9f, -0.9f};
  ratioOne->Process(block.data(), 2, 1);
  EXPECT_EQ(block, (std::vector<float>{0.9f, -0.9f}));
  EXPECT_GT(static_cast<CompressorEffect*>(ratioOne.get())->Envelope(), 0.0);
}

TEST_F(KXALLevelEffects, CompressorKeepsItsCreationRateForTimeChanges) {
  auto effect = Make(EFFECT_COMPRESSOR, {0, 1, 0.125, 4, 0.01, 0.25, 1});
  auto* compressor = static_cast<CompressorEffect*>(effect.get());
  effect->OnFormatChanged({22050, 2});
  effect->SetParameter(4, 0.02);
  float frame[2] = {0, 0};
  effect->Process(frame, 2, 1); // the render thread picks the new time up
  EXPECT_EQ(compressor->Follower().attackRate, 48000);
  EXPECT_DOUBLE_EQ(compressor->Follower().attackCoefficient, std::exp(-1.0 / (48000 * 0.02)));
}
