// Motion planning through the built-in table: grid creation (sizes that would divide
// by zero or overflow are refused), cells and rectangles, instances onto cells with
// the border tolerance, the breadth-first path (exact ends, cell centres, no corner
// cutting, shortest with diagonals, preferences, failures leaving the path alone),
// and the linear and potential planners with their settings and path forms.
#include <cmath>
#include <string>
#include <vector>

#include "../Object/ObjectFixture.h"
#include "Code/Conversions.h"
#include "Code/Exception.h"
#include "Code/Function.h"
#include "DataStructures/DsGrid.h"
#include "DataStructures/DsTables.h"
#include "Function/Function_Init.h"
#include "Object/CollisionTree.h"
#include "Path/MotionGrid.h"
#include "Path/MotionPlan.h"
#include "Path/Path.h"
#include "support/CallBuiltin.h"

namespace {

using objtest::Obj;

struct Pt {
  float x, y;
  bool operator==(const Pt& o) const { return x == o.x && y == o.y; }
};
std::ostream& operator<<(std::ostream& os, const Pt& p) { return os << "(" << p.x << ", " << p.y << ")"; }

class MPGridTest : public objtest::ObjectFixture {
protected:
  void SetUp() override {
    ObjectFixture::SetUp();
    CollisionTree_Clear();
    Function_FreeTable();
    Function_Init();
    DataWriter::ObjectDef wall = Obj("obj_wall");
    wall.solid = true;
    ASSERT_TRUE(Load({Obj("obj_mover"), wall}));
    ASSERT_TRUE(Object_ResolveHierarchy());
    m_sprite = MakeSprite(16, 16, 0, 0);
    MotionPlan_SetSettings(30, 10, 3, true);
  }

  static RValue Call(const char* name, std::vector<RValue> args, KXObjectBase* self = nullptr) {
    return testvalues::CallBuiltin(name, std::move(args), self);
  }
  static double Real(const RValue& v) {
    EXPECT_EQ(v.Kind(), uint32_t(VALUE_REAL));
    return v.real;
  }
  static std::string ErrorOf(const char* name, std::vector<RValue> args, KXObjectBase* self = nullptr) {
    return testvalues::CallBuiltinError(name, std::move(args), self);
  }
  static std::vector<Pt> Points(int32_t path) {
    std::vector<Pt> out;
    CPath* p = Path_Find(path);
    for (int32_t i = 0; i < p->GetNumber(); ++i)
      out.push_back(Pt{p->GetPoint(i).x, p->GetPoint(i).y});
    return out;
  }
  // A grid of 10-pixel cells at (0, 0) with the cells given as rows of '.' and '#'.
  static int32_t Grid(const std::vector<std::string>& rows) {
    int32_t id = int32_t(Real(Call("mp_grid_create", {0, 0, int(rows[0].size()), int(rows.size()), 10, 10})));
    for (size_t y = 0; y < rows.size(); ++y)
      for (size_t x = 0; x < rows[y].size(); ++x)
        if (rows[y][x] == '#') Call("mp_grid_add_cell", {id, int(x), int(y)});
    return id;
  }
  static double FindPath(int32_t grid, int32_t path, int sx, int sy, int gx, int gy, bool diagonal) {
    return Real(Call("mp_grid_path", {grid, path, sx, sy, gx, gy, diagonal}));
  }
  // A solid instance.
  CInstance* Wall(float x, float y) { return MakeWithSprite(1, x, y, m_sprite); }

