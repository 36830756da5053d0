// Ogg Vorbis streams over the integer decoder: from memory (the read position is the
// stream's own, bounded by the data) or from a file through the library's file access
// (the decoder owns the file once it opened). Seeks stay within the sound.
#pragma once

#include <optional>

#include <tremor/ivorbisfile.h>

#include "KXAL/src/Streams/CompressedAudioStream.h"

// The decoder's result code as text.
const char* VorbisErrorText(int64_t code);

class VorbisStream : public CompressedAudioStream {
public:
  ~VorbisStream() override;
  void Decode(DecodedChunk& chunk) override;
  void Seek(double seconds) override;

protected:
  // Opens the decoder over the data source and reads the sound's information: ready,
  // or failed with the message. Gives the decoder's code (0 when it accepted the data).
  int OpenDecoder(void* dataSource, ov_callbacks callbacks);
  void Release() override;

  OggVorbis_File m_decoder{};
  bool m_decoderOpen = false;
};

class VorbisMemoryStream : public VorbisStream {
public:
  VorbisMemoryStream(const void* data, int64_t size);
  void Open() override;

private:
  static size_t Read(void* buffer, size_t size, size_t count, void* self);
  static int SeekData(void* self, ogg_int64_t offset, int origin);
  static int CloseData(void* self);
  static long Tell(void* self);

  int64_t m_dataSize; // sourceSize becomes the encoded length once open
};

class VorbisFileStream : public VorbisStream {
public:
  explicit VorbisFileStream(std::string path) : m_path(std::move(path)) {}
  void Open() override;

private:
  static int OnOpened(AudioFile* file, void* user);

  std::string m_path;
};

// The whole Vorbis sound in memory decoded into one chunk of allocator memory (the
// caller frees it with the library's free), or none after logging why.
std::optional<DecodedChunk> DecodeVorbisMemory(const void* data, int64_t size);
bool VorbisMemory_GetInfo(const void* data, int64_t size, AudioStreamInfo& info);
bool VorbisFile_GetInfo(const char* path, AudioStreamInfo& info);
