// Paths and motion grids drawn with the shapes and read back from the test window: a
// path's strip in the draw colour, moved to its start or kept where it is, and a grid's
// cells as filled rectangles in their two colours.
#include "Base/RunnerOptions.h"
#include "Graphics/DrawColour.h"
#include "Path/MotionGrid.h"
#include "Path/Path.h"
#include "support/DrawReadback.h"

namespace {

using namespace headlessgl;

class PathDrawTest : public DrawReadback {
protected:
  void SetUp() override {
    DrawReadback::SetUp();
    g_RunnerOptions.drawOffsetX = g_RunnerOptions.drawOffsetY = 0; // cells on whole pixels
  }
};

TEST_F(PathDrawTest, APathIsAStripInTheDrawColour) {
  CPath path;
  PathPoint points[2] = {{10, 10, 100}, {50, 10, 100}};
  path.LoadFromChunk(PATH_STRAIGHT, false, 4, points, 2);
  Draw_SetColour(0xFF0000);
  path.Draw(2, 20.5f, false); // the start at (2, 20.5)
  path.Draw(0, 30.5f, true);  // as it is, 30.5 lower
  EXPECT_EQ(Pixel(3, 20), kBlue);
  EXPECT_EQ(Pixel(30, 20), kBlue);
  EXPECT_EQ(Pixel(45, 20), kBlack); // ten samples reach 36 pixels along
  EXPECT_EQ(Pixel(20, 40), kBlue);
  EXPECT_EQ(Pixel(5, 40), kBlack);
}

TEST_F(PathDrawTest, AGridFillsEachCellInItsColour) {
  CGrid grid(4, 2, 2, 1, 8, 4);
  grid.SetCell(1, 0, -1);
  grid.Draw();
  EXPECT_EQ(Pixel(5, 3), 0xFF008000u); // free: green
  EXPECT_EQ(Pixel(15, 5), kRed);       // blocked
  EXPECT_EQ(Pixel(15, 6), kBlack);
}

} // namespace
