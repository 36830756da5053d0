// The frame side of the input state: one-frame edges of keys, buttons and the wheel,
// the clears (activation loss keeps the keyboard string, a cleared button ends its
// press without a release), the side Shift keys held when focus arrives, the mouse
// lock's settling frames, and out-of-range keys, buttons and devices.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "IO/Display.h"
#include "IO/Input.h"
#include "IO/WindowInput.h"
#include "Run/WindowMessage.h"
#include "Runtime/Runtime.h"
#include "platform/window/MessageIds.h"

namespace {

class InputTest : public ::testing::Test {
protected:
  void SetUp() override {
    Runtime_Reset();
    IO_Init();
    IO_Update(); // the first latch loads the pending state from the frame
  }
  void TearDown() override { Runtime_Reset(); }
};

TEST_F(InputTest, KeyPressedAndReleasedBetweenFramesShowsBothEdgesForOneFrame) {
  IO_WindowKeyDown('A', false);
  IO_WindowKeyUp('A');
  IO_Update();
  EXPECT_TRUE(IO_KeyPressed('A'));
  EXPECT_TRUE(IO_KeyReleased('A'));
  EXPECT_FALSE(IO_KeyDown('A'));
  IO_Update();
  EXPECT_FALSE(IO_KeyPressed('A') || IO_KeyReleased('A')) << "edges hold for exactly one frame";

  IO_WindowMouseDown(2, 0, 0);
  IO_Update();
  EXPECT_TRUE(IO_MouseButtonPressed(2, 0) && IO_MouseButtonDown(2, 0));
  IO_Update();
  EXPECT_FALSE(IO_MouseButtonPressed(2, 0));
  EXPECT_TRUE(IO_MouseButtonDown(2, 0)) << "down is a level";
}

TEST_F(InputTest, OppositeWheelTurnsInOneFrameSetBothFlags) {
  IO_WindowWheelUp();
  IO_WindowWheelDown();
  g_PendingInput.wheelY = -1.0f;
  IO_Update();
  EXPECT_TRUE(IO_WheelUp(0) && IO_WheelDown(0));
  EXPECT_FLOAT_EQ(IO_WheelDeltaY(0), -1.0f);
  IO_Update();
  EXPECT_FALSE(IO_WheelUp(0) || IO_WheelDown(0));
  EXPECT_FLOAT_EQ(IO_WheelDeltaY(0), 0.0f);
}

TEST_F(InputTest, ActivationChangeEmptiesKeysAndTheMouseButKeepsTheKeyboardString) {
  IO_WindowKeyDown('W', false);
  IO_WindowChar('h');
  IO_WindowChar('i');
  IO_WindowMouseDown(1, 3, 4);
  IO_Update();
  g_InputState.anyKeyHeld = 1;
  ProcessWindowMessage(WM_ACTIVATEAPP, 0, 0);
  IO_Update();
  EXPECT_FALSE(IO_KeyDown('W'));
  EXPECT_FALSE(IO_KeyReleased('W')) << "a clear is no release";
  EXPECT_EQ(IO_GetLastKey(), 0);
  EXPECT_EQ(g_InputState.anyKeyHeld, 0);
  EXPECT_FALSE(IO_MouseButtonDown(1, 0));
  EXPECT_STREQ(IO_GetKeyboardString(), "hi");
}

TEST_F(InputTest, AClearedButtonEndsWithoutAReleaseAndStaysUp) {
  IO_WindowMouseDown(1, 5, 5);
  IO_Update();
  ASSERT_TRUE(IO_MouseButtonDown(1, 0));
  IO_ClearMouseButton(1, 0);
  EXPECT_FALSE(IO_MouseButtonDown(1, 0));
  IO_WindowMouseUp(1, 5, 5);
  IO_Update();
  EXPECT_FALSE(IO_MouseButtonReleased(1, 0)) << "the clear mark swallows the release edge";
  EXPECT_FALSE(IO_MouseButtonDown(1, 0));
  IO_WindowMouseDown(1, 5, 5);
  IO_Update();
  EXPECT_TRUE(IO_MouseButtonPressed(1, 0)) << "a new press counts again";

  // A finger's cleared press: no release, and its next move starts a new press.
  IO_WindowMouseUp(1, 5, 5);
  ASSERT_TRUE(IO_WindowPointerDown(77, 1, 1));
  IO_Update();
  IO_Update();
  ASSERT_TRUE(IO_MouseButtonDown(1, 0));
  IO_ClearMouseButton(1, 0);
  IO_Update();
  EXPECT_FALSE(IO_MouseButtonReleased(1, 0) || IO_MouseButtonDown(1, 0));
  ASSERT_TRUE(IO_WindowPointerMove(77, 2, 2));
  IO_Update();
  EXPECT_TRUE(IO_MouseButtonPressed(1, 0));

  IO_WindowKeyDown('K', false);
  IO_Update();
  IO_ClearKey('K');
  EXPECT_FALSE(IO_KeyDown('K'));
  IO_Update();
  EXPECT_FALSE(IO_KeyDown('K')) << "cleared on the pending side too";
}

// The system's own state of the side Shift keys, as the platform would report it.
bool g_leftShiftHeld = false;

TEST_F(InputTest, ASideShiftHeldWhenFocusArrivesStaysUpQuietly) {
  g_leftShiftHeld = true;
  WindowInput_SetSystem(WindowInputSystem{[](int32_t vk) { return vk == 160 && g_leftShiftHeld; }, nullptr});
  for (int frame = 0; frame < 3; ++frame) {
    IO_Update();
    EXPECT_FALSE(IO_KeyReleased(160)) << "frame " << frame << ": no release without a down";
    EXPECT_FALSE(IO_KeyDown(160));
  }
  IO_WindowKeyDown(16, false);
  IO_Update();
  EXPECT_TRUE(IO_KeyDown(160) && IO_KeyPressed(160));
  g_leftShiftHeld = false;
  IO_WindowKeyUp(16);
  IO_Update();
  EXPECT_TRUE(IO_KeyReleased(160));
  IO_Update();
  EXPECT_FALSE(IO_KeyReleased(160));
}

std::vector<std::pair<int32_t, int32_t>> g_cursorMoves;

TEST_F(InputTest, ALockedMouseSettlesForTenFramesThenReportsItsOffsetFromTheCentre) {
  g_Display.clientWidth = 200;
  g_Display.clientHeight = 100;
  g_cursorMoves.clear();
  IO_SetCursorMover([](int32_t x, int32_t y) { g_cursorMoves.emplace_back(x, y); });
  g_PendingInput.lastMouseX = 130;
  g_PendingInput.lastMouseY = 40;
  IO_SetMouseLocked(true);
  for (int frame = 0; frame < 10; ++frame) {
    IO_Update();
    EXPECT_EQ(g_InputState.mouseDeltaX, 0) << frame;
  }
  IO_Update();
  EXPECT_EQ(g_InputState.mouseDeltaX, 30);
  EXPECT_EQ(g_InputState.mouseDeltaY, -10);
  EXPECT_EQ(g_cursorMoves.size(), 11u);
  EXPECT_EQ(g_cursorMoves.back(), std::make_pair(100, 50));

  IO_SetMouseLocked(false);
  g_PendingInput.lastMouseX = 140;
  IO_Update();
  EXPECT_EQ(g_InputState.mouseDeltaX, 10) << "unlocked: the movement since the last frame";
}

TEST_F(InputTest, OutOfRangeKeysButtonsAndDevicesReadFalseAndAreIgnored) {
  IO_WindowMouseDown(1, 0, 0);
  IO_Update();
  EXPECT_FALSE(IO_KeyDown(-1) || IO_KeyDown(256) || IO_KeyPressed(1000));
  EXPECT_FALSE(IO_MouseButtonDown(0, 0) || IO_MouseButtonDown(6, 0) || IO_MouseButtonDown(1, 10) ||
               IO_MouseButtonDown(1, -1));
  EXPECT_EQ(IO_DeviceRawX(10), 0);
  EXPECT_EQ(IO_DeviceRawY(-1), 0);
  EXPECT_FLOAT_EQ(IO_WheelDeltaX(10), 0.0f);

  IO_SetKey('Q');
  IO_SetKey(-1);
  IO_SetKey(256);
  EXPECT_EQ(IO_GetKey(), 'Q') << "codes of 256 or more as unsigned keep the old key";
  IO_SetLastChar(0x1E9); // the low byte, 0xE9, as a signed character
  EXPECT_EQ(IO_GetLastChar(), -23);
  IO_SetKeyMap('Z', 300);
  IO_WindowKeyDown('Z', false);
  IO_Update();
  EXPECT_FALSE(IO_KeyDown('Z')) << "a key mapped beyond 255 is dropped";
  IO_SetKeyMap(500, 'A');
  EXPECT_EQ(IO_KeyMap(500), 500);
}

} // namespace
