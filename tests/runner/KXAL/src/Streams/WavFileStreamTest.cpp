// WAV streams over the fixture's in-memory files: header checks, decoding that stops
// at the end of the data chunk, loops with their markers, seeks and hostile seconds,
// the information query and the in-memory loader.
#include <cmath>
#include <limits>

#include "KXAL/src/Audio_Tables.h"
#include "KXAL/src/KXOpenAL/AL.h"
#include "KXAL/src/KXOpenAL/ALBuffer.h"
#include "KXAL/src/KXOpenAL/ALCcontext.h"
#include "KXAL/src/Streams/CompressedAudioStream.h"
#include "support/KXALFixture.h"

namespace {

std::string Le(uint32_t value, int bytes) {
  std::string out;
  for (int i = 0; i < bytes; ++i) out += char((value >> (8 * i)) & 0xFF);
  return out;
}

std::string Chunk(const std::string& id, const std::string& body, bool pad = true) {
  return id + Le(uint32_t(body.size()), 4) + body + (pad && body.size() % 2 ? std::string(1, '\0') : "");
}

std::string Fmt(uint16_t channels, uint32_t rate, uint16_t bits, uint16_t tag = 1, std::string extra = "") {
  const uint32_t align = channels * bits / 8;
  return Chunk("fmt ", Le(tag, 2) + Le(channels, 2) + Le(rate, 4) + Le(rate * align, 4) + Le(align, 2) + Le(bits, 2) + extra);
}

std::string Riff(const std::string& chunks) { return "RIFF" + Le(uint32_t(chunks.size() + 4), 4) + "WAVE" + chunks; }

// `frames` 16-bit frames whose every sample holds its frame number.
std::string Ramp16(int frames, int channels) {
  std::string out;
  for (int f = 0; f < frames; ++f)
    for (int c = 0; c < channels; ++c) out += Le(uint16_t(f), 2);
  return out;
}

} // namespace

class KXALWavStream : public KXALFixture {
protected:
  void SetUp() override {
    KXALFixture::SetUp();
    AudioContext_Create();
    AudioContext_Start();
  }
  // Opens a stream over the file content.
  std::unique_ptr<WavFileStream> OpenWav(const std::string& content) {
    files["s.wav"] = content;
    auto stream = std::make_unique<WavFileStream>("s.wav");
    stream->Open();
    return stream;
  }
  // Frame numbers of a decoded 16-bit chunk (first channel).
  static std::vector<int> Frames(const DecodedChunk& chunk, int channels) {
    std::vector<int> out;
    for (int64_t at = 0; at < chunk.filled; at += 2 * channels)
      out.push_back(chunk.data[at] | chunk.data[at + 1] << 8);
    return out;
  }
  uint8_t m_memory[4096] = {};
};

