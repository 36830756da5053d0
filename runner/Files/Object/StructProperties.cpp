// Property operations by name over the property hooks and the prototype chain, and
// the element hooks of "Arguments" objects. A property object here is a script
// accessor (object kind 2: variable 0 the getter, 1 the setter); its functions run
// through the accessor bridge of the method values.
#include <cstring>

#include "Code/Exception.h"
#include "Code/Method.h"
#include "Object/GC.h"
#include "Object/ObjectBase.h"
#include "Object/Struct.h"
#include "Variable/VariableRegistry.h"

namespace {

constexpr int32_t kArgumentsStoreVar = 1;
constexpr int32_t kAccessorGetter = 0;
constexpr int32_t kAccessorSetter = 1;
constexpr uint32_t kConfigurableEnumerable = VALUE_FLAG_ENUMERABLE | VALUE_FLAG_CONFIGURABLE;

void SetUnset(RValue* out) {
  Value_Release(out);
  Value_InitUnset(out);
  out->flags = 0;
}

GetOwnPropertyHook FindGetHook(KXObjectBase* object) {
  for (KXObjectBase* o = object; o; o = o->m_prototype)
    if (o->m_getOwnProperty) return o->m_getOwnProperty;
  return nullptr;
}

DefineOwnPropertyHook FindDefineHook(KXObjectBase* object) {
  for (KXObjectBase* o = object; o; o = o->m_prototype)
    if (o->m_defineOwnProperty) return o->m_defineOwnProperty;
  return JS_DefineOwnProperty;
}

// The own property through the object's get hook; unset with no hook anywhere.
void GetOwn(KXObjectBase* object, RValue* out, const char* name) {
  if (GetOwnPropertyHook hook = object ? FindGetHook(object) : nullptr)
    hook(object, out, name);
  else
    SetUnset(out);
}

bool IsAbsent(const RValue* value) { return value->IsUnset() || value->IsUndefined(); }

bool IsPropertyObject(const RValue* value) {
  return (value->kind & KIND_MASK) == VALUE_OBJECT && value->obj &&
         value->obj->m_kind == OBJECT_KIND_ACCESSOR_PAIR;
}

bool HasFunction(KXObjectBase* accessor, int32_t which) {
  const RValue* function = accessor->FindVar(which);
  return function && !IsAbsent(function);
}

bool IsArguments(const KXObjectBase* object) {
  return object->m_className && std::strcmp(object->m_className, "Arguments") == 0;
}

// A name of decimal digits only; its value (clamped above INT32_MAX) in *index.
bool IsIndexName(const char* name, int64_t* index) {
  if (!name || !*name) return false;
  int64_t value = 0;
  for (const char* c = name; *c; ++c) {
    if (*c < '0' || *c > '9') return false;
    if (value <= INT32_MAX) value = value * 10 + (*c - '0');
  }
  *index = value;
  return true;
}

// The element store of an "Arguments" object, null for any other object.
KXObjectBase* ElementStore(KXObjectBase* object) {
  if (!object || !IsArguments(object)) return nullptr;
  const RValue* store = object->FindVar(kArgumentsStoreVar);
  return store && (store->kind & KIND_MASK) == VALUE_OBJECT ? store->obj : nullptr;
}

// The element of an index name below the store's variable count, or null.
RValue* ElementOf(KXObjectBase* store, const char* name) {
  int64_t index = 0;
  if (!store || !IsIndexName(name, &index) || index >= store->VariableCount()) return nullptr;
  return store->FindVar(int32_t(index));
}

void StoreUndefined(KXObjectBase* container, RValue* slot) {
  RValue undefined;
  Value_InitUndefined(&undefined);
  Object_StoreValue(container, slot, &undefined);
}

} // namespace

// ---------------------------------------------------------------------------
// The plain hooks