  int32_t m_sprite = -1;
};

TEST_F(MPGridTest, StraightPathThroughCellCentres) {
  int32_t grid = int32_t(Real(Call("mp_grid_create", {0, 0, 10, 10, 32, 32})));
  int32_t path = Path_Add();
  ASSERT_EQ(Real(Call("mp_grid_path", {grid, path, 16, 16, 300, 16, false})), 1.0);
  std::vector<Pt> expected{{16, 16}};
  for (float x = 48; x <= 272; x += 32)
    expected.push_back({x, 16});
  expected.push_back({300, 16});
  EXPECT_EQ(Points(path), expected);
  EXPECT_FALSE(Path_Find(path)->GetClosed());
  EXPECT_EQ(Path_Find(path)->GetKind(), PATH_STRAIGHT);
  // Start and goal in one cell: just the two points.
  ASSERT_EQ(FindPath(grid, path, 3, 4, 20, 25, true), 1.0);
  EXPECT_EQ(Points(path), (std::vector<Pt>{{3, 4}, {20, 25}}));
}

TEST_F(MPGridTest, DiagonalsNeverCutCornersAndPathsAreShortest) {
  int32_t path = Path_Add();
  // The only diagonal to the goal passes a blocked corner: the path goes round.
  int32_t corner = Grid({".#", ".."});
  ASSERT_EQ(FindPath(corner, path, 5, 5, 15, 15, true), 1.0);
  EXPECT_EQ(Points(path), (std::vector<Pt>{{5, 5}, {5, 15}, {15, 15}}));

  // Walled in on two sides: the diagonal step down-left past the wall's end is the
  // shortest way, although the cell above it was reached first.
  int32_t maze = Grid({"#...", "..#.", "...."});
  ASSERT_EQ(FindPath(maze, path, 35, 15, 5, 15, true), 1.0);
  EXPECT_EQ(Points(path), (std::vector<Pt>{{35, 15}, {35, 25}, {25, 25}, {15, 25}, {5, 15}}));

  // Every step of a long diagonal route keeps to free cells and cuts no corner.
  int32_t field = Grid({"..........", ".####.....", "....#..#..", "..#.#..#..", "..#....#..", "..#######."});
  ASSERT_EQ(FindPath(field, path, 5, 55, 95, 5, true), 1.0);
  std::vector<Pt> route = Points(path);
  CGrid* g = MotionGrid_Get(field);
  for (size_t i = 1; i < route.size(); ++i) {
    int32_t x0 = int32_t(route[i - 1].x) / 10, y0 = int32_t(route[i - 1].y) / 10;
    int32_t x1 = int32_t(route[i].x) / 10, y1 = int32_t(route[i].y) / 10;
    EXPECT_EQ(g->GetCell(x1, y1), 0);
    EXPECT_LE(std::abs(x1 - x0) + std::abs(y1 - y0), 2);
    bool diagonal = x1 != x0 && y1 != y0;
    EXPECT_TRUE(!diagonal || (g->GetCell(x1, y0) == 0 && g->GetCell(x0, y1) == 0)) << i;
  }
  // Searches leave only blocked and free cells behind.
  for (int32_t x = 0; x < 10; ++x)
    for (int32_t y = 0; y < 6; ++y)
      EXPECT_LE(Real(Call("mp_grid_get_cell", {field, x, y})), 0.0);
}

TEST_F(MPGridTest, BacktrackPreferencesAndFailuresKeepThePath) {
  int32_t grid = Grid({"...", "...", "..#"});
  int32_t path = Path_Add();
  // Of the two routes round the corner, the backtrack from the goal takes -x first.
  ASSERT_EQ(FindPath(grid, path, 5, 5, 15, 15, false), 1.0);
  EXPECT_EQ(Points(path), (std::vector<Pt>{{5, 5}, {5, 15}, {15, 15}}));
  std::vector<Pt> kept = Points(path);

  int32_t walled = Grid({".#.", "##.", "..."});
  struct Case {
    int32_t grid;
    int sx, sy, gx, gy;
  };
  const Case failures[] = {
      {grid, 25, 25, 5, 5},  // start blocked
      {grid, 5, 5, 25, 25},  // goal blocked
      {grid, -15, 5, 5, 5},  // start outside
      {grid, 5, 5, 35, 5},   // goal outside
      {walled, 25, 5, 5, 5}, // unreachable
      {99, 5, 5, 15, 5},     // no such grid
  };
  for (const Case& c : failures) {
    EXPECT_EQ(FindPath(c.grid, path, c.sx, c.sy, c.gx, c.gy, true), 0.0) << c.sx << "," << c.gx;
    EXPECT_EQ(Points(path), kept);
  }
  for (int32_t x = 0; x < 3; ++x)
    for (int32_t y = 0; y < 3; ++y)
      EXPECT_LE(Real(Call("mp_grid_get_cell", {walled, x, y})), 0.0);
  // A missing path is an error and the result stays unset.
  EXPECT_NE(ErrorOf("mp_grid_path", {grid, 77, 5, 5, 15, 5, false})
                .find("Trying to assign to a non-existing path."),
            std::string::npos);
}

TEST_F(MPGridTest, CreationRefusesSizesThatCannotWork) {
  // A cell size of 0 would divide by zero in every lookup.
  struct Case {
    std::vector<RValue> args;
    const char* error;
  };
  const std::vector<Case> cases = {
      {{0, 0, 4, 4, 0, 10}, "mp_grid_create :: cell size must be positive (0, 10)"},
      {{0, 0, 4, 4, 10, -2}, "mp_grid_create :: cell size must be positive (10, -2)"},
      {{0, 0, -1, 4, 10, 10}, "mp_grid_create :: invalid grid size (-1, 4)"},
      {{0, 0, 65536, 65536, 10, 10}, "mp_grid_create :: invalid grid size (65536, 65536)"},
  };
  for (const Case& c : cases)
    EXPECT_NE(ErrorOf("mp_grid_create", c.args).find(c.error), std::string::npos) << c.error;
  int32_t highest = 0, length = 0;
  EXPECT_EQ(MotionGrid_CountInUse(&highest, &length), 0);
  EXPECT_EQ(highest, -1);

  // Slots are reused; a destroyed grid reads -1 and ignores edits.
  EXPECT_EQ(Real(Call("mp_grid_create", {0, 0, 2, 2, 8, 8})), 0.0);
  EXPECT_EQ(Real(Call("mp_grid_create", {0, 0, 2, 2, 8, 8})), 1.0);
  Call("mp_grid_destroy", {0});
  Call("mp_grid_add_cell", {0, 0, 0});
  EXPECT_EQ(Real(Call("mp_grid_get_cell", {0, 0, 0})), -1.0);
  EXPECT_EQ(MotionGrid_CountInUse(&highest, &length), 1);
  EXPECT_EQ(highest, 1);
  EXPECT_EQ(length, 2);
  EXPECT_EQ(Real(Call("mp_grid_create", {0, 0, 2, 2, 8, 8})), 0.0);
  EXPECT_EQ(Real(Call("mp_grid_get_cell", {0, 0, 0})), 0.0);
  EXPECT_EQ(Real(Call("mp_grid_get_cell", {0, 2, 0})), -1.0); // outside the grid
}

TEST_F(MPGridTest, CellsRectanglesAndInstances) {
  // A grid of 32-pixel cells whose left edge is at x = 100.
  int32_t grid = int32_t(Real(Call("mp_grid_create", {100, 0, 4, 4, 32, 32})));
  auto row = [&](int32_t y) {
    std::string cells;
    for (int32_t x = 0; x < 4; ++x)
      cells += Real(Call("mp_grid_get_cell", {grid, x, y})) < 0 ? '#' : '.';
    return cells;
  };
  Call("mp_grid_add_rectangle", {grid, 95, 0, 131, 0}); // a few pixels left of the grid: column 0
  EXPECT_EQ(row(0), "#...");
  Call("mp_grid_add_rectangle", {grid, 500, 40, 150, 40}); // corners in any order, clamped right
  EXPECT_EQ(row(1), ".###");
  Call("mp_grid_clear_rectangle", {grid, 0, 0, 1000, 1000});
  EXPECT_EQ(row(0) + row(1), "........");
  Call("mp_grid_add_cell", {grid, 3, 3});
  Call("mp_grid_add_cell", {grid, 4, 3}); // outside: ignored
  EXPECT_EQ(row(3), "...#");
  Call("mp_grid_clear_cell", {grid, 3, 3});
  EXPECT_EQ(row(3), "....");

  // A 32-pixel box at x = 100 ends exactly on the next cell's border: one cell.
  int32_t big = MakeSprite(32, 32, 0, 0);
  MakeWithSprite(0, 100, 0, big);
  Call("mp_grid_add_instances", {grid, 0, false});
  EXPECT_EQ(row(0), "#...");
  EXPECT_EQ(row(1), "....");
  Call("mp_grid_clear_all", {grid});
  // With collision compatibility the box edges are inclusive integers: a 33-pixel
  // box reaches into the next cell.
  g_CollisionCompatibility = true;
  int32_t wide = MakeSprite(33, 33, 0, 0);
  MakeWithSprite(1, 100, 0, wide);
  Call("mp_grid_add_instances", {grid, 1, false});
  EXPECT_EQ(row(0), "##..");
  EXPECT_EQ(row(1), "##..");
  g_CollisionCompatibility = false;
}

// A callable for ds_grid_to_mp_grid: blocks the cells on the diagonal x = y and
// those whose value is the text "wall".
void BlockDiagonal(RValue* result, KXObjectBase*, KXObjectBase*, int32_t argc, RValue* args) {
  bool wall = argc == 3 && args[0].IsString() && std::string(args[0].str->text) == "wall";
  Value_AssignBool(result, argc == 3 && (wall || args[1].real == args[2].real));
}

TEST_F(MPGridTest, ConversionsToAndFromDsGrids) {
  int32_t mp = Grid({".#.", "..#"});
  RValue handle;
  DsGrid_Create(&handle, 3, 2);
  int32_t ds = Value_RefIndex(&handle);
  CDS_Grid* grid = g_DsGridTable.entries[ds];
  grid->cells[0] = RValue("text"); // released by the conversion
  Call("mp_grid_to_ds_grid", {mp, handle});
  std::vector<double> cells;
  for (int32_t i = 0; i < 6; ++i)
    cells.push_back(grid->cells[i].real);
  EXPECT_EQ(cells, (std::vector<double>{0, -1, 0, 0, 0, -1})); // x + y * width

  // Back: non-zero and NaN block, 0 frees.
  grid->cells[0] = RValue(5.0);
  grid->cells[1] = RValue(0.0);
  grid->cells[3] = RValue(std::nan(""));
  Call("ds_grid_to_mp_grid", {handle, mp});
  EXPECT_EQ(Real(Call("mp_grid_get_cell", {mp, 0, 0})), -1.0);
  EXPECT_EQ(Real(Call("mp_grid_get_cell", {mp, 1, 0})), 0.0);
  EXPECT_EQ(Real(Call("mp_grid_get_cell", {mp, 0, 1})), -1.0);
  EXPECT_EQ(Real(Call("mp_grid_get_cell", {mp, 2, 1})), -1.0);
  // With a callable, its answer decides.
  Function_Add("test_block_diagonal", BlockDiagonal, 3);
  int32_t fn = -1;
  ASSERT_TRUE(Function_Find("test_block_diagonal", &fn));
  grid->cells[2] = RValue("wall");
  Call("ds_grid_to_mp_grid", {handle, mp, RValue(double(fn))});
  std::string rows;
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < 3; ++x)
      rows += Real(Call("mp_grid_get_cell", {mp, x, y})) < 0 ? '#' : '.';
  EXPECT_EQ(rows, "#.#.#.");

