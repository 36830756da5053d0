// Surfaces: off-screen colour textures (with an optional depth texture) that drawing can
// be redirected into through the surface stack. Ids come from a counter and are never
// handed out twice. Stage 0 sets push an entry that saves viewport, camera and targets;
// every reset pops one, so sets and resets always pair. Main thread only.
#pragma once

#include <cstdint>

class TBitmap;

struct CSurface {
  int32_t id;
  int32_t texture;      // colour texture slot
  int32_t depthTexture; // -1 when none
  int32_t width, height;
};

constexpr int32_t kNoApplicationSurface = int32_t(0xFEEEDEAD);
constexpr int32_t kSurfaceStackMax = 17;

// What a stack entry saves of the camera: the active camera's rectangle and matrices, or
// the default view's rectangle and id -1 when none is active (-2: destroyed since).
struct SurfaceCameraState {
  float viewX, viewY, viewW, viewH, angle;
  float view[16], projection[16];
  int32_t cameraId;
};

// The camera module above installs these; without them the current view rectangle is
// saved and restored through the front end.
struct SurfaceCameraHooks {
  void (*capture)(SurfaceCameraState* state);
  // Points the default camera at the rectangle and makes it active.
  void (*applyDefault)(float x, float y, float w, float h, float angle);
  void (*restore)(const SurfaceCameraState* state);
};
void Surface_SetCameraHooks(const SurfaceCameraHooks& hooks);

const char* Surface_FormatName(uint32_t format);
bool Surface_IsValidFormat(uint32_t format);

// -1 when a texture can't be made (or an explicit id is unknown); sizes must be positive.
int32_t Surface_Create(int32_t width, int32_t height, int32_t id, uint32_t format);
void Surface_Free(int32_t id, bool force);
void Surface_FreeAll();
bool Surface_Resize(int32_t id, int32_t width, int32_t height);

bool Surface_Exists(int32_t id);
CSurface* Surface_Get(int32_t id);
int32_t Surface_GetWidth(int32_t id);
int32_t Surface_GetHeight(int32_t id);
int32_t Surface_GetTexture(int32_t id);
int32_t Surface_GetDepthTexture(int32_t id);
bool Surface_HasDepth(int32_t id);
uint32_t Surface_GetFormat(int32_t id);
bool Surface_IsInTargetStack(int32_t id);
int32_t Surface_GetTarget();
int32_t Surface_GetDepthTarget();
int32_t Surface_GetStageTarget(int32_t stage);
int32_t Surface_StackDepth();

void Surface_SetDepthBuffersEnabled(bool on);
bool Surface_DepthBuffersEnabled();
int32_t Surface_GetApplicationSurface();
void Surface_SetApplicationSurface(int32_t id);
// While the GUI stage of the room drawing runs, emptying the stack sets up the GUI view
// through the hook instead of restoring viewport and camera.
void Surface_SetGuiStage(bool running, void (*setupGui)());

bool Surface_SetTarget(int32_t id);
bool Surface_SetTargetExt(int32_t stage, int32_t id, int32_t depthId);
bool Surface_ResetTarget();
void Surface_ForgetCamera(int32_t cameraId);
// The frame's end: an entry still on the stack is reported and the stack emptied.
bool Surface_CheckBalanced();

// Drawing a surface's colour texture; angles in degrees, colours 0xBBGGRR. A missing
// surface draws nothing (the part form raises "Trying to use non-existing surface.").
void Surface_Draw(int32_t id, float x, float y);
void Surface_DrawExt(int32_t id, float x, float y, float xscale, float yscale, float angle, uint32_t colour,
                     float alpha);
void Surface_DrawGeneral(int32_t id, float left, float top, float w, float h, float x, float y, float xscale,
                         float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float alpha);
// Nothing unless both sizes and the surface's are above 0.
void Surface_DrawStretched(int32_t id, float x, float y, float w, float h, uint32_t colour, float alpha);
void Surface_DrawTiled(int32_t id, float xorig, float yorig, float x, float y, float xscale, float yscale,
                       bool tileX, bool tileY, float areaLeft, float areaTop, float areaWidth, float areaHeight,
                       uint32_t colour, float alpha);
bool Surface_DrawPart(int32_t id, float left, float top, float w, float h, float x, float y, float xscale,
                      float yscale, uint32_t colour, float alpha);

// A rectangle of an rgba8 surface as a new bitmap (parts outside read as zero); null
// without a device, surface or texture, for another format or a non-positive size.
TBitmap* GR_Surface_Screenshot_Part(int32_t id, int32_t x, int32_t y, int32_t w, int32_t h);

void Surface_ResetState();
