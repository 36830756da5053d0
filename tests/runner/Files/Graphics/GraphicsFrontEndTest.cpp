// The front end on the OpenGL device: the view's cull rectangle and matrices, the
// drawing depth's clamp, display sizes that change nothing, and frames without a
// device.
#include <cmath>
#include <vector>

#include "Code/RValue.h"
#include "Graphics/GLDevice.h"
#include "Graphics/GLTargets.h"
#include "Graphics/GraphicsFrontEnd.h"
#include "Graphics/TextureTable.h"
#include "Platform/MemoryManager.h"
#include "Graphics/Transforms.h"
#include "Object/GC.h"
#include "Runtime/Runtime.h"
#include "support/HeadlessGL.h"

using headlessgl::HeadlessGL;

namespace {

class GraphicsFrontEndTest : public HeadlessGL {
protected:
  void SetUp() override {
    HeadlessGL::SetUp();
    GC_InitGlobalObject();
    ASSERT_TRUE(GR_D3D_Init(m_window, kWidth, kHeight, 0));
  }
};

void ExpectCull(float left, float top, float right, float bottom) {
  EXPECT_NEAR(Graphics_CullRect.left, left, 1e-3f);
  EXPECT_NEAR(Graphics_CullRect.top, top, 1e-3f);
  EXPECT_NEAR(Graphics_CullRect.right, right, 1e-3f);
  EXPECT_NEAR(Graphics_CullRect.bottom, bottom, 1e-3f);
}

TEST_F(GraphicsFrontEndTest, SetViewGivesTheCullRectangleAndAnOrthographicProjectionWithYDown) {
  Graphics_SetView(0, 0, 640, 480, 0);
  ExpectCull(-0.999f, -0.999f, 640.999f, 480.999f);
  const float* p = Graphics_GetMatrixPtr(kMatrixProjection);
  EXPECT_FLOAT_EQ(p[0], 2.0f / 640);
  EXPECT_FLOAT_EQ(p[5], -2.0f / 480);
  EXPECT_FLOAT_EQ(p[10], 1.0f / 31999);
  EXPECT_FLOAT_EQ(p[14], -1.0f / 31999);
  EXPECT_FLOAT_EQ(Graphics_ViewRect.w, 640);
  // The view looks at the rectangle's centre: the room point (320, 240) is the origin.
  float point[4] = {320, 240, 0, 1}, out[4];
  Matrix_TransformVertex(Graphics_GetMatrixPtr(kMatrixView), point, out);
  EXPECT_NEAR(out[0], 0, 1e-3f);
  EXPECT_NEAR(out[1], 0, 1e-3f);
}

TEST_F(GraphicsFrontEndTest, CullRectangleBoundsTheRotatedView) {
  struct Case {
    float x, y, w, h, angle, left, top, right, bottom;
  } cases[] = {
      {0, 0, 100, 50, 90, 25, -25, 75, 75},
      {0, 0, 100, 50, -90, 25, -25, 75, 75},
      {10, 20, 100, 50, 0.0005f, 9.001f, 19.001f, 110.999f, 70.999f},
      {0, 0, 100, 100, 45, 50 - 70.7107f, 50 - 70.7107f, 50 + 70.7107f, 50 + 70.7107f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.angle);
    Graphics_SetCullRect(c.x, c.y, c.w, c.h, c.angle);
    ExpectCull(c.left, c.top, c.right, c.bottom);
  }
}

TEST_F(GraphicsFrontEndTest, DrawDepthIsClampedToTheLayerRange) {
  for (auto [in, stored] : {std::pair{20000.0f, 16000.0f}, {-20000.0f, -16000.0f}, {125.5f, 125.5f}}) {
    Graphics_SetDepth(in);
    EXPECT_EQ(Graphics_DrawDepth, stored);
  }
}

TEST_F(GraphicsFrontEndTest, DisplaySizeChangesOnlyWhenItDiffers) {
  Graphics_SetDisplaySize(32, 24);
  int32_t x, y, w, h;
  Graphics_GetViewport(&x, &y, &w, &h);
  EXPECT_EQ(w, 32);
  EXPECT_EQ(h, 24);
  EXPECT_EQ(Graphics_ViewRect.w, 32);
  Graphics_SetViewport(1, 2, 3, 4);
  Graphics_SetView(5, 6, 7, 8, 0);
  Graphics_SetDisplaySize(32, 24); // the same size: viewport and view stay
  Graphics_GetViewport(&x, &y, &w, &h);
  EXPECT_EQ(w, 3);
  EXPECT_EQ(Graphics_ViewRect.x, 5);
}

TEST_F(GraphicsFrontEndTest, OrthoViewLeavesTheViewRectangleAndTurnsSpriteCullingOff) {
  Graphics_SetView(0, 0, 64, 48, 0);
  Graphics_SetOrthoView(0, 0, 200, 100, 0);
  EXPECT_EQ(Graphics_ViewRect.w, 64);
  EXPECT_TRUE(g_SpriteCullOff);
  EXPECT_FLOAT_EQ(Graphics_GetMatrixPtr(kMatrixProjection)[0], 2.0f / 200);
}

TEST_F(GraphicsFrontEndTest, ViewFromMatricesRecoversACamerasRectangleAndAngle) {
  struct Case {
    float x, y, w, h, angle;
  } cases[] = {{10, 20, 320, 240, 0}, {0, 0, 200, 100, 90}, {-50, 30, 64, 64, 30}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.angle);
    // A camera's orthographic build: its projection keeps y up (the device flips it).
    float cx = c.x + 0.5f * c.w, cy = c.y + 0.5f * c.h;
    float eye[3] = {cx, cy, -16000}, at[3] = {cx, cy, 0};
    float up[3] = {std::sin(-c.angle * kDegToRad), std::cos(-c.angle * kDegToRad), 0};
    float view[16], projection[16];
    Matrix_BuildLookAt(view, eye, at, up);
    Matrix_BuildOrtho(projection, c.w, c.h, 0, 32000);
    Graphics_ViewFromMatrices(view, projection, nullptr, nullptr);
    EXPECT_NEAR(Graphics_ViewRect.x, c.x, 1e-2f);
    EXPECT_NEAR(Graphics_ViewRect.y, c.y, 1e-2f);
    EXPECT_NEAR(Graphics_ViewRect.w, c.w, 1e-2f);
    EXPECT_NEAR(Graphics_ViewRect.h, c.h, 1e-2f);
    // The angle comes back measured the other way round; the cull box is the same.
    EXPECT_NEAR(std::fabs(std::sin(Graphics_ViewRect.angle * kDegToRad)), std::fabs(std::sin(c.angle * kDegToRad)), 1e-3f);
  }
  // A perspective projection: the whole room, or 1 x 1 without one.
  float view[16], projection[16];
  Matrix_Identity(view);
  Matrix_BuildPerspective(projection, 1, -1, 1, 32000);
  Graphics_ViewFromMatrices(view, projection, nullptr, nullptr);
  EXPECT_EQ(Graphics_ViewRect.w, 1);
  Graphics_SetRoomSizeSource([](int32_t* w, int32_t* h) {
    *w = 1024, *h = 768;
    return true;
  });
  Graphics_ViewFromMatrices(view, projection, nullptr, nullptr);
  EXPECT_EQ(Graphics_ViewRect.w, 1024);
  EXPECT_EQ(Graphics_ViewRect.h, 768);
  EXPECT_NEAR(Graphics_CullRect.right, 1024.999f, 1e-3f);
}

