// The vertex-format registry and builder. Formats are looked up on every change of
// format, so the last record found is kept in a one-entry cache, which every removal
// clears when it names the removed record.
#include "Graphics/VertexFormat.h"

#include <cassert>

#include "Code/Exception.h"
#include "Graphics/VertexBatch.h"
#include "Platform/HashMap.h"
#include "Platform/MemoryManager.h"

namespace {

using FormatMap = CHashMap<IntKeyTraits, CVertexFormat*>;

struct TypeRow {
  int32_t size, components, deviceFormat;
};
// Types 1..6; row 0 stands for every other code.
constexpr TypeRow kTypes[] = {
    {0, 0, VERTEX_DEVICE_R32G32B32A32_FLOAT},  {4, 1, VERTEX_DEVICE_R32_FLOAT},
    {8, 2, VERTEX_DEVICE_R32G32_FLOAT},        {12, 3, VERTEX_DEVICE_R32G32B32_FLOAT},
    {16, 4, VERTEX_DEVICE_R32G32B32A32_FLOAT}, {4, 1, VERTEX_DEVICE_R8G8B8A8_UNORM},
    {4, 1, VERTEX_DEVICE_R8G8B8A8_UINT}};

constexpr const char* kSemanticNames[] = {"INVALID",     "POSITION",     "COLOR", "NORMAL",  "TEXCOORD",
                                          "BLENDWEIGHT", "BLENDINDICES", "PSIZE", "TANGENT", "BINORMAL",
                                          "TESSFACTOR",  "POSITIONT",    "FOG",   "DEPTH",   "SAMPLE"};

const TypeRow& Type(int32_t type) { return kTypes[type >= 1 && type <= 6 ? type : 0]; }

FormatMap* s_formats = nullptr;
CVertexFormat* s_cached = nullptr;
CVertexFormat* s_building = nullptr;
uint32_t s_nextBit = 0;
uint32_t s_counter = 0;

FormatMap& Formats() {
  if (!s_formats) s_formats = new FormatMap(16);
  return *s_formats;
}

void FreeFormat(CVertexFormat* format) {
  if (!format) return;
  MEM_FREE(format->elements);
  MEM_FREE(format->layout);
  MEM_FREE(format);
}

void BuildLayout(CVertexFormat* format) {
  if (format->elementCount == 0) return;
  format->layout =
      static_cast<VertexLayoutDesc*>(MEM_ALLOC(sizeof(VertexLayoutDesc) * size_t(format->elementCount)));
  for (int32_t i = 0; i < format->elementCount; ++i) {
    const VertexElement& e = format->elements[i];
    int32_t index = 0;
    for (int32_t j = 0; j < i; ++j)
      if (format->elements[j].usage == e.usage) ++index;
    format->layout[i] = {e.usage, index, Type(e.type).deviceFormat, 0, e.offset, 1, 0};
  }
}

void FreeFormats() {
  if (s_formats) {
    for (auto& entry : *s_formats)
      FreeFormat(entry.value);
    s_formats->Clear(false);
  }
  s_cached = nullptr;
}

} // namespace

int32_t VertexType_Size(int32_t type) { return Type(type).size; }
int32_t VertexType_ComponentCount(int32_t type) { return Type(type).components; }
int32_t VertexType_ComponentSize(int32_t type) { return type >= 1 && type <= 6 ? 4 : 0; }
int32_t VertexType_DeviceFormat(int32_t type) { return Type(type).deviceFormat; }

const char* VertexUsage_SemanticName(int32_t usage) {
  return usage >= 1 && usage <= 14 ? kSemanticNames[usage] : kSemanticNames[0];
}

CVertexFormat* VertexFormat_Get(uint32_t id) {
  if (s_cached && uint32_t(s_cached->id) == id) return s_cached;
  CVertexFormat** found = s_formats ? s_formats->Find(int32_t(id)) : nullptr;
  s_cached = found ? *found : nullptr;
  return s_cached;
}

bool VertexFormat_Equal(const CVertexFormat* a, const CVertexFormat* b) {
  if (!a || !b || a->elementCount != b->elementCount) return false;
  for (int32_t i = 0; i < a->elementCount; ++i) {
    const VertexElement &x = a->elements[i], &y = b->elements[i];
    if (x.offset != y.offset || x.type != y.type || x.usage != y.usage || x.bit != y.bit) return false;
  }
  return true;
}

bool VertexFormat_IsBuilding() { return s_building != nullptr; }

bool VertexFormat_Begin() {
  if (s_building) {
    Error_Report("vertex_format_begin(): Can't start a new format, still creating another one.");
    return false;
  }
  s_building = static_cast<CVertexFormat*>(MEM_ALLOC(sizeof(CVertexFormat)));
  s_nextBit = 1;
  return true;
}

bool VertexFormat_Add(const char* name, int32_t type, int32_t usage) {
  if (!s_building) {
    Error_Report("%s(): haven't started a new format.", name);
    return false;
  }
  // The element bit runs out (0) once 32 elements exist.
  if (s_nextBit == 0 || s_building->elementCount >= kVertexFormatMaxElements) {
    Error_Report("%s(): Too many elements", name);
    return false;
  }
  CVertexFormat* f = s_building;
  int32_t offset = f->stride;
  MemoryManager::ReAllocVar(f->elements, sizeof(VertexElement) * size_t(f->elementCount + 1), __FILE__,
                            __LINE__);
  f->elements[f->elementCount++] = {offset, type, usage, s_nextBit};
  f->allElementsMask |= s_nextBit;
  f->stride = offset + VertexType_Size(type);
  f->usageMask |= 1u << usage;
  s_nextBit <<= 1;
  return true;
}

int64_t VertexFormat_End() {
  if (!s_building) {
    Error_Report("vertex_format_end(): Can't end format, you haven't started one yet.");
    return -1;
  }
  CVertexFormat* f = s_building;
  f->id = int32_t(s_counter++ | kVertexFormatDeclared);
  BuildLayout(f);
  Formats().Insert(f->id, f);
  s_building = nullptr;
  s_nextBit = 0;
  return uint32_t(f->id);
}

void VertexFormat_Delete(uint32_t id) {
  VertexBuilder_Flush();
  CVertexFormat** found = s_formats ? s_formats->Find(int32_t(id)) : nullptr;
  if (!found) return;
  CVertexFormat* format = *found;
  if (s_cached == format) s_cached = nullptr;
  s_formats->Remove(int32_t(id));
  FreeFormat(format);
}

void VertexFormat_FreeAll() {
  VertexBuilder_Flush();
  FreeFormats();
}

// No flush here: the batch and the device may already be gone.
void VertexFormat_ResetState() {
  FreeFormats();
  delete s_formats;
  s_formats = nullptr;
  FreeFormat(s_building);
  s_building = nullptr;
  s_nextBit = 0;
  s_counter = 0;
}
