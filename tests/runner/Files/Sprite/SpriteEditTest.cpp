// Run-time sprite editing on sprites that own their frame bitmaps: the box and its
// mode, with the collision masks rebuilt over every new box (or the box kept where the
// masks cannot be rebuilt), and the copies, merges and alpha transfers between sprites.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Debug/Console.h"
#include "Graphics/TextureTable.h"
#include "Platform/MemoryManager.h"
#include "Runtime/Runtime.h"
#include "Sprite/Bitmap.h"
#include "Sprite/Sprite.h"
#include "support/TestValues.h"

#include "BitmapSprite.h"

namespace {

using spritetest::BitmapSprite;

std::vector<std::string> g_lines;

class SpriteEditTest : public ::testing::Test {
protected:
  void SetUp() override {
    Runtime_Reset();
    g_lines.clear();
    Console_SetHook([](const char* text) { g_lines.push_back(text); });
  }
  void TearDown() override {
    Console_SetHook(nullptr);
    Runtime_Reset();
  }
};

uint32_t Solid(int32_t, int32_t, int32_t) { return 255; }

TEST_F(SpriteEditTest, ManualBoxRebuildsTheMasksOverIt) {
  // Visible: columns 0..11 of a 16 x 4 frame.
  CSprite* s = BitmapSprite(16, 4, 2, [](int32_t, int32_t x, int32_t) { return x < 12 ? 255u : 0u; });
  s->SetBoundingBox(1, 1, 10, 2);
  EXPECT_EQ(s->m_bboxRight, 0.0f) << "an automatic box ignores a manual one";
  EXPECT_EQ(s->m_runtimeMaskCount, 0);

  s->SetBoundingBoxMode(2);
  s->SetBoundingBox(0, 1, 9, 2);
  // A 10-pixel box: two bytes a row; the padding bits take the visible pixels beyond
  // the box (columns 10 and 11), the rest stay clear.
  ASSERT_EQ(s->m_runtimeMaskCount, 2);
  EXPECT_EQ(s->m_runtimeMasks[1].size, 4);
  EXPECT_EQ(s->m_runtimeMasks[1].bits[0], 0xFF);
  EXPECT_EQ(s->m_runtimeMasks[1].bits[1], 0xF0);
  EXPECT_EQ(s->m_runtimeMasks[1].bits[3], 0xF0);

  // A box reaching past the frame takes nothing from beyond its edges.
  s->SetBoundingBox(-3, -1, 20, 5);
  ASSERT_EQ(s->m_runtimeMasks[0].size, 3 * 7);
  EXPECT_EQ(s->m_runtimeMasks[0].bits[0], 0) << "the row above the frame";
  EXPECT_EQ(s->m_runtimeMasks[0].bits[3], 0x1F) << "columns -3..-1 clear, 0..4 set";
  EXPECT_EQ(s->m_runtimeMasks[0].bits[4], 0xFE);
  EXPECT_EQ(s->m_runtimeMasks[0].bits[5], 0x00) << "columns 13.. never wrap into the next row";
  EXPECT_EQ(s->m_runtimeMasks[0].bits[3 * 6], 0) << "the row below the frame";
  EXPECT_TRUE(s->CollidePoint(SpritePose{0, {0, 0, 16, 4}, 0, 0, 1, 1, 0}, 11.5f, 3.5f));
  EXPECT_FALSE(s->CollidePoint(SpritePose{0, {0, 0, 16, 4}, 0, 0, 1, 1, 0}, 12.5f, 3.5f));

  // The same box again keeps the masks as they are.
  const uint8_t* before = s->m_runtimeMasks[0].bits;
  s->SetBoundingBox(-3, -1, 20, 5);
  EXPECT_EQ(s->m_runtimeMasks[0].bits, before);
}

TEST_F(SpriteEditTest, ModeChangesRecomputeTheBoxAndMasks) {
  CSprite* s = BitmapSprite(8, 8, 1, [](int32_t, int32_t x, int32_t y) { return x >= 2 && x < 5 && y == 3 ? 255u : 0u; });
  s->m_bboxMode = 2;
  s->SetBoundingBoxMode(0);
  EXPECT_EQ(s->m_bboxLeft, 2.0f);
  EXPECT_EQ(s->m_bboxRight, 4.0f);
  EXPECT_EQ(s->m_bboxTop, 3.0f);
  EXPECT_EQ(s->m_bboxBottom, 3.0f);
  ASSERT_EQ(s->m_runtimeMaskCount, 1);
  EXPECT_EQ(s->m_runtimeMasks[0].size, 1);
  EXPECT_EQ(s->m_runtimeMasks[0].bits[0], 0xE0);

  for (int32_t ignored : {3, -1, 0}) {
    s->SetBoundingBoxMode(ignored);
    EXPECT_EQ(s->m_bboxMode, 0) << ignored;
    EXPECT_EQ(s->m_bboxRight, 4.0f) << ignored;
  }
  s->SetBoundingBoxMode(1);
  EXPECT_EQ(s->m_bboxRight, 7.0f);
  EXPECT_EQ(s->m_runtimeMasks[0].size, 8);
  EXPECT_EQ(s->m_runtimeMasks[0].bits[3], 0x38);

  // Only precise, transparent sprites get masks: another kind is left without any.
  s->m_collisionKind = SPRITE_COLLISION_RECTANGLE;
  s->SetBoundingBoxMode(0);
  EXPECT_EQ(s->m_runtimeMaskCount, 0);
  EXPECT_EQ(CSprite::GetMaskData(s, 0), nullptr);
}

// Masks the sprite cannot rebuild pin its box: the game data's masks (its frames are
// not read back here) and masks of frames it keeps no bitmaps of.
TEST_F(SpriteEditTest, MasksThatCannotBeRebuiltKeepTheBox) {
  static const uint8_t kFileMask[4] = {0xFF, 0xFF, 0xFF, 0xFF}; // 4 x 4, one byte a row
  CSprite* gameData = Sprite_Get(Sprite_AddEmpty(nullptr));
  CSprite* loaded = BitmapSprite(16, 4, 1, Solid);
  loaded->SetBoundingBoxMode(2);
  loaded->SetBoundingBox(0, 0, 3, 3);
  // Its frames' pixels go, as for a sprite loaded in the background.
  delete loaded->m_bitmaps[0];
  MEM_FREE(loaded->m_bitmaps);
  loaded->m_bitmaps = nullptr;
  loaded->m_bitmapCount = 0;
  ASSERT_EQ(loaded->m_runtimeMaskCount, 1);
  gameData->m_width = 16, gameData->m_height = 4, gameData->m_frameCount = 1;
  gameData->m_bboxMode = 2, gameData->m_bboxRight = 3, gameData->m_bboxBottom = 3;
  gameData->m_fileMasks = kFileMask;
  gameData->m_fileMaskCount = 1;

  for (CSprite* s : {gameData, loaded}) {
    g_lines.clear();
    s->SetBoundingBox(0, 0, 15, 3);
    s->SetBoundingBoxMode(1);
    EXPECT_EQ(s->m_bboxRight, 3.0f);
    EXPECT_EQ(s->m_bboxMode, 2);
    EXPECT_EQ(s->MaskByteSize(), 4u);
    ASSERT_EQ(g_lines.size(), 2u);
    EXPECT_EQ(g_lines[0], "sprite_set_bbox: the box of a sprite whose collision masks cannot be rebuilt does not change\n");
    // The tests stay within the mask they have.
    SpritePose pose{0, {0, 0, 16, 4}, 0, 0, 1, 1, 0};
    EXPECT_TRUE(s->CollidePoint(pose, 2.5f, 3.5f));
    EXPECT_FALSE(s->CollidePoint(pose, 14.5f, 3.5f));
  }
  gameData->m_fileMasks = nullptr;
}

TEST_F(SpriteEditTest, OversizedManualBoxLeavesNoMasks) {
  CSprite* s = BitmapSprite(4, 4, 1, Solid);
  s->SetBoundingBoxMode(2);
  s->SetBoundingBox(0, 0, 3, 3);
  ASSERT_EQ(s->m_runtimeMaskCount, 1);
  s->SetBoundingBox(-1e9f, -1e9f, 1e9f, 1e9f);
  EXPECT_EQ(s->m_bboxRight, 1e9f) << "a manual box is kept as given";
  EXPECT_EQ(s->m_runtimeMaskCount, 0);
  ASSERT_EQ(g_lines.size(), 1u);
  EXPECT_NE(g_lines[0].find("too large"), std::string::npos);
}

} // namespace

