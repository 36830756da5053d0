// Sprite drawing read back from the GL device, over sprites the data writer made on the
// page of four flat-coloured frames: frame choice and wrapping (also for frames that are
// not numbers), culling against the view, each form of the draw family, and the
// failures each form reports.
#include <cmath>

#include "Code/Exception.h"
#include "Function/Function_Init.h"
#include "Object/Instance.h"
#include "Platform/MemoryManager.h"
#include "Sprite/Bitmap.h"
#include "support/CallBuiltin.h"
#include "Graphics/DrawColour.h"
#include "Sprite/Sprite.h"
#include "support/DrawReadback.h"
#include "support/SpriteData.h"

namespace {

using namespace headlessgl;
using namespace spritedata;

class SpriteDrawTest : public DrawReadback {
protected:
  void SetUp() override {
    DrawReadback::SetUp();
    SpriteDef plain = Sprite("spr_four", {0, 1, 2, 3}), missing = Sprite("spr_missing", {-1}),
              nine = Sprite("spr_nine", {0}), centred = Sprite("spr_centred", {0, 1, 2, 3}, 4, 4);
    nine.nineSlice = NineSliceDef{};
    m_data.Build({plain, missing, nine, centred});
    ASSERT_TRUE(m_data.Load()) << GameData_LastError();
    Collect();
  }
  static CSprite* Get(const char* name) { return Sprite_Get(Sprite_FindByName(name)); }

  SpriteFile m_data;
};

TEST_F(SpriteDrawTest, FramesWrapAndFramesThatAreNoNumbersDrawTheFirst) {
  struct Case {
    float frame;
    uint32_t colour;
  } cases[] = {{0, kRed}, {-1, kYellow}, {5.7f, kGreen}, {-4.5f, kYellow}, {NAN, kRed}, {INFINITY, kRed}, {-INFINITY, kRed}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frame);
    Clear();
    Get("spr_four")->Draw(c.frame, 10, 10, 1, 1, 0, 0xFFFFFF, 1);
    EXPECT_EQ(Pixel(13, 13), c.colour);
  }
}

TEST_F(SpriteDrawTest, SpritesWhollyOutsideTheViewAddNoVertex) {
  CSprite* s = Get("spr_four");
  // The vertices one draw adds.
  auto added = [](auto draw) {
    VertexBuilder_Flush();
    draw();
    return VertexBuilder_Count();
  };
  auto outside = [&] { s->Draw(0, -30, 10, 1, 1, 0, 0xFFFFFF, 1); }; // radius 12
  auto simpleOutside = [&] { s->DrawSimple(0, 10, 80); };
  auto generalOutside = [&] { s->DrawGeneral(0, 0, 0, 8, 8, 100, 10, 1, 1, 0, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 1); };
  EXPECT_EQ(added(outside), 0);
  EXPECT_EQ(added(simpleOutside), 0);
  EXPECT_EQ(added(generalOutside), 0);
  EXPECT_EQ(added([&] { s->Draw(0, -30, 10, 3, 3, 0, 0xFFFFFF, 1); }), 6); // radius 36 reaches in
  g_SpriteCullOff = true;
  EXPECT_EQ(added(outside), 6);
  EXPECT_EQ(added(simpleOutside), 6);
  EXPECT_EQ(added(generalOutside), 6);
}

TEST_F(SpriteDrawTest, EachFormDrawsItsFrameWhereItBelongs) {
  struct Case {
    const char* form;
    void (*draw)(CSprite* four, CSprite* centred);
    int32_t x, y;
    uint32_t colour;
    int32_t outX, outY;
  } cases[] = {
      {"origin, scale and a quarter turn", [](CSprite*, CSprite* c) { c->Draw(1, 30, 30, 2, 2, 90, 0xFFFFFF, 1); },
       37, 23, kGreen, 38, 23},
      {"simple at the origin", [](CSprite*, CSprite* c) { c->DrawSimple(2, 10, 10); }, 6, 6, kBlue, 5, 6},
      {"general from its part", [](CSprite* f, CSprite*) {
         f->DrawGeneral(3, 2, 2, 4, 4, 20, 20, 2, 2, 0, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 1);
       }, 27, 27, kYellow, 28, 27},
      {"part", [](CSprite* f, CSprite*) { f->DrawPart(1, 0, 0, 4, 8, 40, 0, 1, 1, 0xFFFFFF, 1); }, 43, 7, kGreen, 44, 7},
      {"four corners", [](CSprite* f, CSprite*) { f->DrawPos(2, 0, 30, 20, 30, 20, 40, 0, 40, 0xFFFFFF, 1); },
       19, 39, kBlue, 20, 39},
      {"stretched", [](CSprite* f, CSprite*) { f->DrawStretched(0, 40, 30, 16, 4, 0xFFFFFF, 1); }, 55, 33, kRed, 55, 34},
      {"tiled across", [](CSprite* f, CSprite*) { f->DrawTiled(3, 5, 40, 1, 1, true, false, 0, 0, 64, 48, 0xFFFFFF, 1); },
       60, 47, kYellow, 60, 39},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.form);
    Clear();
    c.draw(Get("spr_four"), Get("spr_centred"));
    EXPECT_EQ(Pixel(c.x, c.y), c.colour);
    EXPECT_EQ(Pixel(c.outX, c.outY), kBlack);
  }
}

