// The output device: its record and class family, opening with a silent fallback to
// the null device, and the speaker order and panning table set up from its format.
// One output device exists while the library runs; only its own thread reads the
// record while it runs, and the setup happens before it starts.
#pragma once

#include <cstdint>

#include "KXAL/src/KXOpenAL/AL.h"

constexpr int32_t kPanningEntries = 512;

struct ALCdevice_struct {
  ALCdevice_struct();
  virtual ~ALCdevice_struct() = default;
  ALCdevice_struct(const ALCdevice_struct&) = delete;
  ALCdevice_struct& operator=(const ALCdevice_struct&) = delete;

  virtual void SetChannelOrder();
  virtual void OpenOutput(const char* name) {}
  virtual void CloseOutput() {}
  virtual void ResetOutput() {}
  virtual void StartOutput() {}
  virtual void StopOutput() {}
  virtual void OpenInput(int32_t frequency, int32_t bufferBytes) {}
  virtual void CloseInput() {}
  virtual void StartInput() {}
  virtual void StopInput() {}
  virtual void ReadInput(void* destination, int32_t frames) {}
  virtual int32_t InputAvailable() { return 0; }

  uint32_t format = AL_FORMAT_STEREO16;
  int32_t frequency = 48000;
  int32_t updateSize = 1600;
  int32_t listenerBit = 1;
  int32_t numChannels = 2;
  int32_t channelOrder[kALChannelCount] = {};
  float panningTable[kPanningEntries][kALChannelCount] = {};
  // Set when a device change was signalled before this device was made: its first
  // block skips the sources forward by the time without output.
  bool catchUpPending = false;
  void* thread = nullptr;
  void* mixBuffer = nullptr;
};

// Keeps time without sound; its pacing thread comes with the back ends.
struct ALCdevice_null : ALCdevice_struct {};

// The platform's output back end. Until it can open an endpoint, every open fails
// (0xA003) and the device falls back to the null one.
struct ALCdevice_sdl : ALCdevice_struct {
  void OpenOutput(const char* name) override;
};

// Never fails: a device that cannot open, set up, reset or start is replaced by the
// null device with two warnings. The caller owns the result.
ALCdevice_struct* kxalcOpenDevice();
void kxalcCloseDevice(ALCdevice_struct* device);
const char* kxalcGetString(ALCdevice_struct* device, int32_t parameter);
void kxalcGetIntegerv(ALCdevice_struct* device, int32_t parameter, int32_t size, int32_t* out);
// Channel count, output order and panning table from the device's format; a format of
// no speaker group leaves all three as they were.
void SetupSpeakers(ALCdevice_struct* device);
