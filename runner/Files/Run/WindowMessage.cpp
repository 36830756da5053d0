// Window messages that change runner state: a close request marks the game's end on
// the console and queues the quit message, so the frame in progress finishes before
// the main loop stops; characters, the mouse position and the wheel go to the input
// intake; losing the application's activation clears the keys and mouse buttons; a
// size notification asks the graphics to follow a sizeable window's client area.
#include "Run/WindowMessage.h"

#include "Debug/Console.h"
#include "Graphics/GLDevice.h"
#include "IO/WindowInput.h"
#include "Base/GameHeader.h"
#include "Run/MessagePump.h"
#include "Window/MainWindow.h"
#include "platform/window/MessageIds.h"

namespace {
constexpr int32_t kGameEndClosed = 254;
bool s_pauseRequested = false;

void SizeNotification(uint64_t wParam, int64_t lParam) {
  (void)wParam;
  if (!GR_D3D_State().deviceExists) return; // only a device follows the window
  uint32_t flags = g_GameHeader.optionFlags;
  if (flags & GEN8_FULLSCREEN) return;
  if (!(flags & GEN8_SIZEABLE) || g_MainWindow.sizeRequestPending) return;
  int32_t width = Message_LowWord(lParam), height = Message_HighWord(lParam);
  bool empty = width <= 0 || height <= 0;
  g_MainWindow.requestedCanvasWidth = empty ? -1 : width;
  g_MainWindow.requestedCanvasHeight = empty ? -1 : height;
  g_MainWindow.displayChangePending = true;
}
} // namespace

void OS_RequestPause() {
  s_pauseRequested = true;
  DebugConsole->Output("Pause event has been registered for this frame\n");
}
bool OS_TakePauseRequest() {
  bool requested = s_pauseRequested;
  s_pauseRequested = false;
  return requested;
}

void ProcessWindowMessage(uint32_t message, uint64_t wParam, int64_t lParam) {
  switch (message) {
  case WM_ACTIVATE:
    // Only a deactivation that names no window being activated pauses.
    if ((wParam & 0xFFFF) == 0 && lParam == 0) OS_RequestPause();
    break;
  case WM_CLOSE:
    DebugConsole->Output("###game_end###%d\n", kGameEndClosed);
    Runner_PostQuit();
    break;
  case WM_ACTIVATEAPP:
    IO_ClearKeyboard();
    IO_ClearMouseDevice(0);
    break;
  case WM_CHAR:
    IO_WindowChar(int32_t(wParam));
    break;
  case WM_MOUSEMOVE:
    g_PendingInput.lastMouseX = Message_LowWord(lParam);
    g_PendingInput.lastMouseY = Message_HighWord(lParam);
    break;
  case WM_MOUSEWHEEL: {
    int32_t delta = Message_HighWord(int64_t(wParam));
    g_PendingInput.wheelX = 0.0f;
    g_PendingInput.wheelY = float(delta) / float(WHEEL_DELTA);
    if (delta > 0) IO_WindowWheelUp();
    if (delta < 0) IO_WindowWheelDown();
    break;
  }
  case WM_DEVICECHANGE:
    // The gamepads re-check themselves once they exist.
    break;
  case kWindowSizeMessage:
    SizeNotification(wParam, lParam);
    break;
  default:
    break;
  }
}

void WindowMessage_ResetState() { s_pauseRequested = false; }
