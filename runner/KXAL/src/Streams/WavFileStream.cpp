// WAV (uncompressed PCM) streamed from a file, the WAV information query and the
// in-memory loader. Every read stops at the end of the data chunk, so chunks after
// it (a LIST tag) never play; sizes and offsets are added in 64 bits.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "KXAL/src/Audio_File.h"
#include "KXAL/src/Audio_Platform.h"
#include "KXAL/src/KXOpenAL/AL.h"
#include "KXAL/src/KXOpenAL/ALBuffer.h"
#include "KXAL/src/Streams/CompressedAudioStream.h"

namespace {

uint16_t U16(const uint8_t* bytes) { return uint16_t(bytes[0] | bytes[1] << 8); }
uint32_t U32(const uint8_t* bytes) { return uint32_t(U16(bytes)) | uint32_t(U16(bytes + 2)) << 16; }

// Length of the data chunk in seconds; the stream and the information query agree on it.
double Seconds(const WavHeader& h) { return double(h.dataSize) / (double(h.blockAlign) * h.sampleRate); }

bool SeekTo(AudioFile* file, int64_t offset) {
  return offset >= 0 && offset <= INT32_MAX && Audio_FileSeek(file, int32_t(offset), SEEK_SET) == 0;
}

// The format checks in their order; empty when the format is one we stream.
const char* CheckFormat(const WavHeader& h) {
  static constexpr uint32_t kRates[] = {5512, 11025, 22050, 32000, 44100, 48000};
  if (h.formatTag != 1) return "Invalid 'fmt' subchunk: Format is not uncompressed PCM\n";
  if (h.channels != 1 && h.channels != 2) return "Invalid 'fmt' subchunk: Number of channels is not supported\n";
  if (std::find(std::begin(kRates), std::end(kRates), h.sampleRate) == std::end(kRates))
    return "Invalid 'fmt' subchunk: Sample rate is not supported\n";
  if (h.bitsPerSample != 8 && h.bitsPerSample != 16) return "Invalid 'fmt' subchunk: Bit depth is not supported\n";
  if (h.byteRate != h.sampleRate * h.channels * h.bitsPerSample / 8u) return "Invalid 'fmt' subchunk: Byte rate is invalid\n";
  if (h.blockAlign != h.channels * h.bitsPerSample / 8u) return "Invalid 'fmt' subchunk: Block align is invalid\n";
  return "";
}

} // namespace

std::string WavFile_ReadHeader(AudioFile* file, WavHeader& h) {
  uint8_t riff[12];
  if (Audio_FileRead(riff, 1, 12, file) < 12) return "Failed to read RIFF header\n";
  std::memcpy(h.chunkId, riff, 4);
  h.chunkSize = U32(riff + 4);
  std::memcpy(h.form, riff + 8, 4);
  if (std::memcmp(h.chunkId, "RIFF", 4) != 0) return "File is not of RIFF format\n";
  if (h.chunkSize < 4) return "RIFF chunk size is invalid\n";
  if (std::memcmp(h.form, "WAVE", 4) != 0) return "File is not of WAV format\n";

  // The walk skips the rest of a long format chunk and the pad byte after a chunk of
  // odd size, and skips the data when the format chunk comes after it.
  bool haveFormat = false, haveData = false;
  int64_t at = 12;
  while (!(haveFormat && haveData)) {
    uint8_t head[8];
    if (Audio_FileRead(head, 1, 8, file) < 8) break;
    at += 8;
    const uint32_t size = U32(head + 4);
    const int64_t next = at + size + (size & 1);
    if (std::memcmp(head, "fmt", 3) == 0) {
      uint8_t fmt[16];
      if (size < 16 || Audio_FileRead(fmt, 1, 16, file) < 16) return "Failed to read 'fmt' subchunk\n";
      h.formatTag = U16(fmt);
      h.channels = U16(fmt + 2);
      h.sampleRate = U32(fmt + 4);
      h.byteRate = U32(fmt + 8);
      h.blockAlign = U16(fmt + 12);
      h.bitsPerSample = U16(fmt + 14);
      if (const char* message = CheckFormat(h); *message) return message;
      haveFormat = true;
    } else if (std::memcmp(head, "data", 4) == 0) {
      h.dataSize = size;
      h.dataOffset = uint32_t(at);
      haveData = true;
      if (haveFormat) break;
    }
    if (!SeekTo(file, next)) break;
    at = next;
  }
  if (!haveFormat) return "Failed to find 'fmt' subchunk\n";
  if (!haveData) return "Failed to find 'data' subchunk\n";
  if (!SeekTo(file, h.dataOffset)) return "Failed to find 'data' subchunk\n";
  return "";
}

