// Bodies of the struct and variable built-ins. A target is a struct value or a number
// the instance iterator resolves (self, other, all, an object, an instance id); the
// first instance it yields stands for it. struct_foreach walks the variable map by
// bucket position and re-reads the map after every call, holding no pointer into it
// across the callable, which may add or remove variables.
#include "Variable/StructBuiltins.h"

#include <cstring>
#include <string>

#include "Code/Arguments.h"
#include "Code/Array.h"
#include "Code/BuiltinVariables.h"
#include "Code/Builtins.h"
#include "Code/Exception.h"
#include "Code/Method.h"
#include "Object/GC.h"
#include "Object/Instance.h"
#include "Object/InstanceIterator.h"
#include "Object/ObjectBase.h"
#include "Object/Struct.h"
#include "Variable/VariableAccess.h"
#include "Variable/VariableRegistry.h"

namespace {

constexpr const char* kUnknownVariable = "<unknown variable>";

// The arguments, with undefined for those the caller did not pass.
struct Args {
  BuiltinArgsAtLeast<3> padded;
  RValue* values;
  Args(RValue* args, int32_t argc) : padded(args, argc), values(padded.Values()) {}
};

KXObjectBase* TargetObject(const RValue* args, int32_t i, KXObjectBase* self, KXObjectBase* other) {
  if (args[i].Kind() == VALUE_OBJECT) return args[i].obj;
  CInstanceIterator it;
  it.Init(Arg_GetInt32(args, i), self, other, false);
  return it.Current();
}

int32_t ReadId(const char* name) {
  int32_t builtin = Variable_BuiltIn_Find(name);
  return builtin >= 0 ? builtin : Variable_Find(name);
}
int32_t WriteId(const char* name) {
  int32_t builtin = Variable_BuiltIn_Find(name);
  return builtin >= 0 ? builtin : Variable_FindOrAdd(name);
}

bool IsInstanceBuiltinId(int32_t id) { return id >= 0 && id < g_BuiltinGlobalFirst; }

// A set value of the id: instances through variable access (built-ins included),
// other objects by their own map and then their prototypes, the first slot deciding.
bool HasVariable(KXObjectBase* object, int32_t id) {
  if (!object || id < 0) return false;
  if (object->m_kind == OBJECT_KIND_INSTANCE) {
    RValue out;
    return Object_GetVariable(object, id, ARRAY_INDEX_WHOLE, &out, false, false) && !out.IsUnset();
  }
  for (KXObjectBase* o = object; o; o = o->m_prototype)
    if (RValue* slot = o->FindVar(id)) return !slot->IsUnset();
  return false;
}

bool ExistsBody(const RValue* args, int32_t id, KXObjectBase* self, KXObjectBase* other) {
  if (args[0].Kind() == VALUE_OBJECT) return HasVariable(args[0].obj, id);
  CInstanceIterator it;
  for (it.Init(Arg_GetInt32(args, 0), self, other, false); KXObjectBase* o = it.Current(); it.Next()) {
    CInstance* instance = Object_AsInstance(o);
    if (instance && (instance->m_instanceFlags & INSTANCE_NOT_ACTIVE)) continue;
    if (HasVariable(o, id)) return true;
  }
  return false;
}

void GetBody(RValue* result, KXObjectBase* object, int32_t id) {
  RValue out;
  if (object && id >= 0 && Object_GetVariable(object, id, ARRAY_INDEX_WHOLE, &out, false, false) &&
      !out.IsUnset())
    *result = out;
  else
    Value_AssignUndefined(result);
}

// The name check of the set family; true when the write may go on (also after a
// report that returned).
void CheckWritableName(const char* name, const char* emptyText) {
  if (name[0] == '@' && name[1] == '@')
    Error_Report("illegal to use internal names (names that start with @@)");
  else if (!name[0])
    Error_Report("%s", emptyText);
}

void SetBody(KXObjectBase* self, KXObjectBase* other, const RValue* args) {
  const char* name = Arg_GetString(args, 1);
  CheckWritableName(name, "variable_struct_set: illegal to use empty names");
  KXObjectBase* object = TargetObject(args, 0, self, other);
  if (object) Object_SetVariable(object, WriteId(name), ARRAY_INDEX_WHOLE, &args[2]);
}

// variable_struct_set_pre / _post: the result is the stored value or the old one.
void SetWithResult(RValue* result, KXObjectBase* self, KXObjectBase* other, const RValue* args, bool post,
                   const char* emptyText) {
  const char* name = Arg_GetString(args, 1);
  CheckWritableName(name, emptyText);
  KXObjectBase* object = TargetObject(args, 0, self, other);
  if (!object) return;
  int32_t id = WriteId(name);
  if (object != g_GlobalObject && id > g_BuiltinGlobalFirst) {
    RValue* slot = object->GetOrAddOwnVar(id);
    // A slot made just now holds the unset kind, which scripts never see: undefined.
    if (post && !slot->IsUnset()) Value_Assign(result, slot);
    StoreContainerScope scope(object);
    Variable_SlotSet(slot, &args[2], object, ARRAY_INDEX_WHOLE);
  } else {
    if (post) {
      RValue old;
      if (Object_GetVariable(object, id, ARRAY_INDEX_WHOLE, &old, false, false)) *result = old;
    }
    Object_SetVariable(object, id, ARRAY_INDEX_WHOLE, &args[2]);
  }
  if (!post) Value_Assign(result, &args[2]);
}

void RemoveBody(KXObjectBase* object, int32_t id) {
  if (!object || id < 0 || !object->m_varMap) return;
  RValue* const* found = object->m_varMap->Find(id);
  if (!found) return;
  RValue* slot = *found;
  object->m_varMap->Remove(id);
  if (slot) {
    Value_Free(slot);
    Value_InitUndefined(slot);
    VarSlot_Free(slot, nullptr);
  }
}

void RemoveByName(KXObjectBase* self, KXObjectBase* other, const RValue* args) {
  KXObjectBase* object = TargetObject(args, 0, self, other);
  if (!object) return;
  const char* name = Arg_GetString(args, 1);
  int32_t id = ReadId(name);
  if (id < 0) return;
  if (!object->FindVar(id)) id = Variable_Find(name);
  RemoveBody(object, id);
}

// Own entries that count: set values whose id has a name.
template <typename F> void ForEachNamed(KXObjectBase* object, F visit) {
  if (!object->m_varMap) return;
  for (const auto& entry : *object->m_varMap)
    if (entry.value && !entry.value->IsUnset() &&
        std::strcmp(Variable_GetName(entry.key), kUnknownVariable) != 0)
      visit(entry.key);
}

} // namespace

