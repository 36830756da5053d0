// Surfaces and the surface stack. A stage 0 set always pushes an entry (also when the
// targets stay as they are), so the matching reset pops exactly one; the device's own
// target stack is pushed and popped only when the targets really change. A new colour
// or depth texture is cleared (transparent black, depth 1.0) the first time it is set.
#include "Graphics/Surface.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "Code/Exception.h"
#include "Debug/Console.h"
#include "Graphics/GLDevice.h"
#include "Graphics/GLTargets.h"
#include "Graphics/GLTexture.h"
#include "Graphics/GraphicsFrontEnd.h"
#include "Graphics/QuadDraw.h"
#include "Graphics/TextureTable.h"
#include "Graphics/Transforms.h"
#include "Graphics/VertexBatch.h"
#include "Platform/MemoryManager.h"
#include "Sprite/Bitmap.h"

namespace {

struct SurfaceRecord {
  CSurface surface;
  // New textures are cleared on their first use as a target.
  bool colourNeedsClear, depthNeedsClear;
};

struct SurfaceStackEntry {
  int32_t viewport[4];
  SurfaceCameraState camera;
  bool spriteCullOff;
  int32_t targets[5]; // stages 0 to 3, then depth
};

constexpr int32_t kDepthSlot = 4;

std::map<int32_t, SurfaceRecord> s_surfaces;
int32_t s_nextId = 0;
bool s_depthBuffers = true;
int32_t s_appSurface = kNoApplicationSurface;
int32_t s_appWidth = 0, s_appHeight = 0;
int32_t s_targets[5] = {-1, -1, -1, -1, -1};
SurfaceStackEntry s_stack[kSurfaceStackMax];
int32_t s_depth = 0;
bool s_guiStage = false;
void (*s_setupGui)() = nullptr;

// Without the camera module the front end's view rectangle is what is saved.
void CaptureView(SurfaceCameraState* state) {
  *state = {};
  state->viewX = Graphics_ViewRect.x, state->viewY = Graphics_ViewRect.y;
  state->viewW = Graphics_ViewRect.w, state->viewH = Graphics_ViewRect.h;
  state->angle = Graphics_ViewRect.angle;
  state->cameraId = -1;
}
void RestoreView(const SurfaceCameraState* state) {
  Graphics_SetView(state->viewX, state->viewY, state->viewW, state->viewH, state->angle);
}
constexpr SurfaceCameraHooks kFrontEndHooks = {CaptureView, Graphics_SetView, RestoreView};
SurfaceCameraHooks s_camera = kFrontEndHooks;

bool HaveDevice() { return GR_D3D_State().deviceExists; }

SurfaceRecord* Find(int32_t id) {
  auto at = s_surfaces.find(id);
  return at == s_surfaces.end() ? nullptr : &at->second;
}

GRTexture* GpuOf(int32_t texture) { return texture >= 0 ? Texture_GetGPUTexture(texture) : nullptr; }

bool IsCurrentTarget(int32_t id) {
  return std::find(std::begin(s_targets), std::end(s_targets), id) != std::end(s_targets);
}

void SetAppSize(int32_t id, int32_t width, int32_t height) {
  if (id == s_appSurface) s_appWidth = width, s_appHeight = height;
}

// Either texture may be missing (-1); the ids are left for the caller to reset or drop.
void UnloadTextures(const CSurface* surface) {
  Texture_Unload(surface->texture);
  Texture_Unload(surface->depthTexture);
}

void ClearMarked(SurfaceRecord* colour, SurfaceRecord* depth) {
  uint32_t flags = 0;
  if (colour && colour->colourNeedsClear) flags |= kClearColour, colour->colourNeedsClear = false;
  if (depth && depth->depthNeedsClear) flags |= kClearDepth | kClearStencil, depth->depthNeedsClear = false;
  if (flags) GR_D3D_Clear(0, 1.0f, 0, flags);
}

} // namespace

void Surface_SetCameraHooks(const SurfaceCameraHooks& hooks) { s_camera = hooks; }

