// Creation, destruction with events, and the counting and distance queries.
#include "Run/InstanceCreate.h"

#include <cfloat>

#include "Code/Exception.h"
#include "Object/DeferredChanges.h"
#include "Object/GC.h"
#include "Object/Instance.h"
#include "Object/ObjectBase.h"
#include "Object/ObjectResource.h"
#include "Room/EventDispatch.h"
#include "Room/Layer.h"
#include "Room/Room.h"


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

// The steps after the room made the instance: the owner, the pre-create event, the
// struct's variables (methods bound to the struct get copies bound to the instance;
// the struct is left as it was), the created flag and the create event. The layer
// forms go on past pre-create only when its dispatch says it ran.
CInstance* FinishCreation(CInstance* instance, KXObjectBase* owner, KXObjectBase* variables,
                          bool needsPreCreate) {
  if (owner) {
    instance->m_flags |= kSequenceOwnedFlags;
    instance->m_sequenceInstance = owner;
    GC_WriteBarrier(instance, owner);
  }
  bool preCreateRan = Instance_PerformEvent(instance, instance, EVENT_PRE_CREATE, 0);
  if (needsPreCreate && !preCreateRan) return instance;
  if (variables) Struct_RebindMethods(instance, variables);
  instance->m_instanceFlags |= INSTANCE_CREATED;
  Instance_PerformEvent(instance, instance, EVENT_CREATE, 0);
  return instance;
}

// Whether the object exists; reported when it does not.
bool CheckObject(int32_t objectIndex) {
  if (Object_Exists(objectIndex)) return true;
  Error_Report("Creating instance for non-existing object: %d", objectIndex);
  return false;
}

CInstance* CreateOnLayer(CLayer* layer, int32_t objectIndex, float x, float y, KXObjectBase* owner,
                         KXObjectBase* variables) {
  return FinishCreation(Run_Room->CreateInstanceOnLayer(x, y, layer, objectIndex), owner, variables, true);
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
  if (!Run_Room || !CheckObject(objectIndex)) return nullptr;
  return FinishCreation(Run_Room->CreateInstance(x, y, float(depth), objectIndex), owner, variables, false);
}

// The layer forms check the object before the layer; without a room no layer is
// found, so the layer is reported missing.
CInstance* Instance_CreateLayer(int32_t objectIndex, float x, float y, int32_t layerId, KXObjectBase* owner,
                                KXObjectBase* variables) {
  if (!CheckObject(objectIndex)) return nullptr;
  CLayer* layer = Layer_GetFromId(Run_Room, layerId);
  if (!layer) {
    Error_Report("instance_create_layer :: specified layer (%d) does not exist", layerId);
    return nullptr;
  }
  return CreateOnLayer(layer, objectIndex, x, y, owner, variables);
}

CInstance* Instance_CreateLayerByName(int32_t objectIndex, float x, float y, const char* layerName,
                                      KXObjectBase* owner, KXObjectBase* variables) {
  if (!CheckObject(objectIndex)) return nullptr;
  CLayer* layer = Layer_GetFromName(Run_Room, layerName);
  if (!layer) {
    Error_Report("instance_create_layer :: specified layer \"%s\" does not exist",
                 layerName ? layerName : "");
    return nullptr;
  }
  return CreateOnLayer(layer, objectIndex, x, y, owner, variables);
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
