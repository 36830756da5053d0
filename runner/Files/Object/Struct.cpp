// Plain struct helpers and the shared struct prototype.
#include "Object/Struct.h"

#include <cstring>

#include "Code/Exception.h"
#include "Code/ValueText.h"
#include "Object/GC.h"
#include "Object/ObjectBase.h"
#include "Object/ScriptRef.h"
#include "Variable/Property.h"
#include "Variable/VariableAccess.h"
#include "Variable/VariableRegistry.h"

KXObjectBase* g_StructPrototype = nullptr;

// The prototype and its toString method are made together, so a struct never
// inherits a half-made prototype. The method's own prototype is the method prototype
// when that exists already.
KXObjectBase* Object_CreateStructPrototype() {
  KXObjectBase* prototype = KXObjectBase::Alloc(g_DefaultVarCapacity, VALUE_UNSET, OBJECT_KIND_PROTOTYPE);
  prototype->m_className = "struct";
  prototype->m_prototype = nullptr;
  prototype->m_flags |= OBJECT_FLAG_EXTENSIBLE;
  ObjectContainer_Add(prototype);
  g_StructPrototype = prototype;

  CScriptRef* toString = new CScriptRef();
  if (toString->m_prototype) GC_WriteBarrier(toString, toString->m_prototype);
  toString->m_className = "Function";
  toString->m_builtinFn = Struct_ToString;
  toString->AddInt("length", 0, 0);
  prototype->AddObject("toString", toString, VALUE_FLAG_CONFIGURABLE | VALUE_FLAG_WRITABLE);
  return prototype;
}

namespace {

bool IsHiddenName(const char* name) { return std::strncmp(name, "@@", 2) == 0; }

void AppendText(TextBuffer* buffer, const char* text) {
  int32_t length = int32_t(std::strlen(text));
  std::memcpy(TextBuffer_Reserve(buffer, length + 1), text, size_t(length) + 1);
  buffer->length += length;
}

// Members are printed one nesting level below the struct (their strings quoted).
class MemberDepthScope {
public:
  MemberDepthScope() { ++g_TextContainerDepth; }
  ~MemberDepthScope() { --g_TextContainerDepth; }
  MemberDepthScope(const MemberDepthScope&) = delete;
  MemberDepthScope& operator=(const MemberDepthScope&) = delete;
};

} // namespace

// Own members first (set ones, "@@" names left out), then the native properties of
// the prototype chain. A member that leads back to a struct being printed prints the
// recursion warning through Value_AppendText's visiting set.
void Struct_ToString(RValue* result, KXObjectBase* self, KXObjectBase*, int32_t, RValue*) {
  TextBuffer text;
  AppendText(&text, "{ ");
  bool first = true;
  auto name = [&](int32_t id) {
    if (!first) AppendText(&text, ", ");
    first = false;
    AppendText(&text, Variable_GetName(id));
    AppendText(&text, " : ");
  };
  if (self && self->m_varMap) {
    for (const auto& entry : *self->m_varMap) {
      RValue* slot = entry.value;
      if (slot->IsUnset() || IsHiddenName(Variable_GetName(entry.key))) continue;
      name(entry.key);
      if (slot->IsUndefined()) {
        AppendText(&text, "undefined");
        continue;
      }
      RValue value;
      Variable_SlotGet(&value, slot, self, ARRAY_INDEX_WHOLE, false, false);
      MemberDepthScope deeper;
      TextBuffer_AppendValue(&text, &value);
    }
  }
  for (KXObjectBase* p = self ? self->m_prototype : nullptr; p; p = p->m_prototype) {
    if (!p->m_varMap) continue;
    for (const auto& entry : *p->m_varMap) {
      RValue* slot = entry.value;
      if (!Slot_HoldsProperty(slot) || IsHiddenName(Variable_GetName(entry.key))) continue;
      name(entry.key);
      RValue value;
      Slot_ReadWithProperty(&value, slot, self, ARRAY_INDEX_WHOLE);
      TextBuffer_AppendValue(&text, &value);
    }
  }
  AppendText(&text, " }");
  Value_SetString(result, text.data);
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
