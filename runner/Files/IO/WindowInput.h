// What the window collects between frames: keys, characters, mouse buttons, the
// wheel and touch pointers go into a pending state; IO_LatchWindowInput copies it into
// the frame's InputState once a frame, turns press and release into edges, emulates a
// touch with the left button, and clears the pending edges. Main thread only.
#pragma once

#include <cstdint>

#include "IO/Input.h"

constexpr int32_t kTouchSlots = 128;
// A slot's state: in use with bit 31; just went down, moved; 0 free.
constexpr uint32_t kTouchDown = 0x80000003u;
constexpr uint32_t kTouchMoved = 0x80000002u;
constexpr uint32_t kTouchInUse = 0x80000000u;
// Device pointer state bits.
constexpr uint32_t kPointerDown = 1u;
constexpr uint32_t kPointerMarker = 1u << 29; // suppresses the release edge once

struct TouchSlot {
  uint32_t state = 0;
  int32_t x = 0, y = 0;
  // The system's pointer id. Ids are 64-bit and arbitrary: slots are found by id,
  // never indexed with one.
  int64_t pointerId = -1;
  // The left button's emulated touch (the system's pointer ids may well include 0).
  bool mouse = false;
};

struct PendingInput {
  int32_t lastKey = 0;
  int32_t currentKey = 0;
  int32_t keyBefore = 0;
  int32_t lastChar = 0;
  int32_t text[kKeyboardStringCapacity] = {};
  int32_t textLength = 0;
  uint8_t keyDown[kKeyCodes] = {};
  uint8_t keyPressed[kKeyCodes] = {};
  uint8_t keyReleased[kKeyCodes] = {};
  int32_t mouseLastButton = 0, mouseButton = 0;
  uint8_t mouseDown[kMouseButtons] = {};
  uint8_t mousePressed[kMouseButtons] = {};
  uint8_t mouseReleased[kMouseButtons] = {};
  uint8_t wheelUp = 0, wheelDown = 0;
  float wheelX = 0.0f, wheelY = 0.0f;
  int32_t lastMouseX = 0, lastMouseY = 0;
  uint32_t pointerState[kInputDevices] = {};
  uint32_t pointerPrevious[kInputDevices] = {};
  bool resync = true; // the first latch loads the pending state from the frame state

  // The press and release edges and the wheel of device 0 (what a latch consumes).
  void ClearMouseEdges();
};

extern PendingInput g_PendingInput;
extern TouchSlot g_TouchSlots[kTouchSlots];

void IO_WindowKeyDown(int32_t virtualKey, bool repeat);
void IO_WindowKeyUp(int32_t virtualKey);
void IO_WindowChar(int32_t code);
void IO_WindowMouseDown(int32_t button, int32_t x, int32_t y);
void IO_WindowMouseUp(int32_t button, int32_t x, int32_t y);
void IO_WindowWheelUp();
void IO_WindowWheelDown();
// Touch pointers: down takes the first free slot (none: ignored); move and up find
// the slot of the id. False when nothing took the pointer.
bool IO_WindowPointerDown(int64_t pointerId, int32_t x, int32_t y);
bool IO_WindowPointerMove(int64_t pointerId, int32_t x, int32_t y);
bool IO_WindowPointerUp(int64_t pointerId, int32_t x, int32_t y);
// Focus lost: every slot that is down is released.
void IO_WindowReleaseTouches();
// The once-a-frame latch (called by IO_Update).
void IO_LatchWindowInput();

// What the latch asks of the platform: whether a key is down by the system's own
// state, and the cursor in client pixels when the window is the foreground window.
struct WindowInputSystem {
  bool (*keyDown)(int32_t virtualKey) = nullptr;
  bool (*cursorInClient)(int32_t* x, int32_t* y) = nullptr; // false: not foreground
};
void WindowInput_SetSystem(const WindowInputSystem& system);

void WindowInput_ResetState();
