// Image codecs: Qoif chunks and its bzip2-packed form, PNG transforms and the texture
// scale, JPEG and GIF from memory, the queued decodes, box halving and PNG writing.
// Test images are made with the same libraries the decoders use; headers that state
// sizes too large or data that ends early must fail before anything is read past.
#include "Sprite/ImageCodecs.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <bzlib.h>
#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>
#include <zlib.h>

#include "Buffer/BufferTable.h"
#include "Platform/JobManager.h"
#include "Platform/MemoryManager.h"
#include "Runtime/Runtime.h"
#include "support/TempPlaces.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Pixel = std::array<uint8_t, 4>;

class ImageCodecs : public ::testing::Test {
protected:
  void SetUp() override { Runtime_Reset(); }
  void TearDown() override { Runtime_Reset(); }
};

// The pixels of a decoded block, freed.
std::vector<Pixel> Take(uint8_t* pixels, int32_t w, int32_t h) {
  std::vector<Pixel> out;
  if (!pixels) return out;
  for (int32_t i = 0; i < w * h; ++i)
    out.push_back({pixels[i * 4], pixels[i * 4 + 1], pixels[i * 4 + 2], pixels[i * 4 + 3]});
  Image_FreePixels(pixels);
  return out;
}

// --- Qoif ---------------------------------------------------------------------------------

Bytes Qoif(const char* magic, int w, int h, const Bytes& chunks) {
  Bytes file = {uint8_t(magic[0]), uint8_t(magic[1]), uint8_t(magic[2]), uint8_t(magic[3]),
                uint8_t(w),        uint8_t(w >> 8),   uint8_t(h),        uint8_t(h >> 8)};
  uint32_t n = uint32_t(chunks.size());
  for (int i = 0; i < 4; ++i)
    file.push_back(uint8_t(n >> (8 * i)));
  file.insert(file.end(), chunks.begin(), chunks.end());
  return file;
}

// The packed form: the plain file bzip2-compressed after a "2zoq" header.
Bytes Packed(const Bytes& plain, int w, int h, uint32_t statedLength = 0) {
  std::vector<char> packed(plain.size() * 2 + 600);
  unsigned int size = unsigned(packed.size());
  EXPECT_EQ(BZ2_bzBuffToBuffCompress(packed.data(), &size,
                                     reinterpret_cast<char*>(const_cast<uint8_t*>(plain.data())),
                                     unsigned(plain.size()), 9, 0, 0),
            BZ_OK);
  Bytes file = Qoif("2zoq", w, h, {});
  uint32_t stated = statedLength ? statedLength : uint32_t(plain.size());
  for (int i = 0; i < 4; ++i)
    file[8 + i] = uint8_t(stated >> (8 * i));
  file.insert(file.end(), packed.begin(), packed.begin() + size);
  return file;
}

std::vector<Pixel> DecodeQoif(const Bytes& file, int32_t* w = nullptr, int32_t* h = nullptr) {
  int32_t width = -7, height = -7;
  uint8_t* pixels = Qoif_Decode(file.data(), uint32_t(file.size()), &width, &height);
  if (w) *w = width;
  if (h) *h = height;
  return Take(pixels, width, height);
}

