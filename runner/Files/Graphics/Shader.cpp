// The shader table and shader state. Every offset of the SHDR chunk is checked against
// the chunk (the entry table) or the data file (records, names, programs, blobs) before
// it is followed; a program entry's size is what is left of the file after it, and the
// device layer's container reader bounds itself by that.
#include "Graphics/Shader.h"

#include <cstring>

#include "Base/DataReader.h"
#include "Code/Exception.h"
#include "Debug/Console.h"
#include "Graphics/GLProgram.h"
#include "Graphics/RenderState.h"
#include "Graphics/Transforms.h"
#include "Graphics/VertexBatch.h"
#include "Platform/MemoryManager.h"

namespace {

constexpr const char* kUniformNames[kHmUniformCount] = {
    "hm_Matrices",      "hm_Lights_Direction", "hm_Lights_PosRange", "hm_Lights_Colour", "hm_AmbientColour",
    "hm_LightingEnabled", "hm_VS_FogEnabled",  "hm_PS_FogEnabled",   "hm_FogStart",      "hm_RcpFogRange",
    "hm_FogColour",     "hm_AlphaTestEnabled", "hm_AlphaRefValue"};
constexpr uint32_t kKindExtension = 0x80000000u;
constexpr uint32_t kEntryHeader = 44; // up to and including the attribute count

std::vector<CShader*> s_shaders;
CShader* s_pending = nullptr;
CShader* s_current = nullptr;
bool s_changePending = false;
int32_t s_baseStage = 0;

void FreeShader(CShader* s) {
  if (!s) return;
  MEM_FREE(s->errorText);
  MEM_FREE(s->attributes);
  MEM_FREE(s);
}

void SetError(CShader& s, const char* text, uint8_t stage) {
  MEM_FREE(s.errorText);
  s.errorText = MemoryManager_StrDup(text);
  s.failingStage = stage;
  s.program = -1;
}

// Makes the device program from the vertex and pixel entries, or records why not.
bool CreateDeviceProgram(CShader& s) {
  const uint8_t* v = s.programs[6];
  const uint8_t* p = s.programs[7];
  if (v && p) {
    int32_t program = GR_Shader_Create(v, s.programSizes[6], p, s.programSizes[7]);
    if (program >= 0) {
      s.program = program;
      return true;
    }
    if (program == -1)
      SetError(s, "Vertex shader not compatible with this device", 0);
    else
      SetError(s, "Pixel shader not compatible with this device", 1);
    return false;
  }
  // A lone entry holds the compiler's error text instead of a program; the text must
  // end inside the file.
  const uint8_t* text = v ? v : p;
  uint32_t size = v ? s.programSizes[6] : s.programSizes[7];
  if (text && memchr(text, 0, size)) SetError(s, reinterpret_cast<const char*>(text), v ? 0 : 1);
  return false;
}

void Compile(CShader& s) {
  if (CreateDeviceProgram(s)) {
    int32_t sampler = GR_Shader_GetSampler(s.program, "hm_BaseTexture");
    s.baseTextureSampler = uint32_t(sampler);
    for (int32_t i = 0; i < kHmUniformCount; ++i)
      s.uniforms[i] = GR_Shader_GetUniform(s.program, kUniformNames[i]);
    return;
  }
  if (!s.errorText) {
    DebugConsole->Output("Invalid shader (is it marked as incompatible type for this target?) \"%s\":\n",
                         s.name ? s.name : "");
    SetError(s, "Invalid shader", 0);
  }
}

// A pointer into the file for a non-zero offset inside it (null for 0); the size is
// what is left of the file from there.
const uint8_t* FilePointer(DataReader& r, const GameDataChunk& chunk, uint32_t offset, uint32_t* size) {
  *size = 0;
  if (offset == 0) return nullptr;
  const uint8_t* at = r.BytesAt(offset, 1);
  if (!at) {
    r.Fail("SHDR: program entry at %u lies outside the file", offset);
    return nullptr;
  }
  *size = chunk.imageSize - offset;
  return at;
}

CShader* ReadEntry(DataReader& r, const GameDataChunk& chunk, uint32_t at, int32_t slot) {
  if (!r.BytesAt(at, kEntryHeader)) {
    r.Fail("SHDR: shader %d at %u lies outside the file", slot, at);
    return nullptr;
  }
  uint32_t k = r.U32At(at + 40);
  uint64_t attributesEnd = uint64_t(at) + kEntryHeader + uint64_t(k) * 4;
  if (attributesEnd > chunk.imageSize) {
    r.Fail("SHDR: shader %d has %u attributes leaving the file", slot, k);
    return nullptr;
  }
  CShader* s = static_cast<CShader*>(MEM_ALLOC(sizeof(CShader)));
  memset(s, 0, sizeof *s);
  s->slot = -1;
  s->kind = 1;
  s->program = -1;
  s->baseTextureSampler = 0;
  for (int32_t& u : s->uniforms)
    u = -1;
  s->attributeCount = int32_t(k);
  if (k) {
    s->attributes = static_cast<const char**>(MEM_ALLOC(sizeof(char*) * k));
    for (uint32_t i = 0; i < k; ++i)
      s->attributes[i] = r.StringAt(r.U32At(at + kEntryHeader + 4 * i));
  }
  s->slot = slot;
  s->name = r.StringAt(r.U32At(at));
  uint32_t kind = r.U32At(at + 4);
  s->kind = int32_t(kind & ~kKindExtension);
  for (int32_t i = 0; i < 8; ++i)
    s->programs[i] = FilePointer(r, chunk, r.U32At(at + 8 + 4 * uint32_t(i)), &s->programSizes[i]);
  if (kind & kKindExtension) {
    uint32_t ext = uint32_t(attributesEnd);
    int32_t version = r.I32At(ext);
    if (version > 0) {
      if (!r.BytesAt(ext + 4, 32)) r.Fail("SHDR: shader %d's extension leaves the file", slot);
      for (uint32_t i = 0; i < 4 && r.Ok(); ++i) {
        uint32_t offset = r.U32At(ext + 4 + 8 * i), size = r.U32At(ext + 8 + 8 * i);
        if (offset && !r.BytesAt(offset, size)) r.Fail("SHDR: shader %d's blob %u leaves the file", slot, i);
        s->blobs[i] = offset ? r.BytesAt(offset, size) : nullptr;
        s->blobSizes[i] = size;
      }
    }
  }
  if (!r.Ok()) {
    FreeShader(s);
    return nullptr;
  }
  return s;
}

void FreeAll() {
  for (CShader* s : s_shaders)
    FreeShader(s);
  s_shaders.clear();
  s_pending = s_current = nullptr;
  s_changePending = false;
  s_baseStage = 0;
}

float Byte(uint32_t colour, int32_t i) { return float((colour >> (8 * i)) & 0xFF) / 255.0f; }

void SetFloats(const CShader& s, ShaderBuiltinUniform which, int32_t count, const float* values) {
  Shader_SetUniformFArray(s.uniforms[which], count, values);
}
void SetInt(const CShader& s, ShaderBuiltinUniform which, int32_t value) {
  const int32_t values[4] = {value, 0, 0, 0};
  Shader_SetUniformI(s.uniforms[which], 1, values);
}
void SetColour(const CShader& s, ShaderBuiltinUniform which, uint32_t colour) {
  const float values[4] = {Byte(colour, 0), Byte(colour, 1), Byte(colour, 2), Byte(colour, 3)};
  Shader_SetUniformF(s.uniforms[which], 4, values);
}

// The engine's uniforms of the current shader; the setters skip those it lacks.
void UploadBuiltinUniforms(const CShader& s) {
  float matrices[5][16];
  for (int32_t i = 0; i < 5; ++i)
    Graphics_GetMatrix(i, matrices[i]);
  Shader_SetUniformMatrix(s.uniforms[kHmMatrices], 5, &matrices[0][0]);

  const LightTable& lights = LightTable_Get();
  SetColour(s, kHmAmbientColour, lights.ambient);
  float direction[8][4], posRange[8][4];
  for (int32_t i = 0; i < 8; ++i)
    for (int32_t c = 0; c < 4; ++c) {
      direction[i][c] = lights.direction[i][c] * lights.enabled[i];
      posRange[i][c] = lights.position[i][c] * lights.enabled[i];
    }
  SetFloats(s, kHmLightsDirection, 32, &direction[0][0]);
  SetFloats(s, kHmLightsPosRange, 32, &posRange[0][0]);
  SetFloats(s, kHmLightsColour, 32, &lights.colour[0][0]);
  SetInt(s, kHmLightingEnabled, lights.lighting ? 1 : 0);

  int32_t fog = RenderStateManager::GetRenderState(RS_FOGENABLE) != 0 ? 1 : 0;
  SetInt(s, kHmVSFogEnabled, fog);
  SetInt(s, kHmPSFogEnabled, fog);
  float start = RenderStateManager::GetRenderStateFloat(RS_FOGSTART);
  float range = RenderStateManager::GetRenderStateFloat(RS_FOGEND) - start;
  const float fogStart[4] = {start, 0, 0, 0};
  const float rcpRange[4] = {range > 0 ? 1.0f / range : 1.0f, 0, 0, 0};
  Shader_SetUniformF(s.uniforms[kHmFogStart], 1, fogStart);
  Shader_SetUniformF(s.uniforms[kHmRcpFogRange], 1, rcpRange);
  SetColour(s, kHmFogColour, uint32_t(RenderStateManager::GetRenderState(RS_FOGCOLOR)));

  SetInt(s, kHmAlphaTestEnabled, RenderStateManager::GetRenderState(RS_ALPHATESTENABLE));
  const float alphaRef[4] = {float(RenderStateManager::GetRenderState(RS_ALPHAREF)) / 255.0f, 0, 0, 0};
  Shader_SetUniformF(s.uniforms[kHmAlphaRefValue], 1, alphaRef);
}

} // namespace

