// The render state manager and the GPU state stack. A set marks a state dirty only while
// its requested value differs from the applied one, so a change undone before the next
// flush costs nothing at the device. The stack holds at most 31 entries in 32 slots.
#include "Graphics/RenderState.h"

#include <bit>
#include <cstring>

#include "Buffer/Buffer.h"
#include "Debug/Console.h"
#include "Graphics/GLState.h"
#include "Graphics/GLTargets.h"

namespace {

struct ManagerState {
  uint64_t renderDirty;
  uint64_t samplerDirty[2];
  int32_t appliedRender[kRenderStateCount];
  int32_t appliedSampler[kSamplerStateCount];
  GRTexture* stageTextures[kSamplerStages];
  int32_t requestedRender[kRenderStateCount];
  int32_t requestedSampler[kSamplerStateCount];
  GpuStateEntry stack[kGpuStackSlots];
  int32_t depth;
};

ManagerState s_m = {};
void (*s_batchFlush)() = nullptr;

int32_t FloatBits(float f) { return std::bit_cast<int32_t>(f); }
float BitsFloat(int32_t v) { return std::bit_cast<float>(v); }

// Start values of render states 1..35 (0 and 36, 37 are left as they are).
// clang-format off
constexpr int32_t kRenderStart[kRenderStateCount] = {
    0, 0, 3, 2, 1, 0, 5, 6, 0, 4, 0, 5, 1, 0, 0, 0, 1, 0, 0x3F800000,
    0, 0, 0, 0, 3, 15, 0, 1, 1, 1, 8, 0, -1, -1, 0, 5, 6, 0, 0};
// clang-format on
static_assert(kRenderStart[RS_FOGEND] == 0x3F800000); // 1.0f

// Start values of one stage's sampler parameters; 16.0f is the highest mip level.
constexpr int32_t kSamplerStart[kSamplerParams] = {1, 1, 1, 1, 1, 0, 0x41800000, 0, 16, 2};

bool ValidSampler(int32_t stage, int32_t param) {
  return stage >= 0 && stage < kSamplerStages && param >= 0 && param < kSamplerParams;
}

// Steps 2 and 3 of a set, shared by the render and sampler arrays: the dirty bit follows
// whether the new value differs from what the back end has.
void Request(int32_t* requested, const int32_t* applied, uint64_t* mask, int32_t index, int32_t value) {
  uint64_t bit = uint64_t(1) << (index % 64);
  uint64_t& word = mask[index / 64];
  if (value != applied[index])
    word |= bit;
  else
    word &= ~bit;
  requested[index] = value;
}

void RequestRender(int32_t id, int32_t value) {
  Request(s_m.requestedRender, s_m.appliedRender, &s_m.renderDirty, id, value);
}
void RequestSampler(int32_t index, int32_t value) {
  Request(s_m.requestedSampler, s_m.appliedSampler, s_m.samplerDirty, index, value);
}

} // namespace

void RenderStateManager::RecomputeAnyDirty() {
  s_anyDirty = s_m.renderDirty | ((s_m.samplerDirty[0] | s_m.samplerDirty[1]) ? 1 : 0);
}

void RenderStateManager::Reset() {
  s_m.renderDirty = ~uint64_t(0);
  s_m.samplerDirty[0] = s_m.samplerDirty[1] = ~uint64_t(0);
  for (int32_t id = 1; id <= RS_DESTBLENDALPHA; ++id)
    s_m.appliedRender[id] = kRenderStart[id];
  memcpy(s_m.requestedRender, s_m.appliedRender, sizeof s_m.requestedRender);
  for (int32_t i = 0; i < kSamplerStateCount; ++i)
    s_m.appliedSampler[i] = kSamplerStart[i % kSamplerParams];
  memcpy(s_m.requestedSampler, s_m.appliedSampler, sizeof s_m.requestedSampler);
  memset(s_m.stageTextures, 0, sizeof s_m.stageTextures);
  RecomputeAnyDirty();
}

void RenderStateManager::SetRenderState(int32_t id, int32_t value) {
  if (id < 0 || id >= kRenderStateCount || value == s_m.requestedRender[id]) return;
  RequestRender(id, value);
  RecomputeAnyDirty();
}

