// Opening falls back to the null device with two warnings; the speaker groups give the
// channel order and a panning table whose entries hold at most two gains of power 1.
#include <cmath>

#include "KXAL/src/Audio_MixClock.h"
#include "KXAL/src/KXOpenAL/ALCdevice.h"
#include "support/KXALFixture.h"

using KXALDevice = KXALFixture;

namespace {
const float kQuarter = std::cos(3.1415927f / 4);

std::unique_ptr<ALCdevice_struct> DeviceOf(uint32_t format) {
  auto device = std::make_unique<ALCdevice_null>();
  device->format = format;
  SetupSpeakers(device.get());
  return device;
}
} // namespace

TEST_F(KXALDevice, OpenFallsBackToTheNullStereoDevice) {
  ALCdevice_struct* device = kxalcOpenDevice();
  EXPECT_EQ(logs, (std::vector<LogLine>{
                      {3, "Warning: Could not initialize audio output device. Falling back to dummy device.\n"},
                      {3, "Note: No audio will be heard.\n"}}));
  EXPECT_NE(dynamic_cast<ALCdevice_null*>(device), nullptr);
  EXPECT_EQ(kxalGetError(), AL_NO_ERROR); // the failed open's error was taken
  EXPECT_EQ(device->format, AL_FORMAT_STEREO16);
  EXPECT_EQ(device->frequency, 48000);
  EXPECT_EQ(device->numChannels, 2);
  EXPECT_EQ(device->channelOrder[0], FrontLeft);
  EXPECT_EQ(device->channelOrder[1], FrontRight);
  EXPECT_NEAR(device->panningTable[0][FrontLeft], kQuarter, 1e-6);
  EXPECT_NEAR(device->panningTable[0][FrontRight], kQuarter, 1e-6);
  EXPECT_FALSE(device->catchUpPending);
  kxalcCloseDevice(device);

  AudioDevice_SignalChange();
  device = kxalcOpenDevice();
  EXPECT_TRUE(device->catchUpPending);
  kxalcCloseDevice(device);
}

TEST_F(KXALDevice, SpeakerGroupsGiveOrderAndPanning) {
  struct Case {
    uint32_t format;
    int32_t channels;
    std::vector<int32_t> order;
  };
  const Case cases[] = {
      {AL_FORMAT_MONO16, 1, {FrontCenter}},
      {AL_FORMAT_STEREO_FLOAT32, 2, {FrontLeft, FrontRight}},
      {AL_FORMAT_QUAD16, 4, {FrontLeft, FrontRight, BackLeft, BackRight}},
      {AL_FORMAT_51CHN16, 6, {FrontLeft, FrontRight, FrontCenter, LFE, BackLeft, BackRight}},
      {AL_FORMAT_61CHN32, 7, {FrontLeft, FrontRight, FrontCenter, LFE, BackCenter, SideLeft, SideRight}},
      {AL_FORMAT_71CHN8, 8, {FrontLeft, FrontRight, FrontCenter, LFE, BackLeft, BackRight, SideLeft, SideRight}},
  };
  for (const Case& c : cases) {
    auto device = DeviceOf(c.format);
    EXPECT_EQ(device->numChannels, c.channels) << c.format;
    EXPECT_EQ(std::vector<int32_t>(device->channelOrder, device->channelOrder + c.channels), c.order) << c.format;
    for (int32_t p = 0; p < kPanningEntries; ++p) {
      int nonzero = 0;
      float power = 0;
      for (float gain : device->panningTable[p]) {
        nonzero += gain != 0.0f;
        power += gain * gain;
      }
      ASSERT_LE(nonzero, 2) << c.format << " entry " << p;
      ASSERT_NEAR(power, 1.0f, 1e-5) << c.format << " entry " << p;
      ASSERT_EQ(device->panningTable[p][LFE], 0.0f) << c.format << " entry " << p;
    }
  }
  // Quad straight ahead lies between front-left and front-right.
  auto quad = DeviceOf(AL_FORMAT_QUAD16);
  EXPECT_NEAR(quad->panningTable[0][FrontLeft], kQuarter, 1e-6);
  EXPECT_NEAR(quad->panningTable[0][FrontRight], std::sin(3.1415927f / 4), 1e-6);
  // Mono puts everything on the centre.
  EXPECT_EQ(DeviceOf(AL_FORMAT_MONO8)->panningTable[300][FrontCenter], 1.0f);
  // Behind a stereo pair the wrap round the back shares between right and left.
  auto stereo = DeviceOf(AL_FORMAT_STEREO16);
  EXPECT_GT(stereo->panningTable[256][FrontLeft] + stereo->panningTable[256][FrontRight], 1.0f);
}

TEST_F(KXALDevice, FormatOfNoGroupLeavesTheSetupAlone) {
  for (uint32_t format : {0x1207u, 0u, uint32_t(AL_FORMAT_QUAD16_LOKI)}) {
    auto device = DeviceOf(format);
    EXPECT_EQ(device->numChannels, 2);
    for (const auto& entry : device->panningTable)
      for (float gain : entry) ASSERT_EQ(gain, 0.0f) << format;
  }
}

TEST_F(KXALDevice, StringAndIntegerQueries) {
  ALCdevice_null device;
  EXPECT_EQ(kxalcGetString(nullptr, ALC_DEVICE_SPECIFIER), nullptr);
  EXPECT_STREQ(kxalcGetString(&device, ALC_DEVICE_SPECIFIER), "KXOpenAL Device");
  EXPECT_TRUE(logs.empty());
  EXPECT_EQ(kxalcGetString(&device, ALC_CAPTURE_DEVICE_SPECIFIER), nullptr);
  EXPECT_EQ(kxalcGetString(&device, 0x1234), nullptr);
  int32_t samples[1] = {-1};
  kxalcGetIntegerv(&device, ALC_CAPTURE_SAMPLES, 1, samples);
  EXPECT_EQ(samples[0], 0);
  samples[0] = -1;
  kxalcGetIntegerv(&device, ALC_CAPTURE_SAMPLES, 0, samples);
  kxalcGetIntegerv(&device, 0x311, 1, samples);
  EXPECT_EQ(samples[0], -1);
  EXPECT_EQ(logs, (std::vector<LogLine>{
                      {1, "KXOpenAl kxalcGetString currently does not support getting the name of a device\n"},
                      {1, "KXOpenAl kxalcGetString currently does not support parameter 4660\n"},
                      {1, "KXOpenAl kxalcGetIntegerv currently does not support parameter 785\n"}}));
}
