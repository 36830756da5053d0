// A whole frame of a writer-made room read back from the window: a colour background, a
// tilemap, a sprite on an assets layer, an instance drawn by default and one whose draw
// event draws rectangles (one opaque, one half transparent), seen through two views
// that both show the room's left half into a 320 x 240 application surface, kept to its
// aspect in a 640 x 400 window. On failure the frame is written as a PNG.
#include <cstdlib>
#include <string>

#include "FrameFixture.h"
#include "Base/RunnerOptions.h"
#include "Graphics/DrawColour.h"
#include "Graphics/GraphicsFrontEnd.h"
#include "Graphics/Shapes.h"
#include "Graphics/Surface.h"
#include "IO/Display.h"
#include "Room/Camera.h"
#include "Room/TilemapCollision.h"
#include "Run/RoomDraw.h"
#include "Run/Views.h"
#include "framecapture/FrameCapture.h"
#include "support/HeadlessGL.h"
#include "support/SpriteData.h"
#include "support/TestValues.h"
#include "IO/Input.h"
#include "Variable/Variable_BuiltIn.h"

// Every draw pass an instance can take part in, logged.
RIL_EVENT(obj_rd_passes, Draw, 76) { frametest::NoteSelf(self, "pre"); }
RIL_EVENT(obj_rd_passes, Draw, 72) { frametest::NoteSelf(self, "begin"); }
RIL_EVENT(obj_rd_passes, Draw, 0) { frametest::NoteSelf(self, "draw"); }
RIL_EVENT(obj_rd_passes, Draw, 73) { frametest::NoteSelf(self, "end"); }
RIL_EVENT(obj_rd_passes, Draw, 77) { frametest::NoteSelf(self, "post"); }
RIL_EVENT(obj_rd_passes, Draw, 74) { frametest::NoteSelf(self, "gui begin"); }
RIL_EVENT(obj_rd_passes, Draw, 64) { frametest::NoteSelf(self, "gui"); }
RIL_EVENT(obj_rd_passes, Draw, 75) { frametest::NoteSelf(self, "gui end"); }

RIL_EVENT(obj_rd_rects, Draw, 0) {
  Draw_SetColour(0xFFFFFF);
  Draw_SetAlpha(1.0f);
  Draw_Rectangle(100, 100, 139, 139, false);
  Draw_SetColour(0x0000FF);
  Draw_SetAlpha(0.5f);
  Draw_Rectangle(20, 150, 59, 189, false);
  Draw_SetAlpha(1.0f);
}

namespace {

using namespace frametest;
using namespace spritedata;
using DataWriter::LayerDef;

constexpr int32_t kWindowW = 640, kWindowH = 400;
// The 320 x 240 surface fitted to the window's height: scale 5/3, bars of 53.33 pixels.
constexpr double kScale = 400.0 / 240.0, kBar = (640.0 - 320.0 * kScale) / 2.0;
constexpr uint32_t kBackground = 0x402010; // BGR

class RoomDrawFrame : public headlessgl::HeadlessGL {
protected:
  RoomDrawFrame() { m_windowWidth = kWindowW, m_windowHeight = kWindowH; }
  void SetUp() override {
    HeadlessGL::SetUp();
    GC_InitGlobalObject();
    Object_Init();
    Sprite_Init();
    ASSERT_TRUE(GR_D3D_Init(m_window, kWindowW, kWindowH, 0));
    Camera_InstallHooks([] { return int64_t(0); });
    Views_InstallPortCameras();
    Camera_CreateDefault();

    // spr_four: frames red, green, blue, yellow; spr_tiles: the whole page.
    TexturePageEntryDef whole = Frame(0);
    whole.width = whole.targetWidth = whole.boundingWidth = 32;
    SpriteDef page = Sprite("spr_tiles", {4});
    page.width = 32;
    page.bboxRight = 31;
    m_sprites.Build({Sprite("spr_four", {0, 1, 2, 3}), page}, {whole});
    ASSERT_TRUE(m_sprites.Load()) << GameData_LastError();
    g_RunnerOptions.windowColour = 0; // the game's window colour (after its options load): black bars
    g_Display.keepAspect = true;
    CBackground* tiles = new CBackground();
    tiles->m_tileWidth = tiles->m_tileHeight = 8;
    tiles->m_tileCount = 4;
    tiles->m_frames = {0, 1, 2, 3};
    tiles->m_spriteIndex = Sprite_FindByName("spr_tiles");
    ASSERT_EQ(Background_Add(tiles), 0);
    // The game code after the sprites: their file names none of the binary's assets.
    GameCode_Register();
    NativeGame_Init(&g_NativeGame);
    EventDispatch_InstallNameLookups();

    ObjectDef plain = Obj("obj_rd_plain", {});
    plain.spriteIndex = Sprite_FindByName("spr_four");
    LoadObjects({plain, Obj("obj_rd_rects", {Ev(EVENT_DRAW, 0, "ril_Object_obj_rd_rects_Draw_0")})}, &m_objects);
    LoadRoom();
  }