TEST_F(ImageCodecs, QoifChunksDecodeAsTabled) {
  const Pixel start = {0, 0, 0, 255};
  struct Case {
    const char* what;
    int w;
    Bytes chunks;
    std::vector<Pixel> expected; // empty: all start pixels
  };
  std::vector<Pixel> runThenRed(16, start);
  runThenRed.push_back({254, 0, 0, 255});
  const Case cases[] = {
      {"a run of 16 then r -2", 17, {0x4F, 0xA0}, runThenRed},
      {"set channels 0 and 3, then fetch it from the table",
       2,
       {0xF9, 10, 20, 0x1E},
       {{10, 0, 0, 20}, {10, 0, 0, 20}}},
      {"index chunks leave the table alone", 2, {0xF9, 10, 20, 0x00}, {{10, 0, 0, 20}, {0, 0, 0, 0}}},
      {"5-bit r, 4-bit g and b", 1, {0xDF, 0x7F}, {{255, 7, 255, 255}}},
      {"5-bit r, g, b and a", 1, {0xE8, 0x05, 0xDF}, {{240, 1, 14, 254}}},
      {"a long run is cut at the end of the image", 40, {0x7F, 0xFF}, {}},
      {"a two-byte run of 33 + 256 + 5", 300, {0x61, 0x05, 0x4A}, {}},
  };
  for (const Case& c : cases) {
    int32_t w = 0, h = 0;
    std::vector<Pixel> got = DecodeQoif(Qoif("fioq", c.w, 1, c.chunks), &w, &h);
    std::vector<Pixel> expected = c.expected.empty() ? std::vector<Pixel>(size_t(c.w), start) : c.expected;
    EXPECT_EQ(got, expected) << c.what;
    EXPECT_EQ(w, c.w) << c.what;
    EXPECT_EQ(h, 1) << c.what;
  }
}

TEST_F(ImageCodecs, PackedQoifDecodesAlikeAndBadFilesFail) {
  Bytes plain = Qoif("fioq", 17, 1, {0x4F, 0xA0});
  int32_t w = 0, h = 0;
  ASSERT_TRUE(Qoif_GetSize(plain.data(), uint32_t(plain.size()), &w, &h));
  EXPECT_EQ(w, 17);
  EXPECT_EQ(DecodeQoif(Packed(plain, 17, 1)), DecodeQoif(plain));

  const struct {
    const char* what;
    Bytes file;
  } failures[] = {
      {"shorter than a header", Bytes(plain.begin(), plain.begin() + 11)},
      {"another magic", Qoif("fiox", 1, 1, {0x40})},
      {"width 0", Qoif("fioq", 0, 1, {0x40})},
      {"a chunk cut short", Qoif("fioq", 40, 1, {0x60})},
      {"chunks end before the image", Qoif("fioq", 40, 1, {0x41})},
      {"65535 x 65535 is past the limit", Qoif("fioq", 65535, 65535, {0x7F, 0xFF})},
      {"packed, inner size differs", Packed(Qoif("fioq", 16, 1, {0x4F}), 17, 1)},
      {"packed, inner not plain", Packed(Qoif("2zoq", 17, 1, {0x4F, 0xA0}), 17, 1)},
      {"packed, stated length too small", Packed(plain, 17, 1, 13)},
      {"packed, stated length past any image", Packed(plain, 17, 1, 0x7FFFFFFF)},
      {"packed, cut stream",
       [&] {
         Bytes f = Packed(plain, 17, 1);
         f.resize(f.size() - 8);
         return f;
       }()},
  };
  for (const auto& f : failures) {
    int32_t fw = -7, fh = -7;
    EXPECT_EQ(Qoif_Decode(f.file.data(), uint32_t(f.file.size()), &fw, &fh), nullptr) << f.what;
    // The direct decode leaves the outputs as they were.
    EXPECT_EQ(fw, -7) << f.what;
    EXPECT_EQ(fh, -7) << f.what;
  }
}

// --- PNG ------------------------------------------------------------------------------------

// A PNG through libpng's simplified writer; colormap formats give a palette (and a
// transparency chunk when an entry is not opaque).
Bytes EncodePng(uint32_t format, int w, int h, const Bytes& pixels, const Bytes& colormap = {},
                int entries = 0) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = png_uint_32(w);
  image.height = png_uint_32(h);
  image.format = format;
  image.colormap_entries = png_uint_32(entries);
  png_alloc_size_t size = 0;
  EXPECT_TRUE(png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0,
                                        colormap.empty() ? nullptr : colormap.data()));
  Bytes out(size);
  EXPECT_TRUE(png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0,
                                        colormap.empty() ? nullptr : colormap.data()));
  out.resize(size);
  return out;
}

