// The frame's input state and its accessors. The keyboard string is kept as code
// points (at most 1024 and a zero); its UTF-8 form is made on reading.
#include "IO/Input.h"

#include <cstring>

#include "Code/RValue.h"
#include "IO/Display.h"
#include "IO/WindowInput.h"
#include "Support/Utf8.h"

InputState g_InputState;

namespace {

int32_t s_keyMap[kKeyCodes];
bool s_keyMapReady = false;
void (*s_moveCursor)(int32_t x, int32_t y) = nullptr;
// Frames a locked mouse reports no movement after the lock changes.
constexpr int32_t kMouseLockDelay = 10;

void EnsureKeyMap() {
  if (s_keyMapReady) return;
  for (int32_t i = 0; i < kKeyCodes; ++i)
    s_keyMap[i] = i;
  s_keyMapReady = true;
}

// Tested as unsigned, so negative numbers are out of range too.
bool ValidDevice(int32_t device) { return uint32_t(device) < uint32_t(kInputDevices); }
bool ValidKey(int32_t key) { return uint32_t(key) < uint32_t(kKeyCodes); }
bool ValidButton(int32_t button) { return uint32_t(button - 1) < uint32_t(kMouseButtons); }

template <uint8_t (MouseDevice::*Flags)[kMouseButtons]> bool ButtonFlag(int32_t button, int32_t device) {
  return ValidDevice(device) && ValidButton(button) && (g_InputState.devices[device].*Flags)[button - 1] != 0;
}
bool KeyFlag(const uint8_t* flags, int32_t key) { return ValidKey(key) && flags[key] != 0; }

// Locked: the offset from the client centre (none while the lock settles), and the
// cursor goes back to the centre. Unlocked: the movement since the last frame.
void UpdateMouseDelta() {
  InputState& s = g_InputState;
  if (s.mouseLocked) {
    int32_t cx = g_Display.clientWidth / 2, cy = g_Display.clientHeight / 2;
    if (s.lockDelay > 0) {
      --s.lockDelay;
      s.mouseDeltaX = s.mouseDeltaY = 0;
    } else {
      s.mouseDeltaX = s.windowMouseX - cx;
      s.mouseDeltaY = s.windowMouseY - cy;
    }
    if (s_moveCursor) s_moveCursor(cx, cy);
  } else {
    s.mouseDeltaX = s.windowMouseX - s.previousMouseX;
    s.mouseDeltaY = s.windowMouseY - s.previousMouseY;
  }
  s.previousMouseX = s.windowMouseX;
  s.previousMouseY = s.windowMouseY;
}

void ClearFrameEdges() {
  std::memset(g_InputState.keyPressed, 0, sizeof g_InputState.keyPressed);
  std::memset(g_InputState.keyReleased, 0, sizeof g_InputState.keyReleased);
  for (MouseDevice& d : g_InputState.devices) {
    std::memset(d.pressed, 0, sizeof d.pressed);
    std::memset(d.released, 0, sizeof d.released);
    d.wheelUp = d.wheelDown = 0;
    d.wheelX = d.wheelY = 0.0f;
  }
}

// A code point past Unicode (a 4-byte lead up to 0xF7 decodes to one) goes out as
// U+FFFD, so the text read back is always valid UTF-8.
int32_t EncodeCodePoint(uint32_t code, char* out) { return Utf8_Encode(code > 0x10FFFF ? 0xFFFD : code, out); }

// Decodes one code point at *text, never reading past end or a zero byte; advances
// *text. Malformed bytes give 0xFFFD.
uint32_t DecodeCodePoint(const char** text, const char* end) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(*text);
  const unsigned char* e = reinterpret_cast<const unsigned char*>(end);
  uint32_t lead = *p++;
  int32_t extra = lead < 0x80 ? 0 : lead >= 0xF0 && lead < 0xF8 ? 3 : lead >= 0xE0 && lead < 0xF0 ? 2
                                 : lead >= 0xC0 && lead < 0xE0   ? 1
                                                                 : -1;
  uint32_t code = extra < 0 ? 0xFFFD : lead & (0x7Fu >> extra);
  for (int32_t i = 0; i < extra; ++i) {
    // A continuation byte is never a zero, so a cut-short sequence stops at the end.
    if (p >= e || (*p & 0xC0) != 0x80) {
      code = 0xFFFD;
      break;
    }
    code = (code << 6) | (*p++ & 0x3F);
  }
  *text = reinterpret_cast<const char*>(p);
  return code;
}

} // namespace

