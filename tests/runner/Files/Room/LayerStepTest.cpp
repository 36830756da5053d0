// The per-step layer pass: scrolling, background and sprite frames with their one-cycle
// wrap, tile animation time, the early end of a room layer's walk at its deactivated
// instances, the frame count of sprites, and the step hook that runs the pass.
#include <gtest/gtest.h>

#include <memory>

#include "Base/GameClock.h"
#include "Object/GC.h"
#include "Object/Instance.h"
#include "Room/Layer.h"
#include "Room/TilemapCollision.h"
#include "Room/LayerHooks.h"
#include "Room/Room.h"
#include "Run/StepOrder.h"
#include "Sprite/Sprite.h"

namespace {

class LayerStep : public ::testing::Test {
protected:
  void SetUp() override {
    Sprite_Init();
    Layer_InitPools();
    g_GameClock.SetFPS(50.0);
    m_layer = Layer_Create(&m_room, 0, nullptr, kLayerKindRoom);
  }
  void TearDown() override {
    Layer_FreeAll(&m_room);
    Sprite_Free();
    g_GameClock.SetFPS(0.0);
    Background_Free();
  }
  // A sprite of that many frames and playback speed.
  static int32_t Sprite(int32_t frames, float speed = 1.0f, int32_t speedType = 1) {
    int32_t index = Sprite_AddEmpty(nullptr);
    CSprite* s = Sprite_Get(index);
    s->m_frameCount = frames;
    s->m_playbackSpeed = speed;
    s->m_playbackSpeedType = speedType;
    return index;
  }
  CBackGM* Background(int32_t sprite, float index, float speed, int32_t speedType) {
    CLayerBackgroundElement* e = LayerElement_AllocBackground();
    e->m_background = new CBackGM;
    e->m_background->spriteIndex = sprite;
    e->m_background->imageIndex = index;
    e->m_background->imageSpeed = speed;
    e->m_background->speedType = speedType;
    Layer_AddElement(&m_room, m_layer, e, true);
    return e->m_background;
  }
  CLayerSpriteElement* SpriteElement(int32_t sprite, float index, float speed) {
    CLayerSpriteElement* e = LayerElement_AllocSprite();
    e->m_spriteIndex = sprite;
    e->m_imageIndex = index;
    e->m_imageSpeed = speed;
    Layer_AddElement(&m_room, m_layer, e, true);
    return e;
  }