std::vector<Pixel> DecodePng(const Bytes& file, int32_t* w, int32_t* h, bool scale = false) {
  uint8_t* pixels = PNG_Decode(file.data(), uint32_t(file.size()), w, h, scale);
  std::vector<Pixel> out;
  for (int32_t i = 0; pixels && i < *w * *h; ++i)
    out.push_back({pixels[i * 4], pixels[i * 4 + 1], pixels[i * 4 + 2], pixels[i * 4 + 3]});
  PNG_ReleaseDecoded();
  return out;
}

Bytes Rgba(int w, int h, Pixel (*at)(int x, int y)) {
  Bytes out;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      Pixel p = at(x, y);
      out.insert(out.end(), p.begin(), p.end());
    }
  return out;
}

TEST_F(ImageCodecs, PngPaletteKeepsTransparencyAndGreyGetsAlpha) {
  int32_t w = 0, h = 0;
  Bytes palette = EncodePng(PNG_FORMAT_RGBA_COLORMAP, 3, 1, {0, 1, 0}, {255, 0, 0, 255, 0, 255, 0, 0}, 2);
  EXPECT_EQ(DecodePng(palette, &w, &h),
            (std::vector<Pixel>{{255, 0, 0, 255}, {0, 255, 0, 0}, {255, 0, 0, 255}}));
  EXPECT_EQ(w, 3);
  EXPECT_EQ(DecodePng(EncodePng(PNG_FORMAT_GRAY, 2, 1, {7, 200}), &w, &h),
            (std::vector<Pixel>{{7, 7, 7, 255}, {200, 200, 200, 255}}));
  EXPECT_EQ(DecodePng(EncodePng(PNG_FORMAT_GA, 1, 1, {9, 70}), &w, &h), (std::vector<Pixel>{{9, 9, 9, 70}}));
  EXPECT_EQ(DecodePng(EncodePng(PNG_FORMAT_RGB_COLORMAP, 1, 1, {0}, {1, 2, 3}, 1), &w, &h),
            (std::vector<Pixel>{{1, 2, 3, 255}}));
  ASSERT_TRUE(PNG_GetSize(palette.data(), uint32_t(palette.size()), &w, &h));
  EXPECT_EQ(w, 3);
  EXPECT_EQ(h, 1);
}

// PNG_Decode once handed back the kept image whatever it was given.
TEST_F(ImageCodecs, PngDecodeReadsEachCallsOwnData) {
  Bytes red = EncodePng(PNG_FORMAT_RGBA, 2, 2, Rgba(2, 2, [](int, int) { return Pixel{255, 0, 0, 255}; }));
  Bytes blue = EncodePng(PNG_FORMAT_RGBA, 3, 1, Rgba(3, 1, [](int, int) { return Pixel{0, 0, 255, 9}; }));
  int32_t w = 0, h = 0;
  uint8_t* first = PNG_Decode(red.data(), uint32_t(red.size()), &w, &h, false);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(w, 2);
  uint8_t* second = PNG_Decode(blue.data(), uint32_t(blue.size()), &w, &h, false);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(w, 3);
  EXPECT_EQ(h, 1);
  EXPECT_EQ(second[2], 255);
  EXPECT_EQ(second[3], 9);
  PNG_ReleaseDecoded();
}

