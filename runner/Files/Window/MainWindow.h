// The runner's one main window: made at start-up at the game's size (fitted to the
// screen), titled with the game's display name, and its window procedure, which turns
// the window's messages into focus, sizing, close and the pending input of
// IO/WindowInput.h. The system window comes from a backend (SDL, or the null one of a
// headless run). Main thread only.
#pragma once

#include <cstdint>

#include "platform/window/Window.h"

// The client size that fits the screen: narrower screens scale the width down (and,
// keeping the aspect, the height); a screen too low for the height and the caption
// allowance cuts the height (and, keeping the aspect, the width by the same ratio).
void Window_FitToScreen(int32_t screenWidth, int32_t screenHeight, int32_t captionAllowance, bool keepAspect,
                        int32_t* width, int32_t* height);

// Makes the main window for the requested client size with the game header's styles;
// false (logged "Failed to create mainwindow\n") when none could be made, and the
// start-up goes on without one.
bool Window_Create(int32_t width, int32_t height);
void Window_Destroy();
WindowHandle Window_Handle();
// The backend windows come from (null: SDL, or the null backend in a headless run).
void Window_SetBackend(const WindowBackend* backend);
const WindowBackend* Window_Backend();
// Whether the window carries an OpenGL context (on unless a test turns it off: the
// dummy video driver has no OpenGL).
void Window_SetOpenGL(bool on);

struct MainWindowState {
  WindowHandle handle = nullptr;
  int32_t clientWidth = 0, clientHeight = 0; // as created
  int32_t x = 0, y = 0;
  bool hasFocus = true;
  int32_t captureCount = 0;
  bool sizing = false;
  int32_t cursorKind = -1; // 0 the arrow, -1 no cursor
  // A size notification asks the graphics to follow the client area (-1, -1 when
  // minimised) at the next frame.
  bool displayChangePending = false;
  int32_t requestedCanvasWidth = 0, requestedCanvasHeight = 0;
  bool sizeRequestPending = false; // a script asked for a size: notifications wait
};
extern MainWindowState g_MainWindow;

int64_t MainWindow_Procedure(WindowHandle window, uint32_t message, uint64_t wParam, int64_t lParam);

void MainWindow_ResetState();
