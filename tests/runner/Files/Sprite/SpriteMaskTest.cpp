// Collision masks and the precise tests on them: the bit layout over the box, mask
// generation from frame bitmaps and shapes (tolerance, modes, shared first mask,
// oversized manual boxes), frame lookup, the instance-scaled box, and the tests'
// mirrored reference positions, nine-slice tiles and row padding.
#include <functional>

#include <gtest/gtest.h>

#include "Platform/MemoryManager.h"
#include "Runtime/Runtime.h"
#include "Sprite/Bitmap.h"
#include "Sprite/Sprite.h"
#include "support/TestValues.h"

#include "BitmapSprite.h"

namespace {

using spritetest::BitmapSprite;

class SpriteMaskTest : public ::testing::Test {
protected:
  void SetUp() override { Runtime_Reset(); }
  void TearDown() override { Runtime_Reset(); }

  static SpritePose At(float x, float y, float xs = 1, float ys = 1, float angle = 0, int32_t frame = 0) {
    return SpritePose{frame, {0, 0, 0, 0}, x, y, xs, ys, angle};
  }
};

TEST_F(SpriteMaskTest, LayoutToleranceAndBoxes) {
  // One solid column at x = 8 of a 9 x 1 sprite: two bytes a row, bit 7 of the second.
  CSprite* s = BitmapSprite(9, 1, 1, [](int32_t, int32_t x, int32_t) { return x == 8 || x == 0 ? 255u : 0u; });
  s->GenerateMasks(true, 0, {}, 0, 0);
  EXPECT_EQ(s->MaskByteSize(), 2u);
  const uint8_t* bits = CSprite::GetMaskData(s, 0);
  ASSERT_NE(bits, nullptr);
  EXPECT_EQ(bits[0], 0x80);
  EXPECT_EQ(bits[1], 0x80);
  EXPECT_TRUE(s->MaskPointTest(8.5f, 0.5f, bits, 1, 1, false));
  // Padding bits right of the box never hit, even when set.
  MaskEntry& e = s->m_runtimeMasks[0];
  e.bits[1] = 0xFF;
  EXPECT_FALSE(s->MaskPointTest(9.2f, 0.5f, e.bits, 1, 1, false));

  // Tolerance 255: nothing is solid, the box collapses to 0,0,0,0 and masks are one
  // byte of one row.
  CSprite* t = BitmapSprite(4, 4, 1, [](int32_t, int32_t, int32_t) { return 255u; });
  t->GenerateMasks(true, 0, {}, 0, 255u << 24);
  EXPECT_EQ(t->m_bboxRight, 0.0f);
  EXPECT_EQ(t->m_bboxBottom, 0.0f);
  EXPECT_EQ(t->m_runtimeMasks[0].size, 1);
  EXPECT_EQ(t->m_runtimeMasks[0].bits[0], 0);

  // A manual ellipse box outside the image is kept; a manual precise box is clamped.
  t->GenerateMasks(true, 2, {-5, -5, 20, 30}, 2, 0);
  EXPECT_EQ(t->m_bboxLeft, -5.0f);
  EXPECT_EQ(t->m_bboxBottom, 30.0f);
  EXPECT_TRUE(t->MaskPointTest(7.5f, 12.5f, CSprite::GetMaskData(t, 0), 1, 1, false)); // the centre
  EXPECT_FALSE(t->MaskPointTest(-5.0f, -5.0f, CSprite::GetMaskData(t, 0), 1, 1, false));
  t->GenerateMasks(true, 2, {-5, -5, 20, 30}, 0, 0);
  EXPECT_EQ(t->m_bboxLeft, 0.0f);
  EXPECT_EQ(t->m_bboxRight, 3.0f);
  EXPECT_EQ(t->m_bboxBottom, 3.0f);

  // A manual diamond of absurd size is refused before anything is allocated.
  std::string error = testvalues::ErrorOf([&] { t->GenerateMasks(true, 2, {0, 0, 1e9f, 1e9f}, 3, 0); });
  EXPECT_NE(error.find("too large"), std::string::npos) << error;
  EXPECT_EQ(CSprite::GetMaskData(t, 0), nullptr);
}

TEST_F(SpriteMaskTest, SharedAndSeparateMasksPerFrame) {
  // Frame 0 solid at (0, 0), frame 2 at (3, 3); box from every frame's pixels.
  auto alpha = [](int32_t f, int32_t x, int32_t y) {
    return (f == 0 && x == 0 && y == 0) || (f == 2 && x == 3 && y == 3) ? 255u : 0u;
  };
  CSprite* s = BitmapSprite(4, 4, 3, alpha);
  s->GenerateMasks(false, 0, {}, 0, 0);
  EXPECT_EQ(s->m_bboxRight, 3.0f);
  for (int32_t f = 0; f < 3; ++f)
    EXPECT_TRUE(s->MaskPointTest(0.5f, 0.5f, CSprite::GetMaskData(s, f), 1, 1, false)) << "frame " << f;
  EXPECT_FALSE(s->MaskPointTest(3.5f, 3.5f, CSprite::GetMaskData(s, 1), 1, 1, false));
  EXPECT_TRUE(s->MaskPointTest(3.5f, 3.5f, CSprite::GetMaskData(s, 2), 1, 1, false));
  // Frame -1 of three separate masks is the third.
  EXPECT_EQ(CSprite::GetMaskData(s, -1), s->m_runtimeMasks[2].bits);

  // A data-file sprite (frames it does not own) keeps its masks and box.
  static const uint8_t fileMask[1] = {0xFF};
  CSprite* d = Sprite_Get(Sprite_AddEmpty(nullptr));
  TexturePageEntry* frames[1] = {nullptr};
  d->m_frames = frames;
  d->m_frameCount = 1;
  d->m_fileMasks = fileMask;
  d->m_fileMaskCount = 1;
  d->m_bboxRight = 7;
  d->GenerateMasks(true, 1, {}, 2, 0);
  EXPECT_EQ(CSprite::GetMaskData(d, 0), fileMask);
  EXPECT_EQ(d->m_bboxRight, 7.0f);
  d->m_frames = nullptr;
}

TEST_F(SpriteMaskTest, ScaledBoundingBox) {
  CSprite* s = Sprite_Get(Sprite_AddEmpty(nullptr));
  s->m_width = 10;
  s->m_height = 10;
  s->m_bboxRight = 9;
  s->m_bboxBottom = 9;
  s->m_originX = 5;
  SpriteRect r = s->GetScaledBoundingBox(-2, 1);
  EXPECT_EQ(r.left, -10.0f);
  EXPECT_EQ(r.right, 10.0f);
  EXPECT_EQ(r.bottom, 10.0f);
}

TEST_F(SpriteMaskTest, IntegerInstanceTestMirrorsOnePixelLeft) {
  // 4 x 1 sprites whose only solid pixel is column 0.
  CSprite* a = BitmapSprite(4, 1, 1, [](int32_t, int32_t x, int32_t) { return x == 0 ? 255u : 0u; });
  a->GenerateMasks(true, 1, {}, 0, 0);
  CSprite* b = BitmapSprite(1, 1, 1, [](int32_t, int32_t, int32_t) { return 255u; });
  b->GenerateMasks(true, 1, {}, 0, 0);
  // a at x = 10 mirrored covers room pixels 7..10; its solid column sits at 9 (one
  // pixel left of x), never at 10.
  SpritePose pa = At(10, 0, -1, 1);
  pa.box = {7, 0, 10, 0};
  for (float bx : {9.0f, 10.0f}) {
    SpritePose pb = At(bx, 0);
    pb.box = {bx, 0, bx, 0};
    EXPECT_EQ(a->CollideMasksInteger(pa, b, pb), bx == 9.0f) << bx;
  }
  // With the integer option a point on the position tests the pixel at the origin.
  SpritePose plain = At(20, 0);
  EXPECT_TRUE(a->CollidePointInteger(plain, 20, 0));
  EXPECT_FALSE(a->CollidePointInteger(plain, 21, 0));
}

TEST_F(SpriteMaskTest, NineSliceTilesRepeatBlankAndHide) {
  // 12 x 4 sprite, slices of 4 on both sides: centre columns 4..7; of them only
  // column 4 is solid (and both borders).
  CSprite* s = BitmapSprite(12, 4, 1, [](int32_t, int32_t x, int32_t) { return x < 5 || x >= 8 ? 255u : 0u; });
  s->GenerateMasks(true, 1, {}, 0, 0);
  s->m_nineSlice = new CNineSliceData();
  s->m_nineSlice->m_enabled = true;
  s->m_nineSlice->m_left = 4;
  s->m_nineSlice->m_right = 4;
  const uint8_t* bits = CSprite::GetMaskData(s, 0);
  // Drawn 3 x wide (36 room pixels): centre spans room 4..31, tiles of 4 at 4, 8, ...
  auto hitAtRoom = [&](float roomX) { return s->MaskPointTest(roomX / 3.0f, 1.5f, bits, 3, 1, false); };
  struct Case {
    int32_t mode;
    bool first, second;
  } cases[] = {{1, true, true}, {3, true, false}, {4, false, false}};
  for (const Case& c : cases) {
    s->m_nineSlice->m_tileModes[4] = c.mode;
    EXPECT_EQ(hitAtRoom(4.5f), c.first) << "mode " << c.mode;
    EXPECT_EQ(hitAtRoom(8.5f), c.second) << "mode " << c.mode; // the repeat's first column
    EXPECT_FALSE(hitAtRoom(9.5f)) << "mode " << c.mode;
    EXPECT_TRUE(hitAtRoom(1.5f)) << "left border, mode " << c.mode;
  }
}

} // namespace
