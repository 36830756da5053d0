// The window operations on SDL's dummy video driver: sizes that change nothing, a
// position that waits for the display reset, full screen switched once, the border
// while in full screen, cursors of the table and outside it, the caption, and a window
// brought back from where no display is.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>

#include "Base/SharedRunnerBlock.h"
#include "Graphics/DisplayReset.h"
#include "Platform/MemoryManager.h"
#include "Run/MessagePump.h"
#include "Runner/GameData.h"
#include "Runtime/Runtime.h"
#include "Window/MainWindow.h"
#include "Window/WindowOps.h"

namespace {

// SDL's backend with the border calls recorded: the dummy driver keeps no decoration.
int g_bordered = -1; // the last border state the window was given; -1 none yet
WindowBackend RecordingBackend() {
  WindowBackend backend = *Window_SdlBackend();
  backend.setBordered = [](WindowHandle window, bool bordered) {
    g_bordered = bordered ? 1 : 0;
    Window_SdlBackend()->setBordered(window, bordered);
  };
  return backend;
}

class WindowOpsTest : public ::testing::Test {
protected:
  void SetUp() override {
    Runtime_Reset();
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    ASSERT_TRUE(Events_Init());
    static const WindowBackend backend = RecordingBackend();
    g_bordered = -1;
    Window_SetBackend(&backend);
    Window_SetOpenGL(false); // the dummy driver has no OpenGL
    g_GameHeader.optionFlags = 0;
    ASSERT_TRUE(Window_Create(320, 200)) << SDL_GetError();
    window = reinterpret_cast<SDL_Window*>(Window_Handle());
    SDL_SetWindowPosition(window, 100, 50);
  }
  void TearDown() override {
    Runtime_Reset();
    Events_Shutdown();
  }
  static bool Borderless() { return g_bordered == 0; }

  SDL_Window* window = nullptr;
};

TEST_F(WindowOpsTest, SizesThatChangeNothingAndAPositionThatWaitsForTheReset) {
  Window_SetSize(320, 200);
  Window_SetSize(0, 100);
  Window_SetSize(100, -5);
  EXPECT_FALSE(g_MainWindow.displayChangePending);
  EXPECT_FALSE(g_MainWindow.sizeRequestPending);
  Window_SetPosition(30, 40); // nothing pending: moved at once
  EXPECT_EQ(Window_GetX(), 30);
  EXPECT_EQ(Window_GetY(), 40);

  Window_SetSize(400, 300);
  EXPECT_TRUE(g_MainWindow.displayChangePending);
  EXPECT_EQ(g_MainWindow.requestedCanvasWidth, 400);
  EXPECT_TRUE(DisplayReset_SizeChangePending());
  Window_SetPosition(70, 80);
  EXPECT_EQ(Window_GetX(), 30) << "kept for the display reset";
  Window_Centre(); // likewise centres again after the reset
  int32_t w = 0, h = 0;
  SDL_GetWindowSize(window, &w, &h);
  EXPECT_EQ(w, 320) << "the size waits for the reset too";
}

TEST_F(WindowOpsTest, FullScreenSwitchesOnceAndTheBorderWaitsForItsEnd) {
  EXPECT_TRUE(Window_GetShowBorder());
  Window_SetFullscreen(true);
  EXPECT_TRUE(Window_GetFullscreen());
  EXPECT_TRUE(g_MainWindow.displayChangePending);
  g_MainWindow.displayChangePending = false;
  Window_SetFullscreen(true);
  EXPECT_FALSE(g_MainWindow.displayChangePending) << "already wanted: nothing";
  EXPECT_FALSE(Borderless()) << "exclusive full screen: the reset switches";
  // Hiding the border in full screen only stores the style.
  Window_SetShowBorder(false);
  EXPECT_FALSE(Window_GetShowBorder());
  EXPECT_FALSE(Borderless());
  EXPECT_FALSE(g_MainWindow.displayChangePending);
  Window_SetFullscreen(false);
  EXPECT_FALSE(Window_GetFullscreen());

  // Borderless full screen switches the style here; leaving keeps the stored style.
  Window_EnableBorderlessFullscreen(true);
  Window_SetFullscreen(true);
  EXPECT_TRUE(Borderless());
  Window_SetFullscreen(false);
  EXPECT_TRUE(Borderless()) << "the border was hidden while in full screen";
  Window_SetShowBorder(true);
  EXPECT_FALSE(Borderless());
}

TEST_F(WindowOpsTest, CursorsOfTheTableAndOutsideIt) {
  Window_SetCursor(-5);
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
  Window_SetCursor(-3);
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
  Window_SetCursor(-20);
  EXPECT_EQ(Window_GetCursor(), -20);
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE) << "stored only";
  struct Case {
    int32_t kind, cursor;
  } cases[] = {{0, 0}, {-2, 0}, {-1, 1}, {-10, 8}, {-12, 10}, {-21, 10}, {-13, 11}, {-18, 11},
               {-19, 12}, {-22, 14}, {-20, -1}, {1, -1}};
  for (const Case& c : cases)
    EXPECT_EQ(Window_CursorForKind(c.kind), c.cursor) << c.kind;
  // A locked mouse shows no cursor; unlocked, the kind's cursor comes back.
  Window_SetCursor(0);
  Window_SetMouseLocked(true);
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
  Window_SetMouseLocked(false);
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
}

TEST_F(WindowOpsTest, CaptionColourAndLimits) {
  Window_SetCaptionText("Hearth");
  EXPECT_STREQ(SDL_GetWindowTitle(window), "Hearth");
  Window_SetCaptionText("");
  EXPECT_STREQ(SDL_GetWindowTitle(window), "");
  Window_SetCaptionText(nullptr);
  EXPECT_STREQ(Window_GetCaption(), "");
  Window_SetColour(0x123456);
  EXPECT_EQ(Window_GetColour(), 0x123456);
  Window_SetMinWidth(0);
  EXPECT_EQ(g_SharedRunnerBlock->minClientWidth, -1);
  Window_SetMaxHeight(500);
  EXPECT_EQ(g_SharedRunnerBlock->maxClientHeight, 500);
}

TEST_F(WindowOpsTest, AWindowOffEveryDisplayComesBackToTheNearest) {
  SDL_Rect display;
  ASSERT_EQ(SDL_GetDisplayBounds(0, &display), 0);
  g_SharedRunnerBlock->clientWidth = 320;
  g_SharedRunnerBlock->clientHeight = 200;
  SDL_SetWindowPosition(window, display.x + display.w + 500, display.y + 10);
  Window_KeepOnScreen();
  EXPECT_EQ(Window_GetX(), display.x + display.w - 320);
  EXPECT_EQ(Window_GetY(), display.y + 10);

  double* records = nullptr;
  int32_t count = Window_GetVisibleRects(display.x - 10.0, display.y + 5.0, display.x + 20.0, display.y + 25.0, &records);
  ASSERT_GE(count, 1);
  EXPECT_EQ(records[0], display.x);
  EXPECT_EQ(records[2], display.x + 20.0);
  EXPECT_EQ(records[6], double(display.x + display.w));
  MEM_FREE(records);
}

} // namespace
