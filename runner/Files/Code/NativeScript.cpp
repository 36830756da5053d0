// The runner's side of the native function conventions: the shared missing-argument
// value, slot lookups, locals structs, global script binding and the binding of the
// native game's function ids.
#include "Code/NativeScript.h"

#include "Code/Function.h"
#include "Code/Method.h"
#include "Code/Script.h"
#include "Object/GC.h"
#include "Object/ObjectBase.h"

const RValue g_MissingArgument = Value_MakeUndefined();

RValue* Object_VarSlot(KXObjectBase* object, int32_t id) { return object->GetVarSlot(id); }
RValue* Object_OwnVarSlot(KXObjectBase* object, int32_t id) { return object->GetOwnVarSlot(id); }

KXObjectBase* Locals_New(int32_t capacity) {
  if (capacity <= 0) return nullptr;
  KXObjectBase* locals = KXObjectBase::Alloc(uint32_t(capacity), VALUE_UNSET, OBJECT_KIND_STRUCT);
  locals->m_className = "Locals";
  locals->m_prototype = nullptr;
  return locals;
}

void GlobalScript_BindFunction(KXObjectBase* self, int32_t variableId, ScriptFunction fn) {
  RValue* slot = self->GetOwnVarSlot(variableId);
  RValue method;
  {
    StoreContainerScope container(self);
    Method_Make(&method, fn, self);
  }
  Object_StoreValue(self, slot, &method);
}

void NativeGame_BindFunctions(const NativeGameLink& link) {
  for (NativeIdRecord* const* record = link.functions; record && *record; ++record)
    Function_Find((*record)->name, &(*record)->id);
  for (int32_t i = 0; i < Script_Count(); ++i) {
    CScript* script = Script_Get(i);
    if (!script) continue;
    uint32_t index = uint32_t(script->m_codeIndex) & 0x7FFFFFFFu;
    NativeScriptEntry* entry = link.scripts && index < link.scriptCount ? &link.scripts[index] : nullptr;
    if (entry && entry->id) entry->id->id = kScriptIdBase + i;
  }
}
