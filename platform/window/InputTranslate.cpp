// Events to window messages. Keys follow the keyboard messages a desktop window gets:
// Alt (without Ctrl) and F10 make system-key messages, the right-hand Ctrl and Alt,
// the navigation cluster and keypad Enter and / carry the extended-key bit, and the
// keypad keys are navigation keys while Num Lock is off. Characters come one message
// per code point (wParam holds the whole code point, so no surrogate halves); the
// control characters Backspace, Tab, Enter and Escape are made from their keys, as
// the text source does not report them.
#include "platform/window/InputEvent.h"

#include <algorithm>
#include <array>

#include "platform/window/MessageIds.h"
#include "platform/window/VirtualKeys.h"

namespace {

struct KeyEntry {
  uint8_t vk = 0;
  uint8_t vkNumLockOff = 0; // keypad keys: the key while Num Lock is off (no extended bit)
  bool extended = false;
};

constexpr int kScancodeCount = 232; // HID keyboard usages up to right GUI (231)

constexpr std::array<KeyEntry, kScancodeCount> MakeKeyTable() {
  std::array<KeyEntry, kScancodeCount> t{};
  auto set = [&t](int scancode, int vk, bool extended = false) {
    t[scancode] = KeyEntry{uint8_t(vk), 0, extended};
  };
  for (int i = 0; i < 26; ++i)
    set(4 + i, 'A' + i);
  for (int i = 0; i < 9; ++i)
    set(30 + i, '1' + i);
  set(39, '0');
  set(40, VK_RETURN);
  set(41, VK_ESCAPE);
  set(42, VK_BACK);
  set(43, VK_TAB);
  set(44, VK_SPACE);
  set(45, VK_OEM_MINUS);
  set(46, VK_OEM_PLUS);
  set(47, VK_OEM_4);
  set(48, VK_OEM_6);
  set(49, VK_OEM_5);
  set(50, VK_OEM_5); // non-US # sits where \ is on other layouts
  set(51, VK_OEM_1);
  set(52, VK_OEM_7);
  set(53, VK_OEM_3);
  set(54, VK_OEM_COMMA);
  set(55, VK_OEM_PERIOD);
  set(56, VK_OEM_2);
  set(57, VK_CAPITAL);
  for (int i = 0; i < 12; ++i)
    set(58 + i, VK_F1 + i);
  set(70, VK_SNAPSHOT, true);
  set(71, VK_SCROLL);
  set(72, VK_PAUSE);
  set(73, VK_INSERT, true);
  set(74, VK_HOME, true);
  set(75, VK_PRIOR, true);
  set(76, VK_DELETE, true);
  set(77, VK_END, true);
  set(78, VK_NEXT, true);
  set(79, VK_RIGHT, true);
  set(80, VK_LEFT, true);
  set(81, VK_DOWN, true);
  set(82, VK_UP, true);
  set(83, VK_NUMLOCK, true);
  set(84, VK_DIVIDE, true);
  set(85, VK_MULTIPLY);
  set(86, VK_SUBTRACT);
  set(87, VK_ADD);
  set(88, VK_RETURN, true);
  // Keypad 1-9, 0 and the decimal point, with their keys while Num Lock is off.
  constexpr int kKeypadOff[11] = {VK_END,  VK_DOWN, VK_NEXT,  VK_LEFT,   VK_CLEAR, VK_RIGHT,
                                  VK_HOME, VK_UP,   VK_PRIOR, VK_INSERT, VK_DELETE};
  for (int i = 0; i < 11; ++i) {
    int vk = i < 9 ? VK_NUMPAD0 + 1 + i : i == 9 ? VK_NUMPAD0 : VK_DECIMAL;
    t[89 + i] = KeyEntry{uint8_t(vk), uint8_t(kKeypadOff[i]), false};
  }
  set(100, VK_OEM_102);
  set(101, VK_APPS, true);
  for (int i = 0; i < 12; ++i)
    set(104 + i, VK_F13 + i);
  set(116, VK_EXECUTE);
  set(117, VK_HELP);
  set(119, VK_SELECT);
  set(127, VK_VOLUME_MUTE, true);
  set(128, VK_VOLUME_UP, true);
  set(129, VK_VOLUME_DOWN, true);
  set(133, VK_SEPARATOR);
  set(224, VK_CONTROL);
  set(225, VK_SHIFT);
  set(226, VK_MENU);
  set(227, VK_LWIN, true);
  set(228, VK_CONTROL, true);
  set(229, VK_SHIFT);
  set(230, VK_MENU, true);
  set(231, VK_RWIN, true);
  return t;
}

constexpr std::array<KeyEntry, kScancodeCount> kKeyTable = MakeKeyTable();

uint64_t MouseKeyFlags(const InputEvent& e) {
  constexpr uint64_t kButtonFlag[5] = {MK_LBUTTON, MK_RBUTTON, MK_MBUTTON, MK_XBUTTON1, MK_XBUTTON2};
  uint64_t flags = 0;
  for (int i = 0; i < 5; ++i)
    if (e.buttonsHeld & (1u << i)) flags |= kButtonFlag[i];
  if (e.modifiers & kInputModShift) flags |= MK_SHIFT;
  if (e.modifiers & kInputModCtrl) flags |= MK_CONTROL;
  return flags;
}

// Decodes one UTF-8 sequence at text; advances it. Malformed bytes are skipped (0).
uint32_t NextCodePoint(const char*& text) {
  auto byte = [](char c) { return uint32_t(uint8_t(c)); };
  uint32_t lead = byte(*text++);
  if (lead < 0x80) return lead;
  int extra = lead >= 0xF0 && lead < 0xF8 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
  if (extra < 0 || lead >= 0xF8) return 0;
  uint32_t code = lead & (0x3F >> extra);
  for (int i = 0; i < extra; ++i) {
    if ((byte(*text) & 0xC0) != 0x80) return 0; // cut short: the next byte starts afresh
    code = (code << 6) | (byte(*text++) & 0x3F);
  }
  return code;
}

// A key press or release.
int TranslateKey(const InputEvent& e, WindowMessage* out) {
  bool extended = false;
  int32_t vk = Input_VirtualKeyFromScancode(e.scancode, (e.modifiers & kInputModNumLock) != 0, &extended);
  if (vk == 0) return 0;
  bool down = e.kind == InputEventKind::KeyDown;
  bool alt = (e.modifiers & kInputModAlt) != 0 || vk == VK_MENU;
  bool ctrl = (e.modifiers & kInputModCtrl) != 0;
  bool system = (alt && !ctrl) || vk == VK_F10;
  int64_t lParam = 1; // repeat count
  if (extended) lParam |= KF_EXTENDED_BIT;
  if (alt && !ctrl) lParam |= KF_ALTDOWN_BIT;
  if (!down || e.repeat) lParam |= KF_REPEAT_BIT;
  if (!down) lParam |= KF_UP_BIT;
  uint32_t id = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
  out[0] = WindowMessage{e.window, id, uint64_t(vk), lParam};
  if (!down || alt || ctrl) return 1;
  int32_t character = vk == VK_BACK ? 8 : vk == VK_TAB ? 9 : vk == VK_RETURN ? 13 : vk == VK_ESCAPE ? 27 : 0;
  if (character == 0) return 1;
  out[1] = WindowMessage{e.window, WM_CHAR, uint64_t(character), lParam};
  return 2;
}

int TranslateText(const InputEvent& e, WindowMessage* out) {
  int count = 0;
  const char* text = e.text;
  const char* end = e.text + sizeof e.text;
  while (text < end && *text && count < kInputEventMaxMessages) {
    uint32_t code = NextCodePoint(text);
    if (code != 0) out[count++] = WindowMessage{e.window, WM_CHAR, code, 1};
  }
  return count;
}

int TranslateMouseButton(const InputEvent& e, WindowMessage* out) {
  struct ButtonMessages {
    uint32_t down, up;
    uint64_t which;
  };
  constexpr ButtonMessages kButtons[5] = {{WM_LBUTTONDOWN, WM_LBUTTONUP, 0},
                                          {WM_RBUTTONDOWN, WM_RBUTTONUP, 0},
                                          {WM_MBUTTONDOWN, WM_MBUTTONUP, 0},
                                          {WM_XBUTTONDOWN, WM_XBUTTONUP, XBUTTON1},
                                          {WM_XBUTTONDOWN, WM_XBUTTONUP, XBUTTON2}};
  if (e.button < kInputButtonLeft || e.button > kInputButtonX2) return 0;
  const ButtonMessages& b = kButtons[e.button - 1];
  uint32_t id = e.kind == InputEventKind::MouseDown ? b.down : b.up;
  out[0] = WindowMessage{e.window, id, (b.which << 16) | MouseKeyFlags(e), Message_MakeLParam(e.x, e.y)};
  return 1;
}

// Focus changes come as the activation sequence a desktop window sees.
int TranslateFocus(const InputEvent& e, WindowMessage* out) {
  if (e.kind == InputEventKind::FocusGained) {
    out[0] = WindowMessage{e.window, WM_ACTIVATEAPP, 1, 0};
    out[1] = WindowMessage{e.window, WM_NCACTIVATE, 1, 0};
    out[2] = WindowMessage{e.window, WM_ACTIVATE, WA_ACTIVE, 0};
    out[3] = WindowMessage{e.window, WM_SETFOCUS, 0, 0};
  } else {
    out[0] = WindowMessage{e.window, WM_NCACTIVATE, 0, 0};
    out[1] = WindowMessage{e.window, WM_ACTIVATE, WA_INACTIVE, 0};
    out[2] = WindowMessage{e.window, WM_ACTIVATEAPP, 0, 0};
    out[3] = WindowMessage{e.window, WM_KILLFOCUS, 0, 0};
  }
  return 4;
}

} // namespace

