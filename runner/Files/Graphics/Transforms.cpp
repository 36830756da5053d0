// Current transforms, clearing, matrix arithmetic, the matrix stack and the scripts'
// lights. The two products are never set: they follow the view, projection and world.
// A clear is limited to the viewport by the scissor, with every write mask open, and
// leaves the device state as it found it.
#include "Graphics/Transforms.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <cassert>
#include <cmath>
#include <cstring>

#include "Graphics/Colour.h"
#include "Graphics/GLDevice.h"
#include "Graphics/GLState.h"
#include "Graphics/GLTargets.h"
#include "Graphics/GLTexture.h"
#include "Graphics/RenderState.h"

namespace {

float s_matrices[5][16];
bool s_viewOrProjectionChanged = false;
float s_stack[kMatrixStackSlots][16];
int32_t s_stackTop = 0;
LightTable s_lights = {};

void Recompute(bool worldView) {
  if (worldView) Matrix_Multiply(s_matrices[kMatrixWorldView], s_matrices[kMatrixWorld], s_matrices[kMatrixView]);
  Matrix_Multiply(s_matrices[kMatrixWorldViewProjection], s_matrices[kMatrixWorldView],
                  s_matrices[kMatrixProjection]);
}

bool ValidLight(int32_t index) { return index >= 0 && index < 8; }

} // namespace

void Graphics_SetMatrices(const float* world, const float* view, const float* projection) {
  if (!GR_D3D_State().deviceExists) return;
  RenderState_FlushBatch();
  if (world) memcpy(s_matrices[kMatrixWorld], world, sizeof s_matrices[0]);
  if (view) memcpy(s_matrices[kMatrixView], view, sizeof s_matrices[0]);
  if (projection) memcpy(s_matrices[kMatrixProjection], projection, sizeof s_matrices[0]);
  Recompute(world || view);
  GR_D3D_MarkDirty(kStateTransforms);
  if (view || projection) s_viewOrProjectionChanged = true;
}

void Graphics_SetMatrix(int32_t kind, const float m[16]) {
  switch (kind) {
  case kMatrixView: Graphics_SetMatrices(nullptr, m, nullptr); break;
  case kMatrixProjection: Graphics_SetMatrices(nullptr, nullptr, m); break;
  case kMatrixWorld: Graphics_SetMatrices(m, nullptr, nullptr); break;
  default: assert(false && "matrix kind out of range");
  }
}

void Graphics_GetMatrix(int32_t number, float out[16]) { memcpy(out, Graphics_GetMatrixPtr(number), 16 * sizeof(float)); }

const float* Graphics_GetMatrixPtr(int32_t number) {
  assert(number >= 0 && number < 5);
  return s_matrices[number < 0 || number > 4 ? 0 : number];
}

bool Graphics_ViewOrProjectionChanged() { return s_viewOrProjectionChanged; }
void Graphics_ClearViewOrProjectionChanged() { s_viewOrProjectionChanged = false; }

void GR_D3D_Clear(uint32_t colour, float depth, int32_t stencil, uint32_t flags) {
  flags &= kClearColour | kClearDepth | kClearStencil;
  if (!GR_D3D_State().deviceExists || !flags) return;
  // The target size: the first bound colour target's, or the back buffer's.
  int32_t width = GR_D3D_State().swapWidth, height = GR_D3D_State().swapHeight;
  for (int32_t slot = 0; slot < kColourTargets; ++slot)
    if (GRTexture* t = GR_RenderTarget(GR_RenderTargetTop(), slot)) {
      width = t->width, height = t->height;
      break;
    }
  GLint viewport[4] = {}, scissor[4] = {};
  glGetIntegerv(GL_VIEWPORT, viewport);
  glGetIntegerv(GL_SCISSOR_BOX, scissor);
  GLboolean scissorOn = glIsEnabled(GL_SCISSOR_TEST);
  bool whole = viewport[0] == 0 && viewport[1] == 0 && viewport[2] == width && viewport[3] == height;

  GR_D3D_SaveStates();
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDepthMask(GL_TRUE);
  glStencilMask(0xFF);
  if (whole) {
    glDisable(GL_SCISSOR_TEST);
  } else {
    glEnable(GL_SCISSOR_TEST);
    glScissor(viewport[0], viewport[1], viewport[2], viewport[3]);
  }
  GLbitfield bits = 0;
  if (flags & kClearColour) {
    glClearColor(float(colour & 0xFF) / 255.0f, float((colour >> 8) & 0xFF) / 255.0f,
                 float((colour >> 16) & 0xFF) / 255.0f, float(colour >> 24) / 255.0f);
    bits |= GL_COLOR_BUFFER_BIT;
  }
  if (flags & kClearDepth) {
    glClearDepthf(depth);
    bits |= GL_DEPTH_BUFFER_BIT;
  }
  if (flags & kClearStencil) {
    glClearStencil(stencil);
    bits |= GL_STENCIL_BUFFER_BIT;
  }
  glClear(bits);
  GR_GL_CHECK("GR_D3D_Context->ClearRenderTargetView");
  if (scissorOn) glEnable(GL_SCISSOR_TEST);
  else glDisable(GL_SCISSOR_TEST);
  glScissor(scissor[0], scissor[1], scissor[2], scissor[3]);
  // The masks opened here come back from the cache at the next draw.
  GR_D3D_RestoreStates();
}

