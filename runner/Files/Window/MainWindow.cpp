// The main window. Keys reach the input intake with the left/right companions of
// Control and Alt that the system folds into one key; Alt+F4 is the system's close,
// which arrives again as WM_CLOSE. Pointer ids are the system's 64-bit ids.
#include "Window/MainWindow.h"

#include "Debug/Console.h"
#include "IO/Display.h"
#include "IO/WindowInput.h"
#include "Base/GameHeader.h"
#include "Base/SharedRunnerBlock.h"
#include "Run/MessagePump.h"
#include "Base/RunnerOptions.h"
#include "Run/WindowMessage.h"
#include "Base/RunnerSettings.h"
#include "Window/WindowOps.h"
#include "platform/window/MessageIds.h"

MainWindowState g_MainWindow;

namespace {

constexpr int32_t kVkControl = 17, kVkMenu = 18, kVkF4 = 0x73;
constexpr int32_t kVkLControl = 162, kVkRControl = 163, kVkLMenu = 164, kVkRMenu = 165;
constexpr int32_t kVkProcessKey = 229, kVkIgnored = 0xF2;

const WindowBackend* s_backend = nullptr;
bool s_opengl = true;

bool SystemKeyDown(int32_t vk) { return Window_Backend()->keyDown(vk); }
bool CursorInClient(int32_t* x, int32_t* y) {
  return Window_Backend()->cursorInClient(g_MainWindow.handle, x, y);
}

int32_t ScaleInt(int32_t value, int32_t numerator, int32_t denominator) {
  return denominator > 0 ? int32_t(int64_t(value) * numerator / denominator) : value;
}

// A key and, for Control and Alt, its left or right companion (by the extended bit).
void Key(bool down, uint64_t wParam, int64_t lParam) {
  int32_t vk = int32_t(wParam & 0xFFFF);
  if (vk == kVkProcessKey || vk == kVkIgnored) return;
  bool repeat = (lParam & KF_REPEAT_BIT) != 0;
  bool extended = (lParam & KF_EXTENDED_BIT) != 0;
  int32_t companion = vk == kVkControl ? (extended ? kVkRControl : kVkLControl)
                      : vk == kVkMenu  ? (extended ? kVkRMenu : kVkLMenu)
                                       : 0;
  for (int32_t key : {vk, companion}) {
    if (key == 0) continue;
    if (down)
      IO_WindowKeyDown(key, repeat);
    else
      IO_WindowKeyUp(key);
  }
}

int32_t ButtonOf(uint32_t message, uint64_t wParam) {
  switch (message) {
  case WM_LBUTTONDOWN:
  case WM_LBUTTONUP:
  case WM_NCLBUTTONUP:
    return 1;
  case WM_RBUTTONDOWN:
  case WM_RBUTTONUP:
  case WM_NCRBUTTONUP:
    return 2;
  case WM_MBUTTONDOWN:
  case WM_MBUTTONUP:
  case WM_NCMBUTTONUP:
    return 3;
  case WM_XBUTTONDOWN:
  case WM_XBUTTONUP:
  case WM_NCXBUTTONUP:
    return ((wParam >> 16) & 0xFFFF) == XBUTTON2 ? 5 : 4;
  default:
    return 0;
  }
}

void MouseDown(uint32_t message, uint64_t wParam, int64_t lParam) {
  if (g_MainWindow.captureCount++ == 0) Window_Backend()->capture(true);
  IO_WindowMouseDown(ButtonOf(message, wParam), Message_LowWord(lParam), Message_HighWord(lParam));
}

void MouseUp(uint32_t message, uint64_t wParam, int64_t lParam) {
  if (g_MainWindow.captureCount > 0 && --g_MainWindow.captureCount == 0) Window_Backend()->capture(false);
  IO_WindowMouseUp(ButtonOf(message, wParam), Message_LowWord(lParam), Message_HighWord(lParam));
}

} // namespace

