// GPU textures on the OpenGL device, checked by reading pixels back from the GPU:
// every format code uploads, the border repeat of a smaller image, clipped read-back,
// regions that touch nothing, textures that come back after a rebuilt device, images
// decoded at preparation (raw, PNG encoded here with libpng, DDS), mip levels,
// multisampled targets and depth.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <png.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "Graphics/GLDevice.h"
#include "Graphics/GLTargets.h"
#include "Graphics/GLTexture.h"
#include "Platform/MemoryManager.h"
#include "support/HeadlessGL.h"

using headlessgl::Boxes;
using headlessgl::HeadlessGL;
using headlessgl::Lines;

namespace {

// A MemoryManager copy of an image blob: a texture made from it takes it over.
uint8_t* Owned(const std::vector<uint8_t>& blob) {
  auto* copy = static_cast<uint8_t*>(MEM_ALLOC(blob.size()));
  std::memcpy(copy, blob.data(), blob.size());
  return copy;
}

class GLTextureTest : public HeadlessGL {
protected:
  void SetUp() override {
    HeadlessGL::SetUp();
    ASSERT_TRUE(GR_D3D_InitDisplay(m_window, kWidth, kHeight, 0));
  }
  // An rgba8unorm pattern whose texel (x, y) is (x, y, x ^ y, 255) in bytes.
  static std::vector<uint8_t> Pattern(int32_t w, int32_t h) {
    std::vector<uint8_t> p(size_t(w) * size_t(h) * 4);
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) {
        uint8_t* t = &p[(size_t(y) * size_t(w) + size_t(x)) * 4];
        t[0] = uint8_t(x), t[1] = uint8_t(y), t[2] = uint8_t(x ^ y), t[3] = 255;
      }
    return p;
  }
  static uint32_t Texel(const uint8_t* pixels, int32_t w, int32_t x, int32_t y) {
    uint32_t v;
    memcpy(&v, pixels + (size_t(y) * size_t(w) + size_t(x)) * 4, 4);
    return v;
  }
  static void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    if (b.size() < at + 4) b.resize(at + 4);
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
  }
  // A "RAW " blob: header, then the given pixel bytes.
  static std::vector<uint8_t> Raw(uint32_t w, uint32_t h, uint32_t formatWord, const std::vector<uint8_t>& pixels) {
    std::vector<uint8_t> blob = {'R', 'A', 'W', ' '};
    Put32(blob, 4, w), Put32(blob, 8, h), Put32(blob, 12, formatWord);
    blob.insert(blob.end(), pixels.begin(), pixels.end());
    return blob;
  }
  // A DDS blob of the given four-character code with payload bytes after the header.
  static std::vector<uint8_t> DDS(uint32_t w, uint32_t h, uint32_t mips, const char* fourCC, size_t payload) {
    std::vector<uint8_t> blob(128 + payload, 0);
    memcpy(blob.data(), "DDS ", 4);
    Put32(blob, 4, 124), Put32(blob, 12, h), Put32(blob, 16, w), Put32(blob, 28, mips);
    Put32(blob, 76, 32), Put32(blob, 80, 4);
    memcpy(blob.data() + 84, fourCC, 4);
    return blob;
  }
  static std::vector<uint8_t> EncodePNG(uint32_t format, uint32_t w, uint32_t h, const void* pixels,
                                        const void* colormap = nullptr, uint32_t entries = 0) {
    png_image image;
    memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = w, image.height = h, image.format = format, image.colormap_entries = entries;
    png_alloc_size_t size = 0;
    EXPECT_TRUE(png_image_write_to_memory(&image, nullptr, &size, 0, pixels, 0, colormap));
    std::vector<uint8_t> out(size);
    EXPECT_TRUE(png_image_write_to_memory(&image, out.data(), &size, 0, pixels, 0, colormap));
    out.resize(size);
    return out;
  }
  // One level of a prepared rgba8 texture as GL holds it.
  static std::vector<uint8_t> Level(GRTexture* t, int32_t level) {
    GLint w = 0, h = 0;
    glBindTexture(GL_TEXTURE_2D, t->resources->texture);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &h);
    std::vector<uint8_t> out(size_t(w) * size_t(h) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    if (!out.empty()) glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return out;
  }
  static bool Printed(const std::string& line) { return HeadlessGL::Printed(line); }
};