int32_t GR_D3D_DisplaySetupHook() { return 0; }

void Matrix_Identity(float m[16]) {
  memset(m, 0, 16 * sizeof(float));
  m[0] = m[5] = m[10] = m[15] = 1.0f;
}

void Matrix_Multiply(float dst[16], const float a[16], const float b[16]) {
  float r[16];
  for (int32_t row = 0; row < 4; ++row)
    for (int32_t col = 0; col < 4; ++col) {
      float sum = 0.0f;
      for (int32_t k = 0; k < 4; ++k) sum += a[4 * row + k] * b[4 * k + col];
      r[4 * row + col] = sum;
    }
  memcpy(dst, r, sizeof r); // dst may be a or b
}

float* Matrix_MultiplyRet(float dst[16], const float a[16], const float b[16]) {
  Matrix_Multiply(dst, a, b);
  return dst;
}

bool Matrix_Invert(float m[16]) {
  float inv[16];
  inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
           m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
  inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] -
           m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
  inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
           m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
  inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] -
            m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
  inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] -
           m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
  inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
           m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
  inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
           m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
  inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
            m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
  inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
           m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
  inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
           m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
  inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
            m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
  inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
            m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
  inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] -
           m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
  inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
           m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
  inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
            m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
  inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] +
            m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
  float det = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
  if (det == 0.0f) return false;
  for (int32_t i = 0; i < 16; ++i) m[i] = inv[i] / det;
  return true;
}

void Matrix_BuildOrtho(float m[16], float w, float h, float n, float f) {
  Matrix_Identity(m);
  if (w == 0.0f || h == 0.0f || n == f) return;
  m[0] = 2.0f / w, m[5] = 2.0f / h, m[10] = 1.0f / (f - n), m[14] = n / (n - f), m[15] = 1.0f;
}

void Matrix_BuildPerspective(float m[16], float w, float h, float n, float f) {
  Matrix_Identity(m);
  if (w == 0.0f || h == 0.0f || n == f) return;
  memset(m, 0, 16 * sizeof(float));
  m[0] = 2.0f * n / w, m[5] = 2.0f * n / h, m[10] = f / (f - n), m[11] = 1.0f, m[14] = -n * f / (f - n);
}

void Matrix_BuildPerspectiveFov(float m[16], float fov, float aspect, float n, float f) {
  Matrix_Identity(m);
  if (fov == 0.0f || aspect == 0.0f || n == f) return;
  memset(m, 0, 16 * sizeof(float));
  float y = 1.0f / std::tan(fov / 2.0f);
  m[5] = y, m[0] = y / aspect, m[10] = f / (f - n), m[11] = 1.0f, m[14] = -n * f / (f - n);
}