TEST_F(ImageCodecs, BadPngsFailWithMinusOneSizes) {
  Bytes good = EncodePng(PNG_FORMAT_GRAY, 4, 4, Bytes(16, 50));
  Bytes huge = good; // IHDR claims 20000 x 20000, its CRC made right again
  huge[16] = 0, huge[17] = 0, huge[18] = 0x4E, huge[19] = 0x20;
  huge[20] = 0, huge[21] = 0, huge[22] = 0x4E, huge[23] = 0x20;
  uint32_t crc = uint32_t(crc32(0, huge.data() + 12, 17));
  for (int i = 0; i < 4; ++i)
    huge[29 + i] = uint8_t(crc >> (24 - 8 * i));
  const struct {
    const char* what;
    Bytes file;
  } failures[] = {
      {"not a PNG", Bytes{'G', 'I', 'F', '8', '9', 'a', 0, 0}},
      {"cut in the middle", Bytes(good.begin(), good.begin() + long(good.size() / 2))},
      {"a size past the limit", huge},
      {"empty", Bytes{}},
  };
  for (const auto& f : failures) {
    int32_t w = 5, h = 5;
    EXPECT_EQ(PNG_Decode(f.file.data(), uint32_t(f.file.size()), &w, &h, false), nullptr) << f.what;
    EXPECT_EQ(w, -1) << f.what;
    EXPECT_EQ(h, -1) << f.what;
  }
  int32_t w = 0, h = 0;
  EXPECT_TRUE(PNG_GetSize(huge.data(), uint32_t(huge.size()), &w, &h)); // the header alone
  EXPECT_EQ(w, 20000);
}

TEST_F(ImageCodecs, TextureScaleHalvesPngsThatAskForIt) {
  Bytes square = EncodePng(PNG_FORMAT_RGBA, 64, 64, Rgba(64, 64, [](int x, int y) {
                             return Pixel{uint8_t(x * 4), uint8_t(y * 4), 10, 255};
                           }));
  Bytes column = EncodePng(PNG_FORMAT_RGBA, 1, 64, Rgba(1, 64, [](int, int) { return Pixel{1, 2, 3, 4}; }));
  const struct {
    int32_t scale;
    int32_t size;
  } cases[] = {{1, 64}, {2, 32}, {3, 32}, {4, 16}, {7, 16}, {8, 8}};
  for (const auto& c : cases) {
    TextureScale_Set(c.scale);
    int32_t w = 0, h = 0;
    std::vector<Pixel> pixels = DecodePng(square, &w, &h, true);
    EXPECT_EQ(w, c.size) << c.scale;
    EXPECT_EQ(h, c.size) << c.scale;
    // Pixel (1, 1) is the mean of its block of source columns, red = 4 x column.
    int32_t block = 64 / c.size;
    EXPECT_EQ(pixels.at(size_t(c.size + 1))[0], 6 * block - 2) << c.scale;
    EXPECT_EQ(DecodePng(square, &w, &h, false).size(), 64u * 64u) << c.scale;
  }
  TextureScale_Set(4);
  int32_t w = 0, h = 0;
  DecodePng(column, &w, &h, true);
  EXPECT_EQ(w, 1); // too narrow to halve
  EXPECT_EQ(h, 64);
}

TEST_F(ImageCodecs, HalveBoxTakesFlooredMeansOfEachBlock) {
  // 4 x 2 -> 2 x 1: each channel's floored mean, alpha too.
  const uint8_t in[] = {0, 0, 0, 0, 4, 4, 4, 4, 10, 0, 0, 255, 11, 0, 0, 255,
                        1, 1, 1, 1, 3, 3, 3, 3, 10, 0, 0, 255, 10, 0, 0, 254};
  uint8_t out[8];
  Image_HalveBox(2, 1, out, 4, 2, in);
  EXPECT_EQ(Bytes(out, out + 8), (Bytes{2, 2, 2, 2, 10, 0, 0, 254}));
  // An odd 3 x 3 source: the step is 1.5, so the second row's block starts at row 1.
  uint8_t odd[9 * 4];
  for (int i = 0; i < 9; ++i)
    std::memset(odd + i * 4, i * 10, 4);
  Image_HalveBox(1, 1, odd, 3, 3, odd); // in place
  EXPECT_EQ(odd[0], (0 + 10 + 30 + 40) / 4);
}

// --- JPEG -----------------------------------------------------------------------------------

