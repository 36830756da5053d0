// Speaker groups are one table: each row gives the formats, the channel count, the
// panned speakers by increasing angle and the output order; the panning table is
// filled from the speakers of the device's row.
#include "KXAL/src/KXOpenAL/ALCdevice.h"

#include <cmath>
#include <cstring>

#include "KXAL/src/Audio_MixClock.h"
#include "KXAL/src/Audio_Platform.h"

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;

struct Speaker {
  ALChannel channel;
  float degrees;
};

struct SpeakerGroup {
  uint32_t formats[3];
  int32_t numChannels;
  int32_t numSpeakers;
  Speaker speakers[7];
  // The output order when it differs from the speaker list (count 0: the list is it).
  int32_t orderCount;
  ALChannel order[8];
};

constexpr SpeakerGroup kGroups[] = {
    {{AL_FORMAT_MONO8, AL_FORMAT_MONO16, AL_FORMAT_MONO_FLOAT32}, 1, 1, {{FrontCenter, 0}}, 0, {}},
    {{AL_FORMAT_STEREO8, AL_FORMAT_STEREO16, AL_FORMAT_STEREO_FLOAT32},
     2, 2, {{FrontLeft, -90}, {FrontRight, 90}}, 0, {}},
    {{AL_FORMAT_QUAD8, AL_FORMAT_QUAD16, AL_FORMAT_QUAD32},
     4, 4, {{BackLeft, -135}, {FrontLeft, -45}, {FrontRight, 45}, {BackRight, 135}},
     4, {FrontLeft, FrontRight, BackLeft, BackRight}},
    {{AL_FORMAT_51CHN8, AL_FORMAT_51CHN16, AL_FORMAT_51CHN32},
     6, 5, {{BackLeft, -110}, {FrontLeft, -30}, {FrontCenter, 0}, {FrontRight, 30}, {BackRight, 110}},
     6, {FrontLeft, FrontRight, FrontCenter, LFE, BackLeft, BackRight}},
    {{AL_FORMAT_61CHN8, AL_FORMAT_61CHN16, AL_FORMAT_61CHN32},
     7, 6, {{SideLeft, -90}, {FrontLeft, -30}, {FrontCenter, 0}, {FrontRight, 30}, {SideRight, 90}, {BackCenter, 180}},
     7, {FrontLeft, FrontRight, FrontCenter, LFE, BackCenter, SideLeft, SideRight}},
    {{AL_FORMAT_71CHN8, AL_FORMAT_71CHN16, AL_FORMAT_71CHN32},
     8, 7,
     {{BackLeft, -150}, {SideLeft, -90}, {FrontLeft, -30}, {FrontCenter, 0}, {FrontRight, 30}, {SideRight, 90},
      {BackRight, 150}},
     8, {FrontLeft, FrontRight, FrontCenter, LFE, BackLeft, BackRight, SideLeft, SideRight}},
};

const SpeakerGroup* GroupOf(uint32_t format) {
  for (const SpeakerGroup& group : kGroups)
    for (uint32_t f : group.formats)
      if (f == format) return &group;
  return nullptr;
}

float Radians(float degrees) { return degrees * kPi / 180.0f; }

// The direction of panning entry p: four quarters, each an arctangent of a ratio taken
// in single precision (the arctangent itself in double).
float EntryAngle(int32_t p) {
  auto quarter = [p](int32_t from, float offset) {
    const float ratio = float(p - from) / float(from + 128 - p);
    return float(std::atan(double(ratio))) + offset;
  };
  if (p < 128) return quarter(0, 0.0f);
  if (p < 256) return quarter(128, kPi / 2);
  if (p < 384) return quarter(256, -kPi);
  return quarter(384, -kPi / 2);
}