int32_t RenderStateManager::GetRenderState(int32_t id) {
  return id >= 0 && id < kRenderStateCount ? s_m.requestedRender[id] : 0;
}

int32_t RenderStateManager::GetAppliedRenderState(int32_t id) {
  return id >= 0 && id < kRenderStateCount ? s_m.appliedRender[id] : 0;
}

void RenderStateManager::SetSamplerState(int32_t stage, int32_t param, int32_t value) {
  if (!ValidSampler(stage, param)) return;
  int32_t index = stage * kSamplerParams + param;
  if (value == s_m.requestedSampler[index]) return;
  RequestSampler(index, value);
  RecomputeAnyDirty();
}

int32_t RenderStateManager::GetSamplerState(int32_t stage, int32_t param) {
  return ValidSampler(stage, param) ? s_m.requestedSampler[stage * kSamplerParams + param] : 0;
}

int32_t RenderStateManager::GetAppliedSamplerState(int32_t stage, int32_t param) {
  return ValidSampler(stage, param) ? s_m.appliedSampler[stage * kSamplerParams + param] : 0;
}

void RenderStateManager::SetRenderStateFloat(int32_t id, float value) {
  SetRenderState(id, FloatBits(value));
}
float RenderStateManager::GetRenderStateFloat(int32_t id) { return BitsFloat(GetRenderState(id)); }
void RenderStateManager::SetSamplerStateFloat(int32_t stage, int32_t param, float value) {
  SetSamplerState(stage, param, FloatBits(value));
}
float RenderStateManager::GetSamplerStateFloat(int32_t stage, int32_t param) {
  return BitsFloat(GetSamplerState(stage, param));
}

void RenderStateManager::SetTexture(int32_t stage, GRTexture* texture) {
  if (stage >= 0 && stage < kSamplerStages) s_m.stageTextures[stage] = texture;
}

GRTexture* RenderStateManager::StageTexture(int32_t stage) {
  return stage >= 0 && stage < kSamplerStages ? s_m.stageTextures[stage] : nullptr;
}

// Every slot, not only those below the depth: an underflowing pop reads the slot at
// the depth, which must not hand back a freed texture.
void RenderStateManager::ForgetTexture(GRTexture* texture) {
  if (!texture) return;
  for (int32_t stage = 0; stage < kSamplerStages; ++stage) {
    if (s_m.stageTextures[stage] == texture) s_m.stageTextures[stage] = nullptr;
    for (GpuStateEntry& entry : s_m.stack)
      if (entry.textures[stage] == texture) entry.textures[stage] = nullptr;
  }
}

void RenderStateManager::Flush() {
  if (s_m.renderDirty) {
    for (uint64_t bits = s_m.renderDirty; bits; bits &= bits - 1) {
      int32_t id = std::countr_zero(bits);
      if (id >= kRenderStateCount) break;
      GR_D3D_SetRenderState(id, s_m.requestedRender[id]);
      s_m.appliedRender[id] = s_m.requestedRender[id];
    }
    s_m.renderDirty = 0;
  }
  if (s_m.samplerDirty[0] | s_m.samplerDirty[1]) {
    for (int32_t word = 0; word < 2; ++word)
      for (uint64_t bits = s_m.samplerDirty[word]; bits; bits &= bits - 1) {
        int32_t index = word * 64 + std::countr_zero(bits);
        if (index >= kSamplerStateCount) break;
        GR_D3D_SetSamplerState(index / kSamplerParams, index % kSamplerParams, s_m.requestedSampler[index]);
        s_m.appliedSampler[index] = s_m.requestedSampler[index];
      }
    s_m.samplerDirty[0] = s_m.samplerDirty[1] = 0;
  }
  s_anyDirty = 0;
}

void RenderStateManager::FlushAll() {
  s_m.renderDirty = ~uint64_t(0);
  s_m.samplerDirty[0] = s_m.samplerDirty[1] = ~uint64_t(0);
  Flush();
}

