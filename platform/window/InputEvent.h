// What the system reports about windows and input, in a form of our own, and its
// translation into window messages. The event source fills InputEvents; the
// translation alone decides the message ids, key codes and parameter bits, so it is
// tested without a system behind it.
#pragma once

#include <cstdint>

#include "platform/window/MessageQueue.h"

enum class InputEventKind : uint8_t {
  None,
  KeyDown,
  KeyUp,
  Text,
  MouseMove,
  MouseDown,
  MouseUp,
  MouseWheel,
  FocusGained,
  FocusLost,
  Resized,
  Minimized,
  Maximized,
  Restored,
  CloseRequested, // the window's close box (or the system's close command)
  Quit,           // the process was asked to end (a signal); no window
  DeviceChanged,  // an input device arrived or left
  FingerDown,     // touch pointers: pointerId, client x and y
  FingerMove,
  FingerUp,
};

// Modifier keys and lock states held at the time of the event.
constexpr uint32_t kInputModShift = 1;
constexpr uint32_t kInputModCtrl = 2;
constexpr uint32_t kInputModAlt = 4;
constexpr uint32_t kInputModNumLock = 8;

// Mouse buttons in the runner's numbering, and the bit of each in buttonsHeld.
constexpr int32_t kInputButtonLeft = 1;
constexpr int32_t kInputButtonRight = 2;
constexpr int32_t kInputButtonMiddle = 3;
constexpr int32_t kInputButtonX1 = 4;
constexpr int32_t kInputButtonX2 = 5;
constexpr uint32_t InputButtonBit(int32_t button) { return 1u << (button - 1); }

struct InputEvent {
  InputEventKind kind = InputEventKind::None;
  WindowHandle window = nullptr;
  int32_t scancode = 0;     // keys: USB HID keyboard usage id (4 = A, 224 = left Ctrl)
  bool repeat = false;      // keys: an auto-repeat of a key already down
  uint32_t modifiers = 0;   // kInputMod* bits
  int32_t x = 0, y = 0;     // mouse: client position; Resized/Maximized/Restored: client size
  int32_t button = 0;       // MouseDown/MouseUp: kInputButton*
  uint32_t buttonsHeld = 0; // mouse: buttons down after the event (InputButtonBit)
  int32_t wheelDelta = 0;   // MouseWheel: WHEEL_DELTA per notch, positive away from the user
  char text[32] = {};       // Text: UTF-8, zero-terminated
  int64_t pointerId = 0;    // Finger*: the system's 64-bit finger id
};

// The most messages one event becomes (a text event gives one per character).
constexpr int kInputEventMaxMessages = 32;

// Translates one event into its window messages, in the order the window expects
// them; returns how many were written (0 for events the runner has no message for).
int Input_TranslateEvent(const InputEvent& event, WindowMessage* out);
// The virtual key of a HID keyboard usage (0 when none), and whether the key sets the
// extended-key bit. Keypad keys give their navigation keys while Num Lock is off.
int32_t Input_VirtualKeyFromScancode(int32_t scancode, bool numLock, bool* extended);
