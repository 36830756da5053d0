// The movement actions of an instance: friction that stops rather than reverses,
// gravity, adding motion and aiming at a point, snapping with ties to even, moving to
// contact and out of collision (solid-only and against all), both bounces, and object
// changes of one instance and of every instance at a point.
#include <cmath>

#include "Code/Exception.h"
#include "Object/CollisionQuery.h"
#include "Object/CollisionTree.h"
#include "Object/InstanceMotion.h"
#include "ObjectFixture.h"
#include "Run/InstanceControl.h"
#include "support/TestValues.h"

namespace {

using objtest::Obj;
using testvalues::ErrorOf;

constexpr int32_t kMover = 0, kWall = 1, kGhost = 2, kOther = 3;

class InstanceMotion : public objtest::ObjectFixture {
protected:
  void SetUp() override {
    ObjectFixture::SetUp();
    CollisionTree_Clear();
    objtest::ObjectDef wall = Obj("wall");
    wall.solid = true;
    ASSERT_TRUE(Load({Obj("mover"), wall, Obj("ghost"), Obj("other")}));
    ASSERT_TRUE(Object_ResolveHierarchy());
    m_box = MakeSprite(16, 16, 0, 0);
    m_tall = MakeSprite(16, 400, 0, 200); // a wall reaching far above and below
  }
  void TearDown() override {
    ObjectFixture::TearDown();
    CollisionTree_Clear();
  }
  CInstance* Mover(float x, float y) { return MakeWithSprite(kMover, x, y, m_box); }
  CInstance* Wall(float x, float y, int32_t object = kWall) { return MakeWithSprite(object, x, y, m_tall); }
  // A floor: a row of boxes from x to x + 320.
  void Floor(float x, float y) {
    for (float end = x + 320.0f; x < end; x += 16.0f)
      MakeWithSprite(kWall, x, y, m_box);
  }
  static void Motion(CInstance* i, float h, float v) {
    i->m_hspeed = h;
    i->m_vspeed = v;
    i->UpdateDirectionSpeed();
  }
  int32_t m_box = -1, m_tall = -1;
};

TEST_F(InstanceMotion, FrictionStopsWithoutReversing) {
  struct Case {
    float speed, friction, expected;
  };
  const Case cases[] = {
      {0.3f, 0.5f, 0.0f},                         // would flip: stops
      {2.0f, 0.5f, 1.5f},                         // slows
      {-1.0f, 0.25f, -0.75f},                     // a negative speed slows towards 0 too
      {-0.2f, 0.5f, 0.0f},    {0.0f, 0.5f, 0.0f}, // at rest: stays
      {1.0f, -0.5f, 1.5f},                        // a negative friction speeds up
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.speed);
    CInstance* i = Mover(0, 0);
    i->SetDirection(90.0f);
    i->SetSpeed(c.speed);
    i->m_friction = c.friction;
    Instance_ApplyFrictionGravity(i);
    EXPECT_FLOAT_EQ(i->m_speed, c.expected);
    EXPECT_NEAR(i->m_vspeed, -c.expected, 1e-6); // hspeed and vspeed follow
    EXPECT_NEAR(i->m_hspeed, 0.0f, 1e-6);
  }
}

TEST_F(InstanceMotion, GravityAddsAVectorEachStep) {
  CInstance* i = Mover(0, 0);
  i->m_gravity = 1.0f;
  i->m_gravityDirection = 270.0f;
  for (int step = 1; step <= 3; ++step) {
    Instance_ApplyFrictionGravity(i);
    EXPECT_FLOAT_EQ(i->m_vspeed, float(step));
    EXPECT_NEAR(i->m_hspeed, 0.0f, 1e-5);
    EXPECT_FLOAT_EQ(i->m_direction, 270.0f);
    EXPECT_FLOAT_EQ(i->m_speed, float(step));
  }
  // Friction applies before gravity in the same step.
  i->m_friction = 0.5f;
  Instance_ApplyFrictionGravity(i);
  EXPECT_FLOAT_EQ(i->m_vspeed, 3.5f);
}