int32_t Input_VirtualKeyFromScancode(int32_t scancode, bool numLock, bool* extended) {
  *extended = false;
  if (scancode < 0 || scancode >= kScancodeCount) return 0;
  const KeyEntry& k = kKeyTable[scancode];
  if (k.vkNumLockOff && !numLock) return k.vkNumLockOff;
  *extended = k.extended;
  return k.vk;
}

int Input_TranslateEvent(const InputEvent& e, WindowMessage* out) {
  auto one = [&](uint32_t id, uint64_t wParam, int64_t lParam) {
    out[0] = WindowMessage{e.window, id, wParam, lParam};
    return 1;
  };
  switch (e.kind) {
  case InputEventKind::KeyDown:
  case InputEventKind::KeyUp:
    return TranslateKey(e, out);
  case InputEventKind::Text:
    return TranslateText(e, out);
  case InputEventKind::MouseMove:
    return one(WM_MOUSEMOVE, MouseKeyFlags(e), Message_MakeLParam(e.x, e.y));
  case InputEventKind::MouseDown:
  case InputEventKind::MouseUp:
    return TranslateMouseButton(e, out);
  case InputEventKind::MouseWheel:
    return one(WM_MOUSEWHEEL,
               (uint64_t(uint16_t(int16_t(std::clamp(e.wheelDelta, -32768, 32767)))) << 16) |
                   MouseKeyFlags(e),
               Message_MakeLParam(e.x, e.y));
  case InputEventKind::FocusGained:
  case InputEventKind::FocusLost:
    return TranslateFocus(e, out);
  case InputEventKind::Resized:
  case InputEventKind::Restored:
    return one(WM_SIZE, SIZE_RESTORED, Message_MakeLParam(e.x, e.y));
  case InputEventKind::Maximized:
    return one(WM_SIZE, SIZE_MAXIMIZED, Message_MakeLParam(e.x, e.y));
  case InputEventKind::Minimized:
    return one(WM_SIZE, SIZE_MINIMIZED, 0); // an empty client area
  case InputEventKind::CloseRequested:
  case InputEventKind::Quit:
    return one(WM_CLOSE, 0, 0);
  case InputEventKind::DeviceChanged:
    return one(WM_DEVICECHANGE, DBT_DEVNODES_CHANGED, 0);
  // Pointer messages carry the whole 64-bit finger id in wParam.
  case InputEventKind::FingerDown:
    return one(WM_POINTERDOWN, uint64_t(e.pointerId), Message_MakeLParam(e.x, e.y));
  case InputEventKind::FingerMove:
    return one(WM_POINTERUPDATE, uint64_t(e.pointerId), Message_MakeLParam(e.x, e.y));
  case InputEventKind::FingerUp:
    return one(WM_POINTERUP, uint64_t(e.pointerId), Message_MakeLParam(e.x, e.y));
  case InputEventKind::None:
    break;
  }
  return 0;
}
