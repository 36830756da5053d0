// Storage only grows: the sizes the allocator sees, and the bounds of Get and Set.
#include "KXAL/src/AudioBuffer.h"
#include "support/KXALFixture.h"

using KXALAudioBuffer = KXALFixture;

TEST_F(KXALAudioBuffer, ZeroSizeIsOneChannelOneFrame) {
  AudioBuffer buffer;
  EXPECT_EQ(buffer.Data(), nullptr);
  buffer.Resize(0, 0);
  EXPECT_EQ(buffer.Channels(), 1);
  EXPECT_EQ(buffer.Frames(), 1);
  EXPECT_EQ(buffer.Get(0, 0), 0.0f);
  EXPECT_EQ(allocations, std::vector<size_t>{sizeof(float)});
}

TEST_F(KXALAudioBuffer, ShrinkingKeepsStorageAndGrowingAllocatesExactly) {
  AudioBuffer buffer;
  buffer.Resize(2, 512);
  buffer.Set(1, 300, 0.25f);
  EXPECT_EQ(buffer.Get(1, 300), 0.25f);
  buffer.Resize(2, 256);
  EXPECT_EQ(allocations.size(), 1u);
  EXPECT_EQ(buffer.Frames(), 256);
  EXPECT_EQ(buffer.Get(0, 300), 0.0f);
  buffer.Set(0, 300, 1.0f); // outside: nothing happens
  buffer.Set(2, 0, 1.0f);
  EXPECT_EQ(buffer.Get(2, 0), 0.0f);

  buffer.Set(1, 255, 0.5f);
  buffer.Resize(2, 256); // same size: cleared, nothing allocated
  EXPECT_EQ(buffer.Get(1, 255), 0.0f);
  EXPECT_EQ(allocations.size(), 1u);

  buffer.Resize(4, 128); // more channels than the storage: new storage of 512 samples
  EXPECT_EQ(allocations, (std::vector<size_t>{2 * 512 * sizeof(float), 512 * sizeof(float)}));
  EXPECT_EQ(frees, 1);
  EXPECT_EQ(buffer.StorageChannels(), 4);
  EXPECT_EQ(buffer.StorageFrames(), 128);
  buffer.Set(3, 127, 2.0f);
  EXPECT_EQ(buffer.Data()[3 + 127 * 4], 2.0f);
}

TEST_F(KXALAudioBuffer, DestructionFreesThroughTheAllocator) {
  { AudioBuffer().Resize(2, 2); }
  { AudioBuffer unused; }
  EXPECT_EQ(frees, 1);
}
