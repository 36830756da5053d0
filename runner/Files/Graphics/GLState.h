// The back end's cache of device state and the GL objects made from it: the render
// state manager hands changed values here, which marks groups dirty; right before a
// draw the dirty groups become GL state (blend, depth-stencil, rasteriser, sampler
// objects) and the built-in programs' uniform buffers are filled. The light table is
// the back end's copy of the eight lights. Main thread only.
#pragma once

#include <cstdint>

// Dirty groups.
constexpr uint32_t kStateTransforms = 0x1, kStateBlend = 0x2, kStateDepthStencil = 0x4, kStateRaster = 0x8,
                   kStateSampler0 = 0x10, kStateSamplers = 0xFF0, kStatePixelMaterial = 0x1000,
                   kStateVertexMaterial = 0x2000, kStateLights = 0x4000, kStateConstants = 0x7001,
                   kStateAll = 0x7FFF, kStateRestored = 0x3FFE;

// Uniform-buffer binding points of the built-in programs' blocks.
constexpr uint32_t kUniformTransforms = 0, kUniformVertexMaterial = 1, kUniformLights = 2,
                   kUniformPixelMaterial = 3;
// Sizes of the four blocks (std140).
constexpr uint32_t kTransformsSize = 192, kVertexMaterialSize = 16, kLightsSize = 528, kPixelMaterialSize = 32;

struct GRBlendState {
  bool enable;
  int32_t src, dest, srcAlpha, destAlpha, op, opAlpha, writeMask;
};
struct GRDepthStencilState {
  bool depthTest, depthWrite;
  int32_t depthFunc;
  bool stencilEnable;
  int32_t stencilFail, stencilDepthFail, stencilPass, stencilFunc, stencilRef, readMask, writeMask;
};
struct GRSamplerValues {
  int32_t magFilter, minFilter, mipFilter, addressU, addressV;
  float minMip, maxMip, mipBias;
  int32_t maxAniso;
};
// The cache, one block: saved and restored whole.
struct GRStateCache {
  GRBlendState blend;
  GRDepthStencilState depthStencil;
  int32_t fillMode, cullMode;
  bool alphaTest;
  int32_t alphaRef;
  bool fog;
  int32_t fogColour;
  float fogStart, fogEnd;
  bool lighting;
  GRSamplerValues samplers[8];
};

void GR_D3D_SetRenderState(int32_t state, int32_t value);
void GR_D3D_SetSamplerState(int32_t stage, int32_t param, int32_t value);
// Marks a stage's sampler for rebuilding (a texture was bound on an empty stage).
void GR_D3D_MarkSamplerDirty(int32_t stage);
void GR_D3D_ResetStates();
void GR_D3D_SaveStates();
void GR_D3D_RestoreStates();
const GRStateCache& GR_D3D_StateCache();
uint32_t GR_D3D_DirtyState();
void GR_D3D_MarkDirty(uint32_t bits);

// Before a draw: constants is true for the built-in programs (their four blocks are
// filled and bound), false for a shader asset's own program.
void GR_D3D_ApplyState(bool constants);
// Highest stage processed + 1, 0 when none.
int32_t GR_D3D_ApplySamplers();
void GR_D3D_ReleaseState();
// The GL sampler object of a stage (0 before it was made), for tests and the batch.
uint32_t GR_D3D_SamplerObject(int32_t stage);

// The four blocks as they are filled, for tests and shaders that read them back.
void GR_D3D_FillTransforms(float out[48]);
void GR_D3D_FillVertexMaterial(uint8_t out[kVertexMaterialSize]);
void GR_D3D_FillLights(float out[kLightsSize / 4]);
void GR_D3D_FillPixelMaterial(uint8_t out[kPixelMaterialSize]);

// The light table: eight lights and the ambient colour. Colours are 0xBBGGRR; indexes
// outside 0..7 are ignored (the built-ins report them first).
struct GRLight {
  int32_t kind; // 0 directional, 1 point
  float colour[4];
  float position[3]; // the direction of a directional light
  float range;
  bool enabled;
};
void Light_DefineDirection(int32_t index, float dx, float dy, float dz, uint32_t colour);
void Light_DefinePoint(int32_t index, float x, float y, float z, float range, uint32_t colour);
void Light_Enable(int32_t index, bool enabled);
void Light_DefineAmbient(uint32_t colour);
const GRLight& Light_Get(int32_t index);
const float* Light_Ambient();

void GLState_ResetState();
