// The render state manager without a device: dirty tracking against the applied values,
// what a flush hands to the back end's cache, the GPU state stack with its overflow and
// underflow, peeking, forgetting freed textures and the group setters.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Buffer/Buffer.h"
#include "Debug/Console.h"
#include "Graphics/GLDevice.h"
#include "Graphics/GLState.h"
#include "Graphics/GLTargets.h"
#include "Graphics/GLTexture.h"
#include "Graphics/RenderState.h"
#include "Object/GC.h"
#include "Runtime/Runtime.h"
#include "support/HeadlessGL.h"

namespace {

using RSM = RenderStateManager;

std::vector<std::string>& Lines() {
  static std::vector<std::string> lines;
  return lines;
}
int g_batchFlushes = 0;

class RenderStateTest : public ::testing::Test {
protected:
  void SetUp() override {
    Runtime_Reset();
    Lines().clear();
    Console_SetHook([](const char* text) { Lines().push_back(text); });
    g_batchFlushes = 0;
    RenderState_SetBatchFlush([] { ++g_batchFlushes; });
  }
  void TearDown() override {
    RenderState_SetBatchFlush(nullptr);
    Runtime_Reset();
    Lines().clear();
  }
  static int Count(const std::string& line) {
    int n = 0;
    for (const std::string& l : Lines())
      n += l == line;
    return n;
  }
};

TEST_F(RenderStateTest, AChangeUndoneBeforeTheFlushSendsNothing) {
  RSM::Flush();
  ASSERT_EQ(RSM::AnyDirty(), 0u);
  RSM::SetRenderState(RS_ALPHABLENDENABLE, 0);
  EXPECT_EQ(RSM::RenderDirtyMask(), uint64_t(1) << 12);
  EXPECT_NE(RSM::AnyDirty(), 0u);
  RSM::SetRenderState(RS_ALPHABLENDENABLE, 1);
  EXPECT_EQ(RSM::RenderDirtyMask(), 0u);
  EXPECT_EQ(RSM::AnyDirty(), 0u);
  // A sampler change alone shows as bit 0 of the any-dirty flag.
  RSM::SetSamplerState(7, SP_MAXANISO, 4);
  EXPECT_EQ(RSM::AnyDirty(), 1u);
  RSM::Flush();
  EXPECT_EQ(RSM::GetAppliedSamplerState(7, SP_MAXANISO), 4);
  EXPECT_EQ(GR_D3D_StateCache().samplers[7].maxAniso, 4);
}

TEST_F(RenderStateTest, ResetStartValuesReachTheCacheAtTheFirstFlush) {
  RSM::SetRenderState(RS_SRCBLEND, 2);
  RSM::SetRenderState(RS_CULLMODE, 2);
  RSM::SetRenderStateFloat(RS_FOGEND, 9.0f);
  RSM::SetSamplerState(3, SP_ADDRESSU, 0);
  RSM::Flush();
  EXPECT_EQ(GR_D3D_StateCache().cullMode, 2);
  RSM::Reset();
  RSM::Flush();
  const GRStateCache& c = GR_D3D_StateCache();
  EXPECT_TRUE(c.blend.enable);
  EXPECT_EQ(c.blend.src, 5);
  EXPECT_EQ(c.blend.dest, 6);
  EXPECT_EQ(c.cullMode, 0);
  EXPECT_EQ(c.fillMode, 3);
  EXPECT_EQ(c.fogEnd, 1.0f);
  EXPECT_EQ(c.blend.writeMask, 15);
  EXPECT_EQ(c.depthStencil.readMask, -1);
  EXPECT_EQ(c.depthStencil.stencilFunc, 8);
  for (int32_t stage = 0; stage < kSamplerStages; ++stage) {
    EXPECT_EQ(c.samplers[stage].addressU, 1);
    EXPECT_EQ(c.samplers[stage].maxMip, 16.0f);
    EXPECT_EQ(c.samplers[stage].maxAniso, 16);
    EXPECT_EQ(RSM::GetAppliedSamplerState(stage, SP_MIPENABLE), 2);
  }
  EXPECT_EQ(RSM::AnyDirty(), 0u);
}

TEST_F(RenderStateTest, ResetLeavesTheReservedStatesAndTheStack) {
  RSM::SetRenderState(0, 7);
  RSM::SetRenderState(RS_BLENDOP, 3);
  RSM::SetRenderState(RS_BLENDOPALPHA, 4);
  RSM::Flush(); // the applied values are the ones kept
  RSM::SaveStates();
  RSM::SetRenderState(RS_ZENABLE, 1);
  RSM::Reset();
  EXPECT_EQ(RSM::GetRenderState(0), 7);
  EXPECT_EQ(RSM::GetRenderState(RS_BLENDOP), 3);
  EXPECT_EQ(RSM::GetRenderState(RS_BLENDOPALPHA), 4);
  EXPECT_EQ(RSM::GetRenderState(RS_ZENABLE), 0);
  EXPECT_EQ(RSM::Depth(), 1);
}

TEST_F(RenderStateTest, OutOfRangeIdsStagesAndParamsAreIgnored) {
  EXPECT_EQ(RSM::GetRenderState(38), 0);
  EXPECT_EQ(RSM::GetRenderState(-1), 0);
  RSM::Flush();
  RSM::SetRenderState(38, 1);
  RSM::SetSamplerState(8, 0, 0);
  RSM::SetSamplerState(0, 10, 0);
  EXPECT_EQ(RSM::AnyDirty(), 0u);
  EXPECT_EQ(RSM::GetSamplerState(8, 0), 0);
  EXPECT_EQ(RSM::GetAppliedSamplerState(0, -1), 0);
}

TEST_F(RenderStateTest, TheStackHolds31EntriesAndPopsBackInOrder) {
  for (int32_t i = 0; i < 31; ++i) {
    RSM::SetRenderState(RS_ALPHAREF, i);
    RSM::SaveStates();
  }
  EXPECT_EQ(RSM::Depth(), 31);
  EXPECT_EQ(Count("GPU state stack has run out of space\n"), 0);
  RSM::SetRenderState(RS_ALPHAREF, 99);
  RSM::SaveStates();
  EXPECT_EQ(Count("GPU state stack has run out of space\n"), 1);
  EXPECT_EQ(RSM::Depth(), 31);
  EXPECT_EQ(RSM::PeekPrevState(RS_ALPHAREF), 30); // the overflowing push is never read
  for (int32_t i = 30; i >= 0; --i) {
    RSM::RestoreStates(false);
    EXPECT_EQ(RSM::GetRenderState(RS_ALPHAREF), i);
  }
  EXPECT_EQ(Count("Attempting to drop below bottom of GPU state stack\n"), 0);
  RSM::SetRenderState(RS_ALPHAREF, 50);
  RSM::RestoreStates(false);
  EXPECT_EQ(Count("Attempting to drop below bottom of GPU state stack\n"), 1);
  EXPECT_EQ(RSM::Depth(), 0);
  EXPECT_EQ(RSM::GetRenderState(RS_ALPHAREF), 0); // the bottom entry again
}

TEST_F(RenderStateTest, PeekReadsThePushedValue) {
  EXPECT_EQ(RSM::PeekPrevState(RS_ALPHATESTENABLE), 0);
  EXPECT_EQ(Count("RenderStateManager::PeekPrevState() - state stack is empty so nothing to read\n"), 1);
  RSM::SetRenderState(RS_ALPHATESTENABLE, 1);
  RSM::SaveStates();
  RSM::SetRenderState(RS_ALPHATESTENABLE, 0);
  EXPECT_EQ(RSM::PeekPrevState(RS_ALPHATESTENABLE), 1);
  EXPECT_EQ(RSM::PeekPrevState(38), 0);
}

TEST_F(RenderStateTest, APopRestoresSamplersAndRebindsTexturesOnlyWhenAsked) {
  GRTexture a = {}, b = {};
  RSM::SetTexture(0, &a);
  RSM::SetSamplerStateFloat(2, SP_MIPBIAS, 1.5f);
  RSM::SaveStates();
  RSM::SetTexture(0, &b);
  RSM::SetSamplerStateFloat(2, SP_MIPBIAS, 0.0f);
  RSM::SaveStates();
  RSM::RestoreStates(false);
  EXPECT_EQ(RSM::StageTexture(0), &b); // without rebinding the bound texture stays
  EXPECT_EQ(g_batchFlushes, 0);
  RSM::RestoreStates(true);
  EXPECT_EQ(g_batchFlushes, 1); // the batch is drawn before the textures change
  EXPECT_EQ(RSM::StageTexture(0), &a);
  EXPECT_EQ(RSM::GetSamplerStateFloat(2, SP_MIPBIAS), 1.5f);
}

// Both saved entries and the stage let go of a freed texture, including the entry an
// underflowing pop reads at depth 0.
TEST_F(RenderStateTest, AForgottenTextureLeavesEveryStageAndEntry) {
  GRTexture t = {};
  RSM::SetTexture(2, &t);
  RSM::SaveStates();
  RSM::SaveStates();
  RSM::RestoreStates(false);
  RSM::RestoreStates(false); // depth 0, slots 0 and 1 still name the texture
  RSM::ForgetTexture(&t);
  RSM::ForgetTexture(nullptr);
  EXPECT_EQ(RSM::StageTexture(2), nullptr);
  for (int32_t slot = 0; slot < kGpuStackSlots; ++slot)
    EXPECT_EQ(RSM::Entry(slot).textures[2], nullptr);
  RSM::RestoreStates(true);
  EXPECT_EQ(RSM::StageTexture(2), nullptr);
}

TEST_F(RenderStateTest, WriteStatesDumpsStates1To37) {
  Buffer_Standard buffer(4, 1, 1); // a grow buffer
  RSM::SetRenderState(RS_BLENDOPALPHA, 4);
  ASSERT_EQ(RSM::WriteStates(&buffer), 37);
  ASSERT_GE(buffer.Size(), 37 * 4);
  int32_t words[37];
  memcpy(words, buffer.Data(), sizeof words);
  EXPECT_EQ(words[0], 0); // state 1
  EXPECT_EQ(words[RS_FILLMODE - 1], 3);
  EXPECT_EQ(words[RS_STENCILMASK - 1], -1);
  EXPECT_EQ(words[36], 4); // state 37
}

TEST_F(RenderStateTest, GroupSetters) {
  struct Case {
    int32_t kind, src, dest;
  } cases[] = {{0, 5, 6}, {1, 5, 2}, {2, 5, 4}, {3, 1, 4}, {7, 5, 6}};
  RSM::SetRenderState(RS_BLENDOP, 2);
  for (const Case& c : cases) {
    Graphics_SetBlendMode(c.kind);
    EXPECT_EQ(RSM::GetRenderState(RS_SRCBLEND), c.src) << c.kind;
    EXPECT_EQ(RSM::GetRenderState(RS_SRCBLENDALPHA), c.src) << c.kind;
    EXPECT_EQ(RSM::GetRenderState(RS_DESTBLEND), c.dest) << c.kind;
    EXPECT_EQ(RSM::GetRenderState(RS_DESTBLENDALPHA), c.dest) << c.kind;
  }
  EXPECT_EQ(RSM::GetRenderState(RS_BLENDOP), 2);
  Graphics_SetLightingEnable(true);
  EXPECT_EQ(RSM::GetRenderState(RS_LIGHTING), 1);
  Graphics_SetTextureFilter(false);
  EXPECT_FALSE(Graphics_GetTextureFilter());
  for (int32_t stage = 0; stage < kSamplerStages; ++stage)
    EXPECT_EQ(RSM::GetSamplerState(stage, SP_MINFILTER), 0);
  Graphics_SetTextureFilter(true);
  EXPECT_TRUE(Graphics_GetTextureFilter());
}

// On the device: freeing a texture that stage 2 and two saved entries hold; a pop that
// rebinds then binds nothing there.
class RenderStateOnDevice : public headlessgl::HeadlessGL {
protected:
  void SetUp() override {
    HeadlessGL::SetUp();
    GC_InitGlobalObject();
    ASSERT_TRUE(GR_D3D_InitDisplay(m_window, kWidth, kHeight, 0));
  }
};

TEST_F(RenderStateOnDevice, AFreedTextureIsNeverBoundAgainByAPop) {
  GRTexture* t = GR_Texture_Create(4, 4, 0, 0, kTexFormatRGBA8);
  GR_SetTexture(2, t);
  ASSERT_EQ(RSM::StageTexture(2), t);
  RSM::SaveStates();
  RSM::SaveStates();
  GR_Texture_Free(t);
  EXPECT_EQ(RSM::StageTexture(2), nullptr);
  EXPECT_EQ(RSM::Entry(0).textures[2], nullptr);
  EXPECT_EQ(RSM::Entry(1).textures[2], nullptr);
  RSM::RestoreStates(true);
  EXPECT_EQ(GR_TextureOnStage(2), nullptr);
  RSM::RestoreStates(true);
  RSM::RestoreStates(true); // the underflow reads slot 0 again
  EXPECT_EQ(GR_TextureOnStage(2), nullptr);
}

} // namespace