const char* Surface_FormatName(uint32_t format) {
  switch (format) {
  case 6: return "surface_rgba8unorm";
  case 9: return "surface_r16float";
  case 10: return "surface_r32float";
  case 11: return "surface_rgba4unorm";
  case 12: return "surface_r8unorm";
  case 13: return "surface_rg8unorm";
  case 14: return "surface_rgba16float";
  case 15: return "surface_rgba32float";
  default: return "surface_unknown";
  }
}

bool Surface_IsValidFormat(uint32_t format) { return std::strcmp(Surface_FormatName(format), "surface_unknown") != 0; }

int32_t Surface_Create(int32_t width, int32_t height, int32_t id, uint32_t format) {
  // Sizes come from scripts: nothing that can't be a texture is passed on.
  if (width <= 0 || height <= 0) return -1;
  SurfaceRecord* record = nullptr;
  if (id == -1) {
    while (s_surfaces.count(s_nextId)) ++s_nextId;
    id = s_nextId++;
    record = &s_surfaces[id];
  } else {
    record = Find(id);
    if (!record) return -1;
  }
  record->surface = {id, -1, -1, width, height};
  record->surface.texture = Texture_CreateBlank(width, height, true, false, format);
  if (record->surface.texture >= 0 && s_depthBuffers)
    record->surface.depthTexture = Texture_CreateBlank(width, height, false, false, kTexFormatDepth);
  if (record->surface.texture < 0 || (s_depthBuffers && record->surface.depthTexture < 0)) {
    UnloadTextures(&record->surface);
    s_surfaces.erase(id);
    SetAppSize(id, 1, 1);
    return -1;
  }
  record->colourNeedsClear = true;
  record->depthNeedsClear = record->surface.depthTexture >= 0;
  SetAppSize(id, width, height);
  return id;
}

namespace {
void ReleaseTextures(SurfaceRecord* record) {
  if (IsCurrentTarget(record->surface.id)) Surface_ResetTarget();
  UnloadTextures(&record->surface);
  record->surface.texture = record->surface.depthTexture = -1;
}
} // namespace

void Surface_Free(int32_t id, bool force) {
  if (id == s_appSurface && !force) return;
  SurfaceRecord* record = Find(id);
  if (!record) return;
  VertexBuilder_Flush();
  ReleaseTextures(record);
  s_surfaces.erase(id);
}

void Surface_FreeAll() {
  for (auto& [id, record] : s_surfaces) UnloadTextures(&record.surface);
  s_surfaces.clear();
  s_appSurface = kNoApplicationSurface;
}

bool Surface_Resize(int32_t id, int32_t width, int32_t height) {
  if (Surface_IsInTargetStack(id)) {
    Error_Report("Surface in use via surface_set_target(). It can not be resized until it has been removed from "
                 "the surface stack.");
    return false;
  }
  SurfaceRecord* record = Find(id);
  if (!record || width <= 0 || height <= 0) return false;
  uint32_t format = Surface_GetFormat(id);
  VertexBuilder_Flush();
  ReleaseTextures(record);
  record->surface.width = record->surface.height = 0;
  SetAppSize(id, 1, 1);
  return Surface_Create(width, height, id, format ? format : kTexFormatRGBA8) >= 0;
}

bool Surface_Exists(int32_t id) { return Find(id) != nullptr; }
CSurface* Surface_Get(int32_t id) {
  SurfaceRecord* record = Find(id);
  return record ? &record->surface : nullptr;
}
int32_t Surface_GetWidth(int32_t id) {
  if (id == s_appSurface) return s_appWidth;
  CSurface* s = Surface_Get(id);
  return s ? s->width : -1;
}
int32_t Surface_GetHeight(int32_t id) {
  if (id == s_appSurface) return s_appHeight;
  CSurface* s = Surface_Get(id);
  return s ? s->height : -1;
}
int32_t Surface_GetTexture(int32_t id) {
  CSurface* s = Surface_Get(id);
  return s ? s->texture : -1;
}
int32_t Surface_GetDepthTexture(int32_t id) {
  CSurface* s = Surface_Get(id);
  return s ? s->depthTexture : -1;
}
bool Surface_HasDepth(int32_t id) { return Surface_GetDepthTexture(id) >= 0; }
uint32_t Surface_GetFormat(int32_t id) {
  GRTexture* t = GpuOf(Surface_GetTexture(id));
  return t ? t->format : 0;
}

