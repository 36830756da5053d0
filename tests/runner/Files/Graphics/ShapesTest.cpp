// Shapes read back from the test window: rectangles with and without the draw offsets,
// outlines, circles, the health bar's colours, the circle precision rule, primitives
// (texture checks, counts, the store's limit) and clears of single parts.
#include "Graphics/Shapes.h"

#include <algorithm>
#include <vector>

#include "Base/RunnerOptions.h"
#include "Graphics/DrawColour.h"
#include "Graphics/GLTexture.h"
#include "Graphics/Surface.h"
#include "Platform/MemoryManager.h"
#include "support/DrawReadback.h"
#include "support/TestValues.h"

namespace {

using namespace headlessgl;
using testvalues::ErrorOf;

class ShapesTest : public DrawReadback {};

TEST_F(ShapesTest, RectanglesLightTheFarEdgeOnlyWithTheOffsets) {
  Draw_SetColour(0x0000FF);
  Draw_Rectangle(0, 0, 10, 10, false);
  std::vector<uint32_t> row = Row(5, 0, 12);
  for (int32_t x = 0; x <= 10; ++x) EXPECT_EQ(row[size_t(x)], kRed) << x;
  EXPECT_EQ(row[11], kBlack);
  Clear();
  g_RunnerOptions.drawOffsetX = g_RunnerOptions.drawOffsetY = 0;
  Draw_Rectangle(0, 0, 10, 10, false);
  row = Row(5, 0, 12);
  EXPECT_EQ(row[9], kRed);
  EXPECT_EQ(row[10], kBlack);
  EXPECT_EQ(Pixel(5, 10), kBlack);
}

// The offset goes to the second corner before the corners are sorted: given the far
// corner first, the box starts one pixel in.
TEST_F(ShapesTest, OutlinesTakeTheOffsetOnTheSecondCornerAndLightTheCorners) {
  Draw_SetColour(0x00FF00);
  auto outline = [&](float x1, float y1, float x2, float y2) {
    Clear();
    Draw_Rectangle(x1, y1, x2, y2, true);
    std::vector<uint32_t> all;
    for (int32_t y = 0; y <= 12; ++y)
      for (uint32_t p : Row(y, 0, 12)) all.push_back(p);
    return all;
  };
  std::vector<uint32_t> forward = outline(0, 0, 10, 10);
  EXPECT_EQ(outline(10, 10, 0, 0), outline(1, 1, 9, 9));
  EXPECT_EQ(forward[0], kGreen);              // a corner
  EXPECT_EQ(forward[11 * 13 + 11], kGreen);   // the far corner, moved by the offsets
  EXPECT_EQ(forward[5 * 13 + 5], kBlack);     // inside
}

TEST_F(ShapesTest, CirclesFillOrOutlineWithThePrecisionRule) {
  for (auto [asked, got] : {std::pair{30, 28}, {2, 4}, {100, 64}, {-7, 4}, {64, 64}}) {
    Draw_SetCirclePrecision(asked);
    EXPECT_EQ(Draw_GetCirclePrecision(), got) << asked;
  }
  Draw_SetColour(0xFF0000);
  Draw_Circle(20, 20, 8, false);
  EXPECT_EQ(Pixel(21, 21), kBlue);
  EXPECT_EQ(Pixel(21, 31), kBlack);
  Clear();
  Draw_Circle(20, 20, 8, true);
  EXPECT_EQ(Pixel(21, 21), kBlack);
  std::vector<uint32_t> edge = Row(21, 27, 30); // the edge at the right, moved by the offset
  EXPECT_NE(std::count(edge.begin(), edge.end(), kBlue), 0);
}

TEST_F(ShapesTest, HealthbarColoursAndEmptyBars) {
  Draw_Healthbar(0, 0, 40, 10, 50, 0x333333, 0x0000FF, 0x00FF00, 0xFF0000, 0, false, false);
  EXPECT_EQ(Pixel(5, 5), kGreen); // the mid colour exactly
  EXPECT_EQ(Pixel(30, 5), kBlack);
  Clear();
  Draw_Healthbar(0, 0, 40, 10, 0, 0x333333, 0x0000FF, 0x00FF00, 0xFF0000, 0, false, true);
  Draw_LineWidth(5, 5, 5, 5, 4); // zero length
  EXPECT_EQ(VertexBuilder_Count(), 0);
}

TEST_F(ShapesTest, PrimitivesCheckTheirTextureAndCountTheirVertices) {
  EXPECT_EQ(ErrorOf([] { Draw_PrimitiveBegin(PR_TRIANGLELIST, 5000); }), "Illegal texture supplied.");
  // Above the slot range only entries the runner made are textures.
  EXPECT_EQ(ErrorOf([] { Draw_PrimitiveBegin(PR_TRIANGLELIST, 0x7FFF0000); }), "Illegal texture supplied.");
  TexturePageEntry_Register(&m_entries[1]);
  EXPECT_EQ(ErrorOf([this] { Draw_PrimitiveBegin(PR_TRIANGLELIST, int64_t(intptr_t(&m_entries[1]))); }), "");
  TexturePageEntry_Unregister(&m_entries[1]);

  auto submitted = [](int32_t kind, int32_t vertices) {
    VertexBuilder_Flush();
    Draw_PrimitiveBegin(kind, -1);
    for (int32_t i = 0; i < vertices; ++i) Draw_Vertex(float(i % 40), float(i / 40));
    Draw_PrimitiveEnd();
    return VertexBuilder_Count();
  };
  EXPECT_EQ(submitted(PR_TRIANGLELIST, 5), 5);
  EXPECT_EQ(submitted(PR_TRIANGLELIST, 2), 0);
  EXPECT_EQ(submitted(PR_LINESTRIP, 1), 0);
  EXPECT_EQ(submitted(PR_POINTLIST, 1002), 1001);
  EXPECT_EQ(submitted(7, 3), 0);
  // A textured primitive maps 0..1 onto the frame: frame 1 of the page is green.
  VertexBuilder_Flush();
  TexturePageEntry_Register(&m_entries[1]);
  Draw_PrimitiveBegin(PR_TRIANGLESTRIP, int64_t(intptr_t(&m_entries[1])));
  const float corners[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
  for (auto [u, v] : corners) Draw_VertexTextureColour(10 + u * 8, 10 + v * 8, u, v, 0xFFFFFF, 1);
  Draw_PrimitiveEnd();
  EXPECT_EQ(Pixel(14, 14), kGreen);
  TexturePageEntry_Unregister(&m_entries[1]);
}

TEST_F(ShapesTest, ClearExtClearsOnlyTheGivenParts) {
  int32_t id = Surface_Create(4, 4, -1, kTexFormatRGBA8);
  ASSERT_TRUE(Surface_SetTarget(id));
  Draw_ClearAlpha(0x0000FF, 1);
  Draw_ClearExt(false, 0, true, 0.25f, false, 0);
  uint8_t* texel = GR_Texture_ReadPixels(Texture_GetGPUTexture(Surface_GetTexture(id)), 1, 1, 1, 1);
  ASSERT_NE(texel, nullptr);
  EXPECT_EQ(texel[0], 255);
  EXPECT_EQ(texel[3], 255);
  MEM_FREE(texel);
  float* depth = GR_Texture_ReadDepth(Texture_GetGPUTexture(Surface_GetDepthTexture(id)));
  ASSERT_NE(depth, nullptr);
  EXPECT_NEAR(depth[0], 0.25f, 1e-6);
  MEM_FREE(depth);
  ASSERT_TRUE(Surface_ResetTarget());
}

} // namespace