void JS_GetOwnProperty(KXObjectBase* object, RValue* out, const char* name) {
  SetUnset(out);
  if (!object || !object->m_varMap || !name) return;
  if (RValue* slot = object->FindVar(Variable_FindOrAdd(name))) Value_Copy(out, slot);
}

int32_t JS_DefineOwnProperty(KXObjectBase* object, const char* name, const RValue* descriptor,
                             bool throwFlag) {
  const int32_t rejected = throwFlag ? 2 : 0;
  if (!object || !name) return rejected;
  StoreContainerScope container(object);
  RValue current;
  GetOwn(object, &current, name);
  if (IsAbsent(&current)) {
    if (!object->IsExtensible()) return rejected;
    RValue* slot = object->GetOwnVarSlot(Variable_FindOrAdd(name));
    Object_StoreValue(object, slot, descriptor);
    return 1;
  }
  if (descriptor->IsUnset()) return 1;
  const uint32_t want = descriptor->flags;
  const uint32_t have = current.flags;
  if (want == have && JS_SameValue(&current, descriptor)) return 1;

  const bool configurable = (have & VALUE_FLAG_CONFIGURABLE) != 0;
  if (!configurable && ((want & VALUE_FLAG_CONFIGURABLE) ||
                        ((want & VALUE_FLAG_ENUMERABLE) && !(have & VALUE_FLAG_ENUMERABLE))))
    return rejected;
  uint32_t flags = want;
  const bool currentAccessor = IsPropertyObject(&current);
  const bool newAccessor = IsPropertyObject(descriptor);
  if (currentAccessor != newAccessor) {
    if (!configurable) return rejected;
    flags = (want & ~kConfigurableEnumerable) | (want & have & kConfigurableEnumerable);
  } else if (currentAccessor) {
    Error_Report("these are both accessors i guess??");
  } else if (!configurable && !(have & VALUE_FLAG_WRITABLE) &&
             ((want & VALUE_FLAG_WRITABLE) || !JS_SameValue(&current, descriptor))) {
    return rejected;
  }

  int32_t id = Variable_Find(name);
  if (id < 0) {
    object->AddRValue(name, descriptor, flags);
    return 1;
  }
  RValue* slot = object->GetOwnVarSlot(id);
  Object_StoreValue(object, slot, descriptor);
  slot->flags = flags;
  return 1;
}

void JS_DeleteProperty(KXObjectBase* object, RValue* out, const char* name, bool strict) {
  Value_AssignBool(out, true);
  if (!object || !name) return;
  int64_t index = 0;
  if (IsArguments(object) && IsIndexName(name, &index)) {
    KXObjectBase* store = ElementStore(object);
    RValue* element = ElementOf(store, name);
    if (element) StoreUndefined(store, element);
    Value_AssignBool(out, element != nullptr);
    return;
  }
  int32_t id = Variable_Find(name);
  RValue* slot = id >= 0 ? object->FindVar(id) : nullptr;
  if (!slot || slot->IsUnset()) return;
  if (slot->flags & VALUE_FLAG_CONFIGURABLE) {
    StoreUndefined(object, slot);
    Value_InitUnset(slot);
    return;
  }
  Value_AssignBool(out, false);
  if (strict) Error_Report("Trying to delete a non-configurable variable in a strict mode script.");
}

// ---------------------------------------------------------------------------
// Lookups

uint32_t JS_GetProperty(KXObjectBase* object, RValue* out, const char* name) {
  for (KXObjectBase* o = object; o; o = o->m_prototype) {
    GetOwn(o, out, name);
    if (!out->IsUnset()) return out->Kind();
  }
  SetUnset(out);
  return VALUE_UNSET;
}

void JS_GetHooked(KXObjectBase* object, RValue* out, const char* name) { GetOwn(object, out, name); }

bool JS_HasProperty(KXObjectBase* object, const char* name) {
  if (!object) return false;
  RValue found;
  GetOwn(object, &found, name);
  if (!found.IsUnset()) return true;
  return object->m_prototype && JS_GetProperty(object->m_prototype, &found, name) != VALUE_UNSET;
}

