// The built-in GLSL programs. A position is a row vector multiplied by row-major
// matrices, as the engine's matrices are laid out. Block members sit at the byte
// offsets the device state layer writes (std140 agrees with them: every member is a
// scalar or a vec4 at a 16-byte boundary). Vertex inputs are named by semantic and
// index, like those of script programs.
#include "Graphics/BuiltinPrograms.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstring>
#include <iterator>

#include "Graphics/GLProgram.h"
#include "Graphics/GLState.h"
#include "Graphics/VertexFormat.h"

namespace {

constexpr const char kVertexHead[] = R"(#version 330
layout(std140, row_major) uniform ModelViewProjectionConstantBuffer {
  mat4 worldmat;
  mat4 worldviewmat;
  mat4 worldviewprojmat;
} transforms;
layout(std140) uniform VertexMaterialConstantBuffer {
  int lightingenable;
  int fogenable;
  float fogstart;
  float rcpfogrange;
} material;
in vec3 POSITION0;
in vec4 COLOR0;
out vec4 v_colour;
out vec2 v_texcoord;
out float v_fog;
float Fog(vec4 p) {
  return material.fogenable != 0 ? ((p * transforms.worldviewmat).z - material.fogstart) * material.rcpfogrange : 0.0;
}
)";

constexpr const char kColourVertex[] = R"(
void main() {
  vec4 p = vec4(POSITION0, 1.0);
  gl_Position = p * transforms.worldviewprojmat;
  v_colour = COLOR0;
  v_texcoord = vec2(0.0);
  v_fog = Fog(p);
}
)";

constexpr const char kTexturedVertex[] = R"(
in vec2 TEXCOORD0;
void main() {
  vec4 p = vec4(POSITION0, 1.0);
  gl_Position = p * transforms.worldviewprojmat;
  v_colour = COLOR0;
  v_texcoord = TEXCOORD0;
  v_fog = Fog(p);
}
)";

constexpr const char kLitVertex[] = R"(
in vec2 TEXCOORD0;
in vec3 NORMAL0;
layout(std140) uniform LightingConstantBuffer {
  vec4 ambientcol;
  vec4 m_dirlights[16];   // direction, colour
  vec4 m_pointlights[16]; // position and range, colour
} lights;
vec4 Lit(vec4 p, vec4 colour) {
  if (material.lightingenable == 0) return colour;
  vec3 n = normalize(NORMAL0 * mat3(transforms.worldmat));
  vec3 world = (p * transforms.worldmat).xyz;
  vec3 light = vec3(0.0);
  for (int i = 0; i < 8; ++i)
    light += max(0.0, dot(-n, lights.m_dirlights[2 * i].xyz)) * lights.m_dirlights[2 * i + 1].rgb;
  for (int i = 0; i < 8; ++i) {
    vec4 at = lights.m_pointlights[2 * i];
    vec3 d = world - at.xyz;
    float dist = length(d);
    // A light exactly at the vertex has no direction; it adds nothing.
    if (dist < at.w && dist > 0.0) light += max(0.0, dot(-n, d / dist)) * lights.m_pointlights[2 * i + 1].rgb;
  }
  return vec4(min(light * colour.rgb + lights.ambientcol.rgb, vec3(1.0)), colour.a);
}
void main() {
  vec4 p = vec4(POSITION0, 1.0);
  gl_Position = p * transforms.worldviewprojmat;
  v_colour = Lit(p, COLOR0);
  v_texcoord = TEXCOORD0;
  v_fog = Fog(p);
}
)";

constexpr const char kPixelHead[] = R"(#version 330
layout(std140) uniform PixelMaterialConstantBuffer {
  int fogenable;
  float fogcol_r;
  float fogcol_g;
  float fogcol_b;
  int alphatestenable;
  float alpharef;
  vec2 pad;
} material;
uniform sampler2D simpleTexture;
in vec4 v_colour;
in vec2 v_texcoord;
in float v_fog;
out vec4 o_colour;
vec4 Finish(vec4 c) {
  if (material.alphatestenable != 0 && c.a <= material.alpharef) discard;
  if (material.fogenable != 0)
    c.rgb = c.rgb + clamp(v_fog, 0.0, 1.0) * (vec3(material.fogcol_r, material.fogcol_g, material.fogcol_b) - c.rgb);
  return c;
}
)";
constexpr const char kColourPixel[] = "void main() { o_colour = Finish(v_colour); }\n";
constexpr const char kTexturedPixel[] =
    "void main() { o_colour = Finish(texture(simpleTexture, v_texcoord) * v_colour); }\n";

