// Plain struct helpers and the shared struct prototype.
#include "Object/Struct.h"

#include "Code/Exception.h"
#include "Object/GC.h"
#include "Object/ObjectBase.h"
#include "Object/ScriptRef.h"
#include "Variable/Property.h"
#include "Variable/VariableRegistry.h"

KXObjectBase* g_StructPrototype = nullptr;

KXObjectBase* Object_CreateStructPrototype() {
  KXObjectBase* prototype = KXObjectBase::Alloc(g_DefaultVarCapacity, VALUE_UNSET, OBJECT_KIND_PROTOTYPE);
  prototype->m_className = "struct";
  prototype->m_prototype = nullptr;
  ObjectContainer_Add(prototype);
  g_StructPrototype = prototype;
  return prototype;
}

void Struct_InitPlain(KXObjectBase* object) {
  if (!g_StructPrototype) Object_CreateStructPrototype();
  object->m_className = "Object";
  object->m_flags |= OBJECT_FLAG_EXTENSIBLE;
  object->m_prototype = g_StructPrototype;
}

KXObjectBase* Struct_Create() {
  KXObjectBase* object = KXObjectBase::Alloc(g_DefaultVarCapacity, VALUE_UNSET, OBJECT_KIND_STRUCT);
  Struct_InitPlain(object);
  return object;
}

void Struct_CreateValue(RValue* out) {
  KXObjectBase* object = Struct_Create();
  Value_Release(out);
  Value_InitObject(out, object);
}

bool Struct_SetById(KXObjectBase* object, int32_t id, const RValue* value, uint32_t flags) {
  return object && object->AddRValueById(id, value, flags) != nullptr;
}

bool Struct_Set(KXObjectBase* object, const char* name, const RValue* value, uint32_t flags) {
  return Struct_SetById(object, Variable_FindOrAdd(name), value, flags);
}

bool Struct_GetById(KXObjectBase* object, int32_t id, RValue* out) {
  for (KXObjectBase* o = object; o; o = o->m_prototype) {
    if (RValue* slot = o->FindVar(id)) {
      Slot_ReadWithProperty(out, slot, object, ARRAY_INDEX_WHOLE);
      return true;
    }
  }
  Value_Release(out);
  Value_InitUnset(out);
  return false;
}

bool Struct_Get(KXObjectBase* object, const char* name, RValue* out) {
  int32_t id = Variable_Find(name);
  if (id < 0) {
    Value_Release(out);
    Value_InitUnset(out);
    return false;
  }
  return Struct_GetById(object, id, out);
}

bool JS_IsCallable(const RValue* value) {
  switch (value->kind & KIND_MASK) {
  case VALUE_OBJECT:
    return value->obj && value->obj->m_kind == OBJECT_KIND_SCRIPTREF;
  case VALUE_ARRAY:
  case VALUE_PTR:
  case VALUE_VEC3:
  case VALUE_VEC4:
  case VALUE_VEC44:
  case VALUE_ACCESSOR:
  case VALUE_ITERATOR:
    Error_Report("unhandled type for JS_IsCallable %d", int(value->kind & KIND_MASK));
    return false;
  default:
    return false;
  }
}
