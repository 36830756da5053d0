// The built-in programs by read-back: alpha test at its reference, fog towards the fog
// colour, the lit 36-byte program, and a blend change that splits the batch so the
// older half draws with the older blend. Every matrix is the identity, so positions
// are clip positions.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstring>

#include "Graphics/GLDevice.h"
#include "Graphics/GLTexture.h"
#include "Graphics/RenderState.h"
#include "Graphics/Transforms.h"
#include "Graphics/VertexBatch.h"
#include "Graphics/VertexFormat.h"
#include "Object/GC.h"
#include "support/HeadlessGL.h"

using headlessgl::HeadlessGL;

namespace {

struct Pixel {
  uint8_t r, g, b, a;
};

class BuiltinProgramsTest : public HeadlessGL {
protected:
  void SetUp() override {
    HeadlessGL::SetUp();
    GC_InitGlobalObject();
    ASSERT_TRUE(GR_D3D_InitDisplay(m_window, kWidth, kHeight, 0));
    RenderStateManager::SetRenderState(12, 0); // no blending unless a test asks
  }
  static void Clear(float r, float g, float b, float a) {
    glDisable(GL_SCISSOR_TEST);
    glClearColor(r, g, b, a);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  // Two triangles from x0 to x1 over the whole height, in format 16, 24 or 36.
  static void Quad(uint32_t format, uint32_t colour, float z = 0.0f, float x0 = -1.0f, float x1 = 1.0f) {
    const float corners[6][2] = {{x0, -1}, {x1, -1}, {x0, 1}, {x0, 1}, {x1, -1}, {x1, 1}};
    GRTexture* texture = format == 16 ? nullptr : GR_Texture_White();
    auto* v = static_cast<uint8_t*>(VertexBuilder_Alloc(PR_TRIANGLELIST, texture, format, 6));
    ASSERT_NE(v, nullptr);
    for (const auto& c : corners) {
      const float position[3] = {c[0], c[1], z}, normal[3] = {0, 0, -1}, uv[2] = {0.5f, 0.5f};
      switch (format) {
      case 16:
        memcpy(v, position, 12);
        memcpy(v + 12, &colour, 4);
        break;
      case 24:
        memcpy(v, uv, 8);
        memcpy(v + 8, &colour, 4);
        memcpy(v + 12, position, 12);
        break;
      default:
        memcpy(v, position, 12);
        memcpy(v + 12, normal, 12);
        memcpy(v + 24, &colour, 4);
        memcpy(v + 28, uv, 8);
        break;
      }
      v += format;
    }
  }
  static Pixel Read(int32_t x = kWidth / 2, int32_t y = kHeight / 2) {
    VertexBuilder_Flush();
    Pixel p = {};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &p);
    return p;
  }
};

TEST_F(BuiltinProgramsTest, AlphaTestDiscardsUpToItsReference) {
  RenderStateManager::SetRenderState(5, 1);
  RenderStateManager::SetRenderState(10, 128);
  struct Case {
    uint32_t alpha;
    bool kept;
  };
  for (Case c : {Case{128, false}, Case{129, true}, Case{255, true}}) {
    for (uint32_t format : {16u, 24u}) {
      Clear(0, 0, 1, 1);
      Quad(format, c.alpha << 24 | 0x0000FF);
      Pixel p = Read();
      EXPECT_EQ(p.r, c.kept ? 255 : 0) << c.alpha << " in " << format;
      EXPECT_EQ(p.b, c.kept ? 0 : 255) << c.alpha << " in " << format;
    }
  }
}

TEST_F(BuiltinProgramsTest, FogMovesTowardsTheFogColourByDepth) {
  RenderStateManager::SetRenderState(13, 1);
  RenderStateManager::SetRenderState(15, 0xFFFFFF);
  struct Case {
    float start, end, z;
    int expected;
  };
  // End equal to start takes a range of 1.
  const Case cases[] = {{0.0f, 0.0f, 0.25f, 64}, {0.0f, 0.5f, 0.25f, 128}, {0.5f, 1.0f, 0.25f, 0}};
  for (const Case& c : cases) {
    RenderStateManager::SetRenderStateFloat(17, c.start);
    RenderStateManager::SetRenderStateFloat(18, c.end);
    Clear(0, 0, 1, 1);
    Quad(24, 0xFF000000u, c.z);
    Pixel p = Read();
    EXPECT_NEAR(p.g, c.expected, 2) << c.start << ".." << c.end;
  }
}

TEST_F(BuiltinProgramsTest, LitFormat36TakesItsColourFromTheLights) {
  LightTable_DefineDirection(0, 0, 0, 1, 0x0000FF);
  LightTable_Enable(0, true);
  Clear(0, 0, 0, 1);
  Quad(36, 0xFFFFFFFFu);
  Pixel unlit = Read();
  EXPECT_EQ(unlit.r + unlit.g + unlit.b, 3 * 255);
  LightTable_SetLighting(true);
  Quad(36, 0xFFFFFFFFu);
  Pixel lit = Read();
  EXPECT_EQ(lit.r, 255);
  EXPECT_EQ(lit.g, 0);
  EXPECT_EQ(lit.b, 0);
  EXPECT_EQ(lit.a, 255);
}

TEST_F(BuiltinProgramsTest, ADeclaredPositionColourTexcoordFormatDrawsTextured) {
  VertexFormat_Begin();
  VertexFormat_Add("add", VERTEX_TYPE_FLOAT3, VERTEX_USAGE_POSITION);
  VertexFormat_Add("add", VERTEX_TYPE_COLOUR, VERTEX_USAGE_COLOUR);
  VertexFormat_Add("add", VERTEX_TYPE_FLOAT2, VERTEX_USAGE_TEXCOORD);
  uint32_t format = uint32_t(VertexFormat_End());
  Clear(0, 0, 0, 1);
  struct Vertex {
    float x, y, z;
    uint32_t colour;
    float u, v;
  };
  auto* v = static_cast<Vertex*>(VertexBuilder_Alloc(PR_TRIANGLESTRIP, GR_Texture_White(), format, 4));
  ASSERT_NE(v, nullptr);
  const float corners[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
  for (int32_t i = 0; i < 4; ++i)
    v[i] = {corners[i][0], corners[i][1], 0, 0xFF00FF00u, 0.5f, 0.5f};
  Pixel p = Read();
  EXPECT_EQ(p.g, 255);
  EXPECT_EQ(p.r, 0);
}

TEST_F(BuiltinProgramsTest, AFrozenBufferDrawsFromItsOwnGpuCopy) {
  struct Vertex {
    float x, y, z;
    uint32_t colour;
  };
  const Vertex strip[4] = {
      {-1, -1, 0, 0xFFFF0000u}, {1, -1, 0, 0xFFFF0000u}, {-1, 1, 0, 0xFFFF0000u}, {1, 1, 0, 0xFFFF0000u}};
  GRVertexBuffer frozen = {};
  ASSERT_TRUE(frozen.Create(16, 4, 0));
  frozen.Update(strip, sizeof strip);
  Clear(0, 0, 0, 1);
  Quad(16, 0xFF0000FFu, 0.0f, -1.0f, 0.0f); // pending red on the left, drawn first
  VertexBuilder_DrawBuffer(PR_TRIANGLESTRIP, 4, 0, 16, nullptr, &frozen);
  VertexBuilder_DrawBuffer(PR_TRIANGLESTRIP, 4, 0, 16, nullptr, nullptr); // nothing without a buffer
  Pixel left = Read(kWidth / 4);
  EXPECT_EQ(left.b, 255); // the blue strip drew over the flushed red
  EXPECT_EQ(left.r, 0);
  frozen.Release();
}

TEST_F(BuiltinProgramsTest, ABlendChangeSplitsTheBatchAndTheOlderHalfKeepsItsBlend) {
  Clear(0, 0, 0, 1);
  VertexBuilder_Flush();
  uint64_t before = VertexBuilder_Stats().batches;
  Quad(16, 0x800000FFu, 0.0f, -1.0f, 0.0f);
  RenderStateManager::SetRenderState(12, 1);
  Quad(16, 0x800000FFu, 0.0f, 0.0f, 1.0f);
  Pixel left = Read(kWidth / 4), right = Read(3 * kWidth / 4);
  EXPECT_EQ(VertexBuilder_Stats().batches - before, 2u);
  EXPECT_EQ(left.r, 255);
  EXPECT_NEAR(right.r, 128, 2);
}

} // namespace