TEST_F(GLTextureTest, EveryFormatCodeUploads) {
  for (uint32_t format : {1u, 2u, 3u, 4u, 5u, 6u, 9u, 10u, 11u, 12u, 13u, 14u, 15u, 16u}) {
    SCOPED_TRACE(format);
    GRTexture* t = GR_Texture_Create(8, 6, 0, 0, format);
    ASSERT_NE(t->pixels, nullptr);
    GR_Texture_Prepare(t, true, -1);
    EXPECT_NE(t->resources, nullptr);
    EXPECT_TRUE(Boxes().empty()) << Boxes()[0];
    Boxes().clear();
    GR_Texture_Free(t);
  }
}

// Block formats keep a partial last row of blocks: 6 rows are 2 block rows.
TEST_F(GLTextureTest, BlockCopiesRoundTheHeightUpToWholeBlocks) {
  EXPECT_EQ(GR_Texture_ByteSize(kTexFormatBC1, 8, 6), 2u * 2u * 16u);
  EXPECT_EQ(GR_Texture_ByteSize(kTexFormatBC7, 5, 1), 2u * 1u * 16u);
  EXPECT_EQ(GR_Texture_ByteSize(kTexFormatRGBA8, 5, 3), 60u);
}

TEST_F(GLTextureTest, ASmallerImageRepeatsItsLastColumnAndRow) {
  GRTexture* t = GR_Texture_Create(512, 256, 0, 0, kTexFormatRGBA8);
  std::vector<uint8_t> image = Pattern(300, 200);
  ASSERT_TRUE(Graphics::CopySurface(t, 300, 200, image.data(), image.size(), kTexFormatRGBA8));
  uint8_t* back = GR_Texture_ReadPixels(t, 0, 0, 512, 256);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(Texel(back, 512, 17, 33), Texel(image.data(), 300, 17, 33));
  for (int32_t y = 0; y < 200; ++y) ASSERT_EQ(Texel(back, 512, 300, y), Texel(back, 512, 299, y)) << y;
  for (int32_t x = 0; x < 300; ++x) ASSERT_EQ(Texel(back, 512, x, 200), Texel(back, 512, x, 199)) << x;
  EXPECT_EQ(Texel(back, 512, 300, 200), Texel(back, 512, 299, 199));
  EXPECT_EQ(Texel(back, 512, 301, 201), 0u);
  MEM_FREE(back);
}

// An image taller or wider than the texture pads only inside the texture.
TEST_F(GLTextureTest, ALargerImagePadsWithinTheTexture) {
  struct Case { int32_t w, h; };
  for (Case c : {Case{2, 8}, Case{8, 2}}) {
    GRTexture* t = GR_Texture_Create(4, 4, 0, 0, kTexFormatRGBA8);
    std::vector<uint8_t> image = Pattern(c.w, c.h);
    ASSERT_TRUE(Graphics::CopySurface(t, c.w, c.h, image.data(), image.size(), kTexFormatRGBA8));
    const uint8_t* cpu = t->pixels;
    if (c.w < 4) {
      for (int32_t y = 0; y < 4; ++y) EXPECT_EQ(Texel(cpu, 4, 2, y), Texel(image.data(), c.w, 1, y));
    } else {
      for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(Texel(cpu, 4, x, 2), Texel(image.data(), c.w, x, 1));
    }
    GR_Texture_Free(t);
  }
}

TEST_F(GLTextureTest, CopySurfaceRefusesAnotherFormatOrShortData) {
  GRTexture* t = GR_Texture_Create(4, 4, 0, 0, kTexFormatRGBA8);
  std::vector<uint8_t> image = Pattern(4, 4);
  EXPECT_FALSE(Graphics::CopySurface(t, 4, 4, image.data(), image.size(), kTexFormatR8));
  EXPECT_TRUE(Printed("Graphics::CopySurface - source buffer does not match format of destination texture\n"));
  EXPECT_FALSE(Graphics::CopySurface(t, 4, 4, image.data(), image.size() - 1, kTexFormatRGBA8));
  EXPECT_TRUE(Printed("Graphics::CopySurface - source buffer does not have enough data for specified width/height\n"));
  EXPECT_EQ(Texel(t->pixels, 4, 3, 3), 0u);
}

