// The per-frame drawing entry points read back from the GL device: draw_self's frame
// carry and its refusal of structs, the negative-frame rule of the sprite draws, the
// drawing instance each leaves behind, and colour packing.
#include <functional>
#include <string>

#include "Code/Exception.h"
#include "Graphics/DrawFastPaths.h"
#include "Object/Instance.h"
#include "Sprite/Sprite.h"
#include "support/DrawReadback.h"
#include "support/SpriteData.h"

namespace {

using namespace headlessgl;
using namespace spritedata;

class DrawFastPathsTest : public DrawReadback {
protected:
  void SetUp() override {
    DrawReadback::SetUp();
    m_data.Build({Sprite("spr_four", {0, 1, 2, 3}), Sprite("spr_other", {2})});
    ASSERT_TRUE(m_data.Load()) << GameData_LastError();
    m_four = Sprite_FindByName("spr_four");
    m_in.m_spriteIndex = m_four;
    m_in.m_x = m_in.m_y = 10;
  }
  // The message a call raises; empty when it raises none.
  template <typename F> static std::string Raised(F call) {
    try {
      call();
    } catch (const KXRILException& e) {
      return e.Message();
    }
    return "";
  }

  SpriteFile m_data;
  int32_t m_four = -1;
  CInstance m_in{100};
};

TEST_F(DrawFastPathsTest, DrawSelfDrawsTheCarriedFrameOnceAndRefusesStructs) {
  m_in.m_imageIndex = 1.5f;
  m_in.m_pendingFrameWrap = 8.0f; // wrapped from 9.5: drawn as 9.5 (frame 1), then 1.5
  Draw_Self(&m_in);
  EXPECT_EQ(Pixel(13, 13), kGreen);
  EXPECT_EQ(m_in.m_pendingFrameWrap, 0.0f);
  EXPECT_EQ(g_DrawingInstance, nullptr);

  KXObjectBase plain; // a struct calling it as a method
  Clear();
  EXPECT_EQ(Raised([&] { Draw_Self(&plain); }), "draw_self() can only be called from an instance\n");
  m_in.m_spriteIndex = -1;
  EXPECT_EQ(Raised([&] { Draw_Self(&m_in); }), "");
  EXPECT_EQ(Pixel(13, 13), kBlack);
}

TEST_F(DrawFastPathsTest, NegativeFramesNeedAnInstanceAndMissingSpritesAreReported) {
  KXObjectBase plain;
  m_in.m_imageIndex = 2;
  Draw_SpriteExt(&m_in, m_four, -1, 20, 20, 1, 1, 0, 0x12FFFFFF, 1); // colour's top byte dropped
  EXPECT_EQ(Pixel(23, 23), kBlue);
  struct Case {
    std::function<void()> call;
    const char* message;
  } cases[] = {
      {[&] { Draw_SpriteExt(&plain, m_four, -1, 0, 0, 1, 1, 0, 0xFFFFFF, 1); },
       "draw_sprite_ext() can only be called with a negative index from an instance\n"},
      {[&] { Draw_Sprite(&plain, m_four, -1, 0, 0); },
       "draw_sprite() can only be called with a negative index from an instance\n"},
      {[&] { Draw_SpritePart(&plain, m_four, -0.5f, 0, 0, 4, 4, 0, 0); },
       "draw_sprite_part() can only be called with a negative index from an instance\n"},
      {[&] { Draw_Sprite(&m_in, 77, 0, 0, 0); }, "Unable to render sprite 77\n"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Raised(c.call), c.message);
}

TEST_F(DrawFastPathsTest, DrawSpriteExtSetsTheDrawingInstanceOnlyForItsOwnSpriteAndRestoresIt) {
  CInstance earlier(101);
  g_DrawingInstance = &earlier;
  Draw_SpriteExt(&m_in, Sprite_FindByName("spr_other"), 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1);
  EXPECT_EQ(g_DrawingInstance, &earlier);
  g_DrawingInstance = nullptr;
}

TEST_F(DrawFastPathsTest, ColoursPackWithoutClamping) {
  EXPECT_EQ(Colour_MakeRGB(300, 0, 0), 300);
  EXPECT_EQ(Colour_GetRed(300), 44);
  EXPECT_EQ(Colour_GetGreen(300), 1);
  EXPECT_EQ(Colour_GetBlue(0x123456), 0x12);
}

} // namespace
