// The output device: its record and class family, opening with a silent fallback to
// the null device, and the speaker order and panning table set up from its format.
// One output device exists while the library runs; only its own thread reads the
// record while it runs, and the setup happens before it starts.
#pragma once

#include <atomic>
#include <cstdint>

#include "KXAL/src/KXOpenAL/AL.h"

constexpr int32_t kPanningEntries = 512;

struct ALCdevice_struct {
  ALCdevice_struct();
  virtual ~ALCdevice_struct(); // frees the block buffer (the thread has been joined)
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
  // Published by StartOutput after the thread exists; the thread reads it to learn
  // that it is asked to stop.
  std::atomic<void*> thread{nullptr};
  void* mixBuffer = nullptr; // written only by the device's own thread while it runs
};

// Plays nothing but keeps the pace of real time on the mix clock, mixing whole blocks of
// `updateSize` frames, so sounds still start, advance and end.
struct ALCdevice_null : ALCdevice_struct {
  ~ALCdevice_null() override; // a device still running is stopped first
  void StartOutput() override;
  void StopOutput() override;
  // Each finished block, on the pacing thread; nothing hears it here.
  virtual void BlockMixed(const void* block, int32_t frames) {}

  int64_t paceStart = 0; // the mix clock when the output started
};

// The host's output endpoint through its output table (SDL2's queued audio here),
// fed by a library thread that keeps two periods queued. An endpoint that cannot be
// opened leaves 0xA003, and the device falls back to the null one.
struct ALCdevice_sdl : ALCdevice_struct {
  ~ALCdevice_sdl() override; // stops a running device and closes its endpoint
  void OpenOutput(const char* name) override;
  void CloseOutput() override;
  void StartOutput() override;
  void StopOutput() override;

  void* endpoint = nullptr;
};

// The device format of a float endpoint with `channels` channels; counts without a
// speaker group of their own take the mono code.
uint32_t OutputFormatForFloatChannels(int32_t channels);

// Never fails: a device that cannot open, set up, reset or start is replaced by the
// null device with two warnings. The caller owns the result.
ALCdevice_struct* kxalcOpenDevice();
void kxalcCloseDevice(ALCdevice_struct* device);
const char* kxalcGetString(ALCdevice_struct* device, int32_t parameter);
void kxalcGetIntegerv(ALCdevice_struct* device, int32_t parameter, int32_t size, int32_t* out);
// Channel count, output order and panning table from the device's format; a format of
// no speaker group leaves all three as they were.
void SetupSpeakers(ALCdevice_struct* device);
