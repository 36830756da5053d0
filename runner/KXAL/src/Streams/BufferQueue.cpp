// Stream buffer queues and their pool. The deques hold at most the two chunks; no
// allocation happens on the play path, since queues are recycled through the pool.
#include "KXAL/src/Streams/BufferQueue.h"

#include <algorithm>

#include "KXAL/src/Audio_Platform.h"
#include "KXAL/src/KXOpenAL/ALBuffer.h"

BufferQueue::BufferQueue(BufferQueuePool* owner)
  : pool(owner), block(static_cast<uint8_t*>(Audio_Alloc(2 * kQueueChunkBytes))), lock(Audio_MutexCreate()) {
  uint32_t ids[2] = {};
  kxalGenBuffers(2, ids);
  chunks.reserve(2); // the deques point into the vector
  for (int i = 0; i < 2; ++i) {
    chunks.emplace_back(block + i * kQueueChunkBytes, kQueueChunkBytes, int32_t(ids[i]));
    freeChunks.push_back(&chunks.back());
  }
}

BufferQueue::~BufferQueue() {
  const uint32_t ids[2] = {uint32_t(chunks[0].bufferId), uint32_t(chunks[1].bufferId)};
  kxalDeleteBuffers(2, ids);
  Audio_Free(block);
  Audio_MutexDestroy(lock);
}

void BufferQueue::Recycle(DecodedChunk* chunk) {
  chunk->Reset();
  freeChunks.push_back(chunk);
}

int32_t BufferQueue::GetFlags() {
  AudioLock hold(lock);
  return flags;
}

void BufferQueue::SetFlags(int32_t bits) {
  AudioLock hold(lock);
  flags |= bits;
  const int32_t bothDone = kQueueDecoderFinished | kQueueSourceReleased;
  if ((flags & bothDone) == bothDone) {
    Reset();
    pool->Release(this);
  }
}

void BufferQueue::ClearEndOfStream() {
  AudioLock hold(lock);
  flags &= ~kQueueEndOfStream;
}

DecodedChunk* BufferQueue::TakeFreeChunk() {
  AudioLock hold(lock);
  if (GivenUp() || freeChunks.empty()) return nullptr;
  DecodedChunk* chunk = freeChunks.front();
  freeChunks.pop_front();
  return chunk;
}

void BufferQueue::PutFilledChunk(DecodedChunk* chunk) {
  AudioLock hold(lock);
  if (GivenUp()) Recycle(chunk);
  else filledChunks.push_back(chunk);
}

DecodedChunk* BufferQueue::TakeFilledChunk() {
  AudioLock hold(lock);
  if (filledChunks.empty()) return nullptr;
  DecodedChunk* chunk = filledChunks.front();
  filledChunks.pop_front();
  return chunk;
}

void BufferQueue::ReturnChunk(DecodedChunk* chunk) {
  AudioLock hold(lock);
  Recycle(chunk);
}

void BufferQueue::ReturnChunkById(int32_t bufferId) {
  AudioLock hold(lock);
  for (DecodedChunk& chunk : chunks)
    if (chunk.bufferId == bufferId) return Recycle(&chunk);
}

void BufferQueue::Flush() {
  AudioLock hold(lock);
  while (!filledChunks.empty()) {
    Recycle(filledChunks.front());
    filledChunks.pop_front();
  }
}

void BufferQueue::Reset() {
  AudioLock hold(lock);
  freeChunks.clear();
  filledChunks.clear();
  for (DecodedChunk& chunk : chunks) Recycle(&chunk);
  flags = 0;
}

void BufferQueue::NameBuffers(const char* soundName) {
  for (const DecodedChunk& chunk : chunks) kxalBufferName(uint32_t(chunk.bufferId), soundName);
}

BufferQueuePool::BufferQueuePool(int32_t count) : m_lock(Audio_MutexCreate()) {
  for (int32_t i = 0; i < count; ++i) {
    m_queues.push_back(std::make_unique<BufferQueue>(this));
    m_free.push_back(m_queues.back().get());
  }
}

BufferQueuePool::~BufferQueuePool() {
  m_free.clear();
  m_queues.clear();
  Audio_MutexDestroy(m_lock);
}

BufferQueue* BufferQueuePool::Acquire() {
  AudioLock hold(m_lock);
  if (m_free.empty()) {
    m_queues.push_back(std::make_unique<BufferQueue>(this));
    return m_queues.back().get();
  }
  BufferQueue* queue = m_free.front();
  m_free.pop_front();
  return queue;
}

void BufferQueuePool::Resize(int32_t count) {
  const size_t target = size_t(std::max(count, 0));
  std::vector<BufferQueue*> owned;
  {
    AudioLock hold(m_lock);
    m_free.clear();
    while (m_queues.size() < target) m_queues.push_back(std::make_unique<BufferQueue>(this));
    m_queues.resize(target);
    for (auto& queue : m_queues) owned.push_back(queue.get());
  }
  // A queue whose task went with the workers may still hold flags or a chunk out:
  // each is reset before it is free again, under its own lock alone (the lock order
  // takes the queue's lock first, so never inside the pool's).
  for (BufferQueue* queue : owned) queue->Reset();
  AudioLock hold(m_lock);
  m_free.assign(owned.begin(), owned.end());
}

void BufferQueuePool::Release(BufferQueue* queue) {
  AudioLock hold(m_lock);
  m_free.push_back(queue);
}

size_t BufferQueuePool::FreeCount() {
  AudioLock hold(m_lock);
  return m_free.size();
}

size_t BufferQueuePool::OwnedCount() {
  AudioLock hold(m_lock);
  return m_queues.size();
}

BufferQueue* BufferQueuePool::FreeAt(size_t index) {
  AudioLock hold(m_lock);
  return index < m_free.size() ? m_free[index] : nullptr;
}
