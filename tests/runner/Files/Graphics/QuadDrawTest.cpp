// Textured quads read back from the GL device: cropped entries, parts cut to the stored
// image, the rotation thresholds, tiling from the rounded position and over the view
// (with tile counts that would never end refused), and the colour state they read.
#include "Graphics/QuadDraw.h"

#include <cmath>

#include "Debug/Console.h"
#include "Graphics/DrawColour.h"
#include "support/DrawReadback.h"

namespace {

using namespace headlessgl;

class QuadDrawTest : public DrawReadback {};

TEST_F(QuadDrawTest, CroppedFrameSkipsItsBorderInPositionAndTexture) {
  // The stored 8 x 8 red image sits at target x 10, 20 wide, in a 40-wide frame.
  TexturePageEntry cropped{0, 0, 8, 8, 10, 0, 20, 8, 40, 8, int16_t(m_page)};
  ASSERT_TRUE(Graphics_DrawTPE(&cropped, 0, 0, 5, 10, 1, 1, 0, 0xFFFFFF, 1));
  EXPECT_EQ(Row(14, 14, 16), (std::vector<uint32_t>{kBlack, kRed, kRed}));
  EXPECT_EQ(Row(14, 33, 35), (std::vector<uint32_t>{kRed, kRed, kBlack}));
  EXPECT_EQ(Pixel(20, 9), kBlack);
  EXPECT_EQ(Pixel(20, 17), kRed);
  EXPECT_EQ(Pixel(20, 18), kBlack);
}

TEST_F(QuadDrawTest, EveryRoutineDrawsItsFrameWhereItsMathsPutsIt) {
  struct Case {
    const char* name;
    bool (*draw)(QuadDrawTest*);
    int32_t x, y; // a pixel inside
    uint32_t colour;
    int32_t outX, outY; // a pixel just outside
  } cases[] = {
      {"TPE origin and scale", [](QuadDrawTest* t) { return Graphics_DrawTPE(&t->m_entries[1], 4, 4, 20, 20, 2, 1, 0, 0xFFFFFF, 1); },
       12, 16, kGreen, 11, 16},
      {"TPE simple", [](QuadDrawTest* t) { return Graphics_DrawTPESimple(&t->m_entries[2], 3, 3); }, 10, 10, kBlue, 11, 10},
      {"texture whole", [](QuadDrawTest* t) { return Graphics_DrawTexture(t->m_page, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1); },
       31, 7, kYellow, 32, 7},
      {"texture simple", [](QuadDrawTest* t) { return Graphics_DrawTextureSimple(t->m_page, 10, 20); }, 17, 27, kRed, 17, 28},
      {"texture part", [](QuadDrawTest* t) { return Graphics_DrawTexturePart(t->m_page, 16, 0, 8, 8, 0, 0, 1, 1, 0, 0xFFFFFF, 1); },
       7, 7, kBlue, 8, 7},
      {"TPE part", [](QuadDrawTest* t) { return Graphics_DrawTPEPart(&t->m_entries[3], 2, 2, 4, 4, 30, 30, 1, 1, 0, 0xFFFFFF, 1); },
       33, 33, kYellow, 34, 33},
      {"TPE pos", [](QuadDrawTest* t) { return Graphics_DrawTPEPos(&t->m_entries[0], 40, 0, 60, 0, 60, 10, 40, 10, 0xFFFFFF, 1); },
       59, 9, kRed, 60, 9},
      {"texture general", [](QuadDrawTest* t) {
         return Graphics_DrawTextureGeneral(t->m_page, 8, 0, 8, 8, 50, 40, 1, 1, 0, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 1);
       }, 57, 47, kGreen, 49, 47},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Clear();
    ASSERT_TRUE(c.draw(this));
    EXPECT_EQ(Pixel(c.x, c.y), c.colour);
    EXPECT_EQ(Pixel(c.outX, c.outY), kBlack);
  }
}

TEST_F(QuadDrawTest, PartLeftOfTheStoredImageMovesRightAndOneOutsideDrawsNothing) {
  TexturePageEntry cropped{0, 0, 8, 8, 10, 0, 20, 8, 40, 8, int16_t(m_page)};
  // Asking from frame x 4: the 6 units before the stored image are cut, the quad moves
  // right by 6 x 2 and is 20 - 0 wide at scale 2 (cut to the stored width 20).
  ASSERT_TRUE(Graphics_DrawTPEPart(&cropped, 4, 0, 30, 8, 0, 0, 2, 1, 0, 0xFFFFFF, 1));
  EXPECT_EQ(Row(4, 11, 13), (std::vector<uint32_t>{kBlack, kRed, kRed}));
  EXPECT_EQ(Row(4, 50, 52), (std::vector<uint32_t>{kRed, kRed, kBlack}));
  Clear();
  EXPECT_TRUE(Graphics_DrawTPEPart(&cropped, 31, 0, 5, 8, 0, 0, 1, 1, 0, 0xFFFFFF, 1));
  EXPECT_EQ(VertexBuilder_Count(), 0);
}

TEST_F(QuadDrawTest, SmallAnglesRotateOnlyInTheGeneralRoutines) {
  // A quad 40,000 units wide from x = -20,000: at the view's middle an angle of 0.0005
  // lifts its edge by 10 units, enough to see.
  auto drawn = [&](bool general) {
    Clear();
    if (general)
      Graphics_DrawTPEGeneral(&m_entries[0], 0, 0, 8, 8, -20000, 30, 5000, 1, 0.0005f, 0xFFFFFF, 0xFFFFFF,
                              0xFFFFFF, 0xFFFFFF, 1);
    else
      Graphics_DrawTPEPart(&m_entries[0], 0, 0, 8, 8, -20000, 30, 5000, 1, 0.0005f, 0xFFFFFF, 1);
    return std::vector<uint32_t>{Pixel(32, 24), Pixel(32, 34)};
  };
  EXPECT_EQ(drawn(true), (std::vector<uint32_t>{kRed, kBlack}));
  EXPECT_EQ(drawn(false), (std::vector<uint32_t>{kBlack, kRed}));
}

TEST_F(QuadDrawTest, TextureTilesStartFromTheRoundedPositionsRemainder) {
  // 32 wide, left half red and right half green: from x = 70 the first tile is at -26.
  int32_t halves = MakePage(32, 8, [](int32_t x, int32_t) { return x < 16 ? kRed : kGreen; });
  ASSERT_TRUE(Graphics_DrawTextureTiled(halves, 0, 0, 70.3f, 0, 1, 1, true, false, 0, 0, 64, 48, 0xFFFFFF, 1));
  EXPECT_EQ((std::vector<uint32_t>{Pixel(5, 4), Pixel(6, 4), Pixel(21, 4), Pixel(22, 4), Pixel(38, 4),
                                   Pixel(63, 4)}),
            (std::vector<uint32_t>{kGreen, kRed, kRed, kGreen, kRed, kGreen}));
  EXPECT_EQ(Pixel(5, 8), kBlack); // not tiled down
  EXPECT_FALSE(Graphics_DrawTextureTiled(halves, 0, 0, 0, 0, 0.01f, 1, true, true, 0, 0, 64, 48, 0xFFFFFF, 1));
}

TEST_F(QuadDrawTest, EntryTilesCoverTheViewAndTinyTilesAreRefused) {
  ASSERT_TRUE(Graphics_DrawTPETiled(&m_entries[2], 0, 0, 3, 5, 1, 1, true, true, 0, 0, 0, 0, 0xFFFFFF, 1));
  EXPECT_EQ((std::vector<uint32_t>{Pixel(0, 0), Pixel(63, 47), Pixel(2, 4), Pixel(33, 21)}),
            (std::vector<uint32_t>{kBlue, kBlue, kBlue, kBlue}));
  // Only across: one row of tiles at y 5.
  Clear();
  ASSERT_TRUE(Graphics_DrawTPETiled(&m_entries[2], 0, 0, 3, 5, 1, 1, true, false, 0, 0, 0, 0, 0xFFFFFF, 1));
  EXPECT_EQ((std::vector<uint32_t>{Pixel(0, 5), Pixel(63, 12), Pixel(0, 4), Pixel(0, 13)}),
            (std::vector<uint32_t>{kBlue, kBlue, kBlack, kBlack}));
  // A 1-pixel entry at scale 0.0001 would be some 10^13 tiles over the view.
  Clear();
  TexturePageEntry dot{0, 0, 1, 1, 0, 0, 1, 1, 1, 1, int16_t(m_page)};
  EXPECT_TRUE(Graphics_DrawTPETiled(&dot, 0, 0, 0, 0, 0.0001f, 0.0001f, true, true, 0, 0, 0, 0, 0xFFFFFF, 1));
  EXPECT_EQ(VertexBuilder_Count(), 0);
  ASSERT_FALSE(Lines().empty());
  EXPECT_EQ(Lines().back().rfind("Tiled draw of ", 0), 0u) << Lines().back();
  // Below the smallest scale nothing is drawn at all.
  EXPECT_TRUE(Graphics_DrawTPETiled(&dot, 0, 0, 0, 0, 0.00009f, 1, true, true, 0, 0, 0, 0, 0xFFFFFF, 1));
}

TEST_F(QuadDrawTest, NothingToDrawWithGivesFalse) {
  EXPECT_FALSE(Graphics_DrawTPE(nullptr, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1));
  EXPECT_FALSE(Graphics_DrawTPESimple(nullptr, 0, 0));
  EXPECT_FALSE(Graphics_DrawTexture(9999, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1));
  EXPECT_FALSE(Graphics_DrawTextureSimple(-1, 0, 0));
  TexturePageEntry noPage{0, 0, 8, 8, 0, 0, 0, 0, 8, 8, 9999};
  EXPECT_FALSE(Graphics_DrawTPE(&noPage, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1));
  // A zero target size is repaired in the entry.
  TexturePageEntry zero{0, 0, 8, 8, 0, 0, 0, 0, 8, 8, int16_t(m_page)};
  EXPECT_TRUE(Graphics_DrawTPE(&zero, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1));
  EXPECT_EQ(zero.targetWidth, 1);
  EXPECT_EQ(zero.targetHeight, 1);
}

TEST_F(QuadDrawTest, ColourAndAlphaReachTheQuad) {
  Draw_SetAlpha(0.5f);
  ASSERT_TRUE(Graphics_DrawTPESimple(&m_entries[3], 0, 0)); // white at the draw alpha: half yellow
  uint32_t p = Pixel(4, 4);
  EXPECT_NEAR(int(p & 0xFF), 127, 2);
  EXPECT_NEAR(int(p >> 8 & 0xFF), 127, 2);
  ASSERT_TRUE(Graphics_DrawTPE(&m_entries[3], 0, 0, 20, 0, 1, 1, 0, 0x0000FF, 1)); // yellow x red
  EXPECT_EQ(Pixel(24, 4), kRed);
}

// The colour state without a device.
TEST(DrawColour, AlphaAndColourShareTheTopByte) {
  DrawColour_ResetState();
  EXPECT_EQ(Draw_GetColour(), 0xFF000000u);
  Draw_SetAlpha(0.5f);
  EXPECT_EQ(Draw_GetAlpha(), 127.0f / 255.0f);
  EXPECT_EQ(Draw_SetColour(0x0000FF), 0x7F0000FFu);
  Draw_SetAlpha(2.0f);
  EXPECT_EQ(Draw_GetColour(), 0xFF0000FFu);
  Draw_SetAlpha(-1.0f);
  EXPECT_EQ(Draw_GetColour() >> 24, 0u);
  Draw_SetAlpha(NAN);
  EXPECT_EQ(Draw_GetColour() >> 24, 0u);
  DrawColour_ResetState();
}

TEST(DrawColour, CornerIdModeTagsTheFourCorners) {
  DrawColour_ResetState();
  const uint32_t* plain = Draw_GetQuadColours(0x0000FF, 0.5f);
  for (int k = 0; k < 4; ++k)
    EXPECT_EQ(plain[k], 0x7F0000FFu);
  Draw_EnableCornerId(true);
  const uint32_t* red = Draw_GetQuadColours(0x0000FF, 1.0f);
  uint32_t reds[4], blues[4], alphas[4];
  for (int k = 0; k < 4; ++k)
    reds[k] = red[k] & 0xFF, blues[k] = red[k] >> 16 & 0xFF, alphas[k] = red[k] >> 24;
  EXPECT_EQ(std::vector<uint32_t>(reds, reds + 4), (std::vector<uint32_t>{254, 255, 254, 255}));
  EXPECT_EQ(std::vector<uint32_t>(blues, blues + 4), (std::vector<uint32_t>{0, 0, 1, 1}));
  EXPECT_EQ(std::vector<uint32_t>(alphas, alphas + 4), (std::vector<uint32_t>{255, 255, 255, 255}));
  const uint32_t* white = Draw_GetQuadColours(0xFFFFFF, 1.0f);
  EXPECT_EQ((std::vector<uint32_t>(white, white + 4)),
            (std::vector<uint32_t>{0xFFFEFFFEu, 0xFFFEFFFFu, 0xFFFFFFFEu, 0xFFFFFFFFu}));
  Draw_EnableCornerId(false);
  EXPECT_EQ(Draw_GetQuadColours(0xFFFFFF, 1.0f)[0], 0xFFFFFFFFu);
  DrawColour_ResetState();
}

} // namespace
