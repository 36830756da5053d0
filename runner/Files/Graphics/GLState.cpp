// The back end's state cache and its GL form. Each dirty group is applied whole right
// before a draw; sampler objects are made again from scratch when their stage is dirty.
// The uniform blocks keep the byte layouts of the built-in programs' constant buffers
// (the pixel material's colour is three floats at offsets 4, 8 and 12). Triangles that
// are clockwise on screen are front faces, which GL also calls clockwise under the
// upper-left clip origin.
#include "Graphics/GLState.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <bit>
#include <cstring>

#include "Graphics/Colour.h"
#include "Graphics/GLDevice.h"
#include "Graphics/GLTargets.h"
#include "Graphics/Transforms.h"

namespace {

// Uniform buffers in the order of their binding points.
constexpr uint32_t kUniformSizes[4] = {kTransformsSize, kVertexMaterialSize, kLightsSize, kPixelMaterialSize};

GRStateCache s_cache = {};
GRStateCache s_saved = {};
uint32_t s_dirty = kStateAll;
GLuint s_samplers[8] = {};
GLuint s_uniforms[4] = {};
GRLight s_lights[8] = {};
float s_ambient[4] = {};

float BitsFloat(int32_t v) { return std::bit_cast<float>(v); }

GLenum ColourFactor(int32_t v) {
  switch (v) {
  case 2: return GL_ONE;
  case 3: return GL_SRC_COLOR;
  case 4: return GL_ONE_MINUS_SRC_COLOR;
  case 5: return GL_SRC_ALPHA;
  case 6: return GL_ONE_MINUS_SRC_ALPHA;
  case 7: return GL_DST_ALPHA;
  case 8: return GL_ONE_MINUS_DST_ALPHA;
  case 9: return GL_DST_COLOR;
  case 10: return GL_ONE_MINUS_DST_COLOR;
  case 11: return GL_SRC_ALPHA_SATURATE;
  case 14: return GL_CONSTANT_COLOR;
  case 15: return GL_ONE_MINUS_CONSTANT_COLOR;
  default: return GL_ZERO;
  }
}

// Colour factors on the alpha channel read alpha.
GLenum AlphaFactor(int32_t v) {
  switch (v) {
  case 2: return GL_ONE;
  case 3: case 5: return GL_SRC_ALPHA;
  case 4: case 6: return GL_ONE_MINUS_SRC_ALPHA;
  case 7: case 9: return GL_DST_ALPHA;
  case 8: case 10: return GL_ONE_MINUS_DST_ALPHA;
  case 11: return GL_SRC_ALPHA_SATURATE;
  case 14: return GL_CONSTANT_ALPHA;
  case 15: return GL_ONE_MINUS_CONSTANT_ALPHA;
  default: return GL_ZERO;
  }
}

GLenum Equation(int32_t v) {
  switch (v) {
  case 1: return GL_FUNC_REVERSE_SUBTRACT;
  case 2: return GL_FUNC_SUBTRACT;
  case 3: return GL_MIN;
  case 4: return GL_MAX;
  default: return GL_FUNC_ADD;
  }
}

GLenum Comparison(int32_t v) {
  constexpr GLenum kFuncs[] = {GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL, GL_GREATER, GL_NOTEQUAL, GL_GEQUAL};
  return v >= 1 && v <= 7 ? kFuncs[v - 1] : GL_ALWAYS;
}

GLenum StencilOp(int32_t v) {
  constexpr GLenum kOps[] = {GL_ZERO, GL_REPLACE, GL_INCR, GL_DECR, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP};
  return v >= 2 && v <= 8 ? kOps[v - 2] : GL_KEEP;
}

void Upload(uint32_t binding, const void* data) {
  GLuint& buffer = s_uniforms[binding];
  if (!buffer) {
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_UNIFORM_BUFFER, buffer);
    glBufferData(GL_UNIFORM_BUFFER, kUniformSizes[binding], nullptr, GL_DYNAMIC_DRAW);
    if (GR_GL_CHECK("GR_D3D_Device->CreateBuffer") < 0) return;
  }
  glBindBuffer(GL_UNIFORM_BUFFER, buffer);
  glBufferSubData(GL_UNIFORM_BUFFER, 0, kUniformSizes[binding], data);
  glBindBufferBase(GL_UNIFORM_BUFFER, binding, buffer);
}

void ApplyBlend() {
  const GRBlendState& b = s_cache.blend;
  if (b.enable) glEnable(GL_BLEND);
  else glDisable(GL_BLEND);
  glBlendFuncSeparate(ColourFactor(b.src), ColourFactor(b.dest), AlphaFactor(b.srcAlpha), AlphaFactor(b.destAlpha));
  glBlendEquationSeparate(Equation(b.op), Equation(b.opAlpha));
  glBlendColor(0.0f, 0.0f, 0.0f, 0.0f);
  glColorMask((b.writeMask & 1) != 0, (b.writeMask & 2) != 0, (b.writeMask & 4) != 0, (b.writeMask & 8) != 0);
  GR_GL_CHECK("GR_D3D_Device->CreateBlendState");
}

