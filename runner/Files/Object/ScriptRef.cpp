// Method object record: construction, marking of its bound values, freeing.
#include "Object/ScriptRef.h"

#include "Code/Method.h"
#include "Object/GC.h"

int32_t g_VarChunkGlobalCount = 0;
uint32_t g_DefaultVarCapacity = 2;
int32_t g_LocalsCapacity = 0;
KXObjectBase* g_MethodPrototype = nullptr;

CScriptRef::CScriptRef() : KXObjectBase(g_DefaultVarCapacity, VALUE_UNSET) {
  // Made on first use; the prototype's own toString function then finds it set.
  m_prototype = Method_GetPrototype();
  Register();
  m_kind = OBJECT_KIND_SCRIPTREF;
}

bool CScriptRef::MarkAndTraverse(uint32_t* bitmap, int32_t bitCount) {
  if (!MarkBase(bitmap, bitCount)) return false;
  Value_GCMark(&m_extraValue);
  Value_GCMark(&m_boundSelf);
  if (m_staticStruct) GC_QueueMark(m_staticStruct, false);
  return true;
}

void CScriptRef::Free(bool keepSmallMap) {
  KXObjectBase::Free(keepSmallMap);
  delete this;
}

// The two values hold objects only (never strings or arrays), so deleting the
// record on the collector's thread releases no counted value.
void CScriptRef::FreeDeferred(bool keepSmallMap, GCDeferredList* deferred) {
  KXObjectBase::FreeDeferred(keepSmallMap, deferred);
  delete this;
}
