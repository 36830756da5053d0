// The image decoders and the PNG writer over libpng, libjpeg, giflib and bzip2, each
// reading from memory through a source that never passes the given length. libpng and
// libjpeg report errors by longjmp, so the functions that set a jump point hold only
// plain locals (those changed after it are volatile) and free everything themselves.
// Every size read from a header passes Image_SizeAllowed before pixels are allocated.
#include "Sprite/ImageCodecs.h"

#include <cassert>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>

#include <bzlib.h>
#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>

#include "Buffer/BufferTable.h"
#include "Debug/Console.h"
#include "IO/ByteStream.h"
#include "IO/FilePlaces.h"
#include "Platform/JobManager.h"
#include "Platform/MemoryManager.h"

namespace {

int32_t s_textureScale = 1;
// The pixels PNG_Decode hands out, kept until PNG_ReleaseDecoded (main thread only).
uint8_t* s_keptPng = nullptr;

// Logs a refused header size; true when the size is allowed.
bool CheckSize(const char* format, int64_t width, int64_t height) {
  if (Image_SizeAllowed(width, height)) return true;
  DebugConsole->Output("%s: image size %lld x %lld refused (1 to %d pixels a side)\n", format,
                       (long long)width, (long long)height, kImageMaxSide);
  return false;
}

uint8_t* AllocPixels(int32_t width, int32_t height) {
  return static_cast<uint8_t*>(MEM_ALLOC(uint64_t(width) * uint64_t(height) * 4));
}

uint32_t LoadLE(const uint8_t* p, int n) {
  uint32_t v = 0;
  for (int i = n - 1; i >= 0; --i)
    v = v << 8 | p[i];
  return v;
}
uint32_t LoadBE32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// Bytes of memory read in order; a read past the end is refused whole.
struct MemorySource {
  const uint8_t* data;
  uint32_t length;
  uint32_t position;
  bool Read(void* out, size_t n) {
    if (n > length - position) return false;
    std::memcpy(out, data + position, n);
    position += uint32_t(n);
    return true;
  }
};

// --- PNG -------------------------------------------------------------------------------

void PngRead(png_structp png, png_bytep out, png_size_t n) {
  if (!static_cast<MemorySource*>(png_get_io_ptr(png))->Read(out, n))
    png_error(png, "read past the end of the data");
}
// libpng's own messages would go to stderr; the callers log their own lines.
void PngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void PngWarning(png_structp, png_const_charp) {}

void PngFailed() { DebugConsole->Output("ReadPNG :: a PNG error occured\n"); }

// The image as 8-bit RGBA in a new block; null on any failure.
uint8_t* DecodePngRows(const uint8_t* data, uint32_t length, int32_t* width, int32_t* height) {
  if (!data || length < 8 || png_sig_cmp(data, 0, 8) != 0) {
    DebugConsole->Output("Not a PNG\n");
    PngFailed();
    return nullptr;
  }
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    PngFailed();
    return nullptr;
  }
  MemorySource source{data, length, 8};
  uint8_t* volatile pixels = nullptr;
  png_bytep* volatile rows = nullptr;
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    MemoryManager::Free(pixels);
    MemoryManager::Free(rows);
    PngFailed();
    return nullptr;
  }
  png_set_read_fn(png, &source, PngRead);
  png_set_sig_bytes(png, 8);
  png_set_user_limits(png, kImageMaxSide, kImageMaxSide);
  png_read_info(png, info);
  png_uint_32 w = 0, h = 0;
  int depth = 0, colour = 0;
  png_get_IHDR(png, info, &w, &h, &depth, &colour, nullptr, nullptr, nullptr);
  if (!CheckSize("PNG", w, h)) png_error(png, "size");
  bool transparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  if (colour == PNG_COLOR_TYPE_PALETTE || depth < 8) png_set_expand(png);
  if (transparency) png_set_tRNS_to_alpha(png);
  if (colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
  if (!transparency &&
      (colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_RGB || colour == PNG_COLOR_TYPE_PALETTE))
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  if (depth == 16) png_set_strip_16(png);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != size_t(w) * 4) png_error(png, "not RGBA after the transforms");
  pixels = AllocPixels(int32_t(w), int32_t(h));
  rows = static_cast<png_bytep*>(MEM_ALLOC(uint64_t(h) * sizeof(png_bytep)));
  if (!pixels || !rows) png_error(png, "out of memory");
  for (png_uint_32 y = 0; y < h; ++y)
    rows[y] = pixels + size_t(y) * w * 4;
  png_read_image(png, rows);
  png_destroy_read_struct(&png, &info, nullptr);
  MemoryManager::Free(rows);
  *width = int32_t(w);
  *height = int32_t(h);
  return pixels;
}

