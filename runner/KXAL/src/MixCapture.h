// The debug copy of the main mix: a double buffer that the mixing thread writes and the
// game thread reads without either waiting on a copy. The buffer being written is never
// the one being read: the write index moves only while no reader holds a buffer, and a
// reader always takes the other one. The lock guards only the two indices.
#pragma once

#include <cstdint>

#include "KXAL/src/AudioBuffer.h"

class MixCapture {
public:
  MixCapture();
  ~MixCapture();
  MixCapture(const MixCapture&) = delete;
  MixCapture& operator=(const MixCapture&) = delete;

  // Mixing thread: one finished block of interleaved floats.
  void Write(const float* samples, int32_t channels, int32_t frames);
  // Game thread: the last completed block (0 channels and frames before any), held
  // until ReleaseRead.
  const AudioBuffer& AcquireRead();
  void ReleaseRead();

private:
  AudioBuffer m_buffers[2];
  void* m_lock;
  int32_t m_readIndex = -1;
  int32_t m_writeIndex = 0;
};
