// The sprite built-ins: checked and unchecked reads, origin and box settings,
// collision settings and their errors, playback speed, the instance boxes they mark
// stale (only of instances colliding with the changed sprite); creation, copying and
// deletion checks, and frames and strips saved as PNG files in the save area.
#include <optional>
#include <string>

#include "Code/Conversions.h"
#include "Debug/Console.h"
#include "Function/Function_Init.h"
#include "Object/CollisionLists.h"
#include "Platform/MemoryManager.h"
#include "Sequence/Sequence.h"
#include "Sprite/Bitmap.h"
#include "Sprite/ImageCodecs.h"
#include "Sprite/Sprite.h"
#include "support/CallBuiltin.h"
#include "support/TempPlaces.h"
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

// Masks are laid out over the box they were built for: a box change that would make
// the precise tests read past them is refused until the masks can be rebuilt.
TEST_F(ResourceSpriteBuiltinsTest, ASpriteWithMasksKeepsItsBox) {
  CSprite* s = Sprite_Get(m_sprite);
  CallBuiltin("sprite_set_bbox_mode", {Num(m_sprite), Num(2)});
  CallBuiltin("sprite_set_bbox", {Num(m_sprite), Num(0), Num(0), Num(3), Num(3)});
  std::vector<uint8_t> pixels(size_t(s->m_width * s->m_height), 1);
  s->AddMask(pixels.data());
  CallBuiltin("sprite_set_bbox", {Num(m_sprite), Num(0), Num(0), Num(15), Num(7)});
  EXPECT_EQ(s->m_bboxRight, 3);
  EXPECT_EQ(s->m_bboxBottom, 3);
  CallBuiltin("sprite_set_bbox_mode", {Num(m_sprite), Num(1)});
  EXPECT_EQ(s->m_bboxRight, 3) << "a full-image box would outgrow the mask too";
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
  // A driving sequence's timing is the one read, and a setting reaches it too.
  CSequence sequence;
  sequence.m_playbackSpeed = 60;
  Sprite_Get(m_sprite)->m_sequence = &sequence;
  EXPECT_EQ(Real("sprite_get_speed", {Num(m_sprite)}), 60);
  CallBuiltin("sprite_set_speed", {Num(m_sprite), Num(15), Num(0)});
  EXPECT_EQ(sequence.m_playbackSpeed, 15);
  EXPECT_EQ(Real("sprite_get_speed_type", {Num(m_sprite)}), 0);
  Sprite_Get(m_sprite)->m_sequence = nullptr; // the sequence table would own it
}

// Sprite files and copies. The two fixture sprites stand for the game data's.
class ResourceSpriteFileBuiltinsTest : public ResourceSpriteBuiltinsTest {
protected:
  void SetUp() override {
    ResourceSpriteBuiltinsTest::SetUp();
    m_places.emplace(); // after the runtime's reset, which forgets the places
    Sprite_SetGameDataCount(2);
  }
  void TearDown() override {
    m_places.reset();
    ResourceSpriteBuiltinsTest::TearDown();
  }
  // A run-time sprite of w x h with one frame bitmap per colour (red in the low byte).
  static int32_t WithBitmaps(int32_t w, int32_t h, std::vector<uint32_t> colours) {
    int32_t index = MakeSprite(w, h, 0, 0, int32_t(colours.size()));
    CSprite* s = Sprite_Get(index);
    s->m_bitmaps = static_cast<CBitmap32**>(MEM_ALLOC(sizeof(CBitmap32*) * colours.size()));
    for (size_t i = 0; i < colours.size(); ++i)
      s->m_bitmaps[i] = new CBitmap32(w, h, colours[i]);
    s->m_bitmapCount = int32_t(colours.size());
    return index;
  }
  std::optional<testplaces::TempPlaces> m_places;
};

TEST_F(ResourceSpriteFileBuiltinsTest, SaveStripWritesTheFramesSideBySide) {
  int32_t sprite = WithBitmaps(16, 16, {0x0000FF, 0x00FF00, 0xFF0000});
  CallBuiltin("sprite_save_strip", {Num(sprite), testvalues::Str("strips/strip.png")});
  std::string png = testplaces::TempPlaces::Read(m_places->saveArea + "strips/strip.png");
  ASSERT_FALSE(png.empty());
  int32_t w = 0, h = 0;
  const uint8_t* rgba = PNG_Decode(reinterpret_cast<const uint8_t*>(png.data()), uint32_t(png.size()), &w, &h, false);
  ASSERT_NE(rgba, nullptr);
  EXPECT_EQ(w, 48);
  EXPECT_EQ(h, 16);
  auto pixel = [&](int32_t x, int32_t y) {
    const uint8_t* p = rgba + (size_t(y) * size_t(w) + size_t(x)) * 4;
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
  };
  EXPECT_EQ(pixel(0, 0), 0xFF0000FFu);   // red
  EXPECT_EQ(pixel(20, 15), 0x00FF00FFu); // green
  EXPECT_EQ(pixel(47, 7), 0x0000FFFFu);  // blue
  PNG_ReleaseDecoded();

  // One frame: the sprite's size.
  CallBuiltin("sprite_save", {Num(sprite), Num(1), testvalues::Str("frame.png")});
  png = testplaces::TempPlaces::Read(m_places->saveArea + "frame.png");
  ASSERT_NE(PNG_Decode(reinterpret_cast<const uint8_t*>(png.data()), uint32_t(png.size()), &w, &h, false), nullptr);
  EXPECT_EQ(w, 16);
  PNG_ReleaseDecoded();

  // Names that climb out of the save area are not written outside it.
  CallBuiltin("sprite_save_strip", {Num(sprite), testvalues::Str("../../outside.png")});
  EXPECT_FALSE(testplaces::TempPlaces::Exists(m_places->Root() + "/data/outside.png"));
  EXPECT_FALSE(testplaces::TempPlaces::Exists(m_places->Root() + "/outside.png"));

  // Frames without bitmaps write nothing.
  CallBuiltin("sprite_save_strip", {Num(m_sprite), testvalues::Str("none.png")});
  EXPECT_FALSE(testplaces::TempPlaces::Exists(m_places->saveArea + "none.png"));
  EXPECT_EQ(g_lines.back(), "sprite_save_strip() failed - Missing bitmap data\n");
  CallBuiltin("sprite_save", {Num(m_sprite), Num(0), testvalues::Str("none.png")});
  EXPECT_EQ(g_lines.back(), "sprite_save() failed - no bitmap data available\n");
  EXPECT_FALSE(testplaces::TempPlaces::Exists(m_places->saveArea + "none.png"));
}

