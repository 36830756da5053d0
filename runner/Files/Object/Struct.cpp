// Plain structs, the shared struct prototype, native function objects, the callable
// and has-instance tests, prototype linking and the default text of a struct.
// Property operations by name live in StructProperties.cpp.
#include "Object/Struct.h"

#include <cstring>

#include "Code/Exception.h"
#include "Code/Method.h"
#include "Code/ValueText.h"
#include "Object/GC.h"
#include "Object/ObjectBase.h"
#include "Object/ScriptRef.h"
#include "Variable/Property.h"
#include "Variable/VariableAccess.h"
#include "Variable/VariableRegistry.h"

KXObjectBase* g_StructPrototype = nullptr;

namespace {

void SetPlainHooks(KXObjectBase* object) {
  object->m_getOwnProperty = JS_GetOwnProperty;
  object->m_deleteProperty = JS_DeleteProperty;
  object->m_defineOwnProperty = JS_DefineOwnProperty;
}

// The construct operation of constructible native function objects.
void ConstructPlainStruct(RValue* result, KXObjectBase*, KXObjectBase*, int32_t, RValue*) {
  JS_NewObject(result);
}

} // namespace

// The prototype and its toString function are made together, so a struct never
// inherits a half-made prototype. The function's own prototype is the method
// prototype when that exists already.
KXObjectBase* Object_CreateStructPrototype() {
  // Made before the object container exists (a struct made while the game data loads),
  // nothing would hold the shared prototype while the runner keeps it cached: it is then
  // made old and remembered for good, as the global object is, until the globals go.
  bool unheld = !g_ObjectContainer && g_GCEnabled;
  int32_t savedGeneration = GC_GetAllocGeneration();
  if (unheld) GC_SetAllocGeneration(4);
  KXObjectBase* prototype = KXObjectBase::Alloc(g_DefaultVarCapacity, VALUE_UNSET, OBJECT_KIND_PROTOTYPE);
  GC_SetAllocGeneration(savedGeneration);
  if (unheld) GC_GetGeneration(4)->RememberPermanently(prototype);
  prototype->m_className = "struct";
  prototype->m_prototype = nullptr;
  prototype->m_flags |= OBJECT_FLAG_EXTENSIBLE;
  SetPlainHooks(prototype);
  ObjectContainer_Add(prototype);
  GC_WriteBarrier(g_GlobalObject, prototype);
  g_StructPrototype = prototype;

  CScriptRef* toString = JS_NewFunction(Struct_ToString, 0, false);
  prototype->AddObject("toString", toString, VALUE_FLAG_CONFIGURABLE | VALUE_FLAG_WRITABLE);
  return prototype;
}

// ---------------------------------------------------------------------------
// Struct_ToString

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

bool RefersToVisited(const RValue* value) {
  return (value->kind & KIND_MASK) == VALUE_OBJECT && value->obj && TextVisiting_Contains(value->obj);
}

// "name : " with the separator before every member but the first.
class MemberWriter {
public:
  explicit MemberWriter(TextBuffer* text) : m_text(text) {}
  void Begin(int32_t id) {
    if (!m_first) AppendText(m_text, ", ");
    m_first = false;
    AppendText(m_text, Variable_GetName(id));
    AppendText(m_text, " : ");
  }

private:
  TextBuffer* m_text;
  bool m_first = true;
};

} // namespace

