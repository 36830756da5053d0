// Run_MainLoopTick and Run_Frame. Subsystems that are not part of the frame loop
// itself (audio, graphics, input, the debugger, jobs) come in through FrameHooks.
#include "Run/FrameDriver.h"

#include <algorithm>
#include <cmath>

#include "Base/GameClock.h"
#include "Base/Timing.h"
#include "Code/Exception.h"
#include "Code/RValue.h"
#include "Code/Script.h"
#include "Debug/Console.h"
#include "Object/GC.h"
#include "Object/ObjectBase.h"
#include "Graphics/GraphicsFrontEnd.h"
#include "Graphics/RenderState.h"
#include "Graphics/TextureGroups.h"
#include "IO/Input.h"
#include "Platform/JobManager.h"
#include "Platform/Mutex.h"
#include "Run/InstanceCreate.h"
#include "Run/MessagePump.h"
#include "Run/RoomDraw.h"
#include "Run/RoomSwitch.h"
#include "Run/StepOrder.h"
#include "Run/SaveGame.h"
#include "Time/TimeSource.h"

FrameTiming g_FrameTiming;

namespace {

constexpr int32_t kDefaultFps = 60;
constexpr int32_t kTimingNoPacing = 2;
// Refresh ratios from this on are paced by sleeping, not by the present.
constexpr int32_t kMaxPresentRatio = 5;

FrameHooks g_hooks;
FrameOverride g_frameOverride = nullptr;
void* g_frameContext = nullptr;

void Call(void (*hook)()) {
  if (hook) hook();
}

bool UsableFps(double fps) { return fps > 0.0 && std::isfinite(fps); }

// Waits out the budget, letting the job manager and the collector's free lists use
// the time first.
void Wait(FrameTiming& t, int64_t budget, double fps) {
  if (!t.framePacing || t.timingMethod == kTimingNoPacing) return;
  if ((t.timingMethod == 1 || t.timingMethod == 3) && g_hooks.refreshRate) {
    bool vsync = g_hooks.vsyncEnabled && g_hooks.vsyncEnabled();
    VSyncPlan plan = FramePacing_PlanVSync(vsync, t.fpsSet, fps, g_hooks.refreshRate());
    t.swapInterval = plan.swapInterval;
    if (plan.presentPaces) budget = 0;
  }
  t.sleepBudget = budget;
  budget = JobManager_OfferTime(budget);
  if (budget > 0) budget = FreedObjects_DrainWithin(budget);
  Call(g_hooks.spriteWait);
  Timing_Sleep(budget, true);
}

int32_t Tick() {
  FrameTiming& t = g_FrameTiming;
  int64_t now = Timing_Time();
  int64_t sinceLastTick = now - t.lastTickTime;
  t.lastTickTime = now;
  t.frameStart = std::min(t.frameStart, now);
  TimeSources_AdvanceRealTime(sinceLastTick);
  g_GameClock.Tick();

  // A game without a speed runs unpaced; the clock's own fallback rate only sizes
  // work that needs some rate.
  double clockFps = g_GameClock.GetFPS();
  t.fpsSet = g_GameClock.FpsSet() && UsableFps(clockFps);
  t.fps = t.fpsSet ? clockFps : double(kDefaultFps);
  int64_t elapsed = t.lastTickTime - t.frameStart;
  Wait(t, FramePacing_SleepBudget(t.fpsSet, t.fps, elapsed), t.fps);
  if (!g_Running) return kDefaultFps;

  now = Timing_Time();
  t.frameStart = now;
  g_GameClock.BeginFrame(now);
  if (now / 1000000 > t.secondStart / 1000000) {
    t.fpsReal = t.framesThisSecond;
    t.secondStart = now;
    t.framesThisSecond = 0;
  }
  ++t.framesThisSecond;
  ++t.totalTicks;
  int32_t fps = int32_t(t.fps);

  // Everything from the audio update to the room change runs under the frame lock, so
  // threads that share buffers with the frame never see one half-way through a frame.
  CMutexLock frameLock(Frame_GetLock());
  Call(g_hooks.audioUpdate);
  if (t.debuggerPause) {
    Call(g_hooks.debugService);
    return fps;
  }
  if (t.displayResetCountdown > 1) {
    --t.displayResetCountdown;
    Graphics_ApplyWindowSize();
  } else if (t.displayResetCountdown == 1) {
    Graphics_ResetDisplay();
    t.displayResetCountdown = 0;
  }

  Graphics_BeginFrame();
  Run_Frame();
  Call(g_hooks.endInputFrame);
  int64_t presentStart = Timing_Time();
  // A frame that asks for another room is not shown: the new room's first frame is.
  // Without a device (the null back end) the front end does nothing here.
  Graphics_EndFrame(g_PendingRoomChange < 0 && t.drawEnabled);
  t.frameTimeSpent = presentStart - t.frameStart;
  g_GameClock.SetLastPresentTime(t.frameTimeSpent);

  if (g_PendingRoomChange != kRoomChangeNone) {
    HandleRoomChangeRequest();
    return kDefaultFps;
  }
  Call(g_hooks.debugService);
  t.deltaTime = FramePacing_DeltaTime(&t.frameEnd, Timing_Time(), t.fps);
  ++t.frameCount;
  return fps;
}

} // namespace

// ---------------------------------------------------------------------------
// Pacing arithmetic

int64_t FramePacing_SleepBudget(bool fpsSet, double fps, int64_t elapsed) {
  if (!fpsSet || !UsableFps(fps)) return 0;
  float budget = 1000000.0f / float(fps) - float(elapsed);
  if (!(budget > 0.0f)) return 0;
  if (budget >= float(kMaxSleepBudget)) return kMaxSleepBudget;
  return int64_t(budget);
}

