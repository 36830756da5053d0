// The "Shaders.." family: shader built-ins, then the vertex-format built-ins, in the
// family's fixed registration order. The adders share one body; each row names the
// type and usage it adds and the name its error texts carry.
#include "Code/Array.h"
#include "Code/Builtins.h"
#include "Code/Conversions.h"
#include "Code/Exception.h"
#include "Code/Method.h"
#include "Function/Function_Init.h"
#include "Graphics/VertexFormat.h"
#include "Object/ObjectBase.h"

namespace {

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
    // The shader built-ins come first once they exist.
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
