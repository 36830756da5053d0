// Device programs of the OpenGL device, made from a pair of program containers (vertex
// and pixel stage) whose payload is GLSL 330 source: vertex inputs are named by
// semantic and index ("POSITION0", "TEXCOORD1"), constant buffers are `std140,
// row_major` uniform blocks placed by their register slot, samplers sit on the texture
// unit of their slot, and uniform offsets are std140 offsets. Each constant buffer has
// a CPU copy that uniform handles point into; the copies outlive device resets, so
// uniform values stay in force. Main thread only.
#pragma once

#include <cstdint>

// Block binding points: the vertex stage's slots first, the pixel stage's after them,
// since GL shares binding points between stages.
constexpr int32_t kShaderSlotsPerStage = 14;
inline int32_t Shader_BlockBinding(int32_t stage, int32_t slot) {
  return stage * kShaderSlotsPerStage + slot;
}

struct ShaderBufferEntry {
  char* name;
  int32_t slot;
  int32_t kept[2];
  int32_t size;
};
struct ShaderUniformEntry {
  char* name;
  int32_t buffer, offset, size, type, columns, rows, elements;
};
struct ShaderSamplerEntry {
  char* name;
  int32_t slot;
  int32_t kept;
};
struct ShaderInputEntry {
  char* semantic;
  int32_t index;
  int32_t kept[3];
};

// A parsed container: counts, owned tables with owned names, owned payload.
struct ShaderStageInfo {
  uint32_t header;
  int32_t bufferCount, uniformCount, samplerCount, fourthCount, inputCount;
  uint32_t bytecodeSize;
  ShaderBufferEntry* buffers;
  ShaderUniformEntry* uniforms;
  ShaderSamplerEntry* samplers;
  ShaderSamplerEntry* fourth;
  ShaderInputEntry* inputs;
  uint8_t* bytecode;
};

struct ShaderConstantBuffer {
  int32_t slot, size, stage;
  uint8_t* cpu;
  uint32_t buffer; // GL buffer, 0 until made
  uint8_t dirty;
};
struct ShaderUniform {
  char* name;
  uint8_t* data;
  int32_t buffer, offset, size, type, columns, rows, elements;
};
struct ShaderSampler {
  char* name;
  int32_t slot, stage;
};
struct VertexInput {
  int32_t usage, index;
};

// One vertex attribute of an input layout: location = the program's input index.
struct InputAttribute {
  uint32_t location;
  int32_t components;
  uint32_t glType;
  uint8_t normalised, integer;
  int32_t offset;
};
struct GRInputLayout {
  int32_t count;
  InputAttribute attributes[32];
};
struct InputLayoutCache {
  int32_t count;
  struct Entry {
    uint32_t key;
    GRInputLayout* layout;
  } * entries;
  int32_t lastHit; // -1 when none
};

struct ShaderProgram {
  uint32_t vertexShader, pixelShader, program; // GL objects, 0 while released
  ShaderStageInfo vertex, pixel;
  int32_t bufferCount;
  ShaderConstantBuffer* buffers;
  int32_t samplerCount;
  ShaderSampler* samplers;
  int32_t uniformCount;
  ShaderUniform* uniforms;
  int32_t inputCount;
  VertexInput* inputs;
  InputLayoutCache layouts;
};

// Usage code of a semantic name, without regard to case: 1..12 as the vertex usages,
// any other name 4.
int32_t Shader_UsageOfSemantic(const char* name);

// A program from two containers of the given byte sizes: its index (0 or more), -1
// when the vertex stage cannot be made, -2 when the pixel stage cannot (or the two do
// not link). A container whose tables, names or payload leave it is refused.
int32_t GR_Shader_Create(const uint8_t* vertex, uint32_t vertexSize, const uint8_t* pixel,
                         uint32_t pixelSize);
ShaderProgram* GR_Shader_Get(int32_t program);
int32_t GR_Shader_Count();

int32_t GR_Shader_GetUniform(int32_t program, const char* name);
int32_t GR_Shader_GetSampler(int32_t program, const char* name);

// The program drawing uses while a script shader is set (-1: the built-in programs)
// and that shader's kind (kind-1 shaders take their matrices transposed). Setting it
// flushes the batch first.
void GR_Shader_SetCurrent(int32_t program, int32_t kind);
int32_t GR_Shader_Current();
// The texture stage the batch binds its texture to: the current program's sampler
// "hm_BaseTexture" (-1 when it has none), stage 0 with the built-in programs.
int32_t GR_Shader_BaseTextureStage();

void GR_Shader_SetUniformData(int32_t program, int32_t handle, const void* bytes, int32_t byteCount);
// The setters on the current program: false and nothing done for a bad handle or no
// current program.
bool Shader_SetUniformF(int32_t handle, int32_t count, const float values[4]);
bool Shader_SetUniformI(int32_t handle, int32_t count, const int32_t values[4]);
bool Shader_SetUniformFArray(int32_t handle, int32_t count, const float* values);
bool Shader_SetUniformIArray(int32_t handle, int32_t count, const int32_t* values);
bool Shader_SetUniformMatrix(int32_t handle, int32_t count, const float* values);

// Uploads dirty buffers and binds every buffer at its binding point.
void GR_Shader_ApplyConstantBuffers(int32_t program);

// The layout for a format key (a declared format id, or 16, 24, 36) over the given
// inputs, from the cache or made and cached (also when null).
GRInputLayout* GR_GetInputLayout(uint32_t key, InputLayoutCache& cache, const VertexInput* inputs,
                                 int32_t inputCount, bool haveProgram);
GRInputLayout* GR_Shader_GetInputLayout(int32_t program, uint32_t key);
void InputLayoutCache_Release(InputLayoutCache& cache);

// Compiles one GLSL stage (GL_VERTEX_SHADER or GL_FRAGMENT_SHADER); 0 on failure,
// also for a payload that is not text (a Direct3D program). Links a program over two
// stages with the inputs at their locations; 0 on failure.
uint32_t GLProgram_CompileStage(uint32_t glStage, const uint8_t* source, uint32_t size);
uint32_t GLProgram_Link(uint32_t vertexShader, uint32_t pixelShader, const char* const* inputNames,
                        int32_t inputCount);

void GR_Shader_ReleaseAll();
void GR_Shader_RecreateAll();

// Frees every program (device objects are released with the device first).
void GLProgram_ResetState();
