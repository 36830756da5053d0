// What every decoded stream shares: chunk formats, loop settings, the resume rule and
// the bounded conversion of seconds to frames.
#include "KXAL/src/Streams/CompressedAudioStream.h"

#include <algorithm>
#include <cmath>

#include "KXAL/src/Audio_File.h"
#include "KXAL/src/Audio_Platform.h"
#include "KXAL/src/KXOpenAL/AL.h"

void DecodedChunk::SetFormat(int32_t newFrequency, int32_t channels, int32_t bytesPerSample) {
  frequency = newFrequency;
  struct Row {
    int32_t channels;
    int32_t codes[4]; // 1, 2, 4 and 8 bytes a sample; -1 where none
  };
  static constexpr Row kFormats[] = {
    {1, {AL_FORMAT_MONO8, AL_FORMAT_MONO16, AL_FORMAT_MONO_FLOAT32, AL_FORMAT_MONO_DOUBLE_EXT}},
    {2, {AL_FORMAT_STEREO8, AL_FORMAT_STEREO16, AL_FORMAT_STEREO_FLOAT32, AL_FORMAT_STEREO_DOUBLE_EXT}},
    {4, {AL_FORMAT_QUAD8, AL_FORMAT_QUAD16, AL_FORMAT_QUAD32, -1}},
    {6, {AL_FORMAT_51CHN8, AL_FORMAT_51CHN16, AL_FORMAT_51CHN32, -1}},
    {7, {AL_FORMAT_61CHN8, AL_FORMAT_61CHN16, AL_FORMAT_61CHN32, -1}},
    {8, {AL_FORMAT_71CHN8, AL_FORMAT_71CHN16, AL_FORMAT_71CHN32, -1}},
  };
  const int column = bytesPerSample == 1 ? 0 : bytesPerSample == 2 ? 1 : bytesPerSample == 4 ? 2 : bytesPerSample == 8 ? 3 : -1;
  format = -1;
  for (const Row& row : kFormats)
    if (row.channels == channels && column >= 0) format = row.codes[column];
  if (format == -1) Audio_Log(2, "Error: Failed to set buffer format\n");
}

int64_t CompressedAudioStream::FramesOf(double seconds) const {
  constexpr double kLimit = 4611686018427387904.0; // 2^62, far past any sound
  const double frames = std::trunc(double(frequency) * seconds);
  if (std::isnan(frames)) return 0;
  return int64_t(std::clamp(frames, -kLimit, kLimit));
}

int64_t CompressedAudioStream::RequestBytes(const DecodedChunk& chunk, int32_t frameBytes) const {
  int64_t frames = chunk.Remaining() / frameBytes;
  if (looping && InLoopRegion()) frames = std::min(frames, loopEnd - position);
  return frames * frameBytes;
}

void CompressedAudioStream::Resume() {
  if (state == kStreamEnded && (position < totalFrames || (looping && InLoopRegion()))) state = kStreamReady;
}

void CompressedAudioStream::Close() {
  Release();
  state = kStreamClosed;
}

void CompressedAudioStream::Fail(const std::string& message) {
  Release();
  state = kStreamFailed;
  errorText = message;
}

void CompressedAudioStream::SetLooping(bool flag) {
  looping = flag;
  Resume();
}

double CompressedAudioStream::SetLoopStart(double seconds) {
  int64_t start = FramesOf(seconds);
  if (start >= totalFrames) start = std::max<int64_t>(totalFrames - 1, 0);
  else if (start < 0) start = 0;
  else if (start >= loopEnd) start = std::max<int64_t>(loopEnd - 1, 0);
  loopStart = start;
  Resume();
  return double(frequency) * seconds;
}

void CompressedAudioStream::SetLoopEnd(double seconds) {
  int64_t end = FramesOf(seconds);
  if (end == 0 || end > totalFrames) end = totalFrames;
  else if (end < 0) end = 1;
  else if (end <= loopStart) end = std::min(totalFrames, loopStart + 1);
  loopEnd = end;
  Resume();
}

void CompressedAudioStream::OpenFile(const std::string& path, int (*onOpened)(AudioFile* file, void* stream)) {
  if (state != kStreamClosed) return;
  state = kStreamOpening;
  Audio_FileOpen(path.c_str(), this, onOpened, [](void* stream) {
    static_cast<CompressedAudioStream*>(stream)->Fail("Failed to open file stream\n");
    return 0;
  });
}

bool StreamFile_GetInfo(const char* path, AudioStreamInfo& info, bool (*read)(AudioFile* file, AudioStreamInfo& info)) {
  struct Query {
    AudioStreamInfo* info;
    bool (*read)(AudioFile*, AudioStreamInfo&);
    bool ok = false;
  } query{&info, read};
  Audio_FileOpen(
    path, &query,
    [](AudioFile* file, void* user) {
      auto* q = static_cast<Query*>(user);
      q->ok = q->read(file, *q->info);
      return 0;
    },
    [](void*) {
      Audio_Log(2, "Error: Failed to open file stream\n");
      return 0;
    });
  return query.ok;
}