uint8_t* DecodePng(const uint8_t* data, uint32_t length, int32_t* width, int32_t* height,
                   bool applyTextureScale) {
  uint8_t* pixels = DecodePngRows(data, length, width, height);
  if (!pixels || !applyTextureScale) return pixels;
  for (int32_t scale = s_textureScale; scale >= 2 && *width >= 2 && *height >= 2; scale /= 2) {
    Image_HalveBox(*width / 2, *height / 2, pixels, *width, *height, pixels);
    *width /= 2;
    *height /= 2;
  }
  return pixels;
}

// --- JPEG ------------------------------------------------------------------------------

struct JpegError {
  jpeg_error_mgr base;
  jmp_buf jump;
};
void JpegErrorExit(j_common_ptr info) { longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1); }
void JpegMessage(j_common_ptr) {}

const JOCTET kJpegEnd[2] = {0xFF, JPEG_EOI};
void JpegInit(j_decompress_ptr) {}
// Out of data: an end-of-image marker, as often as asked.
boolean JpegFill(j_decompress_ptr info) {
  info->src->next_input_byte = kJpegEnd;
  info->src->bytes_in_buffer = 2;
  return TRUE;
}
void JpegSkip(j_decompress_ptr info, long count) {
  if (count <= 0) return;
  size_t n = size_t(count) < info->src->bytes_in_buffer ? size_t(count) : info->src->bytes_in_buffer;
  info->src->next_input_byte += n;
  info->src->bytes_in_buffer -= n;
}
void JpegTerm(j_decompress_ptr) {}

// Decodes the image, or with headerOnly only reads its size (returning a non-null
// marker, never to be used as pixels).
uint8_t* DecodeJpeg(const uint8_t* data, uint32_t length, int32_t* width, int32_t* height, bool headerOnly) {
  if (!data || length == 0) return nullptr;
  jpeg_decompress_struct info;
  JpegError error;
  jpeg_source_mgr source;
  uint8_t* volatile pixels = nullptr;
  uint8_t* volatile row = nullptr;
  info.err = jpeg_std_error(&error.base);
  error.base.error_exit = JpegErrorExit;
  error.base.output_message = JpegMessage;
  if (setjmp(error.jump)) {
    jpeg_destroy_decompress(&info);
    MemoryManager::Free(pixels);
    MemoryManager::Free(row);
    return nullptr;
  }
  jpeg_create_decompress(&info);
  source.next_input_byte = data;
  source.bytes_in_buffer = length;
  source.init_source = JpegInit;
  source.fill_input_buffer = JpegFill;
  source.skip_input_data = JpegSkip;
  source.resync_to_restart = jpeg_resync_to_restart;
  source.term_source = JpegTerm;
  info.src = &source;
  int result = jpeg_read_header(&info, TRUE);
  if (result == JPEG_HEADER_TABLES_ONLY) result = jpeg_read_header(&info, TRUE);
  if (result != JPEG_HEADER_OK) longjmp(error.jump, 1);
  if (headerOnly) {
    *width = int32_t(info.image_width);
    *height = int32_t(info.image_height);
    jpeg_destroy_decompress(&info);
    return const_cast<uint8_t*>(data);
  }
  jpeg_calc_output_dimensions(&info);
  if (!CheckSize("JPEG", info.output_width, info.output_height)) longjmp(error.jump, 1);
  jpeg_start_decompress(&info);
  const int32_t w = int32_t(info.output_width), h = int32_t(info.output_height);
  const int32_t components = info.output_components;
  pixels = AllocPixels(w, h);
  row = static_cast<uint8_t*>(MEM_ALLOC(uint64_t(w) * uint64_t(components)));
  if (!pixels || !row) longjmp(error.jump, 1);
  while (info.output_scanline < info.output_height) {
    uint8_t* out = pixels + size_t(info.output_scanline) * w * 4;
    JSAMPROW rows[1] = {row};
    jpeg_read_scanlines(&info, rows, 1);
    for (int32_t x = 0; x < w; ++x, out += 4) {
      const uint8_t* in = row + size_t(x) * components;
      if (components == 1)
        out[0] = out[1] = out[2] = in[0], out[3] = 255;
      else if (components == 3)
        out[0] = in[0], out[1] = in[1], out[2] = in[2], out[3] = 255;
      else if (components == 4)
        std::memcpy(out, in, 4); // CMYK stays as it is; other counts leave the pixel zero
    }
  }
  jpeg_destroy_decompress(&info);
  MemoryManager::Free(row);
  *width = w;
  *height = h;
  return pixels;
}

