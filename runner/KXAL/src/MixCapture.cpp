// Copies happen outside the lock; only the index hand-over is locked.
#include "KXAL/src/MixCapture.h"

#include <cstring>

#include "KXAL/src/Audio_Platform.h"

MixCapture::MixCapture() : m_lock(Audio_MutexCreate()) {}
MixCapture::~MixCapture() { Audio_MutexDestroy(m_lock); }

void MixCapture::Write(const float* samples, int32_t channels, int32_t frames) {
  int32_t index;
  {
    AudioLock hold(m_lock);
    index = m_writeIndex;
  }
  AudioBuffer& buffer = m_buffers[index];
  buffer.Resize(channels, frames);
  if (channels > 0 && frames > 0) std::memcpy(buffer.Data(), samples, size_t(channels) * size_t(frames) * sizeof(float));
  AudioLock hold(m_lock);
  if (m_readIndex == -1) m_writeIndex ^= 1;
}

const AudioBuffer& MixCapture::AcquireRead() {
  AudioLock hold(m_lock);
  m_readIndex = m_writeIndex ^ 1;
  return m_buffers[m_readIndex];
}

void MixCapture::ReleaseRead() {
  AudioLock hold(m_lock);
  m_readIndex = -1;
}
