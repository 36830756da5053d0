// Texture stages and the render-target stack on the OpenGL device: where drawing (a
// clear) lands, the guards against sampling a bound target, freeing a bound target,
// the stack's depth and out-of-range stages and slots.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstring>

#include "Code/Exception.h"
#include "Graphics/GLDevice.h"
#include "Graphics/GLTargets.h"
#include "Graphics/GLTexture.h"
#include "Object/GC.h"
#include "Platform/MemoryManager.h"
#include "support/HeadlessGL.h"

using headlessgl::HeadlessGL;

namespace {

class GLTargetsTest : public HeadlessGL {
protected:
  void SetUp() override {
    HeadlessGL::SetUp();
    GC_InitGlobalObject(); // script errors build their struct
    ASSERT_TRUE(GR_D3D_InitDisplay(m_window, kWidth, kHeight, 0));
  }
  static GRTexture* Target(int32_t size = 8) {
    return GR_Texture_Create(size, size, 0, kTexCreateTarget, kTexFormatRGBA8);
  }
  static void ClearTo(float r, float g, float b) {
    glDisable(GL_SCISSOR_TEST);
    glClearColor(r, g, b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  static uint32_t FirstTexel(GRTexture* t) {
    uint8_t* p = GR_Texture_ReadPixels(t, 0, 0, 1, 1);
    uint32_t v = 0;
    if (p) memcpy(&v, p, 4);
    MEM_FREE(p);
    return v;
  }
};

TEST_F(GLTargetsTest, DrawingLandsInTheTopTargetOrTheBackBuffer) {
  GRTexture* surface = Target();
  ASSERT_TRUE(GR_PushRenderTargets());
  ASSERT_TRUE(GR_SetRenderTarget(0, surface, nullptr));
  ClearTo(1, 0, 0);
  EXPECT_EQ(FirstTexel(surface), 0xFF0000FFu);
  GR_PopRenderTargets();
  GR_ApplyRenderTargets();
  ClearTo(0, 1, 0);
  uint8_t pixel[4] = {};
  glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
  EXPECT_EQ(pixel[1], 255);
  EXPECT_EQ(FirstTexel(surface), 0xFF0000FFu); // the surface kept its red
}

TEST_F(GLTargetsTest, APushedTargetIsNeitherSampledNorFreed) {
  GRTexture* surface = Target();
  GR_SetTexture(1, surface);
  ASSERT_EQ(GR_TextureOnStage(1), surface);
  GRTexture* depth = GR_Texture_Create(8, 8, 0, kTexCreateDepth, kTexFormatDepth);
  ASSERT_TRUE(GR_PushRenderTargets());
  ASSERT_TRUE(GR_SetRenderTarget(0, surface, depth));
  EXPECT_EQ(GR_TextureOnStage(1), nullptr); // set as target: stage 1 lets it go
  Collect();
  GR_SetTexture(2, surface);
  EXPECT_TRUE(Printed("Trying to set texture that is also bound as surface - bailing...\n"));
  GR_SetTexture(3, depth);
  EXPECT_TRUE(Printed("Trying to set texture that is also bound as depth buffer - bailing...\n"));
  EXPECT_EQ(GR_TextureOnStage(2), nullptr);
  EXPECT_EQ(GR_TextureOnStage(3), nullptr);
  // Pushed again, the target sits in an entry below the top: still not freed.
  ASSERT_TRUE(GR_PushRenderTargets());
  ASSERT_TRUE(GR_SetRenderTarget(0, nullptr, nullptr));
  try {
    GR_Texture_Free(surface);
    ADD_FAILURE() << "no error";
  } catch (const KXRILException& e) {
    EXPECT_STREQ(e.Message(), "Cannot free this surface - call surface_reset_target before calling surface_free\n");
  }
  EXPECT_EQ(GR_RenderTarget(1, 0), surface);
  EXPECT_EQ(surface->width, 8);
  GR_PopRenderTargets();
  GR_PopRenderTargets();
  GR_Texture_Free(surface);
  EXPECT_TRUE(headlessgl::Boxes().empty()) << headlessgl::Boxes()[0];
}

TEST_F(GLTargetsTest, TheStackHoldsNineEntriesAndStagesAndSlotsAreBounded) {
  for (int32_t i = 1; i < kRenderTargetEntries; ++i) EXPECT_TRUE(GR_PushRenderTargets()) << i;
  EXPECT_FALSE(GR_PushRenderTargets());
  EXPECT_EQ(GR_RenderTargetTop(), 8);
  GRTexture* t = Target();
  EXPECT_FALSE(GR_SetRenderTarget(4, t, nullptr));
  EXPECT_FALSE(GR_SetRenderTarget(-1, t, nullptr));
  int32_t swaps = GR_TextureSwapCount();
  for (int32_t stage : {-1, 8, -100000}) GR_SetTexture(stage, t);
  EXPECT_EQ(GR_TextureSwapCount(), swaps);
  for (int32_t i = 0; i < kRenderTargetEntries; ++i) EXPECT_EQ(GR_RenderTarget(i, 0), nullptr);
  GR_SetTexture(7, t);
  EXPECT_EQ(GR_TextureOnStage(7), t);
  EXPECT_EQ(GR_TextureSwapCount(), swaps + 1);
}

} // namespace
