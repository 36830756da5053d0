// The system window behind the runner's main window: a backend interface with an SDL
// backend and a null one (headless runs and machines without a display). The runner
// decides sizes and styles; a backend only makes and queries the window.
#pragma once

#include <cstdint>

#include "platform/window/MessageQueue.h"

struct PlatformWindowDesc {
  const char* title = "";
  int32_t x = 0, y = 0; // top-left of the client area on the screen
  int32_t width = 0, height = 0;
  bool borderless = false;
  bool resizable = false;
  bool fullscreen = false;
  bool opengl = false; // the window will carry an OpenGL context
};

// The runner's cursor table.
enum WindowCursor : int32_t {
  kWindowCursorArrow = 0,
  kWindowCursorNone = 1,
  kWindowCursorCross = 2,
  kWindowCursorIBeam = 3,
  kWindowCursorSizeNESW = 4,
  kWindowCursorSizeNS = 5,
  kWindowCursorSizeNWSE = 6,
  kWindowCursorSizeWE = 7,
  kWindowCursorUpArrow = 8,
  kWindowCursorWait = 9,
  kWindowCursorHand = 10,
  kWindowCursorNo = 11,
  kWindowCursorArrowWait = 12,
  kWindowCursorHelp = 13,
  kWindowCursorSizeAll = 14,
  kWindowCursorCount = 15,
};

struct PlatformRect {
  int32_t left, top, right, bottom;
};

struct WindowBackend {
  const char* name;
  // The screen's size; false when there is no screen.
  bool (*screenSize)(int32_t* width, int32_t* height);
  // The caption height plus twice the sizing-frame height of a bordered window.
  int32_t (*captionAllowance)();
  // Null when the window could not be made.
  WindowHandle (*create)(const PlatformWindowDesc& desc);
  void (*destroy)(WindowHandle window);
  void (*setTitle)(WindowHandle window, const char* title);
  // Takes or releases the mouse capture (buttons held outside the window).
  void (*capture)(bool on);
  // Whether the system reports a key (virtual key code) down right now.
  bool (*keyDown)(int32_t virtualKey);
  // The cursor in the window's client pixels; false unless the window has focus.
  bool (*cursorInClient)(WindowHandle window, int32_t* x, int32_t* y);
  // The last error text of the backend ("" when none).
  const char* (*lastError)();
  // Lets go of what the backend started for its windows (after the last one went).
  void (*release)();
  // Num Lock's toggle state, and setting it.
  bool (*numLockOn)();
  void (*setNumLock)(bool on);
  // Places the input method's composition window at a client point.
  void (*textInputAt)(WindowHandle window, int32_t x, int32_t y);
  // The main display's dots per inch; false when the system cannot tell.
  bool (*displayDpi)(float* x, float* y);
  // The system cursor of the runner's cursor table (kWindowCursor...); kWindowCursorNone
  // hides the cursor. A cursor the system lacks leaves the arrow.
  void (*setCursor)(int32_t cursor);
  // Moves the system cursor to a client point of the window.
  void (*warpMouse)(WindowHandle window, int32_t x, int32_t y);
  // The window's decoration on or off.
  void (*setBordered)(WindowHandle window, bool bordered);
  // Minimises the window, or restores it.
  void (*minimise)(WindowHandle window, bool minimised);
  // The attached displays' desktop rectangles, at most max of them; the count.
  int32_t (*displays)(PlatformRect* out, int32_t max);
};

const WindowBackend* Window_SdlBackend();
const WindowBackend* Window_NullBackend();
