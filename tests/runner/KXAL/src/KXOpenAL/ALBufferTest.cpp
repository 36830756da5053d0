// Sample buffers in the current context: ids, the checks of kxalBufferData in their
// order, owned data, and loop points from seconds with hostile values.
#include <cmath>
#include <limits>

#include "KXAL/src/Audio_Platform.h"
#include "KXAL/src/KXOpenAL/ALBuffer.h"
#include "KXAL/src/KXOpenAL/ALCcontext.h"
#include "support/KXALFixture.h"

class KXALBuffer : public KXALFixture {
protected:
  void SetUp() override {
    KXALFixture::SetUp();
    kxalcMakeContextCurrent(kxalcCreateContext(nullptr, nullptr));
  }
  // The fixture's reset frees the current context with its buffers.

  // A buffer of `frames` mono 16-bit frames at 44100 Hz.
  ALbuffer* Mono16(uint32_t frames) {
    uint32_t id = 0;
    kxalGenBuffers(1, &id);
    kxalBufferData(id, AL_FORMAT_MONO16, m_samples, int32_t(frames * 2), 44100);
    return ALBuffer_Find(id);
  }
  int16_t m_samples[44100] = {};
};

TEST_F(KXALBuffer, IdsCountUpAndAreNeverReused) {
  uint32_t ids[3] = {};
  kxalGenBuffers(3, ids);
  EXPECT_EQ(std::vector<uint32_t>(ids, ids + 3), (std::vector<uint32_t>{1, 2, 3}));
  kxalDeleteBuffers(1, &ids[2]);
  const uint32_t unknown[] = {99, 0};
  kxalDeleteBuffers(2, unknown);
  EXPECT_FALSE(kxalIsBuffer(3));
  EXPECT_FALSE(kxalIsBuffer(0));
  EXPECT_TRUE(kxalIsBuffer(2));
  kxalGenBuffers(1, ids);
  EXPECT_EQ(ids[0], 4u);
  kxalBufferName(4, "snd_100%");
  EXPECT_EQ(ALBuffer_Find(4)->name, "snd_100%");
  EXPECT_EQ(kxalGetError(), AL_NO_ERROR);
}

TEST_F(KXALBuffer, DataChecksRecordTheirErrorsAndLeaveTheBuffer) {
  uint32_t id = 0;
  kxalGenBuffers(1, &id);
  const std::tuple<uint32_t, uint32_t, int32_t, int32_t> cases[] = {
      {0, AL_FORMAT_MONO16, 4, AL_INVALID_VALUE},          // id 0
      {9, AL_FORMAT_MONO16, 4, AL_INVALID_VALUE},          // no such buffer
      {id, AL_FORMAT_MONO16, 0, AL_INVALID_VALUE},         // nothing to hold
      {id, AL_FORMAT_QUAD16, 8, AL_INVALID_ENUM},          // a format that takes no data
      {id, 0x1207, 8, AL_INVALID_ENUM},
      {id, AL_FORMAT_STEREO16, 1002, AL_INVALID_VALUE},    // not whole 4-byte frames
  };
  for (const auto& [bufferId, format, size, error] : cases) {
    kxalBufferData(bufferId, format, m_samples, size, 44100);
    EXPECT_EQ(kxalGetError(), error) << format << " " << size;
  }
  const ALbuffer* buffer = ALBuffer_Find(id);
  EXPECT_EQ(buffer->data, nullptr);
  EXPECT_EQ(buffer->lengthFrames, 0u);

  // Doubles are accepted (the mixer reports what it cannot mix).
  kxalBufferData(id, AL_FORMAT_MONO_DOUBLE_EXT, m_samples, 16, 44100);
  EXPECT_EQ(kxalGetError(), AL_NO_ERROR);
  EXPECT_EQ(buffer->lengthFrames, 2u);
}

TEST_F(KXALBuffer, DataSetsLengthAndWholeLoop) {
  const ALbuffer* buffer = Mono16(44100);
  EXPECT_EQ(buffer->lengthFrames, 44100u);
  EXPECT_EQ(buffer->loopStart, 0u);
  EXPECT_EQ(buffer->loopEnd, 44100u);
  EXPECT_EQ(buffer->LoopLength(), 44100u);
}

TEST_F(KXALBuffer, LoopPointsFromSeconds) {
  ALbuffer* buffer = Mono16(44100); // one second
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  constexpr double kInf = std::numeric_limits<double>::infinity();
  struct Case {
    double end, start;
    uint32_t loopEnd, loopStart;
  };
  const Case cases[] = {
      {0.5, 0.25, 22050, 11025},
      {0.0, 0.0, 44100, 0},        // an end of 0 s is the length
      {0.5, 2.0, 22050, 22049},    // a start past the end lands before it
      {-1.0, -1.0, 44100, 44099},  // negative values count as past the end
      {kNaN, kNaN, 44100, 0},      // NaN is no time at all
      {kInf, kInf, 44100, 44099},
      {-kInf, -kInf, 44100, 44099},
      {1e12, 1e12, 44100, 44099},  // past 2^32 frames
      {0.00003, 0.0, 1, 0},        // one frame: the end stays after the start
  };
  for (const Case& c : cases) {
    buffer->loopStart = 0;
    buffer->SetLoopEndSeconds(c.end);
    buffer->SetLoopStartSeconds(c.start);
    EXPECT_EQ(buffer->loopEnd, c.loopEnd) << c.end;
    EXPECT_EQ(buffer->loopStart, c.loopStart) << c.start;
  }
  // An end is never set at or before the start.
  buffer->loopStart = 30000;
  buffer->SetLoopEndSeconds(0.25);
  EXPECT_EQ(buffer->loopEnd, 30001u);
}

TEST_F(KXALBuffer, OwnedDataIsFreedThroughTheAllocator) {
  uint32_t ids[2] = {};
  kxalGenBuffers(2, ids);
  for (uint32_t id : ids) {
    kxalBufferData(id, AL_FORMAT_STEREO8, Audio_Alloc(64), 64, 22050);
    kxalBufferOwnData(id);
  }
  kxalDeleteBuffers(1, ids);
  EXPECT_EQ(frees, 1);
  Runtime_Reset(); // the context goes with its buffers
  EXPECT_EQ(frees, 2);
  EXPECT_EQ(kxalcGetCurrentContext(), nullptr);
}
