// Scene, present and pacing. The pacing keeps a schedule (the last frame's time plus
// an offset clamped to one refresh) so that a late frame is caught up without bursts;
// a target below 1 fps paces nothing rather than dividing by zero. Vertical-blank
// waits need an output GL does not give: the first attempt falls back for good, until
// the next display reset or monitor change.
#include "Graphics/Present.h"

#include <algorithm>
#include <cmath>

#include "Base/SharedRunnerBlock.h"
#include "Base/Timing.h"
#include "Debug/Console.h"
#include "Graphics/GLDevice.h"
#include "Graphics/GLState.h"
#include "Graphics/GLTargets.h"
#include "Graphics/GLTexture.h"
#include "Graphics/RenderState.h"
#include "Graphics/Transforms.h"
#include "Graphics/VertexBatch.h"
#include "platform/gl/GLContext.h"

GraphicsPacing g_GraphicsPacing;

namespace {

PresentState s_state;
int64_t (*s_now)() = nullptr;
void (*s_sleep)(int64_t) = nullptr;
int32_t s_appliedInterval = -1; // the swap interval last handed to the driver

int64_t Now() { return s_now ? s_now() : Timing_Time(); }
void Sleep(int64_t microseconds) {
  if (s_sleep) s_sleep(microseconds);
  else Timing_Sleep(microseconds, true);
}

bool ResetDue() { return g_GraphicsPacing.displayResetRequest == 1; }
bool PacingOff() { return !g_GraphicsPacing.pacingEnabled || g_GraphicsPacing.targetFps < 1; }

void ResetRing() {
  s_state.vblankWrite = s_state.vblankRead = s_state.vblankOutOfBounds = 0;
}

void FallBackToSleep(const char* why) {
  DebugConsole->Output("%s", why);
  ResetRing();
  s_state.vblankTimingFailed = true;
}

void Swap(int32_t interval) {
  if (interval != s_appliedInterval) {
    PlatformGL_SetSwapInterval(interval);
    s_appliedInterval = interval;
  }
  PlatformGL_Swap(GR_D3D_Window());
}

// The verdict both pacings share: a due display reset is never late, no pacing always
// is; otherwise wait() paces and answers whether the frame was late.
template <class Wait> bool Verdict(Wait wait) {
  if (ResetDue()) return false;
  if (PacingOff()) return true;
  bool late = wait();
  ++s_state.pacedFrames;
  return late;
}

// Sleep-based pacing (timing methods 0 and 1); true when the frame was late.
bool PaceSleep() {
  const GraphicsPacing& in = g_GraphicsPacing;
  int64_t previous = s_state.lastFrameTime;
  int64_t now = Now();
  if (s_state.lastFrameTime == -1) s_state.lastFrameTime = now;
  double period = 0.0;
  int64_t whole = 0;
  if (!PacingOff()) {
    double rate = std::fabs(double(in.targetFps) - s_state.composeRate) < 1.0 ? s_state.composeRate : in.targetFps;
    period = 1000000.0 / rate;
    whole = int64_t(period);
  }
  int64_t bound = s_state.refreshRate > 0.0f ? int64_t(1000000.0 / s_state.refreshRate) : 0;
  int64_t target = previous + s_state.scheduleOffset + whole;
  bool late = Verdict([&] {
    if (!(now < target || in.timingMethod == 2)) return true;
    Sleep(target - now);
    return false;
  });
  s_state.fraction += period - double(whole);
  if (s_state.fraction >= 1.0) {
    s_state.fraction -= 1.0;
    ++s_state.scheduleOffset;
  }
  s_state.lastFrameTime = Now();
  if (previous != -1)
    s_state.scheduleOffset =
        std::clamp(previous + s_state.scheduleOffset + whole - s_state.lastFrameTime, -bound, bound);
  return late;
}

} // namespace

const PresentState& Present_State() { return s_state; }

void Present_SetClock(int64_t (*now)(), void (*sleep)(int64_t)) {
  s_now = now;
  s_sleep = sleep;
}

