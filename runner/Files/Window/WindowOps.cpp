// The main window's operations for the window built-ins. The shared runner block holds
// what a started runner inherits (styles, full screen, limits, saved windowed size);
// the rest is kept here. SDL places and sizes client areas directly, so positions need
// no frame arithmetic, and a style change keeps the client area where it is.
#include "Window/WindowOps.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "Base/RunnerOptions.h"
#include "Base/RunnerSettings.h"
#include "Base/SharedRunnerBlock.h"
#include "Debug/Console.h"
#include "Graphics/DisplayReset.h"
#include "Graphics/GLDevice.h"
#include "Graphics/GraphicsFrontEnd.h"
#include "IO/Input.h"
#include "Platform/MemoryManager.h"
#include "Window/MainWindow.h"
#include "platform/gl/GLContext.h"
#include "platform/window/Window.h"

namespace {

struct WindowOpsState {
  std::string caption;
  uint32_t colour = 0xFF000000u;
};
WindowOpsState s_ops;

SharedRunnerBlock& Block() { return *g_SharedRunnerBlock; }
WindowHandle Handle() { return Window_Handle(); }

// The client rectangle; false without a window.
bool ClientRect(int32_t* x, int32_t* y, int32_t* w, int32_t* h) {
  return PlatformGL_WindowRect(Handle(), x, y, w, h);
}

void MarkDisplayChange() { g_MainWindow.displayChangePending = true; }

bool PositionFixed() { return Block().fullscreenWanted || g_RunnerSettings.wallpaper; }

// A new style applied: the client area stays where it is; bordered, it takes size
// (width x height).
void ApplyStyle(int32_t style, int32_t width, int32_t height) {
  int32_t x = 0, y = 0, w = 0, h = 0;
  if (!ClientRect(&x, &y, &w, &h)) return;
  Window_Backend()->setBordered(Handle(), style == Block().borderedStyle);
  if (width > 0 && height > 0) w = width, h = height;
  MarkDisplayChange();
  PlatformGL_PlaceWindow(Handle(), x, y, w, h);
}

} // namespace

void Window_InitStyles(bool borderless) {
  SharedRunnerBlock& b = Block();
  b.borderedStyle = kWindowStyleBordered;
  b.borderlessStyle = kWindowStyleBorderless;
  b.currentStyle = borderless ? kWindowStyleBorderless : kWindowStyleBordered;
}

int32_t Window_GetClientWidth() {
  int32_t x, y, w = 0, h = 0;
  if (!ClientRect(&x, &y, &w, &h)) {
    DebugConsole->Output("GetClientRect failed (%d)\n", 0); // SDL gives no error number
    return 0;
  }
  return w;
}

int32_t Window_GetClientHeight() {
  int32_t x, y, w = 0, h = 0;
  return ClientRect(&x, &y, &w, &h) ? h : 0;
}

int32_t Window_GetX() {
  int32_t x = 0, y, w, h;
  return ClientRect(&x, &y, &w, &h) ? x : 0;
}

int32_t Window_GetY() {
  int32_t x, y = 0, w, h;
  return ClientRect(&x, &y, &w, &h) ? y : 0;
}

bool Window_GetFullscreen() { return Block().fullscreenWanted != 0; }
bool Window_GetShowBorder() { return Block().currentStyle == Block().borderedStyle; }
int32_t Window_GetCursor() { return g_MainWindow.cursorKind; }
const char* Window_GetCaption() { return s_ops.caption.c_str(); }
int32_t Window_GetColour() { return int32_t(s_ops.colour & 0xFFFFFF); }
int32_t Window_GetMouseX() { return g_InputState.devices[0].x; }
int32_t Window_GetMouseY() { return g_InputState.devices[0].y; }
int32_t Window_GetMouseDeltaX() { return g_InputState.mouseDeltaX; }
int32_t Window_GetMouseDeltaY() { return g_InputState.mouseDeltaY; }
bool Window_GetMouseLocked() { return g_InputState.mouseLocked; }
void Window_EnableBorderlessFullscreen(bool on) { Block().borderlessFullscreen = on ? 1 : 0; }
bool Window_GetBorderlessFullscreen() { return Block().borderlessFullscreen != 0; }