// --- GIF -------------------------------------------------------------------------------

int GifRead(GifFileType* gif, GifByteType* out, int n) {
  return n > 0 && static_cast<MemorySource*>(gif->UserData)->Read(out, size_t(n)) ? n : 0;
}

// Transparent pixels take the mean colour of their visible 3 x 3 neighbours, so that
// filtering at the edge of a shape does not pull in the colour behind the key.
void BleedTransparent(uint8_t* pixels, int32_t w, int32_t h) {
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      uint8_t* p = pixels + (size_t(y) * w + x) * 4;
      if (p[3] != 0) continue;
      uint32_t sum[3] = {0, 0, 0}, count = 0;
      for (int32_t yy = y - 1; yy <= y + 1; ++yy)
        for (int32_t xx = x - 1; xx <= x + 1; ++xx) {
          if (xx < 0 || xx >= w || yy < 0 || yy >= h) continue;
          const uint8_t* q = pixels + (size_t(yy) * w + xx) * 4;
          if (q[3] == 0) continue;
          for (int c = 0; c < 3; ++c)
            sum[c] += q[c];
          ++count;
        }
      if (count)
        for (int c = 0; c < 3; ++c)
          p[c] = uint8_t(sum[c] / count);
    }
}

// Reads the first image's indices (interlaced rows put in place) into a new block.
uint8_t* ReadGifRaster(GifFileType* gif, int32_t w, int32_t h) {
  auto* raster = static_cast<uint8_t*>(MEM_ALLOC(uint64_t(w) * uint64_t(h)));
  if (!raster) return nullptr;
  static const int32_t kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
  bool interlaced = gif->Image.Interlace;
  for (int pass = interlaced ? 0 : 3; pass < 4; ++pass)
    for (int32_t y = interlaced ? kStart[pass] : 0; y < h; y += interlaced ? kStep[pass] : 1)
      if (DGifGetLine(gif, raster + size_t(y) * w, w) == GIF_ERROR) {
        MemoryManager::Free(raster);
        return nullptr;
      }
  return raster;
}

// Places the first image at its offset on the screen, clipped to it.
void ComposeGif(uint8_t* pixels, int32_t screenW, int32_t screenH, const GifImageDesc& image,
                const ColorMapObject* map, const uint8_t* raster, int32_t transparent) {
  for (int32_t y = 0; y < image.Height; ++y)
    for (int32_t x = 0; x < image.Width; ++x) {
      int32_t sx = image.Left + x, sy = image.Top + y;
      uint8_t index = raster[size_t(y) * image.Width + x];
      if (sx >= screenW || sy >= screenH || index >= map->ColorCount) continue;
      uint8_t* p = pixels + (size_t(sy) * screenW + sx) * 4;
      const GifColorType& c = map->Colors[index];
      p[0] = c.Red, p[1] = c.Green, p[2] = c.Blue;
      p[3] = index == transparent ? 0 : 255;
    }
}

