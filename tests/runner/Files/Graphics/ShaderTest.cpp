// Shader assets from SHDR chunks and the shader built-ins on the headless device:
// selection and the current shader, the engine's uniforms uploaded at commit, uniform
// setters seen by read-back, refused chunks, and shaders that failed to compile.
#include <cstring>

#include "Base/DataReader.h"
#include "Buffer/BufferTable.h"
#include "Code/Arguments.h"
#include "Code/Array.h"
#include "Code/Conversions.h"
#include "Function/Function_Init.h"
#include "Graphics/GLDevice.h"
#include "Graphics/GLProgram.h"
#include "Graphics/GLTargets.h"
#include "Graphics/GraphicsFrontEnd.h"
#include "Graphics/RenderState.h"
#include "Graphics/Shader.h"
#include "Graphics/TextureTable.h"
#include "Graphics/Transforms.h"
#include "Graphics/VertexBatch.h"
#include "Object/GC.h"
#include "Room/Layer.h"
#include "Room/LayerDraw.h"
#include "Room/Room.h"
#include "Runner/GameData.h"
#include "datawriter/ProgramWriter.h"
#include "support/CallBuiltin.h"
#include "support/HeadlessGL.h"
#include "support/QuadReadback.h"

using namespace DataWriter;
using headlessgl::HeadlessGL;
using headlessgl::Lines;
using testvalues::CallBuiltin;
using testvalues::CallBuiltinError;

namespace {

constexpr const char kVertex[] = R"(#version 330
layout(std140, row_major) uniform VertexConstants {
  mat4 hm_Matrices[5];
  vec4 hm_AmbientColour;
  vec4 hm_Lights_Direction[8];
  int hm_LightingEnabled;
};
in vec3 POSITION0;
in vec4 COLOR0;
void main() {
  gl_Position = vec4(POSITION0, 1.0) +
                0.0 * (hm_Matrices[0][0] + hm_AmbientColour + hm_Lights_Direction[1] + float(hm_LightingEnabled));
}
)";
constexpr const char kPixel[] = R"(#version 330
layout(std140, row_major) uniform PixelConstants {
  vec4 tint;
  vec4 hm_FogColour;
  float hm_RcpFogRange;
  int hm_AlphaTestEnabled;
  float hm_AlphaRefValue;
  int level;
};
out vec4 o_colour;
void main() { o_colour = tint + 0.0 * (hm_FogColour + hm_RcpFogRange + float(hm_AlphaTestEnabled + level)); }
)";

ProgramStage VertexStage() {
  ProgramStage s;
  s.buffers = {{"VertexConstants", 0, 480}};
  s.uniforms = {{"hm_Matrices", 0, 0, 320, 5, 4, 4, 5},
                {"hm_AmbientColour", 0, 320, 16, 5, 4, 1, 0},
                {"hm_Lights_Direction", 0, 336, 128, 5, 4, 1, 8},
                {"hm_LightingEnabled", 0, 464, 4, 2, 1, 1, 0}};
  s.inputs = {{"POSITION", 0}, {"COLOR", 0}};
  s.code = kVertex;
  return s;
}
ProgramStage PixelStage() {
  ProgramStage s;
  s.buffers = {{"PixelConstants", 0, 48}};
  s.uniforms = {{"tint", 0, 0, 16, 5, 4, 1, 0},          {"hm_FogColour", 0, 16, 16, 5, 4, 1, 0},
                {"hm_RcpFogRange", 0, 32, 4, 5, 1, 1, 0}, {"hm_AlphaTestEnabled", 0, 36, 4, 2, 1, 1, 0},
                {"hm_AlphaRefValue", 0, 40, 4, 5, 1, 1, 0}, {"level", 0, 44, 4, 2, 1, 1, 0}};
  s.samplers = {{"hm_BaseTexture", 2}};
  s.code = kPixel;
  return s;
}

RValue Ref(int32_t slot) { return testvalues::Ref(REFTYPE_SHADER, slot); }
using testvalues::Num;
using testvalues::Str;

double Real(const char* name, std::vector<RValue> args) {
  RValue v = CallBuiltin(name, std::move(args));
  return Value_GetReal(&v);
}

