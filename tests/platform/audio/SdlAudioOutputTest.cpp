// The SDL2 endpoint under the audio library on SDL's "disk" driver, which writes the
// exact output into a file in real time: the open grants 48000 Hz float stereo, the
// file starts with the silent period and then holds the mix. The removal of the open
// device (and only that one) raises the device-change signal.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/SdlAudioOutput.h"
#include "support/KXALMixFixture.h"
#include "platform/TempFolder.h"

namespace {

using testfiles::ScopedEnv;
using testfiles::TempFolder;

// The whole floats written so far (a sample the driver is still writing is left out).
std::vector<float> ReadFloats(const std::string& path) {
  const std::string bytes = testfiles::ReadFile(path);
  std::vector<float> samples(bytes.size() / sizeof(float));
  if (!samples.empty()) std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
  return samples;
}

} // namespace

class KXALSdlOutput : public KXALMixFixture {
protected:
  void SetUp() override {
    KXALMixFixture::SetUp();
    ASSERT_EQ(KXAL_SetThreadFunctions(nullptr), KXAL_OK);
    MixClock_SetSource(nullptr);
    ASSERT_EQ(KXAL_SetOutputFunctions(&SdlAudio_OutputFunctions()), KXAL_OK);
  }
};

TEST_F(KXALSdlOutput, TheDiskDriverReceivesTheSilentPeriodThenTheMix) {
  TempFolder folder;
  const std::string path = folder.Path() + "/out.raw";
  ScopedEnv driver("SDL_AUDIODRIVER", "disk");
  ScopedEnv file("SDL_DISKAUDIOFILE", path.c_str());
  ScopedEnv delay("SDL_DISKAUDIODELAY", "1");
  PlaySource(NewBuffer(AL_FORMAT_MONO16, std::vector<int16_t>(48000, 8192)));
  ALCdevice_struct* device = kxalcOpenDevice();
  ASSERT_NE(dynamic_cast<ALCdevice_sdl*>(device), nullptr) << "SDL's disk audio driver did not open";
  EXPECT_EQ(device->format, AL_FORMAT_STEREO_FLOAT32);
  EXPECT_EQ(device->frequency, 48000);
  EXPECT_EQ(device->numChannels, 2);
  const size_t period = size_t(device->updateSize) * 2; // samples of one period
  // The driver plays silence wherever the queue runs dry (a loaded machine), so the
  // mix is found as samples of 0.25 after the silent period, never anything else.
  auto mixed = [](const std::vector<float>& samples) { return std::count(samples.begin(), samples.end(), 0.25f); };
  std::vector<float> written;
  for (int i = 0; i < 2000 && size_t(mixed(written)) < 2 * period; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    written = ReadFloats(path);
  }
  kxalcCloseDevice(device);
  written = ReadFloats(path);
  ASSERT_GE(size_t(mixed(written)), 2 * period);
  for (size_t i = 0; i < period; ++i) ASSERT_EQ(written[i], 0.0f) << i;
  for (size_t i = period; i < written.size(); ++i) ASSERT_TRUE(written[i] == 0.0f || written[i] == 0.25f) << i;
}

TEST_F(KXALSdlOutput, RemovingTheOpenDeviceSignalsAChange) {
  ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
  ALCdevice_struct* device = kxalcOpenDevice();
  auto* sdl = dynamic_cast<ALCdevice_sdl*>(device);
  ASSERT_NE(sdl, nullptr) << "SDL's dummy audio driver did not open";
  const auto id = uint32_t(reinterpret_cast<uintptr_t>(sdl->endpoint));
  SdlAudio_DeviceRemoved(id, true);
  SdlAudio_DeviceRemoved(id + 1, false);
  EXPECT_FALSE(AudioDevice_TakeChange());
  SdlAudio_DeviceRemoved(id, false);
  EXPECT_TRUE(AudioDevice_TakeChange());
  kxalcCloseDevice(device);
  SdlAudio_DeviceRemoved(id, false); // closed: no longer ours
  EXPECT_FALSE(AudioDevice_TakeChange());
}

TEST_F(KXALSdlOutput, WithoutAUsableDriverTheNullDeviceTakesOver) {
  ScopedEnv driver("SDL_AUDIODRIVER", "no-such-driver");
  ALCdevice_struct* device = kxalcOpenDevice();
  EXPECT_NE(dynamic_cast<ALCdevice_null*>(device), nullptr);
  kxalcCloseDevice(device);
}
