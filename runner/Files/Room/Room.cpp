// The room's instance lists and the operations on them.
#include "Room/Room.h"

#include <cassert>

#include "Object/CollisionTree.h"
#include "Object/GC.h"
#include "Object/Instance.h"
#include "Object/ObjectBase.h"
#include "Object/ObjectResource.h"

CRoom* Run_Room = nullptr;
int32_t g_InstanceCounter = kInstanceIdBase - 1;

namespace {

// More instances destroyed in one step than this rebuild the collision trees.
constexpr int32_t kMassDestroyRebuild = 250;

} // namespace

int32_t Room_NextInstanceId() { return ++g_InstanceCounter; }

// ---------------------------------------------------------------------------
// RoomInstanceList

void RoomInstanceList::Append(CInstance* instance) {
  assert(!Contains(instance));
  instance->m_roomNext = nullptr;
  instance->m_roomPrevious = tail;
  if (tail)
    tail->m_roomNext = instance;
  else
    head = instance;
  tail = instance;
  ++count;
}

void RoomInstanceList::Unlink(CInstance* instance) {
  // Only an instance this list holds: unlinking one of another list through these
  // ends would cut both lists apart.
  bool listed =
      instance->m_roomPrevious ? instance->m_roomPrevious->m_roomNext == instance : head == instance;
  if (!listed) return;
  if (instance->m_roomPrevious)
    instance->m_roomPrevious->m_roomNext = instance->m_roomNext;
  else
    head = instance->m_roomNext;
  if (instance->m_roomNext)
    instance->m_roomNext->m_roomPrevious = instance->m_roomPrevious;
  else
    tail = instance->m_roomPrevious;
  instance->m_roomNext = instance->m_roomPrevious = nullptr;
  --count;
}

bool RoomInstanceList::Contains(const CInstance* instance) const {
  for (CInstance* i = head; i; i = i->m_roomNext)
    if (i == instance) return true;
  return false;
}

// ---------------------------------------------------------------------------
// CRoom

CRoom::CRoom() = default;

CRoom::~CRoom() {
  FreeInstances();
  if (Run_Room == this) Run_Room = nullptr;
}

CInstance* CRoom::CreateInstance(float x, float y, float depth, int32_t objectIndex) {
  CInstance* instance = new CInstance(x, y, Room_NextInstanceId(), objectIndex, true);
  instance->m_depth = depth;
  AddInstance(instance);
  return instance;
}

void CRoom::AddInstance(CInstance* instance) {
  if (g_GCEnabled) ObjectContainer_Add(instance);
  m_active.Append(instance);
  InstanceMap_Add(instance);
  // An object whose ancestor is kept in the spatial index is kept there too, so that
  // queries on the ancestor find this instance.
  if (CObject* object = instance->m_object; object && !(object->m_flags & OBJECT_COLLISION_RELEVANT)) {
    for (CObject* ancestor = object->m_parent; ancestor; ancestor = ancestor->m_parent) {
      if (ancestor->m_flags & OBJECT_COLLISION_RELEVANT) {
        object->m_flags |= OBJECT_COLLISION_TRACKED;
        break;
      }
    }
  }
  instance->UpdateBoundingBox();
}

void CRoom::RemoveInstance(CInstance* instance, bool free, bool takeOffLayer, bool) {
  // The list that holds it is the one its list flag names: a deactivation that is
  // still pending has set 0x2 but left the instance in the active list.
  bool deactivated = instance->m_instanceFlags & INSTANCE_IN_DEACTIVATED_LIST;
  RemoveFromList(deactivated ? &m_deactivated : &m_active, instance, free, takeOffLayer);
}

void CRoom::RemoveFromList(RoomInstanceList* list, CInstance* instance, bool free, bool takeOffLayer) {
  if (takeOffLayer || free) instance->LeaveLayer();
  InstanceMap_Remove(instance);
  instance->ReleaseResources();
  list->Unlink(instance);
  if (free) ObjectContainer_Remove(instance);
}

void CRoom::ApplyActivationChanges() {
  for (CInstance* instance = m_deactivated.head; instance;) {
    CInstance* next = instance->m_roomNext;
    if (!(instance->m_instanceFlags & INSTANCE_DEACTIVATED)) {
      m_deactivated.Unlink(instance);
      m_active.Append(instance);
      instance->m_instanceFlags &= ~uint32_t(INSTANCE_IN_DEACTIVATED_LIST);
      instance->JoinObjectLists();
    }
    instance = next;
  }
  for (CInstance* instance = m_active.head; instance;) {
    CInstance* next = instance->m_roomNext;
    if (instance->m_instanceFlags & INSTANCE_DEACTIVATED) {
      m_active.Unlink(instance);
      m_deactivated.Append(instance);
      instance->LeaveObjectLists();
      instance->m_instanceFlags |= INSTANCE_IN_DEACTIVATED_LIST;
    }
    instance = next;
  }
}

void CRoom::RemoveDestroyedInstances(bool) {
  int32_t destroyed = 0;
  for (RoomInstanceList* list : {&m_active, &m_deactivated})
    for (CInstance* instance = list->head; instance; instance = instance->m_roomNext)
      if (instance->m_instanceFlags & INSTANCE_DESTROYED) ++destroyed;
  // A mass destruction drops the collision trees and rebuilds them once, rather than
  // paying one tree removal per instance.
  bool rebuild = destroyed > kMassDestroyRebuild;
  if (rebuild) CollisionTree_Free();
  for (RoomInstanceList* list : {&m_active, &m_deactivated}) {
    for (CInstance* instance = list->head; instance;) {
      CInstance* next = instance->m_roomNext;
      if (instance->m_instanceFlags & INSTANCE_DESTROYED) RemoveFromList(list, instance, true, true);
      instance = next;
    }
  }
  if (rebuild) CollisionTree_Rebuild(false);
}

void CRoom::FreeInstances(bool) {
  for (RoomInstanceList* list : {&m_active, &m_deactivated})
    while (CInstance* instance = list->head)
      RemoveFromList(list, instance, true, true);
}
