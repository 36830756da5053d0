// The back ends' threads on a clock the test moves: the null device mixes whole blocks
// at the pace of the clock (a 1 s sound ends within one block of 1 s), the endpoint
// device keeps two periods queued after one of silence, catches up after a device
// change, and signals a change when its endpoint refuses data.
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

#include "support/KXALMixFixture.h"

namespace {

std::atomic<int64_t> g_clock{0};
int64_t ClockNow() { return g_clock.load(); }

// Polls for up to 10 s of real time.
template <typename Done> bool WaitFor(Done done) {
  for (int i = 0; i < 10000; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return done();
}

// A null device that keeps what it mixed.
struct SinkDevice : ALCdevice_null {
  void BlockMixed(const void* block, int32_t frames) override {
    std::lock_guard<std::mutex> hold(mutex);
    const auto* samples = static_cast<const int16_t*>(block);
    first.assign(samples, samples + 2 * frames);
    ++blocks;
  }
  std::mutex mutex;
  std::vector<int16_t> first;
  std::atomic<int32_t> blocks{0};
};

// An endpoint that keeps every byte queued (nothing ever plays), or refuses data from
// its `refuseFrom`-th queue call on.
struct FakeEndpoint {
  static inline std::mutex mutex;
  static inline std::vector<float> queued;
  static inline int32_t calls = 0;
  static inline int32_t refuseFrom = -1;
  static inline int32_t channels = 2;

  static void* Open(int32_t* frequency, int32_t* granted, int32_t* period) {
    *frequency = 48000;
    *granted = channels;
    *period = 512;
    return &queued;
  }
  static void Close(void*) {}
  static uint32_t Queued(void*) {
    std::lock_guard<std::mutex> hold(mutex);
    return uint32_t(queued.size() * sizeof(float));
  }
  static int Queue(void*, const void* data, uint32_t bytes) {
    std::lock_guard<std::mutex> hold(mutex);
    if (refuseFrom >= 0 && calls++ >= refuseFrom) return -1;
    const auto* samples = static_cast<const float*>(data);
    queued.insert(queued.end(), samples, samples + bytes / sizeof(float));
    return 0;
  }
  static size_t Size() {
    std::lock_guard<std::mutex> hold(mutex);
    return queued.size();
  }
  static constexpr KXAL_OutputFunctions kTable{Open, Close, Queued, Queue};
};

} // namespace

class KXALBackend : public KXALMixFixture {
protected:
  void SetUp() override {
    KXALMixFixture::SetUp();
    ASSERT_EQ(KXAL_SetThreadFunctions(nullptr), KXAL_OK); // real threads
    g_clock = 0;
    MixClock_SetSource(ClockNow);
    FakeEndpoint::queued.clear();
    FakeEndpoint::calls = 0;
    FakeEndpoint::refuseFrom = -1;
    FakeEndpoint::channels = 2;
  }
  int32_t Offset(uint32_t source) {
    int32_t offset = 0;
    kxalGetSourcei(source, AL_SAMPLE_OFFSET, &offset);
    return offset;
  }
};

TEST_F(KXALBackend, TheNullDeviceKeepsTimeAndEndsASecondLongSoundWithinABlock) {
  SinkDevice device;
  SetupSpeakers(&device);
  kxalcSetContextsDevice(m_context, &device);
  const uint32_t source = PlaySource(NewBuffer(AL_FORMAT_MONO16, std::vector<int16_t>(48000, 8192)));
  device.StartOutput();
  g_clock = 980000000; // 29.4 blocks of 1600 frames
  ASSERT_TRUE(WaitFor([&] { return device.blocks.load() >= 29; }));
  EXPECT_EQ(State(source), int32_t(AL_PLAYING));
  g_clock = 1000000000;
  ASSERT_TRUE(WaitFor([&] { return device.blocks.load() >= 30; }));
  ASSERT_TRUE(WaitFor([&] { return State(source) == int32_t(AL_STOPPED); }));
  device.StopOutput();
  EXPECT_EQ(device.blocks.load(), 30);
  std::lock_guard<std::mutex> hold(device.mutex);
  // The last block carried the sound's end; the frame whose move ended the data is not
  // counted, so the block's last frame is silent.
  EXPECT_EQ(device.first[0], 8192);
  EXPECT_EQ(device.first[2 * 1598 + 1], 8192);
  EXPECT_EQ(device.first[2 * 1599], 0);
}

TEST_F(KXALBackend, TheEndpointStartsWithAPeriodOfSilenceThenKeepsTwoPeriodsQueued) {
  ASSERT_EQ(KXAL_SetOutputFunctions(&FakeEndpoint::kTable), KXAL_OK);
  PlaySource(NewBuffer(AL_FORMAT_MONO16, std::vector<int16_t>(4096, 8192)));
  ALCdevice_struct* device = kxalcOpenDevice();
  ASSERT_NE(dynamic_cast<ALCdevice_sdl*>(device), nullptr);
  EXPECT_EQ(device->format, AL_FORMAT_STEREO_FLOAT32);
  EXPECT_EQ(device->updateSize, 512);
  ASSERT_TRUE(WaitFor([] { return FakeEndpoint::Size() >= 2 * 1024; }));
  kxalcCloseDevice(device);
  ASSERT_EQ(FakeEndpoint::queued.size(), size_t(2 * 1024)); // it stops at two periods
  for (size_t i = 0; i < 1024; ++i) ASSERT_EQ(FakeEndpoint::queued[i], 0.0f) << i;
  for (size_t i = 1024; i < 2048; ++i) ASSERT_EQ(FakeEndpoint::queued[i], 0.25f) << i;
  EXPECT_TRUE(logs.empty());
}

TEST_F(KXALBackend, AnEndpointWithoutASpeakerGroupFallsBackToTheNullDevice) {
  ASSERT_EQ(KXAL_SetOutputFunctions(&FakeEndpoint::kTable), KXAL_OK);
  FakeEndpoint::channels = 3;
  ALCdevice_struct* device = kxalcOpenDevice();
  EXPECT_NE(dynamic_cast<ALCdevice_null*>(device), nullptr);
  kxalcCloseDevice(device);
  FakeEndpoint::channels = 8;
  device = kxalcOpenDevice();
  EXPECT_EQ(device->format, AL_FORMAT_71CHN32);
  EXPECT_EQ(device->numChannels, 8);
  kxalcCloseDevice(device);
}

TEST_F(KXALBackend, AnEndpointMadeAfterAChangeFirstMovesSourcesOnByTheSilentTime) {
  const uint32_t source = PlaySource(NewBuffer(AL_FORMAT_MONO16, std::vector<int16_t>(96000, 1)));
  g_clock = 1000000000;
  Block(480); // the old device's last block, at 1 s
  AudioDevice_SignalChange();
  ASSERT_TRUE(AudioDevice_TakeChange());
  g_clock = 2000000000;
  ASSERT_EQ(KXAL_SetOutputFunctions(&FakeEndpoint::kTable), KXAL_OK);
  ALCdevice_struct* device = kxalcOpenDevice();
  ASSERT_TRUE(WaitFor([] { return FakeEndpoint::Size() >= 2 * 1024; }));
  kxalcCloseDevice(device);
  // 480 played, 48000 - 512 skipped (one second less the first period), then 512 mixed.
  EXPECT_EQ(Offset(source), 480 + 48000 - 512 + 512);
}

TEST_F(KXALBackend, AnEndpointThatRefusesDataSignalsADeviceChange) {
  ASSERT_EQ(KXAL_SetOutputFunctions(&FakeEndpoint::kTable), KXAL_OK);
  FakeEndpoint::refuseFrom = 1; // the silent period goes in, the first block does not
  ALCdevice_struct* device = kxalcOpenDevice();
  ASSERT_NE(dynamic_cast<ALCdevice_sdl*>(device), nullptr);
  ASSERT_TRUE(WaitFor([] { return AudioDevice_TakeChange(); }));
  kxalcCloseDevice(device);
  EXPECT_EQ(logs, (std::vector<LogLine>{{2, "Error: Failed to queue audio to the output device\n"}}));
}

TEST_F(KXALBackend, BusSettingsChangeSafelyWhileTheDeviceMixes) {
  // The mixing thread reads bypass, gain and slots in every block; the calling thread
  // writes them under the same mutex (a race here is what the thread sanitizer sees).
  SinkDevice device;
  SetupSpeakers(&device);
  kxalcSetContextsDevice(m_context, &device);
  PlaySource(NewBuffer(AL_FORMAT_MONO16, std::vector<int16_t>(4800, 8192)));
  const double half[] = {0, 0.5};
  std::shared_ptr<AudioEffect> gain = m_mixer->FindEffect(m_mixer->CreateEffect(EFFECT_GAIN, half));
  device.StartOutput();
  AudioBus& main = m_mixer->MainBus();
  for (int i = 1; i <= 20; ++i) {
    main.SetGain(i % 2 ? 0.5 : 1.0);
    main.SetBypass(i % 3 == 0);
    main.SetSlot(0, i % 2 ? gain : nullptr);
    g_clock += 33334000;
    ASSERT_TRUE(WaitFor([&] { return device.blocks.load() >= i; }));
  }
  device.StopOutput();
  EXPECT_EQ(device.blocks.load(), 20);
}
