// The script view of a nine-slice definition: four guides and the enabled flag as
// plain numbers, the five tile modes as an array or one element. A whole-array write
// repairs modes outside 0..4 to stretch with a console note; an element write stores
// any integer (drawn as one copy).
#include <cstring>

#include "Code/Array.h"
#include "Code/Conversions.h"
#include "Code/Exception.h"
#include "Code/RValue.h"
#include "Debug/Console.h"
#include "Object/ObjectBase.h"
#include "Sprite/Sprite.h"

namespace {

constexpr int32_t kModeCount = 5;

int32_t* Guide(CNineSliceData* n, const char* name) {
  if (!std::strcmp(name, "left")) return &n->m_left;
  if (!std::strcmp(name, "top")) return &n->m_top;
  if (!std::strcmp(name, "right")) return &n->m_right;
  if (!std::strcmp(name, "bottom")) return &n->m_bottom;
  return nullptr;
}

bool ModeIndexValid(int32_t index) {
  if (uint32_t(index) < uint32_t(kModeCount)) return true;
  Error_Report("trying to access index %d from an array with %d elements", index, kModeCount);
  return false;
}

} // namespace

bool CNineSliceData::GetProperty(const char* name, int32_t index, RValue* out) const {
  auto* self = const_cast<CNineSliceData*>(this);
  bool isEnabled = !std::strcmp(name, "enabled");
  if (int32_t* guide = Guide(self, name); guide || isEnabled) {
    if (index != ARRAY_INDEX_WHOLE) {
      Error_Report("trying to index a property which is not an array");
      return true;
    }
    Value_Release(out);
    Value_InitReal(out, guide ? double(*guide) : m_enabled ? 1.0 : 0.0);
    return true;
  }
  if (std::strcmp(name, "tilemode")) return false;
  if (index == ARRAY_INDEX_WHOLE) {
    Value_Release(out);
    Value_MakeArray(out);
    for (int32_t i = kModeCount - 1; i >= 0; --i) {
      RValue mode;
      Value_InitReal(&mode, double(m_tileModes[i]));
      Array_SetElement(out, &mode, i);
    }
    return true;
  }
  if (!ModeIndexValid(index)) return true;
  Value_Release(out);
  Value_InitReal(out, double(m_tileModes[index]));
  return true;
}

bool CNineSliceData::SetProperty(const char* name, const RValue* value, int32_t index) {
  bool isEnabled = !std::strcmp(name, "enabled");
  if (int32_t* guide = Guide(this, name); guide || isEnabled) {
    if (index != ARRAY_INDEX_WHOLE) {
      Error_Report("trying to index a property which is not an array");
      return true;
    }
    if (isEnabled) {
      m_enabled = Value_GetBool(value);
    } else {
      *guide = Value_GetInt32(value);
      m_mesh.dirty = true;
    }
    return true;
  }
  if (std::strcmp(name, "tilemode")) return false;
  if (index != ARRAY_INDEX_WHOLE) {
    if (!ModeIndexValid(index)) return true;
    m_tileModes[index] = Value_GetInt32(value);
    m_mesh.dirty = true;
    return true;
  }
  if ((value->kind & KIND_MASK) != VALUE_ARRAY) return true;
  const ValueArray* array = value->arr;
  if (array && array->length > 0 && !array->items) {
    Error_Report("Invalid array passed to tilemode property");
    return true;
  }
  if (!array || array->length < kModeCount) {
    Error_Report("Array passed to tilemode property is too small - should have %d elements", kModeCount);
    return true;
  }
  for (int32_t i = 0; i < kModeCount; ++i) {
    int32_t mode = Value_GetInt32(&array->items[i]);
    if (mode < 0 || mode > 4) {
      DebugConsole->Output("Invalid mode (%d) passed to tilemode property in nineslice, defaulting to stretch mode\n",
                           mode);
      mode = 0;
    }
    m_tileModes[i] = mode;
  }
  m_mesh.dirty = true;
  return true;
}