TEST_F(GLTextureTest, ClippedReadBackLeavesTheOutsideZero) {
  GRTexture* t = GR_Texture_Create(16, 16, 0, 0, kTexFormatRGBA8);
  std::vector<uint8_t> image = Pattern(16, 16);
  ASSERT_TRUE(Graphics::CopySurface(t, 16, 16, image.data(), image.size(), kTexFormatRGBA8));
  uint8_t* back = GR_Texture_ReadPixels(t, -5, -5, 10, 10);
  ASSERT_NE(back, nullptr);
  for (int32_t y = 0; y < 10; ++y)
    for (int32_t x = 0; x < 10; ++x) {
      uint32_t want = x >= 5 && y >= 5 ? Texel(image.data(), 16, x - 5, y - 5) : 0u;
      ASSERT_EQ(Texel(back, 10, x, y), want) << x << "," << y;
    }
  MEM_FREE(back);
  back = GR_Texture_ReadPixels(t, 12, 14, 8, 8); // past the far corner
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(Texel(back, 8, 3, 1), Texel(image.data(), 16, 15, 15));
  EXPECT_EQ(Texel(back, 8, 4, 1), 0u);
  EXPECT_EQ(Texel(back, 8, 3, 2), 0u);
  MEM_FREE(back);
}

TEST_F(GLTextureTest, BadReadRegionsGiveNothing) {
  GRTexture* t = GR_Texture_Create(16, 16, 0, 0, kTexFormatRGBA8);
  struct Case { int32_t x, y, w, h; };
  for (Case c : {Case{0, 0, 0, 4}, Case{0, 0, 4, -1}, Case{16, 0, 4, 4}, Case{-4, 0, 4, 4},
                 Case{0, 0, INT_MAX, INT_MAX}, Case{INT_MAX, INT_MAX, INT_MAX, INT_MAX}}) {
    EXPECT_EQ(GR_Texture_ReadPixels(t, c.x, c.y, c.w, c.h), nullptr) << c.x << " " << c.y << " " << c.w << " " << c.h;
  }
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(GLTextureTest, TexturesComeBackAfterARebuiltDevice) {
  GRTexture* t = GR_Texture_Create(8, 8, 0, 0, kTexFormatRGBA8);
  std::vector<uint8_t> image = Pattern(8, 8);
  ASSERT_TRUE(Graphics::CopySurface(t, 8, 8, image.data(), image.size(), kTexFormatRGBA8));
  GR_Texture_Prepare(t, true, -1);
  ASSERT_NE(t->resources, nullptr);
  GR_D3D_ResetDevice();
  EXPECT_EQ(t->resources, nullptr);
  uint8_t* back = GR_Texture_ReadPixels(t, 0, 0, 8, 8);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(memcmp(back, image.data(), image.size()), 0);
  MEM_FREE(back);
}

TEST_F(GLTextureTest, SurfaceFormatsAreAskedOfTheDevice) {
  EXPECT_TRUE(GR_Texture_IsFormatSupported(kTexFormatRGBA8));
  EXPECT_TRUE(GR_Texture_IsFormatSupported(kTexFormatRGBA32F));
  EXPECT_FALSE(GR_Texture_IsFormatSupported(kTexFormatBC3));
  EXPECT_FALSE(GR_Texture_IsFormatSupported(7));
  GR_D3D_Release();
  EXPECT_FALSE(GR_Texture_IsFormatSupported(kTexFormatRGBA4));
  EXPECT_TRUE(GR_Texture_IsFormatSupported(kTexFormatR8));
}

// Header reads: the size, format and mip count each kind of image gives, and what a
// damaged header leaves.
TEST_F(GLTextureTest, DecodingReadsOnlyTheHeader) {
  std::vector<uint8_t> rgba = Pattern(3, 2);
  std::vector<uint8_t> png = EncodePNG(PNG_FORMAT_RGBA, 3, 2, rgba.data());
  std::vector<uint8_t> dds = DDS(8, 8, 4, "DXT5", 64 + 16 + 16 + 16);
  struct Case {
    const char* name;
    std::vector<uint8_t> blob;
    int32_t width, height, bits, mips;
    uint32_t format, flags;
    bool error;
  };
  std::vector<uint8_t> cut = dds;
  cut.resize(cut.size() - 1);
  std::vector<uint8_t> shortPng(png.begin(), png.begin() + 12);
  auto dx10 = [](uint32_t dxgi) {
    std::vector<uint8_t> blob = DDS(4, 4, 1, "DX10", 20 + 16);
    Put32(blob, 128, dxgi);
    return blob;
  };
  Case cases[] = {
      {"raw rgba8", Raw(3, 2, 0, rgba), 3, 2, 32, 0, kTexFormatRGBA8, 0, false},
      {"raw rgba4", Raw(2, 2, 1, std::vector<uint8_t>(8)), 2, 2, 16, 0, kTexFormatRGBA4, 0, false},
      {"raw short by a byte", Raw(3, 2, 0, std::vector<uint8_t>(23)), 1, 1, 32, 0, kTexFormatRGBA8, 0, true},
      {"raw of zero width", Raw(0, 2, 0, rgba), 1, 1, 32, 0, kTexFormatRGBA8, 0, true},
      {"raw whose size wraps 32 bits", Raw(0x10000, 0x10000, 0, rgba), 1, 1, 32, 0, kTexFormatRGBA8, 0, true},
      {"raw header cut", {'R', 'A', 'W', ' ', 3, 0}, 1, 1, 32, 0, kTexFormatRGBA8, 0, true},
      {"png", png, 3, 2, 32, 0, kTexFormatRGBA8, kTexNoDownscale, false},
      {"png header cut", shortPng, 1, 1, 32, 0, kTexFormatRGBA8, kTexNoDownscale, true},
      {"dds chain", dds, 8, 8, 16, 4, kTexFormatBC3, kTexOwnMips, false},
      {"dds chain past the blob", cut, 1, 1, 32, 0, kTexFormatRGBA8, 0, true},
      {"dds chain past 1 x 1", DDS(2, 2, 3, "DXT5", 48), 1, 1, 32, 0, kTexFormatRGBA8, 0, true},
      {"dds unknown code", DDS(4, 4, 1, "DXT3", 16), 1, 1, 32, 0, kTexFormatRGBA8, 0, true},
      {"dds bc7", dx10(98), 4, 4, 16, 1, kTexFormatBC7, 0, false},
      {"dds other dxgi format", dx10(71), 4, 4, 16, 1, 0, 0, false},
      {"dds astc", DDS(4, 4, 1, "\xFF\xFF\xFF\xFF", 0), 4, 4, 16, 1, 17, 0, false},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    Lines().clear();
    GRTextureInfo info = {};
    GRTexture* t = Texture_DecodeImage(Owned(c.blob), uint32_t(c.blob.size()), &info, 0, false);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->width, c.width);
    EXPECT_EQ(t->height, c.height);
    EXPECT_EQ(t->format, c.format);
    EXPECT_EQ(t->flags, c.flags);
    EXPECT_EQ(t->mipLimit, c.mips > 1 ? c.mips : 0);
    EXPECT_EQ(std::vector<uint8_t>(t->image, t->image + t->imageSize), c.blob);
    EXPECT_EQ(info.width, c.width);
    EXPECT_EQ(info.bitsPerPixel, c.bits);
    EXPECT_EQ(info.mipCount, c.mips);
    EXPECT_EQ(info.format, int32_t(c.format));
    EXPECT_EQ(Printed("an error occured"), c.error);
    EXPECT_EQ(t->resources, nullptr); // nothing is decoded before preparation
    GR_Texture_Free(t);
  }
  GRTextureInfo untouched = {7, 7, 7, 7, 7};
  const uint8_t other[] = {'B', 'M', 0, 0, 0, 0};
  EXPECT_EQ(Texture_DecodeImage(other, sizeof other, &untouched, 0, true), nullptr);
  EXPECT_EQ(Texture_DecodeImage(other, 2, &untouched, 0, true), nullptr);
  EXPECT_EQ(untouched.width, 7);
  GRTexture* scaled = Texture_DecodeImage(Owned(png), uint32_t(png.size()), nullptr, 0, true);
  EXPECT_EQ(scaled->flags & kTexNoDownscale, 0u);
  GR_Texture_Free(scaled);
}

