// Property objects and the slot read and write through their accessors.
#include "Variable/Property.h"

#include "Code/Exception.h"
#include "Object/GC.h"
#include "Object/ObjectBase.h"

namespace {
constexpr int32_t kPropertyStore = 0;
constexpr int32_t kPropertyGetter = 1;
constexpr int32_t kPropertySetter = 2;

void* PointerVar(KXObjectBase* property, int32_t id) {
  RValue* v = property->FindVar(id);
  return v && (v->kind & KIND_MASK) == VALUE_PTR ? v->ptr : nullptr;
}

void SetPointerVar(KXObjectBase* property, int32_t id, void* pointer) {
  RValue* slot = property->GetOwnVarSlot(id);
  Value_Release(slot);
  slot->kind = VALUE_PTR;
  slot->flags = 0;
  slot->ptr = pointer;
}

// The accessor of a property and the object it runs on; null (after the report
// when one is due) when nothing is to be called. A prototype as the run object is
// skipped silently: prototypes hold accessors for their structs, not for themselves.
ScriptFunction ResolveAccessor(KXObjectBase* property, int32_t which, KXObjectBase* self,
                               const char* missingText, KXObjectBase** run) {
  auto accessor = reinterpret_cast<ScriptFunction>(PointerVar(property, which));
  if (!accessor) {
    Error_Report("%s", missingText);
    return nullptr;
  }
  *run = static_cast<KXObjectBase*>(PointerVar(property, kPropertyStore));
  if (!*run) *run = self;
  if (!*run) {
    Error_Report("Dynamically bound property called with NULL self");
    return nullptr;
  }
  return (*run)->m_kind == OBJECT_KIND_PROTOTYPE ? nullptr : accessor;
}
} // namespace

KXObjectBase* Property_New(KXObjectBase* store, ScriptFunction getter, ScriptFunction setter) {
  KXObjectBase* property = KXObjectBase::Alloc(3, VALUE_UNSET, OBJECT_KIND_PROPERTY);
  property->m_className = "Property";
  property->m_prototype = nullptr;
  SetPointerVar(property, kPropertyStore, store);
  SetPointerVar(property, kPropertyGetter, reinterpret_cast<void*>(getter));
  SetPointerVar(property, kPropertySetter, reinterpret_cast<void*>(setter));
  return property;
}

bool Slot_HoldsProperty(const RValue* slot) {
  return (slot->kind & KIND_MASK) == VALUE_OBJECT && slot->obj && slot->obj->m_kind == OBJECT_KIND_PROPERTY;
}

void Slot_ReadWithProperty(RValue* out, RValue* slot, KXObjectBase* self, int32_t index) {
  if (!Slot_HoldsProperty(slot)) {
    if (out != slot) Value_Copy(out, slot);
    return;
  }
  KXObjectBase* run = nullptr;
  ScriptFunction getter = ResolveAccessor(slot->obj, kPropertyGetter, self, "Unable to get property", &run);
  if (!getter) return;
  RValue indexValue{int64_t(index)};
  RValue* args[1] = {&indexValue};
  getter(run, run, out, 1, args);
  uint32_t kind = out->kind & KIND_MASK;
  if (kind == VALUE_OBJECT && out->obj)
    GC_WriteBarrier(StoreContainer_Top(), out->obj);
  else if (kind == VALUE_ARRAY && out->arr)
    GC_WriteBarrier(StoreContainer_Top(), Array_Holder(out->arr));
}

void Slot_WriteWithProperty(RValue* slot, const RValue* value, KXObjectBase* self, int32_t index) {
  if (!Slot_HoldsProperty(slot)) {
    Object_StoreValue(StoreContainer_Top(), slot, value);
    return;
  }
  KXObjectBase* run = nullptr;
  ScriptFunction setter = ResolveAccessor(slot->obj, kPropertySetter, self, "Unable to set property", &run);
  if (!setter) return;
  // The setter gets its own reference: it may overwrite the variable the value came from.
  RValue newValue{*value};
  RValue indexValue{int64_t(index)};
  RValue* args[2] = {&newValue, &indexValue};
  RValue scratch;
  setter(run, run, &scratch, 1, args);
}
