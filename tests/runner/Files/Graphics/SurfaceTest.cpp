// Surfaces and the surface stack on the OpenGL device: ids, the first-use clear read
// back, pairing of sets and resets with the device's target stack, both stack-full
// texts, the unbalanced texts, freeing and resizing a target, bad sizes.
#include <cstring>
#include <vector>
#include <string>

#include "Code/Exception.h"
#include "Graphics/GLTargets.h"
#include "Graphics/GLTexture.h"
#include "Graphics/GraphicsFrontEnd.h"
#include "Graphics/QuadDraw.h"
#include "Graphics/Shapes.h"
#include "Graphics/Surface.h"
#include "Graphics/TextureTable.h"
#include "Object/GC.h"
#include "Platform/MemoryManager.h"
#include "Room/Camera.h"
#include "Sprite/Bitmap.h"
#include "support/DrawReadback.h"
#include "support/HeadlessGL.h"
#include "support/TestValues.h"

using headlessgl::HeadlessGL;

namespace {

using testvalues::ErrorOf;

class SurfaceTest : public HeadlessGL {
protected:
  void SetUp() override {
    HeadlessGL::SetUp();
    GC_InitGlobalObject(); // script errors build their struct
    ASSERT_TRUE(GR_D3D_InitDisplay(m_window, kWidth, kHeight, 0));
    Graphics_SetViewport(0, 0, kWidth, kHeight);
    Graphics_SetView(0, 0, kWidth, kHeight, 0);
  }
  static GRTexture* Gpu(int32_t id) { return Texture_GetGPUTexture(Surface_GetTexture(id)); }
  static uint32_t Texel(int32_t id, int32_t x = 0, int32_t y = 0) {
    uint8_t* p = GR_Texture_ReadPixels(Gpu(id), x, y, 1, 1);
    uint32_t v = 0;
    if (p) memcpy(&v, p, 4);
    MEM_FREE(p);
    return v;
  }
  static void Fill(int32_t id, uint32_t texel) {
    GRTexture* t = Gpu(id);
    std::vector<uint32_t> pixels(size_t(t->width) * size_t(t->height), texel);
    GR_Texture_WritePixels(pixels.data(), t, 0, 0, t->width, t->height);
  }
};

TEST_F(SurfaceTest, IdsCountUpAndBadSizesMakeNothing) {
  EXPECT_EQ(Surface_Create(8, 8, -1, kTexFormatRGBA8), 0);
  Surface_Free(0, false);
  EXPECT_FALSE(Surface_Exists(0));
  EXPECT_EQ(Surface_Create(8, 8, -1, kTexFormatRGBA8), 1);
  for (auto [w, h] : {std::pair{0, 8}, {8, -1}, {-5, -5}}) EXPECT_EQ(Surface_Create(w, h, -1, kTexFormatRGBA8), -1);
  EXPECT_EQ(Surface_Create(8, 8, 99, kTexFormatRGBA8), -1); // an unknown explicit id
  EXPECT_EQ(Surface_GetWidth(1), 8);
  EXPECT_EQ(Surface_GetWidth(7), -1);
  EXPECT_TRUE(Surface_HasDepth(1));
  EXPECT_EQ(Surface_GetFormat(1), kTexFormatRGBA8);
  EXPECT_STREQ(Surface_FormatName(13), "surface_rg8unorm");
  EXPECT_STREQ(Surface_FormatName(7), "surface_unknown");
  EXPECT_FALSE(Surface_IsValidFormat(8));
}

TEST_F(SurfaceTest, ANewSurfaceReadsTransparentBlackWithDepthOneWhenFirstSet) {
  int32_t id = Surface_Create(4, 4, -1, kTexFormatRGBA8);
  ASSERT_EQ(id, 0);
  Fill(id, 0xFF00FF00u); // whatever the texture held before is gone at the first set
  ASSERT_TRUE(Surface_SetTarget(id));
  EXPECT_EQ(Texel(id, 3, 3), 0u);
  float* depth = GR_Texture_ReadDepth(Texture_GetGPUTexture(Surface_GetDepthTexture(id)));
  ASSERT_NE(depth, nullptr);
  EXPECT_FLOAT_EQ(depth[0], 1.0f);
  MEM_FREE(depth);
  ASSERT_TRUE(Surface_ResetTarget());
  // Only the first set clears.
  Fill(id, 0xFF0000FFu);
  ASSERT_TRUE(Surface_SetTarget(id));
  EXPECT_EQ(Texel(id), 0xFF0000FFu);
  EXPECT_TRUE(Surface_ResetTarget());
}

TEST_F(SurfaceTest, SetsAndResetsPairWhileTheDeviceChangesOnlyOnRealChanges) {
  int32_t a = Surface_Create(8, 8, -1, kTexFormatRGBA8), b = Surface_Create(16, 4, -1, kTexFormatRGBA8);
  int32_t base = GR_RenderTargetTop();
  ASSERT_TRUE(Surface_SetTarget(a));
  ASSERT_TRUE(Surface_SetTarget(a)); // a second entry, the same device level
  EXPECT_EQ(Surface_StackDepth(), 2);
  EXPECT_EQ(GR_RenderTargetTop(), base + 1);
  int32_t vp[4];
  Graphics_GetViewport(&vp[0], &vp[1], &vp[2], &vp[3]);
  EXPECT_EQ(vp[2], 8);
  ASSERT_TRUE(Surface_SetTargetExt(1, b, -1)); // stage 1 pushes nothing
  EXPECT_EQ(Surface_StackDepth(), 2);
  EXPECT_EQ(Surface_GetStageTarget(1), b);
  EXPECT_TRUE(Surface_IsInTargetStack(b));
  ASSERT_TRUE(Surface_ResetTarget()); // restores stage 1 from the last stage 0 push
  EXPECT_EQ(Surface_GetStageTarget(1), -1);
  EXPECT_EQ(GR_RenderTargetTop(), base + 1);
  EXPECT_EQ(Surface_GetTarget(), a);
  ASSERT_TRUE(Surface_ResetTarget());
  EXPECT_EQ(GR_RenderTargetTop(), base);
  EXPECT_EQ(Surface_GetTarget(), -1);
  Graphics_GetViewport(&vp[0], &vp[1], &vp[2], &vp[3]);
  EXPECT_EQ(vp[2], kWidth);
  EXPECT_EQ(Graphics_ViewRect.w, float(kWidth));
}

TEST_F(SurfaceTest, StackLimitsAndUnbalancedTexts) {
  int32_t ids[9];
  for (int32_t& id : ids) id = Surface_Create(2, 2, -1, kTexFormatRGBA8);
  // One surface: 17 entries, then the stack's own text.
  for (int32_t i = 0; i < kSurfaceStackMax; ++i) ASSERT_TRUE(Surface_SetTarget(ids[0]));
  EXPECT_EQ(ErrorOf([&] { Surface_SetTarget(ids[0]); }),
            "Surface stack is full - ensure surface_reset_target() is called for each surface_set_target().");
  EXPECT_EQ(ErrorOf([] { Surface_CheckBalanced(); }),
            "Unbalanced surface stack. You MUST use surface_reset_target() for each set. {17}\n");
  while (Surface_StackDepth() > 0) ASSERT_TRUE(Surface_ResetTarget());
  EXPECT_EQ(ErrorOf([] { Surface_ResetTarget(); }),
            "Unbalanced surface stack. you are trying to pop a surface that has not been set.");
  // Different surfaces: the device's eight levels run out first; the entry stays.
  for (int32_t i = 0; i < 8; ++i) ASSERT_TRUE(Surface_SetTarget(ids[i]));
  EXPECT_EQ(ErrorOf([&] { Surface_SetTarget(ids[8]); }),
            "surface stack is full - ensure surface_reset_target() is called for each surface_set_target().");
  EXPECT_EQ(Surface_StackDepth(), 9);
  while (Surface_StackDepth() > 0) Surface_ResetTarget();
  EXPECT_EQ(GR_RenderTargetTop(), 0);
  EXPECT_TRUE(Surface_CheckBalanced());
  EXPECT_EQ(ErrorOf([] { Surface_SetTarget(42); }), "Trying to set a surface target that does not exist.");
  EXPECT_EQ(ErrorOf([&] { Surface_SetTargetExt(0, ids[0], 42); }),
            "Trying to use a depth buffer of a surface target that does not exist.");
  Collect();
  EXPECT_FALSE(Surface_SetTargetExt(4, ids[0], -1));
  EXPECT_TRUE(Printed("surface_set_target failing as stage not valid 4 0\n"));
}

TEST_F(SurfaceTest, TheDefaultCameraMapsRoomToSurfacePixelsUntilTheReset) {
  Camera_InstallHooks(nullptr);
  Camera_CreateDefault();
  int32_t id = Surface_Create(20, 10, -1, kTexFormatRGBA8);
  ASSERT_TRUE(Surface_SetTarget(id));
  CCamera* active = g_CameraManager.GetActiveCamera();
  ASSERT_NE(active, nullptr);
  EXPECT_EQ(active->GetID(), g_DefaultCameraId);
  EXPECT_EQ(Graphics_ViewRect.w, 20.0f);
  EXPECT_EQ(Graphics_ViewRect.h, 10.0f);
  ASSERT_TRUE(Surface_ResetTarget());
  EXPECT_EQ(Graphics_ViewRect.w, float(kWidth));
  EXPECT_EQ(Graphics_ViewRect.h, float(kHeight));
  // A camera destroyed while its entry is on the stack is forgotten, not restored.
  CCamera* other = g_CameraManager.CreateCamera();
  g_CameraManager.SetActive(other);
  ASSERT_TRUE(Surface_SetTarget(id));
  g_CameraManager.DestroyCamera(other->GetID());
  EXPECT_TRUE(Surface_ResetTarget());
}

TEST_F(SurfaceTest, FreeingOrResizingATarget) {
  int32_t a = Surface_Create(8, 8, -1, kTexFormatRGBA8), b = Surface_Create(8, 8, -1, kTexFormatRGBA8);
  ASSERT_TRUE(Surface_SetTarget(a));
  ASSERT_TRUE(Surface_SetTarget(b));
  EXPECT_EQ(ErrorOf([&] { Surface_Resize(a, 4, 4); }),
            "Surface in use via surface_set_target(). It can not be resized until it has been removed from the "
            "surface stack.");
  Surface_Free(b, false); // the current target: popped once first
  EXPECT_EQ(Surface_StackDepth(), 1);
  EXPECT_EQ(Surface_GetTarget(), a);
  ASSERT_TRUE(Surface_ResetTarget());
  EXPECT_TRUE(Surface_Resize(a, 4, 2));
  EXPECT_EQ(Surface_GetHeight(a), 2);
  EXPECT_EQ(Gpu(a)->height, 2);
  EXPECT_FALSE(Surface_Resize(a, 0, 2));
  EXPECT_EQ(Surface_GetWidth(a), 4);
}

TEST_F(SurfaceTest, ApplicationSurfaceSizeAndFreeAll) {
  int32_t app = Surface_Create(32, 16, -1, kTexFormatRGBA8);
  Surface_SetApplicationSurface(app);
  Surface_Free(app, false); // kept unless forced
  EXPECT_TRUE(Surface_Exists(app));
  Surface_FreeAll();
  EXPECT_FALSE(Surface_Exists(app));
  EXPECT_EQ(Surface_GetApplicationSurface(), kNoApplicationSurface);
}

TEST_F(SurfaceTest, ScreenshotPartClipsToTheSurface) {
  int32_t id = Surface_Create(4, 4, -1, kTexFormatRGBA8);
  Fill(id, 0xFF112233u);
  Collect();
  TBitmap* bitmap = GR_Surface_Screenshot_Part(id, 2, 0, 4, 1);
  ASSERT_NE(bitmap, nullptr);
  EXPECT_TRUE(Printed("Trying to grab data from outside surface bounds: x = 2, y = 0, w = 4, h = 1\n"));
  uint8_t* row = nullptr;
  int32_t rowSize = 0;
  bitmap->Lock(0, &row, &rowSize);
  uint32_t texels[4];
  memcpy(texels, row, 16);
  EXPECT_EQ(texels[1], 0xFF112233u);
  EXPECT_EQ(texels[2], 0u);
  delete bitmap;
  EXPECT_EQ(GR_Surface_Screenshot_Part(id, 0, 0, 0, 4), nullptr);
  EXPECT_EQ(GR_Surface_Screenshot_Part(id, 0, 0, 1 << 20, 1 << 20), nullptr);
}

} // namespace

