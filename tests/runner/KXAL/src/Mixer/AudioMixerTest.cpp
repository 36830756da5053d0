// Buses: the new mixer's main bus, ids, parameter rules, slots, the bus mix (bypass is
// heard dry, a bus without emitters is not processed), effects living on in slots after
// their destruction, and a destroyed bus letting go of its emitters and sources.
#include <cmath>
#include <limits>

#include "KXAL/src/Audio_Tables.h"
#include "support/KXALMixFixture.h"

using KXALBus = KXALMixFixture;

namespace {
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Fills the bus's mix (stereo) with `value` after a resize of every mix to `frames`.
void Fill(AudioBus& bus, float value, int32_t frames) {
  for (int32_t f = 0; f < frames; ++f)
    for (int32_t c = 0; c < 2; ++c) bus.mix.Set(c, f, value);
}
} // namespace

TEST_F(KXALBus, ANewMixerHasOnlyTheMainBusAndBusIdsCount) {
  AudioBus& main = m_mixer->MainBus();
  EXPECT_EQ(main.Id(), 0);
  EXPECT_EQ(main.GetGain(), 1.0);
  EXPECT_EQ(main.GetBypass(), 0);
  for (int32_t i = 0; i < kBusSlots; ++i) EXPECT_EQ(main.GetSlot(i), nullptr);
  EXPECT_EQ(m_mixer->BusCount(), 0u);
  EXPECT_EQ(m_mixer->CreateBus(), 1);
  EXPECT_EQ(m_mixer->CreateBus(), 2);
  EXPECT_EQ(m_mixer->FindBus(0), &main);
  EXPECT_EQ(m_mixer->FindBus(2)->Id(), 2);
  EXPECT_EQ(m_mixer->FindBus(3), nullptr);
}

TEST_F(KXALBus, ParametersFollowTheirRules) {
  AudioBus& bus = *m_mixer->FindBus(m_mixer->CreateBus());
  struct Case {
    double gainIn, gainOut, bypassIn;
    int32_t bypassOut;
  };
  const Case cases[] = {{-3, 0, 0.5, 1}, {kNaN, 0, kNaN, 1}, {1e9, 1e9, 0, 0}, {0.25, 0.25, -2, 1}};
  for (const Case& c : cases) {
    bus.SetGain(c.gainIn);
    bus.SetBypass(c.bypassIn);
    EXPECT_EQ(bus.GetGain(), c.gainOut) << c.gainIn;
    EXPECT_EQ(bus.GetBypass(), c.bypassOut) << c.bypassIn;
  }
}

TEST_F(KXALBus, SlotsBeyondSevenAreIgnored) {
  const double params[] = {0, 0.5};
  std::shared_ptr<AudioEffect> effect = m_mixer->FindEffect(m_mixer->CreateEffect(EFFECT_GAIN, params));
  AudioBus& main = m_mixer->MainBus();
  main.SetSlot(8, effect);
  main.SetSlot(-1, effect);
  EXPECT_EQ(main.GetSlot(8), nullptr);
  EXPECT_EQ(effect.use_count(), 2); // the map's share and this one
  main.SetSlot(7, effect);
  EXPECT_EQ(main.GetSlot(7), effect);
  main.SetSlot(7, nullptr);
  EXPECT_EQ(main.GetSlot(7), nullptr);
  EXPECT_EQ(m_mixer->CreateEffect(99, params), -1);
}

TEST_F(KXALBus, ABypassedBusWithAReverbIsHeardDryAtFullGain) {
  const double reverb[] = {0, 0.7, 0.5, 1.0};
  AudioBus& main = m_mixer->MainBus();
  main.SetSlot(0, m_mixer->FindEffect(m_mixer->CreateEffect(EFFECT_REVERB1, reverb)));
  main.SetGain(0.5);
  main.SetBypass(1);
  m_mixer->Resize(1, 2, 64);
  Fill(main, 0.25f, 64);
  std::vector<float> out(128, 1.0f);
  m_mixer->MixBuses(out.data(), 2, 64);
  EXPECT_EQ(out, std::vector<float>(128, 1.25f)); // added into the output as it was
}

