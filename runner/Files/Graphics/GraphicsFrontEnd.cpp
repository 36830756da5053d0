// The front end's globals and the view arithmetic. The cull rectangle is only
// recomputed when a view is set; the projection is built with a negative height so
// room y grows downwards on the target.
#include "Graphics/GraphicsFrontEnd.h"
#include "Graphics/Surface.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Base/Timing.h"
#include "Code/RValue.h"
#include "Graphics/BuiltinHelpers.h"
#include "Graphics/DisplayReset.h"
#include "Graphics/GLDevice.h"
#include "Graphics/GLState.h"
#include "Graphics/GLTargets.h"
#include "Graphics/GLTexture.h"
#include "Graphics/Present.h"
#include "Graphics/TextureTable.h"
#include "Graphics/RenderState.h"
#include "Graphics/Transforms.h"
#include "Graphics/VertexBatch.h"
#include "Platform/MemoryManager.h"
#include "platform/gl/GLContext.h"

GraphicsViewRectangle Graphics_ViewRect = {-1.0f, -1.0f, -1.0f, -1.0f, -1.0f};
GraphicsCullRectangle Graphics_CullRect = {};
float Graphics_DrawDepth = 0.0f;
bool g_SpriteCullOff = false;

namespace {

constexpr int32_t kProjectionYSign = 1;
constexpr float kMaxDepth = 16000.0f;

int32_t s_displayWidth = 640, s_displayHeight = 480;
int32_t s_viewport[4] = {-1, -1, -1, -1};
int64_t s_frameEnd = 0, s_presentDuration = 0;
bool (*s_roomSize)(int32_t*, int32_t*) = nullptr;
// The frustum and the view and projection it was made from.
float s_frustum[6][4] = {};
float s_frustumFrom[2][16] = {};
bool s_frustumMade = false;
int32_t s_whiteTexture = -1; // a 1 x 1 opaque white texture for untextured primitives
CTexture* s_whiteRecord = nullptr;

bool HaveDevice() { return GR_D3D_State().deviceExists; }

// A size at or above the desktop's becomes the desktop's.
void ClampToDesktop(int32_t* width, int32_t* height, WindowHandle window = GR_D3D_Window()) {
  int32_t dw = 0, dh = 0;
  PlatformGL_DisplaySize(window, &dw, &dh);
  if (dw > 0 && *width >= dw) *width = dw;
  if (dh > 0 && *height >= dh) *height = dh;
}

void BuildView(float x, float y, float w, float h, float angle, float radiansPerDegree, float view[16],
               float projection[16]) {
  float cx = x + 0.5f * w, cy = y + 0.5f * h;
  float eye[3] = {cx, cy, -16000.0f}, at[3] = {cx, cy, 0.0f};
  float up[3] = {std::sin(-angle * radiansPerDegree), std::cos(-angle * radiansPerDegree), 0.0f};
  Matrix_BuildLookAt(view, eye, at, up);
  Matrix_BuildOrtho(projection, w, -h * float(kProjectionYSign), 1.0f, 32000.0f);
}

} // namespace

bool GR_D3D_Init(WindowHandle window, int32_t width, int32_t height, uint32_t flags) {
  ClampToDesktop(&width, &height, window);
  s_displayWidth = width, s_displayHeight = height;
  bool made = GR_D3D_InitDisplay(window, width, height, flags);
  float identity[16];
  Matrix_Identity(identity);
  Graphics_SetMatrix(kMatrixWorld, identity);
  RenderStateManager::Reset();
  if (HaveDevice()) {
    GR_D3D_ResetStates();
    GR_D3D_SetRenderState(RS_ALPHABLENDENABLE, 1);
    GR_SetTexture(0, nullptr);
    Graphics_SetTextureFilter((flags & kScreenLinearFilter) != 0);
    VertexBuilder_Flush();
    RenderStateManager::FlushAll();
  }
  GR_D3D_Clear(0, 1.0f, 0, kClearColour | kClearDepth | kClearStencil);
  const GRDeviceState& device = GR_D3D_State();
  if (HaveDevice()) {
    VertexBuilder_Flush();
    Graphics_SetViewport(0, 0, device.swapWidth, device.swapHeight);
  }
  Graphics_SetView(0.0f, 0.0f, float(device.swapWidth), float(device.swapHeight), 0.0f);
  Graphics_WhiteGPUTexture();
  return made;
}

GRTexture* Graphics_WhiteGPUTexture() {
  // Made once: it survives display resets (its pixels are kept on the CPU side); made
  // again only when its slot was freed under it.
  if (s_whiteTexture < 0 || !Texture_GetIfValid(s_whiteTexture)) {
    const uint32_t white = 0xFFFFFFFFu;
    s_whiteTexture = Texture_CreateFromPixels(1, 1, &white, 4, kTexFormatRGBA8, 0);
    s_whiteRecord = Texture_Get(s_whiteTexture, false, true, true, false);
  }
  return s_whiteRecord ? s_whiteRecord->texture : nullptr;
}

