// The OpenGL graphics device under the back end's GR_* names: one context on the main
// window (the device), the window's framebuffer as the back buffer (the swap chain),
// their recreation and rebuild after a lost context, and one report for failed calls.
// Clip control keeps depth 0..1 and texture row 0 at the top. Main thread only; every
// call needs the device's context current, which only this module makes current.
#pragma once

#include <cstdint>

#include "platform/window/MessageQueue.h"

// Results in the back end's 32-bit form: negative is a failure.
constexpr int32_t kGRDeviceRemoved = static_cast<int32_t>(0x887A0005u);
constexpr int32_t kGRInvalidArg = static_cast<int32_t>(0x80070057u);
constexpr int32_t kGRDeviceReset = static_cast<int32_t>(0x887A0007u);
constexpr int32_t kGRInvalidCall = static_cast<int32_t>(0x887A0001u);
constexpr int32_t kGRWasStillDrawing = static_cast<int32_t>(0x887A000Au);
constexpr int32_t kGROccluded = 0x087A0001; // the system refused full screen for now

// Screen flags the device reads.
constexpr uint32_t kScreenFullscreen = 0x1, kScreenVSync = 0x2, kScreenLinearFilter = 0x8,
                   kScreenKeepAspect = 0x10, kScreenDiscard = 0x40000;

struct GRDeviceState {
  bool deviceExists;        // the context is made
  bool software;            // the renderer is a software one (the warp device)
  bool deviceReady;         // device objects exist
  bool removedReported;     // a lost context was reported; later failures stay silent
  bool debugActivation;     // trace lines are printed
  bool swapChainExists;
  bool legacy;              // the swap chain was made in the single-buffer discard form
  bool createdWithVSync;
  uint32_t createdWithFlags;
  bool forceRecreate;
  bool vsyncWanted;         // g_Sync
  uint32_t screenFlags;
  int32_t swapWidth, swapHeight;
  int32_t windowWidth, windowHeight;
  int32_t displayWidth, displayHeight; // the monitor the game runs on
  int32_t requestedWidth, requestedHeight; // -1 when none pending
  int32_t maxTextureSize;
  uint32_t multisampleMask; // bit n: n samples usable for colour and depth
  int32_t multisampleCount; // for new render targets; 0 = none
  bool linearFilter, keepAspect;
};

const GRDeviceState& GR_D3D_State();
WindowHandle GR_D3D_Window();

bool GR_D3D_InitDisplay(WindowHandle window, int32_t width, int32_t height, uint32_t flags);
void GR_D3D_CreateDevice();
void GR_D3D_CreateSwapChain(WindowHandle window, int32_t width, int32_t height, uint32_t flags);
bool GR_D3D_SwapChainNeedsRecreate(uint32_t flags);
void GR_D3D_ResetDevice();
void GR_D3D_Release();
void GR_D3D_SetAntialias(int32_t samples);
void GR_D3D_SetVSync(bool on);
// The client size a display reset is to give the window (-1, -1: none); the next swap
// chain made clears it.
void GR_D3D_SetPendingSize(int32_t width, int32_t height);
void GR_D3D_SetDebugActivation(bool on);
// Whether a sample count is usable for both drawing and sampling in that GL format.
bool GR_D3D_SamplesSupported(uint32_t glFormat, int32_t count);
// Exclusive full screen: wanted in the shared runner block, borderless full screen off.
bool GR_D3D_ExclusiveFullscreenWanted();
// Takes the window out of exclusive full screen (game_change, before the new runner
// takes the display); full screen stays wanted in the block for that runner.
void GR_D3D_LeaveExclusiveFullscreen();
// Acts on the result of a present: a lost or reset device is rebuilt, an invalid call
// makes the swap chain and screen texture again.
void HandleDeviceLost(int32_t result);

// Reports a failed result (negative) once through a message box, or, for a lost
// device, ends with its reason; nothing after a lost device was reported.
void GR_D3D_CheckResult(int32_t result, const char* call, const char* path, int line);
// Turns the GL error state into a result and reports it; returns the result.
int32_t GR_GL_CheckError(const char* call, const char* path, int line);
#define GR_GL_CHECK(call) GR_GL_CheckError(call, __FILE__, __LINE__)

// Puts the device back as a fresh process has it (releases a device that exists).
void GLDevice_ResetState();
