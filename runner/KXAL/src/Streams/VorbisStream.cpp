// Ogg Vorbis decoding: 16-bit interleaved PCM straight into the chunk, the loop jump
// inside the same call. Decoder failures become the stream's failure with the code's
// text; the part already decoded stays in the chunk.
#include "KXAL/src/Streams/VorbisStream.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "KXAL/src/Audio_File.h"
#include "KXAL/src/Audio_Platform.h"

const char* VorbisErrorText(int64_t code) {
  struct Row {
    int64_t code;
    const char* text;
  };
  static constexpr Row kTexts[] = {
    {-1, "The call returned a 'false' status.\n"},
    {-2, "Reached end of file.\n"},
    {-3, "There was an interruption in the data (one of: garbage between pages, loss of sync followed by recapture, or a corrupt page)\n"},
    {-128, "A read from media returned an error.\n"},
    {-129, "Internal logic fault; indicates a bug or heap/stack corruption.\n"},
    {-130, "The bitstream makes use of a feature not implemented in this library version.\n"},
    {-131, "Invalid argument value.\n"},
    {-132, "Bitstream/page/packet is not Vorbis data.\n"},
    {-133, "Invalid Vorbis bitstream header.\n"},
    {-134, "Vorbis version mismatch.\n"},
    {-135, "Packet data submitted to vorbis_synthesis is not audio data.\n"},
    {-136, "Invalid packet submitted to vorbis_synthesis.\n"},
    {-137, "Invalid stream section supplied to libvorbis/libvorbisfile, or the requested link is corrupt.\n"},
    {-138, "Bitstream is not seekable.\n"},
  };
  for (const Row& row : kTexts)
    if (row.code == code) return row.text;
  return "Unknown error code.\n";
}

namespace {

// The sound's information from an open decoder; empty, or the message of the fault.
std::string ReadInfo(OggVorbis_File& decoder, AudioStreamInfo& info, int64_t& encoded, int64_t& frames) {
  const vorbis_info* vi = ov_info(&decoder, -1);
  if (!vi) return "Failed to retrieve vorbis info\n";
  if (vi->rate <= 0 || vi->rate > INT32_MAX) return "Sample rate was invalid\n";
  if (vi->channels <= 0) return "Number of channels was invalid\n";
  encoded = ov_raw_total(&decoder, -1);
  if (encoded == OV_EINVAL) return "Failed to read the length of the encoded stream\n";
  if (encoded <= 0) return "Encoded stream contained no data\n";
  frames = ov_pcm_total(&decoder, -1);
  if (frames == OV_EINVAL) return "Failed to read the length of the decoded stream\n";
  if (frames <= 0) return "Decoded stream contained no data\n";
  info.frequency = int32_t(vi->rate);
  info.channels = vi->channels;
  info.duration = double(frames) / double(vi->rate);
  return "";
}

// The library's file access as the decoder's callbacks.
size_t FileRead(void* buffer, size_t size, size_t count, void* file) {
  return Audio_FileRead(buffer, size, count, static_cast<AudioFile*>(file));
}
int FileSeek(void* file, ogg_int64_t offset, int origin) {
  if (offset < INT32_MIN || offset > INT32_MAX) return -1;
  return Audio_FileSeek(static_cast<AudioFile*>(file), int32_t(offset), origin);
}
int FileClose(void* file) { return Audio_FileClose(static_cast<AudioFile*>(file)); }
long FileTell(void* file) { return Audio_FileTell(static_cast<AudioFile*>(file)); }
constexpr ov_callbacks kFileCallbacks{FileRead, FileSeek, FileClose, FileTell};

// The largest whole-sound decode: what one sample buffer can hold.
constexpr int64_t kMaxDecodedBytes = INT32_MAX;

} // namespace

VorbisStream::~VorbisStream() { Release(); }

void VorbisStream::Release() {
  if (m_decoderOpen) ov_clear(&m_decoder); // closes a file stream's file
  m_decoderOpen = false;
}

int VorbisStream::OpenDecoder(void* dataSource, ov_callbacks callbacks) {
  const int code = ov_open_callbacks(dataSource, &m_decoder, nullptr, 0, callbacks);
  if (code != 0) {
    Fail(VorbisErrorText(code));
    return code;
  }
  m_decoderOpen = true;
  state = kStreamReady;
  AudioStreamInfo info;
  int64_t encoded = 0, frames = 0;
  if (const std::string message = ReadInfo(m_decoder, info, encoded, frames); !message.empty()) {
    Fail(message);
    return 0;
  }
  frequency = info.frequency;
  channels = info.channels;
  duration = info.duration;
  sourceSize = encoded;
  totalFrames = loopEnd = frames;
  position = 0;
  return 0;
}

void VorbisStream::Decode(DecodedChunk& chunk) {
  if (state != kStreamReady || !m_decoderOpen) return;
  const int32_t frame = channels * 2;
  chunk.SetFormat(frequency, channels, 2);
  chunk.AddMarker(chunk.filled / frame, position);
  for (;;) {
    // One read asks for at most what an int counts, in whole frames.
    const int64_t request = std::min<int64_t>(RequestBytes(chunk, frame), INT32_MAX / frame * frame);
    if (request <= 0) break;
    int section = 0;
    const long got = ov_read(&m_decoder, reinterpret_cast<char*>(chunk.WritePointer()), int(request), &section);
    if (got == 0) {
      state = kStreamEnded;
      break;
    }
    if (got < 0) {
      Fail(VorbisErrorText(got));
      break;
    }
    const int64_t before = position;
    chunk.Advance(got);
    position = ov_pcm_tell(&m_decoder);
    if (looping && before < loopEnd && position >= loopEnd) {
      if (const int code = ov_pcm_seek(&m_decoder, loopStart); code != 0) {
        Fail(VorbisErrorText(code));
        break;
      }
      position = ov_pcm_tell(&m_decoder);
      chunk.AddMarker(chunk.filled / frame, position);
    }
  }
}