TEST_F(KXALWavStream, StereoDecodesUpToTheEndOfTheDataChunk) {
  // A LIST chunk after the data must never play, nor be reached by a seek.
  auto stream = OpenWav(Riff(Fmt(2, 44100, 16) + Chunk("data", Ramp16(10, 2)) + Chunk("LIST", "INFOnoise!")));
  ASSERT_EQ(stream->state, kStreamReady) << stream->errorText;
  EXPECT_EQ(stream->frequency, 44100);
  EXPECT_EQ(stream->channels, 2);
  EXPECT_EQ(stream->totalFrames, 10);
  EXPECT_EQ(stream->loopEnd, 10);
  EXPECT_DOUBLE_EQ(stream->duration, 10.0 / 44100);
  EXPECT_EQ(stream->Header().blockAlign, 4);

  DecodedChunk chunk(m_memory, sizeof m_memory, 7);
  stream->Decode(chunk);
  EXPECT_EQ(chunk.format, int32_t(AL_FORMAT_STEREO16));
  EXPECT_EQ(chunk.frequency, 44100);
  EXPECT_EQ(chunk.filled, 40);
  EXPECT_EQ(Frames(chunk, 2), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
  EXPECT_EQ(chunk.frameMap, (std::vector<std::pair<int64_t, int64_t>>{{0, 0}}));
  EXPECT_EQ(stream->state, kStreamEnded);

  // Seeking past the data stays at its end; seeking back makes the stream ready.
  chunk.Reset();
  stream->Seek(1.0);
  EXPECT_EQ(stream->position, 10);
  EXPECT_EQ(stream->state, kStreamEnded);
  stream->Seek(8.5 / 44100);
  EXPECT_EQ(stream->state, kStreamReady);
  stream->Decode(chunk);
  EXPECT_EQ(Frames(chunk, 2), (std::vector<int>{8, 9}));
  EXPECT_EQ(chunk.frameMap, (std::vector<std::pair<int64_t, int64_t>>{{0, 8}}));
}

TEST_F(KXALWavStream, AFileCutInsideAFrameEndsAfterTheLastWholeFrame) {
  auto stream = OpenWav(Riff(Fmt(2, 44100, 16)) + "data" + Le(40, 4) + Ramp16(4, 2) + "\x05\x00\x05");
  ASSERT_EQ(stream->totalFrames, 10);
  DecodedChunk chunk(m_memory, sizeof m_memory, 7);
  stream->Decode(chunk);
  EXPECT_EQ(Frames(chunk, 2), (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(stream->state, kStreamEnded);
}

TEST_F(KXALWavStream, LoopEndInsideAChunkWrapsWithTwoMarkers) {
  auto stream = OpenWav(Riff(Fmt(1, 11025, 16) + Chunk("data", Ramp16(10, 1))));
  stream->SetLooping(true);
  stream->SetLoopEnd(8.5 / 11025);
  EXPECT_EQ(stream->loopEnd, 8);
  stream->SetLoopStart(2.5 / 11025);
  EXPECT_EQ(stream->loopStart, 2);
  uint8_t small[14];
  DecodedChunk chunk(small, sizeof small, 1);
  stream->Seek(6.5 / 11025);
  stream->Decode(chunk);
  EXPECT_EQ(Frames(chunk, 1), (std::vector<int>{6, 7, 2, 3, 4, 5, 6}));
  EXPECT_EQ(chunk.frameMap, (std::vector<std::pair<int64_t, int64_t>>{{0, 6}, {2, 2}}));
  // The next chunk goes on from there and wraps again.
  uint8_t four[8];
  DecodedChunk next(four, sizeof four, 2);
  stream->Decode(next);
  EXPECT_EQ(Frames(next, 1), (std::vector<int>{7, 2, 3, 4}));
  EXPECT_EQ(next.frameMap, (std::vector<std::pair<int64_t, int64_t>>{{0, 7}, {1, 2}}));
  EXPECT_EQ(stream->state, kStreamReady);
}

TEST_F(KXALWavStream, LoopPointsAndHostileSeconds) {
  auto stream = OpenWav(Riff(Fmt(1, 11025, 8) + Chunk("data", std::string(100, '\x80'))));
  ASSERT_EQ(stream->totalFrames, 100);
  stream->SetLoopEnd(50.5 / 11025);
  stream->SetLoopEnd(0); // the end of the sound
  EXPECT_EQ(stream->loopEnd, 100);
  stream->SetLoopEnd(30.5 / 11025);
  EXPECT_DOUBLE_EQ(stream->SetLoopStart(40.5 / 11025), 40.5);
  EXPECT_EQ(stream->loopStart, 29); // one frame before the loop's end
  stream->SetLoopStart(1000.0);
  EXPECT_EQ(stream->loopStart, 99);
  stream->SetLoopStart(-3.0);
  EXPECT_EQ(stream->loopStart, 0);
  stream->SetLoopEnd(std::numeric_limits<double>::infinity());
  EXPECT_EQ(stream->loopEnd, 100);
  stream->SetLoopEnd(std::nan(""));
  EXPECT_EQ(stream->loopEnd, 100);

  // Seeks bounded to the data, whatever the seconds.
  for (double seconds : {std::numeric_limits<double>::infinity(), 1e300}) {
    stream->Seek(seconds);
    EXPECT_EQ(stream->position, 100) << seconds;
  }
  for (double seconds : {-std::numeric_limits<double>::infinity(), -5.0, std::nan("")}) {
    stream->Seek(10.5 / 11025);
    stream->Seek(seconds);
    EXPECT_EQ(stream->position, 0) << seconds;
  }
}

TEST_F(KXALWavStream, LongFormatAndOddChunksBeforeTheDataAreSkipped) {
  const std::string data = Ramp16(3, 1);
  for (const std::string& chunks : {Fmt(1, 22050, 16, 1, std::string(2, 'x')) + Chunk("junk", "odd") + Chunk("data", data),
                                    Chunk("data", data) + Fmt(1, 22050, 16)}) {
    auto stream = OpenWav(Riff(chunks));
    ASSERT_EQ(stream->state, kStreamReady) << stream->errorText;
    DecodedChunk chunk(m_memory, sizeof m_memory, 1);
    stream->Decode(chunk);
    EXPECT_EQ(Frames(chunk, 1), (std::vector<int>{0, 1, 2}));
  }
}

TEST_F(KXALWavStream, BadHeadersFailWithTheirMessage) {
  const std::string data = Chunk("data", Ramp16(2, 1));
  const std::pair<std::string, const char*> cases[] = {
    {"RIFF", "Failed to read RIFF header\n"},
    {"RIFX" + Le(4, 4) + "WAVE", "File is not of RIFF format\n"},
    {"RIFF" + Le(3, 4) + "WAVE", "RIFF chunk size is invalid\n"},
    {"RIFF" + Le(4, 4) + "AVI ", "File is not of WAV format\n"},
    {Riff("fmt " + Le(16, 4) + "short"), "Failed to read 'fmt' subchunk\n"},
    {Riff(Fmt(1, 44100, 16, 3) + data), "Invalid 'fmt' subchunk: Format is not uncompressed PCM\n"},
    {Riff(Fmt(3, 44100, 16) + data), "Invalid 'fmt' subchunk: Number of channels is not supported\n"},
    {Riff(Fmt(1, 96000, 16) + data), "Invalid 'fmt' subchunk: Sample rate is not supported\n"},
    {Riff(Fmt(1, 0, 16) + data), "Invalid 'fmt' subchunk: Sample rate is not supported\n"},
    {Riff(Fmt(1, 0x80000000u, 16) + data), "Invalid 'fmt' subchunk: Sample rate is not supported\n"},
    {Riff(Fmt(1, 44100, 24) + data), "Invalid 'fmt' subchunk: Bit depth is not supported\n"},
    {Riff(Chunk("fmt ", Le(1, 2) + Le(1, 2) + Le(44100, 4) + Le(1, 4) + Le(2, 2) + Le(16, 2)) + data),
     "Invalid 'fmt' subchunk: Byte rate is invalid\n"},
    {Riff(Chunk("fmt ", Le(1, 2) + Le(1, 2) + Le(44100, 4) + Le(88200, 4) + Le(4, 2) + Le(16, 2)) + data),
     "Invalid 'fmt' subchunk: Block align is invalid\n"},
    {Riff(data), "Failed to find 'fmt' subchunk\n"},
    {Riff(Fmt(1, 44100, 16)), "Failed to find 'data' subchunk\n"},
  };
  for (const auto& [content, message] : cases) {
    auto stream = OpenWav(content);
    EXPECT_EQ(stream->state, kStreamFailed) << message;
    EXPECT_EQ(stream->errorText, message);
    DecodedChunk chunk(m_memory, sizeof m_memory, 1);
    stream->Decode(chunk); // a failed stream decodes nothing
    EXPECT_EQ(chunk.filled, 0);
  }
  WavFileStream missing("missing.wav");
  missing.Open();
  EXPECT_EQ(missing.state, kStreamFailed);
  EXPECT_EQ(missing.errorText, "Failed to open file stream\n");
  EXPECT_TRUE(logs.empty()); // streams never log their failures themselves
}

TEST_F(KXALWavStream, InformationQueryLogsWhatItCannotRead) {
  files["a.wav"] = Riff(Fmt(2, 22050, 8) + Chunk("data", std::string(22050, '\0')));
  files["bad.wav"] = Riff(Fmt(1, 96000, 16));
  AudioStreamInfo info;
  ASSERT_TRUE(WavFile_GetInfo("a.wav", info));
  EXPECT_EQ(info.frequency, 22050);
  EXPECT_EQ(info.channels, 2);
  EXPECT_DOUBLE_EQ(info.duration, 0.5);
  EXPECT_FALSE(WavFile_GetInfo("bad.wav", info));
  EXPECT_FALSE(WavFile_GetInfo("none.wav", info));
  EXPECT_EQ(logs, (std::vector<LogLine>{
                    {2, "Error: Failed to open file stream: Invalid 'fmt' subchunk: Sample rate is not supported\n\n"},
                    {2, "Error: Failed to open file stream\n"}}));
}

TEST_F(KXALWavStream, ChunkFormatsFromChannelsAndSampleSize) {
  DecodedChunk chunk(nullptr, 0, -1);
  const std::tuple<int, int, int32_t> cases[] = {
    {1, 1, 0x1100}, {2, 2, 0x1103}, {1, 8, 0x10012}, {4, 4, 0x1206}, {8, 2, 0x1211}, {4, 8, -1}, {3, 2, -1}, {2, 3, -1},
  };
  for (const auto& [channels, bytes, format] : cases) {
    chunk.SetFormat(48000, channels, bytes);
    EXPECT_EQ(chunk.format, format) << channels << " " << bytes;
  }
  EXPECT_EQ(logs.size(), 3u);
  EXPECT_EQ(logs[0], (LogLine{2, "Error: Failed to set buffer format\n"}));
}

class KXALWavMemory : public KXALFixture {
protected:
  void SetUp() override {
    KXALFixture::SetUp();
    kxalcMakeContextCurrent(kxalcCreateContext(nullptr, nullptr));
  }
};

TEST_F(KXALWavMemory, LoadsIntoAnOwnedSampleBuffer) {
  // An odd-sized 8-bit data chunk with its pad byte, then a LIST chunk.
  std::string image = Riff(Fmt(1, 8000, 8, 1, "xy") + Chunk("LIST", "abc") + Chunk("data", "\x01\x02\x03") + Chunk("LIST", "z"));
  const uint32_t id = LoadWavFromMemory(image.data(), int64_t(image.size()));
  ASSERT_NE(id, 0u);
  image.assign(image.size(), '\0'); // the buffer keeps its own copy
  const ALbuffer* buffer = ALBuffer_Find(id);
  EXPECT_EQ(buffer->format, uint32_t(AL_FORMAT_MONO8));
  EXPECT_EQ(buffer->frequency, 8000);
  EXPECT_EQ(buffer->lengthFrames, 3u);
  EXPECT_EQ(std::string(static_cast<const char*>(buffer->data), 3), "\x01\x02\x03");

  const std::string stereo = Riff(Fmt(2, 44100, 16) + Chunk("data", Ramp16(4, 2)));
  EXPECT_EQ(ALBuffer_Find(LoadWavFromMemory(stereo.data(), int64_t(stereo.size())))->format, uint32_t(AL_FORMAT_STEREO16));
}

TEST_F(KXALWavMemory, RefusesImagesThatDoNotFit) {
  const std::string data = Chunk("data", "\x01\x02");
  const std::string refused[] = {
    "RIF",
    Riff(data),                                              // data before any format
    Riff(Fmt(1, 8000, 8) + "data" + Le(100, 4) + "\x01"),    // data runs past the image
    Riff(Fmt(1, 8000, 8) + "LIST" + Le(0xFFFFFFF0u, 4)),     // a skip past the image
    Riff(Chunk("fmt ", std::string(12, '\0')) + data),       // format chunk too short
    Riff(Fmt(1, 8000, 8, 2) + data),                         // not PCM
    Riff(Fmt(3, 8000, 8) + data),                            // channels
    Riff(Fmt(1, 8000, 24) + data),                           // bits
    Riff(Fmt(1, 0, 8) + data),                               // a rate of 0 divides
    Riff(Fmt(1, 0x80000001u, 8) + data),                     // a rate past an int
    Riff(Fmt(1, 8000, 8)),                                   // no data
  };
  for (const std::string& image : refused) EXPECT_EQ(LoadWavFromMemory(image.data(), int64_t(image.size())), 0u) << image.size();
  EXPECT_EQ(kxalGetError(), AL_NO_ERROR);
}