void JS_GetWithAccessor(KXObjectBase* object, RValue* out, const char* name) {
  JS_GetProperty(object, out, name);
  if (!IsPropertyObject(out)) return;
  RValue accessor(*out);
  if (!HasFunction(accessor.obj, kAccessorGetter)) {
    Value_AssignUndefined(out);
    return;
  }
  Accessor_Get(object, out, &accessor);
}

bool JS_SameValue(const RValue* current, const RValue* descriptor) {
  uint32_t kind = current->Kind();
  if (kind != descriptor->Kind()) return false;
  switch (kind) {
  case VALUE_REAL:
    return current->real == descriptor->real;
  case VALUE_INT32:
    return current->v32 == descriptor->v32;
  case VALUE_INT64:
  case VALUE_REF:
    return current->v64 == descriptor->v64;
  case VALUE_STRING:
    return std::strcmp(Value_CStringOrEmpty(current), Value_CStringOrEmpty(descriptor)) == 0;
  case VALUE_UNDEFINED:
  case VALUE_NULL:
    return true;
  case VALUE_OBJECT:
    return current->obj == descriptor->obj;
  default:
    return false;
  }
}

// ---------------------------------------------------------------------------
// Writes

bool JS_CanPut(KXObjectBase* object, const char* name) {
  if (!object) return false;
  RValue own;
  GetOwn(object, &own, name);
  if (IsAbsent(&own)) {
    if (!object->m_prototype) return object->IsExtensible();
    RValue inherited;
    JS_GetProperty(object->m_prototype, &inherited, name);
    if (inherited.IsUnset() || IsPropertyObject(&inherited)) return object->IsExtensible();
    return (inherited.flags & VALUE_FLAG_WRITABLE) != 0;
  }
  if (IsPropertyObject(&own)) return HasFunction(own.obj, kAccessorSetter);
  return (own.flags & VALUE_FLAG_WRITABLE) != 0;
}

void JS_Put(KXObjectBase* object, const RValue* value, const char* name, bool throwFlag) {
  if (!JS_CanPut(object, name)) {
    if (throwFlag) Error_Report("NoMessage");
    return;
  }
  RValue own;
  GetOwn(object, &own, name);
  RValue descriptor(*value);
  if (IsAbsent(&own) || IsPropertyObject(&own)) {
    RValue found;
    JS_GetProperty(object, &found, name);
    if (IsPropertyObject(&found)) {
      Accessor_Set(object, value, &found);
      return;
    }
    descriptor.flags = kStructMemberFlags;
    FindDefineHook(object)(object, name, &descriptor, throwFlag);
    return;
  }
  descriptor.flags = own.flags;
  if (IsArguments(object))
    Arguments_PutElement(object, &descriptor, name);
  else
    FindDefineHook(object)(object, name, &descriptor, throwFlag);
}

// ---------------------------------------------------------------------------
// "Arguments" objects

// Reads are made with no container on the store-container stack: a copy taken here
// is not being stored into anything yet.
void Arguments_GetOwnProperty(KXObjectBase* object, RValue* out, const char* name) {
  StoreContainerScope noContainer(nullptr);
  if (RValue* element = ElementOf(ElementStore(object), name)) {
    Value_Copy(out, element);
    return;
  }
  JS_GetOwnProperty(object, out, name);
}

void Arguments_PutElement(KXObjectBase* object, const RValue* value, const char* name) {
  StoreContainerScope container(object);
  KXObjectBase* store = ElementStore(object);
  int64_t index = 0;
  if (store && IsIndexName(name, &index) && index <= INT32_MAX) {
    Object_StoreValue(store, store->GetOwnVarSlot(int32_t(index)), value);
    return;
  }
  FindDefineHook(object)(object, name, value, false);
}