namespace {
void Normalise(float v[3]) {
  float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  for (int32_t i = 0; i < 3; ++i) v[i] /= length;
}
void Cross(float out[3], const float a[3], const float b[3]) {
  out[0] = a[1] * b[2] - a[2] * b[1];
  out[1] = a[2] * b[0] - a[0] * b[2];
  out[2] = a[0] * b[1] - a[1] * b[0];
}
float Dot(const float a[3], const float b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
} // namespace

void Matrix_BuildLookAt(float m[16], const float eye[3], const float target[3], const float up[3]) {
  float z[3] = {target[0] - eye[0], target[1] - eye[1], target[2] - eye[2]};
  Normalise(z);
  float u[3] = {up[0], up[1], up[2]};
  Normalise(u);
  float x[3], y[3];
  Cross(x, u, z);
  Normalise(x);
  Cross(y, z, x);
  Normalise(y);
  for (int32_t r = 0; r < 3; ++r) {
    m[4 * r + 0] = x[r], m[4 * r + 1] = y[r], m[4 * r + 2] = z[r], m[4 * r + 3] = 0.0f;
  }
  m[12] = -Dot(x, eye), m[13] = -Dot(y, eye), m[14] = -Dot(z, eye), m[15] = 1.0f;
}

void Matrix_BuildRotationZ(float m[16], float degrees) {
  float a = degrees * kDegToRad, c = std::cos(a), s = std::sin(a);
  memset(m, 0, 16 * sizeof(float));
  m[0] = c, m[1] = -s, m[4] = s, m[5] = c, m[10] = 1.0f, m[15] = 1.0f;
}

void Matrix_Build(float m[16], float x, float y, float z, float xrot, float yrot, float zrot, float xscale,
                  float yscale, float zscale) {
  float a = xrot * kDegToRad, b = yrot * kDegToRad, c = zrot * kDegToRad;
  float sa = std::sin(a), ca = std::cos(a), sb = std::sin(b), cb = std::cos(b), sc = std::sin(c), cc = std::cos(c);
  m[0] = (cc * cb + sc * sa * sb) * xscale;
  m[1] = (-sc * cb + cc * sa * sb) * yscale;
  m[2] = ca * sb * zscale;
  m[3] = 0.0f;
  m[4] = sc * ca * xscale;
  m[5] = cc * ca * yscale;
  m[6] = -sa * zscale;
  m[7] = 0.0f;
  m[8] = (-cc * sb + sc * sa * cb) * xscale;
  m[9] = (sc * sb + cc * sa * cb) * yscale;
  m[10] = ca * cb * zscale;
  m[11] = 0.0f;
  m[12] = x, m[13] = y, m[14] = z, m[15] = 1.0f;
}

void Matrix_TransformVertex(const float m[16], const float in[4], float out[4]) {
  for (int32_t c = 0; c < 4; ++c) out[c] = m[c] * in[0] + m[4 + c] * in[1] + m[8 + c] * in[2] + m[12 + c] * in[3];
}

int32_t MatrixStack_Index() { return s_stackTop; }
const float* MatrixStack_Top() { return s_stack[s_stackTop]; }

bool MatrixStack_Push(const float* m) {
  if (s_stackTop >= kMatrixStackSlots - 1) return false;
  ++s_stackTop;
  if (m) Matrix_Multiply(s_stack[s_stackTop], m, s_stack[s_stackTop - 1]);
  else memcpy(s_stack[s_stackTop], s_stack[s_stackTop - 1], sizeof s_stack[0]);
  return true;
}

void MatrixStack_Pop() {
  if (--s_stackTop < 0) {
    s_stackTop = 0;
    Matrix_Identity(s_stack[0]);
  }
}

void MatrixStack_Set(const float m[16]) { memcpy(s_stack[s_stackTop], m, sizeof s_stack[0]); }

void MatrixStack_Clear() {
  s_stackTop = 0;
  Matrix_Identity(s_stack[0]);
}

const LightTable& LightTable_Get() { return s_lights; }

void LightTable_DefineAmbient(uint32_t colour) {
  s_lights.ambient = colour;
  Light_DefineAmbient(colour);
}

void LightTable_DefineDirection(int32_t index, float dx, float dy, float dz, uint32_t colour) {
  if (!ValidLight(index)) return;
  float length = std::sqrt(dx * dx + dy * dy + dz * dz);
  float d[3] = {dx / length, dy / length, dz / length};
  s_lights.kind[index] = 0;
  float* dir = s_lights.direction[index];
  dir[0] = -d[0], dir[1] = -d[1], dir[2] = -d[2], dir[3] = 1.0f;
  memset(s_lights.position[index], 0, sizeof s_lights.position[0]);
  Colour_ToFloats(colour, s_lights.colour[index]);
  Light_DefineDirection(index, d[0], d[1], d[2], colour);
}

void LightTable_DefinePoint(int32_t index, float x, float y, float z, float range, uint32_t colour) {
  if (!ValidLight(index)) return;
  s_lights.kind[index] = 1;
  memset(s_lights.direction[index], 0, sizeof s_lights.direction[0]);
  float* p = s_lights.position[index];
  p[0] = x, p[1] = y, p[2] = z, p[3] = range;
  Colour_ToFloats(colour, s_lights.colour[index]);
  Light_DefinePoint(index, x, y, z, range, colour);
}

void LightTable_Enable(int32_t index, bool enable) {
  if (!ValidLight(index)) return;
  s_lights.enabled[index] = enable ? 1.0f : 0.0f;
  Light_Enable(index, enable);
}

void LightTable_SetLighting(bool on) {
  s_lights.lighting = on ? 1 : 0;
  Graphics_SetLightingEnable(on);
}

void Transforms_ResetState() {
  for (float* m : s_matrices) Matrix_Identity(m);
  s_viewOrProjectionChanged = false;
  memset(s_stack, 0, sizeof s_stack);
  MatrixStack_Clear();
  s_lights = {};
}

namespace {
// A fresh process starts with identity matrices and the stack's base set.
const bool kStarted = (Transforms_ResetState(), true);
} // namespace