class ShaderTest : public headlessgl::HeadlessGLBuiltins {
protected:
  // Builds a file holding the shaders and loads its SHDR chunk; the image stays with
  // the test, as the game data stays loaded.
  bool Load(const std::vector<ShaderDef>& shaders, void (*spoil)(std::vector<uint8_t>&, uint32_t) = nullptr) {
    FormWriter file;
    BuildSHDR(file, shaders);
    m_image = file.Build();
    auto at = file.Find("SHDR");
    if (spoil) spoil(m_image, at->offset);
    GameDataChunk chunk{m_image.data(), uint32_t(m_image.size()), at->offset, at->length, "SHDR"};
    return Shader_LoadChunk(chunk);
  }
  void LoadGood() {
    ShaderDef empty;
    empty.empty = true;
    ShaderDef good = MakeShaderDef("sh_tint", VertexStage(), PixelStage());
    good.kind = 0;
    good.attributes = {"in_Position", "in_Colour"};
    ShaderDef d3d = MakeShaderDef("sh_d3d", VertexStage(), PixelStage());
    ProgramStage dx = VertexStage();
    dx.code = std::string("DXBC\x01\x00\x00\x00\x44\x58", 10);
    d3d.vertex = BuildProgramContainer(dx);
    ASSERT_TRUE(Load({good, empty, d3d}));
  }
  static const float* Data(const char* name) {
    CShader* s = Shader_Current();
    int32_t handle = GR_Shader_GetUniform(s->program, name);
    return reinterpret_cast<const float*>(GR_Shader_Get(s->program)->uniforms[handle].data);
  }
  static uint32_t DrawAndRead() { return headlessgl::DrawQuadAndRead(kWidth, kHeight); }
  std::vector<uint8_t> m_image;
};

TEST_F(ShaderTest, RecordsNamesAndSelection) {
  LoadGood();
  ASSERT_EQ(Shader_Count(), 3);
  CShader* s = Shader_Get(0);
  ASSERT_NE(s, nullptr);
  EXPECT_STREQ(s->name, "sh_tint");
  EXPECT_EQ(s->attributeCount, 2);
  EXPECT_STREQ(s->attributes[1], "in_Colour");
  EXPECT_EQ(s->errorText, nullptr);
  EXPECT_EQ(s->baseTextureSampler, 2u);
  EXPECT_EQ(s->uniforms[kHmMatrices], GR_Shader_GetUniform(s->program, "hm_Matrices"));
  EXPECT_EQ(s->uniforms[kHmLightsColour], -1);
  EXPECT_FALSE(Shader_Exists(1));
  EXPECT_STREQ(Shader_GetName(1), "<undefined>");
  EXPECT_EQ(Shader_FindByName("sh_d3d"), 2);
  EXPECT_EQ(Shader_FindByName("sh_"), -1);
  EXPECT_EQ(Shader_ListValid(), (std::vector<int32_t>{0, 2}));
  EXPECT_TRUE(CallBuiltin("shader_get_name", {Ref(1)}).IsUndefined());
  EXPECT_NE(CallBuiltinError("shader_get_name", {Ref(3)}).find("invalid reference to (shader)"), std::string::npos);

  EXPECT_EQ(Real("shader_current", {}), -1);
  EXPECT_EQ(CallBuiltinError("shader_set", {Ref(0)}), "");
  RValue current = CallBuiltin("shader_current", {});
  EXPECT_EQ(current.Kind(), uint32_t(VALUE_REF));
  EXPECT_EQ(int32_t(Arg_GetRefOfType(&current, 0, REFTYPE_SHADER, true)), 0);
  EXPECT_EQ(Real("shader_is_compiled", {Ref(0)}), 1);
  EXPECT_EQ(Shader_BaseTextureStage(), 2);
  EXPECT_EQ(GR_Shader_Current(), s->program);
  CallBuiltin("shader_set", {Ref(1)}); // an empty slot changes nothing
  EXPECT_EQ(Shader_Current(), s);
  CallBuiltin("shader_set", {Num(-1)});
  EXPECT_EQ(Shader_Current(), nullptr);
  EXPECT_EQ(GR_Shader_Current(), -1);
  EXPECT_EQ(Shader_BaseTextureStage(), 0);
  EXPECT_EQ(CallBuiltinError("shader_set", {Ref(3)}), "Illegal shader handle");
  EXPECT_EQ(CallBuiltinError("shader_set", {Num(-2)}), "Illegal shader handle");
}

