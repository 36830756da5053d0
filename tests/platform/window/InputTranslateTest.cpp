// Events become the window messages a desktop window would get: key codes, the
// system-key and extended-key rules, characters, mouse parameters and the focus
// and size sequences.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/window/InputEvent.h"
#include "platform/window/MessageIds.h"
#include "platform/window/VirtualKeys.h"

namespace {

struct Expected {
  uint32_t message;
  uint64_t wParam;
  int64_t lParam;
};

struct Case {
  const char* name;
  InputEvent event;
  std::vector<Expected> messages;
};

InputEvent Key(InputEventKind kind, int32_t scancode, uint32_t modifiers = 0, bool repeat = false) {
  InputEvent e;
  e.kind = kind;
  e.scancode = scancode;
  e.modifiers = modifiers;
  e.repeat = repeat;
  return e;
}

InputEvent Mouse(InputEventKind kind, int32_t button, int32_t x, int32_t y, uint32_t held) {
  InputEvent e;
  e.kind = kind;
  e.button = button;
  e.x = x;
  e.y = y;
  e.buttonsHeld = held;
  return e;
}

InputEvent Of(InputEventKind kind, int32_t x = 0, int32_t y = 0) {
  InputEvent e;
  e.kind = kind;
  e.x = x;
  e.y = y;
  return e;
}

InputEvent Text(const char* utf8) {
  InputEvent e;
  e.kind = InputEventKind::Text;
  std::snprintf(e.text, sizeof e.text, "%s", utf8);
  return e;
}

InputEvent Wheel(int32_t delta) {
  InputEvent e = Of(InputEventKind::MouseWheel, 10, 20);
  e.wheelDelta = delta;
  return e;
}

constexpr InputEventKind kDown = InputEventKind::KeyDown;
constexpr InputEventKind kUp = InputEventKind::KeyUp;
constexpr int64_t kRepeatUp = KF_REPEAT_BIT | KF_UP_BIT;

TEST(InputTranslate, EventsBecomeTheirWindowMessages) {
  const Case cases[] = {
      {"letter", Key(kDown, 4), {{WM_KEYDOWN, 'A', 1}}},
      {"auto-repeat", Key(kDown, 4, 0, true), {{WM_KEYDOWN, 'A', 1 | KF_REPEAT_BIT}}},
      {"release", Key(kUp, 4), {{WM_KEYUP, 'A', 1 | kRepeatUp}}},
      {"digit 0", Key(kDown, 39), {{WM_KEYDOWN, '0', 1}}},
      {"left ctrl", Key(kDown, 224, kInputModCtrl), {{WM_KEYDOWN, VK_CONTROL, 1}}},
      {"right ctrl", Key(kDown, 228, kInputModCtrl), {{WM_KEYDOWN, VK_CONTROL, 1 | KF_EXTENDED_BIT}}},
      {"left alt", Key(kDown, 226, kInputModAlt), {{WM_SYSKEYDOWN, VK_MENU, 1 | KF_ALTDOWN_BIT}}},
      {"right alt release",
       Key(kUp, 230),
       {{WM_SYSKEYUP, VK_MENU, 1 | KF_EXTENDED_BIT | KF_ALTDOWN_BIT | kRepeatUp}}},
      {"right shift", Key(kDown, 229, kInputModShift), {{WM_KEYDOWN, VK_SHIFT, 1}}},
      {"alt+f4", Key(kDown, 61, kInputModAlt), {{WM_SYSKEYDOWN, VK_F4, 1 | KF_ALTDOWN_BIT}}},
      {"ctrl+alt is no system key", Key(kDown, 4, kInputModCtrl | kInputModAlt), {{WM_KEYDOWN, 'A', 1}}},
      {"f10", Key(kDown, 67), {{WM_SYSKEYDOWN, VK_F10, 1}}},
      {"f13", Key(kDown, 104), {{WM_KEYDOWN, VK_F13, 1}}},
      {"keypad 7, num lock on", Key(kDown, 95, kInputModNumLock), {{WM_KEYDOWN, VK_NUMPAD0 + 7, 1}}},
      {"keypad 0, num lock on", Key(kDown, 98, kInputModNumLock), {{WM_KEYDOWN, VK_NUMPAD0, 1}}},
      {"keypad 7, num lock off", Key(kDown, 95), {{WM_KEYDOWN, VK_HOME, 1}}},
      {"keypad point, num lock off", Key(kDown, 99), {{WM_KEYDOWN, VK_DELETE, 1}}},
      {"home", Key(kDown, 74), {{WM_KEYDOWN, VK_HOME, 1 | KF_EXTENDED_BIT}}},
      {"left arrow", Key(kDown, 80), {{WM_KEYDOWN, VK_LEFT, 1 | KF_EXTENDED_BIT}}},
      {"keypad divide", Key(kDown, 84), {{WM_KEYDOWN, VK_DIVIDE, 1 | KF_EXTENDED_BIT}}},
      {"keypad enter",
       Key(kDown, 88),
       {{WM_KEYDOWN, VK_RETURN, 1 | KF_EXTENDED_BIT}, {WM_CHAR, 13, 1 | KF_EXTENDED_BIT}}},
      {"backspace", Key(kDown, 42), {{WM_KEYDOWN, VK_BACK, 1}, {WM_CHAR, 8, 1}}},
      {"backspace repeat",
       Key(kDown, 42, 0, true),
       {{WM_KEYDOWN, VK_BACK, 1 | KF_REPEAT_BIT}, {WM_CHAR, 8, 1 | KF_REPEAT_BIT}}},
      {"ctrl+backspace has no character", Key(kDown, 42, kInputModCtrl), {{WM_KEYDOWN, VK_BACK, 1}}},
      {"escape", Key(kDown, 41), {{WM_KEYDOWN, VK_ESCAPE, 1}, {WM_CHAR, 27, 1}}},
      {"unknown key", Key(kDown, 0), {}},
      {"key beyond the table", Key(kDown, 300), {}},
      {"text",
       Text("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"),
       {{WM_CHAR, 'a', 1}, {WM_CHAR, 0xE9, 1}, {WM_CHAR, 0x20AC, 1}, {WM_CHAR, 0x1F600, 1}}},
      {"malformed text", Text("\xC3x\xFFy"), {{WM_CHAR, 'x', 1}, {WM_CHAR, 'y', 1}}},
      {"mouse move",
       Mouse(InputEventKind::MouseMove, 0, 3, 4, InputButtonBit(kInputButtonLeft)),
       {{WM_MOUSEMOVE, MK_LBUTTON, Message_MakeLParam(3, 4)}}},
      {"right button left of the window",
       Mouse(InputEventKind::MouseDown, kInputButtonRight, -5, 300, InputButtonBit(kInputButtonRight)),
       {{WM_RBUTTONDOWN, MK_RBUTTON, 0x012CFFFB}}},
      {"middle up",
       Mouse(InputEventKind::MouseUp, kInputButtonMiddle, 1, 2, 0),
       {{WM_MBUTTONUP, 0, Message_MakeLParam(1, 2)}}},
      {"second extra button up",
       Mouse(InputEventKind::MouseUp, kInputButtonX2, 1, 2, 0),
       {{WM_XBUTTONUP, XBUTTON2 << 16, Message_MakeLParam(1, 2)}}},
      {"first extra button down",
       Mouse(InputEventKind::MouseDown, kInputButtonX1, 1, 2, InputButtonBit(kInputButtonX1)),
       {{WM_XBUTTONDOWN, (XBUTTON1 << 16) | MK_XBUTTON1, Message_MakeLParam(1, 2)}}},
      {"no such button", Mouse(InputEventKind::MouseDown, 6, 1, 2, 0), {}},
      {"wheel towards the user", Wheel(-240), {{WM_MOUSEWHEEL, 0xFF100000u, Message_MakeLParam(10, 20)}}},
      {"wheel beyond 16 bits", Wheel(1000000), {{WM_MOUSEWHEEL, 0x7FFF0000u, Message_MakeLParam(10, 20)}}},
      {"focus gained",
       Of(InputEventKind::FocusGained),
       {{WM_ACTIVATEAPP, 1, 0}, {WM_NCACTIVATE, 1, 0}, {WM_ACTIVATE, WA_ACTIVE, 0}, {WM_SETFOCUS, 0, 0}}},
      {"focus lost",
       Of(InputEventKind::FocusLost),
       {{WM_NCACTIVATE, 0, 0}, {WM_ACTIVATE, WA_INACTIVE, 0}, {WM_ACTIVATEAPP, 0, 0}, {WM_KILLFOCUS, 0, 0}}},
      {"resized",
       Of(InputEventKind::Resized, 640, 480),
       {{WM_SIZE, SIZE_RESTORED, Message_MakeLParam(640, 480)}}},
      {"maximized",
       Of(InputEventKind::Maximized, 1920, 1080),
       {{WM_SIZE, SIZE_MAXIMIZED, Message_MakeLParam(1920, 1080)}}},
      {"minimized", Of(InputEventKind::Minimized, 640, 480), {{WM_SIZE, SIZE_MINIMIZED, 0}}},
      {"close box", Of(InputEventKind::CloseRequested), {{WM_CLOSE, 0, 0}}},
      {"quit signal", Of(InputEventKind::Quit), {{WM_CLOSE, 0, 0}}},
      {"device change", Of(InputEventKind::DeviceChanged), {{WM_DEVICECHANGE, DBT_DEVNODES_CHANGED, 0}}},
      {"nothing", Of(InputEventKind::None), {}},
  };
  WindowHandle window = reinterpret_cast<WindowHandle>(0x1000);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InputEvent event = c.event;
    event.window = window;
    WindowMessage out[kInputEventMaxMessages];
    int count = Input_TranslateEvent(event, out);
    ASSERT_EQ(count, int(c.messages.size()));
    for (int i = 0; i < count; ++i) {
      EXPECT_EQ(out[i].window, window) << i;
      EXPECT_EQ(out[i].message, c.messages[i].message) << i;
      EXPECT_EQ(out[i].wParam, c.messages[i].wParam) << i;
      EXPECT_EQ(out[i].lParam, c.messages[i].lParam) << i;
    }
  }
}

TEST(InputTranslate, PositionsReadBackSigned) {
  int64_t packed = Message_MakeLParam(-5, -32768);
  EXPECT_EQ(Message_LowWord(packed), -5);
  EXPECT_EQ(Message_HighWord(packed), -32768);
  EXPECT_EQ(Message_HighWord(int64_t(0xFF100000u)), -240); // the wheel delta of the table above
}

} // namespace