int32_t Graphics_WhiteTexture() { return s_whiteTexture; }
CTexture* Graphics_WhiteTextureRecord() { return s_whiteRecord; }

void Graphics_Shutdown() {
  // Surfaces and vertex buffers free their GPU copies with their own modules.
  Texture_Unload(s_whiteTexture);
  s_whiteTexture = -1;
  s_whiteRecord = nullptr;
  GR_D3D_Release();
}

bool Graphics_BeginFrame() {
  if (!HaveDevice()) return false;
  GR_D3D_BeginScene();
  return true;
}

bool Graphics_EndFrame(bool present) {
  if (!HaveDevice()) return false;
  GR_D3D_EndScene();
  s_frameEnd = Timing_Time();
  if (present) {
    int64_t start = Timing_Time();
    Flip();
    s_presentDuration = Timing_Time() - start - Present_State().pacingTime;
  } else {
    Graphics_PaceFrame();
    s_presentDuration = 0;
  }
  return true;
}

int64_t Graphics_PresentDuration() { return s_presentDuration; }
int64_t Graphics_FrameEndTime() { return s_frameEnd; }

void Graphics_GetDisplaySize(int32_t* width, int32_t* height) {
  *width = s_displayWidth;
  *height = s_displayHeight;
}

void Graphics_SetDisplaySize(int32_t width, int32_t height) {
  ClampToDesktop(&width, &height);
  if (width == s_displayWidth && height == s_displayHeight) return;
  s_displayWidth = width;
  s_displayHeight = height;
  if (HaveDevice()) {
    VertexBuilder_Flush();
    Graphics_SetViewport(0, 0, width, height);
  }
  Graphics_SetView(0.0f, 0.0f, float(width), float(height), 0.0f);
}

void Graphics_ApplyWindowSize() { Graphics_ApplyPendingWindowSize(); }

void Graphics_SetViewport(int32_t x, int32_t y, int32_t w, int32_t h) {
  if (!HaveDevice()) return;
  VertexBuilder_Flush();
  s_viewport[0] = x, s_viewport[1] = y, s_viewport[2] = w, s_viewport[3] = h;
  GR_D3D_SetViewport(x, y, w, h);
}

void Graphics_GetViewport(int32_t* x, int32_t* y, int32_t* w, int32_t* h) {
  *x = s_viewport[0], *y = s_viewport[1], *w = s_viewport[2], *h = s_viewport[3];
}

void Graphics_SetView(float x, float y, float w, float h, float angle) {
  Graphics_ViewRect = {x, y, w, h, angle};
  Graphics_SetCullRect(x, y, w, h, angle);
  float view[16], projection[16];
  BuildView(x, y, w, h, angle, kDegToRad, view, projection);
  Graphics_SetMatrices(nullptr, view, projection);
}

void Graphics_SetOrthoView(float x, float y, float w, float h, float angle) {
  float view[16], projection[16];
  BuildView(x, y, w, h, angle, float(M_PI / 180.0), view, projection);
  Graphics_SetMatrix(kMatrixView, view);
  Graphics_SetMatrix(kMatrixProjection, projection);
  g_SpriteCullOff = true;
}

void Graphics_SetCullRect(float x, float y, float w, float h, float angle) {
  if (std::fabs(angle) < 0.001f) {
    Graphics_CullRect = {x - 0.999f, y - 0.999f, x + w + 0.999f, y + h + 0.999f};
    return;
  }
  float s = std::fabs(std::sin(angle * kDegToRad)), c = std::fabs(std::cos(angle * kDegToRad));
  float boxW = c * w + s * h, boxH = s * w + c * h;
  Graphics_CullRect = {x + (w - boxW) / 2, y + (h - boxH) / 2, x + (w + boxW) / 2, y + (h + boxH) / 2};
}

void Graphics_SetRoomSizeSource(bool (*roomSize)(int32_t*, int32_t*)) { s_roomSize = roomSize; }

