// Run-time sprite editing of sprites whose frames sit on the game data's texture
// pages: duplicates and merges read the frames back from the GPU, and the copies draw
// like their source (read-back).
#include "Platform/MemoryManager.h"
#include "Sprite/Bitmap.h"
#include "Sprite/Sprite.h"
#include "support/DrawReadback.h"
#include "support/SpriteData.h"

namespace {

using namespace headlessgl;
using namespace spritedata;

class SpriteEditDrawTest : public DrawReadback {
protected:
  void SetUp() override {
    DrawReadback::SetUp();
    m_data.Build({Sprite("spr_four", {0, 1, 2, 3})});
    ASSERT_TRUE(m_data.Load()) << GameData_LastError();
    Collect();
  }
  SpriteFile m_data;
};

// Bitmaps keep blue in the low byte; the read-back colours keep red there.
uint32_t AsBitmapPixel(uint32_t rgba) {
  return (rgba & 0xFF00FF00u) | (rgba & 0xFFu) << 16 | (rgba >> 16 & 0xFFu);
}

TEST_F(SpriteEditDrawTest, DuplicateOfGameDataOwnsItsFramesAndDrawsAlike) {
  int32_t source = Sprite_FindByName("spr_four");
  int32_t index = Sprite_Duplicate(source);
  ASSERT_GE(index, 0);
  CSprite* copy = Sprite_Get(index);
  EXPECT_TRUE(copy->m_ownsFrames);
  ASSERT_EQ(copy->m_bitmapCount, 4);
  for (int32_t f = 0; f < 4; ++f) {
    SCOPED_TRACE(f);
    EXPECT_EQ(copy->m_bitmaps[f]->width, 8);
    EXPECT_EQ(copy->m_bitmaps[f]->pixels[3 * 8 + 3], AsBitmapPixel(kFrameColours[f]));
    Clear();
    copy->Draw(float(f), 10, 10, 1, 1, 0, 0xFFFFFF, 1);
    EXPECT_EQ(Pixel(13, 13), kFrameColours[f]);
  }
  EXPECT_EQ(copy->m_runtimeMaskCount, 4) << "masks of its own frames";

  // A merge reads the game data's frames back too.
  CSprite* into = Sprite_Get(Sprite_AddEmpty(nullptr));
  into->Merge(Sprite_Get(source));
  ASSERT_EQ(into->m_frameCount, 4);
  EXPECT_EQ(into->m_bitmaps[2]->pixels[0], AsBitmapPixel(kFrameColours[2]));
  Clear();
  into->Draw(3, 10, 10, 1, 1, 0, 0xFFFFFF, 1);
  EXPECT_EQ(Pixel(13, 13), kFrameColours[3]);
}

} // namespace
