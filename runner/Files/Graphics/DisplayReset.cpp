// The display reset. Full-screen state comes from the shared runner block (wanted,
// exclusive active, borderless); the pending size is the device's requested size. SDL
// sizes client areas directly, so a client rectangle needs no adjusting for styles.
#include "Graphics/DisplayReset.h"

#include <cstdarg>
#include <cstdio>

#include "Base/SharedRunnerBlock.h"
#include "Debug/Console.h"
#include "Graphics/GLDevice.h"
#include "Graphics/GLTexture.h"
#include "Graphics/GraphicsFrontEnd.h"
#include "Graphics/Present.h"
#include "Graphics/Transforms.h"
#include "platform/gl/GLContext.h"
#include "platform/window/Window.h"

namespace {

struct ResetRequests {
  int32_t windowedWidth = 640, windowedHeight = 480;
  int32_t pendingX = -1, pendingY = -1;
  bool centre = false;
  bool sizeChange = false;
};
ResetRequests s_requests;

void Trace(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Trace(const char* format, ...) {
  if (!GR_D3D_State().debugActivation) return;
  char line[512];
  va_list args;
  va_start(args, format);
  vsnprintf(line, sizeof line, format, args);
  va_end(args);
  DebugConsole->Output("%s", line);
}

bool HasPendingSize() { return GR_D3D_State().requestedWidth != -1; }

// A client rectangle of that size centred on the monitor (truncating toward zero).
void CentreOnMonitor(int32_t width, int32_t height, int32_t* left, int32_t* top) {
  DisplayRect monitor = Display_GetMonitorRect();
  *left = monitor.left + (monitor.right - monitor.left - width + 1) / 2;
  *top = monitor.top + (monitor.bottom - monitor.top - height + 1) / 2;
}

} // namespace

DisplayRect Display_GetMonitorRect() {
  int32_t index = 0, x = 0, y = 0, w = 0, h = 0, hz = 0;
  if (PlatformGL_MonitorOf(GR_D3D_Window(), &index, &x, &y, &w, &h, &hz)) return {x, y, x + w, y + h};
  int32_t sw = 0, sh = 0;
  Window_SdlBackend()->screenSize(&sw, &sh);
  return {0, 0, sw, sh};
}

void Display_GetMonitorSize(int32_t* width, int32_t* height) {
  DisplayRect r = Display_GetMonitorRect();
  *width = r.right - r.left;
  *height = r.bottom - r.top;
}

void GraphicsResetM() {
  SharedRunnerBlock& block = *g_SharedRunnerBlock;
  const GRDeviceState& device = GR_D3D_State();
  WindowHandle window = GR_D3D_Window();
  Trace("GraphicsResetM called with %d %d\n", device.requestedWidth, device.requestedHeight);
  Present_ResetVBlankTiming();
  bool full = block.fullscreenWanted != 0;
  bool transition;
  if (!full && block.savedClientWidth != -1) {
    if (!HasPendingSize()) GR_D3D_SetPendingSize(block.savedClientWidth, block.savedClientHeight);
    block.savedClientWidth = block.savedClientHeight = -1;
    transition = true;
  } else {
    transition = block.exclusiveFullscreen != 0;
  }
  bool keepFull = full && transition;
  int32_t pendingW = device.requestedWidth, pendingH = device.requestedHeight;
  bool pending = HasPendingSize();
  int32_t width = device.windowWidth, height = device.windowHeight;
  bool same = !pending || keepFull || (pendingW == width && pendingH == height);

  if (full && !keepFull) {
    Present_ShowWindow();
    Display_GetMonitorSize(&width, &height);
    block.clientWidth = width;
    block.clientHeight = height;
    Trace("GraphicsResetM setting width to %d height to %d\n", width, height);
    if (block.borderlessFullscreen) s_requests.centre = true;
  }
  if (pending && !keepFull && !full) {
    width = pendingW, height = pendingH;
    Trace("GraphicsResetM(2) setting width to %d height to %d\n", width, height);
  }
  int32_t left = 0, top = 0;
  if (full) {
    if (pending && !keepFull) s_requests.windowedWidth = pendingW, s_requests.windowedHeight = pendingH;
    if (s_requests.centre) {
      DebugConsole->Output("Resizing fullscreen window...");
      CentreOnMonitor(width, height, &left, &top);
      PlatformGL_PlaceWindow(window, left, top, width, height);
      Trace("GraphicsResetM3 setting windowrect to %d %d %d %d pos to %d %d\n", left, top, left + width, top + height,
            left, top);
    }
    GR_D3D_CreateSwapChain(window, width, height, device.screenFlags);
  } else {
    if (pending) s_requests.windowedWidth = pendingW, s_requests.windowedHeight = pendingH;
    if (!same) {
      block.clientWidth = width = s_requests.windowedWidth;
      block.clientHeight = height = s_requests.windowedHeight;
      Trace("GraphicsResetM(3) setting width to %d height to %d\n", width, height);
    }
    GR_D3D_CreateSwapChain(window, width, height, device.screenFlags);
    bool positioned = s_requests.pendingX != -1 || s_requests.pendingY != -1;
    int32_t w = block.clientWidth, h = block.clientHeight;
    if (s_requests.centre) {
      DebugConsole->Output("Resizing window...");
      CentreOnMonitor(width, height, &left, &top);
      w = width, h = height;
      if (positioned) left = s_requests.pendingX, top = s_requests.pendingY;
      Trace("GraphicsResetM2 setting windowrect to %d %d %d %d pos to %d %d\n", left, top, left + w, top + h, left,
            top);
    } else {
      int32_t cw = 0, ch = 0;
      PlatformGL_WindowRect(window, &left, &top, &cw, &ch);
      if (positioned) left = s_requests.pendingX, top = s_requests.pendingY;
      Trace("GraphicsResetM setting windowrect to %d %d %d %d pos to %d %d\n", left, top, left + w, top + h, left, top);
    }
    PlatformGL_PlaceWindow(window, left, top, w, h);
  }
  if (device.deviceExists) GR_Texture_RecreateScreenTexture();
  Graphics_SetDisplaySize(width, height);
  GR_D3D_Clear(0, 1.0f, 0, kClearColour | kClearDepth | kClearStencil);
  s_requests.pendingX = s_requests.pendingY = -1;
  s_requests.centre = false;
  s_requests.sizeChange = false;
  GR_D3D_SetPendingSize(-1, -1);
}

void Graphics_ApplyPendingWindowSize() {
  const SharedRunnerBlock& block = *g_SharedRunnerBlock;
  const GRDeviceState& device = GR_D3D_State();
  if (block.fullscreenWanted || block.exclusiveFullscreen || !HasPendingSize() || device.requestedHeight == -1) return;
  int32_t left = 0, top = 0, w = 0, h = 0;
  if (!PlatformGL_WindowRect(GR_D3D_Window(), &left, &top, &w, &h)) return;
  PlatformGL_PlaceWindow(GR_D3D_Window(), left, top, device.requestedWidth, device.requestedHeight);
  Graphics_SetDisplaySize(device.requestedWidth, device.requestedHeight);
}

void DisplayReset_SetPendingPosition(int32_t x, int32_t y) { s_requests.pendingX = x, s_requests.pendingY = y; }
void DisplayReset_RequestCentre() { s_requests.centre = true; }
void DisplayReset_MarkSizeChange() { s_requests.sizeChange = true; }
bool DisplayReset_SizeChangePending() { return s_requests.sizeChange; }

void DisplayReset_GetWindowedSize(int32_t* width, int32_t* height) {
  *width = s_requests.windowedWidth;
  *height = s_requests.windowedHeight;
}

void DisplayReset_ResetState() { s_requests = ResetRequests{}; }
