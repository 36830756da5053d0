// The motion built-ins called through the registered table: the self-must-be-an-instance
// errors, motion_set and motion_add, the solid and all forms, move_wrap, move_random on
// a grid, place_snapped, move_and_collide (stepping, slides, clamps, noone, overlap at the
// start, handle errors), position changes running the objects' events, and friction and
// gravity applied by the step.
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "../Run/FrameFixture.h"
#include "Code/Array.h"
#include "Code/Conversions.h"
#include "Code/Exception.h"
#include "Code/Function.h"
#include "Function/Function_Init.h"
#include "Base/Random.h"
#include "Object/CollisionQuery.h"
#include "Object/CollisionTree.h"
#include "Object/InstanceMotion.h"
#include "Path/Path.h"
#include "Path/PathFollow.h"
#include "Run/InstanceControl.h"
#include "Support/ValueCompare.h"
#include "support/CallBuiltin.h"
#include "support/TestValues.h"

RIL_EVENT(obj_mb_mover, Destroy, 0) { frametest::NoteSelf(self, "destroy"); }
RIL_EVENT(obj_mb_mover, CleanUp, 0) { frametest::NoteSelf(self, "cleanup"); }
RIL_EVENT(obj_mb_mover, Other, 8) { frametest::NoteSelf(self, "path end"); }
RIL_EVENT(obj_mb_target, PreCreate, 0) { frametest::NoteSelf(self, "pre-create"); }
RIL_EVENT(obj_mb_target, Create, 0) { frametest::NoteSelf(self, "create"); }

namespace {

using namespace frametest;

constexpr int32_t kMover = 0, kWall = 1, kTarget = 2, kGhost = 3;

class MotionBuiltins : public FrameFixture {
protected:
  void SetUp() override {
    FrameFixture::SetUp();
    CollisionTree_Clear();
    Function_FreeTable();
    Function_Init();
    ObjectDef wall = Obj("obj_mb_wall", {});
    wall.solid = true;
    Load({Obj("obj_mb_mover", {Ev(EVENT_DESTROY, 0, "ril_Object_obj_mb_mover_Destroy_0"),
                               Ev(EVENT_CLEANUP, 0, "ril_Object_obj_mb_mover_CleanUp_0"),
                               Ev(EVENT_OTHER, 8, "ril_Object_obj_mb_mover_Other_8")}),
          wall,
          Obj("obj_mb_target", {Ev(EVENT_PRE_CREATE, 0, "ril_Object_obj_mb_target_PreCreate_0"),
                                Ev(EVENT_CREATE, 0, "ril_Object_obj_mb_target_Create_0")}),
          Obj("obj_mb_ghost", {})});
    Enter({RoomOf({})});
    m_box = Sprite(16, 16);
    m_tall = Sprite(16, 400, 200);
  }
  void TearDown() override {
    Math_SetEpsilon(0.00001);
    FrameFixture::TearDown();
  }

  // A w x h sprite with its origin at (0, originY) and its full frame as the box.
  static int32_t Sprite(int32_t w, int32_t h, int32_t originY = 0) {
    int32_t index = Sprite_AddEmpty(nullptr);
    CSprite* sprite = Sprite_Get(index);
    sprite->m_width = w;
    sprite->m_height = h;
    sprite->m_originY = originY;
    sprite->m_bboxRight = float(w - 1);
    sprite->m_bboxBottom = float(h - 1);
    sprite->m_frameCount = 1;
    return index;
  }
  static CInstance* Make(int32_t object, float x, float y, int32_t sprite) {
    CInstance* instance = Run_Room->CreateInstance(x, y, 0.0f, object);
    instance->m_instanceFlags |= INSTANCE_CREATED;
    instance->SetSpriteIndex(sprite);
    instance->UpdateBoundingBox();
    return instance;
  }
  CInstance* Mover(float x = 0, float y = 0) { return Make(kMover, x, y, m_box); }

  static RValue Call(const char* name, std::vector<RValue> args, KXObjectBase* self) {
    return testvalues::CallBuiltin(name, std::move(args), self);
  }
  static std::string ErrorOf(const char* name, std::vector<RValue> args, KXObjectBase* self) {
    return testvalues::CallBuiltinError(name, std::move(args), self);
  }
  // The instance ids a move_and_collide result holds, in order.
  static std::vector<int32_t> Ids(const RValue& array) {
    std::vector<int32_t> ids;
    EXPECT_EQ(array.Kind(), uint32_t(VALUE_ARRAY));
    if (array.Kind() != VALUE_ARRAY) return ids;
    for (int32_t i = 0; i < array.arr->length; ++i) {
      const RValue& item = array.arr->items[i];
      EXPECT_EQ(item.Kind(), uint32_t(VALUE_REF));
      EXPECT_EQ(Value_RefType(&item), REFTYPE_INSTANCE);
      ids.push_back(Value_RefIndex(&item));
    }
    return ids;
  }

