// Decoded streams: encoded sound data (WAV files here, Ogg Vorbis beside them) decoded
// on request into chunks of 16- or 8-bit PCM, with loop points applied inside the call
// and markers tying chunk frames to stream frames. A stream is used by one thread at a
// time; every failure leaves state 4 with its text, and no read leaves the sound's data.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct AudioFile;

// A unit of decoded PCM over memory its creator owns; it becomes one sample buffer.
struct DecodedChunk {
  DecodedChunk(uint8_t* data, int64_t capacity, int32_t bufferId)
    : data(data), capacity(capacity), bufferId(bufferId) {}
  // Picks the format code of the channel count and sample size; an unknown pair logs
  // and leaves -1, which the sample buffer refuses.
  void SetFormat(int32_t frequency, int32_t channels, int32_t bytesPerSample);
  void AddMarker(int64_t chunkFrame, int64_t streamFrame) { frameMap.emplace_back(chunkFrame, streamFrame); }
  int64_t Remaining() const { return capacity - filled; }
  uint8_t* WritePointer() const { return data + filled; }
  void Advance(int64_t bytes) { filled += bytes; }
  void Reset() {
    frameMap.clear();
    filled = 0;
  }

  uint8_t* data;
  int64_t capacity;
  int64_t filled = 0;
  std::vector<std::pair<int64_t, int64_t>> frameMap; // {chunk frame, stream frame}
  int32_t bufferId;
  int32_t frequency = 0;
  int32_t format = -1;
};

enum StreamState : int32_t { kStreamClosed = 0, kStreamOpening = 1, kStreamReady = 2, kStreamEnded = 3, kStreamFailed = 4 };

class CompressedAudioStream {
public:
  virtual ~CompressedAudioStream() = default;
  virtual void Open() = 0;
  // Both let go of the decoder and the file; Close leaves the stream closed, Fail
  // failed with the message.
  virtual void Close();
  virtual void Fail(const std::string& message);
  virtual void Decode(DecodedChunk& chunk) = 0;
  virtual void Seek(double seconds) = 0;

  bool IsOpen() const { return state == kStreamReady || state == kStreamEnded; }
  bool InLoopRegion() const { return loopStart <= position && position < loopEnd; }
  void SetLooping(bool flag);
  double SetLoopStart(double seconds);
  void SetLoopEnd(double seconds);

  const void* source = nullptr;
  int64_t sourceSize = 0;
  int64_t totalFrames = 0;
  int64_t readOffset = 0;
  int64_t position = 0;
  int64_t loopStart = 0;
  int64_t loopEnd = 0;
  uint8_t looping = 0;
  double duration = -1.0;
  int32_t frequency = 0;
  int32_t channels = 0;
  int32_t state = kStreamClosed;
  std::string errorText;

protected:
  // Releases what the stream holds open (decoder, file); safe to repeat.
  virtual void Release() = 0;
  // Opens the file through the library's file access: "opened" hands the file and this
  // stream to `onOpened`; "failed" fails the stream.
  void OpenFile(const std::string& path, int (*onOpened)(AudioFile* file, void* stream));
  // An ended stream becomes ready again once there is something left to decode.
  void Resume();
  // Frames of a time in seconds, truncated; the seconds are bounded first so that
  // NaN and infinities never reach the integer conversion (NaN gives 0).
  int64_t FramesOf(double seconds) const;
  // How many bytes the next read may ask for: the room in whole frames, cut at
  // loopEnd while looping inside the loop.
  int64_t RequestBytes(const DecodedChunk& chunk, int32_t frameBytes) const;
};

// The WAV file reader's header: RIFF, the format fields and where the data lies.
struct WavHeader {
  char chunkId[4] = {};
  uint32_t chunkSize = 0;
  char form[4] = {};
  uint16_t formatTag = 0;
  uint16_t channels = 0;
  uint32_t sampleRate = 0;
  uint32_t byteRate = 0;
  uint16_t blockAlign = 0;
  uint16_t bitsPerSample = 0;
  uint32_t dataSize = 0;
  uint32_t dataOffset = 0;
};

// Reads and checks the header of an open WAV file; gives the message of the first
// fault, or empty when the header was accepted (the file then stands at the data).
std::string WavFile_ReadHeader(AudioFile* file, WavHeader& header);

class WavFileStream : public CompressedAudioStream {
public:
  explicit WavFileStream(std::string path) : m_path(std::move(path)) {}
  ~WavFileStream() override;
  void Open() override;
  void Decode(DecodedChunk& chunk) override;
  void Seek(double seconds) override;

  const WavHeader& Header() const { return m_header; }

private:
  static int OnOpened(AudioFile* file, void* user);
  void Release() override;
  // Puts the file at a frame of the data (bounded to the data) and reads the
  // position back from the file.
  void SeekFrame(int64_t frame);
  void UpdatePosition();

  std::string m_path;
  WavHeader m_header;
  AudioFile* m_file = nullptr;
  std::string m_readerError;
};

struct AudioStreamInfo {
  double duration = 0;
  int32_t frequency = 0;
  int32_t channels = 0;
};

// Runs an information query over a file: `read` gets the open file, fills the
// information and closes the file; a file that cannot be opened is logged.
bool StreamFile_GetInfo(const char* path, AudioStreamInfo& info, bool (*read)(AudioFile* file, AudioStreamInfo& info));

// The WAV information of a file: false (after logging) when it cannot be read.
bool WavFile_GetInfo(const char* path, AudioStreamInfo& info);

// Makes a sample buffer from a WAV file image in memory; 0 on any failure.
uint32_t LoadWavFromMemory(const void* data, int64_t size);
