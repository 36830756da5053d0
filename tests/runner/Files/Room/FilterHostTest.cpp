// Layer filters on the headless device: an invert shader over everything drawn up to its
// layer or over its layer alone (read back from the target surface), the uniforms the
// host uploads, time modulation, the draw-pass rule and the temporary surface pool.
#include "Room/FilterHost.h"

#include <cmath>
#include <cstring>

#include "Graphics/GLProgram.h"
#include "Graphics/Shader.h"
#include "Graphics/Shapes.h"
#include "Graphics/Surface.h"
#include "IO/Display.h"
#include "Room/Camera.h"
#include "Graphics/GLTexture.h"
#include "Sprite/Bitmap.h"
#include "Object/Struct.h"
#include "Room/EffectInfo.h"
#include "Room/EffectsManager.h"
#include "Room/EventDispatch.h"
#include "Room/Layer.h"
#include "Room/LayerDraw.h"
#include "Room/Room.h"
#include "Runner/GameData.h"
#include "Sprite/Sprite.h"
#include "datawriter/ProgramWriter.h"
#include "support/DrawReadback.h"
#include "support/SpriteData.h"

namespace {

using namespace headlessgl;
using namespace DataWriter;

constexpr GraphicsCullRectangle kWhole{0, 0, 64, 48};
constexpr uint32_t kMagenta = 0xFFFF00FFu, kCyan = 0xFFFFFF00u;

constexpr const char kVertex[] = R"(#version 330
in vec3 POSITION0;
in vec4 COLOR0;
in vec2 TEXCOORD0;
out vec2 v_uv;
void main() { gl_Position = vec4(POSITION0, 1.0); v_uv = TEXCOORD0; }
)";
// Inverts premultiplied colour by g_Amount.
constexpr const char kPixel[] = R"(#version 330
layout(std140) uniform PixelConstants {
  float g_Amount;
  float hm_pTime;
  vec2 hm_pSurfaceTexelSize;
  float hm_pPreMultiplyAlpha;
};
uniform sampler2D hm_BaseTexture;
in vec2 v_uv;
out vec4 o_colour;
void main() {
  vec4 c = texture(hm_BaseTexture, v_uv);
  o_colour = vec4(mix(c.rgb, vec3(c.a) - c.rgb, g_Amount), c.a) + 0.0 * (hm_pTime + hm_pSurfaceTexelSize.x +
             hm_pPreMultiplyAlpha);
}
)";

ShaderDef InvertShader() {
  ProgramStage v, p;
  v.inputs = {{"POSITION", 0}, {"COLOR", 0}, {"TEXCOORD", 0}};
  v.code = kVertex;
  p.buffers = {{"PixelConstants", 0, 32}};
  p.uniforms = {{"g_Amount", 0, 0, 4, 5, 1, 1, 0},
                {"hm_pTime", 0, 4, 4, 5, 1, 1, 0},
                {"hm_pSurfaceTexelSize", 0, 8, 8, 5, 2, 1, 0},
                {"hm_pPreMultiplyAlpha", 0, 16, 4, 5, 1, 1, 0}};
  p.samplers = {{"hm_BaseTexture", 0}};
  p.code = kPixel;
  return MakeShaderDef("fx_invert_shader", v, p);
}

