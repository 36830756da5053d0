// The thin layer between the frame driver and the device: frame begin and end, the
// display size and viewport, the current 2-D view (view rectangle, the cull rectangle
// sprites cull against, and its orthographic matrices with room y growing down) and
// the drawing depth. Without a device (the null back end) only the bookkeeping runs.
// Main thread only.
#pragma once

#include <cstdint>

#include "platform/window/MessageQueue.h"

struct RValue;
struct CTexture;
struct GRTexture;

struct GraphicsViewRectangle {
  float x, y, w, h, angle;
};
struct GraphicsCullRectangle {
  float left, top, right, bottom;
};

extern GraphicsViewRectangle Graphics_ViewRect;
extern GraphicsCullRectangle Graphics_CullRect;
extern float Graphics_DrawDepth;
// Set: sprite drawing does not cull against Graphics_CullRect.
extern bool g_SpriteCullOff;

// Brings the device up for the window in a known state: display size (clamped to the
// desktop), transforms, render states, a cleared target, viewport and view over the
// back buffer. False when the device could not be made. flags: the screen flags.
// The first call also makes the white texture.
bool GR_D3D_Init(WindowHandle window, int32_t width, int32_t height, uint32_t flags);
// The 1 x 1 opaque white texture untextured primitives draw with (-1 / null until
// GR_D3D_Init or the first untextured draw makes it).
int32_t Graphics_WhiteTexture();
// Untextured drawing (shapes, paths) samples the white texture, so it shares batches
// with white-texture quads; made here if the front end has not made it yet.
GRTexture* Graphics_WhiteGPUTexture();
CTexture* Graphics_WhiteTextureRecord();
// Runner shut-down: the white texture goes, then the device.
void Graphics_Shutdown();

bool Graphics_BeginFrame();
// Closes the frame, then shows it (present) or only paces it.
bool Graphics_EndFrame(bool present);
// The present's duration less its pacing, and when the last frame ended.
int64_t Graphics_PresentDuration();
int64_t Graphics_FrameEndTime();

void Graphics_GetDisplaySize(int32_t* width, int32_t* height);
// Clamped to the desktop; the current size touches nothing.
void Graphics_SetDisplaySize(int32_t width, int32_t height);
void Graphics_ApplyWindowSize();
void Graphics_SetViewport(int32_t x, int32_t y, int32_t w, int32_t h);
void Graphics_GetViewport(int32_t* x, int32_t* y, int32_t* w, int32_t* h);

void Graphics_SetView(float x, float y, float w, float h, float angle);
// The view's matrices only: view and cull rectangles untouched, sprite culling off.
void Graphics_SetOrthoView(float x, float y, float w, float h, float angle);
void Graphics_SetCullRect(float x, float y, float w, float h, float angle);

// Where a perspective view takes the room's size (the room layer installs it; false or
// none: a 1 x 1 view).
void Graphics_SetRoomSizeSource(bool (*roomSize)(int32_t* width, int32_t* height));
// The view and cull rectangles from a view and projection; the inverses are computed
// when not given (null).
void Graphics_ViewFromMatrices(const float view[16], const float projection[16], const float* inverseView,
                               const float* inverseViewProjection);
// The planes (a, b, c, d) of view x projection: left, right, top, bottom, near, far.
// Recomputed only after the view or projection changed.
const float (*Graphics_GetFrustum())[4];

// One pixel of the current render target as a script value (a number is never
// negative); false with the number 0 when nothing could be read.
bool Graphics_ReadPixel(int32_t x, int32_t y, RValue* value);

float Graphics_ClampDepth(float depth);
void Graphics_SetDepth(float depth);

// Frees the surfaces, resets the display, clears and resends every render state. True.
bool Graphics_ResetDisplay();

void GraphicsFrontEnd_ResetState();
