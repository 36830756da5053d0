// Linking instances into the moved and collision-event lists, and keeping an
// instance's collision-tree entry (flag 0x8000) in step with its bounding box.
#include "Object/CollisionLists.h"

#include <algorithm>

#include "Networking/Rollback.h"
#include "Object/CollisionTree.h"
#include "Object/ObjectResource.h"

InstanceLinkList g_MovedList;
InstanceLinkList g_CollisionEventList;
bool g_CollisionAllInstances = false;

namespace {

RTreeRect NormalisedBox(const BBox& box) {
  return RTreeRect{std::min(box.left, box.right), std::min(box.top, box.bottom),
                   std::max(box.left, box.right), std::max(box.top, box.bottom)};
}

} // namespace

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
  if (m_instanceFlags & INSTANCE_IN_COLLISION_TREE) CollisionTree_RemoveInstance(this, NormalisedBox(m_bbox));
  m_instanceFlags &= ~uint32_t(INSTANCE_IN_COLLISION_TREE);
  InstanceLinkList_Detach(this, &CInstance::m_movedLink);
  InstanceLinkList_Detach(this, &CInstance::m_collisionEventLink);
}

void CInstance::UpdateTreeEntry(const BBox& oldBox) {
  uint32_t flags = m_instanceFlags;
  if (!(flags & INSTANCE_IN_COLLISION_TREE) && (flags & INSTANCE_NOT_ACTIVE)) return;
  if (!m_object) return;
  RTree* tree = CollisionTree_Get(GetCollisionSpace());
  if (tree->Busy()) {
    // A search is walking the tree: the entry follows at the next flush.
    InstanceLinkList_Attach(&g_MovedList, this, &CInstance::m_movedLink);
    return;
  }
  if (!(m_object->m_flags & OBJECT_COLLISION_CHECKED)) return;
  if (!g_CollisionAllInstances && !(m_object->m_flags & OBJECT_COLLISION_RELEVANT) &&
      !(flags & INSTANCE_SOLID))
    return;
  if ((flags & INSTANCE_MANAGED) && g_RollbackActive) return;
  if (flags & INSTANCE_IN_COLLISION_TREE) CollisionTree_RemoveInstance(this, NormalisedBox(oldBox));
  RTreeRect r = NormalisedBox(m_bbox);
  float min[2] = {r.minX, r.minY}, max[2] = {r.maxX, r.maxY};
  tree->InsertBox(min, max, this);
  m_instanceFlags |= INSTANCE_IN_COLLISION_TREE;
}

void CInstance::UpdateBoundingBox() {
  ComputeBoundingBox(true);
  LinkToCollisionEventList();
}
