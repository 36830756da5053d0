// Sources: defaults, property checks and their errors, the play/pause/stop/fade state
// machine, buffer queues (a buffer in use is neither queued twice nor deleted), the
// wait for data with stream queues and sync groups, and offsets with hostile values.
#include <cmath>
#include <limits>
#include <memory>

#include "KXAL/src/KXOpenAL/ALBuffer.h"
#include "KXAL/src/KXOpenAL/ALCcontext.h"
#include "KXAL/src/Sources/ALSource.h"
#include "KXAL/src/Streams/BufferQueue.h"
#include "support/KXALFixture.h"

class KXALSource : public KXALFixture {
protected:
  void SetUp() override {
    KXALFixture::SetUp();
    m_context = kxalcCreateContext(nullptr, nullptr);
    kxalcMakeContextCurrent(m_context);
  }
  // The fixture's reset frees the current context with its sources and buffers.

  uint32_t NewSource() {
    uint32_t id = 0;
    kxalGenSources(1, &id);
    return id;
  }
  // A mono 16-bit buffer of `frames` frames at 1000 Hz.
  uint32_t NewBuffer(uint32_t frames) {
    uint32_t id = 0;
    kxalGenBuffers(1, &id);
    kxalBufferData(id, AL_FORMAT_MONO16, m_samples, int32_t(frames * 2), 1000);
    return id;
  }
  int32_t Int(uint32_t source, int32_t parameter) {
    int32_t value = -12345;
    kxalGetSourcei(source, parameter, &value);
    return value;
  }
  float Float(uint32_t source, int32_t parameter) {
    float value = -12345;
    kxalGetSourcef(source, parameter, &value);
    return value;
  }
  bool Playing(uint32_t source) { return m_context->playingSet.count(ALSource_Find(source)) != 0; }

  ALCcontext* m_context = nullptr;
  int16_t m_samples[4096] = {};
};

TEST_F(KXALSource, NewSourceReadsTheDefaults) {
  const uint32_t s = NewSource();
  EXPECT_EQ(s, 1u);
  EXPECT_EQ(Int(s, AL_SOURCE_STATE), 0x1011);
  EXPECT_EQ(Float(s, AL_GAIN), 1.0f);
  EXPECT_EQ(Float(s, AL_MAX_DISTANCE), 3.4028235e38f);
  EXPECT_EQ(Int(s, AL_MAX_DISTANCE), INT32_MAX); // truncated and held inside int32
  EXPECT_EQ(Int(s, AL_DISTANCE_MODEL), 0xD002);
  EXPECT_EQ(Float(s, AL_CONE_INNER_ANGLE), 360.0f);
  EXPECT_EQ(Int(s, AL_CONE_OUTER_ANGLE), 360);
  EXPECT_EQ(Float(s, AL_CONE_OUTER_GAIN), 0.0f);
  EXPECT_EQ(Int(s, AL_BUFFER), 0);
  EXPECT_EQ(Int(s, AL_SYNC_PARENT_KX), -1);
  EXPECT_EQ(Int(s, AL_SOURCE_TYPE), 0x1030);
  EXPECT_EQ(kxalGetError(), AL_NO_ERROR);
}