bool Surface_IsInTargetStack(int32_t id) {
  if (IsCurrentTarget(id)) return true;
  for (int32_t i = 0; i < s_depth; ++i)
    if (std::find(std::begin(s_stack[i].targets), std::end(s_stack[i].targets), id) != std::end(s_stack[i].targets))
      return true;
  return false;
}

int32_t Surface_GetTarget() { return s_targets[0]; }
int32_t Surface_GetDepthTarget() { return s_targets[kDepthSlot]; }
int32_t Surface_GetStageTarget(int32_t stage) { return stage >= 0 && stage < 4 ? s_targets[stage] : -1; }
int32_t Surface_StackDepth() { return s_depth; }

void Surface_SetDepthBuffersEnabled(bool on) { s_depthBuffers = on; }
bool Surface_DepthBuffersEnabled() { return s_depthBuffers; }
int32_t Surface_GetApplicationSurface() { return s_appSurface; }
void Surface_SetApplicationSurface(int32_t id) {
  s_appSurface = id;
  CSurface* s = Surface_Get(id);
  s_appWidth = s ? s->width : 0, s_appHeight = s ? s->height : 0;
}
void Surface_SetGuiStage(bool running, void (*setupGui)()) { s_guiStage = running, s_setupGui = setupGui; }

bool Surface_SetTarget(int32_t id) { return Surface_SetTargetExt(0, id, -1); }

bool Surface_SetTargetExt(int32_t stage, int32_t id, int32_t depthId) {
  if (stage < 0 || stage > 3) {
    DebugConsole->Output("surface_set_target failing as stage not valid %d %d\n", stage, s_depth);
    return false;
  }
  if (stage == 0 && depthId == -1) depthId = id;
  bool changes = id != s_targets[stage] || (stage == 0 && depthId != s_targets[kDepthSlot]);
  if (changes) {
    if (!HaveDevice()) {
      DebugConsole->Output("surface_set_target failing as graphics are not valid %d\n", s_depth);
      return false;
    }
    VertexBuilder_Flush();
  }
  SurfaceRecord* record = Find(id);
  if (!record) {
    Error_Report("Trying to set a surface target that does not exist.");
    return false;
  }
  SurfaceRecord* depthRecord = stage == 0 ? Find(depthId) : nullptr;
  if (stage == 0 && depthId != id && !depthRecord) {
    Error_Report("Trying to use a depth buffer of a surface target that does not exist.");
    return false;
  }
  GRTexture* colour = GpuOf(record->surface.texture);
  if (!colour) {
    DebugConsole->Output("surface_set_target failing as texture is NULL\n");
    return false;
  }
  if (s_depth >= kSurfaceStackMax) {
    Error_Report("Surface stack is full - ensure surface_reset_target() is called for each surface_set_target().");
    return false;
  }

  if (stage > 0) {
    if (!changes) return true;
    s_targets[stage] = id;
    GR_SetRenderTarget(stage, colour, nullptr);
    // A clear reaches every bound target: the new texture is cleared alone on a level
    // of its own (when the device's stack has none left, the mark waits for a later set).
    if (record->colourNeedsClear && GR_PushRenderTargets()) {
      GR_SetRenderTarget(0, colour, nullptr);
      for (int32_t slot = 1; slot < kColourTargets; ++slot) GR_SetRenderTarget(slot, nullptr, nullptr);
      ClearMarked(record, nullptr);
      GR_PopRenderTargets();
    }
    return true;
  }

  SurfaceStackEntry& entry = s_stack[s_depth++];
  Graphics_GetViewport(&entry.viewport[0], &entry.viewport[1], &entry.viewport[2], &entry.viewport[3]);
  s_camera.capture(&entry.camera);
  entry.spriteCullOff = g_SpriteCullOff;
  std::copy(std::begin(s_targets), std::end(s_targets), entry.targets);
  if (!changes) return true;

  // A failure below keeps the entry: the script's reset still balances the set.
  if (!GR_PushRenderTargets()) {
    Error_Report("surface stack is full - ensure surface_reset_target() is called for each surface_set_target().");
    return false;
  }
  GRTexture* depth = depthRecord ? GpuOf(depthRecord->surface.depthTexture) : nullptr;
  if (!GR_SetRenderTarget(0, colour, depth)) {
    DebugConsole->Output("surface_set_target failing as SetRenderTarget failed %d\n", s_depth);
    return false;
  }
  Graphics_SetViewport(0, 0, record->surface.width, record->surface.height);
  s_camera.applyDefault(0.0f, 0.0f, float(record->surface.width), float(record->surface.height), 0.0f);
  ClearMarked(record, depth ? depthRecord : nullptr);
  s_targets[0] = id;
  s_targets[kDepthSlot] = depthId;
  return true;
}

