// Device programs from GLSL containers: uniform placement (padded arrays, transposed
// matrices of kind-1 shaders), name lookups, input layouts per format, refused
// containers, and uniform values that outlive a device reset, seen by read-back.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstring>

#include "Graphics/GLDevice.h"
#include "Graphics/GLProgram.h"
#include "Graphics/VertexBatch.h"
#include "Graphics/VertexFormat.h"
#include "Object/GC.h"
#include "datawriter/ProgramWriter.h"
#include "support/HeadlessGL.h"
#include "support/QuadReadback.h"

using DataWriter::BuildProgramContainer;
using DataWriter::ProgramStage;
using headlessgl::HeadlessGL;
using headlessgl::Lines;

namespace {

constexpr const char kPassVertex[] = R"(#version 330
in vec3 POSITION0;
in vec4 COLOR0;
out vec4 v_colour;
void main() { gl_Position = vec4(POSITION0, 1.0); v_colour = COLOR0; }
)";
constexpr const char kTintPixel[] = R"(#version 330
layout(std140, row_major) uniform PixelConstants {
  vec4 tint;
  vec2 pairs[4];
  mat4 transform;
};
uniform sampler2D sampler__base;
in vec4 v_colour;
out vec4 o_colour;
void main() { o_colour = tint + 0.0 * (pairs[3].x + transform[0][0] + texture(sampler__base, vec2(0.0)).r); }
)";

ProgramStage VertexStage() {
  ProgramStage s;
  s.inputs = {{"POSITION", 0}, {"color", 0}};
  s.code = kPassVertex;
  return s;
}
ProgramStage PixelStage() {
  ProgramStage s;
  s.buffers = {{"PixelConstants", 0, 144}};
  s.uniforms = {{"_tint", 0, 0, 16, 5, 4, 1, 0},
                {"pairs", 0, 16, 56, 5, 2, 1, 4},
                {"transform", 0, 80, 64, 5, 4, 4, 0},
                {"beyond", 0, 140, 8, 5, 2, 1, 0}}; // leaves its buffer: dropped
  s.samplers = {{"sampler__base", 3}, {"hm_BaseTexture", 2}};
  s.code = kTintPixel;
  return s;
}

class GLProgramTest : public HeadlessGL {
protected:
  void SetUp() override {
    HeadlessGL::SetUp();
    GC_InitGlobalObject();
    ASSERT_TRUE(GR_D3D_InitDisplay(m_window, kWidth, kHeight, 0));
  }
  static int32_t Make(const ProgramStage& vertex, const ProgramStage& pixel) {
    std::vector<uint8_t> v = BuildProgramContainer(vertex), p = BuildProgramContainer(pixel);
    return GR_Shader_Create(v.data(), uint32_t(v.size()), p.data(), uint32_t(p.size()));
  }
  static const float* Floats(int32_t program, const char* name) {
    ShaderProgram* p = GR_Shader_Get(program);
    return reinterpret_cast<const float*>(p->uniforms[GR_Shader_GetUniform(program, name)].data);
  }
  // Covers the window with one quad of format 16 and reads the middle pixel back.
  static uint32_t DrawAndRead() { return headlessgl::DrawQuadAndRead(kWidth, kHeight); }
};

TEST_F(GLProgramTest, TablesLookupsAndDroppedUniforms) {
  int32_t program = Make(VertexStage(), PixelStage());
  ASSERT_GE(program, 0) << (Lines().empty() ? "" : Lines().back());
  ShaderProgram* p = GR_Shader_Get(program);
  EXPECT_EQ(p->uniformCount, 3);
  EXPECT_EQ(GR_Shader_GetUniform(program, "tint"), 0); // declared as "_tint"
  EXPECT_EQ(GR_Shader_GetUniform(program, "beyond"), -1);
  EXPECT_EQ(GR_Shader_GetSampler(program, "base"), 3); // declared as "sampler__base"
  EXPECT_EQ(GR_Shader_GetSampler(program, "other"), -1);
  GR_Shader_SetCurrent(program, 0);
  EXPECT_EQ(GR_Shader_BaseTextureStage(), 2); // where the batch binds its texture
  GR_Shader_SetCurrent(-1, 0);
  EXPECT_EQ(GR_Shader_BaseTextureStage(), 0);
  ASSERT_EQ(p->inputCount, 2);
  EXPECT_EQ(p->inputs[0].usage, VERTEX_USAGE_POSITION);
  EXPECT_EQ(p->inputs[1].usage, VERTEX_USAGE_COLOUR); // semantics compare without case
  EXPECT_EQ(p->buffers[0].stage, 1);
}

