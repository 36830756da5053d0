// Nine-slice drawing read back from the GL device and from the tiled mesh: a 16 x 16
// frame with guides 4 whose columns are coloured by slice (left red, centre green, the
// right slice's first pixel blue, the rest yellow), stretched narrower than its
// guides, repeated over a wider centre, and guides that leave no centre.
#include <cmath>

#include "Graphics/VertexBatch.h"
#include "Platform/MemoryManager.h"
#include "Sprite/Bitmap.h"
#include "Sprite/Sprite.h"
#include "support/DrawReadback.h"

namespace {

using namespace headlessgl;

class NineSliceTest : public DrawReadback {
protected:
  void SetUp() override {
    DrawReadback::SetUp();
    m_sprite = Sprite_Get(Sprite_AddEmpty("spr_sliced"));
    m_sprite->m_width = m_sprite->m_height = 16;
    m_sprite->m_frameCount = m_sprite->m_bitmapCount = 1;
    m_sprite->m_bitmaps = static_cast<CBitmap32**>(MEM_ALLOC(sizeof(CBitmap32*)));
    auto* b = m_sprite->m_bitmaps[0] = new CBitmap32(16, 16, 0);
    for (int32_t y = 0; y < 16; ++y)
      for (int32_t x = 0; x < 16; ++x) // blue, green, red, alpha bytes
        b->pixels[y * 16 + x] = x < 4 ? 0xFFFF0000u : x < 12 ? 0xFF00FF00u : x < 13 ? 0xFF0000FFu : 0xFFFFFF00u;
    Sprite_InitTextures();
    m_nine = m_sprite->m_nineSlice = new CNineSliceData();
    m_nine->m_enabled = true;
    m_nine->m_left = m_nine->m_right = 4;
  }
  CSprite* m_sprite = nullptr;
  CNineSliceData* m_nine = nullptr;
};

TEST_F(NineSliceTest, StretchNarrowerThanTheGuidesShowsBothBorders) {
  m_nine->Draw(10, 10, 5, 16, 0, 0xFFFFFF, 1, 0, m_sprite, false);
  EXPECT_EQ(VertexBuilder_Count(), 54);
  // A 4-pixel left column, then the right slice's first pixel; no centre.
  EXPECT_EQ(Row(20, 10, 15), (std::vector<uint32_t>{kRed, kRed, kRed, kRed, kBlue, kBlack}));
  // The sprite's own draw goes through the slices at its scaled size.
  Clear();
  m_sprite->Draw(0, 20, 10, 2, 1, 0, 0xFFFFFF, 1); // 32 wide: centre stretched to 24
  EXPECT_EQ(Row(20, 23, 24), (std::vector<uint32_t>{kRed, kGreen}));
  EXPECT_EQ(Row(20, 47, 49), (std::vector<uint32_t>{kGreen, kBlue, kYellow}));
}

TEST_F(NineSliceTest, RepeatedCentreCutsTheLastCopy) {
  m_nine->m_tileModes[4] = 1;
  m_nine->BuildMesh(26, 16, 0, m_sprite); // centre destination 18 = 2 x 8 + 2
  const NineSliceMesh& mesh = m_nine->m_mesh;
  ASSERT_EQ(mesh.count, 30); // left, three copies, right
  auto span = [&](int32_t quad, int32_t axis) {
    float lo = 1e9f, hi = -1e9f;
    for (int32_t k = quad * 6; k < quad * 6 + 6; ++k) {
      float v = axis == 0 ? mesh.positions[2 * k] : mesh.uvs[2 * k];
      lo = std::min(lo, v), hi = std::max(hi, v);
    }
    return std::pair<float, float>{lo, hi};
  };
  EXPECT_EQ(span(3, 0), (std::pair<float, float>{20, 22}));
  auto first = span(1, 1), third = span(3, 1);
  EXPECT_FLOAT_EQ((third.second - third.first) * 4, first.second - first.first);
  EXPECT_FLOAT_EQ(third.first, first.first);
  m_nine->Draw(0, 0, 26, 16, 0, 0xFFFFFF, 1, 0, m_sprite, false);
  EXPECT_EQ(Pixel(21, 5), kGreen);
  EXPECT_EQ(Pixel(22, 5), kBlue); // the right slice starts where the last copy was cut
  // Another size rebuilds the mesh; mode 4 hides the centre.
  m_nine->m_tileModes[4] = 4;
  m_nine->m_mesh.dirty = true;
  Clear();
  m_nine->Draw(0, 0, 26, 16, 0, 0xFFFFFF, 1, 0, m_sprite, false);
  EXPECT_EQ(mesh.count, 12);
  EXPECT_EQ(Pixel(10, 5), kBlack);
}

TEST_F(NineSliceTest, GuidesLeavingNoCentreDrawWithoutDividingByZero) {
  m_nine->m_left = m_nine->m_right = 10; // L + R = 20 > 16
  m_nine->m_tileModes[1] = 1;            // through the mesh too
  m_nine->BuildMesh(30, 16, 0, m_sprite);
  for (int32_t k = 0; k < 2 * m_nine->m_mesh.count; ++k)
    ASSERT_TRUE(std::isfinite(m_nine->m_mesh.positions[k]) && std::isfinite(m_nine->m_mesh.uvs[k])) << k;
  m_nine->m_tileModes[1] = 0;
  m_nine->Draw(0, 0, 30, 16, 0, 0xFFFFFF, 1, 0, m_sprite, false);
  EXPECT_EQ(Pixel(2, 5), kRed);
  EXPECT_EQ(Pixel(19, 5), kYellow);
  EXPECT_EQ(Pixel(20, 5), kBlack);
}

// A one-pixel centre repeated over a target of 10^7 pixels is ~10^13 copies: refused.
TEST_F(NineSliceTest, CopyCountsPastTheTiledLimitAreSkipped) {
  m_nine->m_left = m_nine->m_right = 7;
  m_nine->m_top = m_nine->m_bottom = 7; // 2 x 2 centre
  m_nine->m_tileModes[4] = 1;
  m_nine->BuildMesh(1e7f, 1e7f, 0, m_sprite);
  EXPECT_LT(m_nine->m_mesh.count, 100);
}

} // namespace