TEST_F(KXALBus, BusesRunTheirEffectsOnlyWithEmittersAndAllSumIntoTheMain) {
  AudioBus& quiet = *m_mixer->FindBus(m_mixer->CreateBus());
  AudioBus& heard = *m_mixer->FindBus(m_mixer->CreateBus());
  quiet.SetGain(0.5);
  heard.SetGain(0.5);
  AudioEmitter emitter;
  heard.emitters.push_back(&emitter);
  m_mixer->Resize(1, 2, 4);
  Fill(quiet, 0.25f, 4);
  Fill(heard, 0.5f, 4);
  Fill(m_mixer->MainBus(), 0.125f, 4);
  std::vector<float> out(8, 0.0f);
  m_mixer->MixBuses(out.data(), 2, 4);
  for (float v : out) EXPECT_FLOAT_EQ(v, 0.25f + 0.25f + 0.125f);
}

TEST_F(KXALBus, ADestroyedEffectRunsOnInItsSlotUntilCleared) {
  const double half[] = {0, 0.5};
  const int32_t handle = m_mixer->CreateEffect(EFFECT_GAIN, half);
  AudioBus& main = m_mixer->MainBus();
  main.SetSlot(0, m_mixer->FindEffect(handle));
  m_mixer->DestroyEffect(handle);
  EXPECT_EQ(m_mixer->FindEffect(handle), nullptr);
  m_mixer->Resize(1, 2, 4);
  Fill(main, 1.0f, 4);
  std::vector<float> out(8, 0.0f);
  m_mixer->MixBuses(out.data(), 2, 4);
  for (float v : out) EXPECT_NEAR(v, 0.5f, 1e-6);
  main.SetSlot(0, nullptr);
  m_mixer->Resize(1, 2, 4);
  Fill(main, 1.0f, 4);
  out.assign(8, 0.0f);
  m_mixer->MixBuses(out.data(), 2, 4);
  for (float v : out) EXPECT_NEAR(v, 1.0f, 1e-6);
}

TEST_F(KXALBus, ADestroyedBusHandsItsEmittersAndSourcesToTheMainBus) {
  AudioBus* bus = m_mixer->FindBus(m_mixer->CreateBus());
  AudioEmitter first, second;
  bus->emitters = {&first, &second};
  const uint32_t source = PlaySource(NewBuffer(AL_FORMAT_MONO16, std::vector<int16_t>(64, 16384)));
  kxalSourcep(source, AL_BUS_KX, bus);
  m_mixer->DestroyBus(&m_mixer->MainBus()); // the main bus cannot go
  EXPECT_EQ(m_mixer->FindBus(0), &m_mixer->MainBus());
  m_mixer->DestroyBus(bus);
  EXPECT_EQ(m_mixer->FindBus(1), nullptr);
  EXPECT_EQ(m_mixer->MainBus().emitters, (std::vector<AudioEmitter*>{&first, &second}));
  EXPECT_EQ(Block(4), std::vector<float>(8, 0.5f)); // heard through the main bus
  EXPECT_EQ(ALSource_Find(source)->bus, &m_mixer->MainBus());
}

TEST_F(KXALBus, FormatChangesReachEffectsInSlotsAndInTheMap) {
  const double delay[] = {0, 0.5, 0, 1};
  const int32_t handle = m_mixer->CreateEffect(EFFECT_DELAY, delay);
  m_mixer->MainBus().SetSlot(0, m_mixer->FindEffect(handle));
  m_mixer->DestroyEffect(handle);
  m_mixer->NotifyEffects({48000, 8});
  // An impulse on all 8 channels comes out 24001 frames later on each: the delay line
  // followed the new channel count although only the slot still holds the effect.
  m_mixer->Resize(1, 8, 24002);
  AudioBus& main = m_mixer->MainBus();
  for (int32_t c = 0; c < 8; ++c) main.mix.Set(c, 0, 1.0f);
  std::vector<float> out(size_t(8) * 24002, 0.0f);
  m_mixer->MixBuses(out.data(), 8, 24002);
  for (int32_t c = 0; c < 8; ++c) EXPECT_NEAR(out[size_t(8) * 24001 + size_t(c)], 1.0f, 1e-6) << c;
}
