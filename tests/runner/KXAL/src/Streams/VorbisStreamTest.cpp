// Ogg Vorbis streams over the encoder tool's fixtures (0.25 s tones: mono 1 kHz at
// 44100 Hz, stereo 440 Hz at 22050 Hz): whole-sound decode, loops with markers, seeks,
// files through the library's file access, and refused data with its texts.
#include <cmath>
#include <limits>

#include "KXAL/src/Audio_Platform.h"
#include "KXAL/src/Audio_Tables.h"
#include "KXAL/src/KXOpenAL/AL.h"
#include "KXAL/src/Streams/VorbisStream.h"
#include "platform/TempFolder.h"
#include "support/KXALFixture.h"

namespace {

std::string Fixture(const char* name) { return testfiles::ReadFile(std::string(OGG_FIXTURE_DIR) + "/" + name); }

int16_t Sample(const DecodedChunk& chunk, int64_t index) {
  int16_t value;
  std::memcpy(&value, chunk.data + 2 * index, 2);
  return value;
}

} // namespace

class KXALVorbis : public KXALFixture {
protected:
  void SetUp() override {
    KXALFixture::SetUp();
    AudioContext_Create();
    AudioContext_Start();
    m_mono = Fixture("tone_mono.ogg");
    m_stereo = Fixture("tone_stereo.ogg");
    ASSERT_GT(m_mono.size(), 100u);
  }
  std::string m_mono, m_stereo;
  uint8_t m_memory[16384] = {};
};

TEST_F(KXALVorbis, WholeSoundKeepsTheTonesLevel) {
  std::optional<DecodedChunk> chunk = DecodeVorbisMemory(m_mono.data(), int64_t(m_mono.size()));
  ASSERT_TRUE(chunk);
  EXPECT_EQ(chunk->format, int32_t(AL_FORMAT_MONO16));
  EXPECT_EQ(chunk->frequency, 44100);
  EXPECT_EQ(chunk->filled, 2 * 11025);
  EXPECT_EQ(chunk->Remaining(), 0);
  double sum = 0;
  for (int64_t i = 1000; i < 10000; ++i) sum += double(Sample(*chunk, i)) * Sample(*chunk, i);
  const double rms = std::sqrt(sum / 9000) / 32768;
  EXPECT_NEAR(rms, 0.5 / std::sqrt(2.0), 0.02 * 0.5 / std::sqrt(2.0));
  EXPECT_TRUE(logs.empty());
  Audio_Free(chunk->data);

  AudioStreamInfo info;
  ASSERT_TRUE(VorbisMemory_GetInfo(m_stereo.data(), int64_t(m_stereo.size()), info));
  EXPECT_EQ(info.frequency, 22050);
  EXPECT_EQ(info.channels, 2);
  EXPECT_DOUBLE_EQ(info.duration, 5512.0 / 22050);
}

TEST_F(KXALVorbis, LoopEndInsideAChunkWrapsWithTwoMarkers) {
  std::optional<DecodedChunk> whole = DecodeVorbisMemory(m_mono.data(), int64_t(m_mono.size()));
  ASSERT_TRUE(whole);
  VorbisMemoryStream stream(m_mono.data(), int64_t(m_mono.size()));
  stream.Open();
  ASSERT_EQ(stream.state, kStreamReady) << stream.errorText;
  stream.SetLooping(true);
  stream.SetLoopEnd(3000.5 / 44100);
  stream.SetLoopStart(1000.5 / 44100);
  stream.Seek(2500.5 / 44100);
  ASSERT_EQ(stream.position, 2500);
  DecodedChunk chunk(m_memory, 2000, 3); // 1000 frames
  stream.Decode(chunk);
  EXPECT_EQ(chunk.filled, 2000);
  EXPECT_EQ(chunk.frameMap, (std::vector<std::pair<int64_t, int64_t>>{{0, 2500}, {500, 1000}}));
  EXPECT_EQ(stream.position, 1500);
  // The loop's end then its start, as in the whole sound (seeks may differ by a step).
  int worst = 0;
  for (int64_t i = 0; i < 1000; ++i)
    worst = std::max(worst, std::abs(Sample(chunk, i) - Sample(*whole, i < 500 ? 2500 + i : 1000 + i - 500)));
  EXPECT_LE(worst, 64);
  Audio_Free(whole->data);
}

