// The main window on SDL's dummy video driver, fed real SDL events through the
// message queue: size fitting, the caption, close, keys with their left/right
// companions, text, buttons, wheel, fingers and focus; the system keyboard beside it
// (simulated presses, keys down right now, Num Lock) and the client size as the
// coordinate conversions see it.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Debug/Console.h"
#include "Graphics/GLDevice.h"
#include "support/HeadlessGL.h"
#include "IO/Display.h"
#include "IO/Input.h"
#include "IO/WindowInput.h"
#include "Runner/GameData.h"
#include "Run/MessagePump.h"
#include "Run/WindowMessage.h"
#include "platform/window/MessageIds.h"
#include "Runtime/Runtime.h"
#include "Window/Keyboard.h"
#include "Window/MainWindow.h"

namespace {

TEST(WindowFit, ScreenRules) {
  struct Case {
    int32_t w, h, screenW, screenH, allowance;
    bool keepAspect;
    int32_t wantW, wantH;
  } cases[] = {
      {1920, 1080, 1280, 1024, 31, true, 1280, 720},
      {1920, 1080, 1280, 1024, 31, false, 1280, 993},
      {800, 600, 1920, 1080, 31, true, 800, 600},
      {1000, 1000, 1920, 800, 0, true, 800, 800}, // borderless: the whole height
      {1000, 1000, 1920, 800, 100, true, 700, 700},
  };
  for (const Case& c : cases) {
    int32_t w = c.w, h = c.h;
    Window_FitToScreen(c.screenW, c.screenH, c.allowance, c.keepAspect, &w, &h);
    EXPECT_EQ(w, c.wantW) << c.w << "x" << c.h << " on " << c.screenW << "x" << c.screenH;
    EXPECT_EQ(h, c.wantH) << c.w << "x" << c.h << " on " << c.screenW << "x" << c.screenH;
  }
}

std::vector<std::string> g_console;

class MainWindowTest : public ::testing::Test {
protected:
  void SetUp() override {
    Runtime_Reset();
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    ASSERT_TRUE(Events_Init());
    Window_SetBackend(Window_SdlBackend());
    Window_SetOpenGL(false); // the dummy driver has no OpenGL
    g_GameHeader.displayName = "Hearth Test";
    g_GameHeader.optionFlags = GEN8_KEEP_ASPECT;
    g_console.clear();
    Console_SetHook([](const char* text) { g_console.push_back(text); });
    ASSERT_TRUE(Window_Create(320, 200)) << SDL_GetError();
    window = reinterpret_cast<SDL_Window*>(Window_Handle());
    g_Running = true;
    IO_Update(); // the first latch loads the pending state from the frame
  }
  void TearDown() override {
    Runtime_Reset();
    Events_Shutdown();
  }

  void Push(SDL_Event ev) { ASSERT_EQ(SDL_PushEvent(&ev), 1) << SDL_GetError(); }
  void Key(SDL_EventType type, SDL_Scancode code, Uint16 mod = 0, bool repeat = false) {
    SDL_Event ev{};
    ev.type = type;
    ev.key.windowID = SDL_GetWindowID(window);
    ev.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    ev.key.repeat = repeat;
    ev.key.keysym.scancode = code;
    ev.key.keysym.mod = mod;
    Push(ev);
  }
  void Button(SDL_EventType type, Uint8 button, int x, int y) {
    SDL_Event ev{};
    ev.type = type;
    ev.button.windowID = SDL_GetWindowID(window);
    ev.button.button = button;
    ev.button.x = x;
    ev.button.y = y;
    Push(ev);
  }
  void Finger(SDL_EventType type, SDL_FingerID id, float x, float y) {
    SDL_Event ev{};
    ev.type = type;
    ev.tfinger.fingerId = id;
    ev.tfinger.x = x;
    ev.tfinger.y = y;
    ev.tfinger.windowID = SDL_GetWindowID(window);
    Push(ev);
  }
  void WindowEvent(SDL_WindowEventID id, int a = 0, int b = 0) {
    SDL_Event ev{};
    ev.type = SDL_WINDOWEVENT;
    ev.window.windowID = SDL_GetWindowID(window);
    ev.window.event = id;
    ev.window.data1 = a;
    ev.window.data2 = b;
    Push(ev);
  }
  // Pumps the messages and latches them as the next frame would.
  void Frame() {
    ProcessMessages();
    IO_Update();
  }