TEST_F(GLProgramTest, PaddedArraysTooLittleDataAndKindOneMatrices) {
  int32_t program = Make(VertexStage(), PixelStage());
  ASSERT_GE(program, 0);
  GR_Shader_SetCurrent(program, 0);
  int32_t pairs = GR_Shader_GetUniform(program, "pairs");
  const float eight[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  ASSERT_TRUE(Shader_SetUniformFArray(pairs, 8, eight));
  const float* stored = Floats(program, "pairs");
  for (int32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(stored[i * 4], eight[i * 2]) << i;
    EXPECT_EQ(stored[i * 4 + 1], eight[i * 2 + 1]) << i;
  }
  const float one[1] = {9};
  Collect();
  Shader_SetUniformFArray(pairs, 1, one);
  EXPECT_TRUE(Printed("Trying to set too little data for shader uniform pairs...\n"));
  EXPECT_EQ(stored[0], 1);

  float m[16];
  for (int32_t i = 0; i < 16; ++i)
    m[i] = float(i);
  int32_t transform = GR_Shader_GetUniform(program, "transform");
  Shader_SetUniformMatrix(transform, 1, m);
  EXPECT_EQ(memcmp(Floats(program, "transform"), m, sizeof m), 0);
  GR_Shader_SetCurrent(program, 1);
  Shader_SetUniformMatrix(transform, 1, m);
  const float* t = Floats(program, "transform");
  for (int32_t r = 0; r < 4; ++r)
    for (int32_t c = 0; c < 4; ++c)
      EXPECT_EQ(t[r * 4 + c], m[c * 4 + r]) << r << "," << c;
  GR_Shader_SetCurrent(-1, 0);
  EXPECT_FALSE(Shader_SetUniformMatrix(transform, 1, m)); // no current program
}

TEST_F(GLProgramTest, InputLayoutsFollowTheFormatsElements) {
  int32_t program = Make(VertexStage(), PixelStage());
  ASSERT_GE(program, 0);
  VertexFormat_Begin();
  VertexFormat_Add("add", VERTEX_TYPE_FLOAT3, VERTEX_USAGE_POSITION);
  VertexFormat_Add("add", VERTEX_TYPE_FLOAT2, VERTEX_USAGE_TEXCOORD);
  uint32_t positionOnly = uint32_t(VertexFormat_End());
  VertexFormat_Begin();
  VertexFormat_Add("add", VERTEX_TYPE_FLOAT3, VERTEX_USAGE_NORMAL);
  uint32_t nothingShared = uint32_t(VertexFormat_End());

  GRInputLayout* layout = GR_Shader_GetInputLayout(program, positionOnly);
  ASSERT_NE(layout, nullptr);
  ASSERT_EQ(layout->count, 1);
  EXPECT_EQ(layout->attributes[0].location, 0u);
  EXPECT_EQ(layout->attributes[0].components, 3);
  EXPECT_EQ(GR_Shader_GetInputLayout(program, positionOnly), layout); // cached
  EXPECT_EQ(GR_Shader_GetInputLayout(program, nothingShared), nullptr);
  GRInputLayout* fixed = GR_Shader_GetInputLayout(program, 16);
  ASSERT_NE(fixed, nullptr);
  ASSERT_EQ(fixed->count, 2);
  EXPECT_EQ(fixed->attributes[1].offset, 12);
  EXPECT_TRUE(fixed->attributes[1].normalised);
  EXPECT_EQ(GR_Shader_GetInputLayout(program, 20), nullptr);
}

TEST_F(GLProgramTest, BadContainersAndDirect3DPayloadsAreRefused) {
  std::vector<uint8_t> pixel = BuildProgramContainer(PixelStage());
  auto make = [&](std::vector<uint8_t> vertex) {
    return GR_Shader_Create(vertex.data(), uint32_t(vertex.size()), pixel.data(), uint32_t(pixel.size()));
  };
  std::vector<uint8_t> good = BuildProgramContainer(VertexStage());
  struct Case {
    const char* what;
    uint32_t at, value;
  };
  const Case cases[] = {
      {"input count past the end", 20, 1000},         {"input table past the end", 44, 0xFFFFFFF0u},
      {"code longer than the container", 24, 100000}, {"code offset past the end", 48, 0x7FFFFFFF},
      {"a name outside", 52 + 0, 0xFFFF0000u}, // the first input's name offset
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bad = good;
    memcpy(&bad[c.at], &c.value, 4);
    EXPECT_EQ(make(bad), -1) << c.what;
  }
  std::vector<uint8_t> truncated(good.begin(), good.begin() + 30);
  EXPECT_EQ(make(truncated), -1);
  ProgramStage d3d = VertexStage();
  d3d.code = std::string("DXBC\x01\x00\x00\x00", 8) + "\x44\x58\x42\x43";
  EXPECT_EQ(make(BuildProgramContainer(d3d)), -1);
  ProgramStage wrong = PixelStage();
  wrong.code = "#version 330\nvoid main() { undeclared = 1; }\n";
  std::vector<uint8_t> w = BuildProgramContainer(wrong);
  EXPECT_EQ(GR_Shader_Create(good.data(), uint32_t(good.size()), w.data(), uint32_t(w.size())), -2);
  EXPECT_EQ(GR_Shader_Count(), 0);
}

TEST_F(GLProgramTest, UniformValuesSurviveADeviceReset) {
  int32_t program = Make(VertexStage(), PixelStage());
  ASSERT_GE(program, 0);
  GR_Shader_SetCurrent(program, 0);
  const float green[4] = {0, 1, 0, 1};
  ASSERT_TRUE(Shader_SetUniformF(GR_Shader_GetUniform(program, "tint"), 4, green));
  EXPECT_EQ(DrawAndRead(), 0xFF00FF00u);
  GR_D3D_ResetDevice();
  ASSERT_NE(GR_Shader_Get(program)->program, 0u);
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT);
  EXPECT_EQ(DrawAndRead(), 0xFF00FF00u);
}

} // namespace