  RValue small;
  DsGrid_Create(&small, 2, 2);
  struct Case {
    const char* name;
    std::vector<RValue> args;
    const char* error;
  };
  const std::vector<Case> cases = {
      {"mp_grid_to_ds_grid", {mp, small}, "Error, grid sizes do not match (mp_grid_to_ds_grid) "},
      {"mp_grid_to_ds_grid", {mp, 40}, "Invalid source or destination grid"},
      {"mp_grid_to_ds_grid", {9, handle}, "Invalid source or destination grid"},
      {"ds_grid_to_mp_grid", {small, mp}, "ds_grid_to_mp_grid :: Error, grid sizes do not match"},
      {"ds_grid_to_mp_grid", {handle, 9}, "ds_grid_to_mp_grid :: Invalid source or destination grid"},
  };
  for (const Case& c : cases)
    EXPECT_NE(ErrorOf(c.name, c.args).find(c.error), std::string::npos) << c.error;
}

TEST_F(MPGridTest, LinearStepsAndPaths) {
  CInstance* self = MakeWithSprite(0, 0, 0, m_sprite);
  EXPECT_EQ(Real(Call("mp_linear_step", {30, 40, 10, false}, self)), 0.0);
  EXPECT_FLOAT_EQ(self->m_x, 6.0f);
  EXPECT_FLOAT_EQ(self->m_y, 8.0f);
  // A goal within one step that is blocked: 1, and self stays.
  Wall(34, 44);
  EXPECT_EQ(Real(Call("mp_linear_step", {36, 46, 100, false}, self)), 1.0);
  EXPECT_FLOAT_EQ(self->m_x, 6.0f);
  // The object form checks only that object's instances.
  EXPECT_EQ(Real(Call("mp_linear_step_object", {36, 46, 100, 0}, self)), 1.0);
  EXPECT_EQ(self->m_x, 36.0f);

  // The path form walks the line and puts self back.
  CInstance* walker = MakeWithSprite(0, 0, 200, m_sprite);
  int32_t path = Path_Add();
  EXPECT_EQ(Real(Call("mp_linear_path", {path, 25, 200, 10, false}, walker)), 1.0);
  EXPECT_EQ(Points(path), (std::vector<Pt>{{0, 200}, {10, 200}, {20, 200}, {25, 200}}));
  EXPECT_EQ(walker->m_x, 0.0f);
  Wall(40, 200);
  EXPECT_EQ(Real(Call("mp_linear_path", {path, 100, 200, 10, false}, walker)), 0.0);
  EXPECT_EQ(Points(path), (std::vector<Pt>{{0, 200}, {10, 200}, {20, 200}}));
  EXPECT_EQ(walker->m_x, 0.0f);
  EXPECT_NE(ErrorOf("mp_linear_path", {55, 1, 1, 1, false}, walker)
                .find("Trying to assign to a non-existing path."),
            std::string::npos);
}

