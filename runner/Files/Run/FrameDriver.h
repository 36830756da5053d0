// The frame driver: Run_MainLoopTick, called once per pass of the main loop, advances
// the clocks, waits out the rest of the frame period, then under the frame lock runs
// one frame (input, the step, the draw, the collector's step), presents it, acts on a
// pending room change and measures the frame's delta time. The pacing arithmetic is
// pure functions so it can be checked without a clock. Main thread only.
#pragma once

#include <cstdint>

class CRoom;

// Timing state of the frame loop; times are microseconds of the runner's clock.
struct FrameTiming {
  int64_t lastTickTime = 0;
  int64_t frameStart = 0;
  bool fpsSet = true;
  double fps = 60.0;
  int64_t sleepBudget = 0;
  int64_t secondStart = 0;
  int32_t framesThisSecond = 0;
  int32_t fpsReal = 0;
  int64_t frameEnd = -1; // -1 before the first frame
  int64_t deltaTime = 0;
  int64_t frameCount = 0;
  int64_t totalTicks = 0;
  int64_t frameTimeSpent = 0;
  int32_t swapInterval = 0;
  int32_t timingMethod = 0; // 0 sleep, 1 and 3 vertical sync when possible, 2 no pacing
  bool framePacing = true;
  bool debuggerPause = false;
  int32_t displayResetCountdown = 0;
  bool drawEnabled = true;
  bool pauseWhenInactive = false;
  int64_t framesDrawn = 0;
};
extern FrameTiming g_FrameTiming;

// Pacing arithmetic.
constexpr int64_t kMaxSleepBudget = 1000000;
// The wait before a frame: one frame period (1000000 / fps, in single precision) less
// the time already spent, at least 0, at most one second. 0 without a usable frame
// rate (not set, 0, negative or not a number).
int64_t FramePacing_SleepBudget(bool fpsSet, double fps, int64_t elapsed);
// Display refresh rate / fps rounded to the nearest integer, ties down; 0 without a
// usable fps.
int32_t FramePacing_RefreshRatio(double refreshRate, double fps);
// Vertical-sync pacing: the swap interval (1 with vertical sync on, else 0; raised to
// the refresh ratio when that is below 5) and whether the present paces the frame
// (the sleep budget then becomes 0).
struct VSyncPlan {
  int32_t swapInterval;
  bool presentPaces;
};
VSyncPlan FramePacing_PlanVSync(bool vsync, bool fpsSet, double fps, double refreshRate);
// The delta time of a frame ending at end: end - the previous frame end; the first
// frame counts one frame period (fps 60 when fps is not above 0). Updates frameEnd.
int64_t FramePacing_DeltaTime(int64_t* frameEnd, int64_t end, double fps);

// What the frame needs from subsystems that plug in; a null hook does nothing.
struct FrameHooks {
  void (*audioUpdate)() = nullptr;     // end-of-playback events
  void (*debugService)() = nullptr;    // the debugger link
  void (*endInputFrame)() = nullptr;
  void (*platformUpdate)() = nullptr;   // focus changes
  bool (*gameWindowActive)() = nullptr; // null: the game window counts as active
  void (*videoUpdate)() = nullptr;
  void (*spriteWait)() = nullptr;    // the sprite module's use of the wait
  double (*refreshRate)() = nullptr; // display refresh rate; null: no vertical sync pacing
  bool (*vsyncEnabled)() = nullptr;
};
void Frame_SetHooks(const FrameHooks& hooks);
// Timing from now, no hooks, no frame override, and the game clock unpaced at no fixed
// speed.
void FrameDriver_ResetState();
const FrameHooks& Frame_GetHooks();

// One pass of the main loop; returns the game clock's fps as an integer (60 when a
// room change ended the tick or the game is not running). Script exceptions escaping
// the frame go to the uncaught-exception handling.
int32_t Run_MainLoopTick();
// The main loop's per-pass entry (RunnerLoopHooks::mainLoopTick).
void Run_MainLoopTickHook();

// Frame-override hook: when set, Run_Frame calls it with its context and nothing else.
using FrameOverride = void (*)(void* context);
void Rollback_SetFrameOverride(FrameOverride hook, void* context);
void* Rollback_GetFrameContext();

// One frame: begin, saves and loads, input, the step, the draw, the collector.
void Run_Frame();
void RunFrame_Begin();
void RunFrame_Input();
void RunFrame_Draw();
void RunFrame_Collect();

// Deletes objects waiting on the collector's free lists within the budget (the clock
// is read every 8 objects); returns the budget left.
int64_t FreedObjects_DrainWithin(int64_t budget);

// The global frame lock (recursive): held by the main thread from the audio update to
// the room change of every frame; threads that touch buffer contents take it too.
class CMutex;
CMutex* Frame_GetLock();

// Resets the frame loop's timing for a new run.
void FrameDriver_Reset();

// The timer period: the platform's timers are already this fine, so raising the
// resolution changes nothing but the bookkeeping, the log and the sleep margin.
constexpr int32_t kTimerPeriodMin = 1;
constexpr int32_t kTimerPeriodMax = 1000000;
// Ends a period in force (restoring the clock's sleep margin); a period above 0 is
// clamped, put in force and lowers the sleep margin to it.
void SetSchedulerResolution(int32_t periodMs);
// The period in force, -1 when none.
int32_t SchedulerResolution_Get();