bool Surface_ResetTarget() {
  if (s_depth == 0) {
    Error_Report("Unbalanced surface stack. you are trying to pop a surface that has not been set.");
    return false;
  }
  SurfaceStackEntry& entry = s_stack[s_depth - 1];
  bool differs = !std::equal(std::begin(s_targets), std::end(s_targets), entry.targets);
  if (differs) {
    if (!HaveDevice()) {
      DebugConsole->Output("surface_reset_target failing as graphics not valid %d\n", s_depth);
      return false;
    }
    VertexBuilder_Flush();
    // Stages 1 to 3 are not pushed with the device's stack: they are set back by hand.
    for (int32_t stage = 1; stage < kColourTargets; ++stage)
      if (s_targets[stage] != entry.targets[stage])
        GR_SetRenderTarget(stage, GpuOf(Surface_GetTexture(entry.targets[stage])), nullptr);
    if (s_targets[0] != entry.targets[0] || s_targets[kDepthSlot] != entry.targets[kDepthSlot]) {
      if (!GR_PopRenderTargets()) {
        DebugConsole->Output("surface_reset_target failing as RestoreRenderTarget fails %d\n", s_depth);
        return false;
      }
    }
  }
  --s_depth;
  std::copy(std::begin(entry.targets), std::end(entry.targets), s_targets);
  g_SpriteCullOff = entry.spriteCullOff;
  if (s_guiStage && s_depth == 0 && s_setupGui) {
    s_setupGui();
    return true;
  }
  if (differs) {
    Graphics_SetViewport(entry.viewport[0], entry.viewport[1], entry.viewport[2], entry.viewport[3]);
    s_camera.restore(&entry.camera);
  }
  return true;
}

void Surface_ForgetCamera(int32_t cameraId) {
  for (int32_t i = 0; i < s_depth; ++i)
    if (s_stack[i].camera.cameraId == cameraId) s_stack[i].camera.cameraId = -2;
}

bool Surface_CheckBalanced() {
  if (s_depth == 0) return true;
  Error_Report("Unbalanced surface stack. You MUST use surface_reset_target() for each set. {%d}\n", s_depth);
  return false;
}

void Surface_Draw(int32_t id, float x, float y) {
  if (CSurface* s = Surface_Get(id)) Graphics_DrawTextureSimple(s->texture, x, y);
}

void Surface_DrawExt(int32_t id, float x, float y, float xscale, float yscale, float angle, uint32_t colour,
                     float alpha) {
  if (CSurface* s = Surface_Get(id))
    Graphics_DrawTexture(s->texture, 0, 0, x, y, xscale, yscale, angle * kDegToRad, colour, alpha);
}