void Graphics_ViewFromMatrices(const float view[16], const float projection[16], const float* inverseView,
                               const float* inverseViewProjection) {
  if (projection[11] != 0.0f) { // perspective: the whole room
    int32_t w = 1, h = 1;
    if (!s_roomSize || !s_roomSize(&w, &h)) w = h = 1;
    Graphics_ViewRect = {0.0f, 0.0f, float(w), float(h), 0.0f};
    Graphics_SetCullRect(0.0f, 0.0f, float(w), float(h), 0.0f);
    return;
  }
  float invView[16], inv[16];
  if (inverseView) {
    memcpy(invView, inverseView, sizeof invView);
  } else {
    memcpy(invView, view, sizeof invView);
    Matrix_Invert(invView);
  }
  if (inverseViewProjection) {
    memcpy(inv, inverseViewProjection, sizeof inv);
  } else {
    Matrix_Multiply(inv, view, projection);
    Matrix_Invert(inv);
  }
  // Screen point (u, v) at depth 0 back into the room.
  auto unproject = [&](float u, float v, float out[2]) {
    for (int32_t i = 0; i < 2; ++i) out[i] = u * inv[i] + v * inv[4 + i] + inv[12 + i];
  };
  float left[2], right[2], low[2], high[2];
  unproject(-1, 0, left);
  unproject(1, 0, right);
  unproject(0, -1, low);
  unproject(0, 1, high);
  float width = std::hypot(right[0] - left[0], right[1] - left[1]);
  float height = std::hypot(high[0] - low[0], high[1] - low[1]);
  float x = invView[12] - width / 2, y = invView[13] - height / 2;
  float ux = (high[0] - low[0]) / height, uy = (high[1] - low[1]) / height;
  constexpr float kTurn = 6.2831855f;
  float a = std::acos(std::clamp(uy, -1.0f, 1.0f));
  float angle = ux >= 0 ? a / kTurn * 360.0f : (kTurn - a) / kTurn * 360.0f;
  Graphics_ViewRect = {x, y, width, height, angle};
  Graphics_SetCullRect(x, y, width, height, angle);
}

const float (*Graphics_GetFrustum())[4] {
  const float* view = Graphics_GetMatrixPtr(kMatrixView);
  const float* projection = Graphics_GetMatrixPtr(kMatrixProjection);
  if (s_frustumMade && memcmp(view, s_frustumFrom[0], sizeof s_frustumFrom[0]) == 0 &&
      memcmp(projection, s_frustumFrom[1], sizeof s_frustumFrom[1]) == 0)
    return s_frustum;
  memcpy(s_frustumFrom[0], view, sizeof s_frustumFrom[0]);
  memcpy(s_frustumFrom[1], projection, sizeof s_frustumFrom[1]);
  s_frustumMade = true;
  float m[16];
  Matrix_Multiply(m, view, projection);
  auto column = [&](int32_t j, int32_t i) { return m[4 * i + j]; };
  // (column 3 + sign x column j) for each plane; sign 0 is column j alone.
  const struct {
    int32_t j;
    float sign;
  } planes[6] = {{0, 1}, {0, -1}, {1, -1}, {1, 1}, {2, 0}, {2, -1}};
  for (int32_t p = 0; p < 6; ++p) {
    for (int32_t i = 0; i < 4; ++i)
      s_frustum[p][i] = planes[p].sign == 0 ? column(2, i) : column(3, i) + planes[p].sign * column(planes[p].j, i);
    float length = std::sqrt(s_frustum[p][0] * s_frustum[p][0] + s_frustum[p][1] * s_frustum[p][1] +
                             s_frustum[p][2] * s_frustum[p][2]);
    float scale = 1.0f / length;
    for (float& v : s_frustum[p]) v *= scale;
  }
  return s_frustum;
}

bool Graphics_ReadPixel(int32_t x, int32_t y, RValue* value) {
  VertexBuilder_Flush();
  GRTexture* target = GR_RenderTarget(GR_RenderTargetTop(), 0);
  uint8_t* texel = target ? GR_Texture_ReadPixels(target, x, y, 1, 1) : nullptr;
  if (!texel) {
    Surface_PixelToValue(value, nullptr, kTexFormatRGBA8);
    return false;
  }
  Surface_PixelToValue(value, texel, target->format);
  MEM_FREE(texel);
  // Truncated to an unsigned 32-bit word (wrapping); what no integer holds reads as 0.
  if (value->Kind() == VALUE_REAL) {
    double r = value->real;
    value->real = std::isfinite(r) && std::fabs(r) < 9.0e18 ? double(uint32_t(int64_t(r))) : 0.0;
  }
  return true;
}

float Graphics_ClampDepth(float depth) { return std::clamp(depth, -kMaxDepth, kMaxDepth); }
void Graphics_SetDepth(float depth) { Graphics_DrawDepth = Graphics_ClampDepth(depth); }

bool Graphics_ResetDisplay() {
  Surface_FreeAll(); // their contents don't survive the reset; the room drawing makes its own again
  GraphicsResetM();
  GR_D3D_Clear(0, 1.0f, 0, kClearColour | kClearDepth | kClearStencil);
  RenderStateManager::FlushAll();
  return true;
}

void GraphicsFrontEnd_ResetState() {
  Graphics_ViewRect = {-1.0f, -1.0f, -1.0f, -1.0f, -1.0f};
  Graphics_CullRect = {};
  Graphics_DrawDepth = 0.0f;
  g_SpriteCullOff = false;
  s_displayWidth = 640, s_displayHeight = 480;
  for (int32_t& v : s_viewport) v = -1;
  s_frameEnd = s_presentDuration = 0;
  s_roomSize = nullptr;
  s_frustumMade = false;
  s_whiteTexture = -1; // the table's reset freed it
  s_whiteRecord = nullptr;
}