TEST_F(ShaderTest, Direct3DPayloadIsNotCompiledAndRaisesWhenSet) {
  LoadGood();
  CShader* d3d = Shader_Get(2);
  EXPECT_STREQ(d3d->errorText, "Vertex shader not compatible with this device");
  EXPECT_EQ(d3d->failingStage, 0);
  EXPECT_EQ(d3d->program, -1);
  EXPECT_EQ(Real("shader_is_compiled", {Ref(2)}), 0);
  EXPECT_EQ(Real("shader_is_compiled", {Ref(1)}), 0);
  EXPECT_EQ(CallBuiltinError("shader_set", {Ref(2)}), "Vertex shader not compatible with this device");
  EXPECT_EQ(GR_Shader_Current(), -1); // the built-in programs keep drawing

  // A lone entry carries the compiler's message; no entries at all is invalid.
  ShaderDef lone;
  lone.name = "sh_lone";
  std::string message = "line 3: syntax error";
  lone.pixel = std::vector<uint8_t>(message.begin(), message.end() + 0);
  lone.pixel->push_back(0);
  ShaderDef none;
  none.name = "sh_none";
  ASSERT_TRUE(Load({lone, none}));
  EXPECT_STREQ(Shader_Get(0)->errorText, "line 3: syntax error");
  EXPECT_EQ(Shader_Get(0)->failingStage, 1);
  EXPECT_STREQ(Shader_Get(1)->errorText, "Invalid shader");
}

TEST_F(ShaderTest, CommitUploadsTheEngineUniforms) {
  LoadGood();
  float view[16], projection[16];
  Matrix_Identity(view);
  view[12] = 5;
  Matrix_BuildOrtho(projection, 64, 48, 1, 100);
  Graphics_SetMatrices(nullptr, view, projection);
  RenderStateManager::SetRenderState(RS_FOGCOLOR, int32_t(0x80FF4000u));
  RenderStateManager::SetRenderStateFloat(RS_FOGSTART, 10);
  RenderStateManager::SetRenderStateFloat(RS_FOGEND, 10); // no range: 1
  RenderStateManager::SetRenderState(RS_ALPHATESTENABLE, 1);
  RenderStateManager::SetRenderState(RS_ALPHAREF, 51);
  CallBuiltin("shader_set", {Ref(0)});
  const float* m = Data("hm_Matrices");
  for (int32_t i = 0; i < 5; ++i) {
    float expected[16];
    Graphics_GetMatrix(i, expected);
    EXPECT_EQ(memcmp(m + 16 * i, expected, 64), 0) << "matrix " << i;
  }
  EXPECT_EQ(m[12], 5.0f);
  const float* fog = Data("hm_FogColour");
  EXPECT_FLOAT_EQ(fog[0], 0.0f);
  EXPECT_FLOAT_EQ(fog[1], 64 / 255.0f);
  EXPECT_FLOAT_EQ(fog[2], 1.0f);
  EXPECT_FLOAT_EQ(fog[3], 128 / 255.0f);
  EXPECT_EQ(Data("hm_RcpFogRange")[0], 1.0f);
  EXPECT_EQ(*reinterpret_cast<const int32_t*>(Data("hm_AlphaTestEnabled")), 1);
  EXPECT_FLOAT_EQ(Data("hm_AlphaRefValue")[0], 0.2f);

  // Lights: directions scaled by their enable value, the ambient colour's bytes.
  CallBuiltin("shader_reset", {});
  LightTable_DefineAmbient(0xFF804020u);
  LightTable_DefineDirection(1, 0, 0, 2, 0xFFFFFF);
  LightTable_DefineDirection(2, 0, 2, 0, 0xFFFFFF);
  LightTable_Enable(1, true);
  LightTable_SetLighting(true);
  CallBuiltin("shader_set", {Ref(0)});
  const float* ambient = Data("hm_AmbientColour");
  EXPECT_FLOAT_EQ(ambient[0], 32 / 255.0f);
  EXPECT_FLOAT_EQ(ambient[2], 128 / 255.0f);
  EXPECT_FLOAT_EQ(ambient[3], 1.0f);
  const float* direction = Data("hm_Lights_Direction");
  EXPECT_FLOAT_EQ(direction[4 + 2], -1.0f); // light 1, pointing towards the light
  EXPECT_FLOAT_EQ(direction[4 + 3], 1.0f);
  EXPECT_FLOAT_EQ(direction[8 + 1], 0.0f); // light 2 is off
  EXPECT_EQ(*reinterpret_cast<const int32_t*>(Data("hm_LightingEnabled")), 1);

  // The same shader again uploads nothing: a changed state stays unseen.
  RenderStateManager::SetRenderStateFloat(RS_FOGEND, 14);
  CallBuiltin("shader_set", {Ref(0)});
  EXPECT_EQ(Data("hm_RcpFogRange")[0], 1.0f);
  CallBuiltin("shader_reset", {});
  CallBuiltin("shader_set", {Ref(0)});
  EXPECT_FLOAT_EQ(Data("hm_RcpFogRange")[0], 0.25f);
}