  void LoadRoom() {
    DataWriter::RoomDef room;
    room.name = "rm_draw";
    room.width = 320, room.height = 240;
    room.flags = 1; // views on, the display buffer cleared
    for (int32_t portX : {0, 160}) {
      DataWriter::RoomViewDef v;
      v.visible = true;
      v.viewW = 160, v.viewH = 240;
      v.portX = portX, v.portW = 160, v.portH = 240;
      room.views.push_back(v);
    }
    room.instances = {Placed(0, 100001, 80, 40), Placed(1, 100002, 0, 0)};
    LayerDef background;
    background.name = "lay_background";
    background.type = DataWriter::kLayerTypeBackground;
    background.depth = 300;
    background.background.colour = 0xFF000000u | kBackground;
    LayerDef tiles;
    tiles.name = "lay_tiles";
    tiles.type = DataWriter::kLayerTypeTilemap;
    tiles.depth = 200;
    tiles.xoffset = tiles.yoffset = 16;
    tiles.tilemap.width = 2, tiles.tilemap.height = 1;
    tiles.tilemap.cells = {1, 2}; // green, blue
    LayerDef assets;
    assets.name = "lay_assets";
    assets.type = DataWriter::kLayerTypeAssets;
    assets.depth = 100;
    DataWriter::SpriteItemDef yellow;
    yellow.spriteIndex = Sprite_FindByName("spr_four");
    yellow.x = yellow.y = 40;
    yellow.imageIndex = 3;
    yellow.imageSpeed = 0;
    assets.assets.sprites = {yellow};
    LayerDef instances;
    instances.name = "lay_instances";
    instances.depth = 0;
    instances.instances = {100001, 100002};
    room.layers = {background, tiles, assets, instances};

    LoadRoomDefs({room});
    g_InstanceCounter = std::max(g_InstanceCounter, 100002);
    StartRoom(Room_First(), true);
  }
  static DataWriter::RoomInstanceDef Placed(int32_t object, int32_t id, int32_t x, int32_t y) {
    DataWriter::RoomInstanceDef r;
    r.objectIndex = object, r.id = id, r.x = x, r.y = y;
    r.imageSpeed = 0;
    return r;
  }

  // One frame as the frame driver draws it, read back from the window.
  framecapture::Frame DrawFrame() {
    EXPECT_TRUE(Graphics_BeginFrame());
    Room_Draw();
    EXPECT_TRUE(Graphics_EndFrame(true));
    return framecapture::ReadWindow(kWindowW, kWindowH);
  }
  // The window pixel showing the centre of room pixel (x, y) through the view at port x.
  static uint32_t RoomPixel(const framecapture::Frame& frame, int32_t portX, int32_t x, int32_t y) {
    return frame.At(int32_t(kBar + (portX + x + 0.5) * kScale), int32_t((y + 0.5) * kScale));
  }
  static uint32_t Rgb(uint32_t pixel) { return pixel & 0xFFFFFFu; }