void F_VariableGlobalExists(RValue* result, KXObjectBase*, KXObjectBase*, int32_t argc, RValue* args) {
  Args a(args, argc);
  int32_t id = ReadId(Arg_GetString(a.values, 0));
  RValue out;
  Value_AssignBool(result,
                   id >= 0 && g_GlobalObject &&
                       Object_GetVariable(g_GlobalObject, id, ARRAY_INDEX_WHOLE, &out, false, false) &&
                       !out.IsUnset());
}

void F_VariableGlobalGet(RValue* result, KXObjectBase*, KXObjectBase*, int32_t argc, RValue* args) {
  Args a(args, argc);
  const char* name = Arg_GetString(a.values, 0);
  int32_t builtin = Variable_BuiltIn_Find(name);
  Value_AssignUndefined(result);
  if (IsInstanceBuiltinId(builtin)) return;
  GetBody(result, g_GlobalObject, builtin >= 0 ? builtin : Variable_Find(name));
}

void F_VariableGlobalSet(RValue* result, KXObjectBase*, KXObjectBase*, int32_t argc, RValue* args) {
  Args a(args, argc);
  const char* name = Arg_GetString(a.values, 0);
  int32_t builtin = Variable_BuiltIn_Find(name);
  Value_AssignUndefined(result);
  if (IsInstanceBuiltinId(builtin) || !g_GlobalObject) return;
  if (builtin >= 0) {
    Object_SetVariable(g_GlobalObject, builtin, ARRAY_INDEX_WHOLE, &a.values[1]);
    return;
  }
  RValue* slot = g_GlobalObject->GetOrAddOwnVar(Variable_FindOrAdd(name));
  uint32_t flags = slot->IsUnset() ? kStructMemberFlags : slot->flags;
  {
    StoreContainerScope scope(g_GlobalObject);
    Variable_SlotSet(slot, &a.values[1], g_GlobalObject, ARRAY_INDEX_WHOLE);
  }
  slot->flags = flags;
}