void Present_SetRates(float refreshRate, float composeRate) {
  s_state.refreshRate = refreshRate;
  s_state.composeRate = composeRate;
}

void Present_ResetVBlankTiming() {
  s_state.vblankTimingFailed = false;
  ResetRing();
}

void Present_ShowWindow() {
  if (s_state.windowShown) return;
  PlatformGL_ShowWindow(GR_D3D_Window());
  s_state.windowShown = true;
}

void GR_D3D_BeginScene() {
  if (s_state.inScene || !GR_D3D_State().deviceExists) return;
  GR_ClearTextureStages();
  GR_SetRenderTarget(0, GR_Texture_Screen(), GR_Texture_Screen());
  s_state.inScene = true;
}

void GR_D3D_EndScene() {
  if (!s_state.inScene) return;
  if (GR_D3D_State().deviceExists) {
    VertexBuilder_Flush();
    VertexBuilder_EndFrame();
  }
  s_state.inScene = false;
}

void GR_D3D_CopyScreenToBackBuffer() {
  const GRDeviceState& device = GR_D3D_State();
  GRTexture* screen = GR_Texture_Screen();
  if (!device.deviceExists || !screen) return;
  GR_PushRenderTargets();
  for (int32_t slot = 0; slot < kColourTargets; ++slot) GR_SetRenderTarget(slot, nullptr, nullptr);
  float saved[3][16], identity[16];
  for (int32_t kind = 0; kind < 3; ++kind) Graphics_GetMatrix(kind, saved[kind]);
  Matrix_Identity(identity);
  Graphics_SetMatrices(identity, identity, identity);
  GR_D3D_SetRenderState(RS_ALPHABLENDENABLE, 0);
  GR_D3D_SaveStates();
  GR_D3D_SetRenderState(RS_COLORWRITEENABLE, 15);
  GR_D3D_SetRenderState(RS_ALPHATESTENABLE, 0);
  GR_D3D_SetRenderState(RS_CULLMODE, 0); // no culling
  GR_D3D_SetRenderState(RS_ZENABLE, 0);
  GR_D3D_SetViewport(0, 0, device.swapWidth, device.swapHeight);
  struct Vertex {
    float u, v;
    uint32_t colour;
    float x, y, z;
  };
  // Under the upper-left clip origin clip y -1 is the framebuffer's last row, which the
  // window shows at its top (textures keep row 0 there): v runs from 0 at y -1.
  const Vertex quad[4] = {{0, 0, 0xFFFFFFFFu, -1, -1, 0},
                          {0, 1, 0xFFFFFFFFu, -1, 1, 0},
                          {1, 0, 0xFFFFFFFFu, 1, -1, 0},
                          {1, 1, 0xFFFFFFFFu, 1, 1, 0}};
  if (void* out = VertexBuilder_Alloc(PR_TRIANGLESTRIP, screen, 24, 4)) std::copy(quad, quad + 4, static_cast<Vertex*>(out));
  VertexBuilder_Flush();
  Graphics_SetMatrices(saved[kMatrixWorld], saved[kMatrixView], saved[kMatrixProjection]);
  GR_D3D_RestoreStates();
  GR_D3D_SetRenderState(RS_ALPHABLENDENABLE, 1);
  GR_D3D_SetViewport(0, 0, device.windowWidth, device.windowHeight);
  GR_PopRenderTargets();
}

void GR_D3D_Present() {
  const GraphicsPacing& in = g_GraphicsPacing;
  bool vsync = GR_D3D_State().vsyncWanted;
  s_state.pacingTime = 0;
  if (ResetDue()) return;
  if (in.timingMethod == 2) {
    // No output to wait on: present as without vsync.
    if (vsync) DebugConsole->Output("Failed to get containing output\n");
    Swap(0);
    return;
  }
  int32_t interval = vsync ? 1 : 0;
  if ((in.timingMethod == 1 || in.timingMethod == 3) && !s_state.vblankTimingFailed) {
    int64_t start = Now();
    bool late = in.timingMethod == 3 ? Graphics_PaceFrameVBlank() : PaceSleep();
    s_state.pacingTime = Now() - start;
    if (late && (in.syncInterval == 0 || (in.allowSoftVSync && !vsync))) {
      interval = 0;
      if (vsync && (++s_state.syncOverrides & 0xFFF) == 0xFFF)
        DebugConsole->Output("Sync overridden g_SyncInterval %d overflow %d g_AllowSoftVSync %d g_Sync %d\n",
                             in.syncInterval, s_state.syncOverrides, int(in.allowSoftVSync), int(vsync));
    }
  }
  Swap(interval);
  ++s_state.presentCount;
}

