// Paths: the polyline of straight and smooth, open and closed paths, lengths and
// positions along them, the editing and transforms, the path table with its names,
// and the PATH chunk as the data-file writer lays it out, including records that
// claim more than the file holds.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Base/DataReader.h"
#include "Code/Exception.h"
#include "Path/Path.h"
#include "Runner/Options.h"
#include "datawriter/DataWriter.h"
#include "datawriter/PathWriter.h"

namespace {

using DataWriter::PathDef;
using DataWriter::PathPointDef;

CPath MakePath(std::vector<PathPoint> points, int32_t kind, bool closed, int32_t precision = 4) {
  CPath path;
  path.LoadFromChunk(kind, closed, precision, points.data(), int32_t(points.size()));
  return path;
}

uint32_t Get(const std::vector<uint8_t>& image, uint32_t at) {
  uint32_t value;
  std::memcpy(&value, &image[at], 4);
  return value;
}
void Put(std::vector<uint8_t>& image, uint32_t at, uint32_t value) { std::memcpy(&image[at], &value, 4); }

class PathTableTest : public ::testing::Test {
protected:
  void TearDown() override { Path_FreeAll(); }

  // Builds a PATH chunk and loads it; the loader's answer (an error report counts as false).
  bool Load(const std::vector<PathDef>& defs, void (*damage)(std::vector<uint8_t>&, uint32_t) = nullptr) {
    DataWriter::FormWriter file;
    DataWriter::BuildPATH(file, defs);
    m_image = file.Build();
    auto placed = file.Find("PATH");
    EXPECT_TRUE(placed.has_value());
    if (damage) damage(m_image, placed->offset);
    try {
      return PATH_Load(
          GameDataChunk{m_image.data(), uint32_t(m_image.size()), placed->offset, placed->length, "PATH"});
    } catch (const KXRILException& e) {
      m_error = e.Message();
      return false;
    }
  }