TEST_F(InstanceMotion, AddMotionAndMoveTowardsPoint) {
  CInstance* i = Mover(10, 10);
  Instance_AddMotion(i, 0.0f, 3.0f);
  Instance_AddMotion(i, 90.0f, 4.0f);
  EXPECT_NEAR(i->m_hspeed, 3.0f, 1e-5);
  EXPECT_NEAR(i->m_vspeed, -4.0f, 1e-5);
  EXPECT_NEAR(i->m_speed, 5.0f, 1e-5);

  // Towards its own position while moving at 45 degrees: hspeed 0 first turns the
  // direction to 90, vspeed 0 keeps it, then the speed applies along 90.
  Motion(i, 1.0f, -1.0f);
  Instance_MoveTowardsPoint(i, 10, 10, 2.0f);
  EXPECT_FLOAT_EQ(i->m_direction, 90.0f);
  EXPECT_NEAR(i->m_hspeed, 0.0f, 1e-5);
  EXPECT_NEAR(i->m_vspeed, -2.0f, 1e-5);

  Instance_MoveTowardsPoint(i, 13, 14, 10.0f);
  EXPECT_NEAR(i->m_hspeed, 6.0f, 1e-4);
  EXPECT_NEAR(i->m_vspeed, 8.0f, 1e-4);
  EXPECT_EQ(ErrorOf([] { Instance_MoveTowardsPoint(g_GlobalObject, 0, 0, 1); }),
            "current self is not an instance");
}

TEST_F(InstanceMotion, MoveSnapRoundsTiesToEven) {
  struct Case {
    float x, y, hsnap, vsnap, ex, ey;
  };
  const Case cases[] = {
      {23.5f, 7.0f, 16, 0, 16.0f, 7.0f}, // 1.47 rounds down; vsnap 0 leaves y
      {24.0f, 7.0f, 16, 0, 32.0f, 7.0f}, // 1.5 goes to the even 2
      {8.0f, 7.0f, 16, -4, 0.0f, 7.0f},  // 0.5 goes to the even 0; a negative snap leaves y
      {5.0f, 13.0f, 0, 10, 5.0f, 10.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    CInstance* i = Mover(c.x, c.y);
    Instance_MoveSnap(i, c.hsnap, c.vsnap);
    EXPECT_EQ(i->m_x, c.ex);
    EXPECT_EQ(i->m_y, c.ey);
  }
  EXPECT_EQ(ErrorOf([] { Instance_MoveSnap(nullptr, 16, 16); }), "current self is not an instance");
  EXPECT_EQ(ErrorOf([] { Move_SnapDirect(nullptr, 16, 16); }), "current self is not an instance");
}

TEST_F(InstanceMotion, MoveContactStopsOnTheLastFreePosition) {
  CInstance* wall = Wall(40, 0);
  CInstance* i = Mover(0, 0);
  Instance_MoveContact(i, 0.0f, 0.0f, false);
  EXPECT_EQ(i->m_y, 0.0f);
  EXPECT_GT(i->m_x, 20.0f);
  EXPECT_TRUE(Instance_PlaceFree(i, i->m_x, 0));
  EXPECT_FALSE(Instance_PlaceFree(i, i->m_x + 1, 0));

  // A limited distance: exactly that many unit steps.
  i->SetPosition(0, 0);
  Instance_MoveContact(i, 0.0f, 5.0f, false);
  EXPECT_FLOAT_EQ(i->m_x, 5.0f);

  // Already touching a solid: nothing happens.
  i->SetPosition(35, 0);
  Instance_MoveContact(i, 180.0f, -1.0f, false);
  EXPECT_EQ(i->m_x, 35.0f);

  // Through a non-solid one unless all are counted; no distance means at most 1000 steps.
  wall->m_instanceFlags &= ~uint32_t(INSTANCE_SOLID);
  i->SetPosition(0, 0);
  Instance_MoveContact(i, 0.0f, 0.0f, false);
  EXPECT_FLOAT_EQ(i->m_x, 1000.0f);
  i->SetPosition(0, 0);
  Instance_MoveContact(i, 0.0f, 0.0f, true);
  EXPECT_LT(i->m_x, 40.0f);
  EXPECT_FALSE(Instance_PlaceEmpty(i, i->m_x + 1, 0, -3));

  EXPECT_EQ(ErrorOf([] { Instance_MoveContact(g_GlobalObject, 0, 0, false); }),
            "current self is not an instance");
}

TEST_F(InstanceMotion, MoveOutsideStepsUntilFree) {
  Wall(40, 0);
  CInstance* i = Mover(45, 0);
  Instance_MoveOutside(i, 180.0f, 0.0f, false);
  EXPECT_TRUE(Instance_PlaceFree(i, i->m_x, 0));
  EXPECT_FALSE(Instance_PlaceFree(i, i->m_x + 1, 0));

  // A free instance stays; a short distance leaves it inside.
  float x = i->m_x;
  Instance_MoveOutside(i, 180.0f, 0.0f, false);
  EXPECT_EQ(i->m_x, x);
  i->SetPosition(45, 0);
  Instance_MoveOutside(i, 180.0f, 2.0f, false);
  EXPECT_FLOAT_EQ(i->m_x, 43.0f);
  EXPECT_EQ(ErrorOf([] { Instance_MoveOutside(nullptr, 0, 0, true); }), "current self is not an instance");
}

TEST_F(InstanceMotion, SimpleBounceNegatesTheBlockedComponents) {
  struct Case {
    const char* what;
    float h, v;
    bool wall, floor;
    float eh, ev;
  };
  const Case cases[] = {
      {"vertical wall", 4, 2, true, false, -4, 2},
      {"floor", 2, 4, false, true, 2, -4},
      {"wall and floor", 4, 4, true, true, -4, -4},
      {"open", 4, 4, false, false, 4, 4},
  };
  float ox = 0.0f; // each case in its own part of the room
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ox += 1000.0f;
    if (c.wall) Wall(ox + 40, 0);
    if (c.floor) Floor(ox - 64, 100);
    CInstance* i = Mover(ox + 22, 82);
    Motion(i, c.h, c.v);
    Instance_MoveBounce(i, false, false);
    EXPECT_NEAR(i->m_hspeed, c.eh, 1e-5);
    EXPECT_NEAR(i->m_vspeed, c.ev, 1e-5);
  }
}