// Raw pixels are uploaded in place; PNGs of every kind come out as 8-bit RGBA.
TEST_F(GLTextureTest, ImagesAreDecodedAtPreparation) {
  std::vector<uint8_t> rgba = Pattern(5, 3);
  std::vector<uint8_t> raw = Raw(5, 3, 0, rgba);
  const uint8_t grey16[] = {0, 0, 0xFF, 0xFF}; // two 16-bit texels: black and white
  const uint8_t grey8[] = {0x10, 0x80, 0xF0};
  const uint8_t indices[] = {1, 0, 1};
  const uint8_t colormap[] = {255, 0, 0, 255, 0, 0, 255, 128}; // opaque red, half-transparent blue
  struct Case {
    const char* name;
    std::vector<uint8_t> blob;
    int32_t width;
    std::vector<uint32_t> texels; // row 0, as bytes r, g, b, a in memory order
  };
  auto rgbaOf = [](uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16 | uint32_t(a) << 24;
  };
  Case cases[] = {
      {"raw", raw, 5, {Texel(rgba.data(), 5, 0, 0), Texel(rgba.data(), 5, 4, 0)}},
      {"rgba png", EncodePNG(PNG_FORMAT_RGBA, 5, 3, rgba.data()), 5,
       {Texel(rgba.data(), 5, 0, 0), Texel(rgba.data(), 5, 4, 0)}},
      {"grey png", EncodePNG(PNG_FORMAT_GRAY, 3, 1, grey8), 3, {rgbaOf(0x10, 0x10, 0x10, 255), rgbaOf(0xF0, 0xF0, 0xF0, 255)}},
      {"16-bit png", EncodePNG(PNG_FORMAT_LINEAR_Y, 2, 1, grey16), 2, {rgbaOf(0, 0, 0, 255), rgbaOf(255, 255, 255, 255)}},
      {"palette png", EncodePNG(PNG_FORMAT_RGBA_COLORMAP, 3, 1, indices, colormap, 2), 3,
       {rgbaOf(0, 0, 255, 128), rgbaOf(0, 0, 255, 128)}},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    GRTexture* t = Texture_DecodeImage(Owned(c.blob), uint32_t(c.blob.size()), nullptr, 0, false);
    uint8_t* back = GR_Texture_ReadPixels(t, 0, 0, t->width, 1);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(t->width, c.width);
    EXPECT_EQ(Texel(back, c.width, 0, 0), c.texels[0]);
    EXPECT_EQ(Texel(back, c.width, c.width - 1, 0), c.texels[1]);
    MEM_FREE(back);
    GR_Texture_Free(t);
  }
  // Given pixels take the place of the texture's own source.
  std::vector<uint8_t> other = Pattern(2, 2);
  for (uint8_t& b : other) b ^= 0x55;
  GRTexture* given = Texture_DecodeImage(Owned(raw), uint32_t(raw.size()), nullptr, 0, false);
  GR_Texture_UploadPixels(given, other.data(), 2, 2, -1);
  uint8_t* back = GR_Texture_ReadPixels(given, 0, 0, 2, 2);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(memcmp(back, other.data(), other.size()), 0);
  MEM_FREE(back);
  GR_Texture_Free(given);
  // A damaged image gives an empty texture, not a failed call.
  std::vector<uint8_t> png = EncodePNG(PNG_FORMAT_RGBA, 5, 3, rgba.data());
  png.resize(png.size() - 20);
  GRTexture* t = Texture_DecodeImage(Owned(png), uint32_t(png.size()), nullptr, 0, false);
  GR_Texture_Prepare(t, true, -1);
  EXPECT_NE(t->resources, nullptr);
  EXPECT_TRUE(Boxes().empty());
  GR_Texture_Free(t);
}