// The screen-sized image of the first frame; false on a read error.
bool ReadGif(GifFileType* gif, uint8_t* pixels) {
  int32_t transparent = -1;
  for (;;) {
    GifRecordType type;
    if (DGifGetRecordType(gif, &type) == GIF_ERROR) return false;
    if (type == TERMINATE_RECORD_TYPE) return true;
    if (type == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* block = nullptr;
      if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) return false;
      if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] == 4)
        transparent = (block[1] & 1) ? block[4] : -1;
      while (block)
        if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) return false;
      continue;
    }
    if (type != IMAGE_DESC_RECORD_TYPE) continue;
    if (DGifGetImageDesc(gif) == GIF_ERROR) return false;
    const GifImageDesc& image = gif->Image;
    const ColorMapObject* map = image.ColorMap ? image.ColorMap : gif->SColorMap;
    if (image.Width <= 0 || image.Height <= 0) return true;
    if (!CheckSize("GIF", image.Width, image.Height)) return false;
    uint8_t* raster = ReadGifRaster(gif, image.Width, image.Height);
    if (!raster) return false;
    if (map) ComposeGif(pixels, gif->SWidth, gif->SHeight, image, map, raster, transparent);
    MemoryManager::Free(raster);
    return true;
  }
}

uint8_t* DecodeGif(const uint8_t* data, uint32_t length, int32_t* width, int32_t* height, bool bleed) {
  MemorySource source{data, data ? length : 0, 0};
  int error = 0;
  GifFileType* gif = DGifOpen(&source, GifRead, &error);
  if (!gif) return nullptr;
  uint8_t* pixels = nullptr;
  if (CheckSize("GIF", gif->SWidth, gif->SHeight)) pixels = AllocPixels(gif->SWidth, gif->SHeight);
  if (pixels && !ReadGif(gif, pixels)) {
    MemoryManager::Free(pixels);
    pixels = nullptr;
  }
  if (!pixels) DebugConsole->Output("ReadGIF :: a GIF error occured\n");
  int32_t w = gif->SWidth, h = gif->SHeight;
  DGifCloseFile(gif, &error);
  if (!pixels) return nullptr;
  if (bleed) BleedTransparent(pixels, w, h);
  *width = w;
  *height = h;
  return pixels;
}

// --- Qoif ------------------------------------------------------------------------------

constexpr uint32_t kQoifHeader = 12;
enum class QoifKind { None, Plain, Packed };

QoifKind QoifHeader(const uint8_t* data, uint32_t length, int32_t* width, int32_t* height) {
  if (!data || length < kQoifHeader) return QoifKind::None;
  QoifKind kind = std::memcmp(data, "fioq", 4) == 0   ? QoifKind::Plain
                  : std::memcmp(data, "2zoq", 4) == 0 ? QoifKind::Packed
                                                      : QoifKind::None;
  if (kind != QoifKind::None) {
    *width = int32_t(LoadLE(data + 4, 2));
    *height = int32_t(LoadLE(data + 6, 2));
  }
  return kind;
}

inline int32_t Signed(uint32_t value, int bits) { return int32_t(value << (32 - bits)) >> (32 - bits); }

// Decodes the chunks after a plain header into count pixels; false when a chunk needs
// bytes beyond the data.
bool DecodeQoifChunks(const uint8_t* p, const uint8_t* end, uint8_t* out, int64_t count) {
  uint8_t pixel[4] = {0, 0, 0, 255};
  uint8_t table[64][4] = {};
  int64_t emitted = 0;
  while (emitted < count) {
    if (p >= end) return false;
    uint8_t tag = *p++;
    int64_t run = 1;
    if ((tag & 0x80) == 0) {
      if ((tag & 0x40) == 0) {
        std::memcpy(pixel, table[tag & 63], 4);
      } else if ((tag & 0x20) == 0) {
        run = (tag & 31) + 1;
      } else {
        if (p >= end) return false;
        run = (tag & 31) * 256 + *p++ + 33;
      }
    } else {
      int32_t delta[4] = {0, 0, 0, 0};
      if ((tag & 0x40) == 0) {
        delta[0] = Signed(tag >> 4 & 3, 2), delta[1] = Signed(tag >> 2 & 3, 2), delta[2] = Signed(tag & 3, 2);
      } else if ((tag & 0x20) == 0) {
        if (end - p < 1) return false;
        delta[0] = Signed(tag & 31, 5), delta[1] = Signed(*p >> 4, 4), delta[2] = Signed(*p & 15, 4);
        p += 1;
      } else if ((tag & 0x10) == 0) {
        if (end - p < 2) return false;
        delta[0] = Signed((tag & 15) << 1 | p[0] >> 7, 5);
        delta[1] = Signed(p[0] >> 2 & 31, 5);
        delta[2] = Signed((p[0] & 3) << 3 | p[1] >> 5, 5);
        delta[3] = Signed(p[1] & 31, 5);
        p += 2;
      } else {
        for (int c = 0; c < 4; ++c) {
          if (!(tag & (8 >> c))) continue;
          if (p >= end) return false;
          pixel[c] = *p++;
        }
      }
      for (int c = 0; c < 4; ++c)
        pixel[c] = uint8_t(pixel[c] + delta[c]);
      std::memcpy(table[(pixel[0] ^ pixel[1] ^ pixel[2] ^ pixel[3]) & 63], pixel, 4);
    }
    if (run > count - emitted) run = count - emitted;
    for (; run > 0; --run, ++emitted)
      std::memcpy(out + emitted * 4, pixel, 4);
  }
  return true;
}