// 0 or less: no limit (the block's -1).
void Window_SetMinWidth(int32_t width) { Block().minClientWidth = width > 0 ? width : -1; }
void Window_SetMaxWidth(int32_t width) { Block().maxClientWidth = width > 0 ? width : -1; }
void Window_SetMinHeight(int32_t height) { Block().minClientHeight = height > 0 ? height : -1; }
void Window_SetMaxHeight(int32_t height) { Block().maxClientHeight = height > 0 ? height : -1; }

void Window_SetColour(uint32_t colour) { s_ops.colour = colour | 0xFF000000u; }

void Window_Minimise() { Window_Backend()->minimise(Handle(), true); }
void Window_Restore() { Window_Backend()->minimise(Handle(), false); }

void Window_SetCaptionText(const char* text) {
  s_ops.caption = text ? text : "";
  Window_Backend()->setTitle(Handle(), s_ops.caption.c_str());
}

int32_t Window_CursorForKind(int32_t kind) {
  switch (kind) {
  case 0:
  case -2: return kWindowCursorArrow;
  case -1:
  case -5: return kWindowCursorNone;
  case -3: return kWindowCursorCross;
  case -4: return kWindowCursorIBeam;
  case -6: return kWindowCursorSizeNESW;
  case -7: return kWindowCursorSizeNS;
  case -8: return kWindowCursorSizeNWSE;
  case -9: return kWindowCursorSizeWE;
  case -10: return kWindowCursorUpArrow;
  case -11: return kWindowCursorWait;
  case -12:
  case -21: return kWindowCursorHand;
  case -19: return kWindowCursorArrowWait;
  case -22: return kWindowCursorSizeAll;
  default: return kind <= -13 && kind >= -18 ? kWindowCursorNo : -1;
  }
}

void Window_SetCursor(int32_t kind) {
  g_MainWindow.cursorKind = kind;
  int32_t cursor = Window_CursorForKind(kind);
  if (cursor < 0) return;
  if (g_InputState.mouseLocked) cursor = kWindowCursorNone;
  if (g_RunnerOptions.showCursor) Window_Backend()->setCursor(cursor);
}

void Window_SetMouseLocked(bool locked) {
  if (g_InputState.mouseLocked == locked) return;
  IO_SetMouseLocked(locked);
  Window_SetCursor(g_MainWindow.cursorKind);
}

void Window_SetMousePosition(int32_t x, int32_t y) {
  if (!Block().hasFocus) return;
  Window_Backend()->warpMouse(Handle(), x, y);
}

void Window_SetFullscreen(bool on) {
  SharedRunnerBlock& b = Block();
  if ((b.fullscreenWanted != 0) == on) return;
  if (on) Graphics_GetDisplaySize(&b.savedClientWidth, &b.savedClientHeight);
  b.fullscreenWanted = on ? 1 : 0;
  if (!b.borderlessFullscreen) {
    MarkDisplayChange(); // the reset switches the swap chain
    return;
  }
  int32_t style = on ? b.borderlessStyle : b.currentStyle;
  // Leaving, a bordered window takes its size back around the saved windowed size.
  bool restoreSize = !on && style != b.borderlessStyle;
  ApplyStyle(style, restoreSize ? b.savedClientWidth : 0, restoreSize ? b.savedClientHeight : 0);
  MarkDisplayChange();
}

void Window_SetShowBorder(bool show) {
  SharedRunnerBlock& b = Block();
  int32_t wanted = show ? b.borderedStyle : b.borderlessStyle;
  if (wanted == b.currentStyle) return;
  b.currentStyle = wanted;
  if (b.fullscreenWanted) return; // taken up when full screen ends
  ApplyStyle(wanted, 0, 0);
}

void Window_SetPosition(int32_t x, int32_t y) {
  if (PositionFixed()) return;
  if (g_MainWindow.displayChangePending) {
    DisplayReset_SetPendingPosition(x, y);
    return;
  }
  int32_t cx = 0, cy = 0, w = 0, h = 0;
  if (ClientRect(&cx, &cy, &w, &h)) PlatformGL_PlaceWindow(Handle(), x, y, w, h);
}