namespace {

using testvalues::ErrorOf;

// The game data's entries stand for frames this side cannot read back.
TexturePageEntry g_gameDataEntries[2] = {{0, 0, 8, 8, 0, 0, 8, 8, 8, 8, 0}, {8, 0, 8, 8, 0, 0, 8, 8, 8, 8, 0}};

CSprite* GameDataSprite() {
  CSprite* s = Sprite_Get(Sprite_AddEmpty(nullptr));
  s->m_width = s->m_height = 8;
  s->m_frameCount = s->m_frameEntryCount = 2;
  s->m_frames = static_cast<TexturePageEntry**>(MEM_ALLOC(sizeof(TexturePageEntry*) * 2));
  s->m_frames[0] = &g_gameDataEntries[0];
  s->m_frames[1] = &g_gameDataEntries[1];
  s->m_fromGameData = true;
  return s;
}

uint32_t AlphaAt(const CSprite* s, int32_t frame, int32_t x, int32_t y) {
  const CBitmap32* b = s->m_bitmaps[frame];
  return b->pixels[y * b->width + x] >> 24;
}

TEST_F(SpriteEditTest, DuplicateAndAssignMakeIndependentCopies) {
  CSprite* source = BitmapSprite(6, 4, 2, [](int32_t f, int32_t x, int32_t) { return x == f ? 255u : 0u; });
  source->m_originX = 3;
  source->m_bboxMode = 1;
  source->m_nineSlice = new CNineSliceData();
  source->m_nineSlice->m_left = 2;
  source->m_nineSlice->m_enabled = true;
  source->m_nineSlice->m_tileModes[4] = 1;
  int32_t sourceIndex = source->m_index;

  int32_t copyIndex = Sprite_Duplicate(sourceIndex);
  ASSERT_GE(copyIndex, 0);
  CSprite* copy = Sprite_Get(copyIndex);
  EXPECT_EQ(copy->m_index, copyIndex);
  EXPECT_EQ(std::string(copy->m_name), "__newsprite" + std::to_string(copyIndex));
  EXPECT_EQ(Sprite_FindByName(copy->m_name), copyIndex);
  EXPECT_EQ(copy->m_frameCount, 2);
  EXPECT_EQ(copy->m_originX, 3);
  EXPECT_EQ(copy->m_bboxMode, 1);
  ASSERT_EQ(copy->m_bitmapCount, 2);
  EXPECT_NE(copy->m_bitmaps[1], source->m_bitmaps[1]);
  EXPECT_EQ(AlphaAt(copy, 1, 1, 0), 255u);
  EXPECT_EQ(AlphaAt(copy, 1, 0, 0), 0u);
  EXPECT_TRUE(copy->m_ownsFrames);
  EXPECT_EQ(copy->m_frameEntryCount, 2);
  ASSERT_NE(copy->m_nineSlice, nullptr);
  EXPECT_NE(copy->m_nineSlice, source->m_nineSlice);
  EXPECT_EQ(copy->m_nineSlice->m_left, 2);
  EXPECT_TRUE(copy->m_nineSlice->m_enabled);
  EXPECT_EQ(copy->m_nineSlice->m_tileModes[4], 1);
  EXPECT_EQ(copy->m_runtimeMaskCount, 2) << "the copy builds its own masks";

  // The copy outlives its source.
  ASSERT_TRUE(Sprite_Delete(sourceIndex));
  EXPECT_EQ(AlphaAt(copy, 0, 0, 3), 255u);
  EXPECT_EQ(Sprite_Duplicate(sourceIndex), -1) << "an empty slot";
  EXPECT_EQ(Sprite_Duplicate(Sprite_Count()), -1);

  // Assigning into the empty slot makes a sprite there under its own index and name.
  EXPECT_TRUE(Sprite_Assign(sourceIndex, copyIndex));
  CSprite* back = Sprite_Get(sourceIndex);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->m_index, sourceIndex);
  EXPECT_EQ(Sprite_FindByName(back->m_name), sourceIndex);
  EXPECT_EQ(back->m_frameCount, 2);
  EXPECT_FALSE(Sprite_Assign(Sprite_Count(), copyIndex));
  EXPECT_FALSE(Sprite_Assign(copyIndex, -1));