int32_t FramePacing_RefreshRatio(double refreshRate, double fps) {
  if (!UsableFps(fps) || !(refreshRate > 0.0) || !std::isfinite(refreshRate)) return 0;
  double ratio = refreshRate / fps;
  double whole = std::floor(ratio);
  if (whole > double(INT32_MAX - 1)) return INT32_MAX;
  return int32_t(whole) + (ratio - whole > 0.5 ? 1 : 0);
}

VSyncPlan FramePacing_PlanVSync(bool vsync, bool fpsSet, double fps, double refreshRate) {
  VSyncPlan plan{vsync ? 1 : 0, false};
  if (!fpsSet || !UsableFps(fps)) return plan;
  int32_t ratio = FramePacing_RefreshRatio(refreshRate, fps);
  if (ratio < kMaxPresentRatio) {
    plan.swapInterval = std::max(plan.swapInterval, ratio);
    // A present that waits for no vertical blank paces nothing: without this the
    // frames would run unthrottled (an unknown refresh rate, or a display slower than
    // half the game speed with vertical sync off).
    plan.presentPaces = plan.swapInterval > 0;
  }
  return plan;
}

int64_t FramePacing_DeltaTime(int64_t* frameEnd, int64_t end, double fps) {
  if (*frameEnd == -1) *frameEnd = end - int64_t(1000000.0 / (fps > 0.0 ? fps : double(kDefaultFps)));
  int64_t delta = end - *frameEnd;
  *frameEnd = end;
  return delta;
}

// ---------------------------------------------------------------------------
// Hooks and rollback accessors

void Frame_SetHooks(const FrameHooks& hooks) { g_hooks = hooks; }
const FrameHooks& Frame_GetHooks() { return g_hooks; }

void Rollback_SetFrameOverride(FrameOverride hook, void* context) {
  g_frameOverride = hook;
  g_frameContext = context;
}
void* Rollback_GetFrameContext() { return g_frameContext; }

// ---------------------------------------------------------------------------
// The tick and the frame

int32_t Run_MainLoopTick() {
  try {
    return Tick();
  } catch (const KXRILException& e) {
    Exception_HandleUncaught(e);
    return kDefaultFps;
  }
}

void Run_MainLoopTickHook() { Run_MainLoopTick(); }

void Run_Frame() {
  Nursery_Reset();
  if (g_frameOverride) {
    g_frameOverride(g_frameContext);
    return;
  }
  RunFrame_Begin();
  SaveGame_RunQueued();
  RunFrame_Input();
  if (g_FrameTiming.pauseWhenInactive && g_hooks.gameWindowActive && !g_hooks.gameWindowActive()) return;
  Run_Update();
  if (g_PendingRoomChange != kRoomChangeNone) return;
  RunFrame_Draw();
  if (g_PendingRoomChange == kRoomChangeNone) RunFrame_Collect();
}

// The full render state goes to the device each frame: a script may have changed it
// directly since the last one.
void RunFrame_Begin() { RenderStateManager::FlushAll(); }

void RunFrame_Input() {
  IO_Update();
  Call(g_hooks.platformUpdate);
}

void RunFrame_Draw() {
  TextureLoadManager_Update();
  Instance_RemoveDestroyed();
  if (g_FrameTiming.drawEnabled) {
    Room_Draw();
    ProcessDeferredChanges();
  }
  Call(g_hooks.videoUpdate);
  ProcessDeferredChanges();
  ++g_FrameTiming.framesDrawn;
}

void RunFrame_Collect() { GC_Step(-1); }

int64_t FreedObjects_DrainWithin(int64_t budget) {
  struct Window {
    int64_t start, budget;
  } window{Timing_Time(), budget};
  KXObjectBase::DrainFreeListsUntil(
      [](void* context) {
        const Window* w = static_cast<const Window*>(context);
        return Timing_Time() - w->start > w->budget;
      },
      &window);
  return std::max<int64_t>(0, budget - (Timing_Time() - window.start));
}

CMutex* Frame_GetLock() {
  // The buffer module's lock, which extension threads take around buffer access.
  static CMutex* const lock = Mutex_Named("g_pBufferMutex");
  return lock;
}

void FrameDriver_Reset() {
  g_FrameTiming = FrameTiming{};
  int64_t now = Timing_Time();
  g_FrameTiming.lastTickTime = g_FrameTiming.frameStart = g_FrameTiming.secondStart = now;
}

void FrameDriver_ResetState() {
  FrameDriver_Reset();
  g_hooks = FrameHooks{};
  g_frameOverride = nullptr;
  g_frameContext = nullptr;
  g_GameClock.ResetState();
}

// ---------------------------------------------------------------------------
// Scheduler resolution

namespace {
int32_t g_timerPeriod = -1; // in force, -1 none
int32_t g_savedSleepMargin = 0;
} // namespace

void SetSchedulerResolution(int32_t periodMs) {
  if (g_timerPeriod >= 0) {
    OutputConsole->Output("Unsetting previous scheduler resolution of %d\n", g_timerPeriod);
    g_SleepMargin.store(g_savedSleepMargin);
    g_timerPeriod = -1;
  }
  if (periodMs <= 0) return;
  if (periodMs > kTimerPeriodMax) periodMs = kTimerPeriodMax;
  if (periodMs < kTimerPeriodMin) periodMs = kTimerPeriodMin;
  g_timerPeriod = periodMs;
  OutputConsole->Output("Setting scheduler resolution to %d\n", periodMs);
  g_savedSleepMargin = g_SleepMargin.load();
  if (periodMs < g_savedSleepMargin) g_SleepMargin.store(periodMs);
}

int32_t SchedulerResolution_Get() { return g_timerPeriod; }
