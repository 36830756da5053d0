// Creation, destruction with events, and the counting and distance queries.
#include "Run/InstanceCreate.h"

#include <cfloat>

#include "Code/Exception.h"
#include "Code/Method.h"
#include "Object/GC.h"
#include "Object/Instance.h"
#include "Object/ObjectBase.h"
#include "Object/ObjectResource.h"
#include "Room/DeferredChanges.h"
#include "Room/Room.h"
#include "Run/EventDispatch.h"

int32_t g_DestroyedInstanceCount = 0;

namespace {

// Object-base flags of an instance made for a sequence.
constexpr int32_t kSequenceOwnedFlags = 0x830000;
// Out of counts: not active, or waiting to be relinked into another object's list.
constexpr uint32_t kNotCounted = INSTANCE_NOT_ACTIVE | INSTANCE_OBJECT_CHANGED;

bool IsLive(const CInstance* instance) { return !(instance->m_instanceFlags & INSTANCE_NOT_ACTIVE); }

// Whether the instance's object is objectIndex or descends from it.
bool IsOfObject(const CInstance* instance, int32_t objectIndex) {
  const CObject* object = instance->m_object;
  return object && (object->m_index == objectIndex || object->IsDescendantOf(objectIndex));
}

// Copies the struct's variables onto the new instance. A method bound to the struct
// is bound to the instance instead, on the instance's copy and on the struct's own
// value, so that `self` inside it names the instance either way.
void CopyVariables(CInstance* instance, KXObjectBase* variables) {
  if (!variables->m_varMap) return;
  for (const auto& entry : *variables->m_varMap) {
    RValue* source = entry.value;
    if (!source) continue;
    RValue value(*source);
    CScriptRef* method = Method_FromValue(source);
    if (method && method->m_scriptFn && method->m_boundSelf.Kind() == VALUE_OBJECT &&
        method->m_boundSelf.obj == variables) {
      Method_Make(&value, method->m_scriptFn, instance);
      RValue boundToInstance(static_cast<KXObjectBase*>(instance));
      Object_StoreValue(method, &method->m_boundSelf, &boundToInstance);
    }
    Object_StoreValue(instance, instance->GetOwnVarSlot(entry.key), &value);
  }
}

// The live instance nearest (or furthest) from (x, y) among the candidates the
// target names; the first of equal distances wins.
template <typename Better>
CInstance* FindByDistance(float x, float y, int32_t target, float start, Better better) {
  if (!Run_Room || target >= kInstanceIdBase) return nullptr;
  CInstance* found = nullptr;
  float best = start;
  auto consider = [&](CInstance* instance) {
    if (!IsLive(instance)) return;
    float dx = instance->m_x - x;
    float dy = instance->m_y - y;
    float distance = dx * dx + dy * dy;
    if (better(distance, best)) {
      best = distance;
      found = instance;
    }
  };
  if (target == kTargetAll) {
    for (CInstance* instance = Run_Room->m_active.head; instance; instance = instance->m_roomNext)
      consider(instance);
  } else if (CObject* object = Object_Find(target)) {
    for (CInstance* instance : object->m_allInstances)
      consider(instance);
  }
  return found;
}

} // namespace

CInstance* Instance_CreateDepth(int32_t objectIndex, float x, float y, int32_t depth, KXObjectBase* owner,
                                KXObjectBase* variables) {
  if (!Run_Room) return nullptr;
  if (!Object_Exists(objectIndex)) {
    Error_Report("Creating instance for non-existing object: %d", objectIndex);
    return nullptr;
  }
  CInstance* instance = Run_Room->CreateInstance(x, y, float(depth), objectIndex);
  if (owner) {
    instance->m_flags |= kSequenceOwnedFlags;
    instance->m_sequenceInstance = owner;
    GC_WriteBarrier(instance, owner);
  }
  Instance_PerformEvent(instance, instance, EVENT_PRE_CREATE, 0);
  if (variables) CopyVariables(instance, variables);
  instance->m_instanceFlags |= INSTANCE_CREATED;
  Instance_PerformEvent(instance, instance, EVENT_CREATE, 0);
  return instance;
}

void Instance_DestroyWithEvents(KXObjectBase* object) {
  CInstance* instance = Object_RequireInstance(object, "not an instance");
  if (!instance) return;
  if (instance->m_instanceFlags & INSTANCE_DESTROY_DONE) return;
  instance->m_instanceFlags |= INSTANCE_DESTROY_DONE;
  Instance_PerformEvent(instance, instance, EVENT_DESTROY, 0);
  Instance_PerformEvent(instance, instance, EVENT_CLEANUP, 0);
  instance->m_instanceFlags |= INSTANCE_DESTROYED;
  ++g_DestroyedInstanceCount;
  if (instance->m_instanceFlags & INSTANCE_DEACTIVATED)
    g_DeactivatedInstanceListStale = true;
  else
    g_ActiveInstanceListStale = true;
}

int32_t Instance_Count(int32_t target) {
  if (!Run_Room) return 0;
  int32_t count = 0;
  if (target == kTargetAll) {
    for (CInstance* instance = Run_Room->m_active.head; instance; instance = instance->m_roomNext)
      count += IsLive(instance);
    return count;
  }
  if (target >= kInstanceIdBase) {
    CInstance* instance = Instance_FindById(target);
    return instance && IsLive(instance) ? 1 : 0;
  }
  CObject* object = Object_Find(target);
  if (!object) return 0;
  for (CInstance* instance : object->m_allInstances)
    count += !(instance->m_instanceFlags & kNotCounted);
  // Instances whose object changed this step, and instances activated this step, are
  // not in the object lists yet but already count.
  for (int32_t i = 0; i < g_RelinkList.Count(); ++i) {
    CInstance* instance = g_RelinkList.At(i);
    count += IsLive(instance) && IsOfObject(instance, target);
  }
  for (int32_t i = 0; i < g_ActivationChangeSet.Count(); ++i) {
    CInstance* instance = g_ActivationChangeSet.At(i);
    count += (instance->m_instanceFlags & INSTANCE_IN_DEACTIVATED_LIST) && IsLive(instance) &&
             IsOfObject(instance, target);
  }
  return count;
}

CInstance* Instance_Nearest(float x, float y, int32_t target) {
  return FindByDistance(x, y, target, FLT_MAX, [](float d, float best) { return d < best; });
}

CInstance* Instance_Furthest(float x, float y, int32_t target) {
  return FindByDistance(x, y, target, -1.0f, [](float d, float best) { return d > best; });
}

void Instance_RemoveDestroyed() {
  if (!Run_Room || g_DestroyedInstanceCount <= 0) return;
  Run_Room->RemoveDestroyedInstances();
  g_DestroyedInstanceCount = 0;
}