  // The game data's entries are shared, never owned or freed by the copy; its masks
  // stay behind.
  static const uint8_t kMask[8] = {};
  CSprite* gameData = GameDataSprite();
  gameData->m_fileMasks = kMask;
  gameData->m_fileMaskCount = 1;
  CSprite* shared = Sprite_Get(Sprite_Duplicate(gameData->m_index));
  gameData->m_fileMasks = nullptr;
  EXPECT_FALSE(shared->m_ownsFrames);
  EXPECT_FALSE(shared->m_fromGameData);
  EXPECT_EQ(shared->m_fileMasks, nullptr);
  ASSERT_NE(shared->m_frames, gameData->m_frames);
  EXPECT_EQ(shared->m_frames[1], &g_gameDataEntries[1]);
  // Assigning over a sprite of the game data leaves no mask of its old layout.
  back->m_fileMasks = kMask;
  back->m_fileMaskCount = 1;
  EXPECT_TRUE(Sprite_Assign(sourceIndex, shared->m_index));
  EXPECT_EQ(back->m_fileMasks, nullptr);
}

TEST_F(SpriteEditTest, MergeAppendsFittedFramesInOrder) {
  CSprite* d = BitmapSprite(8, 8, 3, [](int32_t, int32_t, int32_t) { return 0u; });
  CSprite* s = BitmapSprite(4, 4, 2, [](int32_t f, int32_t x, int32_t y) { return x == f && y == 0 ? 255u : 0u; });
  d->Merge(s);
  ASSERT_EQ(d->m_frameCount, 5);
  ASSERT_EQ(d->m_bitmapCount, 5);
  EXPECT_EQ(d->m_frameEntryCount, 5);
  for (int32_t f = 3; f < 5; ++f) {
    EXPECT_EQ(d->m_bitmaps[f]->width, 8) << "fitted to the destination";
    EXPECT_EQ(d->m_bitmaps[f]->height, 8);
  }
  EXPECT_EQ(AlphaAt(d, 3, 0, 0), 255u) << "source frame 0 first";
  EXPECT_EQ(AlphaAt(d, 4, 0, 0), 0u);
  EXPECT_EQ(AlphaAt(d, 4, 2, 0), 255u);
  EXPECT_EQ(d->m_bboxRight, 3.0f) << "the box takes in the new frames";
  EXPECT_EQ(d->m_runtimeMaskCount, 5);

  // Into itself, and into an empty sprite, which takes the source's size.
  s->Merge(s);
  EXPECT_EQ(s->m_frameCount, 4);
  EXPECT_EQ(AlphaAt(s, 3, 1, 0), 255u);
  CSprite* empty = Sprite_Get(Sprite_AddEmpty(nullptr));
  empty->Merge(s);
  EXPECT_EQ(empty->m_frameCount, 4);
  EXPECT_EQ(empty->m_width, 4);

  // A source without frames changes nothing (its size gives no scale to fit by).
  CSprite* none = Sprite_Get(Sprite_AddEmpty(nullptr));
  none->m_width = 0;
  d->Merge(none);
  EXPECT_EQ(d->m_frameCount, 5);
  EXPECT_EQ(d->m_bboxRight, 3.0f);
  EXPECT_EQ(d->m_width, 8);

  // The game data's sprites refuse, unchanged; frames that are not at hand as bitmaps
  // are not merged.
  CSprite* gameData = GameDataSprite();
  EXPECT_EQ(ErrorOf([&] { gameData->Merge(s); }),
            "sprite_merge() requires the destination sprite to have been either duplicated or loaded dynamically");
  EXPECT_EQ(gameData->m_frameCount, 2);
  gameData->m_fromGameData = false;
  gameData->Merge(s);
  EXPECT_EQ(gameData->m_frameCount, 2);
  d->Merge(gameData);
  EXPECT_EQ(d->m_frameCount, 5);
}

