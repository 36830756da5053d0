// Stream buffer queues: the double-buffered hand-over of decoded chunks from a
// decoding task (worker thread) to the source that plays them (mixer thread). A queue
// owns one 32 KB block cut into two 16 KB chunks, each with its sample buffer, and
// goes back to its pool once both the task (flag 2) and the source (flag 4) are done.
// Lock order: a queue's lock, then the pool's; never the other way round.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "KXAL/src/Streams/CompressedAudioStream.h"

class BufferQueuePool;

enum : int32_t { kQueueEndOfStream = 1, kQueueDecoderFinished = 2, kQueueSourceReleased = 4 };
constexpr int64_t kQueueChunkBytes = 16384;

class BufferQueue {
public:
  explicit BufferQueue(BufferQueuePool* pool);
  ~BufferQueue();
  BufferQueue(const BufferQueue&) = delete;
  BufferQueue& operator=(const BufferQueue&) = delete;

  int32_t GetFlags();
  // Once both sides are done (flags 2 and 4) the queue is reset and freed to its pool.
  void SetFlags(int32_t bits);
  void ClearEndOfStream();
  DecodedChunk* TakeFreeChunk();
  void PutFilledChunk(DecodedChunk* chunk);
  DecodedChunk* TakeFilledChunk();
  void ReturnChunk(DecodedChunk* chunk);
  void ReturnChunkById(int32_t bufferId);
  void Flush();
  void Reset();
  void NameBuffers(const char* soundName);

  DecodedChunk& Chunk(int index) { return chunks[size_t(index)]; }

private:
  // Empties the chunk and makes it free again; the caller holds the lock.
  void Recycle(DecodedChunk* chunk);
  bool GivenUp() const { return (flags & (kQueueDecoderFinished | kQueueSourceReleased)) != 0; }

  BufferQueuePool* pool;
  uint8_t* block;
  std::deque<DecodedChunk*> freeChunks;
  std::deque<DecodedChunk*> filledChunks;
  std::vector<DecodedChunk> chunks;
  void* lock;
  int32_t flags = 0;
};

class BufferQueuePool {
public:
  explicit BufferQueuePool(int32_t count = 64);
  ~BufferQueuePool();
  BufferQueuePool(const BufferQueuePool&) = delete;
  BufferQueuePool& operator=(const BufferQueuePool&) = delete;

  // The oldest free queue, or a new one owned by the pool (never fails for lack).
  BufferQueue* Acquire();
  // Owns exactly `count` queues afterwards, every one reset and free. Called when the
  // voice count changes, when no voice plays.
  void Resize(int32_t count);
  // Puts a queue both sides gave up at the back of the free deque.
  void Release(BufferQueue* queue);

  size_t FreeCount();
  size_t OwnedCount();
  BufferQueue* FreeAt(size_t index); // for checks: the free deque's entry, or null

private:
  std::deque<BufferQueue*> m_free;
  std::vector<std::unique_ptr<BufferQueue>> m_queues;
  void* m_lock;
};