  SDL_Window* window = nullptr;
};

TEST_F(MainWindowTest, OpensAtTheGameSizeTitledWithTheDisplayName) {
  int w = 0, h = 0;
  SDL_GetWindowSize(window, &w, &h);
  EXPECT_EQ(w, 320);
  EXPECT_EQ(h, 200);
  EXPECT_STREQ(SDL_GetWindowTitle(window), "Hearth Test");
}

TEST_F(MainWindowTest, CloseEndsTheGameAfterTheFrame) {
  WindowEvent(SDL_WINDOWEVENT_CLOSE);
  ProcessMessages(); // the close, then the quit it queued
  ProcessMessages();
  bool printed = false;
  for (const std::string& line : g_console)
    printed |= line.find("###game_end###254\n") != std::string::npos;
  EXPECT_TRUE(printed);
  EXPECT_FALSE(g_Running);
  EXPECT_TRUE(g_QuitRequested);
}

TEST_F(MainWindowTest, AltF4ClosesThroughTheCloseMessage) {
  Key(SDL_KEYDOWN, SDL_SCANCODE_F4, KMOD_LALT);
  for (int i = 0; i < 3; ++i)
    ProcessMessages();
  bool printed = false;
  for (const std::string& line : g_console)
    printed |= line.find("###game_end###254\n") != std::string::npos;
  EXPECT_TRUE(printed);
  EXPECT_FALSE(g_Running);
}

TEST_F(MainWindowTest, CaptureLastsWhileAnyButtonIsHeldAndDeactivationPauses) {
  Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 1, 1);
  Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 1, 1);
  Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 1, 1);
  ProcessMessages();
  EXPECT_EQ(g_MainWindow.captureCount, 1);
  Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 1, 1);
  ProcessMessages();
  EXPECT_EQ(g_MainWindow.captureCount, 0);

  WindowHandle w = Window_Handle();
  // A deactivation that names the window being activated does not pause.
  Message_Dispatch(WindowMessage{w, WM_ACTIVATE, WA_INACTIVE, 1234});
  EXPECT_FALSE(OS_TakePauseRequest());
  Message_Dispatch(WindowMessage{w, WM_ACTIVATE, WA_INACTIVE, 0});
  EXPECT_TRUE(OS_TakePauseRequest());
  Message_Dispatch(WindowMessage{w, WM_ACTIVATE, WA_ACTIVE, 0});
  EXPECT_FALSE(OS_TakePauseRequest());
}

// Only a graphics device follows the window: the size notification of a sizeable
// window asks for its new client area once a device exists.
class MainWindowWithDevice : public headlessgl::HeadlessGL {
protected:
  void Size(int32_t width, int32_t height) {
    MainWindow_Procedure(m_window, WM_SIZE, 0, int64_t(height) << 16 | int64_t(width));
  }
};

TEST_F(MainWindowWithDevice, ASizeableWindowAsksTheGraphicsToFollowItsClientArea) {
  Size(400, 300);
  EXPECT_FALSE(g_MainWindow.displayChangePending) << "no graphics device yet";
  ASSERT_TRUE(GR_D3D_InitDisplay(m_window, kWidth, kHeight, 0));
  Size(400, 300);
  EXPECT_FALSE(g_MainWindow.displayChangePending) << "not sizeable";
  g_GameHeader.optionFlags |= GEN8_SIZEABLE;
  Size(400, 300);
  EXPECT_TRUE(g_MainWindow.displayChangePending);
  EXPECT_EQ(g_MainWindow.requestedCanvasWidth, 400);
  EXPECT_EQ(g_MainWindow.requestedCanvasHeight, 300);
  Size(0, 0); // minimised
  EXPECT_EQ(g_MainWindow.requestedCanvasWidth, -1);
  EXPECT_EQ(g_MainWindow.requestedCanvasHeight, -1);
}

