// Fades on the fake library clock: jumps, timed moves, one list node per running fade,
// and owners that leave no node behind.
#include "KXAL/src/Audio_Tables.h"
#include "KXAL/src/GainFade.h"
#include "support/KXALFixture.h"

using KXALGainFade = KXALFixture;

namespace {
constexpr int64_t kMs = 1000000;
}

TEST_F(KXALGainFade, ZeroTimeJumpsWithoutANode) {
  GainFade fade(1.0f);
  for (int64_t ms : {0, -5}) {
    fade.SetTarget(0.5f, ms);
    EXPECT_EQ(fade.Current(), 0.5f);
    EXPECT_EQ(FadeList_Size(), 0);
  }
}

TEST_F(KXALGainFade, TimedFadeMovesLinearlyAndFinishesOnTheTick) {
  GainFade fade(1.0f);
  fade.SetTarget(0.0f, 1000);
  EXPECT_EQ(FadeList_Count(&fade), 1);
  now = 500 * kMs;
  FadeList_Update();
  EXPECT_NEAR(fade.Current(), 0.5f, 1e-6);
  EXPECT_EQ(FadeList_Count(&fade), 1);
  now = 1000 * kMs;
  EXPECT_FALSE(fade.Update());
  EXPECT_EQ(fade.Current(), 0.0f);
  FadeList_Update();
  EXPECT_EQ(FadeList_Size(), 0);
}

TEST_F(KXALGainFade, SecondTargetReplacesTheNodeAndStartsFromTheLastUpdate) {
  GainFade fade(1.0f);
  fade.SetTarget(0.0f, 1000);
  now = 250 * kMs;
  FadeList_Update(); // 0.75
  now = 400 * kMs;   // no update: the value stays at 0.75
  fade.SetTarget(1.0f, 100);
  EXPECT_EQ(FadeList_Size(), 1);
  now = 450 * kMs;
  FadeList_Update();
  EXPECT_NEAR(fade.Current(), 0.875f, 1e-6);
}

TEST_F(KXALGainFade, OwnersTakeTheirFadesOffTheList) {
  const int32_t index = Emitter_Create();
  GainFade other(1.0f);
  other.SetTarget(0.0f, 100);
  Emitter_Find(index)->gain.SetTarget(0.0f, 1000);
  EXPECT_EQ(FadeList_Size(), 2);
  Runtime_Reset(); // frees the emitter record
  EXPECT_EQ(FadeList_Size(), 0);
  other.SetTarget(0.0f, 100);
  {
    AudioSound sound;
    sound.gain.SetTarget(0.0f, 100);
    EXPECT_EQ(FadeList_Size(), 2);
  }
  EXPECT_EQ(FadeList_Count(&other), 1);
  EXPECT_EQ(FadeList_Size(), 1);
  FadeList_Remove(&other);
}
