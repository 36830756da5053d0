// Layer element drawing read back from the GL device: tilemaps (culling from the whole
// pixel, cells at the exact position, words without an index, cells and tile sets that
// name no tile), a background without a sprite filling the target, sprite elements and
// instances drawn by their sprite; draw_tile and draw_tilemap; UI layers of kind 2 drawn over the view's port.
#include <cmath>

#include "Code/Exception.h"
#include "Code/Method.h"
#include "Debug/Error.h"
#include "Function/Function_Init.h"
#include "Graphics/DrawColour.h"
#include "Graphics/DrawFastPaths.h"
#include "Graphics/GLTargets.h"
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
#include "support/NativeScripts.h"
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

// A tile set with its own image stored whole on a page: the entry sits at (4, 2) on the
// page, cells of 10 x 10 hold 8 x 8 tiles inside a magenta border. Image 1 has four
// coloured quarters, image 2 is white; the tile indices name the images.
class PageTilesetTest : public LayerDrawTest {
protected:
  static constexpr uint32_t kWhite = 0xFFFFFFFFu, kMagenta = 0xFFFF00FFu;
  void SetUp() override {
    LayerDrawTest::SetUp();
    int32_t page = MakePage(34, 12, [](int32_t x, int32_t y) {
      int32_t lx = (x - 4) % 10 - 1, ly = y - 3, image = (x - 4) / 10;
      if (x < 4 || lx < 0 || lx > 7 || ly < 0 || ly > 7) return kMagenta;
      if (image != 1) return kWhite;
      return kFrameColours[(lx >= 4 ? 1 : 0) + (ly >= 4 ? 2 : 0)];
    });
    m_entry = TexturePageEntry{4, 2, 30, 10, 0, 0, 30, 10, 30, 10, int16_t(page)};
    m_own = new CBackground();
    m_own->m_frame = &m_entry;
    m_own->m_width = 30;
    m_own->m_height = 10;
    m_own->m_tileWidth = m_own->m_tileHeight = 8;
    m_own->m_tileBorderX = m_own->m_tileBorderY = 1;
    m_own->m_tileCount = 3;
    m_own->m_frames = {0, 1, 2};
    m_ownIndex = Background_Add(m_own);
  }
  // A tilemap of the own tile set, columns x rows of cells at (x, y).
  CLayerTilemapElement* AddOwnTilemap(const std::vector<uint32_t>& cells, int32_t columns, float x, float y) {
    CLayerTilemapElement* e = AddTilemap(cells, x);
    e->m_tilesetIndex = m_ownIndex;
    e->m_width = columns;
    e->m_height = int32_t(cells.size()) / columns;
    e->m_y = y;
    return e;
  }
  // The colours at the centres of a cell's quarters: top-left, top-right, bottom-left,
  // bottom-right.
  static std::vector<uint32_t> Quarters(int32_t x, int32_t y) {
    return {Pixel(x + 2, y + 2), Pixel(x + 6, y + 2), Pixel(x + 2, y + 6), Pixel(x + 6, y + 6)};
  }

  TexturePageEntry m_entry{};
  CBackground* m_own = nullptr; // the table's
  int32_t m_ownIndex = -1;
};

TEST_F(PageTilesetTest, CellsMirrorFlipAndRotateTheirTile) {
  struct Case {
    uint32_t word;
    std::vector<uint32_t> quarters;
  } cases[] = {
      {1, {kRed, kGreen, kBlue, kYellow}},
      {1 | kTileMirror, {kGreen, kRed, kYellow, kBlue}},
      {1 | kTileFlip, {kBlue, kYellow, kRed, kGreen}},
      {1 | kTileRotate, {kBlue, kRed, kYellow, kGreen}},               // a quarter clockwise
      {1 | kTileMirror | kTileRotate, {kYellow, kGreen, kBlue, kRed}}, // mirrored, then turned
      {2, {kWhite, kWhite, kWhite, kWhite}},
  };
  std::vector<uint32_t> row;
  for (const Case& c : cases)
    row.push_back(c.word);
  AddOwnTilemap(row, int32_t(row.size()), 0, 8);
  uint64_t allocs = VertexBuilder_Stats().allocCalls;
  Layers_Draw(kWhole, kLayerPassRoom);
  EXPECT_EQ(VertexBuilder_Stats().allocCalls - allocs, 1u);
  for (size_t k = 0; k < row.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(Quarters(int32_t(8 * k), 8), cases[k].quarters);
  }
  // draw_tile's single cell takes the same corners, in the draw colour.
  Clear();
  Draw_SetColour(0xFFFFFF);
  Tile_Draw(m_own, 1 | kTileRotate, 0, 20, 30, 0);
  EXPECT_EQ(Quarters(20, 30), (std::vector<uint32_t>{kBlue, kRed, kYellow, kGreen}));
  // A cropped image keeps to the cell-by-cell path and still draws its tiles.
  Clear();
  m_entry.targetWidth = 29;
  allocs = VertexBuilder_Stats().allocCalls;
  Layers_Draw(kWhole, kLayerPassRoom);
  EXPECT_EQ(VertexBuilder_Stats().allocCalls - allocs, row.size());
  EXPECT_EQ(Quarters(0, 8), cases[0].quarters);
}