class FilterHostTest : public DrawReadback {
protected:
  void SetUp() override {
    DrawReadback::SetUp();
    m_sprites.Build({spritedata::Sprite("spr_four", {0, 1, 2, 3})});
    ASSERT_TRUE(m_sprites.Load()) << GameData_LastError();
    FormWriter file;
    BuildSHDR(file, {InvertShader()});
    m_shaders = file.Build();
    auto at = file.Find("SHDR");
    ASSERT_TRUE(Shader_LoadChunk(GameDataChunk{m_shaders.data(), uint32_t(m_shaders.size()), at->offset, at->length, "SHDR"}));
    ASSERT_GE(Shader_Get(0)->program, 0) << (Shader_Get(0)->errorText ? Shader_Get(0)->errorText : "");
    auto* info = new EffectInfo();
    EffectInfo_ParseJson(info, "fx_invert", R"({"type": "filter", "parameters": [
        {"name": "g_Amount", "type": "float", "elements": 1, "default": 1}]})");
    g_EffectsManager.AddEffectInfo("fx_invert", info);
    g_EffectsManager.Init();

    m_room.m_width = 64;
    m_room.m_height = 48;
    Room_SetCurrent(&m_room);
    CLayer* back = Layer_Create(&m_room, 100, "lay_back", kLayerKindRoom);
    CLayerBackgroundElement* fill = LayerElement_AllocBackground();
    fill->m_background = new CBackGM; // the element frees it
    fill->m_background->blendColour = 0x0000FF; // red
    Layer_AddElement(&m_room, back, fill, false);
    m_fx = Layer_Create(&m_room, 0, "lay_fx", kLayerKindRoom);
    AddSprite(m_fx, 1, 0);    // green at (0, 0)
    CLayer* front = Layer_Create(&m_room, -100, "lay_front", kLayerKindRoom);
    AddSprite(front, 2, 16); // blue at (16, 0)

    m_effect = g_EffectsManager.CreateEffect("fx_invert");
    ASSERT_NE(m_effect, nullptr);
    m_fx->SetEffect(RValue(static_cast<KXObjectBase*>(m_effect)));
    m_room.AddEffectLayer(m_fx->m_id);
    m_target = Surface_Create(64, 48, -1, kTexFormatRGBA8);
  }
  void TearDown() override {
    Room_SetCurrent(nullptr);
    Layer_FreeAll(&m_room);
    DrawReadback::TearDown();
  }
  void AddSprite(CLayer* layer, float frame, float x) {
    CLayerSpriteElement* e = LayerElement_AllocSprite();
    e->m_spriteIndex = Sprite_FindByName("spr_four");
    e->m_imageIndex = frame;
    e->m_imageSpeed = 0;
    e->m_x = x;
    Layer_AddElement(&m_room, layer, e, false);
  }
  FilterHost* Host() const { return static_cast<FilterHost*>(m_effect->Inner()); }
  void SetSingle(bool single) {
    RValue flag;
    Value_InitInt32(&flag, single);
    Host()->AddRValue("hmAffectsSingleLayerOnly", &flag, kStructMemberFlags);
  }
  // The room drawn into the target surface.
  void DrawRoom() {
    Surface_SetTarget(m_target);
    Draw_ClearAlpha(0, 1.0f);
    Layers_Draw(kWhole, kLayerPassRoom);
    Surface_ResetTarget();
  }
  uint32_t TargetPixel(int32_t x, int32_t y) {
    TBitmap* bitmap = GR_Surface_Screenshot_Part(m_target, x, y, 1, 1);
    uint32_t pixel = 0;
    if (!bitmap) return pixel;
    uint8_t* row = nullptr;
    int32_t rowSize = 0;
    bitmap->Lock(0, &row, &rowSize);
    std::memcpy(&pixel, row, 4);
    delete bitmap;
    return pixel;
  }
  const float* Uniform(const char* name) {
    int32_t program = Shader_Get(0)->program;
    return reinterpret_cast<const float*>(GR_Shader_Get(program)->uniforms[GR_Shader_GetUniform(program, name)].data);
  }

  spritedata::SpriteFile m_sprites;
  std::vector<uint8_t> m_shaders;
  CRoom m_room;
  CLayer* m_fx = nullptr;
  EffectInstance* m_effect = nullptr;
  int32_t m_target = -1;
};

TEST_F(FilterHostTest, AFilterChangesEverythingDrawnUpToItsLayerOrItsLayerAlone) {
  ASSERT_NE(Host()->m_uniforms[kFilterSurfaceTexelSize], -1);
  DrawRoom();
  EXPECT_EQ(TargetPixel(4, 4), kMagenta) << "its layer's green, inverted";
  EXPECT_EQ(TargetPixel(40, 40), kCyan) << "the red drawn before it, inverted";
  EXPECT_EQ(TargetPixel(20, 4), kBlue) << "drawn after it";
  EXPECT_EQ(Uniform("hm_pSurfaceTexelSize")[0], 1.0f / 64);
  EXPECT_EQ(Uniform("hm_pSurfaceTexelSize")[1], 1.0f / 48);
  EXPECT_EQ(Uniform("hm_pPreMultiplyAlpha")[0], 0.0f);

  SetSingle(true);
  DrawRoom();
  EXPECT_EQ(TargetPixel(4, 4), kMagenta);
  EXPECT_EQ(TargetPixel(40, 40), kRed) << "only its layer is filtered";
  EXPECT_EQ(TargetPixel(4, 43), kRed) << "the layer lands the right way up";
  EXPECT_EQ(TargetPixel(20, 4), kBlue);
  EXPECT_EQ(Uniform("hm_pPreMultiplyAlpha")[0], 1.0f);
  EXPECT_EQ(Host()->m_layerSurface, -1) << "the layer surface went back to the pool";
  EXPECT_EQ(Surface_GetTarget(), -1);
  EXPECT_EQ(RenderStateManager::Depth(), 0) << "every pushed state popped";

  // A disabled effect is not called at all.
  m_fx->m_effectEnabled = false;
  DrawRoom();
  EXPECT_EQ(TargetPixel(4, 4), kGreen);
}