TEST_F(SpriteDrawTest, FailuresPrintTheirMessagesAndDrawNothing) {
  Get("spr_missing")->Draw(0, 10, 10, 1, 1, 0, 0xFFFFFF, 1);
  EXPECT_TRUE(Printed("Error: Texture page for spr_missing is not loaded\n"));
  // A page that cannot be fetched.
  auto* entry = reinterpret_cast<TexturePageEntry*>(Get("spr_four")->GetTexturePageEntry(1));
  entry->texture = 999;
  Get("spr_four")->Draw(1, 10, 10, 1, 1, 0, 0xFFFFFF, 1);
  Get("spr_four")->DrawPart(1, 0, 0, 8, 8, 10, 10, 1, 1, 0xFFFFFF, 1);
  EXPECT_TRUE(Printed("Error attempting to draw sprite spr_four\n"));
  EXPECT_TRUE(Printed("Error attempting to draw sprite (12) spr_four\n"));
  EXPECT_EQ(VertexBuilder_Count(), 0);
  // Stretched to nothing: nothing, and no message.
  size_t lines = Lines().size();
  Get("spr_four")->DrawStretched(0, 10, 10, 0, 8, 0xFFFFFF, 1);
  EXPECT_EQ(Lines().size(), lines);
  EXPECT_EQ(VertexBuilder_Count(), 0);
}

TEST_F(SpriteDrawTest, NineSliceSpritesRefuseThePartialForms) {
  CSprite* nine = Get("spr_nine");
  for (auto draw : {+[](CSprite* s) { s->DrawPart(0, 0, 0, 4, 4, 0, 0, 1, 1, 0xFFFFFF, 1); },
                    +[](CSprite* s) { s->DrawGeneral(0, 0, 0, 4, 4, 9, 9, 1, 1, 0, 0, 0, 0, 0, 1); },
                    +[](CSprite* s) { s->DrawPos(0, 0, 0, 4, 0, 4, 4, 0, 4, 0xFFFFFF, 1); },
                    +[](CSprite* s) { s->DrawTiled(0, 0, 0, 1, 1, true, true, 0, 0, 64, 48, 0xFFFFFF, 1); }}) {
    try {
      draw(nine);
      ADD_FAILURE() << "no error";
    } catch (const KXRILException& e) {
      EXPECT_STREQ(e.Message(), "This function can't be used to draw sprites that have nine-slice drawing enabled");
    }
  }
  nine->Draw(0, 10, 10, 1, 1, 0, 0xFFFFFF, 1); // the slices, all stretched
  EXPECT_EQ(VertexBuilder_Count(), 54);
}

TEST_F(SpriteDrawTest, InstancesDrawTheirImageWithTheirTransformAndBlend) {
  CInstance in(100);
  in.m_x = 20, in.m_y = 20;
  in.m_imageIndex = 6.9f; // frame 2, whole frames for the simple form too
  in.m_imageXScale = 2;
  in.m_imageBlend = 0x00FF00; // blue x green: nothing
  Get("spr_centred")->DrawForInstance(&in);
  EXPECT_EQ(VertexBuilder_Count(), 6); // drawn, in a colour that leaves nothing
  EXPECT_EQ(Pixel(26, 22), kBlack);
  in.m_imageBlend = 0xFFFFFF;
  in.m_imageIndex = -1.5f; // truncated to -1: the last frame
  Clear();
  Get("spr_centred")->DrawSimpleForInstance(&in);
  EXPECT_EQ(Pixel(16, 16), kYellow);
  EXPECT_EQ(Pixel(24, 16), kBlack); // unscaled
}

// A sprite of frame bitmaps gets a texture and a whole-bitmap entry per frame once the
// device exists; game-data sprites keep their entries.
TEST_F(SpriteDrawTest, BitmapFramesBecomeTexturesAndEntries) {
  CSprite* made = Sprite_Get(Sprite_AddEmpty("spr_made"));
  made->m_width = made->m_height = 4;
  made->m_frameCount = made->m_bitmapCount = 2;
  made->m_bitmaps = static_cast<CBitmap32**>(MEM_ALLOC(2 * sizeof(CBitmap32*)));
  made->m_bitmaps[0] = new CBitmap32(4, 4, 0x0000FF); // red
  made->m_bitmaps[1] = new CBitmap32(4, 4, 0xFF0000); // blue
  const TexturePageEntry* before = reinterpret_cast<TexturePageEntry*>(Get("spr_four")->GetTexturePageEntry(0));
  Sprite_InitTextures();
  EXPECT_EQ(reinterpret_cast<TexturePageEntry*>(Get("spr_four")->GetTexturePageEntry(0)), before);
  ASSERT_TRUE(made->m_ownsFrames);
  intptr_t entry = made->GetTexturePageEntry(1);
  EXPECT_EQ(TexturePageEntry_FromValue(entry), reinterpret_cast<TexturePageEntry*>(entry));
  made->Draw(0, 10, 10, 1, 1, 0, 0xFFFFFF, 1);
  made->Draw(1, 20, 10, 1, 1, 0, 0xFFFFFF, 1);
  EXPECT_EQ((std::vector<uint32_t>{Pixel(13, 13), Pixel(14, 13), Pixel(23, 13)}),
            (std::vector<uint32_t>{kRed, kBlack, kBlue}));
  float bounds[4];
  made->GetFrameBounds(1, bounds);
  EXPECT_EQ((std::vector<float>(bounds, bounds + 4)), (std::vector<float>{0, 0, 4, 4}));
}

TEST_F(SpriteDrawTest, SphereIsVisibleTestsTheViewWithoutTheWorldTransform) {
  Function_Init();
  using testvalues::CallBuiltin;
  using testvalues::Num;
  auto visible = [](double x, double radius) {
    RValue v = CallBuiltin("sphere_is_visible", {Num(x), Num(10), Num(0), Num(radius)});
    EXPECT_EQ(v.Kind(), VALUE_BOOL);
    return v.real != 0.0;
  };
  EXPECT_TRUE(visible(10, 1));
  EXPECT_FALSE(visible(-10, 5));
  EXPECT_TRUE(visible(-10, 12));
}

} // namespace
