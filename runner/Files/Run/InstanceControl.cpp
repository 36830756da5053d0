// Target walks skip what is not live themselves (the iterator may yield destroyed or
// deactivated candidates). Activation gathers the room's lists afresh on each call:
// while activation changes of this step are pending an instance may still sit in the
// other list, so both lists are walked then.
#include "Run/InstanceControl.h"

#include <vector>

#include "Code/Exception.h"
#include "Networking/Rollback.h"
#include "Object/CollisionTree.h"
#include "Object/DeferredChanges.h"
#include "Object/Instance.h"
#include "Object/InstanceIterator.h"
#include "Object/ObjectResource.h"
#include "Room/EventDispatch.h"
#include "Room/Room.h"
#include "Run/FrameDriver.h"
#include "Run/InstanceCreate.h"
#include "Sprite/Sprite.h"


namespace {

bool IsLive(const CInstance* instance) { return !(instance->m_instanceFlags & INSTANCE_NOT_ACTIVE); }
bool IsGone(const CInstance* instance) { return instance->m_instanceFlags & INSTANCE_NOT_LIVE; }

// Calls visit for each instance the iterator yields for the target.
template <typename Visit>
void ForEachCandidate(KXObjectBase* self, KXObjectBase* other, int32_t target, Visit visit) {
  CInstanceIterator it;
  it.Init(target, self, other, false);
  for (KXObjectBase* candidate = it.Current(); candidate; it.Next(), candidate = it.Current()) {
    if (CInstance* instance = Object_AsInstance(candidate))
      if (!visit(instance)) return;
  }
}

bool IsOfObject(const CInstance* instance, int32_t objectIndex) {
  for (const CObject* object = instance->m_object; object; object = object->m_parent)
    if (object->m_index == objectIndex) return true;
  return false;
}

// The room's instances that pass the test, from the active list and then, while
// activation changes are pending (or when wanted), the deactivated list.
template <typename Test> std::vector<CInstance*> Gather(bool walkActive, bool walkDeactivated, Test test) {
  std::vector<CInstance*> found;
  if (!Run_Room) return found;
  bool changesPending = g_ActivationChangeSet.Count() > 0;
  if (walkActive || changesPending)
    for (CInstance* i = Run_Room->m_active.head; i; i = i->m_roomNext)
      if (test(i)) found.push_back(i);
  if (walkDeactivated || changesPending)
    for (CInstance* i = Run_Room->m_deactivated.head; i; i = i->m_roomNext)
      if (test(i)) found.push_back(i);
  return found;
}

std::vector<CInstance*> GatherActive(int32_t space) {
  return Gather(true, false, [&](CInstance* i) { return IsLive(i) && Instance_InCollisionSpace(i, space); });
}
std::vector<CInstance*> GatherDeactivated(int32_t space) {
  return Gather(false, true, [&](CInstance* i) {
    return (i->m_instanceFlags & INSTANCE_DEACTIVATED) && !IsGone(i) && Instance_InCollisionSpace(i, space);
  });
}

bool StillDeactivated(const CInstance* i) { return (i->m_instanceFlags & INSTANCE_DEACTIVATED) && !IsGone(i); }

struct Region {
  float x1, y1, x2, y2;
};
Region MakeRegion(float left, float top, float width, float height) {
  return Region{left, top, left + width, top + height};
}
bool BoxOutside(CInstance* instance, const Region& r) {
  const BBox& box = instance->GetBoundingBox();
  return box.top > r.y2 || r.y1 > box.bottom || box.left > r.x2 || r.x1 > box.right;
}

} // namespace

void Instance_Destroy(KXObjectBase* self, KXObjectBase* other, int32_t target, bool executeEvent, bool noDefer) {
  ForEachCandidate(self, other, target, [&](CInstance* instance) {
    if (instance->m_object && (instance->m_object->m_flags & OBJECT_MANAGED) && g_ManagedLock > 0)
      Error_Report("Unable to destroy managed object during draw or destroy event and before the rollback "
                   "start event.");
    if (instance->m_instanceFlags & (INSTANCE_DESTROYED | INSTANCE_DEACTIVATED)) return true;
    if (!noDefer && (instance->m_instanceFlags & INSTANCE_MANAGED) && g_RollbackActive) {
      if (!(instance->m_instanceFlags & INSTANCE_DESTROY_DEFERRED)) {
        instance->m_instanceFlags |= INSTANCE_DESTROY_DEFERRED;
        ++g_PendingDeferredDestroyCount;
        instance->m_deferredDestroyFrame = Rollback_GetCurrentFrame();
        if (executeEvent)
          instance->m_instanceFlags |= INSTANCE_DEFERRED_DESTROY_EVENT;
        else
          instance->m_instanceFlags &= ~uint32_t(INSTANCE_DEFERRED_DESTROY_EVENT);
      }
      return true;
    }
    if (executeEvent) {
      Instance_DestroyWithEvents(instance);
    } else {
      Instance_PerformEvent(instance, instance, EVENT_CLEANUP, 0);
      instance->m_instanceFlags |= INSTANCE_DESTROYED;
      ++g_DestroyedInstanceCount;
    }
    return true;
  });
}

bool Instance_ExistsTarget(KXObjectBase* self, KXObjectBase* other, int32_t target) {
  return Instance_Find(self, other, target, 0) != nullptr;
}

CInstance* Instance_Find(KXObjectBase* self, KXObjectBase* other, int32_t target, int32_t n) {
  if (n < 0) return nullptr;
  CInstance* found = nullptr;
  int32_t count = 0;
  ForEachCandidate(self, other, target, [&](CInstance* instance) {
    if (!IsLive(instance)) return true;
    if (count++ == n) found = instance;
    return found == nullptr;
  });
  return found;
}

