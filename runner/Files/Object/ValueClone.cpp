// Bodies of the deep copy. Containers are recorded before their contents are copied,
// so a container that holds itself finds its own copy. The value map is keyed by the
// source's array record or object (identity), which is what equality means for them.
#include "Object/ValueClone.h"

#include <algorithm>

#include "Code/Arguments.h"
#include "Code/Array.h"
#include "Code/BuiltinVariables.h"
#include "Code/Exception.h"
#include "Code/Method.h"
#include "Debug/Console.h"
#include "Object/GC.h"
#include "Object/Instance.h"
#include "Object/ScriptRef.h"
#include "Object/Struct.h"
#include "Variable/VariableAccess.h"

namespace {

constexpr int32_t kDefaultCloneDepth = 128;

const void* Identity(const RValue* v) {
  switch (v->Kind()) {
  case VALUE_ARRAY:
    return v->arr;
  case VALUE_OBJECT:
    return v->obj;
  default:
    return nullptr;
  }
}

} // namespace

CloneOperation::CloneOperation(int32_t depth) {
  m_copies.reserve(size_t(std::clamp(depth, 0, kMaxReservation)));
}

CloneOperation::~CloneOperation() { ClearCopies(); }

void CloneOperation::ClearCopies() { m_copies.clear(); }

void CloneOperation::Clone(RValue* destination, const RValue* source, int32_t depth) {
  if (const void* key = Identity(source)) {
    auto found = m_copies.find(key);
    if (found != m_copies.end()) {
      Value_Assign(destination, &found->second);
      return;
    }
  }
  if (depth < 0) {
    Value_Assign(destination, source);
    return;
  }
  switch (source->Kind()) {
  case VALUE_UNSET:
    Error_Report("variable_clone :: argument is unset");
    return;
  case VALUE_REAL:
  case VALUE_STRING:
  case VALUE_PTR:
  case VALUE_UNDEFINED:
  case VALUE_INT32:
  case VALUE_INT64:
  case VALUE_BOOL:
  case VALUE_REF:
    Value_Assign(destination, source);
    return;
  case VALUE_ARRAY:
    CloneArray(destination, source, depth);
    return;
  case VALUE_OBJECT:
    CloneObject(destination, source, depth);
    return;
  default: // vectors, accessors, null and iterators are not copied
    return;
  }
}

void CloneOperation::CloneArray(RValue* destination, const RValue* source, int32_t depth) {
  ValueArray* from = source->arr;
  Value_MakeArray(destination);
  if (!from) return;
  m_copies.emplace(from, *destination);
  m_oldToNew.Insert(Array_Holder(from), Array_Holder(destination->arr));
  // The last index first, so the new array is sized once.
  for (int32_t i = from->length - 1; i >= 0; --i) {
    RValue element;
    Clone(&element, &from->items[i], depth - 1);
    Array_SetElement(destination, &element, i);
  }
}

void CloneOperation::CloneObject(RValue* destination, const RValue* source, int32_t depth) {
  KXObjectBase* from = source->obj;
  if (!from)
    Error_Report("variable_clone(): Trying to clone variable of object type but object pointer is null");
  RValue copy;
  if (from && from->m_kind == OBJECT_KIND_STRUCT) {
    KXObjectBase* object = KXObjectBase::Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
    Struct_InitPlain(object);
    Value_AssignObject(&copy, object);
  } else if (from && from->m_kind == OBJECT_KIND_SCRIPTREF) {
    // Bound to the source's self until the rebinding; the variables are copied below.
    const CScriptRef* method = static_cast<const CScriptRef*>(from);
    Method_CopyBoundTo(&copy, method,
                       method->m_boundSelf.Kind() == VALUE_OBJECT ? method->m_boundSelf.obj : nullptr);
  } else if (from && from->m_kind == OBJECT_KIND_PROTOTYPE) {
    Error_Report("variable_clone(): Unable to clone a static structure");
    return;
  } else {
    OutputConsole->Output(
        "variable_clone(): Trying to clone unsupported object type - object will only be shallow copied\n");
    Value_Assign(destination, source);
    return;
  }
  KXObjectBase* object = copy.obj;
  object->m_prototype = from->m_prototype;
  if (object->m_prototype) GC_WriteBarrier(object, object->m_prototype);
  object->m_className = from->m_className;
  Value_Assign(destination, &copy);
  m_copies.emplace(from, copy);
  m_oldToNew.Insert(from, object);
  // By position, each member read before it is copied: a setter inherited by the copy
  // may run script code, which must not leave this walk holding a stale entry.
  for (int32_t i = 0; from->m_varMap && i < from->m_varMap->Capacity(); ++i) {
    const auto& entry = from->m_varMap->EntryAt(i);
    if (entry.hash == 0 || !entry.value || entry.value->IsUnset()) continue;
    int32_t id = entry.key;
    RValue value = *entry.value;
    RValue member;
    Clone(&member, &value, depth - 1);
    member.flags = value.flags;
    Object_SetVariable(object, id, ARRAY_INDEX_WHOLE, &member);
  }
}

