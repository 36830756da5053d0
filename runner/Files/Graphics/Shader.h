// Shader assets of the game data file: the shader table (one slot per SHDR entry, an
// empty slot holds null), the pending and the current shader, and the upload of the
// engine's uniforms when a shader becomes current. Records point into the game data
// image, which outlives them; their error text and attribute array are owned. Main
// thread only.
#pragma once

#include <cstdint>
#include <vector>

struct GameDataChunk;

// The built-in uniforms a shader may declare, in the order their handles are kept.
enum ShaderBuiltinUniform : int32_t {
  kHmMatrices,
  kHmLightsDirection,
  kHmLightsPosRange,
  kHmLightsColour,
  kHmAmbientColour,
  kHmLightingEnabled,
  kHmVSFogEnabled,
  kHmPSFogEnabled,
  kHmFogStart,
  kHmRcpFogRange,
  kHmFogColour,
  kHmAlphaTestEnabled,
  kHmAlphaRefValue,
  kHmUniformCount
};

struct CShader {
  int32_t slot;
  const char* name;
  int32_t kind;
  const uint8_t* programs[8]; // the seventh and eighth: vertex and pixel containers
  uint32_t programSizes[8];   // bytes from the entry to the end of the data file
  const uint8_t* blobs[4];
  uint32_t blobSizes[4];
  char* errorText; // null when the shader compiled
  uint8_t failingStage; // 0 vertex, 1 pixel
  int32_t attributeCount;
  const char** attributes;
  int32_t program; // device program index, -1 when none
  uint32_t baseTextureSampler;
  int32_t uniforms[kHmUniformCount];
};

// Reads the SHDR chunk into the table (replacing what was there) and compiles every
// shader. False, after a report, when an offset, count or size leaves chunk or file.
bool Shader_LoadChunk(const GameDataChunk& chunk);

int32_t Shader_Count();
CShader* Shader_Get(int32_t slot);
bool Shader_Exists(int32_t slot);
// "<undefined>" for an empty or unknown slot.
const char* Shader_GetName(int32_t slot);
int32_t Shader_FindByName(const char* name);
std::vector<int32_t> Shader_ListValid();

// The pending shader (null: the built-in programs), made current by the next commit.
void Shader_SetPending(CShader* shader);
CShader* Shader_Pending();
CShader* Shader_Current();
bool Shader_ChangePending();
// Makes the pending shader current and uploads the engine's uniforms to it; a shader
// that failed to compile reports its error text.
void Shader_CommitPending();
// The stage the vertex batch binds its texture to while the current shader draws.
int32_t Shader_BaseTextureStage();

// The plain forms compiled scripts call with slots (-1: none).
void Shader_Set(int32_t slot);
void Shader_Reset();
int32_t Shader_CurrentSlot();

// Frees the table; pending and current back to none.
void Shader_ResetState();
