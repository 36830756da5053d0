// Sample storage comes from the host's allocator table.
#include "KXAL/src/AudioBuffer.h"

#include <algorithm>
#include <cstring>

#include "KXAL/src/Audio_Platform.h"

AudioBuffer::~AudioBuffer() { Audio_Free(m_data); }

void AudioBuffer::Resize(int32_t channels, int32_t frames) {
  channels = std::max(channels, 1);
  frames = std::max(frames, 1);
  const size_t samples = size_t(channels) * size_t(frames);
  if (m_storageChannels < channels || m_storageFrames < frames) {
    Audio_Free(m_data);
    m_data = static_cast<float*>(Audio_Alloc(samples * sizeof(float)));
    m_storageChannels = channels;
    m_storageFrames = frames;
  }
  m_channels = channels;
  m_frames = frames;
  std::memset(m_data, 0, samples * sizeof(float));
}

float AudioBuffer::Get(int32_t channel, int32_t frame) const {
  if (channel < 0 || frame < 0 || channel >= m_channels || frame >= m_frames) return 0.0f;
  return m_data[channel + frame * m_channels];
}

void AudioBuffer::Set(int32_t channel, int32_t frame, float value) {
  if (channel < 0 || frame < 0 || channel >= m_channels || frame >= m_frames) return;
  m_data[channel + frame * m_channels] = value;
}