void RenderStateManager::SaveStates() {
  GpuStateEntry& entry = s_m.stack[s_m.depth];
  memcpy(entry.renderStates, s_m.requestedRender, sizeof entry.renderStates);
  memcpy(entry.samplerStates, s_m.requestedSampler, sizeof entry.samplerStates);
  memcpy(entry.textures, s_m.stageTextures, sizeof entry.textures);
  if (s_m.depth >= kGpuStackSlots - 1) {
    DebugConsole->Output("GPU state stack has run out of space\n");
    return;
  }
  ++s_m.depth;
}

void RenderStateManager::RestoreStates(bool rebindTextures) {
  if (s_m.depth >= 1)
    --s_m.depth;
  else
    DebugConsole->Output("Attempting to drop below bottom of GPU state stack\n");
  // A copy: binding below may forget a texture in the slot being read.
  const GpuStateEntry entry = s_m.stack[s_m.depth];
  for (int32_t id = 0; id < kRenderStateCount; ++id)
    if (entry.renderStates[id] != s_m.requestedRender[id]) RequestRender(id, entry.renderStates[id]);
  for (int32_t i = 0; i < kSamplerStateCount; ++i)
    if (entry.samplerStates[i] != s_m.requestedSampler[i]) RequestSampler(i, entry.samplerStates[i]);
  RecomputeAnyDirty();
  if (!rebindTextures) return;
  RenderState_FlushBatch();
  for (int32_t stage = 0; stage < kSamplerStages; ++stage)
    GR_SetTexture(stage, entry.textures[stage]);
}

int32_t RenderStateManager::PeekPrevState(int32_t id) {
  if (s_m.depth < 1) {
    DebugConsole->Output("RenderStateManager::PeekPrevState() - state stack is empty so nothing to read\n");
    return 0;
  }
  if (id < 0 || id >= kRenderStateCount) return 0;
  return s_m.stack[s_m.depth - 1].renderStates[id];
}

int32_t RenderStateManager::WriteStates(IBuffer* buffer) {
  buffer->WriteBytes(&s_m.requestedRender[1], 4, kRenderStateCount - 1);
  return kRenderStateCount - 1;
}

uint64_t RenderStateManager::RenderDirtyMask() { return s_m.renderDirty; }
int32_t RenderStateManager::Depth() { return s_m.depth; }
const GpuStateEntry& RenderStateManager::Entry(int32_t slot) {
  return s_m.stack[slot < 0 ? 0 : slot >= kGpuStackSlots ? kGpuStackSlots - 1 : slot];
}

void Graphics_SetBlendMode(int32_t kind) {
  int32_t src = 5, dest = 6;
  switch (kind) {
  case 1:
    dest = 2;
    break;
  case 2:
    dest = 4;
    break;
  case 3:
    src = 1, dest = 4;
    break;
  default:
    break;
  }
  RenderStateManager::SetRenderState(RS_SRCBLEND, src);
  RenderStateManager::SetRenderState(RS_SRCBLENDALPHA, src);
  RenderStateManager::SetRenderState(RS_DESTBLEND, dest);
  RenderStateManager::SetRenderState(RS_DESTBLENDALPHA, dest);
}

void Graphics_SetLightingEnable(bool on) { RenderStateManager::SetRenderState(RS_LIGHTING, on ? 1 : 0); }

void Graphics_SetTextureFilter(bool linear) {
  for (int32_t stage = 0; stage < kSamplerStages; ++stage) {
    RenderStateManager::SetSamplerState(stage, SP_MAGFILTER, linear ? 1 : 0);
    RenderStateManager::SetSamplerState(stage, SP_MINFILTER, linear ? 1 : 0);
  }
}

bool Graphics_GetTextureFilter() { return RenderStateManager::GetSamplerState(0, SP_MAGFILTER) == 1; }

void RenderState_SetBatchFlush(void (*flush)()) { s_batchFlush = flush; }
void RenderState_FlushBatch() {
  if (s_batchFlush) s_batchFlush();
}

void RenderState_ResetState() {
  s_m = {};
  RenderStateManager::Reset();
}

namespace {
// The manager holds its start values from process start, before anything draws.
const bool kStarted = (RenderState_ResetState(), true);
} // namespace
