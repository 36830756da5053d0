// Biquad filters and the EQ: pass-through at unity, the default shelf cut, frequency
// clamps across format changes, bypass continuity and band binding.
#include <cmath>
#include <limits>
#include <vector>

#include "KXAL/src/Effects/FilterEffects.h"
#include "support/KXALFixture.h"

using KXALFilterEffects = KXALFixture;

namespace {
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const OutputFormat kFormat{48000, 1};

std::shared_ptr<AudioEffect> Make(AudioEffectKind kind, std::vector<double> params,
                                  OutputFormat format = kFormat) {
  return AudioEffect_Create(kind, params.data(), format);
}

FilterEffect* AsFilter(const std::shared_ptr<AudioEffect>& e) { return static_cast<FilterEffect*>(e.get()); }

std::vector<float> Sine(double frequency, int frames, int rate = 48000) {
  std::vector<float> out(frames);
  for (int i = 0; i < frames; ++i)
    out[i] = static_cast<float>(std::sin(2 * M_PI * frequency * i / rate));
  return out;
}

// Infinite once any sample is not finite, so a filter that blew up cannot hide in NaNs.
double Peak(const std::vector<float>& v, size_t from) {
  double p = 0;
  for (size_t i = from; i < v.size(); ++i)
    p = std::isfinite(v[i]) ? std::max(p, std::fabs(double(v[i]))) : INFINITY;
  return p;
}
} // namespace

TEST_F(KXALFilterEffects, PeakEQAtUnityGainPassesItsInput) {
  auto eq = Make(EFFECT_PEAKEQ, {0, 1500, 3, 1});
  std::vector<float> block = Sine(997, 2000);
  for (size_t i = 0; i < block.size(); i += 7)
    block[i] += 0.25f;
  std::vector<float> in = block;
  eq->Process(block.data(), 1, 2000);
  for (size_t i = 0; i < block.size(); ++i)
    ASSERT_NEAR(block[i], in[i], 1e-6) << i;
}

TEST_F(KXALFilterEffects, LoShelfDefaultsCutFortyDecibelsLowAndPassHigh) {
  auto shelf = Make(EFFECT_LOSHELF, {0, 500, 1, 0.01});
  std::vector<float> low = Sine(30, 48000);
  shelf->Process(low.data(), 1, 48000);
  EXPECT_NEAR(20 * std::log10(Peak(low, 24000)), -40.0, 0.5);
  auto fresh = Make(EFFECT_LOSHELF, {0, 500, 1, 0.01});
  std::vector<float> high = Sine(15000, 4800);
  fresh->Process(high.data(), 1, 4800);
  EXPECT_NEAR(Peak(high, 2400), 1.0, 0.02);
}

TEST_F(KXALFilterEffects, FrequencyWritesClampToTheRateAndSurviveFormatChanges) {
  auto lpf = Make(EFFECT_LPF2, {0, 500, 1.5});
  struct Case {
    double value;
    double stored;
  };
  for (Case c : {Case{30000, 21600}, Case{5, 10}, Case{kNaN, 10}, Case{1234, 1234}}) {
    lpf->SetParameter(1, c.value);
    EXPECT_EQ(AsFilter(lpf)->Frequency(), c.stored) << c.value;
  }
  lpf->SetParameter(1, 30000);
  lpf->OnFormatChanged({44100, 1});
  EXPECT_EQ(AsFilter(lpf)->Frequency(), 21600); // not clamped again until written
  lpf->SetParameter(1, 30000);
  EXPECT_EQ(AsFilter(lpf)->Frequency(), 0.45 * 44100);
}