struct PairSource {
  const char* vertex;
  const char* pixel;
  const VertexInput* inputs;
  int32_t inputCount;
};
constexpr VertexInput kInputs[] = {{VERTEX_USAGE_POSITION, 0},
                                   {VERTEX_USAGE_COLOUR, 0},
                                   {VERTEX_USAGE_TEXCOORD, 0},
                                   {VERTEX_USAGE_NORMAL, 0}};
// Each pair reads the first inputs of the list, as many as its format has.
const PairSource kPairs[kBuiltinPairs] = {
    {kColourVertex, kColourPixel, kInputs, 2},
    {kTexturedVertex, kTexturedPixel, kInputs, 3},
    {kLitVertex, kTexturedPixel, kInputs, 4},
    {kLitVertex, kTexturedPixel, kInputs, 4},
};
constexpr const char* kInputNames[] = {"POSITION0", "COLOR0", "TEXCOORD0", "NORMAL0"};

struct Pair {
  uint32_t vertex, pixel, program;
  InputLayoutCache layouts;
};
Pair s_pairs[kBuiltinPairs] = {};

uint32_t Compile(uint32_t stage, const char* head, const char* body) {
  size_t h = strlen(head), b = strlen(body);
  char* text = new char[h + b];
  memcpy(text, head, h);
  memcpy(text + h, body, b);
  uint32_t shader = GLProgram_CompileStage(stage, reinterpret_cast<const uint8_t*>(text), uint32_t(h + b));
  delete[] text;
  return shader;
}

void BindBlock(uint32_t program, const char* name, uint32_t binding) {
  GLuint block = glGetUniformBlockIndex(program, name);
  if (block != GL_INVALID_INDEX) glUniformBlockBinding(program, block, binding);
}

} // namespace

bool BuiltinPrograms_Create() {
  BuiltinPrograms_Release();
  bool ok = true;
  for (int32_t i = 0; i < kBuiltinPairs; ++i) {
    Pair& pair = s_pairs[i];
    const PairSource& source = kPairs[i];
    pair.vertex = Compile(GL_VERTEX_SHADER, kVertexHead, source.vertex);
    pair.pixel = Compile(GL_FRAGMENT_SHADER, kPixelHead, source.pixel);
    if (pair.vertex && pair.pixel)
      pair.program = GLProgram_Link(pair.vertex, pair.pixel, kInputNames, source.inputCount);
    if (!pair.program) {
      ok = false;
      continue;
    }
    BindBlock(pair.program, "ModelViewProjectionConstantBuffer", kUniformTransforms);
    BindBlock(pair.program, "VertexMaterialConstantBuffer", kUniformVertexMaterial);
    BindBlock(pair.program, "LightingConstantBuffer", kUniformLights);
    BindBlock(pair.program, "PixelMaterialConstantBuffer", kUniformPixelMaterial);
    GLint texture = glGetUniformLocation(pair.program, "simpleTexture");
    if (texture >= 0) glProgramUniform1i(pair.program, texture, 0);
  }
  return ok;
}

void BuiltinPrograms_Release() {
  for (Pair& pair : s_pairs) {
    if (pair.program) glDeleteProgram(pair.program);
    if (pair.vertex) glDeleteShader(pair.vertex);
    if (pair.pixel) glDeleteShader(pair.pixel);
    pair.program = pair.vertex = pair.pixel = 0;
    InputLayoutCache_Release(pair.layouts);
  }
}

uint32_t BuiltinPrograms_Program(int32_t pair) {
  return pair >= 0 && pair < kBuiltinPairs ? s_pairs[pair].program : 0;
}

GRInputLayout* BuiltinPrograms_Layout(int32_t pair, uint32_t formatKey) {
  if (pair < 0 || pair >= kBuiltinPairs) return nullptr;
  const PairSource& source = kPairs[pair];
  return GR_GetInputLayout(formatKey, s_pairs[pair].layouts, source.inputs, source.inputCount,
                           s_pairs[pair].program != 0);
}