TEST_F(SpriteEditTest, AlphaFromAnotherSpriteWrapsItsFrames) {
  CSprite* d = BitmapSprite(4, 4, 3, Solid);
  CSprite* s = BitmapSprite(4, 4, 2, [](int32_t f, int32_t x, int32_t) { return x == f ? 255u : 0u; });
  for (int32_t f = 0; f < 2; ++f) // white where visible, so the mean colour is 255
    for (int32_t i = 0; i < 16; ++i)
      s->m_bitmaps[f]->pixels[i] |= s->m_bitmaps[f]->pixels[i] ? 0xFFFFFFu : 0u;
  d->SetAlphaFromSprite(s);
  EXPECT_EQ(AlphaAt(d, 2, 0, 1), 255u) << "frame 2 takes source frame 0";
  EXPECT_EQ(AlphaAt(d, 2, 1, 1), 0u);
  EXPECT_EQ(AlphaAt(d, 1, 1, 1), 255u);
  EXPECT_EQ(d->m_frameEntryCount, 3);

  CSprite* gameData = GameDataSprite();
  EXPECT_EQ(ErrorOf([&] { gameData->SetAlphaFromSprite(s); }),
            "sprite_set_alpha_from_sprite() requires the destination sprite to have been duplicated");
  EXPECT_EQ(ErrorOf([&] { d->SetAlphaFromSprite(gameData); }),
            "sprite_set_alpha_from_sprite() requires the source sprite to have been duplicated");
  CSprite* none = Sprite_Get(Sprite_AddEmpty(nullptr));
  EXPECT_EQ(ErrorOf([&] { gameData->SetAlphaFromSprite(none); }), "") << "a source without frames: nothing";
}

} // namespace
