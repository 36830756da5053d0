// The mixing cycle checked sample by sample on a float or 16-bit device: exact copies at
// the device rate, delayed starts, gain ramps, loops (also a step far longer than the
// loop), queues, channel gains on 5.1, formats without a mixing function, the output
// conversion, ends and the catch-up of a re-opened device.
#include <cmath>
#include <cstdint>
#include <limits>

#include "KXAL/src/Audio_Tables.h"
#include "KXAL/src/Sources/PlaybackTracker.h"
#include "support/KXALMixFixture.h"

using KXALMixer = KXALMixFixture;

namespace {
std::vector<int16_t> Ramp16(int n, int scale) {
  std::vector<int16_t> samples;
  for (int i = 0; i < n; ++i) samples.push_back(int16_t(i * scale));
  return samples;
}
} // namespace

TEST_F(KXALMixer, Mono16AtTheDeviceRateCopiesItsSamplesScaledByTheGains) {
  const std::vector<int16_t> samples = {0, 1, -1, 12345, -32768, 32767, 300, -7};
  PlaySource(NewBuffer(AL_FORMAT_MONO16, samples), 0.5f);
  const std::vector<float> out = Block(6);
  for (int i = 0; i < 6; ++i)
    for (int c = 0; c < 2; ++c) EXPECT_EQ(out[size_t(2 * i + c)], samples[size_t(i)] * 0.000030517578f * 0.5f) << i;
}

TEST_F(KXALMixer, ASourcePlayedAfterABlockStartsInsideTheNext) {
  Block(480); // the last block was mixed at 1 s
  now += 5000000;
  const uint32_t source = PlaySource(NewBuffer(AL_FORMAT_MONO16, std::vector<int16_t>(2000, 16384)));
  const std::vector<float> out = Block(480);
  EXPECT_EQ(out[2 * 239], 0.0f);
  EXPECT_EQ(out[2 * 240], 0.5f);
  EXPECT_EQ(out[2 * 479 + 1], 0.5f);
  int32_t offset = 0;
  kxalGetSourcei(source, AL_SAMPLE_OFFSET, &offset);
  EXPECT_EQ(offset, 240); // it moved by the frames it covered
}

TEST_F(KXALMixer, GainChangesRampOverOneBlockButNotTheFirst) {
  const uint32_t source = PlaySource(NewBuffer(AL_FORMAT_MONO16, std::vector<int16_t>(100, 16384)));
  std::vector<float> out = Block(4);
  EXPECT_EQ(out, std::vector<float>(8, 0.5f)); // no ramp from silence in the first block
  kxalSourcef(source, AL_GAIN, 0.5f);
  out = Block(4);
  for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(out[size_t(2 * i)], 0.5f * (1.0f - 0.5f * float(i) / 4.0f)) << i;
  out = Block(4);
  EXPECT_EQ(out, std::vector<float>(8, 0.25f));
}

TEST_F(KXALMixer, LoopsContinueFromTheLoopStartInsideTheBlock) {
  const uint32_t buffer = NewBuffer(AL_FORMAT_MONO16, Ramp16(10, 1024));
  ALBuffer_Find(buffer)->loopStart = 4;
  const uint32_t source = PlaySource(buffer);
  kxalSourcei(source, AL_LOOPING, 1);
  const std::vector<float> out = Block(16);
  const int expected[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 4, 5, 6, 7, 8, 9};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(out[size_t(2 * i)], expected[i] * 1024 / 32768.0f) << i;
  int32_t offset = 0;
  kxalGetSourcei(source, AL_SAMPLE_OFFSET, &offset);
  EXPECT_EQ(offset, 4); // 16 frames on: the loop wrapped once more
  EXPECT_EQ(State(source), int32_t(AL_PLAYING));
}

TEST_F(KXALMixer, AStepLongerThanTheLoopWrapsByTheModulo) {
  // A 1-frame loop at pitch 256: each frame moves 256 frames, far past the loop end and
  // the buffer; reading and advancing stay on the loop's one frame.
  const uint32_t buffer = NewBuffer(AL_FORMAT_MONO16, std::vector<int16_t>{1000, 2000, 3000, 4000});
  ALBuffer_Find(buffer)->loopStart = 1;
  ALBuffer_Find(buffer)->loopEnd = 2;
  const uint32_t source = PlaySource(buffer);
  kxalSourcei(source, AL_LOOPING, 1);
  kxalSourcef(source, AL_PITCH, 256.0f);
  const std::vector<float> out = Block(8);
  EXPECT_EQ(out[0], 1000 / 32768.0f);
  for (int i = 1; i < 8; ++i) EXPECT_EQ(out[size_t(2 * i)], 2000 / 32768.0f) << i;
  int32_t offset = 0;
  kxalGetSourcei(source, AL_SAMPLE_OFFSET, &offset);
  EXPECT_EQ(offset, 1);
  EXPECT_EQ(State(source), int32_t(AL_PLAYING));
}