WavFileStream::~WavFileStream() { Release(); }

void WavFileStream::Release() {
  if (m_file) Audio_FileClose(m_file);
  m_file = nullptr;
}

void WavFileStream::Open() { OpenFile(m_path, OnOpened); }

int WavFileStream::OnOpened(AudioFile* file, void* user) {
  auto* stream = static_cast<WavFileStream*>(user);
  stream->m_header = {};
  stream->m_readerError = WavFile_ReadHeader(file, stream->m_header);
  if (!stream->m_readerError.empty()) {
    Audio_FileClose(file);
    stream->Fail(stream->m_readerError);
    return 0;
  }
  const WavHeader& h = stream->m_header;
  stream->m_file = file;
  stream->state = kStreamReady;
  stream->frequency = int32_t(h.sampleRate);
  stream->channels = h.channels;
  stream->duration = Seconds(h);
  stream->totalFrames = stream->loopEnd = h.dataSize / h.blockAlign;
  stream->sourceSize = stream->totalFrames;
  stream->position = 0;
  return 1;
}

void WavFileStream::UpdatePosition() {
  const int64_t at = Audio_FileTell(m_file);
  position = std::max<int64_t>(at - m_header.dataOffset, 0) / m_header.blockAlign;
}

void WavFileStream::SeekFrame(int64_t frame) {
  frame = std::clamp<int64_t>(frame, 0, totalFrames);
  SeekTo(m_file, int64_t(m_header.dataOffset) + frame * m_header.blockAlign);
  UpdatePosition();
}

void WavFileStream::Decode(DecodedChunk& chunk) {
  if (state != kStreamReady || !m_file) return;
  const int32_t frame = m_header.blockAlign;
  chunk.SetFormat(frequency, channels, m_header.bitsPerSample / 8);
  chunk.AddMarker(chunk.filled / frame, position);
  for (;;) {
    int64_t request = RequestBytes(chunk, frame);
    if (request <= 0) break;
    // The data chunk ends the sound, whatever follows it in the file.
    request = std::min(request, (totalFrames - position) * frame);
    const size_t got = request > 0 ? Audio_FileRead(chunk.WritePointer(), 1, size_t(request), m_file) : 0;
    // A file cut inside a frame keeps whole frames only: the buffer takes no part frame.
    const int64_t whole = int64_t(got - got % size_t(frame));
    if (whole == 0) {
      state = kStreamEnded;
      break;
    }
    const int64_t before = position;
    chunk.Advance(whole);
    UpdatePosition();
    if (whole != int64_t(got)) SeekFrame(position);
    if (looping && before < loopEnd && position >= loopEnd) {
      SeekFrame(loopStart);
      chunk.AddMarker(chunk.filled / frame, position);
    }
  }
}

void WavFileStream::Seek(double seconds) {
  const int64_t target = FramesOf(seconds);
  if (target == position || !m_file) return;
  SeekFrame(target);
  Resume();
}

namespace {

bool ReadWavInfo(AudioFile* file, AudioStreamInfo& info) {
  WavHeader h;
  const std::string message = WavFile_ReadHeader(file, h);
  if (!message.empty()) {
    Audio_Log(2, "Error: Failed to open file stream: %s\n", message.c_str());
  } else {
    info.frequency = int32_t(h.sampleRate);
    info.channels = h.channels;
    info.duration = Seconds(h);
  }
  Audio_FileClose(file);
  return message.empty();
}

// Little-endian reads through the WAV image; every read and skip stays inside it.
struct Cursor {
  const uint8_t* data;
  int64_t size;
  int64_t at = 0;