  std::vector<uint8_t> m_image;
  std::string m_error;
};

TEST(PathTest, StraightPathsOpenAndClosed) {
  CPath closed = MakePath({{0, 0, 100}, {100, 0, 100}}, PATH_STRAIGHT, true);
  ASSERT_EQ(closed.Computed().size(), 3u);
  EXPECT_EQ(closed.GetLength(), 200.0f);
  EXPECT_EQ(closed.Computed()[2].x, 0.0f);
  EXPECT_EQ(closed.Computed()[1].distance, 100.0f);

  // Positions interpolate x, y and speed along the length; the ends are the end points.
  CPath open = MakePath({{0, 0, 100}, {100, 0, 50}, {100, 100, 0}}, PATH_STRAIGHT, false);
  struct Case {
    float t, x, y, speed;
  };
  const Case cases[] = {
      {0.5f, 100, 0, 50},  {0.25f, 50, 0, 75}, {0.75f, 100, 50, 25}, {0.0f, 0, 0, 100},
      {1.0f, 100, 100, 0}, {-3.0f, 0, 0, 100}, {7.0f, 100, 100, 0},
  };
  for (const Case& c : cases) {
    PathPosition p = open.GetPosition(c.t);
    EXPECT_FLOAT_EQ(p.x, c.x) << c.t;
    EXPECT_FLOAT_EQ(p.y, c.y) << c.t;
    EXPECT_FLOAT_EQ(p.speed, c.speed) << c.t;
  }
  // Nothing to walk: the default answer, then the only point.
  CPath empty;
  EXPECT_EQ(empty.GetPosition(0.5f).speed, 100.0f);
  CPath one = MakePath({{7, 8, 30}}, PATH_STRAIGHT, false);
  EXPECT_EQ(one.GetPosition(0.5f).x, 7.0f);
  EXPECT_EQ(one.GetPosition(0.5f).speed, 30.0f);
}

TEST(PathTest, SmoothPathsFollowTheCurveThroughTheMidpoints) {
  CPath path = MakePath({{0, 0, 100}, {100, 0, 100}, {100, 100, 100}}, PATH_SMOOTH, false);
  const std::vector<PathComputedPoint>& c = path.Computed();
  ASSERT_GT(c.size(), 4u);
  EXPECT_EQ(c.front().x, 0.0f);
  EXPECT_EQ(c.front().y, 0.0f);
  EXPECT_EQ(c.back().x, 100.0f);
  EXPECT_EQ(c.back().y, 100.0f);
  // Interior points lie on the quadratic from (50, 0) to (100, 50) with control
  // (100, 0): y = 50 t^2, x = 50 + 100 t - 50 t^2; its end points are not included.
  for (size_t i = 1; i + 1 < c.size(); ++i) {
    float t = std::sqrt(c[i].y / 50.0f);
    EXPECT_NEAR(c[i].x, 50.0f + 100.0f * t - 50.0f * t * t, 1e-3f) << i;
    EXPECT_FALSE(c[i].x == 50.0f && c[i].y == 0.0f);
    EXPECT_FALSE(c[i].x == 100.0f && c[i].y == 50.0f);
    EXPECT_GT(c[i].distance, c[i - 1].distance);
  }
  // Depth 0 leaves the first and last points; two points are the straight line.
  path.SetPrecision(0);
  EXPECT_EQ(path.Computed().size(), 2u);
  CPath two = MakePath({{0, 0, 100}, {30, 40, 100}}, PATH_SMOOTH, false);
  EXPECT_EQ(two.Computed().size(), 2u);
  EXPECT_EQ(two.GetLength(), 50.0f);
  // A precision from the game data is kept, but no piece is cut deeper than 8 levels
  // (2^8 - 1 points), even where the points never come near each other.
  CPath wild = MakePath({{0, 0, 100}, {1e30f, 0, 100}, {1e30f, 1e30f, 100}}, PATH_SMOOTH, false, 1000);
  EXPECT_EQ(wild.GetPrecision(), 1000);
  EXPECT_EQ(wild.Computed().size(), 257u);
  // A closed smooth path ends where it begins.
  CPath loop = MakePath({{0, 0, 100}, {100, 0, 100}, {100, 100, 100}, {0, 100, 100}}, PATH_SMOOTH, true);
  EXPECT_EQ(loop.Computed().front().x, loop.Computed().back().x);
  EXPECT_EQ(loop.Computed().front().y, loop.Computed().back().y);
  EXPECT_GT(loop.GetLength(), 200.0f);
  EXPECT_LT(loop.GetLength(), 400.0f);
}

TEST(PathTest, EditingSettingsAndTransforms) {
  CPath path;
  EXPECT_EQ(path.AddPoint(0, 0, 100), 0);
  EXPECT_EQ(path.AddPoint(10, 0, 100), 1);
  path.InsertPoint(1, 5, 5, 50);
  path.InsertPoint(9, 1, 1, 1); // ignored
  path.ChangePoint(-1, 1, 1, 1);
  path.DeletePoint(3);
  ASSERT_EQ(path.GetNumber(), 3);
  EXPECT_EQ(path.GetPoint(1).speed, 50.0f);
  EXPECT_EQ(path.GetPoint(3).speed, 1.0f); // out of range: {0, 0, 1}
  path.Reverse();
  EXPECT_EQ(path.GetPoint(0).x, 10.0f);
  EXPECT_EQ(path.GetPoint(1).x, 5.0f);
  EXPECT_EQ(path.GetPoint(2).x, 0.0f);

  path.SetPrecision(12);
  EXPECT_EQ(path.GetPrecision(), 8);
  path.SetKind(5);
  EXPECT_EQ(path.GetKind(), PATH_STRAIGHT);
  path.Clear();
  EXPECT_EQ(path.GetNumber(), 0);
  EXPECT_EQ(path.GetLength(), 0.0f);
  EXPECT_EQ(path.GetPrecision(), 8);

  // Transforms about the centre of the points' bounding box, here (0, 0).
  CPath turn = MakePath({{-1, 0, 100}, {1, 0, 100}}, PATH_STRAIGHT, false);
  turn.Rotate(90);
  EXPECT_NEAR(turn.GetPoint(1).x, 0.0f, 1e-6f);
  EXPECT_NEAR(turn.GetPoint(1).y, -1.0f, 1e-6f);
  CPath box = MakePath({{0, 0, 100}, {10, 20, 100}}, PATH_STRAIGHT, false);
  box.Scale(2, 3);
  EXPECT_EQ(box.GetPoint(0).x, -5.0f);
  EXPECT_EQ(box.GetPoint(0).y, -20.0f);
  box.Shift(5, 20);
  box.Flip();
  box.Mirror();
  EXPECT_EQ(box.GetPoint(0).x, 20.0f);
  EXPECT_EQ(box.GetPoint(0).y, 60.0f);
  EXPECT_EQ(box.GetLength(), std::sqrt(20.0f * 20.0f + 60.0f * 60.0f));
  box.Append(&box);
  EXPECT_EQ(box.GetNumber(), 4);
}

TEST_F(PathTableTest, AddDuplicateAssignDeleteAndNames) {
  EXPECT_EQ(Path_Add(), 0);
  CPath* first = Path_Find(0);
  ASSERT_NE(first, nullptr);
  EXPECT_STREQ(Path_GetName(0), "__newpath0");
  EXPECT_TRUE(first->GetClosed());
  EXPECT_EQ(first->GetKind(), PATH_STRAIGHT);
  EXPECT_EQ(first->GetPrecision(), 4);
  first->AddPoint(0, 0, 100);
  first->AddPoint(3, 4, 100);

  EXPECT_EQ(Path_Duplicate(0), 1);
  EXPECT_STREQ(Path_GetName(1), "__newpath1");
  EXPECT_EQ(Path_Find(1)->GetLength(), 10.0f); // closed: there and back
  EXPECT_EQ(Path_Duplicate(7), -1);

  try {
    Path_Assign(1, 1);
    ADD_FAILURE() << "assigning a path to itself must be an error";
  } catch (const KXRILException& e) {
    EXPECT_NE(std::string(e.Message()).find("ERROR: Can not assign a path to itself!"), std::string::npos);
  }
  EXPECT_EQ(Path_Find(1)->GetNumber(), 2);

  EXPECT_TRUE(Path_Delete(0));
  EXPECT_FALSE(Path_Delete(0));
  EXPECT_FALSE(Path_Exists(0));
  EXPECT_STREQ(Path_GetName(0), "<undefined>");
  EXPECT_EQ(Path_FindByName("__newpath0"), -1);
  EXPECT_EQ(Path_FindByName("__newpath1"), 1);
  // An empty target gets a path of its own; the source stays as it was.
  EXPECT_TRUE(Path_Assign(0, 1));
  EXPECT_EQ(Path_Find(0)->GetNumber(), 2);
  EXPECT_FALSE(Path_Assign(5, 1));
  EXPECT_FALSE(Path_Assign(0, 9));

  EXPECT_EQ(Path_Add(), 2); // always appended
  std::vector<int32_t> used;
  Path_ListIndices(&used);
  EXPECT_EQ(used, (std::vector<int32_t>{0, 1, 2}));
  EXPECT_EQ(Path_CountUsed(), 3);
  Path_FreeAll();
  EXPECT_EQ(Path_Count(), 0);
  EXPECT_EQ(Path_CountUsed(), 0);
}

TEST_F(PathTableTest, LoadsThePathChunk) {
  PathDef square;
  square.name = "pth_square";
  square.kind = PATH_STRAIGHT;
  square.closed = true;
  square.points = {{0, 0, 100}, {10, 0, 50}, {10, 10, 100}, {0, 10, 100}};
  PathDef curve;
  curve.name = "pth_curve";
  curve.kind = PATH_SMOOTH;
  curve.precision = 3;
  curve.points = {{0, 0, 100}, {50, 0, 100}, {50, 50, 100}};
  ASSERT_TRUE(Load({square, PathDef::Missing(), curve})) << m_error;

  ASSERT_EQ(Path_Count(), 3);
  EXPECT_FALSE(Path_Exists(1));
  EXPECT_STREQ(Path_GetName(0), "pth_square");
  EXPECT_EQ(Path_FindByName("pth_curve"), 2);
  CPath* a = Path_Find(0);
  EXPECT_TRUE(a->GetClosed());
  EXPECT_EQ(a->GetNumber(), 4);
  EXPECT_EQ(a->GetPoint(1).speed, 50.0f);
  EXPECT_EQ(a->GetLength(), 40.0f);
  CPath* b = Path_Find(2);
  EXPECT_EQ(b->GetKind(), PATH_SMOOTH);
  EXPECT_FALSE(b->GetClosed());
  EXPECT_EQ(b->GetPrecision(), 3);

  // A later load replaces the table.
  ASSERT_TRUE(Load({curve}));
  EXPECT_EQ(Path_Count(), 1);
  EXPECT_STREQ(Path_GetName(0), "pth_curve");
}

TEST_F(PathTableTest, RecordsThatClaimMoreThanTheFileHoldsAreRefused) {
  PathDef path;
  path.name = "pth";
  path.points = {{0, 0, 100}, {10, 0, 100}};
  struct Case {
    const char* what;
    void (*damage)(std::vector<uint8_t>&, uint32_t chunk);
  };
  const Case cases[] = {
      {"point count", [](std::vector<uint8_t>& image,
                         uint32_t chunk) { Put(image, Get(image, chunk + 4) + 16, 0x7FFFFFFF); }},
      {"negative point count", [](std::vector<uint8_t>& image,
                                  uint32_t chunk) { Put(image, Get(image, chunk + 4) + 16, 0xFFFFFFFF); }},
      {"record offset",
       [](std::vector<uint8_t>& image, uint32_t chunk) { Put(image, chunk + 4, 0xFFFFFFF0); }},
      {"path count", [](std::vector<uint8_t>& image, uint32_t chunk) { Put(image, chunk, 1000000); }},
  };
  for (const Case& c : cases) {
    m_error.clear();
    EXPECT_FALSE(Load({path}, c.damage)) << c.what;
    EXPECT_NE(m_error.find("PATH chunk"), std::string::npos) << c.what << ": " << m_error;
  }
}

} // namespace
