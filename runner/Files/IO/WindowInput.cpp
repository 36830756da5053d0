// The window's pending input and the frame latch. The keyboard string restarts from
// its last code point once it holds 1023 or more, so even a 1024-code-point string
// set by a script leaves room for the next character and its terminating zero.
#include "IO/WindowInput.h"

#include <cstring>

#include "Base/RunnerOptions.h"

PendingInput g_PendingInput;
TouchSlot g_TouchSlots[kTouchSlots];

namespace {

constexpr int32_t kVkShift = 16;
constexpr int32_t kVkLeftShift = 160;
constexpr int32_t kVkRightShift = 161;
constexpr int32_t kKeyboardStringRestart = 1023;

WindowInputSystem s_system;

int32_t MappedKey(int32_t virtualKey) {
  int32_t key = IO_KeyMap(virtualKey);
  return key >= 0 && key < kKeyCodes ? key : -1;
}

bool ValidButton(int32_t button) { return button >= 1 && button <= kMouseButtons; }

int32_t FindPointer(int64_t pointerId) {
  for (int32_t i = 0; i < kTouchSlots; ++i)
    if ((g_TouchSlots[i].state & kTouchInUse) && !g_TouchSlots[i].mouse && g_TouchSlots[i].pointerId == pointerId)
      return i;
  return -1;
}

int32_t FindMouseTouch() {
  for (int32_t i = 0; i < kInputDevices; ++i)
    if ((g_TouchSlots[i].state & kTouchInUse) && g_TouchSlots[i].mouse) return i;
  return -1;
}

void PlacePointer(int32_t slot, int32_t x, int32_t y) {
  g_TouchSlots[slot].x = x;
  g_TouchSlots[slot].y = y;
  if (slot < kInputDevices) {
    g_InputState.devices[slot].x = x;
    g_InputState.devices[slot].y = y;
  }
}

void ReleaseSlot(int32_t slot, int32_t x, int32_t y) {
  TouchSlot& t = g_TouchSlots[slot];
  t.state = 0;
  t.x = x;
  t.y = y;
  t.pointerId = -1;
  t.mouse = false;
  // The clear mark stays: a press mouse_clear ended gives no release edge.
  if (slot < kInputDevices) g_PendingInput.pointerState[slot] &= kPointerMarker;
}

void LoadPendingFromFrame() {
  const InputState& s = g_InputState;
  PendingInput& p = g_PendingInput;
  p.lastChar = s.lastChar;
  std::memcpy(p.text, s.keyboardString, sizeof p.text);
  p.textLength = s.keyboardStringLength;
  p.lastKey = s.lastKey;
  p.currentKey = s.currentKey;
  std::memcpy(p.keyDown, s.keyDown, sizeof p.keyDown);
  std::memcpy(p.keyPressed, s.keyPressed, sizeof p.keyPressed);
  std::memcpy(p.keyReleased, s.keyReleased, sizeof p.keyReleased);
  const MouseDevice& d = s.devices[0];
  p.mouseLastButton = d.lastButton;
  p.mouseButton = d.button;
  std::memcpy(p.mouseDown, d.down, sizeof p.mouseDown);
  std::memcpy(p.mousePressed, d.pressed, sizeof p.mousePressed);
  std::memcpy(p.mouseReleased, d.released, sizeof p.mouseReleased);
  p.wheelUp = d.wheelUp;
  p.wheelDown = d.wheelDown;
  p.wheelX = d.wheelX;
  p.wheelY = d.wheelY;
}

// Left and right Shift come from the system's own key state, with the generic Shift.
// A side held while the generic key is not (focus arriving with Shift held) stays up
// quietly: only a side that was down reports a release.
void LatchSideShift() {
  PendingInput& p = g_PendingInput;
  for (int32_t vk : {kVkLeftShift, kVkRightShift}) {
    bool system = s_system.keyDown && s_system.keyDown(vk);
    bool frameDown = g_InputState.keyDown[vk] != 0;
    if (system && p.keyDown[kVkShift]) {
      p.keyDown[vk] = 1;
      if (!frameDown) p.keyPressed[vk] = 1;
    } else {
      p.keyDown[vk] = 0;
      if (frameDown) p.keyReleased[vk] = 1;
    }
  }
}

} // namespace

