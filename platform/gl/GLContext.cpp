// SDL's OpenGL contexts for the runner's windows. The context attributes are set just
// before each creation, so a window made earlier with the OpenGL flag is enough.
#include "platform/gl/GLContext.h"

#include <SDL.h>

namespace {
SDL_Window* AsSdl(WindowHandle window) { return reinterpret_cast<SDL_Window*>(window); }
} // namespace

PlatformGLContext* PlatformGL_CreateContext(WindowHandle window) {
  if (!window) return nullptr;
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
  return reinterpret_cast<PlatformGLContext*>(SDL_GL_CreateContext(AsSdl(window)));
}

void PlatformGL_DeleteContext(PlatformGLContext* context) {
  if (context) SDL_GL_DeleteContext(reinterpret_cast<SDL_GLContext>(context));
}

bool PlatformGL_MakeCurrent(WindowHandle window, PlatformGLContext* context) {
  return SDL_GL_MakeCurrent(AsSdl(window), reinterpret_cast<SDL_GLContext>(context)) == 0;
}

void PlatformGL_Swap(WindowHandle window) {
  if (window) SDL_GL_SwapWindow(AsSdl(window));
}

bool PlatformGL_SetSwapInterval(int32_t interval) { return SDL_GL_SetSwapInterval(interval) == 0; }

void PlatformGL_DrawableSize(WindowHandle window, int32_t* width, int32_t* height) {
  int w = 0, h = 0;
  if (window) SDL_GL_GetDrawableSize(AsSdl(window), &w, &h);
  *width = w;
  *height = h;
}

bool PlatformGL_WindowMinimised(WindowHandle window) {
  return window && (SDL_GetWindowFlags(AsSdl(window)) & SDL_WINDOW_MINIMIZED) != 0;
}

bool PlatformGL_SetFullscreen(WindowHandle window, bool on) {
  return window && SDL_SetWindowFullscreen(AsSdl(window), on ? SDL_WINDOW_FULLSCREEN : 0) == 0;
}

bool PlatformGL_IsFullscreen(WindowHandle window) {
  return window && (SDL_GetWindowFlags(AsSdl(window)) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN;
}

void PlatformGL_DisplaySize(WindowHandle window, int32_t* width, int32_t* height) {
  SDL_DisplayMode mode{};
  int display = window ? SDL_GetWindowDisplayIndex(AsSdl(window)) : 0;
  if (SDL_GetDesktopDisplayMode(display < 0 ? 0 : display, &mode) != 0) mode.w = mode.h = 0;
  *width = mode.w;
  *height = mode.h;
}

bool PlatformGL_WindowRect(WindowHandle window, int32_t* x, int32_t* y, int32_t* width, int32_t* height) {
  if (!window) return false;
  int px = 0, py = 0, w = 0, h = 0;
  SDL_GetWindowPosition(AsSdl(window), &px, &py);
  SDL_GetWindowSize(AsSdl(window), &w, &h);
  *x = px, *y = py, *width = w, *height = h;
  return true;
}

void PlatformGL_PlaceWindow(WindowHandle window, int32_t x, int32_t y, int32_t width, int32_t height) {
  if (!window) return;
  SDL_SetWindowSize(AsSdl(window), width, height);
  SDL_SetWindowPosition(AsSdl(window), x, y);
}

void PlatformGL_ShowWindow(WindowHandle window) {
  if (window) SDL_ShowWindow(AsSdl(window));
}

bool PlatformGL_MonitorOf(WindowHandle window, int32_t* index, int32_t* x, int32_t* y, int32_t* width,
                          int32_t* height, int32_t* refreshHz) {
  int display = window ? SDL_GetWindowDisplayIndex(AsSdl(window)) : 0;
  SDL_Rect bounds;
  if (display < 0 || SDL_GetDisplayBounds(display, &bounds) != 0) return false;
  SDL_DisplayMode mode;
  *index = display;
  *x = bounds.x, *y = bounds.y, *width = bounds.w, *height = bounds.h;
  *refreshHz = SDL_GetCurrentDisplayMode(display, &mode) == 0 ? mode.refresh_rate : 0;
  return true;
}

const char* PlatformGL_LastError() { return SDL_GetError(); }
