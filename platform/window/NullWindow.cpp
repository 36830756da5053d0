// The null window backend: no screen and no window. A headless runner uses it, so
// nothing needs a display.
#include "platform/window/Window.h"

namespace {

bool NullScreenSize(int32_t*, int32_t*) { return false; }
int32_t NullCaptionAllowance() { return 0; }
WindowHandle NullCreate(const PlatformWindowDesc&) { return nullptr; }
void NullDestroy(WindowHandle) {}
void NullSetTitle(WindowHandle, const char*) {}
void NullCapture(bool) {}
bool NullKeyDown(int32_t) { return false; }
bool NullCursorInClient(WindowHandle, int32_t*, int32_t*) { return false; }
const char* NullLastError() { return "no display (null window backend)"; }
void NullRelease() {}
bool NullNumLockOn() { return false; }
void NullSetNumLock(bool) {}
void NullTextInputAt(WindowHandle, int32_t, int32_t) {}
bool NullDisplayDpi(float*, float*) { return false; }
void NullSetCursor(int32_t) {}
void NullWarpMouse(WindowHandle, int32_t, int32_t) {}
void NullSetBordered(WindowHandle, bool) {}
void NullMinimise(WindowHandle, bool) {}
int32_t NullDisplays(PlatformRect*, int32_t) { return 0; }

const WindowBackend kNull = {"null",       NullScreenSize, NullCaptionAllowance, NullCreate,         NullDestroy,
                             NullSetTitle, NullCapture,    NullKeyDown,          NullCursorInClient, NullLastError,
                             NullRelease, NullNumLockOn,  NullSetNumLock,       NullTextInputAt,    NullDisplayDpi,
                             NullSetCursor, NullWarpMouse, NullSetBordered,     NullMinimise,       NullDisplays};

} // namespace

const WindowBackend* Window_NullBackend() { return &kNull; }
