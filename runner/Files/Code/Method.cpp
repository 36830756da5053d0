// Native calls of method objects.
#include "Code/Method.h"

#include "Object/GC.h"
#include "Object/ScriptRef.h"

int32_t Method_CallValueAsSelf(KXObjectBase* self, RValue* result, const RValue* method, int32_t argc,
                               RValue* args) {
  if ((method->kind & KIND_MASK) != VALUE_OBJECT || !method->obj ||
      method->obj->m_kind != OBJECT_KIND_SCRIPTREF)
    return 1;
  CScriptRef* ref = static_cast<CScriptRef*>(method->obj);
  KXObjectBase* other = self;
  if ((ref->m_boundSelf.kind & KIND_MASK) == VALUE_OBJECT && ref->m_boundSelf.obj)
    self = ref->m_boundSelf.obj;
  StoreContainerScope container(self);
  if (ref->m_scriptFn) {
    RValue** pointers =
        argc > 0 ? static_cast<RValue**>(Runtime_Alloc(sizeof(RValue*) * uint64_t(argc))) : nullptr;
    for (int32_t i = 0; i < argc; ++i)
      pointers[i] = &args[i];
    struct Holder {
      RValue** p;
      ~Holder() { Runtime_Free(p); }
    } holder{pointers};
    ref->m_scriptFn(self, other, result, argc, pointers);
  } else if (ref->m_builtinFn) {
    ref->m_builtinFn(result, self, other, argc, args);
  }
  return 0;
}