void Window_FitToScreen(int32_t screenWidth, int32_t screenHeight, int32_t captionAllowance, bool keepAspect,
                        int32_t* width, int32_t* height) {
  int32_t w = *width, h = *height;
  if (screenWidth < w) {
    if (keepAspect) h = ScaleInt(h, screenWidth, w);
    w = screenWidth;
  }
  int32_t room = screenHeight - captionAllowance;
  if (room < h) {
    if (keepAspect) w = ScaleInt(w, room, h);
    h = room;
  }
  *width = w;
  *height = h;
}

void Window_SetBackend(const WindowBackend* backend) { s_backend = backend; }

const WindowBackend* Window_Backend() {
  if (s_backend) return s_backend;
  return g_RunnerSettings.headless ? Window_NullBackend() : Window_SdlBackend();
}

void Window_SetOpenGL(bool on) { s_opengl = on; }

bool Window_Create(int32_t width, int32_t height) {
  const WindowBackend* backend = Window_Backend();
  if (backend == Window_NullBackend()) return false; // a headless run has no window to make
  uint32_t flags = g_GameHeader.optionFlags;
  bool borderless = (flags & GEN8_BORDERLESS) != 0;
  int32_t screenWidth = width, screenHeight = height;
  bool haveScreen = backend->screenSize(&screenWidth, &screenHeight);
  int32_t allowance = borderless ? 0 : backend->captionAllowance();
  if (haveScreen)
    Window_FitToScreen(screenWidth, screenHeight, allowance, (flags & GEN8_KEEP_ASPECT) != 0, &width, &height);

  PlatformWindowDesc desc;
  desc.width = width;
  desc.height = height;
  desc.borderless = borderless;
  desc.resizable = (flags & GEN8_SIZEABLE) != 0;
  desc.fullscreen = (flags & GEN8_FULLSCREEN) != 0;
  desc.opengl = s_opengl;
  DebugConsole->Output("AdjustWindowRectEx\n");
  desc.x = haveScreen ? (screenWidth - width) / 2 : 0;
  desc.y = haveScreen ? (screenHeight - height - allowance) / 2 + allowance : 0;
  DebugConsole->Output("RegisterClassEx\n");
  DebugConsole->Output("CreateWindowEx\n");
  WindowHandle handle = backend->create(desc);
  if (!handle) {
    DebugConsole->Output("Failed to create mainwindow\n");
    return false;
  }
  g_MainWindow.handle = handle;
  Window_InitStyles(borderless);
  g_MainWindow.clientWidth = width;
  g_MainWindow.clientHeight = height;
  g_Display.clientWidth = g_Display.backBufferWidth = width;
  g_Display.clientHeight = g_Display.backBufferHeight = height;
  // The device's screen texture is made at the requested client size; a runner started
  // by another keeps the size its block asks for.
  if (!g_SharedRunnerBlockInherited) {
    g_SharedRunnerBlock->clientWidth = width;
    g_SharedRunnerBlock->clientHeight = height;
  }
  g_MainWindow.x = desc.x;
  g_MainWindow.y = desc.y;
  backend->setTitle(handle, g_GameHeader.displayName);
  Message_SetWindowProcedure(handle, MainWindow_Procedure);
  WindowInput_SetSystem(WindowInputSystem{SystemKeyDown, CursorInClient});
  g_MainWindow.cursorKind = g_RunnerOptions.showCursor ? 0 : -1;
  return true;
}

void Window_Destroy() {
  const WindowBackend* backend = Window_Backend();
  if (g_MainWindow.handle) {
    Message_SetWindowProcedure(g_MainWindow.handle, nullptr);
    backend->destroy(g_MainWindow.handle);
    g_MainWindow.handle = nullptr;
  }
  backend->release(); // also after a failed creation, which may have started video
}

WindowHandle Window_Handle() { return g_MainWindow.handle; }