void F_VariableInstanceExists(RValue* result, KXObjectBase* self, KXObjectBase* other, int32_t argc,
                              RValue* args) {
  Args a(args, argc);
  int32_t id = ReadId(Arg_GetString(a.values, 1));
  Value_AssignBool(result, id >= 0 && ExistsBody(a.values, id, self, other));
}

void F_StructExistsFromHash(RValue* result, KXObjectBase* self, KXObjectBase* other, int32_t argc,
                            RValue* args) {
  Args a(args, argc);
  int32_t id = Arg_GetInt32(a.values, 1);
  Value_AssignBool(result, id >= 0 && ExistsBody(a.values, id, self, other));
}

void F_VariableInstanceGet(RValue* result, KXObjectBase* self, KXObjectBase* other, int32_t argc,
                           RValue* args) {
  Args a(args, argc);
  KXObjectBase* object = TargetObject(a.values, 0, self, other);
  GetBody(result, object, object ? ReadId(Arg_GetString(a.values, 1)) : -1);
}

void F_StructGetFromHash(RValue* result, KXObjectBase* self, KXObjectBase* other, int32_t argc,
                         RValue* args) {
  Args a(args, argc);
  GetBody(result, TargetObject(a.values, 0, self, other), Arg_GetInt32(a.values, 1));
}

void F_VariableInstanceSet(RValue*, KXObjectBase* self, KXObjectBase* other, int32_t argc, RValue* args) {
  Args a(args, argc);
  SetBody(self, other, a.values);
}

void F_StructSetFromHash(RValue*, KXObjectBase* self, KXObjectBase* other, int32_t argc, RValue* args) {
  Args a(args, argc);
  KXObjectBase* object = TargetObject(a.values, 0, self, other);
  int32_t id = Arg_GetInt32(a.values, 1);
  if (object && id >= 0) Object_SetVariable(object, id, ARRAY_INDEX_WHOLE, &a.values[2]);
}

void F_VariableStructSetPre(RValue* result, KXObjectBase* self, KXObjectBase* other, int32_t argc,
                            RValue* args) {
  Args a(args, argc);
  SetWithResult(result, self, other, a.values, false, "illegal to use empty names");
}

void F_VariableStructSetPost(RValue* result, KXObjectBase* self, KXObjectBase* other, int32_t argc,
                             RValue* args) {
  Args a(args, argc);
  SetWithResult(result, self, other, a.values, true, "variable_struct_set: illegal to use empty names");
}

void F_VariableInstanceGetNames(RValue* result, KXObjectBase* self, KXObjectBase* other, int32_t argc,
                                RValue* args) {
  Args a(args, argc);
  KXObjectBase* object = TargetObject(a.values, 0, self, other);
  Value_MakeArray(result);
  if (!object) return;
  int32_t n = 0;
  ForEachNamed(object, [&](int32_t id) {
    if (id == kStaticsInitialisedVarId) return;
    RValue name(Variable_GetName(id));
    Array_SetElement(result, &name, n++);
  });
}

void F_VariableInstanceNamesCount(RValue* result, KXObjectBase* self, KXObjectBase* other, int32_t argc,
                                  RValue* args) {
  Args a(args, argc);
  KXObjectBase* object = TargetObject(a.values, 0, self, other);
  int32_t n = 0;
  if (object) ForEachNamed(object, [&](int32_t) { ++n; });
  Value_AssignReal(result, object ? n : -1);
}

