// Display resets on the OpenGL device: a pending client size reaching the window, the
// back buffer and the screen texture; the windowed size coming back after full screen;
// the pending size applied to the window while the reset waits.
#include "Base/SharedRunnerBlock.h"
#include "Graphics/DisplayReset.h"
#include "Graphics/GLDevice.h"
#include "Graphics/GLTexture.h"
#include "Graphics/GraphicsFrontEnd.h"
#include "Graphics/Present.h"
#include "Object/GC.h"
#include "platform/gl/GLContext.h"
#include "support/HeadlessGL.h"

using headlessgl::HeadlessGL;

namespace {

class DisplayResetTest : public HeadlessGL {
protected:
  void SetUp() override {
    HeadlessGL::SetUp();
    GC_InitGlobalObject();
    ASSERT_TRUE(GR_D3D_InitDisplay(m_window, kWidth, kHeight, 0));
  }
  static void ExpectSizes(int32_t width, int32_t height) {
    const GRDeviceState& device = GR_D3D_State();
    EXPECT_EQ(device.swapWidth, width);
    EXPECT_EQ(device.swapHeight, height);
    ASSERT_NE(GR_Texture_Screen(), nullptr);
    EXPECT_EQ(GR_Texture_Screen()->width, width);
    EXPECT_EQ(GR_Texture_Screen()->height, height);
    int32_t w = 0, h = 0;
    Graphics_GetDisplaySize(&w, &h);
    EXPECT_EQ(w, width);
    EXPECT_EQ(h, height);
    int32_t x = 0, y = 0;
    PlatformGL_WindowRect(GR_D3D_Window(), &x, &y, &w, &h);
    EXPECT_EQ(w, width);
    EXPECT_EQ(h, height);
    EXPECT_FLOAT_EQ(Graphics_ViewRect.w, float(width));
  }
};

TEST_F(DisplayResetTest, PendingSizeGivesTheBackBufferAndScreenTextureThatSize) {
  GR_D3D_SetPendingSize(800, 600);
  DisplayReset_MarkSizeChange();
  EXPECT_TRUE(Graphics_ResetDisplay());
  ExpectSizes(800, 600);
  EXPECT_EQ(GR_D3D_State().requestedWidth, -1);
  EXPECT_FALSE(DisplayReset_SizeChangePending());
  int32_t w = 0, h = 0;
  DisplayReset_GetWindowedSize(&w, &h);
  EXPECT_EQ(w, 800);
  EXPECT_EQ(h, 600);
  // Without a request the size stays.
  Graphics_ResetDisplay();
  ExpectSizes(800, 600);
}

TEST_F(DisplayResetTest, LeavingFullScreenBringsBackTheSavedWindowedSize) {
  g_SharedRunnerBlock->fullscreenWanted = 0;
  g_SharedRunnerBlock->savedClientWidth = 100;
  g_SharedRunnerBlock->savedClientHeight = 80;
  Graphics_ResetDisplay();
  ExpectSizes(100, 80);
  EXPECT_EQ(g_SharedRunnerBlock->savedClientWidth, -1);
}

TEST_F(DisplayResetTest, CentringPlacesTheWindowOnItsMonitorUnlessAPositionWasAsked) {
  DisplayRect monitor = Display_GetMonitorRect();
  ASSERT_GT(monitor.right - monitor.left, 200);
  int32_t x = 0, y = 0, w = 0, h = 0;
  GR_D3D_SetPendingSize(200, 100);
  DisplayReset_RequestCentre();
  Graphics_ResetDisplay();
  PlatformGL_WindowRect(GR_D3D_Window(), &x, &y, &w, &h);
  EXPECT_EQ(x, monitor.left + (monitor.right - monitor.left - 200 + 1) / 2);
  EXPECT_EQ(y, monitor.top + (monitor.bottom - monitor.top - 100 + 1) / 2);
  EXPECT_EQ(w, 200);
  DisplayReset_RequestCentre();
  DisplayReset_SetPendingPosition(5, 7);
  Graphics_ResetDisplay();
  PlatformGL_WindowRect(GR_D3D_Window(), &x, &y, &w, &h);
  EXPECT_EQ(x, 5);
  EXPECT_EQ(y, 7);
  // Both requests were consumed: the next reset leaves the window where it is.
  Graphics_ResetDisplay();
  PlatformGL_WindowRect(GR_D3D_Window(), &x, &y, &w, &h);
  EXPECT_EQ(x, 5);
}

TEST_F(DisplayResetTest, BorderlessFullScreenTakesTheMonitorsSizeAndKeepsThePendingSizeForLater) {
  int32_t mw = 0, mh = 0;
  Display_GetMonitorSize(&mw, &mh);
  ASSERT_GT(mw, 0);
  g_SharedRunnerBlock->fullscreenWanted = 1;
  g_SharedRunnerBlock->borderlessFullscreen = 1;
  GR_D3D_SetPendingSize(300, 200);
  Graphics_ResetDisplay();
  ExpectSizes(mw, mh);
  EXPECT_EQ(g_SharedRunnerBlock->exclusiveFullscreen, 0);
  int32_t w = 0, h = 0;
  DisplayReset_GetWindowedSize(&w, &h);
  EXPECT_EQ(w, 300);
  EXPECT_EQ(h, 200);
}

TEST_F(DisplayResetTest, ResetTriesVBlankTimingAgain) {
  g_GraphicsPacing.timingMethod = 3;
  g_GraphicsPacing.targetFps = 30;
  Graphics_PaceFrame();
  Graphics_PaceFrame();
  ASSERT_TRUE(Present_State().vblankTimingFailed);
  Graphics_ResetDisplay();
  EXPECT_FALSE(Present_State().vblankTimingFailed);
}

TEST_F(DisplayResetTest, PendingSizeIsAppliedToTheWindowWhileTheResetWaits) {
  GR_D3D_SetPendingSize(120, 90);
  Graphics_ApplyWindowSize();
  int32_t x = 0, y = 0, w = 0, h = 0;
  PlatformGL_WindowRect(GR_D3D_Window(), &x, &y, &w, &h);
  EXPECT_EQ(w, 120);
  EXPECT_EQ(h, 90);
  Graphics_GetDisplaySize(&w, &h);
  EXPECT_EQ(w, 120);
  // In full screen the window is left alone.
  g_SharedRunnerBlock->fullscreenWanted = 1;
  GR_D3D_SetPendingSize(200, 150);
  Graphics_ApplyWindowSize();
  PlatformGL_WindowRect(GR_D3D_Window(), &x, &y, &w, &h);
  EXPECT_EQ(w, 120);
}

} // namespace
