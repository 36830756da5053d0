// CInstance: an instance of a game object. First form: the object kind and the
// instance id (ids start at 100000; smaller numbers name objects). The collector
// reaches instances through the KXObjectBase hooks: ClearWeakReferrers is where an
// instance detaches from the runner (main thread, before any freeing), Free and
// FreeDeferred end with the record deleted.
#pragma once

#include <cstdint>

#include "Object/ObjectBase.h"

class CInstance : public KXObjectBase {
public:
  explicit CInstance(int32_t id) : m_id(id) { m_kind = OBJECT_KIND_INSTANCE; }

  void Free(bool keepSmallMap) override {
    KXObjectBase::Free(keepSmallMap);
    delete this;
  }
  void FreeDeferred(bool keepSmallMap, GCDeferredList* deferred) override {
    KXObjectBase::FreeDeferred(keepSmallMap, deferred);
    delete this;
  }

  int32_t m_id;
};

// The instance behind an object pointer, or null when the object is no instance.
inline CInstance* Object_AsInstance(KXObjectBase* object) {
  return object && object->m_kind == OBJECT_KIND_INSTANCE ? static_cast<CInstance*>(object) : nullptr;
}
