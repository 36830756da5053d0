// A block of interleaved 32-bit float samples (channel c of frame f at c + f * channels).
// Its storage only grows: a resize to the same or a smaller size allocates nothing and
// only clears, since the mixer resizes every buffer once per output block.
#pragma once

#include <cstdint>

class AudioBuffer {
public:
  AudioBuffer() = default;
  virtual ~AudioBuffer();
  AudioBuffer(const AudioBuffer&) = delete;
  AudioBuffer& operator=(const AudioBuffer&) = delete;

  // Counts below 2 are taken as 1; every resize also clears the samples.
  virtual void Resize(int32_t channels, int32_t frames);

  float* Data() const { return m_data; }
  int32_t Channels() const { return m_channels; }
  int32_t Frames() const { return m_frames; }
  int32_t StorageChannels() const { return m_storageChannels; }
  int32_t StorageFrames() const { return m_storageFrames; }

  // Outside the current counts: Get gives 0 and Set does nothing.
  float Get(int32_t channel, int32_t frame) const;
  void Set(int32_t channel, int32_t frame, float value);

protected:
  float* m_data = nullptr;
  int32_t m_storageChannels = 0;
  int32_t m_storageFrames = 0;
  int32_t m_channels = 0;
  int32_t m_frames = 0;
};