void Window_SetSize(int32_t width, int32_t height) {
  if (width <= 0 || height <= 0) return;
  // No canvas larger than the device can hold as a texture.
  const GRDeviceState& device = GR_D3D_State();
  if (device.deviceExists && device.maxTextureSize > 0 &&
      (width > device.maxTextureSize || height > device.maxTextureSize))
    return;
  int32_t x = 0, y = 0, w = 0, h = 0;
  if (!ClientRect(&x, &y, &w, &h)) DebugConsole->Output("GetClientRect failed (%d)\n", 0);
  else if (w == width && h == height) return;
  g_MainWindow.sizeRequestPending = true;
  g_MainWindow.requestedCanvasWidth = width;
  g_MainWindow.requestedCanvasHeight = height;
  if (Block().fullscreenWanted) return;
  MarkDisplayChange();
  GR_D3D_SetPendingSize(width, height);
  DisplayReset_MarkSizeChange();
}

void Window_SetRectangle(int32_t x, int32_t y, int32_t width, int32_t height) {
  Window_SetPosition(x, y);
  Window_SetSize(width, height);
}

void Window_Centre() {
  if (PositionFixed()) return;
  int32_t x = 0, y = 0, w = 0, h = 0;
  if (!ClientRect(&x, &y, &w, &h)) return;
  DisplayRect monitor = Display_GetMonitorRect();
  PlatformGL_PlaceWindow(Handle(), monitor.left + (monitor.right - monitor.left - w) / 2,
                         monitor.top + (monitor.bottom - monitor.top - h) / 2, w, h);
  if (g_MainWindow.displayChangePending) DisplayReset_RequestCentre();
}

int32_t Window_GetVisibleRects(double x1, double y1, double x2, double y2, double** out) {
  *out = nullptr;
  constexpr int32_t kMaxDisplays = 16;
  PlatformRect displays[kMaxDisplays];
  int32_t count = Window_Backend()->displays(displays, kMaxDisplays);
  if (count <= 0) return 0;
  auto* records = static_cast<double*>(MEM_ALLOC(sizeof(double) * 8 * size_t(count)));
  std::fill(records, records + 8 * count, 0.0);
  for (int32_t i = 0; i < count; ++i) {
    const PlatformRect& d = displays[i];
    double* r = records + 8 * i;
    r[4] = d.left, r[5] = d.top, r[6] = d.right, r[7] = d.bottom;
    if (x2 > d.left && x1 < d.right && y2 > d.top && y1 < d.bottom) {
      r[0] = std::max(x1, double(d.left));
      r[1] = std::max(y1, double(d.top));
      r[2] = std::min(x2, double(d.right));
      r[3] = std::min(y2, double(d.bottom));
    }
  }
  *out = records;
  return count;
}

void Window_KeepOnScreen() {
  int32_t x = Window_GetX(), y = Window_GetY();
  int32_t w = Block().clientWidth, h = Block().clientHeight;
  double* records = nullptr;
  int32_t count = Window_GetVisibleRects(x, y, double(x) + w, double(y) + h, &records);
  if (count <= 0) return;
  int32_t nearest = 0;
  double best = -1;
  bool overlapping = false;
  for (int32_t i = 0; i < count && !overlapping; ++i) {
    const double* r = records + 8 * i;
    if (r[2] > r[0] && r[3] > r[1]) overlapping = true;
    // The distance between the rectangles (0 on each axis where they meet).
    double dx = std::max({r[4] - (double(x) + w), double(x) - r[6], 0.0});
    double dy = std::max({r[5] - (double(y) + h), double(y) - r[7], 0.0});
    double distance = dx * dx + dy * dy;
    if (best < 0 || distance < best) best = distance, nearest = i;
  }
  if (!overlapping) {
    const double* d = records + 8 * nearest;
    if (double(x) + w <= d[4]) x = int32_t(d[4]);
    else if (x >= d[6]) x = int32_t(d[6]) - w;
    if (double(y) + h <= d[5]) y = int32_t(d[5]);
    else if (y >= d[7]) y = int32_t(d[7]) - h;
    Window_SetPosition(x, y);
    Window_SetSize(w, h);
  }
  MEM_FREE(records);
}

void WindowOps_ResetState() { s_ops = WindowOpsState{}; }
