// The back end's state cache and its GL objects: which groups a state marks, what the
// built-in programs' blocks hold (fog range, lights), sampler objects made only for
// stages with a texture, anisotropic filtering, the cache's save and restore, and the
// blend and depth state GL ends up with.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <bit>
#include <utility>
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
using RSM = RenderStateManager;

namespace {

class GLStateTest : public HeadlessGL {
protected:
  void SetUp() override {
    HeadlessGL::SetUp();
    GC_InitGlobalObject();
    ASSERT_TRUE(GR_D3D_InitDisplay(m_window, kWidth, kHeight, 0));
    RSM::Reset();
    RSM::FlushAll();
    GR_D3D_ApplyState(true);
  }
  static GRTexture* Texture() { return GR_Texture_Create(4, 4, 0, 0, kTexFormatRGBA8); }
};

TEST_F(GLStateTest, EachStateMarksItsGroupOnly) {
  struct Case {
    int32_t id;
    uint32_t bits;
  } cases[] = {{RS_ALPHABLENDENABLE, kStateBlend},       {RS_ZENABLE, kStateDepthStencil},
               {RS_CULLMODE, kStateRaster},              {RS_ALPHAREF, kStatePixelMaterial},
               {RS_FOGENABLE, kStatePixelMaterial | kStateVertexMaterial},
               {RS_FOGEND, kStateVertexMaterial},        {RS_LIGHTING, kStateVertexMaterial},
               {RS_SEPARATEALPHABLENDENABLE, 0},         {RS_ALPHAFUNC, 0}};
  for (const Case& c : cases) {
    GR_D3D_ApplyState(true);
    ASSERT_EQ(GR_D3D_DirtyState(), 0u);
    RSM::SetRenderState(c.id, RSM::GetRenderState(c.id) ^ 1);
    RSM::Flush();
    EXPECT_EQ(GR_D3D_DirtyState(), c.bits) << c.id;
  }
  // The mip mode is read at binding, never by the cache.
  GR_D3D_ApplyState(true);
  GR_SetTexture(0, Texture());
  GR_D3D_ApplyState(true);
  RSM::SetSamplerState(0, SP_MIPENABLE, 0);
  RSM::Flush();
  EXPECT_EQ(GR_D3D_DirtyState(), 0u);
}

TEST_F(GLStateTest, BlendAndDepthReachGL) {
  RSM::SetRenderState(RS_ALPHABLENDENABLE, 1);
  Graphics_SetBlendMode(1); // additive
  RSM::SetRenderState(RS_BLENDOP, 4);
  RSM::SetRenderState(RS_ZENABLE, 1);
  RSM::SetRenderState(RS_ZFUNC, 0); // not a comparison: always
  RSM::SetRenderState(RS_STENCILFAIL, 3);
  RSM::Flush();
  GR_D3D_ApplyState(true);
  GLint v = 0;
  glGetIntegerv(GL_BLEND_SRC_RGB, &v);
  EXPECT_EQ(v, GL_SRC_ALPHA);
  glGetIntegerv(GL_BLEND_DST_RGB, &v);
  EXPECT_EQ(v, GL_ONE);
  glGetIntegerv(GL_BLEND_EQUATION_RGB, &v);
  EXPECT_EQ(v, GL_MAX);
  EXPECT_TRUE(glIsEnabled(GL_BLEND));
  EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
  glGetIntegerv(GL_DEPTH_FUNC, &v);
  EXPECT_EQ(v, GL_ALWAYS);
  glGetIntegerv(GL_STENCIL_FAIL, &v);
  EXPECT_EQ(v, GL_REPLACE);
  // Only the blend enable changes: the depth state stays as it is in GL.
  glDisable(GL_DEPTH_TEST);
  RSM::SetRenderState(RS_ALPHABLENDENABLE, 0);
  RSM::Flush();
  GR_D3D_ApplyState(true);
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
}

TEST_F(GLStateTest, FogRangeAndPixelMaterial) {
  RSM::SetRenderState(RS_FOGENABLE, 1);
  RSM::SetRenderState(RS_FOGCOLOR, 0xFF8000);
  RSM::SetRenderState(RS_ALPHATESTENABLE, 1);
  RSM::SetRenderState(RS_ALPHAREF, 51);
  RSM::SetRenderStateFloat(RS_FOGSTART, 10.0f);
  RSM::SetRenderStateFloat(RS_FOGEND, 10.0f);
  RSM::Flush();
  uint8_t vertex[kVertexMaterialSize], pixel[kPixelMaterialSize];
  GR_D3D_FillVertexMaterial(vertex);
  float f[2];
  memcpy(f, vertex + 8, 8);
  EXPECT_EQ(f[0], 10.0f);
  EXPECT_EQ(f[1], 1.0f); // end equal to start: range 1
  RSM::SetRenderStateFloat(RS_FOGEND, 14.0f);
  RSM::Flush();
  GR_D3D_FillVertexMaterial(vertex);
  memcpy(f, vertex + 8, 8);
  EXPECT_EQ(f[1], 0.25f);
  GR_D3D_FillPixelMaterial(pixel);
  float colour[3], ref;
  int32_t fog, alphaTest;
  memcpy(&fog, pixel, 4);
  memcpy(colour, pixel + 4, 12);
  memcpy(&alphaTest, pixel + 16, 4);
  memcpy(&ref, pixel + 20, 4);
  EXPECT_EQ(fog, 1);
  EXPECT_EQ(colour[0], 0.0f);
  EXPECT_EQ(colour[1], 128.0f / 255.0f);
  EXPECT_EQ(colour[2], 1.0f);
  EXPECT_EQ(alphaTest, 1);
  EXPECT_EQ(ref, 0.2f);
}

TEST_F(GLStateTest, AnEnabledPointLightFillsItsEntryOnly) {
  Light_DefinePoint(3, 1, 2, 3, 40, 0x0000FF);
  Light_Enable(3, true);
  Light_DefineAmbient(0x00FF00);
  EXPECT_EQ(Light_Get(3).colour[0], 1.0f);
  EXPECT_EQ(Light_Get(3).colour[3], 1.0f);
  GR_D3D_ApplyState(true);
  float lights[kLightsSize / 4];
  // What the bound block holds is what the fill gives.
  GLint buffer = 0;
  glGetIntegeri_v(GL_UNIFORM_BUFFER_BINDING, kUniformLights, &buffer);
  ASSERT_NE(buffer, 0);
  glBindBuffer(GL_UNIFORM_BUFFER, GLuint(buffer));
  glGetBufferSubData(GL_UNIFORM_BUFFER, 0, kLightsSize, lights);
  const float ambient[4] = {0, 1, 0, 1};
  EXPECT_EQ(memcmp(lights, ambient, sizeof ambient), 0);
  const float* point3 = lights + 4 + (8 + 3) * 8;
  const float want[8] = {1, 2, 3, 40, 1, 0, 0, 1};
  EXPECT_EQ(memcmp(point3, want, sizeof want), 0);
  const float* directional3 = lights + 4 + 3 * 8;
  const float unused[8] = {0, 1, 0, 1, 0, 0, 0, 0};
  EXPECT_EQ(memcmp(directional3, unused, sizeof unused), 0);
  // Redefined as directional, the light keeps its range; index 8 changes nothing.
  Light_DefineDirection(3, 0, 0, 1, 0xFFFFFF);
  Light_DefinePoint(8, 9, 9, 9, 9, 0);
  EXPECT_EQ(Light_Get(3).range, 40.0f);
  EXPECT_EQ(Light_Get(3).kind, 0);
}

TEST_F(GLStateTest, SamplersAreMadeForStagesWithATextureAndAnisotropyWins) {
  GLuint before = GR_D3D_SamplerObject(1); // made with the device's first state
  RSM::SetSamplerState(1, SP_MIPFILTER, 2);
  RSM::SetSamplerState(1, SP_MAGFILTER, 0);
  RSM::SetSamplerState(1, SP_MAXANISO, 4);
  RSM::Flush();
  GR_D3D_ApplyState(true);
  EXPECT_EQ(GR_D3D_SamplerObject(1), before); // no texture on stage 1: untouched
  GR_SetTexture(1, Texture());
  EXPECT_EQ(RSM::StageTexture(1), GR_TextureOnStage(1));
  GR_D3D_ApplyState(true);
  GLuint sampler = GR_D3D_SamplerObject(1);
  ASSERT_NE(sampler, 0u);
  GLint filter = 0;
  glGetSamplerParameteriv(sampler, GL_TEXTURE_MAG_FILTER, &filter);
  EXPECT_EQ(filter, GL_LINEAR);
  GLfloat aniso = 0;
  glGetSamplerParameterfv(sampler, GL_TEXTURE_MAX_ANISOTROPY, &aniso);
  EXPECT_EQ(aniso, 4.0f);
  GLint bound = 0;
  glActiveTexture(GL_TEXTURE1);
  glGetIntegerv(GL_SAMPLER_BINDING, &bound);
  glActiveTexture(GL_TEXTURE0);
  EXPECT_EQ(GLuint(bound), sampler);
  // A change with the texture bound makes a new object.
  RSM::SetSamplerState(1, SP_ADDRESSU, 0);
  RSM::Flush();
  GR_D3D_ApplyState(true);
  GLint wrap = 0;
  glGetSamplerParameteriv(GR_D3D_SamplerObject(1), GL_TEXTURE_WRAP_S, &wrap);
  EXPECT_EQ(wrap, GL_REPEAT);
}

TEST_F(GLStateTest, RestoringTheCacheBringsBackTheCullModeAndMarksEveryGroup) {
  GR_D3D_SaveStates();
  GR_D3D_SetRenderState(RS_CULLMODE, 2);
  EXPECT_EQ(GR_D3D_StateCache().cullMode, 2);
  GR_D3D_RestoreStates();
  EXPECT_EQ(GR_D3D_StateCache().cullMode, 0);
  EXPECT_EQ(GR_D3D_DirtyState(), kStateRestored);
  // A draw by a shader asset's program keeps the built-in blocks marked.
  GR_D3D_MarkDirty(kStateConstants);
  GR_D3D_ApplyState(false);
  EXPECT_EQ(GR_D3D_DirtyState(), kStateConstants);
}

// A triangle that turns clockwise on screen is culled by cull mode 1 and kept by 2.
TEST_F(GLStateTest, CullModesNameTheScreenWinding) {
  GRTexture* target = GR_Texture_Create(8, 8, 0, kTexCreateTarget, kTexFormatRGBA8);
  ASSERT_TRUE(GR_PushRenderTargets());
  ASSERT_TRUE(GR_SetRenderTarget(0, target, nullptr));
  GR_D3D_SetViewport(0, 0, 8, 8);
  const char* vertexSource = "#version 330\nin vec2 p;\nvoid main() { gl_Position = vec4(p, 0.5, 1.0); }\n";
  const char* pixelSource = "#version 330\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n";
  GLuint program = glCreateProgram();
  for (auto [kind, source] : {std::pair{GL_VERTEX_SHADER, vertexSource}, std::pair{GL_FRAGMENT_SHADER, pixelSource}}) {
    GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    glAttachShader(program, shader);
    glDeleteShader(shader);
  }
  glBindAttribLocation(program, 0, "p");
  glLinkProgram(program);
  GLint linked = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &linked);
  ASSERT_TRUE(linked);
  // Top left, top right, bottom left: clockwise with y pointing down the screen.
  const float corners[6] = {-1, 1, 1, 1, -1, -1};
  GLuint vao = 0, vbo = 0;
  glGenVertexArrays(1, &vao);
  glBindVertexArray(vao);
  glGenBuffers(1, &vbo);
  glBindBuffer(GL_ARRAY_BUFFER, vbo);
  glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
  glEnableVertexAttribArray(0);
  glUseProgram(program);
  auto drawn = [&](int32_t cull) {
    GR_D3D_Clear(0xFF000000u, 1.0f, 0, kClearColour);
    RSM::SetRenderState(RS_CULLMODE, cull);
    RSM::Flush();
    GR_D3D_ApplyState(false);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    uint8_t* p = GR_Texture_ReadPixels(target, 1, 1, 1, 1);
    bool white = p && p[0] == 255;
    MEM_FREE(p);
    return white;
  };
  EXPECT_TRUE(drawn(0));
  EXPECT_FALSE(drawn(1));
  EXPECT_TRUE(drawn(2));
  glUseProgram(0);
  glDeleteProgram(program);
  glDeleteBuffers(1, &vbo);
  glDeleteVertexArrays(1, &vao);
}

} // namespace
