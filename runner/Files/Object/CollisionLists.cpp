// Linking instances into the moved and collision-event lists.
#include "Object/CollisionLists.h"

#include "Object/ObjectResource.h"

InstanceLinkList g_MovedList;
InstanceLinkList g_CollisionEventList;
bool g_CollisionAllInstances = false;

void CInstance::LinkToCollisionLists() {
  if (!m_object) return;
  if (!(m_object->m_flags & OBJECT_COLLISION_RELEVANT) && !(m_instanceFlags & INSTANCE_SOLID)) return;
  InstanceLinkList_Attach(&g_MovedList, this, &CInstance::m_movedLink);
  LinkToCollisionEventList();
}

void CInstance::LinkToCollisionEventList() {
  if (m_object && (m_object->m_flags & OBJECT_COLLISION_EVENTS))
    InstanceLinkList_Attach(&g_CollisionEventList, this, &CInstance::m_collisionEventLink);
}

void CInstance::RemoveFromCollision() {
  m_instanceFlags &= ~uint32_t(INSTANCE_IN_COLLISION_TREE);
  InstanceLinkList_Detach(this, &CInstance::m_movedLink);
  InstanceLinkList_Detach(this, &CInstance::m_collisionEventLink);
}

void CInstance::UpdateTreeEntry(const BBox& /*oldBox*/) {}

void CInstance::UpdateBoundingBox() {
  ComputeBoundingBox(true);
  LinkToCollisionEventList();
}