void PendingInput::ClearMouseEdges() {
  std::memset(mousePressed, 0, sizeof mousePressed);
  std::memset(mouseReleased, 0, sizeof mouseReleased);
  wheelUp = wheelDown = 0;
  wheelX = wheelY = 0.0f;
}

void WindowInput_SetSystem(const WindowInputSystem& system) { s_system = system; }

void IO_WindowKeyDown(int32_t virtualKey, bool repeat) {
  int32_t key = MappedKey(virtualKey);
  if (key < 0) return;
  PendingInput& p = g_PendingInput;
  p.keyBefore = p.currentKey;
  p.currentKey = key;
  p.lastKey = key;
  if (!p.keyDown[key] && !repeat) p.keyPressed[key] = 1;
  p.keyDown[key] = 1;
}

void IO_WindowKeyUp(int32_t virtualKey) {
  int32_t key = MappedKey(virtualKey);
  if (key < 0) return;
  PendingInput& p = g_PendingInput;
  if (key == p.currentKey) p.currentKey = p.keyBefore != key && p.keyDown[p.keyBefore] ? p.keyBefore : 0;
  if (p.keyDown[key]) {
    p.keyDown[key] = 0;
    p.keyReleased[key] = 1;
  }
}

void IO_WindowChar(int32_t code) {
  PendingInput& p = g_PendingInput;
  p.lastChar = code;
  if (p.textLength >= kKeyboardStringRestart) {
    p.text[0] = p.text[p.textLength - 1];
    p.textLength = 1;
  }
  if (code == 8) {
    if (p.textLength > 0) --p.textLength;
  } else if (code >= 32) {
    p.text[p.textLength++] = code;
  }
  p.text[p.textLength] = 0;
}

void IO_WindowMouseDown(int32_t button, int32_t x, int32_t y) {
  if (!ValidButton(button)) return;
  PendingInput& p = g_PendingInput;
  p.mouseLastButton = p.mouseButton = button;
  if (!p.mouseDown[button - 1]) p.mousePressed[button - 1] = 1;
  p.mouseDown[button - 1] = 1;
  if (button != 1) return;
  for (int32_t i = 0; i < kInputDevices; ++i) {
    if (g_TouchSlots[i].state != 0) continue;
    g_TouchSlots[i] = TouchSlot{kTouchDown, x, y, 0, true};
    p.pointerState[i] = kPointerDown;
    return;
  }
}

void IO_WindowMouseUp(int32_t button, int32_t x, int32_t y) {
  if (!ValidButton(button)) return;
  PendingInput& p = g_PendingInput;
  p.mouseButton = 0;
  // As with keys, only a button that was down is released: one that mouse_clear ended
  // gives no edge when it comes up.
  if (p.mouseDown[button - 1]) p.mouseReleased[button - 1] = 1;
  p.mouseDown[button - 1] = 0;
  p.mousePressed[button - 1] = 0;
  if (button != 1) return;
  int32_t slot = FindMouseTouch();
  if (slot >= 0) ReleaseSlot(slot, x, y);
}

void IO_WindowWheelUp() { g_PendingInput.wheelUp = 1; }
void IO_WindowWheelDown() { g_PendingInput.wheelDown = 1; }

bool IO_WindowPointerDown(int64_t pointerId, int32_t x, int32_t y) {
  for (int32_t i = 0; i < kTouchSlots; ++i) {
    if (g_TouchSlots[i].state != 0) continue;
    g_TouchSlots[i] = TouchSlot{kTouchDown, x, y, pointerId, false};
    if (i < kInputDevices) {
      g_PendingInput.pointerState[i] |= kPointerDown;
      PlacePointer(i, x, y);
    }
    return true;
  }
  return false;
}

