// The pending input and the frame latch, driven through the window intake: current
// key with two keys held, edges of a click inside one frame, the keyboard string's
// restart, the emulated touch beside a real finger, and 64-bit pointer ids.
#include <gtest/gtest.h>

#include <string>

#include "IO/Input.h"
#include "IO/WindowInput.h"
#include "Runtime/Runtime.h"

namespace {

class WindowInputTest : public ::testing::Test {
protected:
  void SetUp() override {
    Runtime_Reset();
    IO_Update(); // the first latch loads the pending state from the frame
  }
  void TearDown() override { Runtime_Reset(); }
};

TEST_F(WindowInputTest, CurrentKeyFallsBackToTheKeyStillHeld) {
  IO_WindowKeyDown('A', false);
  IO_WindowKeyDown('B', false);
  IO_WindowKeyUp('B');
  IO_Update();
  EXPECT_EQ(IO_GetKey(), 'A');
  EXPECT_TRUE(g_InputState.keyPressed['A'] && g_InputState.keyPressed['B'] && g_InputState.keyReleased['B']);
  IO_WindowKeyDown('A', true); // auto-repeat: no new press
  IO_Update();
  EXPECT_FALSE(g_InputState.keyPressed['A']) << "edges last one frame and a repeat sets none";
  IO_WindowKeyUp('A');
  IO_Update();
  EXPECT_EQ(IO_GetKey(), 0);
  EXPECT_TRUE(g_InputState.keyReleased['A']);
  IO_WindowKeyDown(300, false); // beyond the key codes: dropped
  IO_Update();
  EXPECT_EQ(IO_GetLastKey(), 'A');
}

TEST_F(WindowInputTest, AClickInsideOneFrameShowsOnlyTheRelease) {
  IO_WindowMouseDown(1, 10, 20);
  IO_WindowMouseUp(1, 10, 20);
  IO_Update();
  const MouseDevice& m = g_InputState.devices[0];
  EXPECT_FALSE(m.pressed[0]);
  EXPECT_TRUE(m.released[0]);
  EXPECT_FALSE(m.down[0]);
  EXPECT_EQ(m.lastButton, 1);
  EXPECT_EQ(m.button, 0);
  IO_WindowMouseDown(2, 0, 0);
  IO_Update();
  EXPECT_TRUE(g_InputState.devices[0].pressed[1]);
  EXPECT_TRUE(g_InputState.devices[0].down[1]);
  EXPECT_EQ(IO_GetMouseButton(0), 2);
}

std::u32string KeyboardString() {
  return std::u32string(reinterpret_cast<const char32_t*>(g_InputState.keyboardString),
                        size_t(g_InputState.keyboardStringLength));
}

TEST_F(WindowInputTest, KeyboardStringRestartsFromItsLastCharacterAt1023) {
  IO_WindowChar(8); // backspace on an empty string: nothing
  for (int i = 0; i < 1023; ++i)
    IO_WindowChar('a' + i % 26);
  IO_WindowChar('!');
  IO_Update();
  EXPECT_EQ(KeyboardString(), std::u32string({char32_t('a' + 1022 % 26), U'!'}));
  EXPECT_EQ(IO_GetLastChar(), '!');

  // A script may set 1024 code points; the next key restarts the string instead of
  // writing past its end.
  IO_SetKeyboardString(std::string(1024, 'x').c_str());
  EXPECT_EQ(g_InputState.keyboardStringLength, 1024);
  IO_WindowChar('y');
  IO_Update();
  EXPECT_EQ(KeyboardString(), U"xy");
  IO_WindowChar(8);
  IO_WindowChar(1); // control characters change nothing else
  IO_Update();
  EXPECT_EQ(KeyboardString(), U"x");
}

TEST_F(WindowInputTest, KeyboardStringSetterDecodesAtMost1024AndNeverReadsPastTheText) {
  IO_SetKeyboardString(std::string(2000, 'k').c_str());
  EXPECT_EQ(g_InputState.keyboardStringLength, 1024);
  // A lead byte whose continuation bytes are cut off by the end of the text.
  const char cut[] = {'a', char(0xE2), char(0x82), 0};
  IO_SetKeyboardString(cut);
  EXPECT_EQ(KeyboardString(), std::u32string({U'a', char32_t(0xFFFD)}));
  IO_SetKeyboardString("\xC3\xA9t\xC3\xA9");
  EXPECT_STREQ(IO_GetKeyboardString(), "\xC3\xA9t\xC3\xA9");
  IO_SetKeyboardString(nullptr);
  EXPECT_STREQ(IO_GetKeyboardString(), "");
}

TEST_F(WindowInputTest, LeftClickEmulatesATouchBesideARealFinger) {
  // A finger with a large 64-bit id (and one with id 0) take slots 0 and 2.
  const int64_t finger = int64_t(0x7000000000000001);
  ASSERT_TRUE(IO_WindowPointerDown(finger, 5, 6));
  g_PendingInput.lastMouseX = 40;
  g_PendingInput.lastMouseY = 50;
  IO_WindowMouseDown(1, 40, 50);
  ASSERT_TRUE(IO_WindowPointerDown(0, 7, 8));
  IO_Update();
  EXPECT_TRUE(g_InputState.devices[0].pressed[0]) << "the finger on device 0";
  EXPECT_TRUE(g_InputState.devices[1].pressed[0]) << "the mouse on device 1";
  EXPECT_EQ(g_InputState.devices[1].x, 40);
  EXPECT_TRUE(g_TouchSlots[2].state & kTouchInUse);

  // The finger with id 0 is not the mouse's touch: lifting the mouse keeps it.
  IO_WindowMouseUp(1, 40, 50);
  EXPECT_TRUE(g_TouchSlots[2].state & kTouchInUse);
  EXPECT_FALSE(IO_WindowPointerMove(12345, 1, 1)) << "no slot has that id";
  ASSERT_TRUE(IO_WindowPointerUp(finger, 9, 9));
  IO_Update();
  EXPECT_TRUE(g_InputState.devices[0].released[0]);
  EXPECT_TRUE(g_InputState.devices[1].released[0]);

  IO_WindowReleaseTouches(); // focus lost
  EXPECT_EQ(g_TouchSlots[2].state, 0u);
}

TEST_F(WindowInputTest, A129thTouchIsIgnored) {
  for (int64_t i = 0; i < kTouchSlots; ++i)
    ASSERT_TRUE(IO_WindowPointerDown(1000 + i, 0, 0));
  EXPECT_FALSE(IO_WindowPointerDown(5000, 0, 0));
}

} // namespace