// A layer with a shader draws its elements through it (here a background without a
// sprite, red, which the shader paints green) and resets it after them.
TEST_F(ShaderTest, ALayerDrawsItsElementsThroughItsShader) {
  LoadGood();
  CallBuiltin("shader_set", {Ref(0)});
  CallBuiltin("shader_set_uniform_f", {Num(Real("shader_get_uniform", {Ref(0), Str("tint")})), Num(0), Num(1), Num(0),
                                       Num(1)});
  CallBuiltin("shader_reset", {});
  CRoom room;
  room.m_width = kWidth;
  room.m_height = kHeight;
  Room_SetCurrent(&room);
  CLayer* layer = Layer_Create(&room, 0, "lay_shaded", kLayerKindRoom);
  layer->m_shaderID = 0;
  CLayerBackgroundElement* fill = LayerElement_AllocBackground();
  fill->m_background = new CBackGM; // the element frees it
  fill->m_background->blendColour = 0x0000FF;
  Layer_AddElement(&room, layer, fill, false);
  Layers_Draw(GraphicsCullRectangle{0, 0, float(kWidth), float(kHeight)}, kLayerPassRoom);
  EXPECT_EQ(Shader_Current(), nullptr);
  uint32_t pixel = 0;
  glReadPixels(kWidth / 2, kHeight / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &pixel);
  EXPECT_EQ(pixel, 0xFF00FF00u);
  Room_SetCurrent(nullptr);
  Layer_FreeAll(&room);
}