bool IO_WindowPointerMove(int64_t pointerId, int32_t x, int32_t y) {
  int32_t slot = FindPointer(pointerId);
  if (slot < 0) return false;
  g_TouchSlots[slot].state = kTouchMoved;
  // A contact whose press was cleared starts a new one here.
  if (slot < kInputDevices) g_PendingInput.pointerState[slot] |= kPointerDown;
  PlacePointer(slot, x, y);
  return true;
}

bool IO_WindowPointerUp(int64_t pointerId, int32_t x, int32_t y) {
  int32_t slot = FindPointer(pointerId);
  if (slot < 0) return false;
  ReleaseSlot(slot, x, y);
  if (slot < kInputDevices) PlacePointer(slot, x, y);
  return true;
}

void IO_WindowReleaseTouches() {
  for (int32_t i = 0; i < kTouchSlots; ++i)
    if (g_TouchSlots[i].state & kTouchInUse) ReleaseSlot(i, g_TouchSlots[i].x, g_TouchSlots[i].y);
}

void IO_LatchWindowInput() {
  InputState& s = g_InputState;
  PendingInput& p = g_PendingInput;
  if (p.resync) {
    LoadPendingFromFrame();
    p.resync = false;
  }
  LatchSideShift();

  s.lastChar = p.lastChar;
  std::memcpy(s.keyboardString, p.text, sizeof s.keyboardString);
  s.keyboardStringLength = p.textLength;
  s.lastKey = p.lastKey;
  s.currentKey = p.currentKey;
  std::memcpy(s.keyDown, p.keyDown, sizeof s.keyDown);
  for (int32_t k = 0; k < kKeyCodes; ++k) {
    if (p.keyPressed[k]) s.keyPressed[k] = 1;
    if (p.keyReleased[k]) s.keyReleased[k] = 1;
  }

  MouseDevice& mouse = s.devices[0];
  mouse.lastButton = p.mouseLastButton;
  mouse.button = p.mouseButton;
  std::memcpy(mouse.down, p.mouseDown, sizeof mouse.down);
  mouse.wheelUp = p.wheelUp;
  mouse.wheelDown = p.wheelDown;
  mouse.wheelX = p.wheelX;
  mouse.wheelY = p.wheelY;

  int32_t mx = p.lastMouseX, my = p.lastMouseY;
  if (g_RunnerOptions.cursorPolling && s_system.cursorInClient) {
    int32_t cx = 0, cy = 0;
    if (s_system.cursorInClient(&cx, &cy)) {
      mx = cx;
      my = cy;
    }
  }
  s.windowMouseX = mx;
  s.windowMouseY = my;

  int32_t device = FindMouseTouch();
  if (device >= 0) {
    g_TouchSlots[device].x = mx;
    g_TouchSlots[device].y = my;
    g_TouchSlots[device].state = kTouchMoved;
  } else if (g_TouchSlots[0].state == 0) {
    device = 0;
  }
  if (device >= 0) {
    MouseDevice& d = s.devices[device];
    d.x = mx;
    d.y = my;
    for (int32_t b = 0; b < kMouseButtons; ++b) {
      if (p.mousePressed[b]) d.pressed[b] = 1;
      if (p.mouseReleased[b]) d.released[b] = 1;
    }
  }

  for (int32_t i = 0; i < kInputDevices; ++i) {
    uint32_t state = p.pointerState[i];
    bool down = state & kPointerDown;
    bool changed = down != bool(p.pointerPrevious[i] & kPointerDown);
    MouseDevice& d = s.devices[i];
    if (down) {
      d.down[0] = 1;
      if (changed) d.pressed[0] = 1;
    } else {
      d.down[0] = 0;
      if (changed && !(state & kPointerMarker)) d.released[0] = 1;
    }
    p.pointerState[i] = state & ~kPointerMarker;
    p.pointerPrevious[i] = p.pointerState[i];
  }

  std::memset(p.keyPressed, 0, sizeof p.keyPressed);
  std::memset(p.keyReleased, 0, sizeof p.keyReleased);
  p.ClearMouseEdges();
}

void WindowInput_ResetState() {
  g_PendingInput = PendingInput{};
  for (TouchSlot& t : g_TouchSlots)
    t = TouchSlot{};
  s_system = WindowInputSystem{};
}
