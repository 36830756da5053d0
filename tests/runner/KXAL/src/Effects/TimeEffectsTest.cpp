// Delay, reverb and tremolo: line and buffer sizes at the format's rate, the impulse
// delay, bypass continuity, the square tremolo, and format changes of another channel
// count reaching an effect that only a slot still holds.
#include <cmath>
#include <vector>

#include "KXAL/src/Effects/TimeEffects.h"
#include "support/KXALFixture.h"

using KXALTimeEffects = KXALFixture;

namespace {
const OutputFormat kMono{48000, 1};

std::shared_ptr<AudioEffect> Make(AudioEffectKind kind, std::vector<double> params,
                                  OutputFormat format = kMono) {
  return AudioEffect_Create(kind, params.data(), format);
}

template <typename T> T* As(const std::shared_ptr<AudioEffect>& e) { return static_cast<T*>(e.get()); }
} // namespace

TEST_F(KXALTimeEffects, DelayLineHoldsFiveSecondsAndAnImpulseComesOut24001FramesLater) {
  auto delay = Make(EFFECT_DELAY, {0, 0.5, 0, 1});
  EXPECT_EQ(As<DelayEffect>(delay)->Line().Frames(), 1 + 5 * 48000);
  std::vector<float> block(30000, 0.0f);
  block[0] = 1.0f;
  delay->Process(block.data(), 1, 30000);
  for (size_t i = 0; i < block.size(); ++i) {
    if (i != 24001) {
      ASSERT_EQ(block[i], 0.0f) << i;
    }
  }
  EXPECT_EQ(block[24001], 1.0f);
}

TEST_F(KXALTimeEffects, BypassedDelayPassesItsInputButKeepsWritingTheLine) {
  auto delay = Make(EFFECT_DELAY, {1, 0, 0, 1}); // time 0: the sample one frame back
  std::vector<float> block = {0.5f, 0.25f, 0.0f};
  delay->Process(block.data(), 1, 3);
  EXPECT_EQ(block, (std::vector<float>{0.5f, 0.25f, 0.0f}));
  delay->SetParameter(0, 0);
  block = {0.0f};
  delay->Process(block.data(), 1, 1);
  EXPECT_EQ(block[0], 0.0f); // the frame before was 0
  auto echo = Make(EFFECT_DELAY, {1, 0, 0, 1});
  block = {0.75f};
  echo->Process(block.data(), 1, 1);
  echo->SetParameter(0, 0);
  block = {0.0f};
  echo->Process(block.data(), 1, 1);
  EXPECT_EQ(block[0], 0.75f); // written while bypassed, heard at once
}

TEST_F(KXALTimeEffects, DelayTimeWritesGlideOverTheRamp) {
  auto delay = Make(EFFECT_DELAY, {0, 0, 0, 1});
  delay->SetParameter(1, 0.015); // 720 frames at 48000 Hz
  std::vector<float> ramp(800);
  for (size_t i = 0; i < ramp.size(); ++i)
    ramp[i] = float(i);
  std::vector<float> out = ramp;
  delay->Process(out.data(), 1, 800);
  // The read position falls back by about one frame per frame: output nearly still.
  for (int i = 10; i < 700; i += 50)
    EXPECT_LT(std::fabs(out[i + 1] - out[i]), 0.1) << i;
  EXPECT_NEAR(out[799], 799 - 721, 1e-2); // 720 frames back from a position moved on first
}

TEST_F(KXALTimeEffects, FormatChangeToMoreChannelsGrowsTheLineAndItsPositions) {
  // A delay held only by a bus slot must grow with the output, or a block of more
  // channels would run past its position array.
  std::shared_ptr<AudioEffect> slot = Make(EFFECT_DELAY, {0, 0, 0, 1});
  AudioEffect_NotifyFormatChanged({44100, 6});
  EXPECT_EQ(As<DelayEffect>(slot)->Line().Channels(), 6);
  EXPECT_EQ(As<DelayEffect>(slot)->Line().Frames(), 1 + 5 * 44100);
  std::vector<float> block(6 * 4, 0.5f);
  slot->Process(block.data(), 6, 4);
  EXPECT_EQ(block[6 * 3 + 5], 0.5f);

  std::shared_ptr<AudioEffect> reverb = Make(EFFECT_REVERB1, {0, 0.7, 0.1, 0.35}, {48000, 2});
  AudioEffect_NotifyFormatChanged({48000, 8});
  EXPECT_EQ(As<Reverb1Effect>(reverb)->Channels(), 8);
  std::vector<float> wide(8 * 16, 0.25f);
  reverb->Process(wide.data(), 8, 16);
}