TEST_F(KXALSource, SettersCheckTheirValuesAndParameters) {
  const uint32_t s = NewSource();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    int32_t parameter;
    float bad;
  };
  for (const Case c : {Case{AL_CONE_INNER_ANGLE, 361}, {AL_CONE_OUTER_ANGLE, -1}, {AL_PITCH, -0.5f},
                       {AL_GAIN, nan}, {AL_MIN_GAIN, 1.5f}, {AL_MAX_GAIN, -0.1f}, {AL_REFERENCE_DISTANCE, -1},
                       {AL_ROLLOFF_FACTOR, nan}, {AL_CONE_OUTER_GAIN, 2}, {AL_MAX_DISTANCE, -1},
                       {AL_DOPPLER_FACTOR, 1.01f}, {AL_SEC_OFFSET, nan}, {AL_SAMPLE_OFFSET, -1}}) {
    const float before = Float(s, c.parameter);
    kxalSourcef(s, c.parameter, c.bad);
    EXPECT_EQ(kxalGetError(), AL_INVALID_VALUE) << std::hex << c.parameter;
    EXPECT_EQ(Float(s, c.parameter), before) << std::hex << c.parameter;
  }
  for (const int32_t flag : {AL_SOURCE_RELATIVE, AL_LOOPING, AL_BUFFER_NOTIFY_KX}) {
    kxalSourcei(s, flag, 2);
    EXPECT_EQ(kxalGetError(), AL_INVALID_VALUE);
    kxalSourcei(s, flag, 1);
    EXPECT_EQ(Int(s, flag), 1);
  }
  kxalSourcei(s, AL_SOURCE_TYPE, 0x1031);
  EXPECT_EQ(kxalGetError(), AL_INVALID_VALUE);
  for (const int32_t type : {0x1028, 0x1029, 0x1030}) {
    kxalSourcei(s, AL_SOURCE_TYPE, type);
    EXPECT_EQ(Int(s, AL_SOURCE_TYPE), type);
  }
  kxalSourcei(s, AL_DISTANCE_MODEL, 0x1234); // any value is stored
  EXPECT_EQ(Int(s, AL_DISTANCE_MODEL), 0x1234);

  // A parameter the setter or getter does not take.
  kxalSourcei(s, AL_PITCH, 1);
  EXPECT_EQ(kxalGetError(), AL_INVALID_ENUM);
  kxalSource3f(s, AL_GAIN, 1, 2, 3);
  EXPECT_EQ(kxalGetError(), AL_INVALID_ENUM);
  Float(s, AL_SOURCE_STATE);
  EXPECT_EQ(kxalGetError(), AL_INVALID_ENUM);
  Int(s, AL_POSITION);
  EXPECT_EQ(kxalGetError(), AL_INVALID_ENUM);

  // No such source: setters stay silent, getters, pointers and invalidate name it.
  kxalSourcef(99, AL_PITCH, 2);
  kxalSourcePlay(99);
  EXPECT_EQ(kxalGetError(), AL_NO_ERROR);
  Int(99, AL_SOURCE_STATE);
  EXPECT_EQ(kxalGetError(), AL_INVALID_NAME);
  kxalSourcep(99, AL_BUS_KX, nullptr);
  EXPECT_EQ(kxalGetError(), AL_INVALID_NAME);
  kxalSourceInvalidate(99);
  EXPECT_EQ(kxalGetError(), AL_INVALID_NAME);
  kxalGetSourcei(s, AL_SOURCE_STATE, nullptr);
  EXPECT_EQ(kxalGetError(), AL_INVALID_VALUE);

  kxalDistanceModel(0xD009);
  EXPECT_EQ(kxalGetError(), AL_INVALID_VALUE);
  kxalDistanceModel(0xD008);
  EXPECT_EQ(m_context->distanceModel, 0xD008u);
}

TEST_F(KXALSource, GainWritesTheTargetAndTheFadeOwnsIt) {
  const uint32_t s = NewSource(), b = NewBuffer(100);
  kxalSourcei(s, AL_BUFFER, int32_t(b));
  kxalSourcef(s, AL_GAIN, 0.5f);
  EXPECT_EQ(Float(s, AL_GAIN), 1.0f); // until a block is mixed
  EXPECT_EQ(ALSource_Find(s)->targetGain, 0.5f);
  kxalSourcePlay(s);
  BufferNewData(ALSource_Find(s));
  ASSERT_EQ(Int(s, AL_SOURCE_STATE), int32_t(AL_PLAYING));
  EXPECT_TRUE(Playing(s));

  bool stopped = true;
  kxalSourceFadeStop(s, &stopped);
  EXPECT_FALSE(stopped);
  EXPECT_EQ(Int(s, AL_SOURCE_STATE), int32_t(AL_STOPPING_KX));
  EXPECT_TRUE(Playing(s)); // the mixer fades it out
  kxalSourcef(s, AL_GAIN, 0.8f);
  kxalSourcePlay(s);
  EXPECT_EQ(kxalGetError(), AL_NO_ERROR);
  EXPECT_EQ(ALSource_Find(s)->targetGain, 0.0f);
  EXPECT_EQ(Int(s, AL_SOURCE_STATE), int32_t(AL_STOPPING_KX));
}

