// Sample buffers: PCM data (not copied) with its format, frequency, length and the
// loop points every source playing the buffer shares. They live in the current
// context's buffer list, found by id; ids start at 1 and are never reused.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct ALCcontext;

struct ALbuffer {
  // Loop points from seconds; the start always lies before the end, and an end of 0
  // seconds means the whole buffer.
  void SetLoopStartSeconds(double seconds);
  void SetLoopEndSeconds(double seconds);
  uint32_t LoopLength() const { return loopEnd - loopStart; }

  ALbuffer* next = nullptr;
  ALbuffer* prev = nullptr;
  ALbuffer* queueNext = nullptr;
  ALbuffer* queuePrev = nullptr;
  const void* data = nullptr;
  uint32_t sizeBytes = 0;
  uint32_t format = 0;
  int32_t frequency = 0;
  uint32_t loopStart = 0;
  uint32_t loopEnd = 0;
  uint32_t lengthFrames = 0;
  bool ownsData = false; // deleting the buffer frees data through the allocator table
  uint32_t id = 0;
  std::string name;
  // The decoded chunk's {chunk frame, stream frame} markers, when the data came from one.
  const std::vector<std::pair<int64_t, int64_t>>* frameMap = nullptr;
};

void kxalGenBuffers(int32_t count, uint32_t* ids);
void kxalDeleteBuffers(int32_t count, const uint32_t* ids);
bool kxalIsBuffer(uint32_t id);
// Id 0, no such buffer or size <= 0: AL_INVALID_VALUE; a format that takes no data:
// AL_INVALID_ENUM; not a whole number of frames: AL_INVALID_VALUE. A refused call
// leaves the buffer as it was.
void kxalBufferData(uint32_t id, uint32_t format, const void* data, int32_t size, int32_t frequency);
void kxalBufferOwnData(uint32_t id);
void kxalBufferName(uint32_t id, const char* soundName);

// The buffer of the id in the current context, or null; for the sources and tests.
ALbuffer* ALBuffer_Find(uint32_t id);
// Unlinks and frees every buffer of the context (its shut-down).
void ALBuffer_DeleteAll(ALCcontext* context);
