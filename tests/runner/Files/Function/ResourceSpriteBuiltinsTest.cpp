// The sprite query and setting built-ins: checked and unchecked reads, origin and box
// settings, collision settings and their errors, playback speed, and the instance boxes
// they mark stale (only of instances colliding with the changed sprite).
#include <string>

#include "Code/Conversions.h"
#include "Debug/Console.h"
#include "Function/Function_Init.h"
#include "Object/CollisionLists.h"
#include "Sprite/Sprite.h"
#include "support/CallBuiltin.h"
#include "support/TestValues.h"

#include "../Object/ObjectFixture.h"

namespace {
using namespace objtest;
using testvalues::CallBuiltin;
using testvalues::CallBuiltinError;
using testvalues::Num;
using testvalues::Ref;
using testvalues::Undefined;

std::vector<std::string> g_lines;

class ResourceSpriteBuiltinsTest : public ObjectFixture {
protected:
  void SetUp() override {
    ObjectFixture::SetUp();
    Function_Init();
    g_lines.clear();
    Console_SetHook([](const char* text) { g_lines.push_back(text); });
    ObjectDef solid = Obj("obj_solid");
    solid.solid = true;
    ASSERT_TRUE(Load({solid}));
    m_sprite = MakeSprite(16, 8, 2, 3, 4);
    m_other = MakeSprite(4, 4, 0, 0);
  }
  static double Real(const char* name, std::vector<RValue> args) {
    RValue v = CallBuiltin(name, std::move(args));
    return Value_GetReal(&v);
  }
  int32_t m_sprite = -1, m_other = -1;
};

TEST_F(ResourceSpriteBuiltinsTest, QueriesAnswerForMissingSpritesOrRaise) {
  EXPECT_EQ(Real("sprite_get_number", {Num(m_sprite)}), 4);
  EXPECT_EQ(Real("sprite_get_width", {Ref(REFTYPE_SPRITE, m_sprite)}), 16);
  EXPECT_EQ(Real("sprite_get_yoffset", {Num(m_sprite)}), 3);
  EXPECT_EQ(Real("sprite_get_bbox_right", {Num(m_sprite)}), 15);
  EXPECT_EQ(Real("sprite_get_number", {Num(100000)}), -1);
  EXPECT_EQ(Real("sprite_get_width", {Num(100000)}), -1);
  EXPECT_EQ(CallBuiltinError("sprite_get_height", {Num(100000)}),
            "sprite_get_height argument 1 invalid reference to (sprite) - requested 100000 max is 2");
  Sprite_Delete(m_other);
  RValue name = CallBuiltin("sprite_get_name", {Num(m_other)});
  EXPECT_STREQ(Value_CStringOrEmpty(&name), "<undefined>");
  EXPECT_EQ(CallBuiltinError("sprite_get_xoffset", {Num(m_other)}),
            "sprite_get_xoffset argument 1 invalid reference to (sprite) - requested 1 max is 2");
  EXPECT_EQ(Real("sprite_exists", {Undefined()}), 0);
  EXPECT_EQ(Real("sprite_exists", {Ref(REFTYPE_ROOM, m_sprite)}), 0);
  EXPECT_EQ(Real("sprite_exists", {Num(m_sprite)}), 1);
  EXPECT_EQ(Real("sprite_get_tpe", {Num(m_sprite), Num(0)}), 0);
  EXPECT_EQ(CallBuiltinError("sprite_get_tpe", {Num(m_sprite), testvalues::Str("x")}),
            "sprite_get_tpe argument 1 should be a Real!");
}

TEST_F(ResourceSpriteBuiltinsTest, SettersMarkOnlyInstancesCollidingWithTheSprite) {
  CInstance* wearer = MakeWithSprite(0, 10, 10, m_sprite);
  CInstance* masked = MakeWithSprite(0, 10, 10, m_sprite);
  masked->m_maskIndex = m_other; // collides with another sprite
  CInstance* maskedWithIt = MakeWithSprite(0, 10, 10, m_other);
  maskedWithIt->m_maskIndex = m_sprite;
  for (CInstance* i : {wearer, masked, maskedWithIt}) {
    i->UpdateBoundingBox();
    i->m_instanceFlags &= ~uint32_t(INSTANCE_BBOX_DIRTY);
  }
  CallBuiltin("sprite_set_offset", {Num(m_sprite), Num(8), Num(4)});
  const CSprite* s = Sprite_Get(m_sprite);
  EXPECT_EQ(s->m_originX, 8);
  EXPECT_EQ(s->m_cullRadius, 9); // corner (0, 0): sqrt(64 + 16) rounded up
  EXPECT_TRUE(wearer->m_instanceFlags & INSTANCE_BBOX_DIRTY);
  EXPECT_TRUE(maskedWithIt->m_instanceFlags & INSTANCE_BBOX_DIRTY);
  EXPECT_FALSE(masked->m_instanceFlags & INSTANCE_BBOX_DIRTY);
  EXPECT_EQ(g_MovedList.head, maskedWithIt); // relinked at the head, in list order

  // An automatic box ignores sprite_set_bbox but the boxes are still marked.
  wearer->m_instanceFlags &= ~uint32_t(INSTANCE_BBOX_DIRTY);
  CallBuiltin("sprite_set_bbox", {Num(m_sprite), Num(1), Num(1), Num(5), Num(5)});
  EXPECT_EQ(s->m_bboxRight, 15);
  EXPECT_TRUE(wearer->m_instanceFlags & INSTANCE_BBOX_DIRTY);
  CallBuiltin("sprite_set_bbox_mode", {Num(m_sprite), Num(3)});
  EXPECT_EQ(s->m_bboxMode, 0);
  CallBuiltin("sprite_set_bbox_mode", {Num(m_sprite), Num(2)});
  CallBuiltin("sprite_set_bbox", {Num(m_sprite), Num(1), Num(1), Num(5), Num(5)});
  EXPECT_EQ(s->m_bboxMode, 2);
  EXPECT_EQ(s->m_bboxRight, 5);
}

TEST_F(ResourceSpriteBuiltinsTest, CollisionMaskOrdersTheBoxAndChecksTheKind) {
  CallBuiltin("sprite_collision_mask",
              {Num(m_sprite), Num(0), Num(2), Num(10), Num(6), Num(2), Num(1), Num(1), Num(999)});
  const CSprite* s = Sprite_Get(m_sprite);
  EXPECT_EQ(s->m_bboxLeft, 2);
  EXPECT_EQ(s->m_bboxRight, 10);
  EXPECT_EQ(s->m_bboxTop, 1);
  EXPECT_EQ(s->m_bboxBottom, 6);
  EXPECT_EQ(s->m_collisionKind, SPRITE_COLLISION_RECTANGLE);
  EXPECT_EQ(CallBuiltinError("sprite_collision_mask",
                             {Num(m_sprite), Num(0), Num(2), Num(0), Num(0), Num(1), Num(1), Num(4), Num(0)}),
            "sprite_collision_mask: kind cannot be bboxkind_spine for bitmap sprites");
  Sprite_Get(m_other)->m_kind = SPRITE_KIND_SKELETAL;
  EXPECT_EQ(CallBuiltinError("sprite_collision_mask",
                             {Num(m_other), Num(0), Num(0), Num(0), Num(0), Num(1), Num(1), Num(1), Num(0)}),
            "sprite_collision_mask: bboxmode must be bboxmode_fullimage or bboxmode_manual for Spine sprites");
  EXPECT_EQ(CallBuiltinError("sprite_collision_mask",
                             {Num(m_other), Num(0), Num(1), Num(0), Num(0), Num(1), Num(1), Num(0), Num(0)}),
            "sprite_collision_mask: kind must be bboxkind_rectangular or bboxkind_spine for Spine sprites");
  CallBuiltin("sprite_collision_mask", {Num(m_other), Num(0), Num(1), Num(0), Num(0), Num(1), Num(1), Num(4), Num(0)});
  EXPECT_EQ(Sprite_Get(m_other)->m_collisionKind, SPRITE_COLLISION_SKELETON);
  EXPECT_EQ(CallBuiltinError("sprite_set_bbox_mode", {Num(m_other), Num(0)}),
            "sprite_set_bbox_mode: bboxmode_automatic cannot be set on Spine sprites (except via the IDE)");
  Sprite_Get(m_other)->m_kind = SPRITE_KIND_SVG;
  EXPECT_EQ(CallBuiltinError("sprite_collision_mask",
                             {Num(m_other), Num(0), Num(1), Num(0), Num(0), Num(1), Num(1), Num(1), Num(0)}),
            "sprite_collision_mask: not supported for this sprite type");
}

TEST_F(ResourceSpriteBuiltinsTest, SpeedIsStoredAndMissingSpritesRaise) {
  CallBuiltin("sprite_set_speed", {Num(m_sprite), Num(12.5), Num(1)});
  EXPECT_EQ(Real("sprite_get_speed", {Num(m_sprite)}), 12.5);
  EXPECT_EQ(Real("sprite_get_speed_type", {Num(m_sprite)}), 1);
  EXPECT_EQ(CallBuiltinError("sprite_set_speed", {Num(-7), Num(1), Num(1)}),
            "sprite_set_speed argument 1 invalid reference to (sprite) - requested -7 max is 2");
}

} // namespace