TEST_F(KXALSource, PlayPauseStopAndFadeStopFollowTheStates) {
  const uint32_t s = NewSource(), b = NewBuffer(100);
  m_context->playListenerMask = 6;
  now = 777;
  kxalSourcePlay(s); // no data yet: waits
  ALsource* source = ALSource_Find(s);
  BufferNewData(source);
  EXPECT_EQ(Int(s, AL_SOURCE_STATE), int32_t(AL_PENDING_KX));
  EXPECT_EQ(Int(s, AL_PENDING_STATE_KX), int32_t(AL_PLAYING));
  EXPECT_EQ(source->listenerMask, 6);
  EXPECT_EQ(source->playTime, 777);
  EXPECT_EQ(source->firstMix, 1);
  kxalSourcePause(s);
  EXPECT_EQ(Int(s, AL_PENDING_STATE_KX), int32_t(AL_PAUSED));
  kxalSourcePlay(s);
  kxalSourceQueueBuffers(s, 1, &b);
  BufferNewData(source);
  EXPECT_EQ(Int(s, AL_SOURCE_STATE), int32_t(AL_PLAYING));
  EXPECT_TRUE(Playing(s));

  kxalSourcePause(s);
  EXPECT_EQ(Int(s, AL_SOURCE_STATE), int32_t(AL_PAUSED));
  EXPECT_FALSE(Playing(s));
  bool stopped = false;
  kxalSourceFadeStop(s, &stopped); // paused: stops at once
  EXPECT_TRUE(stopped);
  EXPECT_EQ(Int(s, AL_SOURCE_STATE), int32_t(AL_STOPPED));
  EXPECT_EQ(m_context->stoppedIds, std::vector<int32_t>{int32_t(s)});
  EXPECT_EQ(source->currentBuffer, nullptr);

  bool untouched[2] = {false, true};
  const uint32_t both[2] = {s, s};
  kxalSourceFadeStopv(2, both, untouched); // stopped: the caller's values stay
  EXPECT_FALSE(untouched[0]);
  EXPECT_TRUE(untouched[1]);
  kxalSourceStop(s);
  EXPECT_EQ(m_context->stoppedIds.size(), 1u);

  // Playing but already silent: nothing to fade, it stops at once.
  kxalSourcei(s, AL_BUFFER, int32_t(b));
  kxalSourcePlay(s);
  BufferNewData(source);
  ASSERT_TRUE(Playing(s));
  source->gain = 0.0f;
  stopped = false;
  kxalSourceFadeStop(s, &stopped);
  EXPECT_TRUE(stopped);
  EXPECT_EQ(Int(s, AL_SOURCE_STATE), int32_t(AL_STOPPED));
  EXPECT_FALSE(Playing(s));
}

TEST_F(KXALSource, DeletedSourcesComeBackWithTheirIdAndSettings) {
  uint32_t ids[3] = {};
  kxalGenSources(3, ids);
  kxalSourcef(ids[1], AL_PITCH, 2.0f);
  kxalDeleteSources(1, &ids[1]);
  Int(ids[1], AL_SOURCE_STATE);
  EXPECT_EQ(kxalGetError(), AL_INVALID_NAME);
  const uint32_t again = NewSource();
  EXPECT_EQ(again, ids[1]);
  EXPECT_EQ(Float(again, AL_PITCH), 2.0f);
  EXPECT_EQ(NewSource(), 4u);
}

