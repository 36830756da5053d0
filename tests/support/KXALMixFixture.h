// Fixture for mixing tests: a current context on a device that is set up but never
// started (the test calls the mixer itself), the bus mixer, and helpers that make
// buffers and playing sources. The fake clock stands at 1 s unless a test moves it.
#pragma once

#include <vector>

#include "KXAL/src/KXOpenAL/ALBuffer.h"
#include "KXAL/src/KXOpenAL/ALCcontext.h"
#include "KXAL/src/KXOpenAL/ALCdevice.h"
#include "KXAL/src/KXOpenAL/ALMixer.h"
#include "KXAL/src/Mixer/AudioMixer.h"
#include "KXAL/src/Sources/ALSource.h"
#include "support/KXALFixture.h"

class KXALMixFixture : public KXALFixture {
protected:
  void SetUp() override {
    KXALFixture::SetUp();
    ASSERT_EQ(KXAL_SetThreadFunctions(&kFakeSleep), KXAL_OK);
    UseFormat(AL_FORMAT_STEREO_FLOAT32);
    m_context = kxalcCreateContext(&m_device, nullptr);
    kxalcMakeContextCurrent(m_context);
    m_mixer = AudioMixer_Create();
    now = 1000000000;
  }
  void TearDown() override {
    kxalcMakeContextCurrent(nullptr);
    ALSource_DeleteAll(*m_context);
    ALBuffer_DeleteAll(m_context);
    kxalcDestroyContext(m_context);
    KXALFixture::TearDown();
  }

  void UseFormat(uint32_t format) {
    m_device.format = format;
    SetupSpeakers(&m_device);
  }

  // A buffer of the samples given (their type must match the format) at `rate` Hz.
  template <typename T> uint32_t NewBuffer(uint32_t format, const std::vector<T>& samples, int32_t rate = 48000) {
    uint32_t id = 0;
    kxalGenBuffers(1, &id);
    m_data.emplace_back(reinterpret_cast<const char*>(samples.data()),
                        reinterpret_cast<const char*>(samples.data() + samples.size()));
    kxalBufferData(id, format, m_data.back().data(), int32_t(m_data.back().size()), rate);
    return id;
  }

  // A source on the buffer, unpanned at gain `gain`, played (it starts at the next block).
  uint32_t PlaySource(uint32_t buffer, float gain = 1.0f) {
    uint32_t id = 0;
    kxalGenSources(1, &id);
    kxalSourcei(id, AL_BUFFER, int32_t(buffer));
    kxalSourcei(id, AL_NO_SPATIALISATION_KX, 1);
    kxalSourcef(id, AL_GAIN, gain);
    kxalSourcePlay(id);
    return id;
  }

  // One block of float output from a float device; the sources move on after it.
  std::vector<float> Block(int32_t frames) {
    std::vector<float> out(size_t(frames) * size_t(m_device.numChannels), -99.0f);
    MixBlock(&m_device, out.data(), frames);
    AdvanceSources(&m_device, frames);
    return out;
  }

  int32_t State(uint32_t source) {
    int32_t state = 0;
    kxalGetSourcei(source, AL_SOURCE_STATE, &state);
    return state;
  }

  ALCdevice_null m_device;
  ALCcontext* m_context = nullptr;
  AudioMixer* m_mixer = nullptr;
  std::vector<std::vector<char>> m_data;
};