  int32_t m_box = -1, m_tall = -1;
};

TEST_F(MotionBuiltins, SelfMustBeAnInstance) {
  struct Case {
    const char* name;
    std::vector<RValue> args;
    const char* error;
  };
  const std::vector<Case> cases = {
      {"motion_set", {RValue(0.0), RValue(1.0)}, "motion_set() can only be called from an instance\n"},
      {"motion_add", {RValue(0.0), RValue(1.0)}, "motion_add() can only be called from an instance\n"},
      {"move_random", {RValue(1.0), RValue(1.0)}, "move_random() can only be called from an instance\n"},
      {"place_snapped", {RValue(1.0), RValue(1.0)}, "place_snapped() can only be called from an instance\n"},
      {"move_and_collide",
       {RValue(1.0), RValue(1.0), RValue(-3.0)},
       "Error:: move_and_collide::current self is not an instance"},
      {"move_towards_point", {RValue(1.0), RValue(1.0), RValue(1.0)}, "current self is not an instance"},
      {"move_snap", {RValue(1.0), RValue(1.0)}, "current self is not an instance"},
      {"move_contact_solid", {RValue(0.0), RValue(1.0)}, "current self is not an instance"},
      {"move_outside_all", {RValue(0.0), RValue(1.0)}, "current self is not an instance"},
      {"move_bounce_solid", {RValue(true)}, "current self is not an instance"},
      {"move_wrap", {RValue(true), RValue(true), RValue(0.0)}, "current self is not an instance"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ErrorOf(c.name, c.args, g_GlobalObject), c.error);
  }
  EXPECT_EQ(ErrorOf("motion_set", {RValue(0.0), RValue(1.0)}, nullptr),
            "motion_set() can only be called from an instance\n");
}

TEST_F(MotionBuiltins, MotionSetAndAdd) {
  CInstance* self = Mover();
  Call("motion_set", {RValue(-90.0), RValue(2.0)}, self);
  EXPECT_FLOAT_EQ(self->m_direction, 270.0f);
  EXPECT_NEAR(self->m_hspeed, 0.0f, 1e-5);
  EXPECT_FLOAT_EQ(self->m_vspeed, 2.0f);
  Call("motion_add", {RValue(180.0), RValue(2.0)}, self);
  EXPECT_FLOAT_EQ(self->m_hspeed, -2.0f);
  EXPECT_FLOAT_EQ(self->m_vspeed, 2.0f);
  EXPECT_FLOAT_EQ(self->m_direction, 225.0f);
  Motion_SetDirect(self, 720.0f + 45.0f, 0.0f);
  EXPECT_FLOAT_EQ(self->m_direction, 45.0f);
  EXPECT_FLOAT_EQ(self->m_speed, 0.0f);
  EXPECT_EQ(Call("move_towards_point", {RValue(3.0), RValue(4.0), RValue(10.0)}, self).Kind(),
            uint32_t(VALUE_UNDEFINED));
  EXPECT_NEAR(self->m_hspeed, 6.0f, 1e-4);
}

// The two forms of each action differ only in what blocks: solid instances, or all.
TEST_F(MotionBuiltins, SolidAndAllForms) {
  Make(kGhost, 40, 0, m_tall);
  CInstance* self = Mover();
  Call("move_contact_solid", {RValue(0.0), RValue(50.0)}, self);
  EXPECT_FLOAT_EQ(self->m_x, 50.0f);
  self->SetPosition(0, 0);
  Call("move_contact_all", {RValue(0.0), RValue(50.0)}, self);
  EXPECT_LT(self->m_x, 40.0f);
  EXPECT_TRUE(Instance_PlaceEmpty(self, self->m_x, 0, -3));

  self->SetPosition(30, 0);
  Call("move_outside_solid", {RValue(180.0), RValue(0.0)}, self);
  EXPECT_EQ(self->m_x, 30.0f);
  Call("move_outside_all", {RValue(180.0), RValue(0.0)}, self);
  EXPECT_LT(self->m_x, 30.0f);

  self->SetPosition(22, 0);
  self->m_hspeed = 4;
  self->UpdateDirectionSpeed();
  Call("move_bounce_solid", {RValue(false)}, self);
  EXPECT_FLOAT_EQ(self->m_hspeed, 4.0f);
  Call("move_bounce_all", {RValue(false)}, self);
  EXPECT_FLOAT_EQ(self->m_hspeed, -4.0f);
}

TEST_F(MotionBuiltins, MoveWrap) {
  struct Case {
    float x, y;
    bool horizontal, vertical;
    float margin, ex, ey;
  };
  const Case cases[] = {
      {-1, -1, true, false, 0, 639, -1},  // only the asked direction
      {641, 500, true, true, 0, 1, 20},   // off the far sides
      {-11, 10, true, true, 10, 649, 10}, // beyond the margin: in from the other side
      {-9, 10, true, true, 10, -9, 10},   // within the margin: stays
      {660, 481, false, true, 0, 660, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    CInstance* self = Mover(c.x, c.y);
    Call("move_wrap", {RValue(c.horizontal), RValue(c.vertical), RValue(double(c.margin))}, self);
    EXPECT_FLOAT_EQ(self->m_x, c.ex);
    EXPECT_FLOAT_EQ(self->m_y, c.ey);
  }
}

TEST_F(MotionBuiltins, MoveRandomLandsOnFreeGridPoints) {
  // Solid walls over most of the room's width.
  for (float x = 0; x < 600; x += 16)
    Make(kWall, x, 200, m_tall);
  CInstance* self = Mover();
  Random_SetSeed(7);
  for (int i = 0; i < 20; ++i) {
    Call("move_random", {RValue(32.0), RValue(32.0)}, self);
    EXPECT_EQ(std::fmod(self->m_x, 32.0f), 0.0f);
    EXPECT_EQ(std::fmod(self->m_y, 32.0f), 0.0f);
    EXPECT_GE(self->m_x, 0.0f);
    EXPECT_GE(self->m_y, 0.0f);
    EXPECT_LE(self->m_x, 640.0f - 16.0f);
    EXPECT_TRUE(Instance_PlaceFree(self, self->m_x, self->m_y));
  }
  // Nowhere free: after 100 tries self stays.
  Make(kWall, -500, -500, Sprite(2000, 2000));
  self->SetPosition(3, 3);
  Call("move_random", {RValue(0.0), RValue(0.0)}, self);
  Call("move_random", {RValue(32.0), RValue(32.0)}, self);
  EXPECT_EQ(self->m_x, 3.0f);
  EXPECT_EQ(self->m_y, 3.0f);
}

TEST_F(MotionBuiltins, MoveRandomRangeFollowsTheBoundingBox) {
  // The box starts 8 pixels right of the origin: x from -8 keeps the box in the room.
  int32_t shifted = Sprite(24, 16);
  Sprite_Get(shifted)->m_bboxLeft = 8.0f;
  CInstance* self = Make(kMover, 0, 0, shifted);
  Random_SetSeed(1);
  bool negative = false;
  for (int i = 0; i < 400; ++i) {
    Call("move_random", {RValue(0.0), RValue(0.0)}, self);
    EXPECT_GE(self->m_x, -8.0f);
    EXPECT_LE(self->GetBoundingBox().right, 641.0f);
    negative |= self->m_x < 0.0f;
  }
  EXPECT_TRUE(negative);
}

TEST_F(MotionBuiltins, PlaceSnapped) {
  struct Case {
    float x, y;
    double hsnap, vsnap, expected;
  };
  const Case cases[] = {
      {32.0005f, 5, 16, 0, 1}, {32.002f, 5, 16, 0, 0}, {32, 5, 16, 4, 0}, {32, 8, 16, 4, 1}, {7, 5, 0, -2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    CInstance* self = Mover(c.x, c.y);
    RValue result = Call("place_snapped", {RValue(c.hsnap), RValue(c.vsnap)}, self);
    EXPECT_EQ(result.Kind(), uint32_t(VALUE_REAL));
    EXPECT_EQ(result.real, c.expected);
  }
  EXPECT_TRUE(Place_FreeDirect(Mover(), 100, 100));
}

TEST_F(MotionBuiltins, MoveAndCollideStepsUpToAWall) {
  CInstance* wall = Make(kWall, 18, 0, m_tall); // 2 pixels beyond self's box
  CInstance* self = Mover();
  RValue met = Call("move_and_collide", {RValue(4.0), RValue(0.0), RValue(double(kWall))}, self);
  // One pixel per iteration while free; blocked after that, every slide blocked by the tall wall.
  EXPECT_EQ(Ids(met), std::vector<int32_t>{wall->m_id});
  EXPECT_EQ(self->m_y, 0.0f);
  EXPECT_FALSE(Instance_PlaceMeeting(self, kWall, self->m_x, 0));
  EXPECT_TRUE(Instance_PlaceMeeting(self, kWall, self->m_x + 1, 0));
  EXPECT_GE(self->m_x, 1.0f);
  EXPECT_LE(self->m_x, 2.0f);
}

TEST_F(MotionBuiltins, MoveAndCollideEarlyEnds) {
  CInstance* self = Mover();
  CInstance* under = Make(kGhost, 4, 4, m_box);
  // Overlapping where it stands: that instance, and no move, whatever the distance.
  RValue met = Call("move_and_collide", {RValue(10.0), RValue(0.0), Value_InstanceHandle(under->m_id)}, self);
  EXPECT_EQ(Ids(met), std::vector<int32_t>{under->m_id});
  EXPECT_EQ(self->m_x, 0.0f);
  met = Call("move_and_collide", {RValue(0.0), RValue(0.0), RValue(double(kGhost))}, self);
  EXPECT_EQ(Ids(met), std::vector<int32_t>{under->m_id});
  // Nothing to move: an empty array.
  met = Call("move_and_collide", {RValue(0.0), RValue(0.0), RValue(double(kWall))}, self);
  EXPECT_TRUE(Ids(met).empty());
  // noone: an empty array and no move.
  met = Call("move_and_collide", {RValue(10.0), RValue(0.0), RValue(-4.0)}, self);
  EXPECT_TRUE(Ids(met).empty());
  EXPECT_EQ(self->m_x, 0.0f);
  // No iterations: no move.
  met = Call("move_and_collide", {RValue(10.0), RValue(0.0), RValue(double(kWall)), RValue(0.0)}, self);
  EXPECT_EQ(self->m_x, 0.0f);
  // Free all the way: the whole distance in steps; an undefined iteration count means 4.
  met = Call("move_and_collide", {RValue(10.0), RValue(0.0), RValue(double(kWall)), testvalues::Undefined()},
             self);
  EXPECT_TRUE(Ids(met).empty());
  EXPECT_FLOAT_EQ(self->m_x, 10.0f);
  // Below the comparison epsilon: no move.
  Math_SetEpsilon(0.5);
  Call("move_and_collide", {RValue(0.25), RValue(0.25), RValue(double(kWall))}, self);
  EXPECT_FLOAT_EQ(self->m_x, 10.0f);
}

TEST_F(MotionBuiltins, MoveAndCollideClampsWithEightArguments) {
  CInstance* self = Mover();
  auto args = [](std::vector<RValue> extra) {
    std::vector<RValue> all = {RValue(4.0), RValue(4.0), RValue(double(kWall)),
                               RValue(4.0), RValue(0.0), RValue(0.0)};
    all.insert(all.end(), extra.begin(), extra.end());
    return all;
  };
  Call("move_and_collide", args({RValue(0.0)}), self); // seven: max_x_move ignored
  EXPECT_NEAR(self->m_x, 4.0f, 1e-4);
  EXPECT_NEAR(self->m_y, 4.0f, 1e-4);
  Call("move_and_collide", args({RValue(0.0), RValue(-1.0)}), self); // eight: x held
  EXPECT_NEAR(self->m_x, 4.0f, 1e-4);
  EXPECT_NEAR(self->m_y, 8.0f, 1e-4);
  Call("move_and_collide", args({testvalues::Undefined(), RValue(1.0)}), self); // y within 1
  EXPECT_NEAR(self->m_x, 8.0f, 1e-4);
  EXPECT_NEAR(self->m_y, 9.0f, 1e-4);
}

TEST_F(MotionBuiltins, MoveAndCollideSlides) {
  // A block ahead and above: straight on and the upward slide are blocked, downward is free.
  CInstance* block = Make(kWall, 20, -12, m_box);
  auto slideFrom = [&](std::vector<RValue> extra) {
    CInstance* self = Mover();
    std::vector<RValue> args = {RValue(8.0), RValue(0.0), RValue(double(kWall)), RValue(1.0)};
    args.insert(args.end(), extra.begin(), extra.end());
    RValue met = Call("move_and_collide", args, self);
    EXPECT_EQ(Ids(met), std::vector<int32_t>{block->m_id});
    return std::pair<float, float>{self->m_x, self->m_y};
  };
  const float d = 0.70710677f * 8.0f;
  // Without a slide direction both sides are tried.
  auto at = slideFrom({});
  EXPECT_FLOAT_EQ(at.first, d);
  EXPECT_FLOAT_EQ(at.second, d);
  // With one, only that side: up is blocked, so self stays; down is taken.
  at = slideFrom({RValue(0.0), RValue(-3.0)});
  EXPECT_EQ(at, std::make_pair(0.0f, 0.0f));
  at = slideFrom({RValue(0.0), RValue(3.0)});
  EXPECT_FLOAT_EQ(at.first, d);
  EXPECT_FLOAT_EQ(at.second, d);
}

TEST_F(MotionBuiltins, MoveAndCollideHandleError) {
  CInstance* self = Mover();
  RValue sprite;
  Value_InitRef(&sprite, REFTYPE_SPRITE, 0);
  EXPECT_EQ(ErrorOf("move_and_collide", {RValue(4.0), RValue(0.0), sprite}, self),
            "Collision test being called with handle that isn't a tilemap, instance or object 16777217\n");
  // An array of targets: the first one met.
  CInstance* wall = Make(kWall, 30, 0, m_tall);
  RValue targets;
  Value_MakeArray(&targets);
  RValue ghost{double(kGhost)}, walls{double(kWall)};
  Array_SetElement(&targets, &ghost, 0);
  Array_SetElement(&targets, &walls, 1);
  RValue met = Call("move_and_collide", {RValue(40.0), RValue(0.0), targets}, self);
  EXPECT_EQ(Ids(met), std::vector<int32_t>{wall->m_id});

  // Called with the caller's own slots (as compiled code does), -1 in the object
  // argument is replaced by self's id.
  int32_t id = -1;
  ASSERT_TRUE(Function_Find("move_and_collide", &id));
  const char* name = nullptr;
  BuiltinFunction fn = nullptr;
  int32_t argc = 0;
  ASSERT_TRUE(Function_GetBuiltinInfo(id, &name, &fn, &argc));
  RValue args[] = {RValue(1.0), RValue(0.0), RValue(-1.0)};
  RValue result;
  fn(&result, self, self, 3, args);
  EXPECT_EQ(args[2].Kind(), uint32_t(VALUE_REAL));
  EXPECT_EQ(args[2].real, double(self->m_id));
}

TEST_F(MotionBuiltins, PositionChangeRunsBothObjectsEvents) {
  CInstance* a = Mover(0, 0);
  CInstance* b = Mover(8, 8);
  Mover(100, 100);
  Log().clear();
  Instance_PositionChange(10, 10, kTarget, true);
  const std::string ida = std::to_string(a->m_id), idb = std::to_string(b->m_id);
  EXPECT_EQ(Log(), (std::vector<std::string>{ida + ":destroy", ida + ":cleanup", ida + ":pre-create",
                                             ida + ":create", idb + ":destroy", idb + ":cleanup",
                                             idb + ":pre-create", idb + ":create"}));
  // Already the object: nothing runs.
  Log().clear();
  Instance_ChangeObject(a, kTarget, true);
  EXPECT_TRUE(Log().empty());
  // After the destroy event ran, a change with events skips destroy and clean-up.
  CInstance* c = Mover(300, 300);
  c->m_instanceFlags |= INSTANCE_DESTROY_DONE;
  Instance_ChangeObject(c, kTarget, true);
  const std::string idc = std::to_string(c->m_id);
  EXPECT_EQ(Log(), (std::vector<std::string>{idc + ":pre-create", idc + ":create"}));
}

TEST_F(MotionBuiltins, TheStepAppliesFrictionAndGravityBeforeMoving) {
  CInstance* self = Mover(100, 100);
  self->SetDirection(0.0f);
  self->SetSpeed(2.0f);
  self->m_friction = 0.5f;
  self->m_gravity = 1.0f;
  Run_Update();
  EXPECT_FLOAT_EQ(self->m_x, 101.5f);
  EXPECT_FLOAT_EQ(self->m_y, 101.0f);
  EXPECT_FLOAT_EQ(self->m_xprevious, 100.0f);
}

TEST_F(MotionBuiltins, TheStepFollowsAPathToItsEnd) {
  int32_t index = Path_Add();
  CPath* path = Path_Find(index);
  path->SetClosed(false);
  path->AddPoint(0, 0, 100);
  path->AddPoint(100, 0, 100);
  CInstance* self = Mover(50, 50);
  Path_StartInstance(self, index, 25.0f, 1.0f, 0.0f, true, PATH_END_STOP);
  Log().clear();
  for (int step = 1; step <= 4; ++step) {
    Run_Update();
    EXPECT_FLOAT_EQ(self->m_x, 50.0f + 25.0f * float(step));
    EXPECT_EQ(self->m_y, 50.0f);
  }
  EXPECT_EQ(Log(), std::vector<std::string>{std::to_string(self->m_id) + ":path end"});
  EXPECT_EQ(self->PathState().pathIndex, -1);
  Run_Update();
  EXPECT_FLOAT_EQ(self->m_x, 150.0f);
}

} // namespace