TEST_F(ResourceSpriteFileBuiltinsTest, AStripTooLargeForAnImageIsRefused) {
  int32_t sprite = MakeSprite(30000, 30000, 0, 0, 3000); // 90,000,000 x 30,000 pixels
  CallBuiltin("sprite_save_strip", {Num(sprite), testvalues::Str("huge.png")});
  EXPECT_EQ(g_lines.back(), "sprite_save_strip() failed - strip of 90000000 x 30000 pixels is too large\n");
  EXPECT_FALSE(testplaces::TempPlaces::Exists(m_places->saveArea + "huge.png"));
}

TEST_F(ResourceSpriteFileBuiltinsTest, CreationAndDeletionChecks) {
  int32_t before = Sprite_Count();
  RValue none = CallBuiltin("sprite_create_from_surface",
                            {Num(0), Num(0), Num(0), Num(0), Num(16), Num(0), Num(0), Num(0), Num(0)});
  EXPECT_EQ(Value_RefType(&none), REFTYPE_SPRITE);
  EXPECT_EQ(Value_RefIndex(&none), -1);
  EXPECT_EQ(Sprite_Count(), before);

  EXPECT_EQ(Real("sprite_delete", {Num(m_sprite)}), -1); // the game data's
  EXPECT_TRUE(Sprite_Exists(m_sprite));
  int32_t added = MakeSprite(4, 4, 0, 0);
  EXPECT_EQ(Real("sprite_delete", {Num(added)}), 1);
  EXPECT_FALSE(Sprite_Exists(added));

  EXPECT_EQ(CallBuiltinError("sprite_add_from_surface",
                             {Num(m_sprite), Num(0), Num(0), Num(0), Num(4), Num(4), Num(0), Num(0)}),
            "sprite_add_from_surface() requires the destination sprite to have been duplicated");
  // Loading and copying wait for the sprite module: they answer failure.
  RValue add = CallBuiltin("sprite_add", {testvalues::Str("missing.png"), Num(1), Num(0), Num(0), Num(0), Num(0)});
  EXPECT_EQ(Value_RefIndex(&add), -1);
  RValue replaced = CallBuiltin("sprite_replace",
                                {Num(m_sprite), testvalues::Str("missing.png"), Num(1), Num(0), Num(0), Num(0), Num(0)});
  EXPECT_EQ(Value_RefIndex(&replaced), 0);
}

TEST_F(ResourceSpriteFileBuiltinsTest, CopyingRefusesOtherKindsInItsOrder) {
  int32_t second = MakeSprite(4, 4, 0, 0);
  Sprite_Get(m_sprite)->m_kind = SPRITE_KIND_SKELETAL;
  Sprite_Get(second)->m_kind = SPRITE_KIND_SKELETAL;
  EXPECT_EQ(CallBuiltinError("sprite_merge", {Num(m_sprite), Num(second)}),
            "sprite_merge: not supported for skeleton based sprites - destination sprite is a skeleton sprite");
  Sprite_Get(second)->m_kind = SPRITE_KIND_SWF;
  EXPECT_EQ(CallBuiltinError("sprite_assign", {Num(m_sprite), Num(second)}),
            "sprite_assign: not supported for vector sprites - source sprite is a vector sprite");
  EXPECT_EQ(CallBuiltinError("sprite_duplicate", {Num(second)}), "sprite_duplicate: not supported for vector sprites");
  EXPECT_EQ(CallBuiltinError("sprite_duplicate", {Num(m_sprite)}),
            "sprite_duplicate: not supported for skeleton based sprites");
  EXPECT_EQ(CallBuiltinError("sprite_set_alpha_from_sprite", {Num(m_other), Num(second)}),
            "sprite_set_alpha_from_sprite: not supported with vector sprites - sprite to derive transparency from is a "
            "vector sprite");
  Sprite_Get(m_sprite)->m_kind = SPRITE_KIND_BITMAP;
  Sprite_Get(second)->m_kind = SPRITE_KIND_BITMAP;
  Sprite_Get(m_sprite)->m_fromGameData = true;
  EXPECT_EQ(CallBuiltinError("sprite_merge", {Num(m_sprite), Num(second)}),
            "sprite_merge() requires the destination sprite to have been either duplicated or loaded dynamically");
  EXPECT_EQ(CallBuiltinError("sprite_assign", {Num(m_sprite), Num(second)}), "");
  EXPECT_EQ(Sprite_Get(m_sprite)->m_width, 4) << "assigning copies the source";
}

} // namespace
