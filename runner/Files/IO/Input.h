// The frame's input picture (InputState) that the keyboard, mouse and device
// built-ins read, and the getters and setters the built-in variables use. The window
// fills a pending copy between frames (IO/WindowInput.h); IO_Update latches it once a
// frame, so a frame sees one stable picture. Press and release edges last one frame.
// Main thread only.
#pragma once

#include <cstdint>

constexpr int32_t kInputDevices = 10;
constexpr int32_t kMouseButtons = 5;
constexpr int32_t kKeyCodes = 256;
// The keyboard string holds at most 1024 code points and its terminating zero.
constexpr int32_t kKeyboardStringCapacity = 1025;

struct MouseDevice {
  int32_t lastButton = 0;
  int32_t button = 0; // 0 none, 1 left, 2 right, 3 middle, 4 and 5 the side buttons
  int32_t x = 0, y = 0; // window pixels
  uint8_t down[kMouseButtons] = {};
  uint8_t pressed[kMouseButtons] = {};
  uint8_t released[kMouseButtons] = {};
  uint8_t wheelUp = 0, wheelDown = 0;
  float wheelX = 0.0f, wheelY = 0.0f;
};

struct InputState {
  int32_t lastKey = 0;
  int32_t currentKey = 0;
  int32_t lastChar = 0;
  int32_t keyboardString[kKeyboardStringCapacity] = {};
  int32_t keyboardStringLength = 0;
  uint8_t keyDown[kKeyCodes] = {};
  uint8_t keyPressed[kKeyCodes] = {};
  uint8_t keyReleased[kKeyCodes] = {};
  MouseDevice devices[kInputDevices];
  int32_t windowMouseX = 0, windowMouseY = 0;
  // Some key was pressed, released or held: only a played-back recording sets these;
  // the keyboard events read them and every keyboard clear resets them.
  uint8_t anyKeyPressed = 0, anyKeyReleased = 0, anyKeyHeld = 0;
  // The mouse lock: while locked the cursor goes back to the client centre each frame,
  // and the first lockDelay frames after a change report no movement.
  bool mouseLocked = false;
  int32_t lockDelay = 0;
  int32_t mouseDeltaX = 0, mouseDeltaY = 0;
  int32_t previousMouseX = 0, previousMouseY = 0;
};

extern InputState g_InputState;

// At start-up, once the window exists: all input cleared, the key map the identity.
void IO_Init();
// Once a frame: clears the last frame's edges, latches the window's input, then the
// mouse movement of the frame (a locked cursor goes back to the client centre).
void IO_Update();
// At exit (the keys a script still holds are released by the window's keyboard).
void IO_Shutdown();
// Clears all input: keys, characters, the keyboard string, every device's buttons.
void IO_Clear();
// Clears the keys, characters and any-key flags, in the frame and the pending state;
// the keyboard string stays.
void IO_ClearKeyboard();
// Clears one key's down, pressed and released flags on both sides.
void IO_ClearKey(int32_t key);
// Clears one button of a device; the press it ends gives no released edge, and the
// button stays up until pressed again.
void IO_ClearMouseButton(int32_t button, int32_t device);
// Clears one device's buttons and edges (device 0 also the pending mouse state).
void IO_ClearMouseDevice(int32_t device);

// The key map (identity at start); codes above 255 come back as they are.
int32_t IO_KeyMap(int32_t key);
void IO_SetKeyMap(int32_t key, int32_t mapped); // keys 0-255 only

// Frame-side queries; a key outside 0-255, a button outside 1-5 or a device outside
// 0-9 reads false (or 0).
bool IO_KeyDown(int32_t key);
bool IO_KeyPressed(int32_t key);
bool IO_KeyReleased(int32_t key);
bool IO_MouseButtonDown(int32_t button, int32_t device);
bool IO_MouseButtonPressed(int32_t button, int32_t device);
bool IO_MouseButtonReleased(int32_t button, int32_t device);
bool IO_WheelUp(int32_t device);
bool IO_WheelDown(int32_t device);
float IO_WheelDeltaX(int32_t device);
float IO_WheelDeltaY(int32_t device);
// A device's last position in window client pixels (0 for other devices).
int32_t IO_DeviceRawX(int32_t device);
int32_t IO_DeviceRawY(int32_t device);

// The mouse lock; a change holds the movement at 0 for the next 10 frames.
void IO_SetMouseLocked(bool locked);
// Where a locked cursor is put back (the window installs it; null: nowhere).
void IO_SetCursorMover(void (*moveTo)(int32_t x, int32_t y));

int32_t IO_GetMouseButton(int32_t device);
int32_t IO_GetMouseLastButton(int32_t device);
// Store only buttons 1 to 5; other devices than 0-9 are ignored.
void IO_SetMouseButton(int32_t device, int32_t button);
void IO_SetMouseLastButton(int32_t device, int32_t button);
int32_t IO_GetKey();
void IO_SetKey(int32_t key); // 256 or more keeps the old key
int32_t IO_GetLastKey();
void IO_SetLastKey(int32_t key); // also the pending last key; clears the pending current key
int32_t IO_GetLastChar();
// Takes the low byte as a signed character, on both sides.
void IO_SetLastChar(int32_t character);
// The last character as UTF-8 (at most 4 bytes and a zero) into out[5].
void IO_GetLastCharUtf8(char out[5]);
// The keyboard string as UTF-8, in nursery memory (valid until the next frame).
const char* IO_GetKeyboardString();
// Decodes at most 1024 code points of the UTF-8 text (null: empty), reading no byte
// past its terminating zero; replaces the pending copy too.
void IO_SetKeyboardString(const char* utf8);

void Input_ResetState();