bool Shader_LoadChunk(const GameDataChunk& chunk) {
  FreeAll();
  DataReader r(chunk);
  uint32_t count = r.Count(4);
  s_shaders.assign(count, nullptr);
  for (uint32_t i = 0; i < count && r.Ok(); ++i) {
    uint32_t at = r.U32();
    if (at == 0 || !r.Ok()) continue;
    s_shaders[i] = ReadEntry(r, chunk, at, int32_t(i));
  }
  if (!r.Ok()) {
    FreeAll();
    Error_ReportText(r.Error());
    return false;
  }
  for (CShader* s : s_shaders)
    if (s) Compile(*s);
  return true;
}

int32_t Shader_Count() { return int32_t(s_shaders.size()); }
CShader* Shader_Get(int32_t slot) {
  return slot >= 0 && slot < Shader_Count() ? s_shaders[size_t(slot)] : nullptr;
}
bool Shader_Exists(int32_t slot) { return Shader_Get(slot) != nullptr; }
const char* Shader_GetName(int32_t slot) {
  CShader* s = Shader_Get(slot);
  return s && s->name ? s->name : "<undefined>";
}
int32_t Shader_FindByName(const char* name) {
  for (int32_t i = 0; name && i < Shader_Count(); ++i)
    if (s_shaders[size_t(i)] && s_shaders[size_t(i)]->name && strcmp(s_shaders[size_t(i)]->name, name) == 0)
      return i;
  return -1;
}
std::vector<int32_t> Shader_ListValid() {
  std::vector<int32_t> slots;
  for (int32_t i = 0; i < Shader_Count(); ++i)
    if (s_shaders[size_t(i)]) slots.push_back(i);
  return slots;
}

