// The OpenGL device: the context stands for the Direct3D device and its immediate
// context, the window's framebuffer with its swap interval for the swap chain. A lost
// context is reported once and the device is rebuilt from the kept copies. Texture
// objects of the device (screen and white textures) are owned by GLTexture.
#include "Graphics/GLDevice.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "Base/RunnerSettings.h"
#include "Base/SharedRunnerBlock.h"
#include "Code/MessageBox.h"
#include "Debug/Console.h"
#include "Graphics/GLState.h"
#include "Graphics/GLTargets.h"
#include "Graphics/GLTexture.h"
#include "Graphics/GLProgram.h"
#include "Graphics/VertexBatch.h"
#include "platform/gl/GLContext.h"

namespace {

constexpr GRDeviceState kFreshState = {
    .deviceExists = false, .software = false, .deviceReady = false, .removedReported = false,
    .debugActivation = false, .swapChainExists = false, .legacy = false, .createdWithVSync = false,
    .createdWithFlags = 0, .forceRecreate = false, .vsyncWanted = true, .screenFlags = 0,
    .swapWidth = 0, .swapHeight = 0, .windowWidth = 640, .windowHeight = 480, .displayWidth = 0, .displayHeight = 0,
    .requestedWidth = -1, .requestedHeight = -1, .maxTextureSize = 2048, .multisampleMask = 0,
    .multisampleCount = 0, .linearFilter = false, .keepAspect = false};

GRDeviceState s_state = kFreshState;
WindowHandle s_window = nullptr;
PlatformGLContext* s_context = nullptr;

void Trace(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Trace(const char* format, ...) {
  if (!s_state.debugActivation) return;
  char line[1024];
  va_list args;
  va_start(args, format);
  vsnprintf(line, sizeof line, format, args);
  va_end(args);
  DebugConsole->Output("%s", line);
}

// The texture limit of the Direct3D feature level the GL limit stands for.
int32_t MaxTextureFromGL(GLint glMax) {
  for (int32_t size : {16384, 8192, 4096})
    if (glMax >= size) return size;
  return 2048;
}

bool IsSoftwareRenderer(const char* renderer) {
  for (const char* name : {"llvmpipe", "softpipe", "Software Rasterizer", "SWR"})
    if (renderer && strstr(renderer, name)) return true;
  return false;
}

// Unbinds every target: the window framebuffer is the one bound.
void UnbindTargets() { glBindFramebuffer(GL_FRAMEBUFFER, 0); }

void ReleaseSwapChain() {
  s_state.swapChainExists = false;
  s_state.legacy = false;
  s_state.createdWithVSync = false;
  s_state.createdWithFlags = 0;
}

} // namespace

// Whether a sample count is usable for a renderbuffer of that format.
bool GR_D3D_SamplesSupported(uint32_t format, int32_t count) {
  GLint n = 0;
  glGetInternalformativ(GL_RENDERBUFFER, format, GL_NUM_SAMPLE_COUNTS, 1, &n);
  if (n <= 0 || n > 32) return false;
  GLint counts[32] = {};
  glGetInternalformativ(GL_RENDERBUFFER, format, GL_SAMPLES, n, counts);
  for (GLint i = 0; i < n; ++i)
    if (counts[i] == count) return true;
  return false;
}

namespace {

void ProbeMultisample() {
  s_state.multisampleMask = 0;
  for (int32_t count : {2, 4, 8, 16})
    if (GR_D3D_SamplesSupported(GL_RGBA8, count)) s_state.multisampleMask |= uint32_t(count);
  GR_GL_CHECK("GR_D3D_Device->CheckMultisampleQualityLevels");
  for (int32_t count : {2, 4, 8, 16})
    if (!GR_D3D_SamplesSupported(GL_DEPTH24_STENCIL8, count)) s_state.multisampleMask &= ~uint32_t(count);
  GR_GL_CHECK("GR_D3D_Device->CheckMultisampleQualityLevels");
}

// Device objects made after the device: the screen and white textures.
void RecreateDeviceObjects() {
  GR_Texture_RecreateScreenTextures();
  GR_D3D_ResetStates();
  VertexBuilder_CreateBuiltins();
  GR_Shader_RecreateAll();
  s_state.deviceReady = true;
}

void ReleaseDeviceObjects() {
  VertexBuilder_Flush();
  VertexBuilder_ReleaseAll();
  GR_Shader_ReleaseAll();
  GR_Texture_FreeScreenTextures();
  GLTargets_ReleaseGPU();
  GR_D3D_ReleaseState();
  GR_Texture_ReleaseAllGPU();
  s_state.deviceReady = false;
}

void DestroyContext() {
  if (!s_context) return;
  PlatformGL_DeleteContext(s_context);
  s_context = nullptr;
  s_state.deviceExists = false;
}

const char* GLErrorName(GLenum error) {
  switch (error) {
  case GL_INVALID_ENUM: return "GL_INVALID_ENUM";
  case GL_INVALID_VALUE: return "GL_INVALID_VALUE";
  case GL_INVALID_OPERATION: return "GL_INVALID_OPERATION";
  case GL_INVALID_FRAMEBUFFER_OPERATION: return "GL_INVALID_FRAMEBUFFER_OPERATION";
  case GL_OUT_OF_MEMORY: return "GL_OUT_OF_MEMORY";
  case GL_CONTEXT_LOST: return "GL_CONTEXT_LOST";
  default: return nullptr;
  }
}

const char* ResultText(int32_t result) {
  uint32_t r = uint32_t(result);
  if (result == kGRDeviceRemoved) return "The GPU device instance has been suspended.";
  if (result == kGRInvalidArg) return "The parameter is incorrect.";
  if ((r & 0xFFFF0000u) == 0x80000000u) return GLErrorName(r & 0xFFFFu);
  return nullptr;
}

} // namespace

const GRDeviceState& GR_D3D_State() { return s_state; }
WindowHandle GR_D3D_Window() { return s_window; }

void GR_D3D_CheckResult(int32_t result, const char* call, const char* path, int line) {
  if (result >= 0 || s_state.removedReported) return;
  const char* file = path ? path : "";
  for (const char* p = file; *p; ++p)
    if (*p == '\\' || *p == '/') file = p + 1;
  char report[2048];
  const char* text = ResultText(result);
  int n = text ? snprintf(report, sizeof report, "Win32 function failed: HRESULT: 0x%x - %s\n\nCall: %s at line %d in file %s",
                          uint32_t(result), text, call ? call : "", line, file)
               : snprintf(report, sizeof report, "Win32 function failed: HRESULT: 0x%x\n\nCall: %s at line %d in file %s",
                          uint32_t(result), call ? call : "", line, file);
  // A cut report keeps what fits; the reason below is appended after it.
  n = std::clamp(n, 0, int(sizeof report) - 1);
  if (result == kGRDeviceRemoved) {
    s_state.removedReported = true;
    // The reason a lost context gives; a context that no longer answers counts as removed.
    GLenum status = s_context ? glGetGraphicsResetStatus() : GLenum(GL_NO_ERROR);
    uint32_t reason = status == GL_NO_ERROR ? uint32_t(kGRDeviceRemoved) : 0x887A0000u | status;
    snprintf(report + n, sizeof report - size_t(n), "\nDevice lost - reason: 0x%x\n", reason);
    if (reason == uint32_t(kGRDeviceRemoved)) {
      DebugConsole->Output("%s", report);
      return;
    }
  }
  ShowMessageBox(report);
}

int32_t GR_GL_CheckError(const char* call, const char* path, int line) {
  if (!s_context) return 0;
  GLenum error = glGetError();
  int32_t result = 0;
  while (error != GL_NO_ERROR) {
    // The first error is the one reported; the rest are drained.
    if (result == 0) result = error == GL_CONTEXT_LOST ? kGRDeviceRemoved : int32_t(0x80000000u | error);
    if (error == GL_CONTEXT_LOST) break;
    error = glGetError();
  }
  GR_D3D_CheckResult(result, call, path, line);
  return result;
}

void GR_D3D_CreateDevice() {
  s_state.removedReported = false;
  DestroyContext();
  s_context = PlatformGL_CreateContext(s_window);
  if (!s_context || !PlatformGL_MakeCurrent(s_window, s_context)) {
    DestroyContext();
    GR_D3D_CheckResult(kGRInvalidArg, "", __FILE__, __LINE__);
    return;
  }
  s_state.deviceExists = true;
  // Upper-left origin and depth 0..1 keep the matrices and texture rows of Direct3D.
  glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
  GR_GL_CHECK("glClipControl");
  s_state.software = IsSoftwareRenderer(reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
  DebugConsole->Output(s_state.software ? "DirectX11: Using warp device\n" : "DirectX11: Using hardware device\n");
}

bool GR_D3D_ExclusiveFullscreenWanted() {
  return g_SharedRunnerBlock->fullscreenWanted && !g_SharedRunnerBlock->borderlessFullscreen;
}

void GR_D3D_LeaveExclusiveFullscreen() {
  if (s_window && PlatformGL_IsFullscreen(s_window)) PlatformGL_SetFullscreen(s_window, false);
  g_SharedRunnerBlock->exclusiveFullscreen = 0;
}

bool GR_D3D_SwapChainNeedsRecreate(uint32_t flags) {
  if (s_state.vsyncWanted != s_state.createdWithVSync) {
    DebugConsole->Output("VSync setting changed (was: %d, want: %d) - need to recreate swap chain\n",
                         int(s_state.createdWithVSync), int(s_state.vsyncWanted));
    return true;
  }
  if (flags != s_state.createdWithFlags) {
    DebugConsole->Output("Screen flags changed (was: 0x%08X, want: 0x%08X) - need to recreate swap chain\n",
                         s_state.createdWithFlags, flags);
    return true;
  }
  bool exclusive = GR_D3D_ExclusiveFullscreenWanted();
  bool fullscreen = PlatformGL_IsFullscreen(s_window);
  if (fullscreen != exclusive) {
    DebugConsole->Output("Fullscreen state changed (was: %d, want: %d) - need to recreate swap chain\n", int(fullscreen),
                         int(exclusive));
    return true;
  }
  bool needLegacy = exclusive || (flags & kScreenDiscard) != 0;
  if (s_state.legacy != needLegacy) {
    DebugConsole->Output("Swapchain API type changed (was legacy: %d, need legacy: %d) - need to recreate swap chain\n",
                         int(s_state.legacy), int(needLegacy));
    return true;
  }
  return false;
}

void GR_D3D_CreateSwapChain(WindowHandle window, int32_t width, int32_t height, uint32_t flags) {
  s_window = window;
  s_state.screenFlags = flags;
  s_state.windowWidth = s_state.swapWidth = width;
  s_state.windowHeight = s_state.swapHeight = height;
  if (PlatformGL_WindowMinimised(window)) {
    Trace("Not recreating swapchain as current window is minimised\n");
    return;
  }
  if (width < 1 || height < 1) {
    DebugConsole->Output("Not recreating swapchain as requested dimensions (%d) by (%d) are invalid\n", width, height);
    return;
  }
  if (!s_context) return;
  bool discard = (flags & kScreenDiscard) != 0;
  if (s_state.swapChainExists) {
    bool recreate = GR_D3D_SwapChainNeedsRecreate(flags) || s_state.forceRecreate;
    s_state.forceRecreate = false;
    UnbindTargets();
    if (!recreate) {
      // The window's framebuffer follows the window; there is nothing to resize.
      Trace("Resizing swap chain to %d by %d...\n", width, height);
      if (GR_D3D_ExclusiveFullscreenWanted()) {
        bool entered = PlatformGL_SetFullscreen(window, true);
        if (!entered) {
          DebugConsole->Output("Couldn't set app to fullscreen (HRESULT: 0x%08X). Will try again later...\n",
                               uint32_t(kGROccluded));
        } else {
          DebugConsole->Output("Successfully set fullscreen state during resize\n");
        }
        g_SharedRunnerBlock->exclusiveFullscreen = entered;
      } else {
        PlatformGL_SetFullscreen(window, false);
        g_SharedRunnerBlock->exclusiveFullscreen = 0;
      }
    } else {
      Trace("Destroying swap chain for recreation\n");
      if (PlatformGL_IsFullscreen(window)) {
        DebugConsole->Output("Exiting fullscreen before destroying swap chain\n");
        PlatformGL_SetFullscreen(window, false);
      }
      glFlush();
      ReleaseSwapChain();
    }
  }
  if (!s_state.swapChainExists) {
    PlatformGL_DisplaySize(window, &s_state.displayWidth, &s_state.displayHeight);
    Trace("Creating swap chain at %d by %d\n", width, height);
    // A refused swap interval leaves the driver's own; presenting still works.
    PlatformGL_SetSwapInterval(s_state.vsyncWanted ? 1 : 0);
    bool exclusive = GR_D3D_ExclusiveFullscreenWanted();
    // Exclusive full screen takes the older path; a refusal is tried again at the next reset.
    g_SharedRunnerBlock->exclusiveFullscreen = exclusive && PlatformGL_SetFullscreen(window, true);
    s_state.swapChainExists = true;
    s_state.legacy = discard || exclusive;
    s_state.createdWithVSync = s_state.vsyncWanted;
    s_state.createdWithFlags = flags;
  }
  UnbindTargets();
  glViewport(0, 0, width, height);
  glDepthRange(0.0, 1.0);
  Trace("Setting viewport to %d by %d\n\n", width, height);
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  GR_GL_CHECK("GR_D3D_Context->ClearRenderTargetView");
  s_state.requestedWidth = s_state.requestedHeight = -1;
}

bool GR_D3D_InitDisplay(WindowHandle window, int32_t width, int32_t height, uint32_t flags) {
  s_window = window;
  // A runner started by another takes full screen from the block, not from the flags.
  SharedRunnerBlock& block = *g_SharedRunnerBlock;
  bool wanted = g_SharedRunnerBlockInherited ? block.fullscreenWanted != 0 : (flags & kScreenFullscreen) != 0;
  if (!wanted || g_RunnerSettings.wallpaper) {
    block.fullscreenWanted = 0;
    block.exclusiveFullscreen = 0;
  } else {
    block.fullscreenWanted = 1;
    if (!block.borderlessFullscreen) block.exclusiveFullscreen = 1;
    if (!g_SharedRunnerBlockInherited) {
      block.savedClientWidth = width;
      block.savedClientHeight = height;
    }
    int32_t w = 0, h = 0;
    PlatformGL_DisplaySize(window, &w, &h);
    if (w > 0 && h > 0) width = w, height = h;
    block.clientWidth = width;
    block.clientHeight = height;
  }
  s_state.multisampleCount = 0;
  s_state.vsyncWanted = (flags & kScreenVSync) != 0;
  GR_D3D_CreateDevice();
  if (!s_context) return true;
  GR_D3D_CreateSwapChain(window, width, height, flags);
  GLint glMax = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &glMax);
  s_state.maxTextureSize = MaxTextureFromGL(glMax);
  RecreateDeviceObjects();
  s_state.linearFilter = (flags & kScreenLinearFilter) != 0;
  s_state.keepAspect = (flags & kScreenKeepAspect) != 0;
  ProbeMultisample();
  return true;
}

void GR_D3D_ResetDevice() {
  GR_D3D_Release();
  GR_D3D_CreateDevice();
  if (!s_context) return;
  GR_D3D_CreateSwapChain(s_window, s_state.swapWidth, s_state.swapHeight, s_state.screenFlags);
  RecreateDeviceObjects();
}

void GR_D3D_Release() {
  ReleaseSwapChain();
  if (s_context) {
    UnbindTargets();
    glFlush();
    ReleaseDeviceObjects();
  }
  DestroyContext();
  s_state.deviceReady = false;
}

void HandleDeviceLost(int32_t result) {
  if (result == kGRDeviceRemoved || result == kGRDeviceReset) {
    GR_D3D_ResetDevice();
  } else if (result == kGRInvalidCall) {
    Trace("HandleDeviceLost calling to CreateSwapChain at size %d %d focus %d\n", s_state.swapWidth, s_state.swapHeight,
          int(g_SharedRunnerBlock->hasFocus));
    GR_D3D_CreateSwapChain(s_window, s_state.swapWidth, s_state.swapHeight, s_state.screenFlags);
    GR_Texture_RecreateScreenTexture();
  } else if (result < 0 && result != kGRWasStillDrawing) {
    GR_D3D_CheckResult(result, "", __FILE__, __LINE__);
  }
}

void GR_D3D_SetAntialias(int32_t samples) {
  s_state.multisampleCount = samples != 0 && (uint32_t(samples) & s_state.multisampleMask) != 0 ? samples : 0;
}

void GR_D3D_SetVSync(bool on) { s_state.vsyncWanted = on; }
void GR_D3D_SetPendingSize(int32_t width, int32_t height) {
  s_state.requestedWidth = width;
  s_state.requestedHeight = height;
}
void GR_D3D_SetDebugActivation(bool on) { s_state.debugActivation = on; }

void GLDevice_ResetState() {
  GR_D3D_Release();
  GLTexture_ResetState();
  s_window = nullptr;
  s_state = kFreshState;
}