void ApplyDepthStencil() {
  const GRDepthStencilState& d = s_cache.depthStencil;
  if (d.depthTest) glEnable(GL_DEPTH_TEST);
  else glDisable(GL_DEPTH_TEST);
  glDepthMask(d.depthWrite ? GL_TRUE : GL_FALSE);
  glDepthFunc(Comparison(d.depthFunc));
  if (d.stencilEnable) glEnable(GL_STENCIL_TEST);
  else glDisable(GL_STENCIL_TEST);
  glStencilFunc(Comparison(d.stencilFunc), d.stencilRef, GLuint(d.readMask) & 0xFF);
  glStencilMask(GLuint(d.writeMask) & 0xFF);
  glStencilOp(StencilOp(d.stencilFail), StencilOp(d.stencilDepthFail), StencilOp(d.stencilPass));
  GR_GL_CHECK("GR_D3D_Device->CreateDepthStencilState");
}

void ApplyRaster() {
  glPolygonMode(GL_FRONT_AND_BACK, s_cache.fillMode == 1 || s_cache.fillMode == 2 ? GL_LINE : GL_FILL);
  glFrontFace(GL_CW);
  if (s_cache.cullMode == 1 || s_cache.cullMode == 2) {
    glEnable(GL_CULL_FACE);
    glCullFace(s_cache.cullMode == 1 ? GL_FRONT : GL_BACK);
  } else {
    glDisable(GL_CULL_FACE);
  }
  glDisable(GL_DEPTH_CLAMP);
  glEnable(GL_SCISSOR_TEST);
  glDisable(GL_LINE_SMOOTH);
  GR_GL_CHECK("GR_D3D_Device->CreateRasterizerState");
}

void MakeSampler(int32_t stage) {
  if (s_samplers[stage]) glDeleteSamplers(1, &s_samplers[stage]);
  s_samplers[stage] = 0;
  const GRSamplerValues& v = s_cache.samplers[stage];
  GLuint sampler = 0;
  glGenSamplers(1, &sampler);
  bool aniso = v.mipFilter == 2;
  bool magLinear = aniso || v.magFilter == 1, minLinear = aniso || v.minFilter == 1,
       mipLinear = aniso || v.mipFilter == 1;
  GLenum minFilter = minLinear ? (mipLinear ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR_MIPMAP_NEAREST)
                               : (mipLinear ? GL_NEAREST_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST);
  glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, magLinear ? GL_LINEAR : GL_NEAREST);
  glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, GLint(minFilter));
  glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, v.addressU ? GL_CLAMP_TO_EDGE : GL_REPEAT);
  glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, v.addressV ? GL_CLAMP_TO_EDGE : GL_REPEAT);
  glSamplerParameteri(sampler, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
  glSamplerParameterf(sampler, GL_TEXTURE_LOD_BIAS, v.mipBias);
  glSamplerParameterf(sampler, GL_TEXTURE_MIN_LOD, v.minMip);
  glSamplerParameterf(sampler, GL_TEXTURE_MAX_LOD, v.maxMip);
  // Only the anisotropic filter uses the maximum; GL takes nothing below 1.
  glSamplerParameterf(sampler, GL_TEXTURE_MAX_ANISOTROPY, aniso ? float(std::clamp(v.maxAniso, 1, 16)) : 1.0f);
  const float border[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  glSamplerParameterfv(sampler, GL_TEXTURE_BORDER_COLOR, border);
  // A failed sampler is reported without a call, file or line.
  if (GR_GL_CheckError("", "", 0) < 0) {
    glDeleteSamplers(1, &sampler);
    sampler = 0;
  }
  s_samplers[stage] = sampler;
}

} // namespace