  CRoom m_room;
  CLayer* m_layer = nullptr;
};

TEST_F(LayerStep, OffsetsScrollWithOrWithoutElements) {
  m_layer->m_hspeed = 2.5f;
  m_layer->m_vspeed = -1.0f;
  CLayer* empty = Layer_Create(&m_room, 10, nullptr, kLayerKindRoom);
  empty->m_hspeed = 2.5f;
  SpriteElement(-1, 0.0f, 1.0f);
  for (int i = 0; i < 2; ++i)
    Layer_UpdateAll(&m_room);
  EXPECT_EQ(m_layer->m_xoffset, 5.0f);
  EXPECT_EQ(m_layer->m_yoffset, -2.0f);
  EXPECT_EQ(empty->m_xoffset, 5.0f);
}

TEST_F(LayerStep, BackgroundFramesWrapOneCycle) {
  int32_t four = Sprite(4);
  struct Case {
    float index, speed;
    int32_t speedType;
    int32_t sprite;
    float expected;
  };
  const Case cases[] = {
      {3.9f, 0.2f, 1, four, 0.1f},  // past the end: back by one cycle
      {0.5f, -1.0f, 1, four, 3.5f}, // below 0: forward by one cycle
      {1.0f, 25.0f, 0, four, 1.5f}, // per second at 50 frames per second
      {2.0f, 9.0f, 1, four, 7.0f},  // more than a cycle out: one cycle only
      {2.0f, 1.0f, 1, -1, 3.0f},    // no sprite: no frames, no wrap
  };
  for (const Case& c : cases) {
    CBackGM* b = Background(c.sprite, c.index, c.speed, c.speedType);
    Layer_UpdateAll(&m_room);
    EXPECT_NEAR(b->imageIndex, c.expected, 1e-5) << c.index << " + " << c.speed;
    Layer_FreeAll(&m_room);
    m_layer = Layer_Create(&m_room, 0, nullptr, kLayerKindRoom);
  }
}

TEST_F(LayerStep, SpriteElementsUseTheSpritePlaybackSpeed) {
  CLayerSpriteElement* perStep = SpriteElement(Sprite(10, 2.0f, 1), 1.0f, 0.5f);
  CLayerSpriteElement* perSecond = SpriteElement(Sprite(10, 25.0f, 0), 1.0f, 2.0f);
  CLayerSpriteElement* missing = SpriteElement(77, 1.25f, 1.0f);
  CLayerSpriteElement* wraps = SpriteElement(Sprite(3, 1.0f, 1), 2.5f, 1.0f);
  perStep->m_speedType = 0; // the element's own speed type is not used
  Layer_UpdateAll(&m_room);
  EXPECT_EQ(perStep->m_imageIndex, 2.0f);
  EXPECT_EQ(perSecond->m_imageIndex, 2.0f);
  EXPECT_EQ(missing->m_imageIndex, 1.25f);
  EXPECT_EQ(wraps->m_imageIndex, 0.5f);
}

TEST_F(LayerStep, SkeletalSpritesCountOneFrame) {
  int32_t index = Sprite(12);
  Sprite_Get(index)->m_kind = SPRITE_KIND_SKELETAL;
  EXPECT_EQ(Sprite_GetFrameCount(index), 1);
  EXPECT_EQ(Sprite_GetFrameCount(Sprite(12)), 12);
  EXPECT_EQ(Sprite_GetFrameCount(-5), 0);
}

TEST_F(LayerStep, TilemapAnimationTimeAdvancesAndWraps) {
  auto* tileset = new CBackground;
  tileset->m_frameCount = 4;
  tileset->m_frameLength = 100000;
  // A frame length of 0 would make the time NaN: such a tile set is not animated.
  auto* timeless = new CBackground;
  timeless->m_frameCount = 4;
  CLayerTilemapElement* animated = LayerElement_AllocTilemap();
  animated->m_tilesetIndex = Background_Add(tileset);
  CLayerTilemapElement* unanimated = LayerElement_AllocTilemap();
  unanimated->m_tilesetIndex = Background_Add(timeless);
  unanimated->m_animationTime = 2.0f;
  Layer_AddElement(&m_room, m_layer, unanimated, true);
  animated->m_animationTime = 3.9f;
  Layer_AddElement(&m_room, m_layer, animated, true);
  CLayerTilemapElement* still = LayerElement_AllocTilemap();
  still->m_tilesetIndex = 8; // no such tile set
  still->m_animationTime = 1.0f;
  Layer_AddElement(&m_room, m_layer, still, true);
  Layer_UpdateAll(&m_room);
  EXPECT_NEAR(animated->m_animationTime, 0.1f, 1e-5);
  Layer_UpdateAll(&m_room);
  EXPECT_NEAR(animated->m_animationTime, 0.3f, 1e-5);
  EXPECT_EQ(still->m_animationTime, 1.0f);
  EXPECT_EQ(unanimated->m_animationTime, 2.0f);
}

TEST_F(LayerStep, WalkEndsAtTheFirstDeactivatedInstance) {
  CInstance active(100001);
  CInstance held(100002);
  held.m_instanceFlags |= INSTANCE_IN_DEACTIVATED_LIST;
  int32_t four = Sprite(4);
  CBackGM* before = Background(four, 0.0f, 1.0f, 1);
  Layer_AddInstance(&m_room, m_layer, &active, 0);
  Layer_AddInstance(&m_room, m_layer, &held, 0);
  CBackGM* after = Background(four, 0.0f, 1.0f, 1);
  // Appended behind the deactivated instance, where the walk no longer looks.
  CLayerBackgroundElement* tail = LayerElement_AllocBackground();
  tail->m_background = new CBackGM;
  tail->m_background->spriteIndex = four;
  tail->m_background->speedType = 1;
  tail->m_id = LayerElement_NewId();
  Layer_InsertElement(&m_room, m_layer, tail, true);
  Layer_UpdateAll(&m_room);
  EXPECT_EQ(before->imageIndex, 1.0f);
  EXPECT_EQ(after->imageIndex, 1.0f);
  EXPECT_EQ(tail->m_background->imageIndex, 0.0f);

  // A UI layer walks on.
  CLayer* ui = Layer_Create(&m_room, 0, nullptr, kLayerKindUI);
  CInstance uiHeld(100003);
  uiHeld.m_instanceFlags |= INSTANCE_IN_DEACTIVATED_LIST;
  Layer_AddInstance(&m_room, ui, &uiHeld, 0);
  CLayerBackgroundElement* uiTail = LayerElement_AllocBackground();
  uiTail->m_background = new CBackGM;
  uiTail->m_background->spriteIndex = four;
  uiTail->m_background->speedType = 1;
  Layer_AddElement(&m_room, ui, uiTail, true);
  Layer_UpdateAll(&m_room);
  EXPECT_EQ(uiTail->m_background->imageIndex, 1.0f);
  Layer_FreeAll(&m_room);
  Layer_FreeDetached();
}

TEST_F(LayerStep, StepHookRunsThePassOnTheCurrentRoom) {
  StepHooks saved = Step_GetHooks();
  CRoom* savedRoom = Run_Room;
  Room_SetCurrent(&m_room);
  m_layer->m_vspeed = 3.0f;
  Layer_InstallStepHooks();
  ASSERT_NE(Step_GetHooks().layersUpdate, nullptr);
  Step_GetHooks().layersUpdate();
  EXPECT_EQ(m_layer->m_yoffset, 3.0f);
  Room_SetCurrent(savedRoom);
  Step_SetHooks(saved);
}

} // namespace