void F_VariableStructRemove(RValue*, KXObjectBase* self, KXObjectBase* other, int32_t argc, RValue* args) {
  Args a(args, argc);
  RemoveByName(self, other, a.values);
}

void F_StructRemoveFromHash(RValue*, KXObjectBase* self, KXObjectBase* other, int32_t argc, RValue* args) {
  Args a(args, argc);
  RemoveBody(TargetObject(a.values, 0, self, other), Arg_GetInt32(a.values, 1));
}

void F_VariableGetHash(RValue* result, KXObjectBase*, KXObjectBase*, int32_t argc, RValue* args) {
  Args a(args, argc);
  const char* name = Arg_GetString(a.values, 0);
  Value_AssignReal(result, std::strcmp(name, "@@Dispose@@") == 0 ? -1 : Variable_FindOrAdd(name));
}

void F_StructForeach(RValue*, KXObjectBase* self, KXObjectBase* other, int32_t argc, RValue* args) {
  Args a(args, argc);
  if (a.values[0].Kind() != VALUE_OBJECT || !a.values[0].obj) {
    Error_Report("struct_foreach :: argument 0 should be of type struct");
    return;
  }
  RValue* callable = Arg_GetCallable(a.values, 1, self, other);
  if (!callable) return;
  RValue method = *callable;
  KXObjectBase* object = a.values[0].obj;
  // By bucket position: the callable may add or remove variables, which moves entries
  // and may replace the map, so it is looked up afresh after every call.
  for (int32_t i = 0; object->m_varMap && i < object->m_varMap->Capacity(); ++i) {
    const auto& entry = object->m_varMap->EntryAt(i);
    if (entry.hash == 0) continue;
    RValue call[2];
    Value_SetString(&call[0], Variable_GetName(entry.key));
    if (entry.value) call[1] = *entry.value;
    RValue scratch;
    Method_CallValue(self, other, &scratch, &method, 2, call);
  }
}

void F_StaticGet(RValue* result, KXObjectBase*, KXObjectBase*, int32_t argc, RValue* args) {
  Args a(args, argc);
  KXObjectBase* found = nullptr;
  KXObjectBase* object = a.values[0].Kind() == VALUE_OBJECT ? a.values[0].obj : nullptr;
  if (object && !Object_AsInstance(object)) {
    CScriptRef* method = object->m_kind == OBJECT_KIND_SCRIPTREF ? static_cast<CScriptRef*>(object) : nullptr;
    found = method ? method->m_staticStruct : object->m_prototype;
  } else {
    found = Script_GetStaticStruct(Arg_GetInt32(a.values, 0));
  }
  if (found)
    Value_AssignObject(result, found);
  else
    Value_AssignUndefined(result);
}

void F_StaticSet(RValue*, KXObjectBase*, KXObjectBase*, int32_t argc, RValue* args) {
  Args a(args, argc);
  KXObjectBase* object = Arg_GetStruct(a.values, 0);
  if (!object) return;
  KXObjectBase* statics = Arg_GetStruct(a.values, 1);
  for (KXObjectBase* o = statics; o; o = o->m_prototype) {
    if (o == object) {
      Error_Report("static_set :: infinite loop detected, unable to set");
      return;
    }
  }
  object->m_prototype = statics;
  if (statics) GC_WriteBarrier(object, statics);
}

void Struct_SetVariable(KXObjectBase* self, KXObjectBase* other, const RValue* target, const RValue* name,
                        const RValue* value) {
  RValue args[3] = {*target, *name, *value};
  SetBody(self, other, args);
}

void Struct_RemoveVariable(KXObjectBase* self, KXObjectBase* other, const RValue* target,
                           const RValue* name) {
  RValue args[2] = {*target, *name};
  RemoveByName(self, other, args);
}