// With views on, the shader reaches only the current view's port (scaled and truncated),
// or the whole of the view's own surface; drawing outside it stays as it was.
TEST_F(FilterHostTest, WithViewsTheFilterStaysInsideTheViewPort) {
  AddSprite(m_fx, 1, 40); // green at (40, 0), outside a port over the left half
  m_room.m_enableViews = true;
  CView& view = *m_room.m_views[1];
  g_ViewCurrent = 1;
  struct Case {
    const char* name;
    bool single;
    int32_t portW, surface;
    float scale;
    int32_t lastIn; // the last column inside the port
  } cases[] = {{"everything, port 32 wide", false, 32, -1, 1.0f, 31},
               {"everything, port 15 wide at scale 1.5", false, 15, -1, 1.5f, 21},
               {"its layer, port 15 wide at scale 1.5", true, 15, -1, 1.5f, 21},
               {"everything, the view's own surface", false, 32, 0, 1.0f, 63}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetSingle(c.single);
    view.portX = view.portY = 0, view.portW = c.portW, view.portH = 48;
    view.surfaceId = c.surface == 0 ? m_target : -1;
    g_Display.portScaleX = g_Display.portScaleY = c.scale;
    DrawRoom();
    EXPECT_EQ(TargetPixel(c.lastIn, 40), c.single ? kRed : kCyan);
    EXPECT_EQ(TargetPixel(4, 4), kMagenta);
    bool outside = c.lastIn < 63;
    EXPECT_EQ(TargetPixel(c.lastIn + (outside ? 1 : 0), 40), outside || c.single ? kRed : kCyan);
    EXPECT_EQ(TargetPixel(44, 4), outside ? (c.single ? kRed : kGreen) : kMagenta);
    EXPECT_EQ(TargetPixel(23, 4), kBlue) << "the next layer keeps the scissor it had";
  }
}

TEST_F(FilterHostTest, TimeAndModulatedParametersReachTheShader) {
  struct Case {
    float value, seconds, expected;
  } cases[] = {{0.5f, 0, 0}, {0.5f, 1, 0.25f}, {0.5f, 3, 0.75f}, {0.5f, 4, 0}, {-0.5f, 1, -0.25f}, {0, 3, 0}};
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(FilterHost_TimeModulate(c.value, 2.0f, c.seconds), c.expected) << c.value << " at " << c.seconds;
  EXPECT_EQ(FilterHost_TimeModulate(0.5f, 0.0f, 3.0f), 0.5f);

  g_EffectsManager.GetEffectInfo("fx_invert")->params[0].period = 2.0f;
  RValue half(0.5);
  ASSERT_TRUE(m_effect->SetParameter("g_Amount", &half));
  Host()->Step();
  EXPECT_EQ(Host()->m_elapsed, 0) << "the first step starts the clock";
  EXPECT_GE(Host()->m_startTime, 0);
  Host()->m_elapsed = 3000000; // three seconds since the first step
  DrawRoom();
  EXPECT_NEAR(Uniform("hm_pTime")[0], 3.0f, 0.01f);
  EXPECT_NEAR(Uniform("g_Amount")[0], 0.75f, 0.01f);
}

TEST_F(FilterHostTest, HooksOutsideTheNormalDrawPassDoNothing) {
  SetSingle(true);
  {
    EventContextScope gui(m_fx->m_id, 8, 64);
    Host()->LayerBegin();
  }
  EXPECT_EQ(Host()->m_layerSurface, -1);
  EXPECT_EQ(Surface_GetTarget(), -1);
  {
    EventContextScope draw(m_fx->m_id, 8, 0);
    Surface_SetTarget(m_target);
    Host()->LayerBegin();
    EXPECT_GE(Host()->m_layerSurface, 0);
    EXPECT_EQ(Surface_GetTarget(), Host()->m_layerSurface);
    Host()->LayerEnd();
    Surface_ResetTarget();
  }
  // A room end frees a layer surface that was never given back.
  Host()->m_layerSurface = Surface_Create(8, 8, -1, kTexFormatRGBA8);
  int32_t held = Host()->m_layerSurface;
  Effect_CallHook(Host(), "room_end", 0, nullptr);
  EXPECT_EQ(Host()->m_layerSurface, -1);
  EXPECT_FALSE(Surface_Exists(held));
}

TEST_F(FilterHostTest, ATemporarySurfaceLivesOneFrameAfterItsRelease) {
  g_EffectsManager.Step(); // frame counter 1
  int32_t s = g_EffectsManager.AcquireTempSurface(16, 8);
  ASSERT_GE(s, 0);
  EXPECT_NE(g_EffectsManager.AcquireTempSurface(16, 8), s) << "a borrowed surface is not lent twice";
  g_EffectsManager.ReleaseTempSurface(s);
  g_EffectsManager.Step(); // sees the release's frame
  g_EffectsManager.Step(); // and the next
  EXPECT_TRUE(Surface_Exists(s));
  EXPECT_EQ(g_EffectsManager.AcquireTempSurface(16, 8), s) << "borrowed again meanwhile";
  g_EffectsManager.ReleaseTempSurface(s);
  g_EffectsManager.ReleaseTempSurface(s); // not in use: reported, unchanged
  EXPECT_NE(Lines().back().find("not in use"), std::string::npos);
  int32_t released = g_EffectsManager.FrameCounter();
  g_EffectsManager.Step();
  g_EffectsManager.Step();
  EXPECT_TRUE(Surface_Exists(s));
  g_EffectsManager.Step(); // sees released + 2
  EXPECT_FALSE(Surface_Exists(s));
  EXPECT_EQ(g_EffectsManager.FrameCounter(), released + 3);
  g_EffectsManager.Clear();
  EXPECT_TRUE(g_EffectsManager.Pool().empty());
}

} // namespace