uint8_t* DecodeQoif(const uint8_t* data, uint32_t length, int32_t* width, int32_t* height) {
  int32_t w = 0, h = 0;
  QoifKind kind = QoifHeader(data, length, &w, &h);
  if (kind == QoifKind::None || !CheckSize("Qoif", w, h)) return nullptr;
  uint8_t* unpacked = nullptr;
  if (kind == QoifKind::Packed) {
    // The packed content is a plain file of the same size: its header and at most
    // 5 bytes a pixel (the longest chunk), so a larger stated length is refused.
    uint32_t stated = LoadLE(data + 8, 4);
    if (stated < kQoifHeader || stated > kQoifHeader + uint64_t(w) * h * 5) return nullptr;
    unpacked = static_cast<uint8_t*>(MemoryManager::Alloc(stated, __FILE__, __LINE__, false));
    unsigned int produced = stated;
    if (!unpacked ||
        BZ2_bzBuffToBuffDecompress(reinterpret_cast<char*>(unpacked), &produced,
                                   const_cast<char*>(reinterpret_cast<const char*>(data + kQoifHeader)),
                                   length - kQoifHeader, 1, 0) != BZ_OK) {
      MemoryManager::Free(unpacked);
      return nullptr;
    }
    int32_t innerW = 0, innerH = 0;
    if (QoifHeader(unpacked, produced, &innerW, &innerH) != QoifKind::Plain || innerW != w || innerH != h) {
      MemoryManager::Free(unpacked);
      return nullptr;
    }
    data = unpacked;
    length = produced;
  }
  uint8_t* pixels = AllocPixels(w, h);
  if (pixels && !DecodeQoifChunks(data + kQoifHeader, data + length, pixels, int64_t(w) * h)) {
    MemoryManager::Free(pixels);
    pixels = nullptr;
  }
  MemoryManager::Free(unpacked);
  if (!pixels) return nullptr;
  *width = w;
  *height = h;
  return pixels;
}

// --- Queued decodes --------------------------------------------------------------------

enum class Codec { Png, Jpeg, Gif, Qoif };

struct DecodeJob {
  Codec codec;
  const uint8_t* data;
  uint32_t length;
  ImageDecodeCallback callback;
  void* userData;
  bool flag;
};

void RunDecodeJob(void* argument) {
  auto* job = static_cast<DecodeJob*>(argument);
  int32_t w = -1, h = -1;
  uint8_t* pixels = nullptr;
  switch (job->codec) {
  case Codec::Png:
    pixels = DecodePng(job->data, job->length, &w, &h, false);
    break;
  case Codec::Jpeg:
    pixels = DecodeJpeg(job->data, job->length, &w, &h, false);
    break;
  case Codec::Gif:
    pixels = DecodeGif(job->data, job->length, &w, &h, true);
    break;
  case Codec::Qoif:
    pixels = DecodeQoif(job->data, job->length, &w, &h);
    break;
  }
  if (!pixels) w = h = -1;
  job->callback(pixels, w, h, job->userData, job->flag);
  delete job;
}

