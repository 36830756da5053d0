// Each frame's scene on the device, showing it (the screen texture copied into the
// window's back buffer, then a swap) and pacing the game to its target speed with one
// of four timing methods: 0 plain swaps, 1 sleep-based pacing, 2 no pacing (waits for
// the vertical blank when vsync is wanted), 3 vertical-blank counting. GL exposes no
// output to wait on, so methods 2 and 3 take their fallbacks. Main thread only.
#pragma once

#include <cstdint>

// What the frame driver hands the pacing each frame.
struct GraphicsPacing {
  int32_t targetFps = 60;
  bool pacingEnabled = true;     // the game runs at a target speed
  int32_t syncInterval = 0;      // g_SyncInterval, for methods 1 and 3
  bool allowSoftVSync = true;    // g_AllowSoftVSync
  int32_t timingMethod = 1;      // display_set_timing_method
  int32_t displayResetRequest = 0; // 1: the display resets at this frame
};
extern GraphicsPacing g_GraphicsPacing;

constexpr int32_t kVBlankRingSize = 60;

struct PresentState {
  float refreshRate = 60.0f, composeRate = 60.0f;
  int64_t lastFrameTime = -1, previousFrameTime = -1;
  int64_t scheduleOffset = 0;
  double fraction = 0.0; // the period's fractional microseconds carried over
  int32_t pacedFrames = 0;
  int64_t pacingTime = 0; // spent pacing in the last present
  bool vblankTimingFailed = false;
  int64_t vblankWaits[kVBlankRingSize] = {};
  int32_t vblankWrite = 0, vblankRead = 0, vblankOutOfBounds = 0;
  int64_t lastVBlankTime = -1;
  int32_t presentCount = 0;
  int32_t syncOverrides = 4094; // the overridden-sync log line's counter
  int32_t monitor = -1;         // the remembered monitor of the window, -1 none
  bool inScene = false;
  bool windowShown = false;
};
const PresentState& Present_State();
// The clock and sleep the pacing uses (null: the runner's Timing_Time and spinning
// Timing_Sleep); tests drive the pacing on a clock of their own.
void Present_SetClock(int64_t (*now)(), void (*sleep)(int64_t microseconds));
// The refresh and compose rates as the display reports them.
void Present_SetRates(float refreshRate, float composeRate);
// A display reset or a monitor change: vertical-blank timing is tried again.
void Present_ResetVBlankTiming();
// Shows the window the first time it is called (by the first flip or a full-screen
// reset, whichever comes first); nothing after.
void Present_ShowWindow();

// Opens the frame's scene on the screen texture (nothing while one is open or without
// a device); closes it, drawing the batch.
void GR_D3D_BeginScene();
void GR_D3D_EndScene();
// Shows the frame: screen texture to back buffer, present, then the window and
// monitor bookkeeping. True.
bool Flip();
void GR_D3D_CopyScreenToBackBuffer();
void GR_D3D_Present();
// Paces a frame that is not shown; true when it was late or pacing is off.
bool Graphics_PaceFrame();
bool Graphics_PaceFrameVBlank();
// Waits for count vertical blanks; without an output to wait on, falls back to
// sleep-based timing. True.
bool GR_D3D_WaitForVBlanks(int32_t count);
// The measured vertical-blank interval, -1 when there is none (always here: no frame
// statistics).
int64_t GR_D3D_UpdateFrameStatistics();

void Present_ResetState();