TEST_F(PageTilesetTest, CellsAreReservedInRunsAndUnusedQuadsGivenBack) {
  // 60 x 50 cells, the last ten empty, placed so that the last rows show: 3000 cells to
  // visit take one run of 2730 quads and one of the 270 left, ten of them given back.
  std::vector<uint32_t> cells(3000, 1);
  std::fill(cells.end() - 10, cells.end(), 0u);
  CLayerTilemapElement* e = AddOwnTilemap(cells, 60, -440, -360);
  uint64_t allocs = VertexBuilder_Stats().allocCalls;
  TilemapElement_Draw(GraphicsCullRectangle{-440, -360, 64, 48}, m_layer, e, 0, 0, 0);
  EXPECT_EQ(VertexBuilder_Stats().allocCalls - allocs, 2u);
  EXPECT_EQ(VertexBuilder_Count(), (2730 + 260) * 6); // both runs, still in the batch
  EXPECT_EQ(Quarters(0, 24)[0], kRed); // row 48, column 55
  EXPECT_EQ(Pixel(2, 34), kBlack);     // row 49: empty
  EXPECT_EQ(Pixel(60, 40), kBlack);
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


// A clip rectangle scissors its element, from left to right inclusive; the next clip
// with the same rectangle keeps the scissor and the batch, an element without one gets
// the scissor of the pass back, and so does the pass when it ends.

TEST_F(PageTilesetTest, ElementClipRectanglesScissorTheirElements) {
  const float clip[4] = {2, 0, 5, 47}, same[4] = {2, 0, 5, 47}, wider[4] = {2, 0, 6, 47};
  CLayerTilemapElement* clipped = AddOwnTilemap({2, 2, 2, 2}, 4, 0, 0);
  clipped->m_clipRect = clip;
  CLayerTilemapElement* again = AddOwnTilemap({2, 2, 2, 2}, 4, 0, 8);
  AddOwnTilemap({2, 2, 2, 2}, 4, 0, 16);
  int32_t before[4], after[4];
  GR_D3D_GetScissor(before);
  auto batches = [] {
    uint64_t before = VertexBuilder_Stats().batches;
    Layers_Draw(kWhole, kLayerPassRoom);
    return VertexBuilder_Stats().batches - before;
  };
  // A first pass without clips: the batch's staging grows to hold all three, so that
  // only the clips split the batch below.
  clipped->m_clipRect = nullptr;
  batches();
  clipped->m_clipRect = clip;
  again->m_clipRect = wider;
  uint64_t changed = batches();
  Clear();
  again->m_clipRect = same;
  EXPECT_EQ(batches(), changed - 1); // the same rectangle: no flush between the two
  EXPECT_EQ(Row(4, 1, 6), (std::vector<uint32_t>{kBlack, kWhite, kWhite, kWhite, kWhite, kBlack}));
  EXPECT_EQ(Row(12, 1, 6), (std::vector<uint32_t>{kBlack, kWhite, kWhite, kWhite, kWhite, kBlack}));
  EXPECT_EQ(Row(20, 1, 6), std::vector<uint32_t>(6, kWhite));
  GR_D3D_GetScissor(after);
  EXPECT_TRUE(std::equal(before, before + 4, after));
  // A clipped last element: the pass's scissor is back after it.
  clipped->m_clipRect = nullptr;
  again->m_clipRect = nullptr;
  m_layer->m_elements.tail->m_clipRect = clip;
  Layers_Draw(kWhole, kLayerPassRoom);
  GR_D3D_GetScissor(after);
  EXPECT_TRUE(std::equal(before, before + 4, after));
}

// What a layer script saw when it ran: the event context, whether its self was placed
// on the layer, and how many vertices were waiting in the batch.
std::vector<std::string> g_seen;
std::string Seen(const char* what, KXObjectBase* self) {
  const auto* in = static_cast<CInstance*>(self);
  bool onLayer = in && (in->m_instanceFlags & INSTANCE_ON_LAYER);
  return std::string(what) + " " + std::to_string(g_ErrorContext.objectIndex) + " " +
         std::to_string(g_ErrorContext.eventType) + "," + std::to_string(g_ErrorContext.eventSubtype) +
         (onLayer ? " layer " + std::to_string(in->m_layer) : "") + " batch " +
         std::to_string(VertexBuilder_Count());
}
RValue* BeginScript(KXObjectBase* self, KXObjectBase*, RValue* result, int32_t, RValue**) {
  g_seen.push_back(Seen("begin", self));
  return result;
}
RValue* EndMethod(KXObjectBase* self, KXObjectBase*, RValue* result, int32_t, RValue**) {
  g_seen.push_back(Seen("end", self));
  return result;
}
NativeScriptEntry g_layerScripts[] = {{"ril_Script_scr_layer_begin", BeginScript, nullptr}};

// The begin script runs before the layer's elements, the end script after them, each
// in the layer's draw event; a numbered script runs on the layer-script instance placed
// on the layer meanwhile, a method value is called as it is.
TEST_F(LayerDrawTest, LayerScriptsRunAroundTheElements) {
  std::vector<uint8_t> image;
  struct Unload {
    ~Unload() {
      testvalues::UnloadNativeScripts();
      g_seen.clear();
    }
  } unload;
  ASSERT_TRUE(testvalues::LoadNativeScripts(g_layerScripts, {{"ril_Script_scr_layer_begin", 0}}, &image));
  AddTilemap({1}, 0);
  m_layer->SetBeginScript(RValue(0));
  RValue method;
  Method_Make(&method, EndMethod, nullptr);
  m_layer->SetEndScript(method);
  Layers_Draw(kWhole, kLayerPassRoom);
  std::string id = std::to_string(m_layer->m_id);
  EXPECT_EQ(g_seen, (std::vector<std::string>{"begin " + id + " 8,0 layer " + id + " batch 0",
                                              "end " + id + " 8,0 batch 6"}));
  CInstance* self = Layer_ScriptSelf();
  ASSERT_NE(self, nullptr);
  EXPECT_FALSE(self->m_instanceFlags & INSTANCE_ON_LAYER); // only while the script runs
  EXPECT_EQ(self->m_layer, -1);
  EXPECT_EQ(Pixel(4, 4), kGreen);
}

} // namespace