TEST_F(GraphicsFrontEndTest, FrustumPlanesBoundTheViewAndFollowItsChanges) {
  Graphics_SetView(0, 0, 640, 480, 0);
  const float(*planes)[4] = Graphics_GetFrustum();
  auto inside = [&](float x, float y, float z) {
    for (int32_t p = 0; p < 6; ++p)
      if (planes[p][0] * x + planes[p][1] * y + planes[p][2] * z + planes[p][3] < -1e-3f) return false;
    return true;
  };
  EXPECT_TRUE(inside(320, 240, 0));
  EXPECT_TRUE(inside(1, 1, 100));
  EXPECT_FALSE(inside(-10, 240, 0));
  EXPECT_FALSE(inside(320, 490, 0));
  EXPECT_FALSE(inside(320, 240, -16010)); // behind the eye
  Graphics_SetView(1000, 0, 640, 480, 0);
  planes = Graphics_GetFrustum();
  EXPECT_FALSE(inside(320, 240, 0));
  EXPECT_TRUE(inside(1320, 240, 0));
}

TEST_F(GraphicsFrontEndTest, ReadPixelReadsTheCurrentTargetAsAnUnsignedWord) {
  ASSERT_TRUE(Graphics_BeginFrame());
  GR_D3D_SetViewport(0, 0, kWidth, kHeight);
  GR_D3D_Clear(0xFF102030u, 1.0f, 0, kClearColour); // alpha 255: the top bit set
  RValue value;
  EXPECT_TRUE(Graphics_ReadPixel(3, 4, &value));
  EXPECT_EQ(value.real, double(0xFF102030u));
  EXPECT_FALSE(Graphics_ReadPixel(kWidth + 5, 0, &value)); // outside the target
  EXPECT_EQ(value.real, 0.0);
  Graphics_EndFrame(false);
}

