// Direct keyboard access through the window backend. A simulated key is posted to the
// main window as WM_KEYDOWN / WM_KEYUP, so it reaches the frame through the same
// intake as a real key; without a window it is lost, as a refused system call is.
#include "Window/Keyboard.h"

#include "Window/MainWindow.h"
#include "platform/window/MessageIds.h"
#include "platform/window/VirtualKeys.h"

namespace {

constexpr int32_t kFirstSimulated = 1, kLastSimulated = 254;
constexpr int32_t kFirstAnyKey = 8;
// The system's default when it cannot tell its DPI.
constexpr float kDefaultDpi = 96.0f;

bool s_simulated[256] = {};
bool s_imeAttached = true;
bool s_imeSaved = false;
bool s_virtualStatus = true;

bool Simulatable(int32_t key) { return key >= kFirstSimulated && key <= kLastSimulated; }

void PostKey(uint32_t message, int32_t key) {
  int64_t lParam = 1; // repeat count 1
  if (message == WM_KEYUP) lParam |= KF_REPEAT_BIT | KF_UP_BIT;
  if (g_MainWindow.handle) Message_Post(g_MainWindow.handle, message, uint64_t(key), lParam);
}

float Dpi(bool vertical) {
  float x = kDefaultDpi, y = kDefaultDpi;
  const WindowBackend* backend = Window_Backend();
  if (!backend->displayDpi(&x, &y)) return kDefaultDpi;
  return vertical ? y : x;
}

} // namespace

bool Keyboard_CheckDirect(int32_t key) {
  const WindowBackend* backend = Window_Backend();
  if (key == 1) {
    for (int32_t k = kFirstAnyKey; k <= kLastSimulated; ++k)
      if (backend->keyDown(k)) return true;
    return false;
  }
  return key >= 2 && key <= 255 && backend->keyDown(key);
}

void Keyboard_KeyPress(int32_t key) {
  if (!Simulatable(key)) return;
  PostKey(WM_KEYDOWN, key);
  s_simulated[key] = true;
}

void Keyboard_KeyRelease(int32_t key) {
  if (!Simulatable(key)) return;
  PostKey(WM_KEYUP, key);
  s_simulated[key] = false;
}

void Keyboard_ReleaseSimulatedKeys() {
  for (int32_t key = kFirstSimulated; key <= kLastSimulated; ++key)
    if (s_simulated[key]) Keyboard_KeyRelease(key);
}

bool Keyboard_GetNumLock() {
  const WindowBackend* backend = Window_Backend();
  return backend->numLockOn() && !backend->keyDown(VK_NUMLOCK);
}

void Keyboard_SetNumLock(bool on) {
  if (Keyboard_GetNumLock() == on) return;
  PostKey(WM_KEYDOWN, VK_NUMLOCK);
  PostKey(WM_KEYUP, VK_NUMLOCK);
  Window_Backend()->setNumLock(on);
}

void Keyboard_VirtualShow() {
  if (s_imeSaved) s_imeAttached = true;
  s_virtualStatus = true;
}

void Keyboard_VirtualHide() {
  if (s_imeAttached) s_imeSaved = true;
  s_imeAttached = false;
  s_virtualStatus = false;
}

bool Keyboard_VirtualStatus() { return s_virtualStatus; }
bool Keyboard_IMEAttached() { return s_imeAttached; }

void Keyboard_SetIMEPosition(int32_t x, int32_t y) {
  if (s_imeSaved) Window_Backend()->textInputAt(g_MainWindow.handle, x, y);
}

float OS_GetDpiX() { return Dpi(false); }
float OS_GetDpiY() { return Dpi(true); }

void Keyboard_ResetState() {
  for (bool& s : s_simulated)
    s = false;
  s_imeAttached = true;
  s_imeSaved = false;
  s_virtualStatus = true;
}