TEST_F(KXALMixer, TheStepIsHeldInSixtyFourBits) {
  // Doppler ~686 x pitch 256 x 192 kHz on 8 kHz: far beyond int32.
  const float expected = 686.0f * 256.0f * 192000.0f / 8000.0f * 16384.0f;
  EXPECT_EQ(Mixer_Step(686.0f, 256.0f, 192000, 8000), int64_t(expected));
  EXPECT_GT(Mixer_Step(686.0f, 256.0f, 192000, 8000), int64_t(INT32_MAX));
  EXPECT_EQ(Mixer_Step(1.0f, 1.0f, 44100, 48000), int64_t(1.0f * 44100.0f / 48000.0f * 16384.0f));
  EXPECT_EQ(Mixer_Step(std::numeric_limits<float>::quiet_NaN(), 1.0f, 48000, 48000), 0);
  EXPECT_EQ(Mixer_Step(1.0f, 1.0f, 48000, 0), 0);
}

TEST_F(KXALMixer, ResamplingInterpolatesBetweenFrames) {
  // 24 kHz on 48 kHz: every other output frame lies halfway.
  PlaySource(NewBuffer(AL_FORMAT_MONO16, std::vector<int16_t>{0, 8192, 16384, 0}, 24000));
  const std::vector<float> out = Block(6);
  const float expected[6] = {0, 0.125f, 0.25f, 0.375f, 0.5f, 0.25f};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(out[size_t(2 * i)], expected[i]) << i;
}

TEST_F(KXALMixer, AQueueOfTwoBuffersPlaysAcrossTheBoundary) {
  const uint32_t buffers[2] = {NewBuffer(AL_FORMAT_MONO16, Ramp16(10, 100)),
                               NewBuffer(AL_FORMAT_MONO16, std::vector<int16_t>(10, 5000))};
  uint32_t source = 0;
  kxalGenSources(1, &source);
  kxalSourcei(source, AL_SOURCE_TYPE, int32_t(AL_STREAMING));
  kxalSourceQueueBuffers(source, 2, buffers);
  kxalSourcei(source, AL_NO_SPATIALISATION_KX, 1);
  kxalSourcePlay(source);
  const std::vector<float> out = Block(15);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(out[size_t(2 * i)], i * 100 / 32768.0f) << i;
  for (int i = 10; i < 15; ++i) EXPECT_EQ(out[size_t(2 * i)], 5000 / 32768.0f) << i;
  int32_t queued = 0;
  kxalGetSourcei(source, AL_BUFFERS_QUEUED, &queued);
  EXPECT_EQ(queued, 1); // the first was processed and unqueued in this block
  Block(15);
  EXPECT_EQ(State(source), int32_t(AL_STOPPED));
}

TEST_F(KXALMixer, StereoOnFivePointOneFeedsSidesFullyAndTheCentreFromBoth) {
  UseFormat(AL_FORMAT_51CHN32);
  PlaySource(NewBuffer(AL_FORMAT_STEREO_FLOAT32, std::vector<float>{1.0f, 0.5f, 1.0f, 0.5f, 1.0f, 0.5f}));
  const std::vector<float> out = Block(2);
  // Device order: front-left, front-right, front-center, lfe, back-left, back-right.
  const float expected[6] = {1.0f, 0.5f, 0.707f * 1.0f + 0.707f * 0.5f, 0.0f, 1.0f, 0.5f};
  for (int c = 0; c < 6; ++c) EXPECT_FLOAT_EQ(out[size_t(6 + c)], expected[c]) << c;
}

TEST_F(KXALMixer, AFormatWithoutAMixingFunctionLogsEachBlockStaysSilentAndAdvances) {
  const uint32_t source =
      PlaySource(NewBuffer(AL_FORMAT_MONO_DOUBLE_EXT, std::vector<double>(20, 0.5)));
  std::vector<float> out = Block(8);
  out = Block(8);
  EXPECT_EQ(out, std::vector<float>(16, 0.0f));
  const LogLine line{2, "no mixing function for 1 source channels 8 source bytes\n"};
  EXPECT_EQ(logs, (std::vector<LogLine>{line, line}));
  Block(8);
  EXPECT_EQ(State(source), int32_t(AL_STOPPED)); // 24 frames moved over a 20-frame buffer
}