// The oversized message is shown once for a texture, however often it is bound.
TEST_F(GLTextureTest, AnOversizedImageIsReportedOncePerTexture) {
  std::vector<uint8_t> raw = Raw(16385, 1, 1, std::vector<uint8_t>(16385 * 2));
  GRTexture* a = Texture_DecodeImage(Owned(raw), uint32_t(raw.size()), nullptr, 0, false);
  GRTexture* b = Texture_DecodeImage(Owned(raw), uint32_t(raw.size()), nullptr, 0, false);
  for (int i = 0; i < 3; ++i) GR_Texture_Prepare(a, true, -1);
  EXPECT_EQ(a->resources, nullptr);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0], "Attempting to create a texture of size 16385 x 1 in SetupD3DTexture, this is bigger than the "
                        "maximum allowable dimension (16384)\n");
  GR_Texture_Prepare(b, true, -1);
  EXPECT_EQ(Boxes().size(), 2u);
  GR_Texture_Free(a);
  GR_Texture_Free(b);
}

TEST_F(GLTextureTest, MipLevelsAreTruncatedPairAverages) {
  const uint8_t row[] = {10, 20, 30, 255, 13, 21, 32, 0, 100, 0, 7, 9, 200, 255, 8, 10};
  GRTexture* t = GR_Texture_CreateFromPixels(row, sizeof row, 4, 1, nullptr, kTexFormatRGBA8, 0);
  GR_Texture_Prepare(t, true, 1);
  ASSERT_NE(t->resources, nullptr);
  EXPECT_EQ(t->resources->levels, 3);
  EXPECT_EQ(t->flags & (kTexHasMips | kTexMipsPossible), kTexHasMips | kTexMipsPossible);
  EXPECT_EQ(Level(t, 1), (std::vector<uint8_t>{11, 20, 31, 127, 150, 127, 7, 9}));
  EXPECT_EQ(Level(t, 2), (std::vector<uint8_t>{80, 73, 19, 68}));
  // A mip limit of 1 allows two levels; mode 2 drops them from an unmarked texture.
  GRTexture* limited = GR_Texture_CreateFromPixels(row, sizeof row, 4, 1, nullptr, kTexFormatRGBA8, 0);
  limited->mipLimit = 1;
  GR_Texture_Prepare(limited, true, 1);
  EXPECT_EQ(limited->resources->levels, 2);
  GR_Texture_Prepare(limited, true, 2);
  EXPECT_EQ(limited->resources->levels, 1);
  EXPECT_EQ(limited->flags & kTexHasMips, 0u);
  // Mode 2 makes them for a marked texture and keeps them; mode 0 drops them.
  GRTexture* marked = GR_Texture_CreateFromPixels(row, sizeof row, 4, 1, nullptr, kTexFormatRGBA8, kTexCreateMarkMips);
  GR_Texture_Prepare(marked, true, -1);
  EXPECT_EQ(marked->resources->levels, 1);
  GR_Texture_Prepare(marked, true, 2);
  EXPECT_EQ(marked->resources->levels, 3);
  GRTextureResources* kept = marked->resources;
  GR_Texture_Prepare(marked, true, 2);
  EXPECT_EQ(marked->resources, kept);
  GR_Texture_Prepare(marked, true, 0);
  EXPECT_EQ(marked->resources->levels, 1);
  // A 2 x 2 box at each step of a square texture.
  std::vector<uint8_t> square = Pattern(4, 4);
  GRTexture* s = GR_Texture_CreateFromPixels(square.data(), square.size(), 4, 4, nullptr, kTexFormatRGBA8, 0);
  GR_Texture_Prepare(s, true, 1);
  std::vector<uint8_t> l1 = Level(s, 1);
  ASSERT_EQ(l1.size(), 16u);
  EXPECT_EQ(l1[4 * 3 + 0], (2 + 3 + 2 + 3) >> 2); // texel (1, 1): red is x
  EXPECT_EQ(l1[4 * 3 + 2], ((2 ^ 2) + (3 ^ 2) + (2 ^ 3) + (3 ^ 3)) >> 2);
  EXPECT_TRUE(Boxes().empty());
  for (GRTexture* f : {t, limited, marked, s}) GR_Texture_Free(f);
}

