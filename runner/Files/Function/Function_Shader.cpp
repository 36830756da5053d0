// The "Shaders.." family: shader built-ins, then the vertex-format built-ins, in the
// family's fixed registration order. Uniform values go to the current shader only,
// after any pending shader change is committed. The adders share one body; each row
// names the type and usage it adds and the name its error texts carry.
#include <cstring>
#include <vector>

#include "Buffer/Buffer.h"
#include "Buffer/BufferTable.h"
#include "Code/Array.h"
#include "Code/Builtins.h"
#include "Code/Conversions.h"
#include "Code/Exception.h"
#include "Code/Method.h"
#include "Function/Function_Init.h"
#include "Graphics/GLProgram.h"
#include "Graphics/GLTargets.h"
#include "Graphics/Shader.h"
#include "Graphics/TextureTable.h"
#include "Graphics/Transforms.h"
#include "Graphics/VertexBatch.h"
#include "Graphics/VertexFormat.h"
#include "Object/ObjectBase.h"

namespace {

// The shader argument of shader_set: a `shader` reference or a number; -1 is none,
// another slot outside the table is refused (-2 after the report).
int32_t ShaderSetArg(const RValue& value) {
  int32_t slot = int32_t(Arg_GetRefOfType(&value, 0, REFTYPE_SHADER, false)); // the payload's low half
  if (slot == -1) return -1;
  if (slot < 0 || slot >= Shader_Count()) {
    Error_Report("Illegal shader handle");
    return -2;
  }
  return slot;
}
// Any other built-in's shader argument (always the first), checked against the table.
int32_t ShaderArg(const RValue& value) {
  return Arg_GetRefIndex(&value, 0, REFTYPE_SHADER, Shader_Count(), static_cast<const void* const*>(nullptr),
                         false, false);
}

void F_ShaderSet(const RValue& shader) {
  int32_t slot = ShaderSetArg(shader);
  if (slot >= -1) Shader_Set(slot);
}
void F_ShaderReset() { Shader_Reset(); }

RValue F_ShaderCurrent() {
  RValue result;
  int32_t slot = Shader_CurrentSlot();
  if (slot < 0)
    Value_AssignReal(&result, -1);
  else
    Value_InitRef(&result, REFTYPE_SHADER, slot);
  return result;
}

RValue F_ShaderGetName(const RValue& shader) {
  int32_t slot = ShaderArg(shader);
  if (!Shader_Exists(slot)) return Value_MakeUndefined();
  RValue result;
  Value_SetString(&result, Shader_GetName(slot));
  return result;
}

// The device program of a shader argument, -1 when it has none.
int32_t ProgramOf(const RValue& shader) {
  CShader* s = Shader_Get(ShaderArg(shader));
  return s ? s->program : -1;
}
int32_t F_ShaderGetUniform(const RValue& shader, const char* name) {
  return GR_Shader_GetUniform(ProgramOf(shader), name);
}
int32_t F_ShaderGetSamplerIndex(const RValue& shader, const char* name) {
  return GR_Shader_GetSampler(ProgramOf(shader), name);
}

bool F_ShaderIsCompiled(const RValue& shader) {
  CShader* s = Shader_Get(ShaderArg(shader));
  return s && !s->errorText;
}
bool F_ShadersAreSupported() { return true; }

// What every uniform setter does first: the values drawn so far keep their shader
// and uniforms, and a pending shader becomes current.
void PrepareUniformWrite() {
  VertexBuilder_Flush();
  if (Shader_ChangePending()) Shader_CommitPending();
}

// shader_set_uniform_f / _i: at most four values exist, so numbers past the fourth
// are not read.
template <typename T> void SetVectorUniform(const BuiltinCall& c) {
  PrepareUniformWrite();
  if (c.argc < 1) return;
  int32_t handle = Value_GetInt32(&c.args[0]);
  T values[4] = {};
  int32_t count = c.argc - 1 < 4 ? c.argc - 1 : 4;
  for (int32_t i = 0; i < count; ++i) {
    if constexpr (std::is_same_v<T, float>)
      values[i] = float(Value_GetReal(&c.args[i + 1]));
    else
      values[i] = Value_GetInt32(&c.args[i + 1]);
  }
  if constexpr (std::is_same_v<T, float>)
    Shader_SetUniformF(handle, count, values);
  else
    Shader_SetUniformI(handle, count, values);
}

// The array forms: argument 2 must be a non-empty array (of at least `minimum`
// elements), checked before anything is flushed. Null after a report.
const ValueArray* ArrayArg(const RValue& value, int32_t minimum) {
  if (!value.IsArray() || !value.arr) {
    Error_Report("Illegal argument type");
    return nullptr;
  }
  if (value.arr->length < minimum) {
    Error_Report("Illegal array count");
    return nullptr;
  }
  return value.arr;
}

template <typename T> std::vector<T> Elements(const ValueArray* array, int32_t count) {
  std::vector<T> out(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    if constexpr (std::is_same_v<T, float>)
      out[size_t(i)] = float(Value_GetReal(&array->items[i]));
    else
      out[size_t(i)] = Value_GetInt32(&array->items[i]);
  }
  return out;
}

template <typename T> void SetArrayUniform(int32_t handle, const RValue& array) {
  const ValueArray* a = ArrayArg(array, 1);
  if (!a) return;
  PrepareUniformWrite();
  std::vector<T> values = Elements<T>(a, a->length);
  if constexpr (std::is_same_v<T, float>)
    Shader_SetUniformFArray(handle, a->length, values.data());
  else
    Shader_SetUniformIArray(handle, a->length, values.data());
}

void F_ShaderSetUniformMatrix(int32_t handle) {
  PrepareUniformWrite();
  float world[16];
  Graphics_GetMatrix(kMatrixWorld, world);
  Shader_SetUniformMatrix(handle, 1, world);
}
void F_ShaderSetUniformMatrixArray(int32_t handle, const RValue& array) {
  const ValueArray* a = ArrayArg(array, 16);
  if (!a) return;
  PrepareUniformWrite();
  int32_t matrices = a->length / 16;
  std::vector<float> values = Elements<float>(a, matrices * 16);
  Shader_SetUniformMatrix(handle, matrices, values.data());
}

// Texture arguments are a slot index or a page entry's address (a pointer value); a
// reference is refused. Only slots and entries the runner made are ever read.
void F_TextureSetStage(RValue* result, KXObjectBase*, KXObjectBase*, int32_t argc, RValue* args) {
  Value_InitUndefined(result);
  if (argc < 2) return;
  int32_t stage = Arg_GetInt32(args, 0);
  int64_t value = Arg_GetPtrOrNumber(args, 1, false);
  VertexBuilder_Flush();
  GRTexture* texture = nullptr;
  if (value >= Texture_Count()) {
    const TexturePageEntry* entry = TexturePageEntry_FromValue(value);
    if (!entry || !Texture_GetIfValid(entry->texture)) return; // names no page: nothing changes
    texture = Texture_GetGPUTexture(entry->texture);
  } else if (value >= 0) {
    texture = Texture_GetGPUTexture(int32_t(value)); // null unbinds
  }
  GR_SetTexture(stage, texture);
}

// 1 / the texture's GPU width or height; 1 for -1 and values naming no texture.
template <bool kHeight> double F_TextureGetTexelSize(const RValue& value) {
  int64_t payload = Arg_GetPtrOrNumber(&value, 0);
  CTexture* slot = Texture_GetIfValid(Texture_FromValue(payload));
  if (!slot) return 1.0;
  return kHeight ? slot->invGPUHeight : slot->invGPUWidth;
}

// `count` f32 values from the buffer at `offset`; the end is computed in 64 bits so a
// large count cannot wrap past the size check.
void F_ShaderSetUniformFBuffer(int32_t handle, const RValue& bufferArg, int32_t offset, int32_t count) {
  int32_t index = int32_t(Arg_GetRefOfType(&bufferArg, 0, REFTYPE_BUFFER, true));
  IBuffer* buffer = index >= 0 && index < Buffer_TableLength() ? Buffer_Get(index) : nullptr;
  if (!buffer) {
    Error_Report("Illegal Buffer Index %d", index);
    return;
  }
  if (offset < 0) {
    Error_Report("Illegal Buffer Offset %d", offset);
    return;
  }
  if (count <= 0 || int64_t(offset) + 4 * int64_t(count) > int64_t(buffer->Size())) {
    Error_Report("Illegal Buffer Count %d. Trying to read outside of the buffer.", count);
    return;
  }
  PrepareUniformWrite();
  std::vector<float> values(static_cast<size_t>(count));
  memcpy(values.data(), buffer->Data() + offset, size_t(count) * 4);
  Shader_SetUniformFArray(handle, count, values.data());
}

void F_VertexFormatBegin(const BuiltinCall& c) {
  if (c.argc != 0) {
    Error_Report("vertex_format_begin(): Illegal argument count");
    return;
  }
  VertexFormat_Begin();
  Value_AssignReal(c.result, -1);
}

template <const char* kName, int32_t kType, int32_t kUsage> void F_VertexFormatAdd() {
  VertexFormat_Add(kName, kType, kUsage);
}
template <const char* kName, int32_t kType, int32_t kUsage>
constexpr BuiltinFunction kAdd = Builtin<&F_VertexFormatAdd<kName, kType, kUsage>>;

constexpr char kAddPosition[] = "vertex_format_add_position";
constexpr char kAddPosition3d[] = "vertex_format_add_position_3d";
constexpr char kAddColour[] = "vertex_format_add_colour";
constexpr char kAddNormal[] = "vertex_format_add_normal";
constexpr char kAddTexcoord[] = "vertex_format_add_textcoord";
constexpr char kAddCustom[] = "vertex_format_add_custom";

void F_VertexFormatAddCustom(int32_t type, int32_t usage) {
  if (type < VERTEX_TYPE_FLOAT1 || type > VERTEX_TYPE_UBYTE4) {
    Error_Report("vertex_format_add_custom(): illegal types");
    return;
  }
  if (usage < VERTEX_USAGE_POSITION || usage > VERTEX_USAGE_SAMPLE) {
    Error_Report("vertex_format_add_custom(): illegal usage");
    return;
  }
  if (usage == VERTEX_USAGE_BLENDWEIGHT || usage == VERTEX_USAGE_BLENDINDICES) usage = VERTEX_USAGE_TEXCOORD;
  VertexFormat_Add(kAddCustom, type, usage);
}

RValue F_VertexFormatEnd() {
  int64_t id = VertexFormat_End();
  RValue result;
  if (id >= 0) Value_InitRef(&result, REFTYPE_VERTEX_FORMAT, int32_t(id));
  return result;
}

void F_VertexFormatDelete(uint32_t id) { VertexFormat_Delete(id); }
bool F_VertexFormatExists(uint32_t id) { return VertexFormat_Get(id) != nullptr; }

RValue F_VertexFormatGetInfo(const RValue& value) {
  int64_t payload = Arg_GetRefOfType(&value, 0, REFTYPE_VERTEX_FORMAT, false);
  const CVertexFormat* format = payload == -1 ? nullptr : VertexFormat_Get(uint32_t(payload));
  if (!format) return Value_MakeUndefined();
  RValue info, elements;
  Struct_New(&info);
  Value_MakeArray(&elements);
  for (int32_t i = format->elementCount - 1; i >= 0; --i) {
    const VertexElement& e = format->elements[i];
    RValue element;
    Struct_New(&element);
    element.obj->AddReal("usage", e.usage, 0);
    element.obj->AddReal("type", e.type, 0);
    element.obj->AddReal("size", VertexType_Size(e.type), 0);
    element.obj->AddReal("offset", e.offset, 0);
    Array_SetElement(&elements, &element, i);
  }
  info.obj->AddReal("stride", format->stride, 0);
  info.obj->AddReal("num_elements", format->elementCount, 0);
  info.obj->AddRValue("elements", &elements, 0);
  return info;
}

const BuiltinReg kShaderBuiltins[] = {
    {"shader_set", 1, Builtin<&F_ShaderSet>},
    {"shader_reset", 1, Builtin<&F_ShaderReset>}, // recorded as 1, takes none
    {"shader_current", 0, Builtin<&F_ShaderCurrent>},
    {"shader_get_name", 1, Builtin<&F_ShaderGetName>},
    {"shader_get_uniform", 2, Builtin<&F_ShaderGetUniform>},
    {"shader_get_sampler_index", 2, Builtin<&F_ShaderGetSamplerIndex>},
    {"shader_set_uniform_i", -1, Builtin<&SetVectorUniform<int32_t>>},
    {"shader_set_uniform_i_array", 2, Builtin<&SetArrayUniform<int32_t>>},
    {"shader_set_uniform_f", -1, Builtin<&SetVectorUniform<float>>},
    {"shader_set_uniform_f_array", 2, Builtin<&SetArrayUniform<float>>},
    {"shader_set_uniform_f_buffer", 4, Builtin<&F_ShaderSetUniformFBuffer>},
    {"shader_set_uniform_matrix", 1, Builtin<&F_ShaderSetUniformMatrix>},
    {"shader_set_uniform_matrix_array", 2, Builtin<&F_ShaderSetUniformMatrixArray>},
    {"shader_is_compiled", 1, Builtin<&F_ShaderIsCompiled>},
    {"shaders_are_supported", 0, Builtin<&F_ShadersAreSupported>},
    {"texture_set_stage", 2, F_TextureSetStage},
    {"texture_get_texel_width", 1, Builtin<&F_TextureGetTexelSize<false>>},
    {"texture_get_texel_height", 1, Builtin<&F_TextureGetTexelSize<true>>},
    {"vertex_format_begin", 0, Builtin<&F_VertexFormatBegin>},
    {"vertex_format_add_position", 0, kAdd<kAddPosition, VERTEX_TYPE_FLOAT2, VERTEX_USAGE_POSITION>},
    {"vertex_format_add_position_3d", 0, kAdd<kAddPosition3d, VERTEX_TYPE_FLOAT3, VERTEX_USAGE_POSITION>},
    {"vertex_format_add_colour", 0, kAdd<kAddColour, VERTEX_TYPE_COLOUR, VERTEX_USAGE_COLOUR>},
    {"vertex_format_add_color", 0, kAdd<kAddColour, VERTEX_TYPE_COLOUR, VERTEX_USAGE_COLOUR>},
    {"vertex_format_add_normal", 0, kAdd<kAddNormal, VERTEX_TYPE_FLOAT3, VERTEX_USAGE_NORMAL>},
    {"vertex_format_add_textcoord", 0, kAdd<kAddTexcoord, VERTEX_TYPE_FLOAT2, VERTEX_USAGE_TEXCOORD>},
    {"vertex_format_add_texcoord", 0, kAdd<kAddTexcoord, VERTEX_TYPE_FLOAT2, VERTEX_USAGE_TEXCOORD>},
    {"vertex_format_add_custom", 2, Builtin<&F_VertexFormatAddCustom>},
    {"vertex_format_end", 0, Builtin<&F_VertexFormatEnd>},
    {"vertex_format_delete", 1, Builtin<&F_VertexFormatDelete>},
    {"vertex_format_exists", 1, Builtin<&F_VertexFormatExists>},
    {"vertex_format_get_info", 1, Builtin<&F_VertexFormatGetInfo>},
};

} // namespace

void Function_Shader_Init() { Function_AddTable(kShaderBuiltins); }