TEST_F(ShaderTest, UniformSettersDrawByReadBack) {
  LoadGood();
  CallBuiltin("shader_set", {Ref(0)});
  double tint = Real("shader_get_uniform", {Ref(0), Str("tint")});
  ASSERT_EQ(tint, 4); // after the vertex stage's four uniforms
  EXPECT_EQ(Real("shader_get_uniform", {Ref(0), Str("missing")}), -1);
  EXPECT_EQ(Real("shader_get_sampler_index", {Ref(0), Str("hm_BaseTexture")}), 2);
  CallBuiltin("shader_set_uniform_f", {Num(tint), Num(1), Num(0), Num(0), Num(1)});
  EXPECT_EQ(DrawAndRead(), 0xFF0000FFu);
  // One number sets one float: green and alpha stay as they were.
  CallBuiltin("shader_set_uniform_f", {Num(tint), Num(0)});
  EXPECT_EQ(DrawAndRead(), 0xFF000000u);
  // Numbers past the fourth are not read.
  CallBuiltin("shader_set_uniform_f", {Num(tint), Num(0), Num(1), Num(0), Num(1), Num(7), Num(9)});
  EXPECT_EQ(DrawAndRead(), 0xFF00FF00u);
  CallBuiltin("shader_set_uniform_i", {Num(Real("shader_get_uniform", {Ref(0), Str("level")})), Num(3.9)});
  EXPECT_EQ(*reinterpret_cast<const int32_t*>(Data("level")), 3);

  // From a buffer of f32 values: offset + 4 x count must stay inside it, in 64 bits.
  int32_t buffer = Buffer_Create(16, 1, 1);
  const float blue[4] = {0, 0, 1, 1};
  Buffer_WriteRawByIndex(buffer, blue, 16);
  RValue b;
  Value_InitRef(&b, REFTYPE_BUFFER, buffer);
  EXPECT_EQ(CallBuiltinError("shader_set_uniform_f_buffer", {Num(tint), b, Num(0), Num(4)}), "");
  EXPECT_EQ(DrawAndRead(), 0xFFFF0000u);
  struct Case {
    double index, offset, count;
    std::string error;
  } cases[] = {
      {double(buffer + 5), 0, 1, "Illegal Buffer Index " + std::to_string(buffer + 5)},
      {double(buffer), -4, 1, "Illegal Buffer Offset -4"},
      {double(buffer), 4, 4, "Illegal Buffer Count 4. Trying to read outside of the buffer."},
      {double(buffer), 0, 0, "Illegal Buffer Count 0. Trying to read outside of the buffer."},
      {double(buffer), 8, 1073741824.0, "Illegal Buffer Count 1073741824. Trying to read outside of the buffer."},
  };
  for (const Case& c : cases) {
    RValue ref;
    if (c.index == buffer)
      ref = b;
    else
      ref = Num(c.index);
    EXPECT_EQ(CallBuiltinError("shader_set_uniform_f_buffer", {Num(tint), ref, Num(c.offset), Num(c.count)}),
              c.error);
  }
  EXPECT_EQ(DrawAndRead(), 0xFFFF0000u);

  EXPECT_EQ(CallBuiltinError("shader_set_uniform_f_array", {Num(0), Num(1)}), "Illegal argument type");
  EXPECT_EQ(CallBuiltinError("shader_set_uniform_matrix_array", {Num(0), Num(1)}), "Illegal argument type");
  Buffer_Delete(buffer);
}

TEST_F(ShaderTest, MatrixArrayTakesWholeMatrices) {
  LoadGood();
  CallBuiltin("shader_set", {Ref(0)});
  RValue array;
  Value_MakeArray(&array);
  for (int32_t i = 0; i < 20; ++i) {
    RValue e = Num(i + 1);
    Array_SetElement(&array, &e, i);
  }
  int32_t handle = Shader_Current()->uniforms[kHmMatrices];
  EXPECT_EQ(CallBuiltinError("shader_set_uniform_matrix_array", {Num(handle), array}), "");
  const float* m = Data("hm_Matrices");
  EXPECT_EQ(m[15], 16.0f);
  float world[16];
  Graphics_GetMatrix(kMatrixWorld, world);
  EXPECT_EQ(m[16], world[0]); // the second matrix is untouched
  RValue small;
  Value_MakeArray(&small);
  RValue e = Num(1);
  Array_SetElement(&small, &e, 14);
  EXPECT_EQ(CallBuiltinError("shader_set_uniform_matrix_array", {Num(handle), small}), "Illegal array count");
}

TEST_F(ShaderTest, ChunkOffsetsCountsAndSizesAreChecked) {
  ShaderDef ext = MakeShaderDef("sh_ext", VertexStage(), PixelStage());
  ext.extension = true;
  ext.version = 1;
  ext.blobs = {{1, 2, 3}};
  ASSERT_TRUE(Load({ext}));
  EXPECT_EQ(Shader_Get(0)->blobSizes[0], 3u);
  EXPECT_EQ(Shader_Get(0)->kind, 1);
  struct Case {
    const char* what;
    uint32_t at; // in the chunk's content
    uint32_t value;
  };
  // The entry starts after the count and one offset, at content offset 8.
  const Case cases[] = {
      {"entry count past the chunk", 0, 1000},
      {"entry offset past the file", 4, 0xFFFFFF00u},
      {"attribute count past the file", 8 + 40, 0x40000000u},
      {"vertex entry past the file", 8 + 32, 0x7FFFFFF0u},
      {"blob size past the file", 8 + 44 + 4 + 4, 0xFFFFFFF0u},
  };
  for (const Case& c : cases) {
    static uint32_t s_at, s_value;
    s_at = c.at;
    s_value = c.value;
    bool loaded = true;
    std::string error = testvalues::ErrorOf([&] {
      loaded = Load({ext}, [](std::vector<uint8_t>& image, uint32_t chunk) {
        memcpy(&image[chunk + s_at], &s_value, 4);
      });
    });
    EXPECT_FALSE(loaded && error.empty()) << c.what;
    EXPECT_EQ(Shader_Count(), 0) << c.what;
  }
}