// A DDS file's own chain of blocks is uploaded level by level.
TEST_F(GLTextureTest, ADDSChainIsUploadedAsItIs) {
  std::vector<uint8_t> dds = DDS(8, 8, 4, "DXT5", 64 + 16 + 16 + 16);
  GRTexture* t = Texture_DecodeImage(Owned(dds), uint32_t(dds.size()), nullptr, 0, false);
  GR_Texture_Prepare(t, true, 0);
  ASSERT_NE(t->resources, nullptr);
  EXPECT_EQ(t->resources->levels, 4);
  EXPECT_NE(t->flags & kTexHasMips, 0u);
  GLint w = 0;
  glBindTexture(GL_TEXTURE_2D, t->resources->texture);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 3, GL_TEXTURE_WIDTH, &w);
  glBindTexture(GL_TEXTURE_2D, 0);
  EXPECT_EQ(w, 1);
  // Mode 2 keeps an image's own chain.
  GRTextureResources* kept = t->resources;
  GR_Texture_Prepare(t, true, 2);
  EXPECT_EQ(t->resources, kept);
  EXPECT_TRUE(Boxes().empty());
  GR_Texture_Free(t);
}

TEST_F(GLTextureTest, DepthKeepsTheLow24BitLayout) {
  GRTexture* depth = GR_Texture_Create(4, 2, 0, kTexCreateDepth, kTexFormatDepth);
  const float values[8] = {0.25f, 0.0f, 1.0f, 0.5f, -3.0f, 7.0f, 0.75f, 1.0f / 16777215.0f};
  ASSERT_TRUE(GR_Texture_WriteDepth(values, depth));
  float* back = GR_Texture_ReadDepth(depth);
  ASSERT_NE(back, nullptr);
  const float want[8] = {0.25f, 0.0f, 1.0f, 0.5f, 0.0f, 1.0f, 0.75f, 1.0f / 16777215.0f};
  for (int i = 0; i < 8; ++i) EXPECT_NEAR(back[i], want[i], 1.0 / 16777215.0) << i;
  MEM_FREE(back);
  // Only a single-sampled depth texture has depth to give.
  GRTexture* colour = GR_Texture_Create(4, 2, 0, 0, kTexFormatRGBA8);
  EXPECT_EQ(GR_Texture_ReadDepth(colour), nullptr);
  EXPECT_FALSE(GR_Texture_WriteDepth(values, colour));
  GR_D3D_SetAntialias(4);
  GRTexture* multi = GR_Texture_Create(4, 2, 0, kTexCreateDepth, kTexFormatDepth);
  GR_Texture_Prepare(multi, false, -1);
  EXPECT_EQ(multi->sampleCount, 4);
  EXPECT_EQ(GR_Texture_ReadDepth(multi), nullptr);
  EXPECT_FALSE(GR_Texture_WriteDepth(values, multi));
  GR_SetTextureStage(1, multi, false); // bound as the multisampled texture it is
  EXPECT_EQ(GR_TextureOnStage(1), multi);
  EXPECT_EQ(GR_GL_CHECK("glBindTexture"), 0);
  EXPECT_TRUE(Boxes().empty());
  for (GRTexture* f : {depth, colour, multi}) GR_Texture_Free(f);
}

