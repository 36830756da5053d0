// The built-in image table: its fixed layout and sizes, textures made from its images
// (which never free the table's bytes), numbers outside it, and the bounds of the
// address test.
#include "Graphics/BuiltinImages.h"

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Graphics/GLDevice.h"
#include "Graphics/GLTexture.h"
#include "Platform/MemoryManager.h"
#include "support/HeadlessGL.h"

namespace {

using headlessgl::HeadlessGL;

uint32_t Word(const uint8_t* at) {
  uint32_t v;
  std::memcpy(&v, at, 4);
  return v;
}

class BuiltinImagesTest : public HeadlessGL {
protected:
  void SetUp() override {
    HeadlessGL::SetUp();
    ASSERT_TRUE(GR_D3D_InitDisplay(m_window, kWidth, kHeight, 0));
    BuiltinImages_Register(BuiltinImages_Table());
  }
};

TEST_F(BuiltinImagesTest, TheTableHoldsSeventeenImagesOfTheirSizes) {
  const uint8_t* table = BuiltinImages_Table();
  ASSERT_EQ(Word(table), 17u);
  EXPECT_EQ(Word(table + 8), 256u);
  uint32_t sum = 0;
  for (int i = 0; i < 17; ++i) {
    uint32_t size = Word(table + 4 + 8 * i);
    EXPECT_EQ(size, i < 15 ? 16400u : i == 15 ? 131088u : 3018u) << i;
    EXPECT_EQ(Word(table + 8 + 8 * i), 256 + sum) << i;
    sum += size;
  }
  EXPECT_EQ(sum, kBuiltinImageBytes);

  struct Case {
    int32_t image, width, height;
  } cases[] = {{0, 64, 64}, {2, 64, 64}, {14, 64, 64}, {15, 256, 128}, {16, 24, 24}};
  for (const Case& c : cases) {
    GRTexture* t = BuiltinImages_CreateTexture(c.image);
    ASSERT_NE(t, nullptr) << c.image;
    EXPECT_EQ(t->width, c.width);
    EXPECT_EQ(t->height, c.height);
    EXPECT_TRUE(BuiltinImages_Contains(t->image));
    // Read back through the GPU: the disk (2) and the PNG's soft disk (16) are white and
    // nearly opaque at their centre, clear at a corner.
    uint8_t* centre = GR_Texture_ReadPixels(t, c.width / 2, c.height / 2, 1, 1);
    uint8_t* corner = GR_Texture_ReadPixels(t, 0, 0, 1, 1);
    ASSERT_TRUE(centre && corner);
    if (c.image == 2 || c.image == 16) {
      EXPECT_EQ((std::vector<int>{centre[0], centre[1], centre[2], centre[3] > 200}),
                (std::vector<int>{255, 255, 255, 1}));
      EXPECT_EQ(corner[3], 0);
    }
    MEM_FREE(centre);
    MEM_FREE(corner);
    GR_Texture_Free(t); // the table's bytes stay (the sanitizer build would see a bad free)
  }
  EXPECT_EQ(Word(table), 17u);
}

TEST_F(BuiltinImagesTest, NumbersOutsideTheTableGiveNoTexture) {
  EXPECT_EQ(BuiltinImages_CreateTexture(17), nullptr);
  EXPECT_EQ(BuiltinImages_CreateTexture(-1), nullptr);
  const uint8_t* table = BuiltinImages_Table();
  EXPECT_TRUE(BuiltinImages_Contains(table));
  EXPECT_TRUE(BuiltinImages_Contains(table + kBuiltinImageBytes - 1));
  EXPECT_FALSE(BuiltinImages_Contains(table + kBuiltinImageBytes));
  EXPECT_FALSE(BuiltinImages_Contains(table - 1));
}

} // namespace