void IO_Init() {
  IO_Clear();
  s_keyMapReady = false;
  EnsureKeyMap();
}

void IO_Update() {
  ClearFrameEdges();
  IO_LatchWindowInput();
  UpdateMouseDelta();
}

void IO_Shutdown() { s_moveCursor = nullptr; }

void IO_SetMouseLocked(bool locked) {
  if (g_InputState.mouseLocked != locked) g_InputState.lockDelay = kMouseLockDelay;
  g_InputState.mouseLocked = locked;
}
void IO_SetCursorMover(void (*moveTo)(int32_t x, int32_t y)) { s_moveCursor = moveTo; }

void IO_ClearKeyboard() {
  InputState& s = g_InputState;
  PendingInput& p = g_PendingInput;
  s.lastKey = s.currentKey = s.lastChar = 0;
  s.anyKeyPressed = s.anyKeyReleased = s.anyKeyHeld = 0;
  std::memset(s.keyDown, 0, sizeof s.keyDown);
  std::memset(s.keyPressed, 0, sizeof s.keyPressed);
  std::memset(s.keyReleased, 0, sizeof s.keyReleased);
  p.lastKey = p.currentKey = p.keyBefore = p.lastChar = 0;
  std::memset(p.keyDown, 0, sizeof p.keyDown);
  std::memset(p.keyPressed, 0, sizeof p.keyPressed);
  std::memset(p.keyReleased, 0, sizeof p.keyReleased);
}

void IO_ClearKey(int32_t key) {
  if (!ValidKey(key)) return;
  InputState& s = g_InputState;
  PendingInput& p = g_PendingInput;
  s.keyDown[key] = s.keyPressed[key] = s.keyReleased[key] = 0;
  p.keyDown[key] = p.keyPressed[key] = p.keyReleased[key] = 0;
}

void IO_ClearMouseButton(int32_t button, int32_t device) {
  if (!ValidDevice(device) || !ValidButton(button)) return;
  MouseDevice& d = g_InputState.devices[device];
  d.down[button - 1] = d.pressed[button - 1] = d.released[button - 1] = 0;
  if (device == 0) {
    PendingInput& p = g_PendingInput;
    p.mouseDown[button - 1] = p.mousePressed[button - 1] = p.mouseReleased[button - 1] = 0;
  }
  uint32_t& bits = g_PendingInput.pointerState[device];
  bits = (bits & ~(1u << (button - 1))) | kPointerMarker;
}

void IO_ClearMouseDevice(int32_t device) {
  if (!ValidDevice(device)) return;
  MouseDevice& d = g_InputState.devices[device];
  int32_t x = d.x, y = d.y;
  d = MouseDevice{};
  d.x = x;
  d.y = y;
  g_PendingInput.pointerState[device] = 0;
  if (device != 0) return;
  PendingInput& p = g_PendingInput;
  p.mouseLastButton = p.mouseButton = 0;
  std::memset(p.mouseDown, 0, sizeof p.mouseDown);
  p.ClearMouseEdges();
}

void IO_Clear() {
  IO_ClearKeyboard();
  g_InputState.keyboardString[0] = 0;
  g_InputState.keyboardStringLength = 0;
  g_PendingInput.text[0] = 0;
  g_PendingInput.textLength = 0;
  for (int32_t i = 0; i < kInputDevices; ++i)
    IO_ClearMouseDevice(i);
}

int32_t IO_KeyMap(int32_t key) {
  EnsureKeyMap();
  return ValidKey(key) ? s_keyMap[key] : key;
}
void IO_SetKeyMap(int32_t key, int32_t mapped) {
  EnsureKeyMap();
  if (ValidKey(key)) s_keyMap[key] = mapped;
}