CInstance* Instance_IdGet(int32_t n) {
  if (!Run_Room || n < 0 || n >= Run_Room->m_active.count) return nullptr;
  CInstance* instance = Run_Room->m_active.head;
  for (int32_t i = 0; i < n && instance; ++i)
    instance = instance->m_roomNext;
  return instance;
}

CInstance* Instance_Copy(KXObjectBase* self, bool performEvent) {
  if (!Run_Room) return nullptr;
  CInstance* source = Object_RequireInstance(self, "instance_copy : source is not an instance");
  if (!source) return nullptr;
  int32_t id = Room_NextInstanceId();
  CInstance* copy = new CInstance(source->m_x, source->m_y, id, source->m_objectIndex, false);
  copy->CopyFrom(source, true);
  copy->m_id = id;
  copy->m_instanceFlags &= ~uint32_t(INSTANCE_ON_LAYER);
  Run_Room->AddInstance(copy);
  if (performEvent) {
    Instance_PerformEvent(copy, copy, EVENT_PRE_CREATE, 0);
    copy->m_instanceFlags |= INSTANCE_CREATED;
    Instance_PerformEvent(copy, copy, EVENT_CREATE, 0);
  }
  return copy;
}

void Instance_DeactivateAll(KXObjectBase* self, bool notMe, int32_t space) {
  for (CInstance* instance : GatherActive(space))
    if (IsLive(instance)) instance->Deactivate();
  CInstance* me = Object_AsInstance(self);
  if (notMe && me && !IsGone(me)) me->Activate();
}

void Instance_DeactivateTarget(KXObjectBase* self, KXObjectBase* other, int32_t target, int32_t space) {
  ForEachCandidate(self, other, target, [&](CInstance* instance) {
    if (IsLive(instance) && Instance_InCollisionSpace(instance, space)) instance->Deactivate();
    return true;
  });
}

void Instance_DeactivateRegion(KXObjectBase* self, float left, float top, float width, float height, bool inside,
                               bool notMe, int32_t space) {
  Region region = MakeRegion(left, top, width, height);
  for (CInstance* instance : GatherActive(space))
    if (BoxOutside(instance, region) != inside) instance->Deactivate();
  CInstance* me = Object_AsInstance(self);
  if (notMe && me && !IsGone(me) && (me->m_instanceFlags & INSTANCE_DEACTIVATED)) me->Activate();
}

void Instance_ActivateRegion(float left, float top, float width, float height, bool inside, int32_t space) {
  Region r = MakeRegion(left, top, width, height);
  for (CInstance* instance : GatherDeactivated(space)) {
    bool outside;
    if (Sprite_Exists(instance->m_spriteIndex) || Sprite_Exists(instance->m_maskIndex))
      outside = BoxOutside(instance, r);
    else
      outside = instance->m_y > r.y2 || r.y1 > instance->m_y || instance->m_x > r.x2 || instance->m_x < r.x1;
    if (outside != inside && StillDeactivated(instance)) instance->Activate();
  }
}

void Instance_ActivateAll(int32_t space) {
  for (CInstance* instance : GatherDeactivated(space)) {
    if (!StillDeactivated(instance)) continue;
    g_ActivationChangeSet.Add(instance);
    instance->SetDeactivated(false);
  }
}

void Instance_ActivateTarget(KXObjectBase* self, KXObjectBase* other, int32_t target, int32_t space) {
  if (target == kTargetSelf || target == kTargetOther) {
    CInstance* instance = Object_AsInstance(target == kTargetSelf ? self : other);
    if (instance && !IsGone(instance)) instance->Activate();
    return;
  }
  if (target >= kInstanceIdBase) {
    CInstance* instance = Instance_FindById(target);
    if (instance && StillDeactivated(instance)) instance->Activate();
    return;
  }
  for (CInstance* instance : GatherDeactivated(space))
    if (StillDeactivated(instance) && (target == kTargetAll || IsOfObject(instance, target))) instance->Activate();
}

void Instance_ChangeObject(KXObjectBase* self, int32_t objectIndex, bool performEvents) {
  if (!Object_Exists(objectIndex)) {
    Error_Report("Asking to change into non-existing object: %d", objectIndex);
    return;
  }
  CInstance* instance = Object_RequireInstance(self, "not an instance");
  if (!instance || objectIndex == instance->m_objectIndex) return;
  if (performEvents && !(instance->m_instanceFlags & INSTANCE_DESTROY_DONE)) {
    PerformEvent(instance, instance, instance->m_objectIndex, EVENT_DESTROY, 0, false);
    PerformEvent(instance, instance, instance->m_objectIndex, EVENT_CLEANUP, 0, false);
  }
  instance->ReplaceObject(objectIndex);
  if (!performEvents) return;
  PerformEvent(instance, instance, instance->m_objectIndex, EVENT_PRE_CREATE, 0, false);
  PerformEvent(instance, instance, instance->m_objectIndex, EVENT_CREATE, 0, false);
}

void Instance_PositionChange(float x, float y, int32_t objectIndex, bool performEvents) {
  if (!Object_Exists(objectIndex)) {
    Error_Report("Asking to change into non-existing object: %d", objectIndex);
    return;
  }
  if (!Run_Room) return;
  for (CInstance* instance = Run_Room->m_active.head; instance;) {
    // An event of the change may unlink this instance; its successor is taken first.
    CInstance* next = instance->m_roomNext;
    if (!(instance->m_instanceFlags & INSTANCE_NOT_ACTIVE) && instance->CollisionPoint(x, y, true))
      Instance_ChangeObject(instance, objectIndex, performEvents);
    instance = next;
  }
}
