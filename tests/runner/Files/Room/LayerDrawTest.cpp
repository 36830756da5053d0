// Layer element drawing read back from the GL device: tilemaps (culling from the whole
// pixel, cells at the exact position, words without an index, cells and tile sets that
// name no tile), a background without a sprite filling the target, sprite elements and
// instances drawn by their sprite; draw_tile and draw_tilemap; UI layers of kind 2 drawn over the view's port.
#include <cmath>

#include "Code/Exception.h"
#include "Code/Method.h"
#include "Function/Function_Init.h"
#include "Graphics/DrawColour.h"
#include "Graphics/DrawFastPaths.h"
#include "Graphics/GraphicsFrontEnd.h"
#include "IO/Display.h"
#include "Object/Instance.h"
#include "Object/ObjectResource.h"
#include "Platform/MemoryManager.h"
#include "Room/Camera.h"
#include "Room/Layer.h"
#include "Room/LayerDraw.h"
#include "Room/Room.h"
#include "Room/TilemapCollision.h"
#include "Sprite/Sprite.h"
#include "support/CallBuiltin.h"
#include "support/DrawReadback.h"
#include "support/SpriteData.h"

namespace {

using namespace headlessgl;
using namespace spritedata;

constexpr GraphicsCullRectangle kWhole{0, 0, 64, 48};

class LayerDrawTest : public DrawReadback {
protected:
  void SetUp() override {
    DrawReadback::SetUp();
    // The tile set's image is the whole page: tile images 0-3 are its four colours.
    TexturePageEntryDef whole = Frame(0);
    whole.width = whole.targetWidth = whole.boundingWidth = 32;
    SpriteDef page = Sprite("spr_tiles", {4});
    page.width = 32;
    page.bboxRight = 31;
    SpriteDef nine = Sprite("spr_nine", {0});
    nine.nineSlice = NineSliceDef{};
    m_data.Build({Sprite("spr_four", {0, 1, 2, 3}), page, Sprite("spr_centred", {0, 1, 2, 3}, 4, 4), nine}, {whole});
    ASSERT_TRUE(m_data.Load()) << GameData_LastError();
    m_tileset = new CBackground();
    m_tileset->m_tileWidth = m_tileset->m_tileHeight = 8;
    m_tileset->m_tileCount = 4;
    m_tileset->m_frames = {0, 1, 2, 3}; // tile t shows image t
    m_tileset->m_spriteIndex = Sprite_FindByName("spr_tiles");
    m_tilesetIndex = Background_Add(m_tileset);
    m_room.m_width = 64;
    m_room.m_height = 48;
    Room_SetCurrent(&m_room);
    m_layer = Layer_Create(&m_room, 0, "lay_draw", kLayerKindRoom);
  }
  void TearDown() override {
    Room_SetCurrent(nullptr);
    Layer_FreeAll(&m_room);
    DrawReadback::TearDown();
  }
  // A one-row tilemap of the given cells at (x, 0) on the layer.
  CLayerTilemapElement* AddTilemap(std::vector<uint32_t> cells, float x) {
    CLayerTilemapElement* e = LayerElement_AllocTilemap();
    e->m_tilesetIndex = m_tilesetIndex;
    e->m_x = x;
    e->m_width = int32_t(cells.size());
    e->m_height = 1;
    e->m_cells = static_cast<uint32_t*>(MemoryManager::Alloc(cells.size() * 4, __FILE__, __LINE__, true));
    std::copy(cells.begin(), cells.end(), e->m_cells);
    Layer_AddElement(&m_room, m_layer, e, false);
    return e;
  }