TEST_F(MainWindowTest, ControlAndAltReportTheirSideToo) {
  Key(SDL_KEYDOWN, SDL_SCANCODE_RCTRL, KMOD_RCTRL);
  Frame();
  EXPECT_TRUE(IO_KeyDown(17));
  EXPECT_TRUE(IO_KeyDown(163));
  EXPECT_FALSE(IO_KeyDown(162));
  Key(SDL_KEYUP, SDL_SCANCODE_RCTRL);
  Key(SDL_KEYDOWN, SDL_SCANCODE_LALT, KMOD_LALT);
  Frame();
  EXPECT_FALSE(IO_KeyDown(163));
  EXPECT_TRUE(IO_KeyDown(18));
  EXPECT_TRUE(IO_KeyDown(164));
  EXPECT_TRUE(g_InputState.keyReleased[163]);
}

TEST_F(MainWindowTest, KeysTextAndButtonsReachTheFrameAsOnePicture) {
  Key(SDL_KEYDOWN, SDL_SCANCODE_A);
  Key(SDL_KEYDOWN, SDL_SCANCODE_B);
  Key(SDL_KEYUP, SDL_SCANCODE_B);
  SDL_Event text{};
  text.type = SDL_TEXTINPUT;
  text.text.windowID = SDL_GetWindowID(window);
  SDL_strlcpy(text.text.text, "h\xC3\xA9", sizeof text.text.text);
  Push(text);
  Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 30, 40);
  Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 30, 40);
  SDL_Event wheel{};
  wheel.type = SDL_MOUSEWHEEL;
  wheel.wheel.windowID = SDL_GetWindowID(window);
  wheel.wheel.y = -1;
  wheel.wheel.preciseY = -1.0f;
  Push(wheel);
  Frame();
  EXPECT_EQ(IO_GetKey(), 'A');
  EXPECT_STREQ(IO_GetKeyboardString(), "h\xC3\xA9");
  EXPECT_TRUE(g_InputState.devices[0].released[0]);
  EXPECT_FALSE(g_InputState.devices[0].pressed[0]);
  EXPECT_TRUE(g_InputState.devices[0].wheelDown);
  EXPECT_FLOAT_EQ(g_InputState.devices[0].wheelY, -1.0f);
  EXPECT_EQ(g_MainWindow.captureCount, 0);
}

TEST_F(MainWindowTest, AClickBesideAFingerDrivesDeviceOneAndFocusLossLiftsFingers) {
  Finger(SDL_FINGERDOWN, SDL_FingerID(0x123456789ABCLL), 0.5f, 0.5f);
  Frame();
  EXPECT_TRUE(g_InputState.devices[0].pressed[0]);
  EXPECT_EQ(g_InputState.devices[0].x, 160);
  EXPECT_EQ(g_InputState.devices[0].y, 100);
  SDL_Event move{};
  move.type = SDL_MOUSEMOTION;
  move.motion.windowID = SDL_GetWindowID(window);
  move.motion.x = 12;
  move.motion.y = 34;
  Push(move);
  Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 12, 34);
  Frame();
  EXPECT_TRUE(g_InputState.devices[1].pressed[0]);
  EXPECT_EQ(g_InputState.devices[1].x, 12);
  EXPECT_EQ(g_InputState.devices[1].y, 34);

  WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
  Frame();
  EXPECT_FALSE(g_MainWindow.hasFocus);
  EXPECT_EQ(g_TouchSlots[0].state, 0u);
  EXPECT_TRUE(g_InputState.devices[0].released[0]);
  EXPECT_FALSE(g_InputState.devices[0].down[0]);
}

TEST_F(MainWindowTest, ASimulatedPressReachesTheNextFrameAndIsReleasedAtShutdown) {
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

TEST_F(MainWindowTest, DirectChecksReadTheSystemsKeyState) {
  Key(SDL_KEYDOWN, SDL_SCANCODE_LSHIFT);
  Frame();
  // What the system reports is read as it is (the frame state plays no part), and
  // key 0 is never down.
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

TEST_F(MainWindowTest, TheClientSizeFollowsTheWindowAndAMinimisedWindowIsEmpty) {
  EXPECT_EQ(g_Display.clientWidth, 320);
  EXPECT_EQ(g_Display.backBufferHeight, 200);
  WindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 400, 300);
  Frame();
  EXPECT_EQ(g_Display.clientWidth, 400);
  EXPECT_EQ(g_Display.clientHeight, 300);
  WindowEvent(SDL_WINDOWEVENT_MINIMIZED);
  Frame();
  EXPECT_EQ(g_Display.clientWidth, 0);
  EXPECT_EQ(g_Display.clientHeight, 0);
}

} // namespace
