// OpenGL contexts on the runner's windows: a 3.3 core context made current on the
// calling thread, its swap and swap interval, and the drawable's size. The window must
// have been made with the OpenGL flag. Only this layer knows SDL; the GL functions
// themselves are called directly by the graphics device.
#pragma once

#include <cstdint>

#include "platform/window/MessageQueue.h"

struct PlatformGLContext;

// Null when no 3.3 core context can be made (the reason is in PlatformGL_LastError).
PlatformGLContext* PlatformGL_CreateContext(WindowHandle window);
void PlatformGL_DeleteContext(PlatformGLContext* context);
bool PlatformGL_MakeCurrent(WindowHandle window, PlatformGLContext* context);
void PlatformGL_Swap(WindowHandle window);
// 0 off, 1 on; false when the driver refuses it.
bool PlatformGL_SetSwapInterval(int32_t interval);
void PlatformGL_DrawableSize(WindowHandle window, int32_t* width, int32_t* height);
bool PlatformGL_WindowMinimised(WindowHandle window);
// Exclusive full screen (a mode of its own, not the desktop-sized window) on or off.
bool PlatformGL_SetFullscreen(WindowHandle window, bool on);
bool PlatformGL_IsFullscreen(WindowHandle window);
// The desktop size of the monitor the window is on.
void PlatformGL_DisplaySize(WindowHandle window, int32_t* width, int32_t* height);
// The window's client rectangle on the screen; false without a window.
bool PlatformGL_WindowRect(WindowHandle window, int32_t* x, int32_t* y, int32_t* width, int32_t* height);
// Moves the window's client area to (x, y) and gives it that size.
void PlatformGL_PlaceWindow(WindowHandle window, int32_t x, int32_t y, int32_t width, int32_t height);
// Shows the window (and raises it).
void PlatformGL_ShowWindow(WindowHandle window);
// The monitor the window is on (its index), its bounds, and its current refresh rate
// in Hz (0 when unknown); false when the monitor cannot be told.
bool PlatformGL_MonitorOf(WindowHandle window, int32_t* index, int32_t* x, int32_t* y, int32_t* width,
                          int32_t* height, int32_t* refreshHz);
const char* PlatformGL_LastError();