bool Flip() {
  GR_D3D_CopyScreenToBackBuffer();
  GR_D3D_Present();
  Present_ShowWindow();
  WindowHandle window = GR_D3D_Window();
  if (s_state.presentCount == 1 && g_SharedRunnerBlockInherited) ++g_SharedRunnerBlock->presentedFrames;
  int32_t monitor = -1, x = 0, y = 0, w = 0, h = 0, hz = 0;
  if (window && PlatformGL_MonitorOf(window, &monitor, &x, &y, &w, &h, &hz)) {
    if (s_state.monitor == -1) {
      s_state.monitor = monitor;
    } else if (monitor != s_state.monitor) {
      s_state.monitor = monitor;
      Present_ResetVBlankTiming();
      g_GraphicsPacing.displayResetRequest = std::max(g_GraphicsPacing.displayResetRequest, 1);
      DebugConsole->Output("Flip() calling to reset in response to monitor change detection\n");
    }
    if (hz != 0) s_state.refreshRate = float(hz);
  }
  return true;
}

bool Graphics_PaceFrame() {
  switch (g_GraphicsPacing.timingMethod) {
  case 2: return true;
  case 3: return Graphics_PaceFrameVBlank();
  default: return PaceSleep();
  }
}

bool Graphics_PaceFrameVBlank() {
  const GraphicsPacing& in = g_GraphicsPacing;
  if (in.timingMethod == 2) return true;
  double v = 1000000.0 / s_state.refreshRate;
  int64_t now = Now();
  int64_t base = s_state.lastFrameTime == -1 ? now : s_state.lastFrameTime;
  int64_t previous = s_state.lastFrameTime = base;
  int64_t whole = PacingOff() ? 0 : int64_t(1000000.0 / in.targetFps);
  int64_t target = s_state.scheduleOffset + base + whole;
  int64_t adjust = 0, nextVBlank = 0;
  if (in.syncInterval > 0 && s_state.lastVBlankTime != -1) {
    double d = double(target - s_state.lastVBlankTime);
    int64_t k = int64_t(d / v);
    nextVBlank = int64_t(double(s_state.lastVBlankTime) + double(k) * v);
    double phase = d - double(k) * v;
    adjust = int64_t((v * 0.5 - double(int64_t(phase))) * 0.125);
    target += adjust;
  }
  bool late = Verdict([&] {
    int64_t margin = int64_t(v * 0.1);
    int32_t waits = int32_t(double(target - margin - now) / v);
    if (waits == 0 && nextVBlank > 0 && now < nextVBlank - margin) waits = 1;
    GR_D3D_WaitForVBlanks(waits);
    // The spare time would go to the runner's idle work first; there is none here.
    int64_t left = target - Now();
    if (left <= 0) return true;
    Sleep(std::min<int64_t>(left, 1000000));
    return false;
  });
  s_state.lastFrameTime = Now();
  if (previous != -1)
    s_state.scheduleOffset =
        std::clamp(previous + s_state.scheduleOffset + adjust + whole - s_state.lastFrameTime, -whole, whole);
  return late;
}

bool GR_D3D_WaitForVBlanks(int32_t count) {
  if (count <= 0) return true;
  FallBackToSleep("Vsync timing not supported in this output configuration - reverting to sleep-based timing\n");
  return true;
}

int64_t GR_D3D_UpdateFrameStatistics() { return -1; }

void Present_ResetState() {
  s_state = PresentState{};
  g_GraphicsPacing = GraphicsPacing{};
  s_now = nullptr;
  s_sleep = nullptr;
  s_appliedInterval = -1;
}