bool IO_KeyDown(int32_t key) { return KeyFlag(g_InputState.keyDown, key); }
bool IO_KeyPressed(int32_t key) { return KeyFlag(g_InputState.keyPressed, key); }
bool IO_KeyReleased(int32_t key) { return KeyFlag(g_InputState.keyReleased, key); }
bool IO_MouseButtonDown(int32_t button, int32_t device) { return ButtonFlag<&MouseDevice::down>(button, device); }
bool IO_MouseButtonPressed(int32_t button, int32_t device) {
  return ButtonFlag<&MouseDevice::pressed>(button, device);
}
bool IO_MouseButtonReleased(int32_t button, int32_t device) {
  return ButtonFlag<&MouseDevice::released>(button, device);
}
bool IO_WheelUp(int32_t device) { return ValidDevice(device) && g_InputState.devices[device].wheelUp != 0; }
bool IO_WheelDown(int32_t device) { return ValidDevice(device) && g_InputState.devices[device].wheelDown != 0; }
float IO_WheelDeltaX(int32_t device) { return ValidDevice(device) ? g_InputState.devices[device].wheelX : 0.0f; }
float IO_WheelDeltaY(int32_t device) { return ValidDevice(device) ? g_InputState.devices[device].wheelY : 0.0f; }
int32_t IO_DeviceRawX(int32_t device) { return ValidDevice(device) ? g_InputState.devices[device].x : 0; }
int32_t IO_DeviceRawY(int32_t device) { return ValidDevice(device) ? g_InputState.devices[device].y : 0; }

int32_t IO_GetMouseButton(int32_t device) { return ValidDevice(device) ? g_InputState.devices[device].button : 0; }
int32_t IO_GetMouseLastButton(int32_t device) {
  return ValidDevice(device) ? g_InputState.devices[device].lastButton : 0;
}
void IO_SetMouseButton(int32_t device, int32_t button) {
  if (ValidDevice(device) && ValidButton(button)) g_InputState.devices[device].button = button;
}
void IO_SetMouseLastButton(int32_t device, int32_t button) {
  if (ValidDevice(device) && ValidButton(button)) g_InputState.devices[device].lastButton = button;
}

int32_t IO_GetKey() { return g_InputState.currentKey; }
void IO_SetKey(int32_t key) {
  if (ValidKey(key)) g_InputState.currentKey = key;
}
int32_t IO_GetLastKey() { return g_InputState.lastKey; }
void IO_SetLastKey(int32_t key) {
  g_InputState.lastKey = key;
  g_PendingInput.lastKey = key;
  g_PendingInput.currentKey = 0;
}
int32_t IO_GetLastChar() { return g_InputState.lastChar; }
void IO_SetLastChar(int32_t character) {
  character = int32_t(int8_t(uint8_t(character)));
  g_InputState.lastChar = character;
  g_PendingInput.lastChar = character;
}

void IO_GetLastCharUtf8(char out[5]) {
  int32_t n = g_InputState.lastChar > 0 ? EncodeCodePoint(uint32_t(g_InputState.lastChar), out) : 0;
  out[n] = 0;
}

const char* IO_GetKeyboardString() {
  int32_t length = g_InputState.keyboardStringLength;
  char* text = static_cast<char*>(Nursery_Alloc(uint64_t(length) * 4 + 1));
  int32_t at = 0;
  for (int32_t i = 0; i < length && g_InputState.keyboardString[i] != 0; ++i)
    at += EncodeCodePoint(uint32_t(g_InputState.keyboardString[i]), text + at);
  text[at] = 0;
  return text;
}

void IO_SetKeyboardString(const char* utf8) {
  InputState& s = g_InputState;
  int32_t length = 0;
  if (utf8) {
    const char* end = utf8 + std::strlen(utf8);
    while (utf8 < end && length < kKeyboardStringCapacity - 1)
      s.keyboardString[length++] = int32_t(DecodeCodePoint(&utf8, end));
  }
  s.keyboardString[length] = 0;
  s.keyboardStringLength = length;
  std::memcpy(g_PendingInput.text, s.keyboardString, sizeof s.keyboardString);
  g_PendingInput.textLength = length;
}

void Input_ResetState() {
  g_InputState = InputState{};
  s_keyMapReady = false;
  s_moveCursor = nullptr;
  WindowInput_ResetState();
}