int64_t MainWindow_Procedure(WindowHandle window, uint32_t message, uint64_t wParam, int64_t lParam) {
  (void)window;
  switch (message) {
  case WM_DESTROY:
    Runner_PostQuit();
    return 0;
  case WM_SIZE:
    // A minimised window has an empty client area (0 x 0).
    g_Display.clientWidth = Message_LowWord(lParam);
    g_Display.clientHeight = Message_HighWord(lParam);
    ProcessWindowMessage(kWindowSizeMessage, wParam, lParam);
    return 0;
  case WM_ACTIVATE:
    ProcessWindowMessage(message, wParam, lParam);
    return 0;
  case WM_SETFOCUS:
    g_MainWindow.hasFocus = true;
    return 0;
  case WM_KILLFOCUS:
    g_MainWindow.hasFocus = false;
    IO_WindowReleaseTouches();
    return 0;
  case WM_CLOSE:
    ProcessWindowMessage(message, wParam, lParam);
    return 0;
  case WM_ACTIVATEAPP:
    ProcessWindowMessage(message, wParam, lParam);
    g_MainWindow.hasFocus = wParam != 0;
    return 0;
  case WM_SETCURSOR:
    return 1;
  case WM_ERASEBKGND:
    return 1;
  case WM_NCACTIVATE:
    if (wParam != 0 && !g_MainWindow.hasFocus) {
      g_MainWindow.hasFocus = true;
      DebugConsole->Output("WM_NCACTIVATE when we don't have focus, forcing focus\n");
    }
    return 0;
  case WM_LBUTTONDOWN:
  case WM_RBUTTONDOWN:
  case WM_MBUTTONDOWN:
  case WM_XBUTTONDOWN:
    MouseDown(message, wParam, lParam);
    return 0;
  case WM_LBUTTONUP:
  case WM_RBUTTONUP:
  case WM_MBUTTONUP:
  case WM_XBUTTONUP:
  case WM_NCLBUTTONUP:
  case WM_NCRBUTTONUP:
  case WM_NCMBUTTONUP:
  case WM_NCXBUTTONUP:
    MouseUp(message, wParam, lParam);
    return 0;
  case WM_CAPTURECHANGED:
    g_MainWindow.captureCount = 0;
    return 0;
  case WM_SYSKEYDOWN:
    // Alt+F4 is the system's close: it comes back as WM_CLOSE.
    if (int32_t(wParam) == kVkF4) {
      Message_Post(g_MainWindow.handle, WM_CLOSE, 0, 0);
      return 0;
    }
    Key(true, wParam, lParam);
    return 0;
  case WM_KEYDOWN:
    Key(true, wParam, lParam);
    return 0;
  case WM_KEYUP:
  case WM_SYSKEYUP:
    Key(false, wParam, lParam);
    return 0;
  case WM_CHAR:
  case WM_MOUSEMOVE:
  case WM_DEVICECHANGE:
    ProcessWindowMessage(message, wParam, lParam);
    return 0;
  case WM_MOUSEWHEEL:
    if (Message_HighWord(int64_t(wParam)) == 0) return 1;
    ProcessWindowMessage(message, wParam, lParam);
    return 0;
  case WM_MENUCHAR:
    return 0x10000;
  case WM_SIZING:
    g_MainWindow.sizing = true;
    return 0;
  case WM_EXITSIZEMOVE:
    g_MainWindow.sizing = false;
    return 0;
  case WM_POINTERDOWN:
    return IO_WindowPointerDown(int64_t(wParam), Message_LowWord(lParam), Message_HighWord(lParam)) ? 0 : 1;
  case WM_POINTERUPDATE:
    return IO_WindowPointerMove(int64_t(wParam), Message_LowWord(lParam), Message_HighWord(lParam)) ? 0 : 1;
  case WM_POINTERUP:
    return IO_WindowPointerUp(int64_t(wParam), Message_LowWord(lParam), Message_HighWord(lParam)) ? 0 : 1;
  default:
    return 0;
  }
}

void MainWindow_ResetState() {
  Window_Destroy();
  g_MainWindow = MainWindowState{};
  s_backend = nullptr;
  s_opengl = true;
}