int64_t QueueDecode(Codec codec, const uint8_t* data, uint32_t length, ImageDecodeCallback callback,
                    void* userData, bool flag, int32_t worker) {
  JobManager* manager = JobManager_Get();
  if (!manager || !callback) return -1;
  assert(worker < manager->WorkerCount() && "no such job worker");
  auto* job = new DecodeJob{codec, data, length, callback, userData, flag};
  int64_t id = worker >= 0 ? manager->Worker(worker)->AddJob(RunDecodeJob, job, -1, nullptr, 0)
                           : manager->AddJob(RunDecodeJob, job);
  if (id < 0) delete job;
  return id;
}

// --- PNG writing -----------------------------------------------------------------------

void PngWrite(png_structp png, png_bytep bytes, png_size_t n) {
  if (ByteStream_WriteBytes(static_cast<ByteStream*>(png_get_io_ptr(png)), bytes, int64_t(n)) != int64_t(n))
    png_error(png, "out of memory");
}
void PngFlush(png_structp) {}

// The PNG of the pixels into out; false (its stage logged) on failure.
bool EncodePng(ByteStream* out, const uint8_t* pixels, int32_t width, int32_t height) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
  if (!png) {
    DebugConsole->Output("[write_png_file] png_create_write_struct failed\n");
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    DebugConsole->Output("[write_png_file] png_create_info_struct failed\n");
    return false;
  }
  const char* volatile stage = "[write_png_file] Error during init_io\n";
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    DebugConsole->Output("%s", stage);
    return false;
  }
  png_set_write_fn(png, out, PngWrite, PngFlush);
  stage = "[write_png_file] Error during writing header\n";
  png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  stage = "[write_png_file] Error during writing bytes";
  for (int32_t y = 0; y < height; ++y)
    png_write_row(png, pixels + size_t(y) * size_t(width) * 4);
  stage = "[write_png_file] Error during end of write";
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

// Frees the stream however the write ends (a bad buffer index may throw).
struct OwnedStream {
  ByteStream stream;
  OwnedStream() { ByteStream_Init(&stream, 0); }
  ~OwnedStream() { ByteStream_Free(&stream); }
  OwnedStream(const OwnedStream&) = delete;
  OwnedStream& operator=(const OwnedStream&) = delete;
};

} // namespace

int32_t TextureScale_Get() { return s_textureScale; }
void TextureScale_Set(int32_t scale) { s_textureScale = scale; }

uint8_t* PNG_Decode(const uint8_t* data, uint32_t length, int32_t* width, int32_t* height,
                    bool applyTextureScale) {
  // Each call decodes its own data; the previous call's pixels go.
  PNG_ReleaseDecoded();
  *width = *height = -1;
  int32_t w = -1, h = -1;
  s_keptPng = DecodePng(data, length, &w, &h, applyTextureScale);
  if (s_keptPng) *width = w, *height = h;
  return s_keptPng;
}

void PNG_ReleaseDecoded() {
  MemoryManager::Free(s_keptPng);
  s_keptPng = nullptr;
}

bool PNG_GetSize(const uint8_t* data, uint32_t length, int32_t* width, int32_t* height) {
  if (!data || length < 24 || png_sig_cmp(data, 0, 8) != 0 || std::memcmp(data + 12, "IHDR", 4) != 0)
    return false;
  uint32_t w = LoadBE32(data + 16), h = LoadBE32(data + 20);
  if (w > 0x7FFFFFFFu || h > 0x7FFFFFFFu) return false;
  *width = int32_t(w);
  *height = int32_t(h);
  return true;
}

uint8_t* JPEG_Decode(const uint8_t* data, uint32_t length, int32_t* width, int32_t* height) {
  return DecodeJpeg(data, length, width, height, false);
}

bool JPEG_GetSize(const uint8_t* data, uint32_t length, int32_t* width, int32_t* height) {
  return DecodeJpeg(data, length, width, height, true) != nullptr;
}

uint8_t* GIF_Decode(const uint8_t* data, uint32_t length, int32_t* width, int32_t* height, bool bleed) {
  return DecodeGif(data, length, width, height, bleed);
}