Bytes EncodeJpeg(int w, int h, int components, uint8_t value) {
  jpeg_compress_struct info;
  jpeg_error_mgr error;
  info.err = jpeg_std_error(&error);
  jpeg_create_compress(&info);
  unsigned char* memory = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &memory, &size);
  info.image_width = JDIMENSION(w);
  info.image_height = JDIMENSION(h);
  info.input_components = components;
  info.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 100, TRUE);
  jpeg_start_compress(&info, TRUE);
  std::vector<uint8_t> row(size_t(w * components));
  for (int x = 0; x < w * components; ++x)
    row[size_t(x)] = uint8_t(components == 1 ? value : value / (x % 3 + 1));
  while (info.next_scanline < info.image_height) {
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  Bytes out(memory, memory + size);
  std::free(memory);
  return out;
}

TEST_F(ImageCodecs, JpegDecodesGreyAndColourAndRefusesGarbage) {
  const struct {
    int components;
    Pixel expected;
  } cases[] = {{1, {128, 128, 128, 255}}, {3, {210, 105, 70, 255}}};
  for (const auto& c : cases) {
    Bytes file = EncodeJpeg(9, 8, c.components, c.components == 1 ? 128 : 210);
    int32_t w = 0, h = 0;
    ASSERT_TRUE(JPEG_GetSize(file.data(), uint32_t(file.size()), &w, &h));
    EXPECT_EQ(w, 9);
    EXPECT_EQ(h, 8);
    w = h = 0;
    uint8_t* decoded = JPEG_Decode(file.data(), uint32_t(file.size()), &w, &h);
    std::vector<Pixel> pixels = Take(decoded, w, h);
    ASSERT_EQ(pixels.size(), 72u);
    for (int k = 0; k < 4; ++k)
      EXPECT_NEAR(pixels[40][k], c.expected[k], 3) << c.components << " channel " << k;
    // Data cut after the header still decodes: the source then supplies the end marker.
    Bytes cut(file.begin(), file.begin() + long(file.size() * 3 / 4));
    Image_FreePixels(JPEG_Decode(cut.data(), uint32_t(cut.size()), &w, &h));
  }
  Bytes garbage = {0xFF, 0xD8, 0xFF, 0x00, 1, 2, 3};
  int32_t w = -7, h = -7;
  EXPECT_EQ(JPEG_Decode(garbage.data(), uint32_t(garbage.size()), &w, &h), nullptr);
  EXPECT_EQ(JPEG_Decode(garbage.data(), 0, &w, &h), nullptr);
  EXPECT_FALSE(JPEG_GetSize(garbage.data(), uint32_t(garbage.size()), &w, &h));
  EXPECT_EQ(w, -7);
  EXPECT_EQ(h, -7);
}

// --- GIF ------------------------------------------------------------------------------------

int GifWrite(GifFileType* gif, const GifByteType* bytes, int n) {
  auto* out = static_cast<Bytes*>(gif->UserData);
  out->insert(out->end(), bytes, bytes + n);
  return n;
}

// A GIF with a screen, one image placed in it and a palette of red, green, blue, black;
// transparent (or -1) marks one index.
Bytes EncodeGif(int screenW, int screenH, int left, int top, int w, int h, const Bytes& indices,
                int transparent) {
  Bytes out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, GifWrite, &error);
  EGifSetGifVersion(gif, true);
  GifColorType colours[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {0, 0, 0}};
  ColorMapObject* map = GifMakeMapObject(4, colours);
  EGifPutScreenDesc(gif, screenW, screenH, 2, 0, map);
  if (transparent >= 0) {
    GraphicsControlBlock control{};
    control.TransparentColor = transparent;
    GifByteType extension[4];
    EGifGCBToExtension(&control, extension);
    EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, extension);
  }
  EGifPutImageDesc(gif, left, top, w, h, false, nullptr);
  for (int y = 0; y < h; ++y)
    EGifPutLine(gif, const_cast<GifPixelType*>(indices.data() + y * w), w);
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  return out;
}

std::vector<Pixel> DecodeGif(const Bytes& file, bool bleed) {
  int32_t w = 0, h = 0;
  uint8_t* pixels = GIF_Decode(file.data(), uint32_t(file.size()), &w, &h, bleed);
  return Take(pixels, w, h);
}

