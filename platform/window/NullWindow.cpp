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

const WindowBackend kNull = {"null",       NullScreenSize, NullCaptionAllowance, NullCreate,         NullDestroy,
                             NullSetTitle, NullCapture,    NullKeyDown,          NullCursorInClient, NullLastError,
                             NullRelease};

} // namespace

const WindowBackend* Window_NullBackend() { return &kNull; }