TEST_F(KXALSource, BufferOnlyWhileIdleAndOffsetsStayInsideIt) {
  const uint32_t s = NewSource(), b = NewBuffer(100), other = NewBuffer(50);
  kxalSourcei(s, AL_BUFFER, int32_t(b));
  EXPECT_EQ(Int(s, AL_BUFFER), 1);
  kxalSourcePlay(s);
  BufferNewData(ALSource_Find(s));
  kxalSourcei(s, AL_BUFFER, int32_t(other));
  EXPECT_EQ(kxalGetError(), AL_INVALID_VALUE);
  EXPECT_EQ(ALSource_Find(s)->currentBuffer, ALBuffer_Find(b));

  struct Case {
    int32_t parameter;
    float value;
    uint32_t frames;
  };
  for (const Case c : {Case{AL_SAMPLE_OFFSET, 250, 100}, {AL_SAMPLE_OFFSET, 42.9f, 42},
                       {AL_SEC_OFFSET, 0.0305f, 30}, {AL_SEC_OFFSET, INFINITY, 100},
                       {AL_SAMPLE_OFFSET, 1e30f, 100}}) {
    kxalSourcef(s, c.parameter, c.value);
    EXPECT_EQ(ALSource_Find(s)->samplePosition, c.frames) << c.value;
  }
  EXPECT_EQ(Int(s, AL_SAMPLE_OFFSET), 100);
  EXPECT_FLOAT_EQ(Float(s, AL_SEC_OFFSET), 0.1f);
  EXPECT_EQ(kxalGetError(), AL_NO_ERROR);

  kxalSourceStop(s);
  EXPECT_EQ(Float(s, AL_SEC_OFFSET), 0.0f);
  EXPECT_EQ(Int(s, AL_SAMPLE_OFFSET), 0);
  kxalSourcei(s, AL_BUFFER, 0);
  EXPECT_EQ(Int(s, AL_BUFFER), 0);
}

TEST_F(KXALSource, ABufferInUseIsNeitherQueuedElsewhereNorDeleted) {
  const uint32_t a = NewSource(), b = NewSource();
  const uint32_t queued = NewBuffer(10), current = NewBuffer(10), spare = NewBuffer(10);
  kxalSourceQueueBuffers(a, 1, &queued);
  kxalSourceQueueBuffers(b, 1, &queued);
  EXPECT_EQ(kxalGetError(), AL_INVALID_OPERATION);
  kxalSourceQueueBuffers(a, 1, &queued); // twice on one queue would loop its links
  EXPECT_EQ(kxalGetError(), AL_INVALID_OPERATION);
  EXPECT_EQ(Int(a, AL_BUFFERS_QUEUED), 1);
  EXPECT_EQ(Int(b, AL_BUFFERS_QUEUED), 0);

  kxalSourcei(b, AL_BUFFER, int32_t(current));
  kxalSourceQueueBuffers(a, 1, &current);
  EXPECT_EQ(kxalGetError(), AL_INVALID_OPERATION);

  for (const uint32_t id : {queued, current}) {
    kxalDeleteBuffers(1, &id);
    EXPECT_EQ(kxalGetError(), AL_INVALID_OPERATION);
    EXPECT_TRUE(kxalIsBuffer(id));
  }
  // Deleted sources keep their buffers too: the record comes back as it was.
  kxalDeleteSources(1, &b);
  kxalDeleteBuffers(1, &current);
  EXPECT_EQ(kxalGetError(), AL_INVALID_OPERATION);
  EXPECT_TRUE(kxalIsBuffer(current));
  EXPECT_EQ(NewSource(), b);

  // Once let go (unqueued on invalidate, cleared by the stop), both can go.
  kxalSourceInvalidate(a);
  kxalSourcePlay(b);
  kxalSourceStop(b);
  const uint32_t three[3] = {queued, current, spare};
  kxalDeleteBuffers(3, three);
  EXPECT_EQ(kxalGetError(), AL_NO_ERROR);
  EXPECT_FALSE(kxalIsBuffer(queued) || kxalIsBuffer(current) || kxalIsBuffer(spare));
}