namespace {

using namespace headlessgl;

class SurfaceDrawTest : public DrawReadback {};

TEST_F(SurfaceDrawTest, ASurfaceDrawsLikeATexture) {
  int32_t id = Surface_Create(8, 4, -1, kTexFormatRGBA8);
  ASSERT_TRUE(Surface_SetTarget(id));
  GR_D3D_Clear(kBlue, 1.0f, 0, kClearColour);
  ASSERT_TRUE(Surface_ResetTarget());
  Surface_Draw(id, 10, 10);
  EXPECT_EQ(Pixel(17, 13), kBlue);
  EXPECT_EQ(Pixel(18, 13), kBlack);
  Surface_DrawStretched(id, 30, 10, 16, 8, 0xFFFFFF, 1);
  EXPECT_EQ(Pixel(45, 17), kBlue);
  Surface_DrawStretched(id, 0, 30, 0, 8, 0xFFFFFF, 1); // a width of 0: nothing
  Surface_DrawExt(id + 1, 0, 30, 1, 1, 0, 0xFFFFFF, 1); // no such surface: nothing
  EXPECT_EQ(VertexBuilder_Count(), 0);
  EXPECT_EQ(ErrorOf([&] { Surface_DrawPart(id + 1, 0, 0, 1, 1, 0, 0, 1, 1, 0xFFFFFF, 1); }),
            "Trying to use non-existing surface.");
}

} // namespace

