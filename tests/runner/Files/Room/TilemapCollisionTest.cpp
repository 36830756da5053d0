// Tile collisions on a tilemap built in code: tile corners with mirror, flip and rotate,
// the point, box, ellipse, line and placed-instance tests with and without precise
// masks, the cell range at the map's edges, and cells whose tile index or animation
// frame falls outside the tile set (empty, never read past the frames table or mask).
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "../Object/ObjectFixture.h"
#include "Room/TilemapCollision.h"

namespace {

using objtest::ObjectFixture;

struct CornerCase {
  uint32_t bits;
  float x[4], y[4];
};

TEST(TileCorners, OrientationBitsMoveTheCorners) {
  CBackground tileset;
  tileset.m_tileBorderX = 2;
  tileset.m_tileBorderY = 1;
  // Row 1, column 2 of 16 x 16 tiles in 20 x 18 cells: (42, 19) to (58, 35).
  const CornerCase cases[] = {
      {0, {42, 58, 58, 42}, {19, 19, 35, 35}},
      {kTileMirror, {58, 42, 42, 58}, {19, 19, 35, 35}},
      {kTileFlip, {42, 58, 58, 42}, {35, 35, 19, 19}},
      // The new top-left is the old bottom-left, and so on round.
      {kTileRotate, {42, 42, 58, 58}, {35, 19, 19, 35}},
      {kTileMirror | kTileFlip, {58, 42, 42, 58}, {35, 35, 19, 19}},
  };
  for (const CornerCase& c : cases) {
    TileCorners out;
    Tile_GetCorners(&out, 1, 2, 16, 16, c.bits | 5, &tileset);
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(out.x[k], c.x[k]) << "bits " << std::hex << c.bits << " corner " << k;
      EXPECT_EQ(out.y[k], c.y[k]) << "bits " << std::hex << c.bits << " corner " << k;
    }
  }
}

// A 4 x 3 map of 16 x 16 cells at (100, 50). Mask images: 1 solid, 2 left half solid,
// 3 only its bottom-left 4 x 4 pixels solid.
class TilemapCollision : public ObjectFixture {
protected:
  void SetUp() override {
    ObjectFixture::SetUp();
    g_TileGlobalMask = 0x7FFFFFFF;
    m_maskSprite = MakeSprite(64, 16, 0, 0);
    CSprite* sprite = Sprite_Get(m_maskSprite);
    sprite->m_collisionKind = SPRITE_COLLISION_PRECISE;
    std::vector<uint8_t> pixels(64 * 16, 0);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) {
        pixels[size_t(y * 64 + 16 + x)] = 1;
        if (x < 8) pixels[size_t(y * 64 + 32 + x)] = 1;
        if (x < 4 && y >= 12) pixels[size_t(y * 64 + 48 + x)] = 1;
      }
    sprite->AddMask(pixels.data());

    m_tileset.m_tileWidth = 16;
    m_tileset.m_tileHeight = 16;
    m_tileset.m_tileCount = 4;
    m_tileset.m_frameCount = 1;
    m_tileset.m_frames = {0, 1, 2, 3};
    m_tileset.m_maskSprite = m_maskSprite;

    m_cells = {1, 0, 2, 3, //
               0, 0, 0, 0, //
               0, 0, 0, 1};
    m_view.originX = 100.0f;
    m_view.originY = 50.0f;
    m_view.width = 4;
    m_view.height = 3;
    m_view.cells = m_cells.data();
    m_view.tileset = &m_tileset;
    m_view.maskSprite = sprite;
    m_view.maskData = CSprite::GetMaskData(sprite, 0);
    m_view.columns = 4;
  }
  void SetPrecise(bool on) {
    Sprite_Get(m_maskSprite)->m_collisionKind = on ? SPRITE_COLLISION_PRECISE : SPRITE_COLLISION_RECTANGLE;
  }

  int32_t m_maskSprite = -1;
  CBackground m_tileset;
  std::vector<uint32_t> m_cells;
  TilemapView m_view;
};

TEST_F(TilemapCollision, PointFindsNonEmptyTilesAndPreciseMaskPixels) {
  struct Case {
    float x, y;
    bool precise, hit;
  };
  const Case cases[] = {
      {105, 55, false, true},    // cell (0, 0), solid
      {120, 55, false, false},   // cell (1, 0), empty
      {99.9f, 55, false, false}, // left of the map
      {164, 55, false, false},   // x at the map's right edge
      {165, 55, false, false},   // beyond it
      {145, 55, false, true},    // cell (2, 0), right half, any tile counts
      {145, 55, true, false},    // ...but its mask is clear there
      {135, 55, true, true},     // left half
      {149, 51, true, false},    // cell (3, 0) top-left: mask clear
      {149, 65, true, true},     // its bottom-left
      {155, 90, true, true},     // cell (3, 2), solid
  };
  for (const Case& c : cases) {
    SetPrecise(c.precise);
    EXPECT_EQ(TilemapView_Point(m_view, c.x, c.y), c.hit) << c.x << ", " << c.y << " precise " << c.precise;
  }
}

TEST_F(TilemapCollision, RotatedTileMapsTopLeftToTheImageBottomLeft) {
  float x = 149.0f, y = 51.0f; // near the top-left corner of cell (3, 0)
  EXPECT_FALSE(TilemapView_Point(m_view, x, y));
  m_cells[3] |= kTileRotate;
  EXPECT_TRUE(TilemapView_Point(m_view, x, y));
  // The rotated image's solid corner now lies at the cell's top-right.
  EXPECT_FALSE(TilemapView_Point(m_view, 149.0f, 65.0f));
  EXPECT_TRUE(TilemapView_Rect(m_view, 148, 50, 151, 53, true));
  EXPECT_FALSE(TilemapView_Rect(m_view, 160, 50, 163, 53, true));
}