TEST_F(KXALFilterEffects, StoredHighFrequencyStaysStableAtALowerRate) {
  // 21600 stored at 48000 Hz is above half of 32000 Hz: computed as it stands the
  // biquad's poles leave the unit circle and the output runs to infinity.
  for (AudioEffectKind kind : {EFFECT_LPF2, EFFECT_HPF2, EFFECT_PEAKEQ, EFFECT_LOSHELF, EFFECT_HISHELF}) {
    auto filter = Make(kind, {0, 21600, 1, 2});
    filter->OnFormatChanged({32000, 1});
    EXPECT_EQ(AsFilter(filter)->Frequency(), 21600);
    std::vector<float> block = Sine(440, 32000, 32000);
    block[0] = 1.0f;
    filter->Process(block.data(), 1, 32000);
    EXPECT_LT(Peak(block, 16000), 4.0) << kind;
  }
}

TEST_F(KXALFilterEffects, BypassedFilterKeepsItsStateAndContinues) {
  std::vector<float> input = Sine(3000, 64);
  auto bypassed = Make(EFFECT_HPF2, {1, 1500, 1.5});
  auto plain = Make(EFFECT_HPF2, {0, 1500, 1.5});
  std::vector<float> a = input, b = input;
  bypassed->Process(a.data(), 1, 32);
  plain->Process(b.data(), 1, 32);
  EXPECT_EQ(std::vector<float>(a.begin(), a.begin() + 32),
            std::vector<float>(input.begin(), input.begin() + 32));
  bypassed->SetParameter(0, 0);
  bypassed->Process(a.data() + 32, 1, 32);
  plain->Process(b.data() + 32, 1, 32);
  EXPECT_EQ(std::vector<float>(a.begin() + 32, a.end()), std::vector<float>(b.begin() + 32, b.end()));
}

TEST_F(KXALFilterEffects, EQRunsBandsInOrderAndBypassReturnsItsInput) {
  double eqParams[] = {0};
  auto effect = AudioEffect_Create(EFFECT_EQ, eqParams, kFormat);
  auto* eq = static_cast<EQEffect*>(effect.get());
  std::vector<float> block = Sine(100, 256);
  std::vector<float> in = block;
  eq->Process(block.data(), 1, 256); // no bands: unchanged
  EXPECT_EQ(block, in);

  auto band = Make(EFFECT_LOSHELF, {0, 500, 1, 0.01});
  auto twin = Make(EFFECT_LOSHELF, {0, 500, 1, 0.01});
  ASSERT_TRUE(eq->SetBand(3, band));
  std::vector<float> expected = in;
  twin->Process(expected.data(), 1, 256);
  eq->Process(block.data(), 1, 256);
  EXPECT_EQ(block, expected);

  // Bypassed: exactly the input, while the band keeps filtering into the discard.
  eq->SetParameter(0, 1);
  block = in;
  eq->Process(block.data(), 1, 256);
  EXPECT_EQ(block, in);
  expected = in;
  twin->Process(expected.data(), 1, 256);
  eq->SetParameter(0, 0);
  std::vector<float> next = in, twinNext = in;
  eq->Process(next.data(), 1, 256);
  twin->Process(twinNext.data(), 1, 256);
  EXPECT_EQ(next, twinNext);

  band.reset(); // a freed band is skipped
  block = in;
  eq->Process(block.data(), 1, 256);
  EXPECT_EQ(block, in);
}

TEST_F(KXALFilterEffects, EQRefusesBandsOutOfRangeAndEQsAsBands) {
  double eqParams[] = {0};
  auto outer = AudioEffect_Create(EFFECT_EQ, eqParams, kFormat);
  auto inner = AudioEffect_Create(EFFECT_EQ, eqParams, kFormat);
  auto* eq = static_cast<EQEffect*>(outer.get());
  auto peak = Make(EFFECT_PEAKEQ, {0, 1000, 1, 4});
  EXPECT_FALSE(eq->SetBand(-1, peak));
  EXPECT_FALSE(eq->SetBand(8, peak));
  EXPECT_FALSE(eq->SetBand(0, inner));
  EXPECT_FALSE(eq->SetBand(0, outer)); // itself: would recurse on the render thread
  std::vector<float> block = Sine(1000, 64), in = block;
  eq->Process(block.data(), 1, 64);
  EXPECT_EQ(block, in); // nothing was bound
  EXPECT_TRUE(eq->SetBand(7, peak));
}
