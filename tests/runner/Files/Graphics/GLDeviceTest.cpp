// The OpenGL device on an offscreen window (Mesa's software renderer): creation and
// its limits, the swap chain's checks, the failure report and release after rebuilds.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include "Base/RunnerSettings.h"
#include "Base/SharedRunnerBlock.h"
#include "Graphics/GLDevice.h"
#include "Graphics/GLTexture.h"
#include "platform/gl/GLContext.h"
#include "support/HeadlessGL.h"

using headlessgl::Boxes;
using headlessgl::HeadlessGL;
using headlessgl::Lines;

namespace {

class GLDeviceTest : public HeadlessGL {
protected:
  void Init(uint32_t flags = 0) { ASSERT_TRUE(GR_D3D_InitDisplay(m_window, kWidth, kHeight, flags)); }
};

TEST_F(GLDeviceTest, SoftwareDeviceWithItsLimitsAndClipControl) {
  Init();
  const GRDeviceState& d = GR_D3D_State();
  ASSERT_TRUE(d.deviceExists);
  EXPECT_TRUE(d.deviceReady);
  EXPECT_TRUE(Printed("DirectX11: Using warp device\n"));
  EXPECT_EQ(d.maxTextureSize, 16384);
  EXPECT_TRUE(Boxes().empty());
  // The renderer's multisample limit is 4.
  GR_D3D_SetAntialias(8);
  EXPECT_EQ(d.multisampleCount, 0);
  GR_D3D_SetAntialias(4);
  EXPECT_EQ(d.multisampleCount, 4);
  GR_D3D_SetAntialias(0);
  EXPECT_EQ(d.multisampleCount, 0);
  GLint origin = 0, depth = 0;
  glGetIntegerv(GL_CLIP_ORIGIN, &origin);
  glGetIntegerv(GL_CLIP_DEPTH_MODE, &depth);
  EXPECT_EQ(origin, GL_UPPER_LEFT);
  EXPECT_EQ(depth, GL_ZERO_TO_ONE);
  // The back buffer is the window's framebuffer, cleared to opaque black.
  unsigned char pixel[4] = {1, 1, 1, 1};
  glReadPixels(3, 3, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
  EXPECT_EQ(pixel[0] + pixel[1] + pixel[2], 0);
  EXPECT_EQ(pixel[3], 255);
  ASSERT_NE(GR_Texture_Screen(), nullptr);
  EXPECT_EQ(GR_Texture_Screen()->width, kWidth);
  EXPECT_EQ(GR_Texture_Screen()->height, kHeight);
}

TEST_F(GLDeviceTest, SwapChainKeepsItselfForBadSizesAndRecreatesForVSync) {
  Init(0);
  const GRDeviceState& d = GR_D3D_State();
  EXPECT_FALSE(d.createdWithVSync);
  Lines().clear();
  GR_D3D_CreateSwapChain(m_window, 0, 480, 0);
  EXPECT_TRUE(Printed("Not recreating swapchain as requested dimensions (0) by (480) are invalid\n"));
  EXPECT_TRUE(d.swapChainExists);
  GR_D3D_SetVSync(true);
  Lines().clear();
  GR_D3D_CreateSwapChain(m_window, kWidth, kHeight, 0);
  EXPECT_TRUE(Printed("VSync setting changed (was: 0, want: 1) - need to recreate swap chain\n"));
  EXPECT_TRUE(d.createdWithVSync);
  // Nothing changed: a plain resize, no recreation line.
  Lines().clear();
  GR_D3D_CreateSwapChain(m_window, kWidth, kHeight, 0);
  EXPECT_TRUE(Lines().empty());
  GR_D3D_CreateSwapChain(m_window, kWidth, kHeight, kScreenDiscard);
  EXPECT_TRUE(Printed("Screen flags changed (was: 0x00000000, want: 0x00040000) - need to recreate swap chain\n"));
  EXPECT_TRUE(d.legacy);
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(GLDeviceTest, FailedCallsAreReportedAndALostDeviceSilencesTheRest) {
  Init();
  glBindTexture(GL_TEXTURE_2D, 0xBADu); // never made: a failed call
  int line = __LINE__ + 1;
  EXPECT_EQ(GR_GL_CHECK("glBindTexture"), int32_t(0x80000502u));
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0], "Win32 function failed: HRESULT: 0x80000502 - GL_INVALID_OPERATION\n\nCall: glBindTexture at line " +
                            std::to_string(line) + " in file GLDeviceTest.cpp");
  // Success reports nothing.
  EXPECT_EQ(GR_GL_CHECK("glFlush"), 0);
  GR_D3D_CheckResult(0x087A0001, "positive", __FILE__, __LINE__);
  EXPECT_EQ(Boxes().size(), 1u);

  Lines().clear();
  GR_D3D_CheckResult(kGRDeviceRemoved, "g_SwapChain->Present", "C:\\src\\Flip.cpp", 7);
  EXPECT_EQ(Boxes().size(), 1u); // a removed device goes to the console only
  ASSERT_EQ(Lines().size(), 1u);
  EXPECT_EQ(Lines()[0], "Win32 function failed: HRESULT: 0x887a0005 - The GPU device instance has been suspended.\n\n"
                        "Call: g_SwapChain->Present at line 7 in file Flip.cpp\nDevice lost - reason: 0x887a0005\n");
  GR_D3D_CheckResult(kGRInvalidArg, "later", __FILE__, __LINE__);
  EXPECT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Lines().size(), 1u);
  // A rebuilt device reports again.
  HandleDeviceLost(kGRDeviceRemoved);
  EXPECT_TRUE(GR_D3D_State().deviceReady);
  GR_D3D_CheckResult(kGRInvalidArg, "again", __FILE__, __LINE__);
  EXPECT_EQ(Boxes().size(), 2u);
}

