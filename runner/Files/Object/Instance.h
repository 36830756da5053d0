// CInstance: an instance of a game object. First form: the object kind and the
// instance id (ids start at 100000; smaller numbers name objects).
#pragma once

#include <cstdint>

#include "Object/ObjectBase.h"

class CInstance : public KXObjectBase {
public:
  explicit CInstance(int32_t id) : m_id(id) { m_kind = OBJECT_KIND_INSTANCE; }

  int32_t m_id;
};

// The instance behind an object pointer, or null when the object is no instance.
inline CInstance* Object_AsInstance(KXObjectBase* object) {
  return object && object->m_kind == OBJECT_KIND_INSTANCE ? static_cast<CInstance*>(object) : nullptr;
}