void GR_D3D_SetRenderState(int32_t state, int32_t value) {
  GRBlendState& b = s_cache.blend;
  GRDepthStencilState& d = s_cache.depthStencil;
  uint32_t bits = 0;
  switch (state) {
  case 1: d.depthTest = value != 0, bits = kStateDepthStencil; break;
  case 2: s_cache.fillMode = value, bits = kStateRaster; break;
  case 4: d.depthWrite = value != 0, bits = kStateDepthStencil; break;
  case 5: s_cache.alphaTest = value != 0, bits = kStatePixelMaterial; break;
  case 6: b.src = value, bits = kStateBlend; break;
  case 7: b.dest = value, bits = kStateBlend; break;
  case 8: s_cache.cullMode = value, bits = kStateRaster; break;
  case 9: d.depthFunc = value, bits = kStateDepthStencil; break;
  case 10: s_cache.alphaRef = value, bits = kStatePixelMaterial; break;
  case 12: b.enable = value != 0, bits = kStateBlend; break;
  case 13: s_cache.fog = value != 0, bits = kStatePixelMaterial | kStateVertexMaterial; break;
  case 15: s_cache.fogColour = value, bits = kStatePixelMaterial; break;
  case 17: s_cache.fogStart = BitsFloat(value), bits = kStateVertexMaterial; break;
  case 18: s_cache.fogEnd = BitsFloat(value), bits = kStateVertexMaterial; break;
  case 21: s_cache.lighting = value != 0, bits = kStateVertexMaterial; break;
  case 24: b.writeMask = value, bits = kStateBlend; break;
  case 25: d.stencilEnable = value != 0, bits = kStateDepthStencil; break;
  case 26: d.stencilFail = value, bits = kStateDepthStencil; break;
  case 27: d.stencilDepthFail = value, bits = kStateDepthStencil; break;
  case 28: d.stencilPass = value, bits = kStateDepthStencil; break;
  case 29: d.stencilFunc = value, bits = kStateDepthStencil; break;
  case 30: d.stencilRef = value, bits = kStateDepthStencil; break;
  case 31: d.readMask = value, bits = kStateDepthStencil; break;
  case 32: d.writeMask = value, bits = kStateDepthStencil; break;
  case 34: b.srcAlpha = value, bits = kStateBlend; break;
  case 35: b.destAlpha = value, bits = kStateBlend; break;
  case 36: b.op = value, bits = kStateBlend; break;
  case 37: b.opAlpha = value, bits = kStateBlend; break;
  default: return;
  }
  s_dirty |= bits;
}

void GR_D3D_SetSamplerState(int32_t stage, int32_t param, int32_t value) {
  if (stage < 0 || stage >= 8) return;
  GRSamplerValues& v = s_cache.samplers[stage];
  switch (param) {
  case 0: v.magFilter = value; break;
  case 1: v.minFilter = value; break;
  case 2: v.addressU = value; break;
  case 3: v.addressV = value; break;
  case 4: v.mipFilter = value; break;
  case 5: v.minMip = BitsFloat(value); break;
  case 6: v.maxMip = BitsFloat(value); break;
  case 7: v.mipBias = BitsFloat(value); break;
  case 8: v.maxAniso = value; break;
  default: return;
  }
  if (GR_TextureOnStage(stage)) GR_D3D_MarkSamplerDirty(stage);
}

void GR_D3D_MarkSamplerDirty(int32_t stage) {
  if (stage >= 0 && stage < 8) s_dirty |= kStateSampler0 << stage;
}

void GR_D3D_ResetStates() {
  s_dirty |= kStateRestored;
  GRBlendState& b = s_cache.blend;
  b.src = b.srcAlpha = 2;
  b.dest = b.destAlpha = 1;
  b.enable = false;
  s_cache.cullMode = 0;
  s_cache.fillMode = 3;
  s_cache.depthStencil.depthTest = true;
  s_cache.lighting = true;
}

void GR_D3D_SaveStates() { s_saved = s_cache; }

void GR_D3D_RestoreStates() {
  s_cache = s_saved;
  s_dirty |= kStateRestored;
}

const GRStateCache& GR_D3D_StateCache() { return s_cache; }
uint32_t GR_D3D_DirtyState() { return s_dirty; }
void GR_D3D_MarkDirty(uint32_t bits) { s_dirty |= bits; }

void GR_D3D_FillTransforms(float out[48]) {
  const float* worldView = Graphics_GetMatrixPtr(kMatrixWorldView);
  memcpy(out, Graphics_GetMatrixPtr(kMatrixWorld), 16 * sizeof(float));
  memcpy(out + 16, worldView, 16 * sizeof(float));
  Matrix_Multiply(out + 32, worldView, Graphics_GetMatrixPtr(kMatrixProjection));
}

void GR_D3D_FillVertexMaterial(uint8_t out[kVertexMaterialSize]) {
  int32_t lighting = s_cache.lighting, fog = s_cache.fog;
  float range = s_cache.fogEnd - s_cache.fogStart;
  float rcpRange = range > 0.0f ? 1.0f / range : 1.0f;
  memcpy(out, &lighting, 4);
  memcpy(out + 4, &fog, 4);
  memcpy(out + 8, &s_cache.fogStart, 4);
  memcpy(out + 12, &rcpRange, 4);
}

