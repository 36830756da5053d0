// SDL picks the driver (SDL_AUDIODRIVER); rate and channel changes are accepted, float
// samples are not negotiated. A channel count without a speaker group of the library's
// is opened again at stereo and SDL converts to the endpoint's layout.
#include "platform/audio/SdlAudioOutput.h"

#include <atomic>
#include <cstdint>

#include <SDL.h>

#include "KXAL/src/Audio_MixClock.h"

namespace {

std::atomic<SDL_AudioDeviceID> s_openDevice{0};

SDL_AudioDeviceID IdOf(void* endpoint) { return SDL_AudioDeviceID(reinterpret_cast<uintptr_t>(endpoint)); }

void* Open(int32_t* frequency, int32_t* channels, int32_t* period) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return nullptr;
  SDL_AudioSpec want{};
  want.freq = *frequency;
  want.format = AUDIO_F32SYS;
  want.channels = Uint8(*channels);
  want.samples = Uint16(*period);
  SDL_AudioSpec have{};
  SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have,
                                             SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
  if (id != 0 && !KXAL_HasSpeakerGroup(have.channels)) {
    SDL_CloseAudioDevice(id);
    id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  }
  if (id == 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  *frequency = have.freq;
  *channels = have.channels;
  *period = have.samples;
  s_openDevice.store(id);
  SDL_PauseAudioDevice(id, 0);
  return reinterpret_cast<void*>(uintptr_t(id));
}

void Close(void* endpoint) {
  SDL_AudioDeviceID id = IdOf(endpoint);
  s_openDevice.compare_exchange_strong(id, 0);
  SDL_CloseAudioDevice(IdOf(endpoint));
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

uint32_t Queued(void* endpoint) { return SDL_GetQueuedAudioSize(IdOf(endpoint)); }

int Queue(void* endpoint, const void* data, uint32_t bytes) { return SDL_QueueAudio(IdOf(endpoint), data, bytes); }

constexpr KXAL_OutputFunctions kSdlOutput{Open, Close, Queued, Queue};

} // namespace

const KXAL_OutputFunctions& SdlAudio_OutputFunctions() { return kSdlOutput; }

void SdlAudio_DeviceRemoved(uint32_t deviceId, bool capture) {
  if (!capture && deviceId != 0 && deviceId == s_openDevice.load()) AudioDevice_SignalChange();
}