namespace {

using namespace headlessgl;

class SurfacePopTest : public DrawReadback {
protected:
  static uint32_t Read(int32_t id, int32_t x, int32_t y) {
    uint8_t* p = GR_Texture_ReadPixels(Texture_GetGPUTexture(Surface_GetTexture(id)), x, y, 1, 1);
    uint32_t v = 0;
    if (p) memcpy(&v, p, 4);
    MEM_FREE(p);
    return v;
  }
};

// A surface drawn right after it was popped, onto the target below it.
TEST_F(SurfacePopTest, APoppedSurfaceDrawsOntoThePreviousTarget) {
  struct Case {
    const char* name;
    bool outer;  // the previous target is itself a surface
    bool sprite; // the layer is drawn with a quad, else cleared
  } cases[] = {{"plain, cleared", false, false}, {"plain, quad", false, true},
               {"nested, cleared", true, false}, {"nested, quad", true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int32_t outer = Surface_Create(64, 48, -1, kTexFormatRGBA8);
    int32_t layer = Surface_Create(64, 48, -1, kTexFormatRGBA8);
    if (c.outer) {
      ASSERT_TRUE(Surface_SetTarget(outer));
      Draw_ClearAlpha(0, 1.0f);
    }
    ASSERT_TRUE(Surface_SetTarget(layer));
    Draw_ClearAlpha(0, 0.0f);
    if (c.sprite) ASSERT_TRUE(Graphics_DrawTPESimple(&m_entries[1], 0, 0));
    else GR_D3D_Clear(kGreen, 1.0f, 0, kClearColour);
    ASSERT_TRUE(Surface_ResetTarget());
    EXPECT_EQ(Read(layer, 1, 1), kGreen);
    ASSERT_TRUE(Graphics_DrawTexture(Surface_GetTexture(layer), 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1));
    EXPECT_EQ(Pixel(1, 1), kGreen);
    if (c.outer) {
      ASSERT_TRUE(Surface_ResetTarget());
      EXPECT_EQ(Read(outer, 1, 1), kGreen);
    }
    Surface_Free(layer, false);
    Surface_Free(outer, false);
    Clear();
  }
}

} // namespace
