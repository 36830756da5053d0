// The SDL window backend. Video starts with the first window and SDL's screen
// metrics; SDL keeps the keyboard state asked for by virtual key (the side keys by
// their own scancodes, the rest through the scancode table) and the Num Lock state.
#include <SDL.h>

#include "platform/window/InputEvent.h"
#include "platform/window/Window.h"

namespace {

bool s_videoStarted = false; // video was started here, and is stopped by SdlRelease
SDL_Cursor* s_cursors[kWindowCursorCount] = {}; // made on first use, freed by SdlRelease

void FreeCursors() {
  for (SDL_Cursor*& cursor : s_cursors) {
    if (cursor) SDL_FreeCursor(cursor);
    cursor = nullptr;
  }
}

bool EnsureVideo() {
  if (s_videoStarted) return true;
  s_videoStarted = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
  return s_videoStarted;
}

void SdlRelease() {
  FreeCursors();
  if (s_videoStarted) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  s_videoStarted = false;
}

bool SdlScreenSize(int32_t* width, int32_t* height) {
  SDL_DisplayMode mode;
  if (!EnsureVideo() || SDL_GetDesktopDisplayMode(0, &mode) != 0) return false;
  *width = mode.w;
  *height = mode.h;
  return true;
}

// SDL does not tell a window's decoration before it exists; these are the sizes of a
// common desktop caption and frame.
int32_t SdlCaptionAllowance() { return 23 + 2 * 4; }

WindowHandle SdlCreate(const PlatformWindowDesc& d) {
  if (!EnsureVideo()) return nullptr;
  Uint32 flags = SDL_WINDOW_SHOWN;
  if (d.borderless) flags |= SDL_WINDOW_BORDERLESS;
  if (d.resizable) flags |= SDL_WINDOW_RESIZABLE;
  if (d.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  if (d.opengl) flags |= SDL_WINDOW_OPENGL;
  SDL_Window* w = SDL_CreateWindow(d.title ? d.title : "", d.x, d.y, d.width, d.height, flags);
  return reinterpret_cast<WindowHandle>(w);
}

void SdlDestroy(WindowHandle window) {
  if (window) SDL_DestroyWindow(reinterpret_cast<SDL_Window*>(window));
}

void SdlSetTitle(WindowHandle window, const char* title) {
  if (window) SDL_SetWindowTitle(reinterpret_cast<SDL_Window*>(window), title ? title : "");
}

void SdlCapture(bool on) { SDL_CaptureMouse(on ? SDL_TRUE : SDL_FALSE); }

// The side keys have scancodes of their own; the other keys are found through the
// scancode table, so the generic Shift, Control and Alt are down with either side.
bool SdlKeyDown(int32_t virtualKey) {
  int count = 0;
  const Uint8* keys = SDL_GetKeyboardState(&count);
  if (!keys || virtualKey <= 0) return false;
  struct Side {
    int32_t vk;
    SDL_Scancode code;
  };
  static constexpr Side kSides[] = {{160, SDL_SCANCODE_LSHIFT}, {161, SDL_SCANCODE_RSHIFT},
                                    {162, SDL_SCANCODE_LCTRL},  {163, SDL_SCANCODE_RCTRL},
                                    {164, SDL_SCANCODE_LALT},   {165, SDL_SCANCODE_RALT}};
  for (const Side& side : kSides)
    if (side.vk == virtualKey) return side.code < count && keys[side.code];
  bool numLock = (SDL_GetModState() & KMOD_NUM) != 0;
  for (int code = 0; code < count; ++code) {
    bool extended = false;
    if (keys[code] && Input_VirtualKeyFromScancode(code, numLock, &extended) == virtualKey) return true;
  }
  return false;
}

bool SdlNumLockOn() { return (SDL_GetModState() & KMOD_NUM) != 0; }
void SdlSetNumLock(bool on) {
  SDL_Keymod mod = SDL_GetModState();
  SDL_SetModState(SDL_Keymod(on ? mod | KMOD_NUM : mod & ~KMOD_NUM));
}

void SdlTextInputAt(WindowHandle, int32_t x, int32_t y) {
  SDL_Rect rect{x, y, 1, 1};
  SDL_SetTextInputRect(&rect);
}

bool SdlDisplayDpi(float* x, float* y) {
  float diagonal = 0;
  return SDL_WasInit(SDL_INIT_VIDEO) && SDL_GetDisplayDPI(0, &diagonal, x, y) == 0;
}

bool SdlCursorInClient(WindowHandle window, int32_t* x, int32_t* y) {
  SDL_Window* w = reinterpret_cast<SDL_Window*>(window);
  if (!w || SDL_GetKeyboardFocus() != w) return false;
  int gx = 0, gy = 0, wx = 0, wy = 0;
  SDL_GetGlobalMouseState(&gx, &gy);
  SDL_GetWindowPosition(w, &wx, &wy);
  *x = gx - wx;
  *y = gy - wy;
  return true;
}

const char* SdlLastError() { return SDL_GetError(); }

// SDL's system cursors for the table; it has no up arrow or help cursor, so those
// show the arrow.
constexpr SDL_SystemCursor kSystemCursors[kWindowCursorCount] = {
    SDL_SYSTEM_CURSOR_ARROW,    SDL_SYSTEM_CURSOR_ARROW,    SDL_SYSTEM_CURSOR_CROSSHAIR, SDL_SYSTEM_CURSOR_IBEAM,
    SDL_SYSTEM_CURSOR_SIZENESW, SDL_SYSTEM_CURSOR_SIZENS,   SDL_SYSTEM_CURSOR_SIZENWSE,  SDL_SYSTEM_CURSOR_SIZEWE,
    SDL_SYSTEM_CURSOR_ARROW,    SDL_SYSTEM_CURSOR_WAIT,     SDL_SYSTEM_CURSOR_HAND,      SDL_SYSTEM_CURSOR_NO,
    SDL_SYSTEM_CURSOR_WAITARROW, SDL_SYSTEM_CURSOR_ARROW,   SDL_SYSTEM_CURSOR_SIZEALL,
};

void SdlSetCursor(int32_t cursor) {
  if (!s_videoStarted || cursor < 0 || cursor >= kWindowCursorCount) return;
  if (cursor == kWindowCursorNone) {
    SDL_ShowCursor(SDL_DISABLE);
    return;
  }
  SDL_Cursor*& made = s_cursors[cursor];
  if (!made) made = SDL_CreateSystemCursor(kSystemCursors[cursor]);
  if (made) SDL_SetCursor(made);
  SDL_ShowCursor(SDL_ENABLE);
}

void SdlWarpMouse(WindowHandle window, int32_t x, int32_t y) {
  if (window) SDL_WarpMouseInWindow(reinterpret_cast<SDL_Window*>(window), x, y);
}

void SdlSetBordered(WindowHandle window, bool bordered) {
  if (window) SDL_SetWindowBordered(reinterpret_cast<SDL_Window*>(window), bordered ? SDL_TRUE : SDL_FALSE);
}

void SdlMinimise(WindowHandle window, bool minimised) {
  if (!window) return;
  if (minimised)
    SDL_MinimizeWindow(reinterpret_cast<SDL_Window*>(window));
  else
    SDL_RestoreWindow(reinterpret_cast<SDL_Window*>(window));
}

int32_t SdlDisplays(PlatformRect* out, int32_t max) {
  if (!EnsureVideo()) return 0;
  int32_t count = 0;
  for (int i = 0, n = SDL_GetNumVideoDisplays(); i < n && count < max; ++i) {
    SDL_Rect r;
    if (SDL_GetDisplayBounds(i, &r) == 0) out[count++] = {r.x, r.y, r.x + r.w, r.y + r.h};
  }
  return count;
}

const WindowBackend kSdl = {"sdl",      SdlScreenSize, SdlCaptionAllowance, SdlCreate,    SdlDestroy,
                            SdlSetTitle, SdlCapture,   SdlKeyDown,          SdlCursorInClient, SdlLastError,
                            SdlRelease, SdlNumLockOn, SdlSetNumLock, SdlTextInputAt, SdlDisplayDpi,
                            SdlSetCursor, SdlWarpMouse, SdlSetBordered, SdlMinimise, SdlDisplays};

} // namespace

const WindowBackend* Window_SdlBackend() { return &kSdl; }