// A multisampled target is drawn into through its multisampled copy and resolved when
// read.
TEST_F(GLTextureTest, MultisampledTargetsResolveWhenRead) {
  GR_D3D_SetAntialias(4);
  GRTexture* target = GR_Texture_Create(8, 8, 0, kTexCreateTarget, kTexFormatRGBA8);
  ASSERT_TRUE(GR_PushRenderTargets());
  ASSERT_TRUE(GR_SetRenderTarget(0, target, nullptr));
  ASSERT_NE(target->resources, nullptr);
  EXPECT_EQ(target->sampleCount, 4);
  EXPECT_EQ(target->resources->flags, kResRendered | kResMultisampled);
  glDisable(GL_SCISSOR_TEST);
  glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  ASSERT_TRUE(GR_PopRenderTargets());
  uint8_t* back = GR_Texture_ReadPixels(target, 0, 0, 8, 8);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(Texel(back, 8, 7, 7), 0xFF00FF00u);
  EXPECT_EQ(target->resources->flags, kResMultisampled);
  MEM_FREE(back);
  // Without antialiasing a target has one sample.
  GR_D3D_SetAntialias(0);
  GRTexture* plain = GR_Texture_Create(8, 8, 0, kTexCreateTarget, kTexFormatRGBA8);
  GR_Texture_Prepare(plain, false, -1);
  EXPECT_EQ(plain->sampleCount, 1);
  EXPECT_EQ(plain->resources->msTexture, 0u);
  EXPECT_TRUE(Boxes().empty());
  GR_Texture_Free(target);
  GR_Texture_Free(plain);
}

// Writes clip like reads; a region that is empty, negative or overflows touches nothing.
TEST_F(GLTextureTest, RegionWritesClipOrTouchNothing) {
  GRTexture* t = GR_Texture_Create(8, 8, 0, 0, kTexFormatRGBA8);
  std::vector<uint8_t> block = Pattern(4, 4);
  for (uint8_t& b : block) b |= 0x80; // no texel is 0
  GR_Texture_WritePixels(block.data(), t, -2, -2, 4, 4);
  struct Case { int32_t x, y, w, h; };
  for (Case c : {Case{4, 4, 0, 4}, Case{4, 4, -4, 4}, Case{8, 0, 4, 4}, Case{INT_MAX, 0, 4, 4},
                 Case{INT_MIN, INT_MIN, INT_MAX, INT_MAX}, Case{-4, -4, 4, 4}})
    GR_Texture_WritePixels(block.data(), t, c.x, c.y, c.w, c.h);
  uint8_t* back = GR_Texture_ReadPixels(t, 0, 0, 8, 8);
  ASSERT_NE(back, nullptr);
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 8; ++x) {
      uint32_t want = x < 2 && y < 2 ? Texel(block.data(), 4, x + 2, y + 2) : 0u;
      ASSERT_EQ(Texel(back, 8, x, y), want) << x << "," << y;
    }
  MEM_FREE(back);
  EXPECT_TRUE(Boxes().empty());
  GR_Texture_Free(t);
}

