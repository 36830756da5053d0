// Current transforms and clearing on the OpenGL device (read back from a target): the
// products, the view-or-projection flag, clears in the whole and in part of a target,
// with closed write masks and the colour's byte order; matrix arithmetic without one.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <array>
#include <cstring>

#include "Graphics/GLDevice.h"
#include "Graphics/GLState.h"
#include "Graphics/GLTargets.h"
#include "Graphics/GLTexture.h"
#include "Graphics/RenderState.h"
#include "Graphics/Transforms.h"
#include "Object/GC.h"
#include "Platform/MemoryManager.h"
#include "support/HeadlessGL.h"

using headlessgl::HeadlessGL;

namespace {

void ExpectMatrixNear(const float* got, const float* want) {
  for (int32_t i = 0; i < 16; ++i) EXPECT_NEAR(got[i], want[i], 1e-4f) << i;
}

TEST(MatrixArithmetic, InvertRefusesASingularMatrixAndUndoesARegularOne) {
  float m[16], original[16], product[16], identity[16];
  Matrix_Build(m, 3, -2, 5, 10, 20, 30, 1, 2, 3);
  memcpy(original, m, sizeof m);
  ASSERT_TRUE(Matrix_Invert(m));
  Matrix_Identity(identity);
  ExpectMatrixNear(Matrix_MultiplyRet(product, original, m), identity);
  float singular[16] = {1, 2, 3, 4, 2, 4, 6, 8, 0, 0, 1, 0, 0, 0, 0, 1};
  float copy[16];
  memcpy(copy, singular, sizeof copy);
  EXPECT_FALSE(Matrix_Invert(singular));
  EXPECT_EQ(memcmp(copy, singular, sizeof copy), 0);
  // Degenerate projections give the identity.
  Matrix_BuildPerspective(m, 1, 1, 5, 5);
  ExpectMatrixNear(m, identity);
  Matrix_BuildRotationZ(m, 90);
  float in[4] = {1, 0, 0, 1}, out[4];
  Matrix_TransformVertex(m, in, out);
  EXPECT_NEAR(out[0], 0, 1e-6f);
  EXPECT_NEAR(out[1], -1, 1e-6f);
}

TEST(CurrentTransforms, NothingIsStoredWithoutADevice) {
  Runtime_Reset();
  float m[16], identity[16];
  Matrix_Build(m, 1, 2, 3, 0, 0, 0, 1, 1, 1);
  Graphics_SetMatrix(kMatrixWorld, m);
  Matrix_Identity(identity);
  ExpectMatrixNear(Graphics_GetMatrixPtr(kMatrixWorld), identity);
  Runtime_Reset();
}

class TransformsTest : public HeadlessGL {
protected:
  void SetUp() override {
    HeadlessGL::SetUp();
    GC_InitGlobalObject();
    ASSERT_TRUE(GR_D3D_InitDisplay(m_window, kWidth, kHeight, 0));
    m_target = GR_Texture_Create(8, 8, 0, kTexCreateTarget, kTexFormatRGBA8);
    ASSERT_TRUE(GR_PushRenderTargets());
    ASSERT_TRUE(GR_SetRenderTarget(0, m_target, nullptr));
    GR_D3D_SetViewport(0, 0, 8, 8);
  }
  uint32_t Texel(int32_t x, int32_t y) {
    uint8_t* p = GR_Texture_ReadPixels(m_target, x, y, 1, 1);
    uint32_t v = 0;
    if (p) memcpy(&v, p, 4);
    MEM_FREE(p);
    return v;
  }
  GRTexture* m_target = nullptr;
};

TEST_F(TransformsTest, TheProductsFollowAndOnlyViewOrProjectionRaiseTheFlag) {
  float w[16], v[16], p[16], wv[16], wvp[16], got[16];
  Matrix_Build(w, 1, 2, 3, 0, 0, 30, 2, 2, 2);
  Matrix_BuildLookAt(v, std::array<float, 3>{0, 0, -10}.data(), std::array<float, 3>{0, 0, 0}.data(),
                     std::array<float, 3>{0, 1, 0}.data());
  Matrix_BuildPerspectiveFov(p, 1.0f, 1.5f, 1.0f, 100.0f);
  Graphics_ClearViewOrProjectionChanged();
  GR_D3D_ApplyState(true);
  Graphics_SetMatrix(kMatrixWorld, w);
  EXPECT_FALSE(Graphics_ViewOrProjectionChanged());
  EXPECT_TRUE(GR_D3D_DirtyState() & kStateTransforms);
  Graphics_SetMatrix(kMatrixView, v);
  EXPECT_TRUE(Graphics_ViewOrProjectionChanged());
  Graphics_SetMatrix(kMatrixProjection, p);
  Matrix_Multiply(wv, w, v);
  Matrix_Multiply(wvp, wv, p);
  Graphics_GetMatrix(kMatrixWorldView, got);
  ExpectMatrixNear(got, wv);
  Graphics_GetMatrix(kMatrixWorldViewProjection, got);
  ExpectMatrixNear(got, wvp);
  // All three at once give the same products.
  Graphics_SetMatrices(v, p, w);
  Graphics_SetMatrices(w, v, p);
  Graphics_GetMatrix(kMatrixWorldViewProjection, got);
  ExpectMatrixNear(got, wvp);
}

TEST_F(TransformsTest, AClearKeepsTheColoursByteOrderAndIgnoresTheWriteMask) {
  // Colour writes closed on the device: the clear writes all four channels anyway.
  RenderStateManager::SetRenderState(RS_COLORWRITEENABLE, 0);
  RenderStateManager::Flush();
  GR_D3D_ApplyState(true);
  GR_D3D_Clear(0x80FF0000u, 1.0f, 0, kClearColour);
  EXPECT_EQ(Texel(3, 3), 0x80FF0000u); // blue 255, alpha 128
  // And the device has its closed mask back before the next draw.
  EXPECT_TRUE(GR_D3D_DirtyState() & kStateBlend);
  GR_D3D_ApplyState(true);
  GLboolean mask[4] = {};
  glGetBooleanv(GL_COLOR_WRITEMASK, mask);
  EXPECT_FALSE(mask[0] || mask[1] || mask[2] || mask[3]);
}

TEST_F(TransformsTest, AClearInASmallViewportLeavesTheRest) {
  GR_D3D_Clear(0xFF0000FFu, 1.0f, 0, kClearColour);
  GR_D3D_SetViewport(2, 2, 3, 3);
  GR_D3D_SetScissor(0, 0, 1, 1); // the scissor does not limit a clear
  GR_D3D_Clear(0xFF00FF00u, 1.0f, 0, kClearColour);
  EXPECT_EQ(Texel(2, 2), 0xFF00FF00u);
  EXPECT_EQ(Texel(4, 4), 0xFF00FF00u);
  EXPECT_EQ(Texel(1, 1), 0xFF0000FFu);
  EXPECT_EQ(Texel(5, 2), 0xFF0000FFu);
  EXPECT_EQ(Texel(7, 7), 0xFF0000FFu);
  // Nothing for flags 0 or only a depth clear without a depth target.
  GR_D3D_Clear(0xFFFFFFFFu, 1.0f, 0, 0);
  GR_D3D_Clear(0xFFFFFFFFu, 1.0f, 0, kClearDepth);
  EXPECT_EQ(Texel(3, 3), 0xFF00FF00u);
  // The scissor set by the caller is kept.
  GLint box[4] = {};
  glGetIntegerv(GL_SCISSOR_BOX, box);
  EXPECT_EQ(box[2], 1);
  EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
}

TEST_F(TransformsTest, DepthAndStencilClearsIgnoreTheirWriteMasks) {
  GRTexture* depth = GR_Texture_Create(8, 8, 0, kTexCreateDepth, kTexFormatDepth);
  ASSERT_TRUE(GR_SetRenderTarget(0, m_target, depth));
  RenderStateManager::SetRenderState(RS_ZWRITEENABLE, 0);
  RenderStateManager::SetRenderState(RS_STENCILWRITEMASK, 0);
  RenderStateManager::Flush();
  GR_D3D_ApplyState(true);
  GR_D3D_Clear(0, 0.25f, 7, kClearDepth | kClearStencil);
  float z = 0;
  GLint stencil = 0;
  glReadPixels(1, 1, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &z);
  glReadPixels(1, 1, 1, 1, GL_STENCIL_INDEX, GL_INT, &stencil);
  EXPECT_NEAR(z, 0.25f, 1e-5f);
  EXPECT_EQ(stencil, 7);
  EXPECT_EQ(Texel(1, 1), 0u); // the colour was not asked for
  GR_D3D_ApplyState(true);
  GLboolean depthMask = GL_TRUE;
  glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
  EXPECT_FALSE(depthMask);
}

} // namespace