  SpriteFile m_data;
  CBackground* m_tileset = nullptr; // the table's
  int32_t m_tilesetIndex = -1;
  CRoom m_room;
  CLayer* m_layer = nullptr;
};

TEST_F(LayerDrawTest, TilemapCellsSitAtTheExactPositionAndSkipWordsWithoutATile) {
  // Green, blue, a word with only bits above the index, yellow, an index past the table,
  // and bit 31 with green (the global mask drops it).
  AddTilemap({1, 2, 0x7FF80000u | kTileMirror, 3, 99, 0x80000001u}, 10.7f);
  Layers_Draw(kWhole, kLayerPassRoom);
  EXPECT_EQ(Row(0, 10, 11), (std::vector<uint32_t>{kBlack, kGreen}));
  EXPECT_EQ(Row(0, 18, 19), (std::vector<uint32_t>{kGreen, kBlue}));
  EXPECT_EQ(Pixel(30, 4), kBlack);
  EXPECT_EQ(Pixel(38, 4), kYellow);
  EXPECT_EQ(Pixel(46, 4), kBlack);
  EXPECT_EQ(Pixel(54, 4), kGreen);
}

TEST_F(LayerDrawTest, TilemapsCullFromTheWholePixelOrigin) {
  AddTilemap({1, 2}, 10.7f);
  // From x0 = 10 the first column ends at 18: culled, though at 10.7 it reaches 18.7.
  Layers_Draw(GraphicsCullRectangle{18, 0, 64, 48}, kLayerPassRoom);
  EXPECT_EQ(Pixel(14, 4), kBlack);
  EXPECT_EQ(Pixel(20, 4), kBlue);
}

TEST_F(LayerDrawTest, TileSetsThatCannotPlaceATileDrawNothing) {
  CLayerTilemapElement* e = AddTilemap({1, 2, 3}, 0);
  e->m_animationTime = 1e30f; // a frame far past the table
  Layers_Draw(kWhole, kLayerPassRoom);
  EXPECT_EQ(VertexBuilder_Count(), 0);
  e->m_animationTime = NAN;
  Layers_Draw(kWhole, kLayerPassRoom);
  EXPECT_EQ(Pixel(4, 4), kGreen); // a frame that is no number shows frame 0
  struct Case {
    const char* what;
    void (*spoil)(CBackground*);
  } cases[] = {
      {"no frames per tile", [](CBackground* t) { t->m_frameCount = 0; }},
      {"tile width 0", [](CBackground* t) { t->m_tileWidth = 0; }},
      {"tile height 0", [](CBackground* t) { t->m_tileHeight = 0; }},
      {"no sprite", [](CBackground* t) { t->m_spriteIndex = 999; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CBackground saved = *m_tileset;
    c.spoil(m_tileset);
    Clear();
    Layers_Draw(kWhole, kLayerPassRoom);
    EXPECT_EQ(Pixel(4, 4), kBlack);
    Tile_Draw(m_tileset, 1, 0, 30, 30, 0);
    EXPECT_EQ(Pixel(34, 34), kBlack);
    *m_tileset = saved;
  }
}

TEST_F(LayerDrawTest, SingleTilesTakeTheFrameModuloAndTheDrawColour) {
  m_tileset->m_frameCount = 2;
  m_tileset->m_frames = {0, 0, 1, 3}; // tile 1: green, then yellow
  Draw_SetColour(0xFFFFFF);
  Tile_Draw(m_tileset, 1, 3, 0, 0, 0);
  Tile_Draw(m_tileset, 1 | kTileFlip, -2, 10, 0, 0);
  EXPECT_EQ(Pixel(4, 4), kYellow);
  EXPECT_EQ(Pixel(14, 4), kGreen);
}

TEST_F(LayerDrawTest, ABackgroundWithoutASpriteFillsTheTargetWhateverTheView) {
  CLayerBackgroundElement* e = LayerElement_AllocBackground();
  e->m_background = new CBackGM; // the element frees it
  e->m_background->blendColour = 0x0000FF; // red
  m_layer->m_xoffset = 500;
  Layer_AddElement(&m_room, m_layer, e, false);
  Graphics_SetView(1000, 1000, 64, 48, 0);
  Layers_Draw(GraphicsCullRectangle{1000, 1000, 1064, 1048}, kLayerPassRoom);
  Graphics_SetView(0, 0, 64, 48, 0);
  EXPECT_EQ(Pixel(0, 0), kRed);
  EXPECT_EQ(Pixel(63, 47), kRed);
}

TEST_F(LayerDrawTest, BackgroundSpritesTileFromTheLayerOffsetWhateverTheirOrigin) {
  CLayerBackgroundElement* e = LayerElement_AllocBackground();
  e->m_background = new CBackGM; // the element frees it
  e->m_background->spriteIndex = Sprite_FindByName("spr_centred");
  e->m_background->imageIndex = 2.7f; // frame 2
  e->m_background->htiled = true;
  m_layer->m_xoffset = 3;
  Layer_AddElement(&m_room, m_layer, e, false);
  Layers_Draw(kWhole, kLayerPassRoom);
  EXPECT_EQ(Pixel(1, 1), kBlue);  // the tile left of the offset
  EXPECT_EQ(Pixel(60, 7), kBlue);
  EXPECT_EQ(Pixel(1, 9), kBlack); // not tiled vertically
  EXPECT_EQ(Sprite_Get(e->m_background->spriteIndex)->m_originX, 4);

  e->m_background->spriteIndex = Sprite_FindByName("spr_nine");
  try {
    Layers_Draw(kWhole, kLayerPassRoom);
    ADD_FAILURE() << "no error";
  } catch (const KXRILException& x) {
    EXPECT_STREQ(x.Message(), "Background can't draw sprites that have nine-slice drawing enabled\n");
  }
}

TEST_F(LayerDrawTest, SpriteElementsAndInstancesDrawTheirSprites) {
  CLayerSpriteElement* s = LayerElement_AllocSprite();
  s->m_spriteIndex = Sprite_FindByName("spr_four");
  s->m_imageIndex = 1;
  s->m_x = 2;
  m_layer->m_yoffset = 2;
  Layer_AddElement(&m_room, m_layer, s, false);
  CObject object(0);
  CInstance in(100);
  in.m_object = &object;
  in.m_spriteIndex = s->m_spriteIndex;
  in.m_imageIndex = 3;
  in.m_x = 30, in.m_y = 30;
  in.m_instanceFlags |= INSTANCE_VISIBLE;
  LayerInstance_Draw(&in);
  Layers_Draw(kWhole, kLayerPassRoom);
  EXPECT_EQ(Pixel(3, 3), kGreen);
  EXPECT_EQ(Pixel(33, 33), kYellow);
  EXPECT_EQ(g_DrawingInstance, nullptr);
  in.m_instanceFlags |= INSTANCE_DEACTIVATED;
  Clear();
  LayerInstance_Draw(&in);
  EXPECT_EQ(Pixel(33, 33), kBlack);
  in.m_object = nullptr;
}

// The script-facing pair: draw_tile at its place, draw_tilemap at the position asked
// (the element's own position and layer left out).
TEST_F(LayerDrawTest, TileDrawingBuiltinsDrawWhereAsked) {
  Function_Init();
  Draw_SetColour(0xFFFFFF);
  testvalues::CallBuiltin("draw_tile", {RValue(m_tilesetIndex), RValue(2), RValue(0), RValue(30), RValue(30)});
  EXPECT_EQ(Pixel(34, 34), kBlue);
  CLayerTilemapElement* e = AddTilemap({1, 3}, 5);
  m_layer->m_xoffset = 3;
  testvalues::CallBuiltin("draw_tilemap", {RValue(e->m_id), RValue(40), RValue(20)});
  EXPECT_EQ(Pixel(40, 20), kGreen);
  EXPECT_EQ(Pixel(48, 27), kYellow);
  EXPECT_EQ(Pixel(39, 20), kBlack);

  // Scripts see the image tiles are cut from: the sprite's first frame.
  RValue texture = testvalues::CallBuiltin("tileset_get_texture", {RValue(m_tilesetIndex)});
  EXPECT_EQ(texture.Kind(), VALUE_PTR);
  EXPECT_EQ(texture.ptr, reinterpret_cast<void*>(Sprite_Get(m_tileset->m_spriteIndex)->GetTexturePageEntry(0)));
  RValue info = testvalues::CallBuiltin("tileset_get_info", {RValue(m_tilesetIndex)});
  ASSERT_EQ(info.Kind(), VALUE_OBJECT);
  EXPECT_EQ(Value_GetReal(info.obj->FindVarByName("width")), 32.0);
  EXPECT_EQ(Value_GetReal(info.obj->FindVarByName("tile_columns")), 4.0);
}

std::vector<const char*> g_cameraScripts;
RValue* CameraBegin(KXObjectBase*, KXObjectBase*, RValue* result, int32_t, RValue**) {
  g_cameraScripts.push_back("begin");
  return result;
}
RValue* CameraEnd(KXObjectBase*, KXObjectBase*, RValue* result, int32_t, RValue**) {
  g_cameraScripts.push_back("end");
  return result;
}

// The room's view 0 shows the room from (200, 100) on a 32 x 24 port at (16, 8), through
// an active camera whose begin and end scripts note that they ran.
class ViewSpaceDrawTest : public LayerDrawTest {
protected:
  void SetUp() override {
    LayerDrawTest::SetUp();
    g_cameraScripts.clear();
    CView& view = *m_room.m_views[0];
    view.visible = true;
    view.portX = 16, view.portY = 8, view.portW = 32, view.portH = 24;
    m_room.m_enableViews = true;
    m_camera = g_CameraManager.CreateCamera();
    RValue begin, end;
    Method_Make(&begin, CameraBegin, nullptr);
    Method_Make(&end, CameraEnd, nullptr);
    m_camera->SetBeginScript(begin);
    m_camera->SetEndScript(end);
    g_CameraManager.SetActive(m_camera);
    Graphics_SetViewport(16, 8, 32, 24);
    Camera_ApplyView(200, 100, 32, 24, 0, m_camera);
    // A green square at (0, 0) of the layer.
    CLayerSpriteElement* s = LayerElement_AllocSprite();
    s->m_spriteIndex = Sprite_FindByName("spr_four");
    s->m_imageIndex = 1;
    Layer_AddElement(&m_room, m_layer, s, false);
  }
  void ExpectViewportAndCameraAsBefore() {
    int32_t vp[4];
    Graphics_GetViewport(&vp[0], &vp[1], &vp[2], &vp[3]);
    EXPECT_EQ(std::vector<int32_t>(vp, vp + 4), (std::vector<int32_t>{16, 8, 32, 24}));
    EXPECT_EQ(m_camera->GetViewX(), 200.0f);
    EXPECT_EQ(m_camera->GetViewY(), 100.0f);
    EXPECT_EQ(m_camera->GetViewWidth(), 32.0f);
  }
  CCamera* m_camera = nullptr;
};

TEST_F(ViewSpaceDrawTest, AUILayerCoversThePortOfTheView) {
  m_layer->m_layerType = kLayerKindUI;
  Layers_Draw(kWhole, kLayerPassRoom);
  EXPECT_EQ(Pixel(16, 8), kGreen) << "the element's (0, 0) is the port's top-left";
  EXPECT_EQ(Pixel(23, 15), kGreen);
  EXPECT_EQ(Pixel(24, 16), kBlack);
  EXPECT_EQ(Pixel(15, 7), kBlack);
  EXPECT_EQ(g_cameraScripts, (std::vector<const char*>{"begin", "end"}));
  ExpectViewportAndCameraAsBefore();

  // Drawn again with the port scaled by 2 (the surface twice the ports' size): the
  // viewport covers the scaled port.
  Clear();
  g_Display.portScaleX = g_Display.portScaleY = 0.5f;
  Layers_Draw(kWhole, kLayerPassRoom);
  EXPECT_EQ(Pixel(8, 4), kGreen);
  EXPECT_EQ(Pixel(11, 7), kGreen);
  EXPECT_EQ(Pixel(12, 8), kBlack) << "8 room pixels over a half-size port";
}

TEST_F(ViewSpaceDrawTest, WithoutViewsAUILayerDrawsInRoomSpaceButTheScriptsRun) {
  m_layer->m_layerType = kLayerKindUI;
  m_room.m_enableViews = false;
  Camera_ApplyView(0, 0, 32, 24, 0, m_camera);
  Layers_Draw(kWhole, kLayerPassRoom);
  EXPECT_EQ(Pixel(16, 8), kGreen) << "room (0, 0) at the viewport's corner as the camera shows it";
  EXPECT_EQ(g_cameraScripts, (std::vector<const char*>{"begin", "end"}));
  EXPECT_EQ(m_camera->GetViewX(), 0.0f);
}

TEST_F(ViewSpaceDrawTest, OtherKindsLeaveViewportAndCameraAlone) {
  for (int32_t kind : {kLayerKindRoom, kLayerKindUIPanel}) {
    SCOPED_TRACE(kind);
    m_layer->m_layerType = kind;
    m_layer->BeginViewSpaceDraw();
    ExpectViewportAndCameraAsBefore();
    m_layer->EndViewSpaceDraw();
    ExpectViewportAndCameraAsBefore();
  }
  m_layer->m_layerType = kLayerKindRoom;
  Layers_Draw(kWhole, kLayerPassRoom);
  EXPECT_EQ(Pixel(16, 8), kBlack) << "room (0, 0) is outside the camera's view";
  EXPECT_TRUE(g_cameraScripts.empty());
}

} // namespace