  SpriteFile m_sprites;
  std::vector<uint8_t> m_objects;
};

TEST_F(RoomDrawFrame, TwoViewsOfTheRoomAreLetterBoxedIntoTheWindow) {
  framecapture::Frame frame = DrawFrame();
  ASSERT_EQ(Surface_StackDepth(), 0);
  EXPECT_EQ(Surface_GetWidth(Surface_GetApplicationSurface()), 320);
  EXPECT_EQ(Surface_GetHeight(Surface_GetApplicationSurface()), 240);

  // Black bars of 53 pixels each side, the picture between them.
  for (int32_t y : {0, 200, 399}) {
    for (int32_t x : {0, 52, 587, 639}) EXPECT_EQ(Rgb(frame.At(x, y)), 0u) << x << "," << y;
    for (int32_t x : {53, 586}) EXPECT_EQ(Rgb(frame.At(x, y)), kBackground) << x << "," << y;
  }
  // Flat colours exact, in both views (both show the room's left half).
  const uint32_t red = 0x0000FF, green = 0x00FF00, blue = 0xFF0000, yellow = 0x00FFFF, white = 0xFFFFFF;
  struct Case {
    int32_t x, y;
    uint32_t rgb; // 0xBBGGRR as read back
  } cases[] = {
      {150, 10, kBackground}, {20, 20, green}, {28, 20, blue},   {44, 44, yellow},
      {84, 44, red},          {120, 120, white}, {10, 230, kBackground},
  };
  for (int32_t portX : {0, 160})
    for (const Case& c : cases)
      EXPECT_EQ(Rgb(RoomPixel(frame, portX, c.x, c.y)), c.rgb) << portX << ": " << c.x << "," << c.y;

  // Half-transparent red over the background: alpha 127/255, each channel within 1.
  auto blend = [](double src, double dst) { return src * 127.0 / 255.0 + dst * 128.0 / 255.0; };
  const double expected[3] = {blend(255, 0x10), blend(0, 0x20), blend(0, 0x40)};
  for (int32_t portX : {0, 160}) {
    uint32_t p = RoomPixel(frame, portX, 40, 170);
    for (int32_t c = 0; c < 3; ++c) EXPECT_NEAR(double((p >> (8 * c)) & 0xFF), expected[c], 1.0) << portX;
  }

  if (HasFailure()) {
    std::string path = testing::TempDir() + "RoomDrawFrame.png";
    if (framecapture::WritePng(path, frame)) ADD_FAILURE() << "the frame is in " << path;
  }
}

// A surface left set when the frame ends: the unbalanced-stack report, with the number
// of entries left, and no custom cursor.
TEST_F(RoomDrawFrame, ASurfaceLeftSetIsReportedAndHidesTheCursor) {
  g_ScoreState.cursorSprite = Sprite_FindByName("spr_four");
  g_InputState.windowMouseX = 600, g_InputState.windowMouseY = 380; // over the right bar
  framecapture::Frame frame = DrawFrame();
  EXPECT_EQ(Rgb(frame.At(604, 384)), 0x0000FFu) << "the cursor: frame 0 of its sprite, at the mouse";
  EXPECT_EQ(RoomDraw_CursorFrame(), 1);

  int32_t left = Surface_Create(8, 8, -1, 6);
  ASSERT_GE(left, 0);
  ASSERT_TRUE(Surface_SetTarget(left));
  ASSERT_TRUE(Graphics_BeginFrame());
  EXPECT_EQ(testvalues::ErrorOf([] { Room_Draw(); }),
            "Unbalanced surface stack. You MUST use surface_reset_target() for each set. {1}\n");
  EXPECT_EQ(Surface_StackDepth(), 1) << "nothing is popped";
  ASSERT_TRUE(Surface_ResetTarget());
  ASSERT_TRUE(Graphics_EndFrame(true));
  frame = framecapture::ReadWindow(kWindowW, kWindowH);
  EXPECT_EQ(Rgb(frame.At(604, 384)), 0u) << "no cursor";
}

// The GUI space of a letter-boxed window leaves the bars out: GUI (0, 0) to (320, 240)
// covers the picture between them; a set GUI size scales to the window.
TEST_F(RoomDrawFrame, TheGuiSpaceCoversThePictureBetweenTheBars) {
  DrawFrame();
  GuiSpace gui = GUI_BuildMatrix(kWindowW, kWindowH);
  auto toGui = [&gui](float x, float y) {
    return std::pair<float, float>{x * gui.inverse[0] + gui.inverse[12], y * gui.inverse[5] + gui.inverse[13]};
  };
  // The picture spans window columns 53 to 585 (533 wide), centred on the window.
  EXPECT_NEAR(toGui(53.5f, 0).first, 0.0f, 1e-3f);
  EXPECT_NEAR(toGui(586.5f, 400).first, 320.0f, 1e-3f);
  EXPECT_NEAR(toGui(586.5f, 400).second, 240.0f, 1e-3f);
  GraphicsCullRectangle bounds = GUI_Bounds(gui, kWindowW, kWindowH);
  EXPECT_LT(bounds.left, 0.0f) << "the bars lie outside the GUI";
  EXPECT_GT(bounds.right, 320.0f);

  Display_SetGuiSize(160, 120);
  gui = GUI_BuildMatrix(kWindowW, kWindowH);
  EXPECT_FLOAT_EQ(gui.scaleX, 533.0f / 160.0f);
  EXPECT_FLOAT_EQ(gui.scaleY, 400.0f / 120.0f);
}

// The passes of one frame in order, with and without visible views; a room without
// views is drawn once, and views that are all hidden draw nothing of the room while the
// post-draw and GUI passes still run.
class RoomDrawPasses : public FrameFixture {};

TEST_F(RoomDrawPasses, PassesRunInOrderAndHiddenViewsDrawNothingOfTheRoom) {
  Load({Obj("obj_rd_passes", {Ev(EVENT_DRAW, 76, "ril_Object_obj_rd_passes_Draw_76"),
                              Ev(EVENT_DRAW, 72, "ril_Object_obj_rd_passes_Draw_72"),
                              Ev(EVENT_DRAW, 0, "ril_Object_obj_rd_passes_Draw_0"),
                              Ev(EVENT_DRAW, 73, "ril_Object_obj_rd_passes_Draw_73"),
                              Ev(EVENT_DRAW, 77, "ril_Object_obj_rd_passes_Draw_77"),
                              Ev(EVENT_DRAW, 74, "ril_Object_obj_rd_passes_Draw_74"),
                              Ev(EVENT_DRAW, 64, "ril_Object_obj_rd_passes_Draw_64"),
                              Ev(EVENT_DRAW, 75, "ril_Object_obj_rd_passes_Draw_75")})});
  Enter({RoomOf({0})});
  const std::string id = std::to_string(First(0)->m_id) + ":";
  Log().clear();
  Room_Draw();
  EXPECT_EQ(Log(), (std::vector<std::string>{id + "pre", id + "begin", id + "draw", id + "end", id + "post",
                                             id + "gui begin", id + "gui", id + "gui end"}));
  EXPECT_EQ(g_ViewCurrent, 0);

  Run_Room->m_enableViews = true; // and every view hidden
  Log().clear();
  Room_Draw();
  EXPECT_EQ(Log(), (std::vector<std::string>{id + "pre", id + "post", id + "gui begin", id + "gui", id + "gui end"}));
}

} // namespace
