// GPU textures on the OpenGL device, checked by reading pixels back from the GPU:
// every format code uploads, the border repeat of a smaller image, clipped read-back,
// regions that touch nothing, and textures that come back after a rebuilt device.
#include <climits>
#include <cstring>
#include <vector>

#include "Graphics/GLDevice.h"
#include "Graphics/GLTexture.h"
#include "Platform/MemoryManager.h"
#include "support/HeadlessGL.h"

using headlessgl::Boxes;
using headlessgl::HeadlessGL;

namespace {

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

} // namespace
