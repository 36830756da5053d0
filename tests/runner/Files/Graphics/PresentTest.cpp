// Showing and pacing frames: the screen texture reaching the window, sleep-based
// pacing on a clock of the test's own (compose-rate periods, targets below 1 fps),
// the fallback of vertical-blank timing and the overridden-sync log line.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <vector>

#include "Graphics/GLDevice.h"
#include "Graphics/GLTargets.h"
#include "Graphics/GLTexture.h"
#include "Graphics/GraphicsFrontEnd.h"
#include "Graphics/Present.h"
#include "Graphics/Transforms.h"
#include "Object/GC.h"
#include "support/HeadlessGL.h"

using headlessgl::HeadlessGL;
using headlessgl::Lines;

namespace {

constexpr const char* kVBlankFallback =
    "Vsync timing not supported in this output configuration - reverting to sleep-based timing\n";

// A clock that only moves when the pacing sleeps or the test says so.
int64_t s_now = 0;
std::vector<int64_t> s_sleeps;
int64_t FakeNow() { return s_now; }
void FakeSleep(int64_t us) {
  s_sleeps.push_back(us);
  s_now += us;
}

class PacingTest : public HeadlessGL {
protected:
  void SetUp() override {
    HeadlessGL::SetUp();
    s_now = 1000;
    s_sleeps.clear();
    Present_SetClock(FakeNow, FakeSleep);
  }
  // Paces n frames, each doing work microseconds of work first; answers the wake-up times.
  static std::vector<int64_t> Pace(int32_t n, int64_t work) {
    std::vector<int64_t> wakes;
    for (int32_t i = 0; i < n; ++i) {
      s_now += work;
      Graphics_PaceFrame();
      wakes.push_back(s_now);
    }
    return wakes;
  }
};

TEST_F(PacingTest, PeriodFollowsTheComposeRateWhenItIsWithinOneFrameOfTheTarget) {
  Present_SetRates(60.0f, 59.94f);
  std::vector<int64_t> wakes = Pace(101, 500);
  EXPECT_EQ(wakes[2] - wakes[1], 16683);
  // The fractional microseconds are carried: 100 periods of 16683.35.
  EXPECT_NEAR(double(wakes[100] - wakes[0]), 1668335.0, 2.0);
  Present_SetRates(60.0f, 50.0f);
  wakes = Pace(3, 500);
  EXPECT_EQ(wakes[2] - wakes[1], 16666);
}

TEST_F(PacingTest, TargetBelowOneFrameASecondIsNoPacing) {
  for (int32_t target : {0, -5}) {
    g_GraphicsPacing.targetFps = target;
    Present_SetRates(60.0f, 0.5f);
    EXPECT_TRUE(Graphics_PaceFrame());
    EXPECT_TRUE(Graphics_PaceFrame());
    g_GraphicsPacing.timingMethod = 3;
    EXPECT_TRUE(Graphics_PaceFrame());
    g_GraphicsPacing.timingMethod = 1;
  }
  EXPECT_TRUE(s_sleeps.empty());
  EXPECT_EQ(Present_State().scheduleOffset, 0);
}

TEST_F(PacingTest, DueDisplayResetIsNeverLateAndPresentsNothing) {
  g_GraphicsPacing.displayResetRequest = 1;
  s_now = 1000000000; // far past any schedule
  EXPECT_FALSE(Graphics_PaceFrame());
  GR_D3D_Present();
  EXPECT_EQ(Present_State().presentCount, 0);
}

TEST_F(PacingTest, VBlankCountingFallsBackToSleepsAndPresentsPlainlyUntilTheNextReset) {
  g_GraphicsPacing.timingMethod = 3;
  g_GraphicsPacing.targetFps = 30; // two refreshes a frame: the pacing waits for vertical blanks
  Pace(1, 500);
  EXPECT_TRUE(Printed(kVBlankFallback));
  EXPECT_TRUE(Present_State().vblankTimingFailed);
  EXPECT_EQ(s_now - 1000, 500 + 33333) << "the frame was still paced by sleeping";
  size_t sleeps = s_sleeps.size();
  GR_D3D_Present();
  GR_D3D_Present();
  EXPECT_EQ(s_sleeps.size(), sleeps) << "plain presents do not pace";
  EXPECT_EQ(Present_State().presentCount, 2);
  Present_ResetVBlankTiming();
  EXPECT_FALSE(Present_State().vblankTimingFailed);
  Lines().clear();
  s_now += 500;
  GR_D3D_Present();
  EXPECT_TRUE(Printed(kVBlankFallback)) << "tried again after the reset";
}

TEST_F(PacingTest, LateFramesWithVSyncLogTheOverriddenSyncOnceIn4096) {
  ASSERT_TRUE(GR_D3D_State().vsyncWanted);
  s_now = 1000000000;
  const std::string line = "Sync overridden g_SyncInterval 0 overflow 4095 g_AllowSoftVSync 1 g_Sync 1\n";
  int32_t logged = 0;
  for (int32_t i = 0; i < 4097; ++i) {
    s_now += 1000000; // every frame overruns
    GR_D3D_Present();
    for (const std::string& l : Lines()) logged += l.rfind("Sync overridden", 0) == 0;
    if (i == 0) {
      EXPECT_TRUE(Printed(line));
    }
    Lines().clear();
  }
  EXPECT_EQ(logged, 2);
}

class PresentTest : public HeadlessGL {
protected:
  void SetUp() override {
    HeadlessGL::SetUp();
    GC_InitGlobalObject();
    ASSERT_TRUE(GR_D3D_InitDisplay(m_window, kWidth, kHeight, 0));
    g_GraphicsPacing.timingMethod = 0;
  }
};

TEST_F(PresentTest, ScreenTextureShowsInTheWindowTheRightWayUp) {
  ASSERT_TRUE(Graphics_BeginFrame());
  ASSERT_EQ(GR_RenderTarget(GR_RenderTargetTop(), 0), GR_Texture_Screen());
  GR_D3D_SetViewport(0, 0, kWidth, kHeight);
  GR_D3D_Clear(0xFF000000u, 1.0f, 0, kClearColour);
  GR_D3D_SetViewport(0, 0, 10, 10);
  GR_D3D_Clear(0xFF0000FFu, 1.0f, 0, kClearColour); // red at (0, 0)-(9, 9)
  ASSERT_TRUE(Graphics_EndFrame(true));
  EXPECT_EQ(Present_State().presentCount, 1);
  EXPECT_TRUE(Present_State().windowShown);
  EXPECT_FALSE(Present_State().inScene);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  glReadBuffer(GL_FRONT);
  // The window's framebuffer keeps its first row at the bottom.
  uint8_t topLeft[4] = {}, below[4] = {}, right[4] = {};
  glReadPixels(0, kHeight - 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, topLeft);
  glReadPixels(0, kHeight - 11, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, below);
  glReadPixels(10, kHeight - 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, right);
  glReadBuffer(GL_BACK);
  EXPECT_EQ(topLeft[0], 255);
  EXPECT_EQ(topLeft[1], 0);
  EXPECT_EQ(below[0], 0);
  EXPECT_EQ(right[0], 0);
}

TEST_F(PresentTest, CopyKeepsTheFramesMatricesAndTargets) {
  Graphics_SetView(0, 0, 64, 48, 0);
  float before[16];
  Graphics_GetMatrix(kMatrixProjection, before);
  ASSERT_TRUE(Graphics_BeginFrame());
  int32_t top = GR_RenderTargetTop();
  GR_D3D_CopyScreenToBackBuffer();
  EXPECT_EQ(GR_RenderTargetTop(), top);
  EXPECT_EQ(GR_RenderTarget(top, 0), GR_Texture_Screen());
  EXPECT_EQ(Graphics_GetMatrixPtr(kMatrixProjection)[5], before[5]);
  Graphics_EndFrame(false);
}

} // namespace
