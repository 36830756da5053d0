// Vertex formats: the three fixed formats named by their stride (16, 24, 36) and the
// formats scripts declare, named by a running id with bit 24 set that is never reused.
// A declared format holds at most 32 elements (one element bit each); its input-layout
// description is built once, when the format is ended. Main thread only.
#pragma once

#include <cstdint>

constexpr uint32_t kVertexFormatDeclared = 0x1000000;
constexpr int32_t kVertexFormatMaxElements = 32;

// Element types and usages as scripts name them.
enum VertexType : int32_t {
  VERTEX_TYPE_FLOAT1 = 1,
  VERTEX_TYPE_FLOAT2 = 2,
  VERTEX_TYPE_FLOAT3 = 3,
  VERTEX_TYPE_FLOAT4 = 4,
  VERTEX_TYPE_COLOUR = 5,
  VERTEX_TYPE_UBYTE4 = 6,
};
enum VertexUsage : int32_t {
  VERTEX_USAGE_POSITION = 1,
  VERTEX_USAGE_COLOUR = 2,
  VERTEX_USAGE_NORMAL = 3,
  VERTEX_USAGE_TEXCOORD = 4,
  VERTEX_USAGE_BLENDWEIGHT = 5,
  VERTEX_USAGE_BLENDINDICES = 6,
  VERTEX_USAGE_PSIZE = 7,
  VERTEX_USAGE_TANGENT = 8,
  VERTEX_USAGE_BINORMAL = 9,
  VERTEX_USAGE_TESSFACTOR = 10,
  VERTEX_USAGE_POSITIONT = 11,
  VERTEX_USAGE_FOG = 12,
  VERTEX_USAGE_DEPTH = 13,
  VERTEX_USAGE_SAMPLE = 14,
};

// The device's element formats (the description's data format).
enum VertexDeviceFormat : int32_t {
  VERTEX_DEVICE_R32_FLOAT,
  VERTEX_DEVICE_R32G32_FLOAT,
  VERTEX_DEVICE_R32G32B32_FLOAT,
  VERTEX_DEVICE_R32G32B32A32_FLOAT,
  VERTEX_DEVICE_R8G8B8A8_UNORM,
  VERTEX_DEVICE_R8G8B8A8_UINT,
};

struct VertexElement {
  int32_t offset;
  int32_t type;
  int32_t usage;
  uint32_t bit;
};

// One input-layout description entry per element, in element order.
struct VertexLayoutDesc {
  int32_t usage;         // the semantic, as its usage code
  int32_t semanticIndex; // earlier elements of the same usage
  int32_t deviceFormat;
  int32_t inputSlot;
  int32_t offset;
  int32_t perVertex; // 1: per-vertex data
  int32_t stepRate;
};

struct CVertexFormat {
  int32_t id;
  int32_t elementCount;
  VertexElement* elements;
  VertexLayoutDesc* layout;
  uint32_t allElementsMask;
  int32_t stride;
  uint32_t usageMask;
};

int32_t VertexType_Size(int32_t type);
int32_t VertexType_ComponentCount(int32_t type);
int32_t VertexType_ComponentSize(int32_t type);
int32_t VertexType_DeviceFormat(int32_t type);
// The semantic name of a usage code ("INVALID" for codes outside 1..14).
const char* VertexUsage_SemanticName(int32_t usage);

CVertexFormat* VertexFormat_Get(uint32_t id);
bool VertexFormat_Equal(const CVertexFormat* a, const CVertexFormat* b);

// The builder behind the vertex_format_* built-ins. Each reports its own error text
// through Error_Report; `name` is the built-in's name for the adder texts.
bool VertexFormat_Begin();
bool VertexFormat_Add(const char* name, int32_t type, int32_t usage);
// The id of the ended format, or -1 after the error.
int64_t VertexFormat_End();
bool VertexFormat_IsBuilding();
// Flushes the vertex batch first; an unknown id does nothing.
void VertexFormat_Delete(uint32_t id);
void VertexFormat_FreeAll();

// Frees every format, drops the builder and starts the id counter at 0 again.
void VertexFormat_ResetState();