TEST_F(KXALMixer, ASourceNotForThisListenerIsSilentButEndsOnTime) {
  m_device.listenerBit = 2;
  const uint32_t source = PlaySource(NewBuffer(AL_FORMAT_MONO16, std::vector<int16_t>(20, 16384)));
  EXPECT_EQ(Block(10), std::vector<float>(20, 0.0f));
  EXPECT_EQ(State(source), int32_t(AL_PLAYING));
  Block(10);
  EXPECT_EQ(State(source), int32_t(AL_STOPPED));
}

TEST_F(KXALMixer, ConvertsToSixteenBitsWithClippingAndNaNAsZero) {
  UseFormat(AL_FORMAT_STEREO16);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  PlaySource(NewBuffer(AL_FORMAT_MONO_FLOAT32, std::vector<float>{1.5f, -1.5f, nan, 0.25f, -0.25f, 0.0f}));
  std::vector<int16_t> out(10, 1);
  MixBlock(&m_device, out.data(), 5);
  EXPECT_EQ(out, (std::vector<int16_t>{32767, 32767, -32768, -32768, 0, 0, 8192, 8192, -8192, -8192}));
}

TEST_F(KXALMixer, EndsReachTheTrackerAndTheStoppedListEmpties) {
  PlaybackTracker tracker;
  Mixer_SetPlaybackTracker(&tracker);
  const uint32_t source = PlaySource(NewBuffer(AL_FORMAT_MONO16, std::vector<int16_t>(10, 1)));
  tracker.SetVoiceSources({int32_t(source)});
  tracker.PlayStarted(0, 400001, 7);
  Block(8);
  tracker.CollectEvents();
  EXPECT_TRUE(tracker.events.empty());
  Block(8);
  EXPECT_EQ(State(source), int32_t(AL_STOPPED));
  EXPECT_TRUE(m_context->stoppedIds.empty());
  tracker.CollectEvents();
  ASSERT_EQ(tracker.events.size(), 1u);
  EXPECT_EQ(tracker.events.front().instanceId, 400001);
}

TEST_F(KXALMixer, APlayingSourceWithoutDataIsSkipped) {
  uint32_t source = 0;
  kxalGenSources(1, &source);
  ALsource* record = ALSource_Find(source);
  record->state = AL_PLAYING; // playing with no buffer at all
  m_context->playingSet.insert(record);
  EXPECT_EQ(Block(4), std::vector<float>(8, 0.0f));
  EXPECT_EQ(State(source), int32_t(AL_PLAYING));
}

TEST_F(KXALMixer, NothingIsWrittenWithoutAContextOrABusMixer) {
  std::vector<float> out(4, -1.0f);
  kxalcMakeContextCurrent(nullptr);
  MixBlock(&m_device, out.data(), 2);
  kxalcMakeContextCurrent(m_context);
  AudioMixer_Free();
  MixBlock(&m_device, out.data(), 2);
  EXPECT_EQ(out, std::vector<float>(4, -1.0f));
  EXPECT_EQ(Mixer_LastMixTime(), 0);
}

TEST_F(KXALMixer, TheDebugModeCopiesEachBlockIntoTheCapture) {
  AudioContext* audio = AudioContext_Create();
  audio->debugMode = true;
  PlaySource(NewBuffer(AL_FORMAT_MONO16, std::vector<int16_t>(8, 8192)));
  Block(4);
  const AudioBuffer& captured = audio->mixCapture.AcquireRead();
  EXPECT_EQ(captured.Channels(), 2);
  EXPECT_EQ(captured.Frames(), 4);
  EXPECT_EQ(captured.Get(1, 3), 0.25f);
  audio->mixCapture.ReleaseRead();
  AudioContext_Free();
}

TEST_F(KXALMixer, ANewDeviceAfterAChangeMovesSourcesPastTheSilentTime) {
  const uint32_t source = PlaySource(NewBuffer(AL_FORMAT_MONO16, std::vector<int16_t>(96000, 1)));
  Block(480); // mixed at 1 s
  AudioDevice_SignalChange();
  ALCdevice_null next;
  SetupSpeakers(&next);
  ASSERT_TRUE(next.catchUpPending);
  now += 1000000000; // a second without any device
  CatchUp(&next, 512);
  EXPECT_FALSE(next.catchUpPending);
  int32_t offset = 0;
  kxalGetSourcei(source, AL_SAMPLE_OFFSET, &offset);
  EXPECT_EQ(offset, 480 + 48000 - 512); // the block about to be mixed is not skipped
  CatchUp(&next, 512); // once only
  kxalGetSourcei(source, AL_SAMPLE_OFFSET, &offset);
  EXPECT_EQ(offset, 480 + 48000 - 512);
}