void FillPanning(ALCdevice_struct& device, const SpeakerGroup& group) {
  const int32_t n = group.numSpeakers;
  float angles[7];
  for (int32_t i = 0; i < n; ++i) angles[i] = Radians(group.speakers[i].degrees);
  for (int32_t p = 0; p < kPanningEntries; ++p) {
    float* gains = device.panningTable[p];
    std::memset(gains, 0, sizeof device.panningTable[p]);
    if (n == 1) {
      gains[group.speakers[0].channel] = 1.0f;
      continue;
    }
    float theta = EntryAngle(p);
    int32_t k = 0;
    while (k < n - 1 && !(angles[k] <= theta && theta < angles[k + 1])) ++k;
    int32_t from = k, to = k + 1;
    float alpha;
    if (k < n - 1) {
      alpha = (theta - angles[k]) * (kPi / 2) / (angles[k + 1] - angles[k]);
    } else {
      // Between the last speaker and the first, round the back.
      if (theta < angles[0]) theta += kTwoPi;
      from = n - 1;
      to = 0;
      alpha = (theta - angles[n - 1]) * (kPi / 2) / (angles[0] + kTwoPi - angles[n - 1]);
    }
    gains[group.speakers[from].channel] = std::cos(alpha);
    gains[group.speakers[to].channel] = std::sin(alpha);
  }
}


} // namespace

ALCdevice_struct::ALCdevice_struct() { catchUpPending = !AudioDevice_IsFirstDevice(); }
ALCdevice_struct::~ALCdevice_struct() { Audio_Free(mixBuffer); }

void ALCdevice_struct::SetChannelOrder() {
  const SpeakerGroup* group = GroupOf(format);
  if (!group) return;
  for (int32_t i = 0; i < group->orderCount; ++i) channelOrder[i] = group->order[i];
}

void SetupSpeakers(ALCdevice_struct* device) {
  // A format of no group has no panned speakers: the table stays zero (the wrap round
  // the back would otherwise read speaker -1).
  const SpeakerGroup* group = GroupOf(device->format);
  if (!group) return;
  device->numChannels = group->numChannels;
  for (int32_t i = 0; i < group->numSpeakers; ++i) device->channelOrder[i] = group->speakers[i].channel;
  FillPanning(*device, *group);
  device->SetChannelOrder();
}

ALCdevice_struct* kxalcOpenDevice() {
  ALCdevice_struct* device = new ALCdevice_sdl;
  // Each step's failure is the layer's last error, taken after the step.
  auto failed = [] { return kxalGetError() != AL_NO_ERROR; };
  device->OpenOutput("null");
  bool fails = failed();
  if (!fails) {
    SetupSpeakers(device);
    fails = failed();
  }
  if (!fails) {
    device->ResetOutput();
    fails = failed();
  }
  if (!fails) {
    device->StartOutput();
    fails = failed();
  }
  if (!fails) return device;
  delete device;
  Audio_Log(KXAL_LOG_WARNING, "Warning: Could not initialize audio output device. Falling back to dummy device.\n");
  Audio_Log(KXAL_LOG_WARNING, "Note: No audio will be heard.\n");
  device = new ALCdevice_null;
  device->OpenOutput("null");
  SetupSpeakers(device);
  device->ResetOutput();
  device->StartOutput();
  return device;
}

void kxalcCloseDevice(ALCdevice_struct* device) {
  if (!device) return;
  device->StopOutput();
  device->CloseOutput();
  delete device;
}

const char* kxalcGetString(ALCdevice_struct* device, int32_t parameter) {
  switch (parameter) {
  case ALC_CAPTURE_DEVICE_SPECIFIER:
    if (!device) return "\0"; // no capture back end yet: an empty list
    Audio_Log(KXAL_LOG_UNSUPPORTED, "KXOpenAl kxalcGetString currently does not support getting the name of a device\n");
    return nullptr;
  case ALC_DEVICE_SPECIFIER: return device ? "KXOpenAL Device" : nullptr;
  default:
    Audio_Log(KXAL_LOG_UNSUPPORTED, "KXOpenAl kxalcGetString currently does not support parameter %d\n", parameter);
    return nullptr;
  }
}

void kxalcGetIntegerv(ALCdevice_struct* device, int32_t parameter, int32_t size, int32_t* out) {
  if (parameter != ALC_CAPTURE_SAMPLES) {
    Audio_Log(KXAL_LOG_UNSUPPORTED, "KXOpenAl kxalcGetIntegerv currently does not support parameter %d\n", parameter);
    return;
  }
  if (device && out && size >= 1) out[0] = device->InputAvailable();
}
