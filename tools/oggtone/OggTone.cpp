// Writes a short Ogg Vorbis sine tone for the audio tests:
//   oggtone OUT.ogg CHANNELS RATE FREQUENCY SECONDS
// Channel c carries the tone at amplitude 0.5 / (c + 1), so channels stay told apart.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include <vorbis/vorbisenc.h>

namespace {

bool WritePage(std::FILE* out, const ogg_page& page) {
  return std::fwrite(page.header, 1, size_t(page.header_len), out) == size_t(page.header_len) &&
         std::fwrite(page.body, 1, size_t(page.body_len), out) == size_t(page.body_len);
}

} // namespace

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: oggtone OUT.ogg CHANNELS RATE FREQUENCY SECONDS\n");
    return 2;
  }
  const int channels = std::atoi(argv[2]);
  const long rate = std::atol(argv[3]);
  const double frequency = std::atof(argv[4]);
  const long frames = long(std::atof(argv[5]) * double(rate));
  if (channels < 1 || channels > 8 || rate <= 0 || frames <= 0) return 2;
  std::FILE* out = std::fopen(argv[1], "wb");
  if (!out) return 1;

  vorbis_info info;
  vorbis_info_init(&info);
  if (vorbis_encode_init_vbr(&info, channels, rate, 0.6f) != 0) return 1;
  vorbis_comment comment;
  vorbis_comment_init(&comment);
  vorbis_dsp_state dsp;
  vorbis_analysis_init(&dsp, &info);
  vorbis_block block;
  vorbis_block_init(&dsp, &block);
  ogg_stream_state stream;
  ogg_stream_init(&stream, 1); // a fixed serial keeps the fixtures reproducible

  ogg_packet header, commentPacket, codebooks;
  vorbis_analysis_headerout(&dsp, &comment, &header, &commentPacket, &codebooks);
  ogg_stream_packetin(&stream, &header);
  ogg_stream_packetin(&stream, &commentPacket);
  ogg_stream_packetin(&stream, &codebooks);
  ogg_page page;
  bool ok = true;
  while (ogg_stream_flush(&stream, &page)) ok = ok && WritePage(out, page);

  constexpr long kStep = 1024;
  for (long done = 0;;) {
    const long count = std::min(kStep, frames - done);
    if (count > 0) {
      float** buffer = vorbis_analysis_buffer(&dsp, int(count));
      for (long f = 0; f < count; ++f)
        for (int c = 0; c < channels; ++c)
          buffer[c][f] = float(0.5 / (c + 1) * std::sin(2 * M_PI * frequency * double(done + f) / double(rate)));
    }
    vorbis_analysis_wrote(&dsp, int(count)); // 0 marks the end
    while (vorbis_analysis_blockout(&dsp, &block) == 1) {
      vorbis_analysis(&block, nullptr);
      vorbis_bitrate_addblock(&block);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
        ogg_stream_packetin(&stream, &packet);
        while (ogg_stream_pageout(&stream, &page)) ok = ok && WritePage(out, page);
      }
    }
    if (count == 0) break;
    done += count;
  }
  while (ogg_stream_flush(&stream, &page)) ok = ok && WritePage(out, page);

  ogg_stream_clear(&stream);
  vorbis_block_clear(&block);
  vorbis_dsp_clear(&dsp);
  vorbis_comment_clear(&comment);
  vorbis_info_clear(&info);
  return std::fclose(out) == 0 && ok ? 0 : 1;
}
