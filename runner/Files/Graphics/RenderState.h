// The render state manager: the one keeper of the fixed-function GPU state (38 render
// states, 10 sampler parameters on each of 8 stages, the texture of each stage) and of
// the GPU state stack. It holds both what was requested and what the back end last
// received; only the difference is handed over, at the vertex batch's flush. Float
// states hold the bit pattern of a 32-bit float. Main thread only.
#pragma once

#include <cstdint>

class IBuffer;
struct GRTexture;

constexpr int32_t kRenderStateCount = 38, kSamplerStages = 8, kSamplerParams = 10,
                  kSamplerStateCount = kSamplerStages * kSamplerParams, kGpuStackSlots = 32;

// Render state ids; the numbers are the runtime's own.
enum RenderStateId : int32_t {
  RS_ZENABLE = 1,
  RS_FILLMODE = 2,
  RS_ZWRITEENABLE = 4,
  RS_ALPHATESTENABLE = 5,
  RS_SRCBLEND = 6,
  RS_DESTBLEND = 7,
  RS_CULLMODE = 8,
  RS_ZFUNC = 9,
  RS_ALPHAREF = 10,
  RS_ALPHAFUNC = 11,
  RS_ALPHABLENDENABLE = 12,
  RS_FOGENABLE = 13,
  RS_FOGCOLOR = 15,
  RS_FOGSTART = 17,
  RS_FOGEND = 18,
  RS_LIGHTING = 21,
  RS_COLORWRITEENABLE = 24,
  RS_STENCILENABLE = 25,
  RS_STENCILFAIL = 26,
  RS_STENCILZFAIL = 27,
  RS_STENCILPASS = 28,
  RS_STENCILFUNC = 29,
  RS_STENCILREF = 30,
  RS_STENCILMASK = 31,
  RS_STENCILWRITEMASK = 32,
  RS_SEPARATEALPHABLENDENABLE = 33,
  RS_SRCBLENDALPHA = 34,
  RS_DESTBLENDALPHA = 35,
  RS_BLENDOP = 36,
  RS_BLENDOPALPHA = 37,
};

enum SamplerParam : int32_t {
  SP_MAGFILTER = 0,
  SP_MINFILTER = 1,
  SP_ADDRESSU = 2,
  SP_ADDRESSV = 3,
  SP_MIPFILTER = 4,
  SP_MINMIP = 5,
  SP_MAXMIP = 6,
  SP_MIPBIAS = 7,
  SP_MAXANISO = 8,
  SP_MIPENABLE = 9,
};

// One saved state: the requested render and sampler states and the stage textures.
struct GpuStateEntry {
  int32_t renderStates[kRenderStateCount];
  int32_t samplerStates[kSamplerStateCount];
  GRTexture* textures[kSamplerStages];
};
static_assert(sizeof(GpuStateEntry) == 536);

class RenderStateManager {
public:
  static void Reset();
  static void SetRenderState(int32_t id, int32_t value);
  static int32_t GetRenderState(int32_t id);
  static void SetSamplerState(int32_t stage, int32_t param, int32_t value);
  static int32_t GetSamplerState(int32_t stage, int32_t param);
  static int32_t GetAppliedSamplerState(int32_t stage, int32_t param);
  static void SetTexture(int32_t stage, GRTexture* texture);
  static void ForgetTexture(GRTexture* texture);
  static void Flush();
  static void FlushAll();
  static void SaveStates();
  static void RestoreStates(bool rebindTextures);
  static int32_t PeekPrevState(int32_t id);
  // The requested render states 1 to 37 as 4-byte words at the buffer's position, for
  // the debugger's state dump; answers the count written.
  static int32_t WriteStates(IBuffer* buffer);

  // Float states through their bit patterns.
  static void SetRenderStateFloat(int32_t id, float value);
  static float GetRenderStateFloat(int32_t id);
  static void SetSamplerStateFloat(int32_t stage, int32_t param, float value);
  static float GetSamplerStateFloat(int32_t stage, int32_t param);

  // Non-zero when anything is waiting to be sent; the vertex batch reads it per allocation.
  static uint64_t AnyDirty() { return s_anyDirty; }
  static uint64_t RenderDirtyMask();
  static int32_t GetAppliedRenderState(int32_t id);
  static GRTexture* StageTexture(int32_t stage);
  static int32_t Depth();
  static const GpuStateEntry& Entry(int32_t slot);

private:
  static void RecomputeAnyDirty();
  static inline uint64_t s_anyDirty = 0;
  friend void RenderState_ResetState();
};

// Group setters.
void Graphics_SetBlendMode(int32_t kind);
void Graphics_SetLightingEnable(bool on);
void Graphics_SetTextureFilter(bool linear);
bool Graphics_GetTextureFilter();

// The vertex batch installs its flush here; a pop that rebinds textures and the current
// transforms draw what the batch holds first. Nothing is called while none is installed.
void RenderState_SetBatchFlush(void (*flush)());
void RenderState_FlushBatch();

// Puts the manager back as a fresh process has it (after its start-up Reset): start
// values, empty stack, reserved states 0, 36 and 37 zero. The batch flush stays.
void RenderState_ResetState();
