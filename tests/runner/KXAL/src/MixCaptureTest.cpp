// The mix capture's double buffer: empty before any block, a held block stays put while
// the mixer writes on, and the newest block becomes readable after the release.
#include "KXAL/src/MixCapture.h"
#include "support/KXALFixture.h"

using KXALMixCapture = KXALFixture;

TEST_F(KXALMixCapture, AReaderKeepsItsBlockUntilItReleases) {
  MixCapture capture;
  const AudioBuffer& empty = capture.AcquireRead();
  EXPECT_EQ(empty.Channels(), 0);
  EXPECT_EQ(empty.Frames(), 0);
  capture.ReleaseRead();

  const float a[4] = {1, 2, 3, 4}, b[2] = {5, 6}, c[6] = {7, 8, 9, 10, 11, 12};
  capture.Write(a, 2, 2);
  const AudioBuffer& held = capture.AcquireRead();
  capture.Write(b, 1, 2);
  capture.Write(c, 2, 3);
  EXPECT_EQ(held.Channels(), 2);
  EXPECT_EQ(held.Frames(), 2);
  EXPECT_EQ(held.Get(1, 1), 4.0f);
  EXPECT_EQ(&capture.AcquireRead(), &held); // still the same block
  capture.ReleaseRead();

  capture.Write(b, 1, 2);
  const AudioBuffer& newest = capture.AcquireRead();
  EXPECT_EQ(newest.Channels(), 1);
  EXPECT_EQ(newest.Get(0, 1), 6.0f);
  capture.ReleaseRead();
}