void CloneOperation::FixupScriptRefs(const RValue* value, int32_t depth) {
  if (depth <= 0) return;
  if (value->Kind() == VALUE_ARRAY) {
    if (!value->arr) {
      Error_Report("Fixup_Scriptrefs: NULL array pointer");
      return;
    }
    KXObjectBase* holder = Array_Holder(value->arr);
    if (m_visited.Contains(holder)) return;
    m_visited.Insert(holder, holder);
    for (int32_t i = value->arr->length - 1; i >= 0; --i)
      FixupSlot(&value->arr->items[i], depth);
  } else if (value->Kind() == VALUE_OBJECT) {
    KXObjectBase* object = value->obj;
    if (!object) {
      Error_Report("Fixup_Scriptrefs: NULL object pointer");
      return;
    }
    if (m_visited.Contains(object)) return;
    m_visited.Insert(object, object);
    for (int32_t i = 0; object->m_varMap && i < object->m_varMap->Capacity(); ++i) {
      const auto& entry = object->m_varMap->EntryAt(i);
      if (entry.hash != 0 && entry.value) FixupSlot(entry.value, depth);
    }
  }
}

void CloneOperation::FixupSlot(RValue* slot, int32_t depth) {
  CScriptRef* method = Method_FromValue(slot);
  if (!method) {
    FixupScriptRefs(slot, depth - 1);
    return;
  }
  m_visited.Insert(method, method);
  if (method->m_boundSelf.Kind() != VALUE_OBJECT) return;
  if (KXObjectBase* const* copy = m_oldToNew.Find(method->m_boundSelf.obj)) method->m_boundSelf.obj = *copy;
  if (method->m_boundSelf.obj) GC_WriteBarrier(method, method->m_boundSelf.obj);
}

void F_VariableClone(RValue* result, KXObjectBase*, KXObjectBase*, int32_t argc, RValue* args) {
  if (argc < 1) return;
  int32_t depth = argc > 1 ? std::max(Arg_GetInt32(args, 1), 0) : kDefaultCloneDepth;
  CloneOperation clone(depth);
  clone.Clone(result, &args[0], depth);
  clone.ClearCopies();
  clone.FixupScriptRefs(result, depth);
}

void Struct_CloneVariables(KXObjectBase* target, KXObjectBase* source, int32_t depth) {
  CloneOperation clone(depth);
  clone.MapObject(source, target);
  CInstance* instance = Object_AsInstance(target);
  for (int32_t i = 0; source->m_varMap && i < source->m_varMap->Capacity(); ++i) {
    const auto& entry = source->m_varMap->EntryAt(i);
    if (entry.hash == 0 || !entry.value) continue;
    RValue value;
    clone.Clone(&value, entry.value, depth);
    value.flags = entry.value->flags;
    if (instance && entry.key > 0 && entry.key < g_BuiltinGlobalFirst)
      Object_SetVariable(target, entry.key, ARRAY_INDEX_WHOLE, &value);
    else
      Object_StoreValue(target, target->GetOrAddOwnVar(entry.key), &value);
  }
  clone.ClearCopies();
  RValue self(target);
  clone.FixupScriptRefs(&self, depth);
}
