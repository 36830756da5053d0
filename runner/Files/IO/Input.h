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
};

extern InputState g_InputState;

// Once a frame: clears the last frame's edges, then latches the window's input.
void IO_Update();
// Clears all input: keys, characters, the keyboard string, every device's buttons.
void IO_Clear();
// Clears the keys and characters, in the frame and the pending state.
void IO_ClearKeyboard();
// Clears one device's buttons and edges (device 0 also the pending mouse state).
void IO_ClearMouseDevice(int32_t device);

// The key map (identity at start); codes above 255 come back as they are.
int32_t IO_KeyMap(int32_t key);
bool IO_KeyDown(int32_t key);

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
void IO_SetLastChar(int32_t character); // also the pending one
// The last character as UTF-8 (at most 4 bytes and a zero) into out[5].
void IO_GetLastCharUtf8(char out[5]);
// The keyboard string as UTF-8, in nursery memory (valid until the next frame).
const char* IO_GetKeyboardString();
// Decodes at most 1024 code points of the UTF-8 text (null: empty), reading no byte
// past its terminating zero; replaces the pending copy too.
void IO_SetKeyboardString(const char* utf8);

// The mouse position of a device in room coordinates. Until views map the window to
// the room, window pixels are room pixels.
float IO_DeviceMouseX(int32_t device);
float IO_DeviceMouseY(int32_t device);

// Appends the UTF-8 of a code point to out (at most 4 bytes); returns the bytes written.
int32_t Utf8_Encode(uint32_t code, char* out);
// Decodes one code point at *text, never reading past end or a zero byte; advances
// *text. Malformed bytes give 0xFFFD.
uint32_t Utf8_Decode(const char** text, const char* end);

void Input_ResetState();