bool GIF_GetSize(const uint8_t* data, uint32_t length, int32_t* width, int32_t* height) {
  if (!data || length < 10 || std::memcmp(data, "GIF8", 4) != 0) return false;
  *width = int32_t(LoadLE(data + 6, 2));
  *height = int32_t(LoadLE(data + 8, 2));
  return true;
}

uint8_t* Qoif_Decode(const uint8_t* data, uint32_t length, int32_t* width, int32_t* height) {
  return DecodeQoif(data, length, width, height);
}

bool Qoif_GetSize(const uint8_t* data, uint32_t length, int32_t* width, int32_t* height) {
  return QoifHeader(data, length, width, height) != QoifKind::None;
}

void Image_FreePixels(uint8_t* pixels) { MemoryManager::Free(pixels); }

int64_t PNG_DecodeAsync(const uint8_t* data, uint32_t length, ImageDecodeCallback callback, void* userData,
                        int32_t worker) {
  return QueueDecode(Codec::Png, data, length, callback, userData, false, worker);
}
int64_t JPEG_DecodeAsync(const uint8_t* data, uint32_t length, ImageDecodeCallback callback, void* userData,
                         bool flag, int32_t worker) {
  return QueueDecode(Codec::Jpeg, data, length, callback, userData, flag, worker);
}
int64_t GIF_DecodeAsync(const uint8_t* data, uint32_t length, ImageDecodeCallback callback, void* userData,
                        int32_t worker) {
  return QueueDecode(Codec::Gif, data, length, callback, userData, false, worker);
}
int64_t Qoif_DecodeAsync(const uint8_t* data, uint32_t length, ImageDecodeCallback callback, void* userData,
                         bool flag, int32_t worker) {
  return QueueDecode(Codec::Qoif, data, length, callback, userData, flag, worker);
}

void Image_HalveBox(int32_t newWidth, int32_t newHeight, uint8_t* out, int32_t oldWidth, int32_t oldHeight,
                    const uint8_t* in) {
  if (newWidth <= 0 || newHeight <= 0 || oldWidth <= 0 || oldHeight <= 0) return;
  // Steps in 16.16 fixed point, truncated; the block's second row and column stay
  // inside the source even when the step is below 2.
  const uint64_t stepX = (uint64_t(oldWidth) << 16) / uint64_t(newWidth);
  const uint64_t stepY = (uint64_t(oldHeight) << 16) / uint64_t(newHeight);
  for (int32_t y = 0; y < newHeight; ++y) {
    int64_t y0 = int64_t((uint64_t(y) * stepY) >> 16);
    int64_t y1 = y0 + 1 < oldHeight ? y0 + 1 : y0;
    for (int32_t x = 0; x < newWidth; ++x) {
      int64_t x0 = int64_t((uint64_t(x) * stepX) >> 16);
      int64_t x1 = x0 + 1 < oldWidth ? x0 + 1 : x0;
      const uint8_t* a = in + (y0 * oldWidth + x0) * 4;
      const uint8_t* b = in + (y0 * oldWidth + x1) * 4;
      const uint8_t* c = in + (y1 * oldWidth + x0) * 4;
      const uint8_t* d = in + (y1 * oldWidth + x1) * 4;
      uint8_t mean[4];
      for (int k = 0; k < 4; ++k)
        mean[k] = uint8_t((a[k] + b[k] + c[k] + d[k]) / 4);
      std::memcpy(out + (int64_t(y) * newWidth + x) * 4, mean, 4);
    }
  }
}

bool write_png_file(const char* fileName, const uint8_t* pixels, int32_t width, int32_t height,
                    int32_t bufferId) {
  assert(pixels && "write_png_file needs pixels");
  OwnedStream png;
  if (!EncodePng(&png.stream, pixels, width, height) || png.stream.position > kBufferSizeLimit) return false;
  // A buffer that cannot take the whole PNG (a full fixed buffer) is a failure too.
  if (!fileName) return Buffer_WriteRawByIndex(bufferId, png.stream.buffer, int32_t(png.stream.position)) == 0;
  return File_SaveToSaveArea(fileName, png.stream.buffer, int64_t(png.stream.position));
}

void ImageCodecs_ResetState() {
  PNG_ReleaseDecoded();
  s_textureScale = 1;
}