TEST_F(KXALSource, QueuedBuffersUnqueueAndReportWhenAsked) {
  const uint32_t s = NewSource();
  const uint32_t ids[4] = {NewBuffer(10), 0, 77, NewBuffer(10)}; // 0 and unknown ids are skipped
  kxalSourcei(s, AL_BUFFER_NOTIFY_KX, 1);
  kxalSourceQueueBuffers(s, 4, ids);
  EXPECT_EQ(Int(s, AL_BUFFERS_QUEUED), 2);
  EXPECT_EQ(ALSource_Find(s)->currentBuffer, ALBuffer_Find(ids[0]));
  kxalSourcePlay(s);
  BufferNewData(ALSource_Find(s));
  EXPECT_TRUE(Playing(s));
  kxalSourceInvalidate(s); // a streamed voice's seek: everything goes, it waits at 0
  EXPECT_EQ(Int(s, AL_SOURCE_STATE), int32_t(AL_PENDING_KX));
  EXPECT_EQ(Int(s, AL_PENDING_STATE_KX), int32_t(AL_PLAYING));
  EXPECT_FALSE(Playing(s));
  EXPECT_EQ(Int(s, AL_BUFFERS_QUEUED), 0);
  EXPECT_EQ(Int(s, AL_BUFFER), 0);
  EXPECT_EQ(m_context->finishedBuffers[int32_t(s)], (std::deque<int32_t>{int32_t(ids[0]), int32_t(ids[3])}));
}

TEST_F(KXALSource, StreamQueueFeedsTheSourceAndIsReleasedByTheStop) {
  auto pool = std::make_unique<BufferQueuePool>(1);
  BufferQueue* queue = pool->Acquire();
  const uint32_t s = NewSource();
  kxalSourcei(s, AL_SOURCE_TYPE, AL_STREAMING);
  kxalSourcep(s, AL_STREAM_QUEUE_KX, queue);
  kxalSourcePlay(s);
  ALsource* source = ALSource_Find(s);
  BufferNewData(source);
  EXPECT_EQ(source->state, AL_PENDING_KX); // the decoder is still producing

  DecodedChunk* chunk = queue->TakeFreeChunk();
  chunk->SetFormat(1000, 1, 2);
  chunk->Advance(200); // 100 frames
  chunk->AddMarker(0, 5000);
  chunk->AddMarker(40, 0); // the loop wrapped at chunk frame 40
  queue->PutFilledChunk(chunk);
  BufferNewData(source);
  EXPECT_EQ(source->state, AL_PLAYING);
  EXPECT_EQ(Int(s, AL_BUFFERS_QUEUED), 1);
  ASSERT_NE(source->currentBuffer, nullptr);
  EXPECT_EQ(source->currentBuffer->id, uint32_t(chunk->bufferId));
  EXPECT_EQ(source->currentBuffer->lengthFrames, 100u);
  kxalSourcef(s, AL_SAMPLE_OFFSET, 30);
  EXPECT_FLOAT_EQ(Float(s, AL_SEC_OFFSET), 5.03f); // position in the whole sound
  kxalSourcef(s, AL_SAMPLE_OFFSET, 50);
  EXPECT_FLOAT_EQ(Float(s, AL_SEC_OFFSET), 0.01f);

  kxalSourceStop(s);
  EXPECT_EQ(source->streamQueue, nullptr);
  EXPECT_EQ(Int(s, AL_SOURCE_TYPE), int32_t(AL_UNDETERMINED));
  EXPECT_EQ(queue->GetFlags(), kQueueSourceReleased);
  queue->SetFlags(kQueueDecoderFinished); // both sides done: back in the pool, chunks free
  EXPECT_EQ(pool->FreeCount(), 1u);
  EXPECT_NE(queue->TakeFreeChunk(), nullptr);
  EXPECT_NE(queue->TakeFreeChunk(), nullptr);
  EXPECT_EQ(kxalGetError(), AL_NO_ERROR);
  const auto chunkBuffer = uint32_t(chunk->bufferId);
  pool.reset(); // its buffers go while the context is current
  EXPECT_FALSE(kxalIsBuffer(chunkBuffer));
}

