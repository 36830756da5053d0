// The system keyboard on SDL's dummy video driver: a simulated key press reaches the
// next frame as an ordinary key, released again at shut-down; keys down right now by
// the system's state; Num Lock; and the window's size reaching the display record,
// a minimised window as an empty client area.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>

#include "IO/Display.h"
#include "IO/Input.h"
#include "Runner/GameData.h"
#include "Run/MessagePump.h"
#include "Runtime/Runtime.h"
#include "Window/Keyboard.h"
#include "Window/MainWindow.h"
#include "platform/window/MessageQueue.h"

namespace {

class KeyboardTest : public ::testing::Test {
protected:
  void SetUp() override {
    Runtime_Reset();
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    ASSERT_TRUE(Events_Init());
    Window_SetBackend(Window_SdlBackend());
    Window_SetOpenGL(false); // the dummy driver has no OpenGL
    g_GameHeader.optionFlags = GEN8_SIZEABLE;
    ASSERT_TRUE(Window_Create(320, 200)) << SDL_GetError();
    window = reinterpret_cast<SDL_Window*>(Window_Handle());
    g_Running = true;
    IO_Init();
    IO_Update();
  }
  void TearDown() override {
    Runtime_Reset();
    Events_Shutdown();
  }
  static void Frame() {
    ProcessMessages();
    IO_Update();
  }
  void Push(SDL_Event ev) { ASSERT_EQ(SDL_PushEvent(&ev), 1) << SDL_GetError(); }

  SDL_Window* window = nullptr;
};

TEST_F(KeyboardTest, ASimulatedPressReachesTheNextFrameAndIsReleasedAtShutdown) {
  Keyboard_KeyPress(65);
  Keyboard_KeyPress(255); // out of range: nothing
  Keyboard_KeyPress(0);
  Frame();
  EXPECT_TRUE(IO_KeyPressed('A') && IO_KeyDown('A'));
  EXPECT_EQ(IO_GetLastKey(), 'A');
  Keyboard_ReleaseSimulatedKeys();
  Frame();
  EXPECT_TRUE(IO_KeyReleased('A'));
  EXPECT_FALSE(IO_KeyDown('A'));
  Keyboard_ReleaseSimulatedKeys(); // nothing left to release
  Frame();
  EXPECT_FALSE(IO_KeyReleased('A'));
}

TEST_F(KeyboardTest, DirectChecksReadTheSystemsKeyState) {
  SDL_Event ev{};
  ev.type = SDL_KEYDOWN;
  ev.key.windowID = SDL_GetWindowID(window);
  ev.key.state = SDL_PRESSED;
  ev.key.keysym.scancode = SDL_SCANCODE_LSHIFT;
  Push(ev);
  Frame();
  // The dummy driver keeps no keyboard state of its own; what the system reports is
  // read as it is, and key 0 is never down.
  bool shift = SDL_GetKeyboardState(nullptr)[SDL_SCANCODE_LSHIFT] != 0;
  EXPECT_EQ(Keyboard_CheckDirect(160), shift);
  EXPECT_EQ(Keyboard_CheckDirect(16), shift) << "the generic Shift with either side";
  EXPECT_EQ(Keyboard_CheckDirect(1), shift);
  EXPECT_FALSE(Keyboard_CheckDirect(0));
  EXPECT_FALSE(Keyboard_CheckDirect(300));

  Keyboard_SetNumLock(true);
  EXPECT_TRUE(Keyboard_GetNumLock());
  Keyboard_SetNumLock(false);
  EXPECT_FALSE(Keyboard_GetNumLock());
}

TEST_F(KeyboardTest, TheClientSizeFollowsTheWindowAndAMinimisedWindowIsEmpty) {
  EXPECT_EQ(g_Display.clientWidth, 320);
  EXPECT_EQ(g_Display.backBufferHeight, 200);
  SDL_Event ev{};
  ev.type = SDL_WINDOWEVENT;
  ev.window.windowID = SDL_GetWindowID(window);
  ev.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
  ev.window.data1 = 400;
  ev.window.data2 = 300;
  Push(ev);
  Frame();
  EXPECT_EQ(g_Display.clientWidth, 400);
  EXPECT_EQ(g_Display.clientHeight, 300);
  ev.window.event = SDL_WINDOWEVENT_MINIMIZED;
  Push(ev);
  Frame();
  EXPECT_EQ(g_Display.clientWidth, 0);
  EXPECT_EQ(g_Display.clientHeight, 0);
}

} // namespace