void GR_D3D_FillLights(float out[kLightsSize / 4]) {
  memcpy(out, s_ambient, sizeof s_ambient);
  // Entries of each kind: 8 directional then 8 point, {position or direction, colour}.
  for (int32_t kind = 0; kind < 2; ++kind)
    for (int32_t i = 0; i < 8; ++i) {
      float* entry = out + 4 + (kind * 8 + i) * 8;
      const GRLight& l = s_lights[i];
      if (l.enabled && l.kind == kind) {
        memcpy(entry, l.position, sizeof l.position);
        entry[3] = l.range;
        memcpy(entry + 4, l.colour, sizeof l.colour);
      } else {
        const float unused[8] = {0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f};
        memcpy(entry, unused, sizeof unused);
      }
    }
}

void GR_D3D_FillPixelMaterial(uint8_t out[kPixelMaterialSize]) {
  memset(out, 0, kPixelMaterialSize);
  int32_t fog = s_cache.fog, alphaTest = s_cache.alphaTest;
  float colour[4];
  Colour_ToFloats(uint32_t(s_cache.fogColour), colour);
  float ref = float(s_cache.alphaRef) / 255.0f;
  memcpy(out, &fog, 4);
  memcpy(out + 4, colour, 12);
  memcpy(out + 16, &alphaTest, 4);
  memcpy(out + 20, &ref, 4);
}

void GR_D3D_ApplyState(bool constants) {
  if (!s_dirty || !GR_D3D_State().deviceExists) return;
  if (constants) {
    if (s_dirty & kStateTransforms) {
      float m[48];
      GR_D3D_FillTransforms(m);
      Upload(kUniformTransforms, m);
    }
    if (s_dirty & kStateVertexMaterial) {
      uint8_t data[kVertexMaterialSize];
      GR_D3D_FillVertexMaterial(data);
      Upload(kUniformVertexMaterial, data);
    }
    if (s_dirty & kStateLights) {
      float data[kLightsSize / 4];
      GR_D3D_FillLights(data);
      Upload(kUniformLights, data);
    }
    if (s_dirty & kStatePixelMaterial) {
      uint8_t data[kPixelMaterialSize];
      GR_D3D_FillPixelMaterial(data);
      Upload(kUniformPixelMaterial, data);
    }
  }
  if (s_dirty & kStateBlend) ApplyBlend();
  if (s_dirty & kStateDepthStencil) ApplyDepthStencil();
  if (s_dirty & kStateRaster) ApplyRaster();
  if (s_dirty & kStateSamplers) {
    int32_t n = GR_D3D_ApplySamplers();
    if (n > 0) glBindSamplers(0, GLsizei(n), s_samplers);
  }
  s_dirty &= constants ? kStateSamplers : kStateConstants;
}

int32_t GR_D3D_ApplySamplers() {
  int32_t n = 0;
  for (int32_t stage = 0; stage < 8; ++stage) {
    uint32_t bit = kStateSampler0 << stage;
    if (!(s_dirty & bit)) continue;
    MakeSampler(stage);
    s_dirty &= ~bit;
    n = stage + 1;
  }
  return n;
}

void GR_D3D_ReleaseState() {
  if (GR_D3D_State().deviceExists) {
    glDeleteBuffers(4, s_uniforms);
    glDeleteSamplers(8, s_samplers);
  }
  memset(s_uniforms, 0, sizeof s_uniforms);
  memset(s_samplers, 0, sizeof s_samplers);
  // Whatever comes next starts from no device objects.
  s_dirty = kStateAll;
}

uint32_t GR_D3D_SamplerObject(int32_t stage) { return stage >= 0 && stage < 8 ? s_samplers[stage] : 0; }

void Light_DefineDirection(int32_t index, float dx, float dy, float dz, uint32_t colour) {
  if (index < 0 || index > 7) return;
  GRLight& l = s_lights[index];
  l.kind = 0;
  Colour_ToFloats(colour, l.colour);
  l.position[0] = dx, l.position[1] = dy, l.position[2] = dz;
  s_dirty |= kStateLights;
}

void Light_DefinePoint(int32_t index, float x, float y, float z, float range, uint32_t colour) {
  if (index < 0 || index > 7) return;
  GRLight& l = s_lights[index];
  l.kind = 1;
  Colour_ToFloats(colour, l.colour);
  l.position[0] = x, l.position[1] = y, l.position[2] = z;
  l.range = range;
  s_dirty |= kStateLights;
}

void Light_Enable(int32_t index, bool enabled) {
  if (index < 0 || index > 7) return;
  s_lights[index].enabled = enabled;
  s_dirty |= kStateLights;
}

void Light_DefineAmbient(uint32_t colour) {
  Colour_ToFloats(colour, s_ambient);
  s_dirty |= kStateLights;
}

const GRLight& Light_Get(int32_t index) { return s_lights[index < 0 || index > 7 ? 0 : index]; }
const float* Light_Ambient() { return s_ambient; }

void GLState_ResetState() {
  GR_D3D_ReleaseState();
  s_cache = {};
  s_saved = {};
  memset(s_lights, 0, sizeof s_lights);
  memset(s_ambient, 0, sizeof s_ambient);
}