// The game data loader reads SHDR; a later game without shaders has none.
TEST_F(ShaderTest, TheGameDataLoaderReadsTheChunk) {
  FormWriter file;
  BuildGEN8(file, Gen8Def{});
  BuildSHDR(file, {MakeShaderDef("sh_tint", VertexStage(), PixelStage())});
  std::vector<uint8_t> image = file.Build();
  LoadGameDataHeader(image.data(), uint32_t(image.size()));
  ASSERT_TRUE(ProcessGameDataChunks(image.data(), uint32_t(image.size()))) << GameData_LastError();
  ASSERT_EQ(Shader_Count(), 1);
  EXPECT_EQ(Shader_Get(0)->errorText, nullptr);
  FormWriter other;
  BuildGEN8(other, Gen8Def{});
  std::vector<uint8_t> next = other.Build();
  LoadGameDataHeader(next.data(), uint32_t(next.size()));
  ASSERT_TRUE(ProcessGameDataChunks(next.data(), uint32_t(next.size())));
  EXPECT_EQ(Shader_Count(), 0);
}

} // namespace

// texture_set_stage and the texel sizes take a slot index or a page entry's address:
// slots and entries the runner made are read, anything else binds nothing (below the
// slot count) or changes nothing (an address the runner did not make).
TEST_F(ShaderTest, TextureStageAndTexelSizesReadOnlySlotsAndEntriesTheRunnerMade) {
  std::vector<uint8_t> pixels(8 * 4 * 4, 0xFF);
  int32_t slot = Texture_CreateFromPixels(8, 4, pixels.data(), uint32_t(pixels.size()), kTexFormatRGBA8, 0);
  ASSERT_GE(slot, 0);
  GRTexture* gpu = Texture_GetGPUTexture(slot);
  ASSERT_NE(gpu, nullptr);
  TexturePageEntry known = {}, unknown = {};
  known.texture = int16_t(slot);
  unknown.texture = int16_t(slot);
  TexturePageEntry_Register(&known);
  auto pointer = [](const void* p) {
    RValue v;
    v.kind = VALUE_PTR;
    v.v64 = int64_t(uintptr_t(p));
    return v;
  };

  CallBuiltin("texture_set_stage", {Num(1), Num(slot)});
  EXPECT_EQ(GR_TextureOnStage(1), gpu);
  CallBuiltin("texture_set_stage", {Num(1), Num(-1)});
  EXPECT_EQ(GR_TextureOnStage(1), nullptr);
  CallBuiltin("texture_set_stage", {Num(1), pointer(&known)});
  EXPECT_EQ(GR_TextureOnStage(1), gpu);
  CallBuiltin("texture_set_stage", {Num(1), pointer(&unknown)});
  EXPECT_EQ(GR_TextureOnStage(1), gpu) << "an address the runner did not make changes nothing";
  EXPECT_EQ(CallBuiltinError("texture_set_stage", {Num(1), Ref(0)}),
            "texture_set_stage argument 2 incorrect type (ref) expecting a Number or Pointer");

  EXPECT_EQ(Real("texture_get_texel_width", {Num(slot)}), double(Texture_GetIfValid(slot)->invGPUWidth));
  EXPECT_EQ(Real("texture_get_texel_height", {pointer(&known)}), double(Texture_GetIfValid(slot)->invGPUHeight));
  EXPECT_EQ(Real("texture_get_texel_width", {Num(-1)}), 1.0);
  EXPECT_EQ(Real("texture_get_texel_height", {pointer(&unknown)}), 1.0);
  TexturePageEntry_Unregister(&known);
}