TEST_F(MPGridTest, PotentialSettingsStepsAndPaths) {
  Call("mp_potential_settings", {0, 0, 0, false});
  const MotionPlanSettings& s = MotionPlan_Settings();
  EXPECT_EQ(s.maxRotation, 1.0f);
  EXPECT_EQ(s.rotationStep, 1.0f);
  EXPECT_EQ(s.ahead, 1.0f);
  EXPECT_FALSE(s.onSpot);
  Call("mp_potential_settings", {60, 10, 1, true});

  // A wall just below the straight line: the step steers up, the first turn that
  // clears it being 50 degrees.
  CInstance* self = MakeWithSprite(0, 0, 0, m_sprite);
  Wall(16, 10);
  EXPECT_EQ(Real(Call("mp_potential_step", {200, 0, 8, false}, self)), 0.0);
  EXPECT_NEAR(self->m_direction, 50.0f, 1e-3f);
  EXPECT_NEAR(std::hypot(self->m_x, self->m_y), 8.0f, 1e-3f);
  EXPECT_TRUE(MotionPlan_IsFree(self, self->m_x, self->m_y, -3, false));
  EXPECT_EQ(Real(Call("mp_potential_step", {self->m_x + 3, self->m_y, 8, false}, self)), 1.0);

  // The path form reaches a goal behind the wall, ends on it, and puts self back.
  CInstance* walker = MakeWithSprite(0, 0, 0, m_sprite);
  walker->SetDirection(0);
  int32_t path = Path_Add();
  EXPECT_EQ(Real(Call("mp_potential_path", {path, 100, 0, 4, 3, false}, walker)), 1.0);
  std::vector<Pt> route = Points(path);
  EXPECT_EQ(route.front(), (Pt{0, 0}));
  EXPECT_EQ(route.back(), (Pt{100, 0}));
  EXPECT_EQ(walker->m_x, 0.0f);
  EXPECT_EQ(walker->m_direction, 0.0f);
  // A factor below 1 fails at once; a boxed-in walker fails without looping forever.
  EXPECT_EQ(Real(Call("mp_potential_path", {path, 100, 0, 4, 0.5, false}, walker)), 0.0);
  CInstance* boxed = MakeWithSprite(0, 300, 300, m_sprite);
  for (auto [x, y] : {std::pair{320, 300}, std::pair{280, 300}, std::pair{300, 320}, std::pair{300, 280},
                      std::pair{320, 320}, std::pair{280, 280}, std::pair{320, 280}, std::pair{280, 320}})
    Wall(float(x), float(y));
  EXPECT_EQ(Real(Call("mp_potential_path", {path, 500, 300, 4, 10, false}, boxed)), 0.0);
  EXPECT_EQ(boxed->m_x, 300.0f);
  EXPECT_GT(Path_Find(path)->GetNumber(), 100);
}

} // namespace