void Surface_DrawGeneral(int32_t id, float left, float top, float w, float h, float x, float y, float xscale,
                         float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float alpha) {
  if (CSurface* s = Surface_Get(id))
    Graphics_DrawTextureGeneral(s->texture, left, top, w, h, x, y, xscale, yscale, angle * kDegToRad, c1, c2, c3,
                                c4, alpha);
}

void Surface_DrawStretched(int32_t id, float x, float y, float w, float h, uint32_t colour, float alpha) {
  CSurface* s = Surface_Get(id);
  if (!s || !(w > 0) || !(h > 0) || s->width <= 0 || s->height <= 0) return;
  Graphics_DrawTexture(s->texture, 0, 0, x, y, w / float(s->width), h / float(s->height), 0, colour, alpha);
}

void Surface_DrawTiled(int32_t id, float xorig, float yorig, float x, float y, float xscale, float yscale,
                       bool tileX, bool tileY, float areaLeft, float areaTop, float areaWidth, float areaHeight,
                       uint32_t colour, float alpha) {
  if (CSurface* s = Surface_Get(id))
    Graphics_DrawTextureTiled(s->texture, xorig, yorig, x, y, xscale, yscale, tileX, tileY, areaLeft, areaTop,
                              areaWidth, areaHeight, colour, alpha);
}

bool Surface_DrawPart(int32_t id, float left, float top, float w, float h, float x, float y, float xscale,
                      float yscale, uint32_t colour, float alpha) {
  CSurface* s = Surface_Get(id);
  if (!s) {
    Error_Report("Trying to use non-existing surface.");
    return false;
  }
  return Graphics_DrawTexturePart(s->texture, left, top, w, h, x, y, xscale, yscale, 0, colour, alpha);
}

TBitmap* GR_Surface_Screenshot_Part(int32_t id, int32_t x, int32_t y, int32_t w, int32_t h) {
  if (!HaveDevice()) return nullptr;
  VertexBuilder_Flush();
  GRTexture* t = GpuOf(Surface_GetTexture(id));
  if (!t) return nullptr;
  if (t->format != kTexFormatRGBA8) {
    DebugConsole->Output("GR_Surface_Screenshot_Part - can't add surface with format %s, must be %s\n",
                         Surface_FormatName(t->format), Surface_FormatName(kTexFormatRGBA8));
    return nullptr;
  }
  // Regions come from scripts: the bitmap's bytes must fit, and the read clips itself
  // (texels outside the texture read as zero).
  if (w <= 0 || h <= 0 || int64_t(w) * int64_t(h) * 4 > INT32_MAX) return nullptr;
  if (x < 0 || y < 0 || int64_t(x) + w > t->width || int64_t(y) + h > t->height)
    DebugConsole->Output("Trying to grab data from outside surface bounds: x = %d, y = %d, w = %d, h = %d\n", x, y,
                         w, h);
  uint8_t* pixels = GR_Texture_ReadPixels(t, x, y, w, h);
  if (!pixels) return nullptr;
  TBitmap* bitmap = new TBitmap();
  bitmap->SetFormat(7);
  bitmap->SetWidth(w);
  bitmap->SetHeight(h);
  for (int32_t row = 0; row < h; ++row) {
    uint8_t* to = nullptr;
    int32_t rowSize = 0;
    bitmap->Lock(row, &to, &rowSize);
    if (to) memcpy(to, pixels + size_t(row) * size_t(w) * 4, std::min<size_t>(size_t(rowSize), size_t(w) * 4));
  }
  MEM_FREE(pixels);
  return bitmap;
}

void Surface_ResetState() {
  // The device's textures go with the texture table's reset; only the records go here.
  s_surfaces.clear();
  s_nextId = 0;
  s_depthBuffers = true;
  s_appSurface = kNoApplicationSurface;
  s_appWidth = s_appHeight = 0;
  std::fill(std::begin(s_targets), std::end(s_targets), -1);
  s_depth = 0;
  s_guiStage = false;
  s_setupGui = nullptr;
  s_camera = kFrontEndHooks;
}