// Own members first, then the native properties found up the prototype chain. The
// recursion test is made on the member as stored, before any getter runs.
void Struct_ToString(RValue* result, KXObjectBase* self, KXObjectBase*, int32_t, RValue*) {
  TextBuffer text;
  AppendText(&text, "{ ");
  MemberWriter member(&text);
  if (self && self->m_varMap) {
    for (const auto& entry : *self->m_varMap) {
      RValue* slot = entry.value;
      if (slot->IsUnset() || entry.key == kStaticsInitialisedVarId ||
          IsHiddenName(Variable_GetName(entry.key)))
        continue;
      member.Begin(entry.key);
      if (slot->IsUndefined()) {
        AppendText(&text, "undefined");
      } else if (RefersToVisited(slot)) {
        AppendText(&text, "\"Warning: recursive struct found\"");
      } else {
        RValue value;
        Variable_SlotGet(&value, slot, self, ARRAY_INDEX_WHOLE, false, false);
        MemberDepthScope deeper;
        TextBuffer_AppendValue(&text, &value);
      }
    }
  }
  for (KXObjectBase* p = self ? self->m_prototype : nullptr; p; p = p->m_prototype) {
    if (!p->m_varMap) continue;
    for (const auto& entry : *p->m_varMap) {
      RValue* slot = entry.value;
      if (!Slot_HoldsProperty(slot) || IsHiddenName(Variable_GetName(entry.key))) continue;
      member.Begin(entry.key);
      RValue value;
      Slot_ReadWithProperty(&value, slot, self, ARRAY_INDEX_WHOLE);
      if (RefersToVisited(&value))
        AppendText(&text, "\"Warning: recursive struct found\"");
      else
        TextBuffer_AppendValue(&text, &value);
    }
  }
  AppendText(&text, " }");
  Value_SetString(result, text.data);
}

// ---------------------------------------------------------------------------
// Plain structs

void Struct_InitPlain(KXObjectBase* object) {
  if (!g_StructPrototype) Object_CreateStructPrototype();
  object->m_className = "Object";
  object->m_flags |= OBJECT_FLAG_EXTENSIBLE;
  SetPlainHooks(object);
  object->m_prototype = g_StructPrototype;
  GC_WriteBarrier(object, g_StructPrototype);
}

KXObjectBase* Struct_Create() {
  KXObjectBase* object = KXObjectBase::Alloc(g_DefaultVarCapacity, VALUE_UNSET, OBJECT_KIND_STRUCT);
  Struct_InitPlain(object);
  return object;
}

void Struct_CreateValue(RValue* out) {
  KXObjectBase* object = Struct_Create();
  Value_AssignObject(out, object);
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

// ---------------------------------------------------------------------------
// Objects and functions

void JS_NewObject(RValue* result) {
  Struct_New(result);
  KXObjectBase* object = result->obj;
  object->m_className = "struct";
}

CScriptRef* JS_NewFunction(BuiltinFunction fn, int32_t length, bool constructible) {
  CScriptRef* function = new CScriptRef();
  if (function->m_prototype) GC_WriteBarrier(function, function->m_prototype);
  function->m_flags |= OBJECT_FLAG_EXTENSIBLE;
  function->m_className = "Function";
  SetPlainHooks(function);
  function->m_builtinFn = fn;
  function->m_hasInstance = JS_OrdinaryHasInstance;
  function->m_construct = constructible ? ConstructPlainStruct : nullptr;
  function->AddInt("length", length, 0);
  return function;
}

bool JS_IsCallable(const RValue* value) {
  switch (value->kind & KIND_MASK) {
  case VALUE_OBJECT:
    return value->obj && value->obj->IsCallable();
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

int32_t JS_OrdinaryHasInstance(KXObjectBase* function, const RValue* value) {
  if ((value->kind & KIND_MASK) != VALUE_OBJECT) return 0;
  const RValue* prototypeSlot = function ? function->FindVar(0) : nullptr;
  if (!prototypeSlot || (prototypeSlot->kind & KIND_MASK) != VALUE_OBJECT) return 2;
  for (KXObjectBase* p = value->obj ? value->obj->m_prototype : nullptr; p; p = p->m_prototype)
    if (p == prototypeSlot->obj) return 1;
  return 0;
}

void Object_LinkPrototypes(KXObjectBase* self, KXObjectBase* object, KXObjectBase* other) {
  if (object) object->m_prototype = other;
  if (self) self->m_prototype = object;
}
