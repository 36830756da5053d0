// game_change from exclusive full screen: the warning, the window out of full screen
// before the new runner starts, and full screen still asked of that runner.
#include "Run/GameChange.h"

#include "Base/SharedRunnerBlock.h"
#include "Graphics/GLDevice.h"
#include "platform/gl/GLContext.h"
#include "platform/process/Process.h"
#include "support/HeadlessGL.h"

namespace {

using headlessgl::HeadlessGL;
using headlessgl::Lines;

int g_child = 0;

class GameChangeFullScreen : public HeadlessGL {
protected:
  void TearDown() override {
    Game_SetChangeExitHook(nullptr);
    HeadlessGL::TearDown();
  }
};

TEST_F(GameChangeFullScreen, ExclusiveFullScreenIsLeftForTheNewRunner) {
  SharedRunnerBlock_Init();
  ASSERT_TRUE(GR_D3D_InitDisplay(m_window, kWidth, kHeight, kScreenFullscreen));
  ASSERT_TRUE(PlatformGL_IsFullscreen(m_window));
  ASSERT_EQ(g_SharedRunnerBlock->exclusiveFullscreen, 1);
  Game_SetChangeExitHook([](int pid) { g_child = pid; });
  g_child = 0;
  Lines().clear();
  ASSERT_TRUE(Game_Change("/bin/true", "", ""));
  EXPECT_TRUE(Printed("WARNING: game_change() called while in full-screen mode! This will not transition cleanly "
                      "due to mode switching. Use of windowed/borderless full-screen is suggested instead."));
  EXPECT_FALSE(PlatformGL_IsFullscreen(m_window));
  EXPECT_EQ(g_SharedRunnerBlock->exclusiveFullscreen, 0);
  EXPECT_EQ(g_SharedRunnerBlock->fullscreenWanted, 1);
  ASSERT_GT(g_child, 0);
  int code = -1;
  EXPECT_EQ(Process_Wait(g_child, 10000, &code), 0);
}

} // namespace