// The screen and white textures are forgotten as they are freed, so releasing after a
// rebuild, or twice, frees each once (the sanitizer build sees a second free).
TEST_F(GLDeviceTest, ReleaseAfterRebuildsFreesEachTextureOnce) {
  Init();
  GR_D3D_ResetDevice();
  GR_D3D_ResetDevice();
  EXPECT_TRUE(GR_D3D_State().deviceReady);
  ASSERT_NE(GR_Texture_White(), nullptr);
  GR_D3D_Release();
  EXPECT_EQ(GR_Texture_Screen(), nullptr);
  EXPECT_EQ(GR_Texture_White(), nullptr);
  EXPECT_EQ(GR_Texture_ListHead(), nullptr);
  EXPECT_FALSE(GR_D3D_State().deviceExists);
  EXPECT_FALSE(GR_D3D_State().deviceReady);
  GR_D3D_Release();
  EXPECT_TRUE(Boxes().empty());
}

// Full screen comes from the flags, or from the block for a runner started by another;
// it takes the monitor's size and remembers the windowed one, and leaving it recreates
// the swap chain.
TEST_F(GLDeviceTest, FullScreenIsWantedFromTheFlagsOrTheInheritedBlock) {
  SharedRunnerBlock& block = *g_SharedRunnerBlock;
  Init(kScreenFullscreen);
  EXPECT_EQ(block.fullscreenWanted, 1);
  EXPECT_EQ(block.savedClientWidth, kWidth);
  EXPECT_EQ(block.savedClientHeight, kHeight);
  int32_t w = 0, h = 0;
  PlatformGL_DisplaySize(m_window, &w, &h);
  ASSERT_GT(w, 0);
  EXPECT_EQ(block.clientWidth, w);
  EXPECT_EQ(block.clientHeight, h);
  EXPECT_EQ(GR_D3D_State().swapWidth, w);
  EXPECT_EQ(GR_Texture_Screen()->width, w);
  EXPECT_TRUE(GR_D3D_State().legacy);
  EXPECT_EQ(block.exclusiveFullscreen, 1); // the offscreen driver grants it
  EXPECT_TRUE(PlatformGL_IsFullscreen(m_window));
  block.fullscreenWanted = 0;
  Lines().clear();
  GR_D3D_CreateSwapChain(m_window, kWidth, kHeight, kScreenFullscreen);
  EXPECT_TRUE(Printed("Fullscreen state changed (was: 1, want: 0) - need to recreate swap chain\n"));
  EXPECT_TRUE(Printed("Exiting fullscreen before destroying swap chain\n"));
  EXPECT_FALSE(PlatformGL_IsFullscreen(m_window));
  EXPECT_EQ(block.exclusiveFullscreen, 0);
  EXPECT_FALSE(GR_D3D_State().legacy);
  EXPECT_TRUE(Boxes().empty());

  struct Case {
    const char* name;
    bool inherited, borderless, wallpaper, blockWanted;
    uint32_t flags;
    uint8_t wanted, exclusiveWanted;
  };
  for (Case c : {Case{"inherited, the flag is not read", true, false, false, false, kScreenFullscreen, 0, 0},
                 Case{"inherited and wanted", true, false, false, true, 0, 1, 1},
                 Case{"borderless", false, true, false, false, kScreenFullscreen, 1, 0},
                 Case{"live wallpaper", false, false, true, false, kScreenFullscreen, 0, 0}}) {
    SCOPED_TRACE(c.name);
    Runtime_Reset();
    Collect();
    block.clientWidth = kWidth, block.clientHeight = kHeight;
    g_SharedRunnerBlockInherited = c.inherited;
    block.borderlessFullscreen = c.borderless;
    block.fullscreenWanted = c.blockWanted;
    g_RunnerSettings.wallpaper = c.wallpaper;
    Init(c.flags);
    g_RunnerSettings.wallpaper = false;
    EXPECT_EQ(block.fullscreenWanted, c.wanted);
    EXPECT_EQ(GR_D3D_ExclusiveFullscreenWanted(), c.exclusiveWanted != 0);
    EXPECT_EQ(block.savedClientWidth, c.wanted && !c.inherited ? kWidth : -1);
    if (!c.wanted) EXPECT_EQ(block.exclusiveFullscreen, 0);
  }
}

TEST_F(GLDeviceTest, PresentResultsRebuildWhatTheyLost) {
  Init();
  GRTexture* screen = GR_Texture_Screen();
  HandleDeviceLost(kGRWasStillDrawing);
  HandleDeviceLost(0);
  EXPECT_EQ(GR_Texture_Screen(), screen);
  HandleDeviceLost(kGRInvalidCall); // the swap chain and the screen texture are made again
  ASSERT_NE(GR_Texture_Screen(), nullptr);
  EXPECT_NE(GR_Texture_Screen()->resources, nullptr);
  EXPECT_TRUE(GR_D3D_State().swapChainExists);
  HandleDeviceLost(kGRDeviceReset);
  EXPECT_TRUE(GR_D3D_State().deviceReady);
  EXPECT_TRUE(Boxes().empty());
}

} // namespace