void Shader_SetPending(CShader* shader) {
  if (shader == s_pending) return;
  s_pending = shader;
  s_changePending = shader != s_current;
}
CShader* Shader_Pending() { return s_pending; }
CShader* Shader_Current() { return s_current; }
bool Shader_ChangePending() { return s_changePending; }
int32_t Shader_BaseTextureStage() { return s_baseStage; }

void Shader_CommitPending() {
  VertexBuilder_Flush();
  s_current = s_pending;
  s_changePending = false;
  CShader* s = s_current;
  GR_Shader_SetCurrent(s ? s->program : -1, s ? s->kind : 0);
  s_baseStage = s ? int32_t(s->baseTextureSampler) : 0;
  if (!s) return;
  if (s->errorText) {
    DebugConsole->Output("Shader \"%s\" (%s stage)\n", s->name ? s->name : "",
                         s->failingStage ? "pixel" : "vertex");
    Error_Report("%s", s->errorText);
    return;
  }
  UploadBuiltinUniforms(*s);
}

void Shader_Reset() {
  VertexBuilder_Flush();
  Shader_SetPending(nullptr);
  if (s_changePending) Shader_CommitPending();
}

void Shader_Set(int32_t slot) {
  if (slot == -1) {
    Shader_Reset();
    return;
  }
  if (slot < 0 || slot >= Shader_Count()) {
    Error_Report("Illegal shader handle");
    return;
  }
  CShader* s = Shader_Get(slot);
  if (!s) return;
  Shader_SetPending(s);
  if (s_changePending) Shader_CommitPending();
}

int32_t Shader_CurrentSlot() { return s_pending ? s_pending->slot : -1; }

void Shader_ResetState() { FreeAll(); }
