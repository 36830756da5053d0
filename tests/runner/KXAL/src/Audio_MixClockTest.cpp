// The mix clock waits on the fake clock through the host's sleep; change signals fold
// into one; the first-device flag only ever falls.
#include "KXAL/src/Audio_MixClock.h"
#include "support/KXALFixture.h"

using KXALMixClock = KXALFixture;

namespace {
constexpr int64_t kMs = 1000000;
}

TEST_F(KXALMixClock, WaitFramesCountsFromTheBaseAndCarriesTheFraction) {
  ASSERT_EQ(KXAL_SetThreadFunctions(&kFakeSleep), KXAL_OK);
  now = 1000 * kMs;
  MixClock_Mark(990 * kMs, 480, 48000); // a block shorter than a second: the base is the time
  EXPECT_EQ(MixClock_WaitFrames(480, 48000), 0);
  EXPECT_EQ(sleeps, 0);
  EXPECT_LT(MixClock_CarriedFraction(), 1.0);
  EXPECT_EQ(MixClock_WaitFrames(960, 48000), 0);
  EXPECT_EQ(now, 1010 * kMs);

  // A fraction of a frame is carried into the next wait.
  MixClock_Mark(now, 0, 48000);
  now += 31250; // 1.5 frames
  EXPECT_EQ(MixClock_WaitFrames(1, 48000), 0);
  EXPECT_NEAR(MixClock_CarriedFraction(), 0.5, 1e-6);
  MixClock_Mark(now, 0, 48000);
  now += 10417; // half a frame more makes the one frame
  EXPECT_EQ(MixClock_WaitFrames(1, 48000), 0);
  EXPECT_EQ(sleeps, 10);

  // Whole seconds of a long block move the base.
  MixClock_Mark(now, 96000, 48000);
  const int sleepsBefore = sleeps;
  EXPECT_EQ(MixClock_WaitFrames(0, 48000), 0);
  EXPECT_EQ(sleeps - sleepsBefore, 2000);
}

TEST_F(KXALMixClock, ChangeSignalsFoldIntoOneTake) {
  EXPECT_TRUE(AudioDevice_IsFirstDevice());
  EXPECT_FALSE(AudioDevice_TakeChange());
  AudioDevice_SignalChange();
  AudioDevice_SignalChange();
  EXPECT_TRUE(AudioDevice_TakeChange());
  EXPECT_FALSE(AudioDevice_TakeChange());
  EXPECT_FALSE(AudioDevice_IsFirstDevice());
  Runtime_Reset();
  EXPECT_TRUE(AudioDevice_IsFirstDevice());
}