TEST_F(KXALSource, AWaitingStreamStopsWhenItsDecoderIsDone) {
  BufferQueuePool pool(1);
  BufferQueue* queue = pool.Acquire();
  const uint32_t s = NewSource();
  kxalSourcei(s, AL_SOURCE_TYPE, AL_STREAMING);
  kxalSourcep(s, AL_STREAM_QUEUE_KX, queue);
  kxalSourcePlay(s);
  queue->SetFlags(kQueueEndOfStream);
  BufferNewData(ALSource_Find(s));
  EXPECT_EQ(Int(s, AL_SOURCE_STATE), int32_t(AL_STOPPED));
  EXPECT_EQ(m_context->stoppedIds, std::vector<int32_t>{int32_t(s)});
  queue->SetFlags(kQueueDecoderFinished);
}

TEST_F(KXALSource, ASyncGroupStartsTogetherOnceEveryMemberHasData) {
  uint32_t ids[3] = {};
  kxalGenSources(3, ids);
  const uint32_t leader = ids[0], withData = ids[1], dry = ids[2];
  kxalSourcei(withData, AL_SYNC_PARENT_KX, int32_t(leader));
  kxalSourcei(dry, AL_SYNC_PARENT_KX, int32_t(leader));
  EXPECT_EQ(Int(dry, AL_SYNC_PARENT_KX), int32_t(leader));
  kxalSourcei(leader, AL_BUFFER, int32_t(NewBuffer(10)));
  kxalSourcei(withData, AL_BUFFER, int32_t(NewBuffer(10)));
  kxalSourcePlayv(3, ids);
  for (const uint32_t id : ids) BufferNewData(ALSource_Find(id));
  for (const uint32_t id : ids) EXPECT_EQ(Int(id, AL_SOURCE_STATE), int32_t(AL_PENDING_KX));
  EXPECT_TRUE(m_context->playingSet.empty());

  const uint32_t late = NewBuffer(10);
  kxalSourceQueueBuffers(dry, 1, &late);
  BufferNewData(ALSource_Find(withData)); // any member's pass opens the gate for all
  for (const uint32_t id : ids) EXPECT_TRUE(Playing(id));

  // One member running dry makes them all wait again.
  kxalSourceInvalidate(dry);
  BufferNewData(ALSource_Find(leader));
  for (const uint32_t id : {leader, withData})
    EXPECT_EQ(Int(id, AL_PENDING_STATE_KX), int32_t(AL_PLAYING));
  EXPECT_TRUE(m_context->playingSet.empty());
}

TEST_F(KXALSource, SyncParentTakesAKnownIdAndItsOwnClearsIt) {
  const uint32_t a = NewSource(), b = NewSource();
  kxalSourcei(b, AL_SYNC_PARENT_KX, 99);
  EXPECT_EQ(kxalGetError(), AL_INVALID_VALUE);
  kxalSourcei(b, AL_SYNC_PARENT_KX, int32_t(a));
  EXPECT_EQ(ALSource_Find(a)->syncChildren.size(), 1u);
  kxalSourcei(b, AL_SYNC_PARENT_KX, int32_t(b));
  EXPECT_EQ(Int(b, AL_SYNC_PARENT_KX), -1);
  EXPECT_TRUE(ALSource_Find(a)->syncChildren.empty());

  // The stop transition dissolves the group from either side.
  kxalSourcei(b, AL_SYNC_PARENT_KX, int32_t(a));
  kxalSourcePlay(a);
  kxalSourceStop(a);
  EXPECT_EQ(Int(b, AL_SYNC_PARENT_KX), -1);
  EXPECT_TRUE(ALSource_Find(a)->syncChildren.empty());
}

TEST_F(KXALSource, LoopPointsInSecondsGoToTheCurrentBuffer) {
  const uint32_t s = NewSource(), b = NewBuffer(1000);
  kxalSourced(s, AL_LOOP_START_SEC_KX, 0.25); // no buffer: nothing
  kxalSourcei(s, AL_BUFFER, int32_t(b));
  kxalSourced(s, AL_LOOP_END_SEC_KX, 0.5);
  kxalSourced(s, AL_LOOP_START_SEC_KX, std::numeric_limits<double>::infinity());
  EXPECT_EQ(ALBuffer_Find(b)->loopEnd, 500u);
  EXPECT_EQ(ALBuffer_Find(b)->loopStart, 499u);
  EXPECT_EQ(kxalGetError(), AL_NO_ERROR);
}