TEST_F(InstanceMotion, SimpleBounceOffACornerAndOutOfAnOverlap) {
  // Only the diagonal is blocked: both components turn.
  MakeWithSprite(kWall, 40, 100, m_box);
  CInstance* i = Mover(22, 82);
  Motion(i, 4, 4);
  Instance_MoveBounce(i, false, false);
  EXPECT_NEAR(i->m_hspeed, -4.0f, 1e-5);
  EXPECT_NEAR(i->m_vspeed, -4.0f, 1e-5);

  // Standing inside: back to the previous position first.
  i->SetPosition(44, 100);
  i->m_xprevious = 22;
  i->m_yprevious = 82;
  Instance_MoveBounce(i, false, false);
  EXPECT_EQ(i->m_x, 22.0f);
  EXPECT_EQ(i->m_y, 82.0f);
}

TEST_F(InstanceMotion, AdvancedBounceReflectsOffAWall) {
  Wall(40, 0);
  CInstance* i = Mover(22, 0);
  i->SetDirection(0.0f);
  i->SetSpeed(4.0f);
  Instance_MoveBounce(i, true, false);
  EXPECT_FLOAT_EQ(i->m_direction, 180.0f);
  EXPECT_NEAR(i->m_hspeed, -4.0f, 1e-5);

  // Nothing near: the direction stays.
  i->SetPosition(-200, 0);
  i->SetDirection(30.0f);
  Instance_MoveBounce(i, true, false);
  EXPECT_FLOAT_EQ(i->m_direction, 30.0f);

  // A non-solid wall is passed unless all are counted.
  Wall(1040, 0, kGhost);
  i = Mover(1022, 0);
  i->SetDirection(0.0f);
  i->SetSpeed(4.0f);
  Instance_MoveBounce(i, true, false);
  EXPECT_FLOAT_EQ(i->m_direction, 0.0f);
  Instance_MoveBounce(i, true, true);
  EXPECT_FLOAT_EQ(i->m_direction, 180.0f);
  EXPECT_EQ(ErrorOf([] { Instance_MoveBounce(nullptr, true, false); }), "current self is not an instance");
}

TEST_F(InstanceMotion, ChangeObjectWithoutEvents) {
  CInstance* i = Mover(0, 0);
  EXPECT_EQ(ErrorOf([&] { Instance_ChangeObject(i, 9, false); }),
            "Asking to change into non-existing object: 9");
  EXPECT_EQ(i->m_objectIndex, kMover);
  Instance_ChangeObject(i, kMover, true);
  EXPECT_FALSE(i->m_instanceFlags & INSTANCE_OBJECT_CHANGED); // the current object: nothing at all
  Instance_ChangeObject(i, kWall, false);
  EXPECT_EQ(i->m_objectIndex, kWall);
  EXPECT_TRUE(i->m_instanceFlags & INSTANCE_SOLID); // the new object's settings
  EXPECT_EQ(ErrorOf([] { Instance_ChangeObject(g_GlobalObject, kWall, false); }), "not an instance");
}

TEST_F(InstanceMotion, PositionChangeChangesEveryInstanceAtThePoint) {
  CInstance* a = Mover(0, 0);
  CInstance* b = MakeWithSprite(kGhost, 8, 8, m_box);
  CInstance* far = Mover(100, 100);
  CInstance* gone = Mover(4, 4);
  gone->m_instanceFlags |= INSTANCE_DESTROYED;
  Instance_PositionChange(10, 10, kOther, false);
  EXPECT_EQ(a->m_objectIndex, kOther);
  EXPECT_EQ(b->m_objectIndex, kOther);
  EXPECT_EQ(far->m_objectIndex, kMover);
  EXPECT_EQ(gone->m_objectIndex, kMover);
  EXPECT_EQ(ErrorOf([] { Instance_PositionChange(10, 10, 42, false); }),
            "Asking to change into non-existing object: 42");
}

} // namespace