TEST_F(KXALVorbis, FileStreamEndsAndSeeksBack) {
  files["music/tone.ogg"] = m_stereo;
  VorbisFileStream stream("music/tone.ogg");
  stream.Open();
  ASSERT_EQ(stream.state, kStreamReady) << stream.errorText;
  EXPECT_EQ(stream.totalFrames, 5512);
  EXPECT_EQ(stream.loopEnd, 5512);
  EXPECT_GT(stream.sourceSize, 0);
  DecodedChunk chunk(m_memory, sizeof m_memory, 1);
  int64_t decoded = 0;
  while (stream.state == kStreamReady) {
    chunk.Reset();
    stream.Decode(chunk);
    decoded += chunk.filled;
    EXPECT_EQ(chunk.format, int32_t(AL_FORMAT_STEREO16));
  }
  EXPECT_EQ(stream.state, kStreamEnded);
  EXPECT_EQ(decoded, 5512 * 4);
  // Past the end lands on it; back before it makes the stream ready again.
  stream.Seek(std::numeric_limits<double>::infinity());
  EXPECT_EQ(stream.state, kStreamEnded);
  stream.Seek(0.1);
  EXPECT_EQ(stream.state, kStreamReady);
  EXPECT_EQ(stream.position, 2205);
  stream.Seek(-1.0);
  EXPECT_EQ(stream.position, 0);
  stream.Close();
  EXPECT_EQ(stream.state, kStreamClosed);

  AudioStreamInfo info;
  ASSERT_TRUE(VorbisFile_GetInfo("music/tone.ogg", info));
  EXPECT_EQ(info.channels, 2);
  EXPECT_TRUE(logs.empty());
}

TEST_F(KXALVorbis, RefusedDataFailsWithTheDecodersText) {
  const std::string garbage(4000, 'x');
  VorbisMemoryStream bad(garbage.data(), int64_t(garbage.size()));
  bad.Open();
  EXPECT_EQ(bad.state, kStreamFailed);
  EXPECT_EQ(bad.errorText, "Bitstream/page/packet is not Vorbis data.\n");
  EXPECT_FALSE(DecodeVorbisMemory(garbage.data(), int64_t(garbage.size())));

  // Cut inside the headers: the decoder refuses.
  const std::string headersOnly = m_mono.substr(0, 60);
  VorbisMemoryStream cut(headersOnly.data(), int64_t(headersOnly.size()));
  cut.Open();
  EXPECT_EQ(cut.state, kStreamFailed);

  files["x.ogg"] = garbage;
  VorbisFileStream file("x.ogg");
  file.Open();
  EXPECT_EQ(file.errorText, "Bitstream/page/packet is not Vorbis data.\n");
  VorbisFileStream missing("none.ogg");
  missing.Open();
  EXPECT_EQ(missing.errorText, "Failed to open file stream\n");
  AudioStreamInfo info;
  EXPECT_FALSE(VorbisFile_GetInfo("x.ogg", info));
  EXPECT_FALSE(VorbisFile_GetInfo("none.ogg", info));
  EXPECT_EQ(logs, (std::vector<LogLine>{{2, "Bitstream/page/packet is not Vorbis data.\n"},
                                        {2, "Error: Failed to open file stream: Bitstream/page/packet is not Vorbis data.\n\n"},
                                        {2, "Error: Failed to open file stream\n"}}));
  EXPECT_STREQ(VorbisErrorText(-3), "There was an interruption in the data (one of: garbage between pages, loss of sync followed by recapture, or a corrupt page)\n");
  EXPECT_STREQ(VorbisErrorText(-138), "Bitstream is not seekable.\n");
  EXPECT_STREQ(VorbisErrorText(-4), "Unknown error code.\n");
}