TEST_F(TilemapCollision, ShapesAgainstCellsWithAndWithoutMasks) {
  struct Case {
    const char* what;
    bool (*test)(const TilemapView&, float, float, float, float, bool);
    float x1, y1, x2, y2;
    bool loose, precise;
  };
  const Case cases[] = {
      {"rect in empty row", TilemapView_Rect, 100, 68, 163, 80, false, false},
      {"rect over cell 2's clear half", TilemapView_Rect, 141, 52, 146, 60, true, false},
      {"rect reaching its solid half", TilemapView_Rect, 139, 52, 146, 60, true, true},
      {"rect corners given reversed", TilemapView_Rect, 146, 60, 139, 52, true, true},
      {"rect far beyond the map", TilemapView_Rect, -1e9f, -1e9f, 1e9f, 1e9f, true, true},
      {"rect left of the map", TilemapView_Rect, 0, 50, 99, 80, false, false},
      {"ellipse in the clear half", TilemapView_Ellipse, 141, 52, 147, 58, true, false},
      {"ellipse over the solid half", TilemapView_Ellipse, 132, 52, 140, 58, true, true},
      {"ellipse in the empty row", TilemapView_Ellipse, 101, 67, 160, 80, false, false},
      {"line in the clear half", TilemapView_Line, 142, 58, 147, 58, true, false},
      {"line in the solid half", TilemapView_Line, 133, 52, 133, 60, true, true},
      {"line right to left", TilemapView_Line, 147, 60, 133, 52, true, true},
      {"line through empty cells only", TilemapView_Line, 117, 51, 131, 64, false, false},
      {"diagonal over the map", TilemapView_Line, 90, 40, 170, 120, true, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.test(m_view, c.x1, c.y1, c.x2, c.y2, false), c.loose) << c.what;
    EXPECT_EQ(c.test(m_view, c.x1, c.y1, c.x2, c.y2, true), c.precise) << c.what << " (precise)";
  }
  // A precise request against a mask sprite that is not precise tests cells alone.
  SetPrecise(false);
  EXPECT_TRUE(TilemapView_Rect(m_view, 141, 52, 146, 60, true));
}

TEST_F(TilemapCollision, MaskedOrOutOfSetTilesAreEmpty) {
  // Tile indices past the tile set, a frame past the frames table and a negative frame
  // are empty: nothing is read outside the table or the mask.
  m_cells = {99, 0x7FFFF, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_FALSE(TilemapView_Rect(m_view, 100, 50, 131, 65, false));
  m_view.frame = 7.0f;
  EXPECT_FALSE(TilemapView_Point(m_view, 135, 55));
  m_view.frame = -2.0f;
  EXPECT_FALSE(TilemapView_Point(m_view, 135, 55));
  m_view.frame = 0.0f;
  EXPECT_TRUE(TilemapView_Point(m_view, 135, 55));
  // The mask hides the index bits.
  m_view.mask = 0x7FFFFFFF & ~1u;
  EXPECT_FALSE(TilemapView_Point(m_view, 135, 55));
  // An image past the mask sprite's columns reads as clear, not past the mask.
  m_view.mask = 0x7FFFFFFF;
  m_tileset.m_frames = {0, 40, 2, 3};
  EXPECT_FALSE(TilemapView_Point(m_view, 135, 55));
  EXPECT_TRUE(TilemapView_Rect(m_view, 130, 50, 140, 60, false));
  EXPECT_FALSE(TilemapView_Rect(m_view, 130, 50, 140, 60, true));
}

TEST_F(TilemapCollision, AnimationFrameChoosesTheTileImage) {
  // Two frames per tile: tile 1 shows image 1, then image 2.
  m_tileset.m_frameCount = 2;
  m_tileset.m_frames = {0, 0, 1, 2, 2, 2, 3, 3};
  SetPrecise(true);
  EXPECT_TRUE(TilemapView_Point(m_view, 110, 55));
  m_view.frame = 1.9f; // truncated
  EXPECT_FALSE(TilemapView_Point(m_view, 110, 55));
  EXPECT_TRUE(TilemapView_Point(m_view, 104, 55));
}

TEST_F(TilemapCollision, PlacedInstanceMeetsTiles) {
  int32_t sprite = MakeSprite(16, 16, 0, 0);
  std::vector<uint8_t> solid(16 * 16, 1);
  Sprite_Get(sprite)->AddMask(solid.data());
  CInstance* self = MakeWithSprite(0, 0.0f, 0.0f, sprite);
  auto at = [&](float x, float y, bool prec) {
    self->SetPosition(x, y);
    self->ComputeBoundingBox(false);
    return TilemapView_Instance(m_view, self, prec);
  };
  EXPECT_TRUE(at(105, 55, false));
  EXPECT_FALSE(at(116, 66, false)); // inside the empty cells (1, 0)/(1, 1)
  EXPECT_FALSE(at(84, 50, false));  // its right edge on the map's left edge
  EXPECT_TRUE(at(85, 50, false));
  EXPECT_TRUE(at(150, 50, false)); // over cell 3
  EXPECT_FALSE(at(141, 35, true)); // only cell 2's clear half, precise
  EXPECT_TRUE(at(141, 35, false));
  EXPECT_TRUE(at(130, 35, true)); // reaching the solid half
  // Edges that only touch after rounding do not meet.
  EXPECT_FALSE(at(141, 34, false));
  // Without masks the instance meets nothing.
  Sprite_Get(sprite)->m_runtimeMaskCount = 0;
  EXPECT_FALSE(at(105, 55, false));
  Sprite_Get(sprite)->m_runtimeMaskCount = 1;
}

} // namespace