TEST_F(ImageCodecs, GifTransparencyBleedsFromItsNeighbours) {
  // red, transparent (index 3), red: the gap takes red with alpha 0 when bled.
  Bytes file = EncodeGif(3, 1, 0, 0, 3, 1, {0, 3, 0}, 3);
  EXPECT_EQ(DecodeGif(file, true), (std::vector<Pixel>{{255, 0, 0, 255}, {255, 0, 0, 0}, {255, 0, 0, 255}}));
  EXPECT_EQ(DecodeGif(file, false), (std::vector<Pixel>{{255, 0, 0, 255}, {0, 0, 0, 0}, {255, 0, 0, 255}}));
  // The mean of red and blue neighbours; no transparency without the extension.
  EXPECT_EQ(DecodeGif(EncodeGif(3, 1, 0, 0, 3, 1, {0, 3, 2}, 3), true)[1], (Pixel{127, 0, 127, 0}));
  EXPECT_EQ(DecodeGif(EncodeGif(2, 1, 0, 0, 2, 1, {1, 3}, -1), true)[1], (Pixel{0, 0, 0, 255}));
  int32_t w = 0, h = 0;
  ASSERT_TRUE(GIF_GetSize(file.data(), uint32_t(file.size()), &w, &h));
  EXPECT_EQ(w, 3);
  EXPECT_EQ(h, 1);
}

TEST_F(ImageCodecs, GifFirstImageIsPlacedAndClippedOnTheScreen) {
  // A 2 x 2 image at (2, 1) on a 3 x 3 screen: its right column falls outside.
  std::vector<Pixel> pixels = DecodeGif(EncodeGif(3, 3, 2, 1, 2, 2, {0, 1, 2, 3}, -1), false);
  ASSERT_EQ(pixels.size(), 9u);
  EXPECT_EQ(pixels[5], (Pixel{255, 0, 0, 255}));
  EXPECT_EQ(pixels[8], (Pixel{0, 0, 255, 255}));
  for (int i : {0, 1, 2, 3, 4, 6, 7})
    EXPECT_EQ(pixels[size_t(i)], (Pixel{0, 0, 0, 0})) << i;

  Bytes file = EncodeGif(3, 1, 0, 0, 3, 1, {0, 1, 2}, -1);
  for (size_t cut : {size_t(5), size_t(20), file.size() - 3}) {
    int32_t fw = -7, fh = -7;
    EXPECT_EQ(GIF_Decode(file.data(), uint32_t(cut), &fw, &fh, true), nullptr) << cut;
    EXPECT_EQ(fw, -7);
  }
  Bytes huge = EncodeGif(3, 1, 0, 0, 3, 1, {0, 1, 2}, -1);
  huge[6] = huge[7] = huge[8] = huge[9] = 0xFF; // a 65535 x 65535 screen
  int32_t fw = -7, fh = -7;
  EXPECT_EQ(GIF_Decode(huge.data(), uint32_t(huge.size()), &fw, &fh, true), nullptr);
}

// --- Queued decodes ---------------------------------------------------------------------------

struct Delivery {
  std::atomic<int> calls{0};
  std::vector<Pixel> pixels;
  int32_t w = 0, h = 0;
  bool flag = false;
};

void Deliver(uint8_t* pixels, int32_t w, int32_t h, void* user, bool flag) {
  auto* d = static_cast<Delivery*>(user);
  d->pixels = Take(pixels, w, h);
  d->w = w;
  d->h = h;
  d->flag = flag;
  d->calls.fetch_add(1, std::memory_order_release);
}