TEST_F(KXALTimeEffects, ReverbCombSizesFollowTheRateAndSettings) {
  auto reverb = Make(EFFECT_REVERB1, {0, 1, 0, 0.35}, {48000, 2});
  auto* r = As<Reverb1Effect>(reverb);
  EXPECT_EQ(r->Comb(0, 0).size, 1215);
  EXPECT_EQ(r->Comb(1, 0).size, static_cast<int32_t>(std::round(1139 * 48000 / 44100.0)));
  EXPECT_EQ(r->Comb(0, 0).feedback, 0.98f);
  reverb->SetParameter(1, 0);
  EXPECT_EQ(r->Comb(1, 7).feedback, 0.7f);
  reverb->SetParameter(2, 1);
  EXPECT_EQ(r->Comb(0, 3).damp1, 0.4f);
  EXPECT_EQ(r->Comb(0, 3).damp2, 0.6f);
  reverb->OnFormatChanged({22050, 2});
  EXPECT_EQ(r->Allpass(0, 0).size, 278);
  EXPECT_EQ(r->Allpass(0, 0).feedback, 0.5f);
  EXPECT_EQ(r->Comb(0, 0).feedback, 0.7f); // settings survive the rebuild
}

TEST_F(KXALTimeEffects, ReverbAtMixZeroIsDryWhileItsCombsRun) {
  auto reverb = Make(EFFECT_REVERB1, {0, 0.7, 0.1, 0});
  std::vector<float> block(4000, 0.0f);
  block[0] = 1.0f;
  std::vector<float> in = block;
  reverb->Process(block.data(), 1, 4000);
  EXPECT_EQ(block, in);
  reverb->SetParameter(3, 1);
  std::vector<float> tail(2000, 0.0f);
  reverb->Process(tail.data(), 1, 2000);
  double energy = 0;
  for (float v : tail)
    energy += v * v;
  EXPECT_GT(energy, 0.0); // the impulse went into the combs while dry
}

TEST_F(KXALTimeEffects, SquareTremoloMutesEveryTenthOfASecond) {
  auto tremolo = Make(EFFECT_TREMOLO, {0, 5, 1, 0, 3});
  std::vector<float> block(48000, 1.0f);
  tremolo->Process(block.data(), 1, 48000);
  for (int tenth = 0; tenth < 10; ++tenth) {
    const float expected = tenth % 2 ? 1.0f : 0.0f;
    for (int i = tenth * 4800 + 20; i < (tenth + 1) * 4800 - 20; i += 97)
      ASSERT_EQ(block[i], expected) << i;
  }
  auto still = Make(EFFECT_TREMOLO, {0, 5, 0, 0, 3});
  block.assign(100, 0.5f);
  still->Process(block.data(), 1, 100);
  EXPECT_EQ(block, std::vector<float>(100, 0.5f));
}

TEST_F(KXALTimeEffects, TremoloOffsetShiftsOddChannelsAndRateClamps) {
  auto tremolo = Make(EFFECT_TREMOLO, {0, 25, 1, 0.5, 1}, {48000, 2});
  auto* t = As<TremoloEffect>(tremolo);
  EXPECT_EQ(t->Oscillator(0).frequency, 20);
  EXPECT_EQ(t->Oscillator(1).phase, 0.5);
  EXPECT_EQ(t->Oscillator(2).phase, 0.0);
  tremolo->OnFormatChanged({44100, 2}); // re-aligned to oscillator 0
  EXPECT_DOUBLE_EQ(t->Oscillator(1).phase, 0.5);
  EXPECT_DOUBLE_EQ(t->Oscillator(0).increment, 20.0 / 44100);
}