TEST_F(GraphicsFrontEndTest, InitBringsUpViewportAndViewOverTheBackBuffer) {
  ASSERT_TRUE(GR_D3D_State().deviceExists); // the fixture brought it up
  int32_t x, y, w, h;
  Graphics_GetViewport(&x, &y, &w, &h);
  EXPECT_EQ(w, kWidth);
  EXPECT_EQ(h, kHeight);
  Graphics_GetDisplaySize(&w, &h);
  EXPECT_EQ(w, kWidth);
  EXPECT_EQ(Graphics_ViewRect.h, kHeight);
}

// The white texture is made once, reads back opaque white, survives a second start and
// goes with the device at shut-down.
TEST_F(GraphicsFrontEndTest, WhiteTextureLivesFromTheFirstStartToShutdown) {
  int32_t white = Graphics_WhiteTexture();
  ASSERT_GE(white, 0);
  ASSERT_EQ(Graphics_WhiteTextureRecord(), Texture_GetIfValid(white));
  uint8_t* texel = GR_Texture_ReadPixels(Graphics_WhiteTextureRecord()->texture, 0, 0, 1, 1);
  ASSERT_NE(texel, nullptr);
  EXPECT_EQ((std::vector<int>{texel[0], texel[1], texel[2], texel[3]}),
            (std::vector<int>{255, 255, 255, 255}));
  MEM_FREE(texel);
  ASSERT_TRUE(GR_D3D_Init(m_window, kWidth, kHeight, 0));
  EXPECT_EQ(Graphics_WhiteTexture(), white);

  Graphics_Shutdown();
  EXPECT_EQ(Graphics_WhiteTexture(), -1);
  EXPECT_EQ(Graphics_WhiteTextureRecord(), nullptr);
  EXPECT_EQ(Texture_GetIfValid(white), nullptr);
  EXPECT_FALSE(GR_D3D_State().deviceExists);
}

TEST(GraphicsFrontEndNullDevice, FramesNeedADeviceButResetsKeepTheSizes) {
  Runtime_Reset();
  EXPECT_FALSE(Graphics_BeginFrame());
  EXPECT_FALSE(Graphics_EndFrame(true));
  Graphics_SetViewport(1, 2, 3, 4); // nothing without a device
  int32_t x, y, w, h;
  Graphics_GetViewport(&x, &y, &w, &h);
  EXPECT_EQ(w, -1);
  // A display reset still keeps the sizes.
  GR_D3D_SetPendingSize(800, 600);
  EXPECT_TRUE(Graphics_ResetDisplay());
  Graphics_GetDisplaySize(&w, &h);
  EXPECT_EQ(w, 800);
  EXPECT_EQ(h, 600);
  EXPECT_EQ(GR_D3D_State().windowWidth, 800);
  Runtime_Reset();
}

} // namespace
