// Stream buffer queues: chunk hand-over between task and source, the give-up of both
// sides in either order, the pool's growth, and a resize that frees every queue clean.
#include "KXAL/src/Audio_Tables.h"
#include "KXAL/src/KXOpenAL/ALBuffer.h"
#include "KXAL/src/KXOpenAL/ALCcontext.h"
#include "KXAL/src/Streams/BufferQueue.h"
#include "support/KXALFixture.h"

class KXALBufferQueue : public KXALFixture {
protected:
  void SetUp() override {
    KXALFixture::SetUp();
    kxalcMakeContextCurrent(kxalcCreateContext(nullptr, nullptr));
  }
  void TearDown() override {
    m_pool.reset();
    KXALFixture::TearDown();
  }
  BufferQueuePool& Pool(int32_t count = 64) {
    m_pool = std::make_unique<BufferQueuePool>(count);
    return *m_pool;
  }
  // A chunk as a task leaves it after decoding.
  static DecodedChunk* Filled(DecodedChunk* chunk) {
    chunk->Advance(100);
    chunk->AddMarker(0, 5);
    return chunk;
  }
  static bool Clean(BufferQueue& queue) {
    if (queue.GetFlags() != 0) return false;
    DecodedChunk* first = queue.TakeFreeChunk();
    DecodedChunk* second = queue.TakeFreeChunk();
    const bool clean = first == &queue.Chunk(0) && second == &queue.Chunk(1) && !queue.TakeFilledChunk() &&
                       first->filled == 0 && second->filled == 0 && first->frameMap.empty() && second->frameMap.empty();
    queue.Reset();
    return clean;
  }
  std::unique_ptr<BufferQueuePool> m_pool;
};

TEST_F(KXALBufferQueue, ChunksPassFromTaskToSourceAndBack) {
  BufferQueue* queue = Pool(1).Acquire();
  DecodedChunk* first = queue->TakeFreeChunk();
  DecodedChunk* second = queue->TakeFreeChunk();
  EXPECT_EQ(first, &queue->Chunk(0));
  EXPECT_EQ(second, &queue->Chunk(1));
  EXPECT_EQ(queue->TakeFreeChunk(), nullptr);
  EXPECT_EQ(first->data + kQueueChunkBytes, second->data);
  EXPECT_EQ(first->capacity, kQueueChunkBytes);
  EXPECT_TRUE(ALBuffer_Find(uint32_t(first->bufferId)));

  queue->PutFilledChunk(Filled(first));
  queue->PutFilledChunk(Filled(second));
  EXPECT_EQ(queue->TakeFilledChunk(), first);
  // The source played the first chunk's buffer: it comes back empty, by id.
  queue->ReturnChunkById(-5); // no chunk's buffer: nothing changes
  EXPECT_EQ(queue->TakeFreeChunk(), nullptr);
  queue->ReturnChunkById(first->bufferId);
  EXPECT_EQ(first->filled, 0);
  EXPECT_TRUE(first->frameMap.empty());
  EXPECT_EQ(queue->TakeFreeChunk(), first);
  queue->PutFilledChunk(Filled(first));

  // A seek flushes what is filled, oldest first.
  queue->Flush();
  EXPECT_EQ(queue->TakeFilledChunk(), nullptr);
  EXPECT_EQ(queue->TakeFreeChunk(), second);
  EXPECT_EQ(queue->TakeFreeChunk(), first);
  EXPECT_EQ(first->filled, 0);

  queue->SetFlags(kQueueEndOfStream);
  queue->ClearEndOfStream();
  EXPECT_EQ(queue->GetFlags(), 0);
  queue->NameBuffers("snd_music");
  EXPECT_EQ(ALBuffer_Find(uint32_t(first->bufferId))->name, "snd_music");
}

TEST_F(KXALBufferQueue, BothSidesGivingUpInEitherOrderFreesTheQueue) {
  BufferQueuePool& pool = Pool(1);
  for (const auto& [firstFlag, secondFlag] : {std::pair{kQueueDecoderFinished, kQueueSourceReleased},
                                              std::pair{kQueueSourceReleased, kQueueDecoderFinished}}) {
    BufferQueue* queue = pool.Acquire();
    ASSERT_EQ(pool.FreeCount(), 0u);
    DecodedChunk* played = queue->TakeFreeChunk();
    DecodedChunk* decoding = queue->TakeFreeChunk();
    queue->PutFilledChunk(Filled(played));
    queue->SetFlags(kQueueEndOfStream | firstFlag);
    // After one side gave up the task gets no chunk, and what it fills goes back free.
    EXPECT_EQ(queue->TakeFreeChunk(), nullptr);
    queue->PutFilledChunk(Filled(decoding));
    EXPECT_EQ(decoding->filled, 0);
    EXPECT_EQ(pool.FreeCount(), 0u);
    queue->SetFlags(secondFlag);
    ASSERT_EQ(pool.FreeCount(), 1u);
    EXPECT_EQ(pool.FreeAt(0), queue);
    EXPECT_TRUE(Clean(*queue));
  }
}

TEST_F(KXALBufferQueue, PoolGrowsOnDemandAndResizesClean) {
  BufferQueuePool& pool = Pool();
  EXPECT_EQ(pool.OwnedCount(), 64u);
  std::vector<BufferQueue*> taken;
  for (int i = 0; i < 65; ++i) taken.push_back(pool.Acquire());
  EXPECT_EQ(pool.OwnedCount(), 65u);
  EXPECT_EQ(pool.FreeCount(), 0u);
  for (BufferQueue* queue : taken) queue->SetFlags(kQueueDecoderFinished | kQueueSourceReleased);
  EXPECT_EQ(pool.FreeCount(), 65u);
  EXPECT_EQ(pool.FreeAt(64), taken[64]);

  // A voice-count change drops the workers with their tasks: a queue still holding
  // the source's flag and a chunk out must feed the next play all the same.
  BufferQueue* stale = pool.Acquire();
  stale->TakeFreeChunk();
  stale->SetFlags(kQueueSourceReleased);
  const int freesBefore = frees;
  pool.Resize(32);
  EXPECT_EQ(pool.OwnedCount(), 32u);
  EXPECT_EQ(pool.FreeCount(), 32u);
  EXPECT_EQ(frees - freesBefore, 33); // each destroyed queue returns its block
  for (size_t i = 0; i < 32; ++i) EXPECT_TRUE(Clean(*pool.FreeAt(i))) << i;
  EXPECT_EQ(pool.FreeAt(0), taken[0]);
  pool.Resize(40);
  EXPECT_EQ(pool.FreeCount(), 40u);
}

TEST_F(KXALBufferQueue, StartingTheEngineMakesItsPool) {
  AudioContext* context = AudioContext_Create();
  EXPECT_FALSE(context->queuePool);
  AudioContext_Start();
  ASSERT_TRUE(context->queuePool);
  EXPECT_EQ(context->queuePool->FreeCount(), 64u);
  BufferQueue* queue = context->queuePool->Acquire();
  EXPECT_TRUE(ALBuffer_Find(uint32_t(queue->Chunk(1).bufferId)));
}
