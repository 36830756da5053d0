// Instances on paths: starting (absolute and relative placement, refused starts),
// the per-step advance with each end action, placement turned and scaled, the speed
// factor of the points, the zero-scale guard, and path_start / path_end through the
// built-in table with their errors outside an instance.
#include <cmath>
#include <string>
#include <vector>

#include "../Object/ObjectFixture.h"
#include "Code/Conversions.h"
#include "Code/Exception.h"
#include "Code/Function.h"
#include "Function/Function_Init.h"
#include "Path/Path.h"
#include "Path/PathFollow.h"
#include "support/CallBuiltin.h"

namespace {

using objtest::Obj;

class PathFollowTest : public objtest::ObjectFixture {
protected:
  void SetUp() override {
    ObjectFixture::SetUp();
    ASSERT_TRUE(Load({Obj("obj_walker")}));
  }

  // A new straight open path through the points (speed factor 100 unless given).
  static int32_t AddPath(std::vector<PathPoint> points, bool closed = false) {
    int32_t index = Path_Add();
    CPath* path = Path_Find(index);
    path->SetClosed(closed);
    path->AddPoints(points.data(), int32_t(points.size()));
    return index;
  }
  static const InstancePathState& State(CInstance* instance) { return instance->PathState(); }

  static RValue Call(const char* name, std::vector<RValue> args, KXObjectBase* self) {
    return testvalues::CallBuiltin(name, std::move(args), self);
  }
};

TEST_F(PathFollowTest, StartPlacesTheInstanceOrRefuses) {
  int32_t line = AddPath({{10, 20, 100}, {110, 20, 100}});
  CInstance* a = Make(0, 500, 500);
  Path_StartInstance(a, line, 4, 1, 0, false, PATH_END_REVERSE);
  EXPECT_EQ(State(a).pathIndex, line);
  EXPECT_EQ(a->m_x, 10.0f); // absolute: onto the first point
  EXPECT_EQ(State(a).pathPosition, 0.0f);
  EXPECT_EQ(State(a).originX, 10.0f);
  EXPECT_EQ(State(a).pathEndAction, PATH_END_REVERSE);

  Path_StartInstance(a, line, -4, 1, 0, false, 0);
  EXPECT_EQ(a->m_x, 110.0f); // a negative speed starts at the end
  EXPECT_EQ(State(a).pathPosition, 1.0f);
  EXPECT_EQ(State(a).pathPositionPrevious, 1.0f);

  CInstance* b = Make(0, 300, 300);
  Path_StartInstance(b, line, 4, 1, 0, true, 0);
  EXPECT_EQ(b->m_x, 300.0f); // relative: the instance is the origin
  EXPECT_EQ(State(b).originY, 300.0f);

  // No path, a zero-length path or a negative scale: path_index -1.
  int32_t dot = AddPath({{5, 5, 100}});
  for (auto [path, scale] : {std::pair{99, 1.0f}, std::pair{dot, 1.0f}, std::pair{line, -1.0f}}) {
    Path_StartInstance(b, path, 4, scale, 0, true, 0);
    EXPECT_EQ(State(b).pathIndex, -1) << path << " " << scale;
  }
}

TEST_F(PathFollowTest, EachEndActionAtTheEnd) {
  int32_t line = AddPath({{0, 0, 100}, {100, 0, 100}});
  struct Case {
    int32_t action;
    int32_t index;  // path_index after the end
    float position; // path_position after the end
    float speed;    // path_speed after the end
    float x;        // where the instance stands
  };
  const Case cases[] = {
      {PATH_END_STOP, -1, 1.0f, 25.0f, 100.0f},
      {PATH_END_RESTART, line, 0.0f, 25.0f, 0.0f},
      {PATH_END_CONTINUE, line, 0.0f, 25.0f, 100.0f},
      {PATH_END_REVERSE, line, 1.0f, -25.0f, 100.0f},
      {7, -1, 1.0f, 25.0f, 100.0f},
  };
  for (const Case& c : cases) {
    CInstance* walker = Make(0);
    Path_StartInstance(walker, line, 25, 1, 0, false, c.action);
    for (int step = 1; step <= 3; ++step)
      EXPECT_FALSE(Path_AdvanceInstance(walker)) << c.action << " step " << step;
    EXPECT_EQ(walker->m_x, 75.0f);
    EXPECT_TRUE(Path_AdvanceInstance(walker)) << c.action;
    EXPECT_EQ(State(walker).pathIndex, c.index) << c.action;
    EXPECT_EQ(State(walker).pathPosition, c.position) << c.action;
    EXPECT_EQ(State(walker).pathSpeed, c.speed) << c.action;
    EXPECT_EQ(walker->m_x, c.x) << c.action;
    // The path moved the instance itself: no motion is left for the step.
    EXPECT_EQ(walker->m_speed, 0.0f);
    EXPECT_EQ(walker->m_hspeed, 0.0f);
    EXPECT_EQ(walker->m_vspeed, 0.0f);
  }
}

TEST_F(PathFollowTest, ContinueAndReverseCarryOn) {
  int32_t line = AddPath({{0, 0, 100}, {100, 0, 100}});
  CInstance* onward = Make(0);
  Path_StartInstance(onward, line, 50, 1, 0, false, PATH_END_CONTINUE);
  for (int step = 0; step < 3; ++step)
    Path_AdvanceInstance(onward);
  EXPECT_EQ(onward->m_x, 150.0f); // a second lap starting where the first ended
  EXPECT_EQ(State(onward).originX, 100.0f);

  CInstance* back = Make(0);
  Path_StartInstance(back, line, 50, 1, 0, false, PATH_END_REVERSE);
  bool ends[4];
  for (bool& end : ends)
    end = Path_AdvanceInstance(back);
  EXPECT_EQ(back->m_x, 0.0f);
  EXPECT_EQ(std::vector<bool>(ends, ends + 4), (std::vector<bool>{false, true, false, true}));
  EXPECT_EQ(State(back).pathSpeed, 50.0f); // the start turned it round again
}

TEST_F(PathFollowTest, PlacementIsTurnedScaledAndPacedByThePoints) {
  // Orientation 90 and scale 2 about the instance at (50, 50): the path's +x runs up.
  int32_t line = AddPath({{0, 0, 100}, {100, 0, 100}});
  CInstance* walker = Make(0, 50, 50);
  Path_StartInstance(walker, line, 25, 2, 90, true, 0);
  EXPECT_FALSE(Path_AdvanceInstance(walker));
  EXPECT_FLOAT_EQ(State(walker).pathPosition, 0.125f); // the scale slows the position
  EXPECT_NEAR(walker->m_x, 50.0f, 1e-4f);
  EXPECT_NEAR(walker->m_y, 25.0f, 1e-4f);
  EXPECT_NEAR(walker->m_direction, 90.0f, 1e-3f); // along the path

  // A speed factor of 50 halves the step.
  int32_t slow = AddPath({{0, 0, 50}, {100, 0, 50}});
  CInstance* snail = Make(0);
  Path_StartInstance(snail, slow, 20, 1, 0, false, 0);
  Path_AdvanceInstance(snail);
  EXPECT_FLOAT_EQ(snail->m_x, 10.0f);
}

TEST_F(PathFollowTest, AZeroScaleDoesNotMoveAlongThePath) {
  int32_t line = AddPath({{0, 0, 100}, {100, 0, 100}});
  CInstance* walker = Make(0, 40, 40);
  Path_StartInstance(walker, line, 25, 1, 0, true, 0);
  walker->SetPathScale(0.0f); // as a script may set path_scale
  EXPECT_FALSE(Path_AdvanceInstance(walker));
  EXPECT_EQ(State(walker).pathPosition, 0.0f);
  EXPECT_EQ(walker->m_x, 40.0f);
  EXPECT_FALSE(std::isnan(walker->m_hspeed));
  // Without a path state or with a deleted path, nothing happens either.
  CInstance* idle = Make(0, 1, 1);
  EXPECT_FALSE(Path_AdvanceInstance(idle));
  EXPECT_FALSE(idle->HasPathState());
  walker->SetPathScale(1.0f);
  Path_Delete(line);
  EXPECT_FALSE(Path_AdvanceInstance(walker));
  EXPECT_EQ(walker->m_x, 40.0f);
}

TEST_F(PathFollowTest, PathStartAndPathEndBuiltins) {
  Function_FreeTable();
  Function_Init();
  int32_t line = AddPath({{10, 0, 100}, {20, 0, 100}});
  CInstance* walker = Make(0, 99, 99);
  RValue path;
  Value_InitRef(&path, REFTYPE_PATH, line);
  Call("path_start", {path, RValue(2.0), RValue(1.0), RValue(true)}, walker);
  EXPECT_EQ(State(walker).pathIndex, line);
  EXPECT_EQ(State(walker).pathEndAction, PATH_END_RESTART);
  EXPECT_EQ(walker->m_x, 10.0f);
  EXPECT_EQ(State(walker).pathScale, 1.0f);

  CInstance* fresh = Make(0);
  Call("path_end", {}, fresh);
  EXPECT_TRUE(fresh->HasPathState());
  EXPECT_EQ(State(fresh).pathIndex, -1);

  struct Case {
    const char* name;
    std::vector<RValue> args;
    const char* error;
  };
  const std::vector<Case> cases = {
      {"path_start",
       {path, RValue(2.0), RValue(0.0), RValue(true)},
       "path_start :: function cannot be called from outside the scope of an instance"},
      {"path_end", {}, "path_end :: function cannot be called from outside the scope of an instance"},
  };
  for (const Case& c : cases) {
    try {
      Call(c.name, c.args, nullptr);
      ADD_FAILURE() << c.name;
    } catch (const KXRILException& e) {
      EXPECT_NE(std::string(e.Message()).find(c.error), std::string::npos) << e.Message();
    }
  }
  // A path index outside the table is the reference error of the argument.
  RValue missing;
  Value_InitRef(&missing, REFTYPE_PATH, 42);
  EXPECT_THROW(Call("path_start", {missing, RValue(2.0), RValue(0.0), RValue(true)}, walker), KXRILException);
  Function_FreeTable();
}

} // namespace