// A region of the CPU copy goes up; the rest of the GPU copy stays as it was.
TEST_F(GLTextureTest, UpdateRegionUploadsOnlyItsBox) {
  GRTexture* t = GR_Texture_Create(8, 8, 0, 0, kTexFormatRGBA8);
  EXPECT_TRUE(GR_Texture_UpdateRegion(t, 0, 0, 8, 8)); // no GPU copy yet: nothing to do
  GR_Texture_Prepare(t, true, -1);
  memset(t->pixels, 0x7F, 8 * 8 * 4);
  EXPECT_TRUE(GR_Texture_UpdateRegion(t, 6, -1, 4, 3));
  EXPECT_TRUE(GR_Texture_UpdateRegion(t, INT_MAX, 0, INT_MAX, 1)); // outside however it is added
  EXPECT_TRUE(GR_Texture_UpdateRegion(t, -9, 0, 8, 8));
  uint8_t* back = GR_Texture_ReadPixels(t, 0, 0, 8, 8);
  ASSERT_NE(back, nullptr);
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 8; ++x) ASSERT_EQ(Texel(back, 8, x, y), x >= 6 && y < 2 ? 0x7F7F7F7Fu : 0u) << x << "," << y;
  MEM_FREE(back);
  GRTexture* target = GR_Texture_Create(8, 8, 0, kTexCreateTarget, kTexFormatRGBA8);
  EXPECT_FALSE(GR_Texture_UpdateRegion(target, 0, 0, 1, 1));
  EXPECT_FALSE(GR_Texture_UpdateRegion(nullptr, 0, 0, 1, 1));
  GR_Texture_Free(t);
  GR_Texture_Free(target);
}

// A source region is copied 1:1 into the bound target, multisampled or not; a region
// off the source moves its destination with the clip, and a bad one copies nothing.
TEST_F(GLTextureTest, CopyRegionDrawsIntoTheBoundTarget) {
  std::vector<uint8_t> image = Pattern(8, 8);
  GRTexture* source = GR_Texture_CreateFromPixels(image.data(), image.size(), 8, 8, nullptr, kTexFormatRGBA8, 0);
  for (int32_t samples : {0, 4}) {
    SCOPED_TRACE(samples);
    GR_D3D_SetAntialias(samples);
    GRTexture* target = GR_Texture_Create(8, 8, 0, kTexCreateTarget, kTexFormatRGBA8);
    ASSERT_TRUE(GR_PushRenderTargets());
    ASSERT_TRUE(GR_SetRenderTarget(0, target, nullptr));
    GR_D3D_SetViewport(0, 0, 8, 8);
    GR_Texture_CopyRegion(target, 4, 4, source, -1, 1, 3, 2); // source columns 0-1 land at x 5-6
    GR_Texture_CopyRegion(target, 0, 0, source, 0, 0, -1, 2);
    GR_Texture_CopyRegion(target, INT_MAX, 0, source, 0, 0, 2, 2);
    ASSERT_TRUE(GR_PopRenderTargets());
    uint8_t* back = GR_Texture_ReadPixels(target, 0, 0, 8, 8);
    ASSERT_NE(back, nullptr);
    for (int32_t y = 0; y < 8; ++y)
      for (int32_t x = 0; x < 8; ++x) {
        bool copied = x >= 5 && x < 7 && y >= 4 && y < 6;
        ASSERT_EQ(Texel(back, 8, x, y), copied ? Texel(image.data(), 8, x - 5, y - 3) : 0u) << x << "," << y;
      }
    MEM_FREE(back);
    GR_Texture_Free(target);
  }
  GR_D3D_SetAntialias(0);
  EXPECT_TRUE(Boxes().empty());
  GR_Texture_Free(source);
}

TEST_F(GLTextureTest, ScreenReadsGiveTheirFormat) {
  uint32_t format = 0;
  uint8_t* back = GR_Texture_ReadScreen(0, 0, 4, 4, &format);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(format, kTexFormatRGBA8);
  MEM_FREE(back);
  EXPECT_EQ(GR_Texture_ReadScreen(0, 0, -1, 4, &format), nullptr);
}

// A flushed texture keeps its record and pixels and leaves the stages; it comes back
// whole at its next preparation.
TEST_F(GLTextureTest, FlushDropsOnlyTheGPUCopy) {
  std::vector<uint8_t> image = Pattern(4, 4);
  GRTextureInfo info = {};
  GRTexture* t = GR_Texture_CreateFromPixels(image.data(), image.size(), 4, 4, &info, kTexFormatRGBA8, kTexCreateRawCopy);
  EXPECT_EQ(info.bitsPerPixel, 32);
  EXPECT_EQ(memcmp(t->pixels, image.data(), image.size()), 0);
  GR_SetTextureStage(2, t, false);
  ASSERT_EQ(GR_TextureOnStage(2), t);
  GR_Texture_Flush(t);
  EXPECT_EQ(t->resources, nullptr);
  EXPECT_EQ(GR_TextureOnStage(2), nullptr);
  ASSERT_NE(t->pixels, nullptr);
  uint8_t* back = GR_Texture_ReadPixels(t, 0, 0, 4, 4);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(memcmp(back, image.data(), image.size()), 0);
  MEM_FREE(back);
  GR_Texture_Free(t);
}

} // namespace