  bool Skip(int64_t bytes) {
    if (bytes < 0 || bytes > size - at) return false;
    at += bytes;
    return true;
  }
  bool Bytes(const uint8_t** out, int64_t bytes) {
    *out = data + at;
    return Skip(bytes);
  }
  bool U16(uint16_t& out) {
    const uint8_t* p;
    if (!Bytes(&p, 2)) return false;
    out = ::U16(p);
    return true;
  }
  bool U32(uint32_t& out) {
    const uint8_t* p;
    if (!Bytes(&p, 4)) return false;
    out = ::U32(p);
    return true;
  }
  bool Tag(const char* expected) {
    const uint8_t* p;
    return Bytes(&p, 4) && std::memcmp(p, expected, 4) == 0;
  }
};

} // namespace

bool WavFile_GetInfo(const char* path, AudioStreamInfo& info) { return StreamFile_GetInfo(path, info, ReadWavInfo); }

uint32_t LoadWavFromMemory(const void* data, int64_t size) {
  if (!data || size < 4) return 0;
  Cursor in{static_cast<const uint8_t*>(data), size};
  if (!in.Tag("RIFF") || !in.Skip(4) || !in.Tag("WAVE")) return 0;
  bool haveFormat = false;
  uint16_t tag = 0, channels = 0, bits = 0;
  uint32_t rate = 0;
  const uint8_t* pcm = nullptr;
  uint32_t pcmSize = 0;
  while (!pcm && in.size - in.at >= 8) {
    const uint8_t* id;
    uint32_t chunkSize = 0;
    in.Bytes(&id, 4);
    in.U32(chunkSize);
    if (std::memcmp(id, "fmt ", 4) == 0) {
      if (chunkSize < 16 || int64_t(chunkSize) > in.size - in.at) return 0;
      in.U16(tag);
      in.U16(channels);
      in.U32(rate);
      in.Skip(6);
      in.U16(bits);
      in.Skip(int64_t(chunkSize) - 16);
      if (tag != 1) return 0;
      haveFormat = true;
    } else if (std::memcmp(id, "data", 4) == 0) {
      if (!haveFormat || !in.Bytes(&pcm, chunkSize)) return 0;
      pcmSize = chunkSize;
    } else if (!in.Skip(chunkSize)) {
      return 0;
    }
    if (chunkSize & 1) in.Skip(std::min<int64_t>(1, in.size - in.at));
  }
  // The rate divides in the offset and mixer maths, and the buffer takes it as an int.
  if (!pcm || rate == 0 || rate > uint32_t(INT32_MAX) || pcmSize > uint32_t(INT32_MAX)) return 0;
  uint32_t format = 0;
  if (channels == 1 && bits == 8) format = AL_FORMAT_MONO8;
  else if (channels == 1 && bits == 16) format = AL_FORMAT_MONO16;
  else if (channels == 2 && bits == 8) format = AL_FORMAT_STEREO8;
  else if (channels == 2 && bits == 16) format = AL_FORMAT_STEREO16;
  else return 0;

  kxalGetError(); // an earlier caller's error is not ours
  uint32_t id = 0;
  kxalGenBuffers(1, &id);
  if (id == 0 || kxalGetError() != AL_NO_ERROR) return 0;
  // The buffer keeps its own copy: the image belongs to the caller.
  auto* copy = static_cast<uint8_t*>(Audio_Alloc(pcmSize ? pcmSize : 1));
  if (pcmSize) std::memcpy(copy, pcm, pcmSize);
  kxalBufferData(id, format, copy, int32_t(pcmSize), int32_t(rate));
  if (kxalGetError() != AL_NO_ERROR) {
    Audio_Free(copy);
    kxalDeleteBuffers(1, &id);
    return 0;
  }
  kxalBufferOwnData(id);
  return id;
}