void VorbisStream::Seek(double seconds) {
  const int64_t target = FramesOf(seconds);
  if (target == position || !m_decoderOpen) return;
  // A seek past either end lands on it, so the stream ends rather than fails.
  if (const int code = ov_pcm_seek(&m_decoder, std::clamp<int64_t>(target, 0, totalFrames)); code != 0) {
    Fail(VorbisErrorText(code));
    return;
  }
  position = ov_pcm_tell(&m_decoder);
  Resume();
}

VorbisMemoryStream::VorbisMemoryStream(const void* data, int64_t size) : m_dataSize(std::max<int64_t>(size, 0)) {
  source = data;
  sourceSize = m_dataSize;
}

size_t VorbisMemoryStream::Read(void* buffer, size_t size, size_t count, void* self) {
  auto* stream = static_cast<VorbisMemoryStream*>(self);
  const int64_t left = stream->m_dataSize - stream->readOffset;
  const int64_t wanted = size && count > size_t(INT64_MAX) / size ? INT64_MAX : int64_t(size * count);
  const int64_t bytes = std::clamp<int64_t>(std::min(wanted, left), 0, INT64_MAX);
  if (bytes > 0) std::memcpy(buffer, static_cast<const uint8_t*>(stream->source) + stream->readOffset, size_t(bytes));
  stream->readOffset += bytes;
  return size_t(bytes);
}

int VorbisMemoryStream::SeekData(void* self, ogg_int64_t offset, int origin) {
  auto* stream = static_cast<VorbisMemoryStream*>(self);
  int64_t target;
  if (origin == SEEK_SET) target = offset;
  else if (origin == SEEK_CUR) target = stream->readOffset + offset;
  else if (origin == SEEK_END) target = stream->m_dataSize - offset;
  else return -1;
  stream->readOffset = std::clamp<int64_t>(target, 0, stream->m_dataSize);
  return stream->readOffset == target ? 0 : -1;
}

int VorbisMemoryStream::CloseData(void*) { return 0; } // the data is the caller's

long VorbisMemoryStream::Tell(void* self) { return long(static_cast<VorbisMemoryStream*>(self)->readOffset); }

void VorbisMemoryStream::Open() {
  if (state != kStreamClosed) return;
  state = kStreamOpening;
  readOffset = 0;
  OpenDecoder(this, {Read, SeekData, CloseData, Tell});
}

void VorbisFileStream::Open() { OpenFile(m_path, OnOpened); }

int VorbisFileStream::OnOpened(AudioFile* file, void* user) {
  // The decoder takes the file only when it accepts it.
  if (static_cast<VorbisFileStream*>(user)->OpenDecoder(file, kFileCallbacks) != 0) Audio_FileClose(file);
  return 0;
}

std::optional<DecodedChunk> DecodeVorbisMemory(const void* data, int64_t size) {
  VorbisMemoryStream stream(data, size);
  stream.Open();
  if (stream.state != kStreamReady) {
    Audio_Log(2, "%s", stream.errorText.c_str());
    return std::nullopt;
  }
  // The frame count comes from the file's last page: checked before it sizes memory.
  const int64_t bytes = stream.totalFrames > kMaxDecodedBytes / (int64_t(stream.channels) * 2)
                          ? -1 : int64_t(stream.channels) * 2 * stream.totalFrames;
  if (bytes < 0) {
    Audio_Log(2, "Error: Decoded sound is too large\n");
    return std::nullopt;
  }
  DecodedChunk chunk(static_cast<uint8_t*>(Audio_Alloc(size_t(bytes))), bytes, -1);
  stream.Decode(chunk);
  if (stream.state == kStreamFailed) {
    Audio_Log(2, "%s", stream.errorText.c_str());
    Audio_Free(chunk.data);
    return std::nullopt;
  }
  if (chunk.Remaining() != 0 || stream.position != stream.totalFrames)
    Audio_Log(3, "Warning: Memory stream did not finish where expected\n");
  stream.Close();
  return chunk;
}

bool VorbisMemory_GetInfo(const void* data, int64_t size, AudioStreamInfo& info) {
  VorbisMemoryStream stream(data, size);
  stream.Open();
  const bool ready = stream.state == kStreamReady;
  if (ready) info = {stream.duration, stream.frequency, stream.channels};
  else Audio_Log(2, "%s", stream.errorText.c_str());
  stream.Close();
  return ready;
}

namespace {

bool ReadVorbisInfo(AudioFile* file, AudioStreamInfo& info) {
  OggVorbis_File decoder{};
  if (const int code = ov_open_callbacks(file, &decoder, nullptr, 0, kFileCallbacks); code != 0) {
    Audio_FileClose(file);
    Audio_Log(2, "Error: Failed to open file stream: %s\n", VorbisErrorText(code));
    return false;
  }
  int64_t encoded = 0, frames = 0;
  AudioStreamInfo read;
  const std::string message = ReadInfo(decoder, read, encoded, frames);
  if (!message.empty()) Audio_Log(2, "%s", message.c_str());
  else info = read;
  ov_clear(&decoder); // closes the file
  return message.empty();
}

} // namespace

bool VorbisFile_GetInfo(const char* path, AudioStreamInfo& info) { return StreamFile_GetInfo(path, info, ReadVorbisInfo); }