void AwaitDelivery(const Delivery& d) {
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (d.calls.load(std::memory_order_acquire) == 0 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  ASSERT_EQ(d.calls.load(), 1);
}

TEST_F(ImageCodecs, QueuedDecodesCallBackOnAWorker) {
  Bytes qoif = Qoif("fioq", 17, 1, {0x4F, 0xA0});
  Delivery none;
  EXPECT_EQ(Qoif_DecodeAsync(qoif.data(), uint32_t(qoif.size()), Deliver, &none, true), -1); // no manager yet
  JobManager_Create();
  Delivery good, bad, png;
  ASSERT_GE(Qoif_DecodeAsync(qoif.data(), uint32_t(qoif.size()), Deliver, &good, true, 0), 0);
  ASSERT_GE(Qoif_DecodeAsync(qoif.data(), 11, Deliver, &bad, false), 0);
  Bytes pngFile = EncodePng(PNG_FORMAT_GRAY, 2, 1, {5, 6});
  ASSERT_GE(PNG_DecodeAsync(pngFile.data(), uint32_t(pngFile.size()), Deliver, &png), 0);
  AwaitDelivery(good);
  AwaitDelivery(bad);
  AwaitDelivery(png);
  EXPECT_EQ(good.w, 17);
  EXPECT_EQ(good.pixels.back(), (Pixel{254, 0, 0, 255}));
  EXPECT_TRUE(good.flag);
  EXPECT_TRUE(bad.pixels.empty());
  EXPECT_EQ(bad.w, -1);
  EXPECT_EQ(bad.h, -1);
  EXPECT_EQ(png.pixels, (std::vector<Pixel>{{5, 5, 5, 255}, {6, 6, 6, 255}}));
  EXPECT_EQ(none.calls.load(), 0);
}

// --- PNG writing ------------------------------------------------------------------------------

class PngWriting : public ::testing::Test {
protected:
  void SetUp() override {
    Runtime_Reset();
    places = std::make_unique<testplaces::TempPlaces>();
  }
  void TearDown() override { places.reset(); }
  std::unique_ptr<testplaces::TempPlaces> places;
  const Bytes pixels = Rgba(3, 2, [](int x, int y) {
    return Pixel{uint8_t(x * 80), uint8_t(y * 90), 7, uint8_t(100 + x)};
  });
};

std::vector<Pixel> AsPixels(const Bytes& rgba) {
  std::vector<Pixel> out;
  for (size_t i = 0; i + 3 < rgba.size(); i += 4)
    out.push_back({rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]});
  return out;
}

TEST_F(PngWriting, IntoABufferAtItsPosition) {
  int32_t buffer = Buffer_Create(4, eBuffer_Grow, 1);
  ASSERT_EQ(Buffer_WriteRawByIndex(buffer, "abc", 3), 0);
  ASSERT_TRUE(write_png_file(nullptr, pixels.data(), 3, 2, buffer));
  IBuffer* b = Buffer_Get(buffer);
  Bytes file(b->Data() + 3, b->Data() + b->Position());
  EXPECT_EQ(std::string(b->Data(), b->Data() + 3), "abc");
  int32_t w = 0, h = 0;
  EXPECT_EQ(DecodePng(file, &w, &h), AsPixels(pixels));
  EXPECT_EQ(w, 3);
  EXPECT_EQ(h, 2);
  // A fixed buffer without room for the whole PNG: not produced.
  int32_t small = Buffer_Create(16, eBuffer_Fixed, 1);
  EXPECT_FALSE(write_png_file(nullptr, pixels.data(), 3, 2, small));
  // A size libpng refuses fails at the header.
  EXPECT_FALSE(write_png_file(nullptr, pixels.data(), 0, 2, buffer));
}

TEST_F(PngWriting, IntoTheSaveAreaAnsweringTheCloseResult) {
  ASSERT_TRUE(write_png_file("shots/a.png", pixels.data(), 3, 2, -1));
  std::string bytes = testplaces::TempPlaces::Read(places->saveArea + "shots/a.png");
  int32_t w = 0, h = 0;
  EXPECT_EQ(DecodePng(Bytes(bytes.begin(), bytes.end()), &w, &h), AsPixels(pixels));
  // A folder in the file's place: the file cannot take its place, and the call
  // fails (it once answered true).
  ASSERT_TRUE(Directory_Create((places->saveArea + "shots/b.png/inner").c_str()));
  EXPECT_FALSE(write_png_file("shots/b.png", pixels.data(), 3, 2, -1));
}

} // namespace
