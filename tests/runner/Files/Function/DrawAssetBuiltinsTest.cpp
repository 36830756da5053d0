// The sprite, surface and text drawing built-ins as scripts call them, read back from
// the GL device over the page of four flat-coloured frames: the instance's own frame
// for a negative one, refused kinds, the drawing instance kept around a draw, surfaces
// drawn and refused, tiling between rooms and the text state.
#include "Code/Conversions.h"
#include "Code/Exception.h"
#include "Function/Function_Init.h"
#include "Graphics/Surface.h"
#include "Graphics/TextDraw.h"
#include "Object/Instance.h"
#include "Sprite/Sprite.h"
#include "support/CallBuiltin.h"
#include "support/DrawReadback.h"
#include "support/SpriteData.h"

namespace {

using namespace headlessgl;
using namespace spritedata;
using testvalues::CallBuiltin;
using testvalues::CallBuiltinError;

class DrawAssetBuiltinsTest : public DrawReadback {
protected:
  void SetUp() override {
    DrawReadback::SetUp();
    Function_Init();
    m_data.Build({Sprite("spr_four", {0, 1, 2, 3}), Sprite("spr_other", {0, 1, 2, 3})});
    ASSERT_TRUE(m_data.Load()) << GameData_LastError();
    Collect();
    m_four = Sprite_FindByName("spr_four");
  }
  static double Real(const RValue& v) { return Value_GetReal(&v); }

  SpriteFile m_data;
  int32_t m_four = -1;
};

TEST_F(DrawAssetBuiltinsTest, ANegativeFrameFromAnInstanceIsItsImageIndex) {
  CInstance in(100);
  in.m_imageIndex = 2;
  CallBuiltin("draw_sprite", {m_four, -1, 10, 10}, &in);
  EXPECT_EQ(Pixel(13, 13), kBlue);
  // Not an instance: -1 goes to the sprite, which wraps it to the last frame.
  CallBuiltin("draw_sprite", {m_four, -1, 30, 10});
  EXPECT_EQ(Pixel(33, 13), kYellow);
  CallBuiltin("draw_sprite_stretched", {m_four, 1, 0, 30, 16, 4});
  EXPECT_EQ(Pixel(14, 31), kGreen);
  EXPECT_EQ(Pixel(14, 35), kBlack);
}

TEST_F(DrawAssetBuiltinsTest, BadSpritesAndRefusedKindsReportAndDrawNothing) {
  EXPECT_EQ(CallBuiltinError("draw_sprite", {99, 0, 0, 0}),
            "draw_sprite argument 1 invalid reference to (sprite) - requested 99 max is 2");
  Sprite_Get(m_four)->m_kind = SPRITE_KIND_SKELETAL;
  EXPECT_EQ(CallBuiltinError("draw_sprite_part", {m_four, 0, 0, 0, 8, 8, 0, 0}),
            "draw_sprite_part: not supported for skeleton based sprites");
  EXPECT_EQ(CallBuiltinError("draw_sprite_tiled_ext", {m_four, 0, 0, 0, 1, 1, 0, 1}), ""); // between rooms
  Sprite_Get(m_four)->m_kind = SPRITE_KIND_SVG;
  EXPECT_EQ(CallBuiltinError("draw_sprite_pos", {m_four, 0, 0, 0, 8, 0, 8, 8, 0, 8, 1}),
            "draw_sprite_pos: not supported for vector sprites");
  EXPECT_EQ(CallBuiltinError("draw_sprite_stretched", {m_four, 0, 0, 0, 8, 8}), ""); // vector is fine here
  EXPECT_EQ(VertexBuilder_Count(), 0);
  EXPECT_EQ(CallBuiltinError("draw_sprite_tiled", {-5, 0, 0, 0}), ""); // no room: not even the sprite is read
}

TEST_F(DrawAssetBuiltinsTest, TheDrawingInstanceIsSetForOneDrawAndPutBack) {
  CInstance in(100), outer(101);
  in.m_spriteIndex = m_four;
  g_DrawingInstance = &outer;
  CallBuiltin("draw_sprite_ext", {m_four, 0, 10, 10, 2, 2, 0, 0xFFFFFF, 1}, &in);
  EXPECT_EQ(Pixel(25, 25), kRed);
  EXPECT_EQ(g_DrawingInstance, &outer);
  // A call that fails on its arguments leaves it as it was.
  EXPECT_NE(CallBuiltinError("draw_sprite_ext", {m_four, 0, 10, 10, 1, 1, 0, 0xFFFFFF, RValue()}, &in), "");
  EXPECT_EQ(g_DrawingInstance, &outer);
  // draw_self adds the pending advance once and leaves no drawing instance behind.
  Clear();
  in.m_x = in.m_y = 40;
  in.m_imageIndex = 1;
  in.m_pendingFrameWrap = 1;
  CallBuiltin("draw_self", {}, &in);
  EXPECT_EQ(Pixel(43, 43), kBlue);
  CallBuiltin("draw_self", {}, &in);
  EXPECT_EQ(Pixel(43, 43), kGreen);
  EXPECT_EQ(g_DrawingInstance, nullptr);
  EXPECT_EQ(CallBuiltinError("draw_self", {}), "draw_self() can only be called from an instance\n");
}

TEST_F(DrawAssetBuiltinsTest, SurfacesDrawTheirContents) {
  int32_t id = Surface_Create(8, 8, -1, kTexFormatRGBA8);
  ASSERT_TRUE(Surface_SetTarget(id));
  CallBuiltin("draw_clear", {0x00FF00});
  ASSERT_TRUE(Surface_ResetTarget());
  RValue surface = Value_MakeRef(REFTYPE_SURFACE, id);
  CallBuiltin("draw_surface", {surface, 4, 4});
  EXPECT_EQ(Pixel(7, 7), kGreen);
  CallBuiltin("draw_surface_stretched", {surface, 20, 4, 0, 100});
  EXPECT_EQ(Pixel(22, 10), kBlack);
  CallBuiltin("draw_surface_ext", {surface, 30, 4, 2, 1, 0, 0xFFFFFF, 1});
  EXPECT_EQ(Pixel(45, 7), kGreen);
  EXPECT_EQ(CallBuiltinError("draw_surface", {Value_MakeRef(REFTYPE_SURFACE, 7), 0, 0}),
            "Trying to use non-existing surface.");
  EXPECT_EQ(CallBuiltinError("draw_surface_part", {7, 0, 0, 1, 1, 0, 0}), "Trying to use non-existing surface.");
}

TEST_F(DrawAssetBuiltinsTest, TextStateReadsBackAndTextDraws) {
  for (auto [set, got] : {std::pair{1, 1}, {2, 2}, {7, 0}, {-1, 0}}) {
    CallBuiltin("draw_set_halign", {set});
    CallBuiltin("draw_set_valign", {set});
    EXPECT_EQ(Real(CallBuiltin("draw_get_halign", {})), got);
    EXPECT_EQ(Real(CallBuiltin("draw_get_valign", {})), got);
  }
  CallBuiltin("draw_set_halign", {0});
  CallBuiltin("draw_set_valign", {0});
  CallBuiltin("draw_set_font", {-1});
  RValue font = CallBuiltin("draw_get_font", {});
  EXPECT_EQ(font.kind, VALUE_REF);
  EXPECT_EQ(Value_GetInt32(&font), -1);
  VertexBuilder_Flush();
  CallBuiltin("draw_text_ext_transformed_colour", {2, 2, "HM", -1, -1, 2, 2, 0, 255, 255, 255, 255, 1});
  EXPECT_GT(VertexBuilder_Count(), 0);
}

} // namespace
