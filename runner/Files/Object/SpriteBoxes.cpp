// Marks stale the bounding boxes of the current room's instances that collide with a
// changed sprite. Both instance lists are walked in order, the deactivated one too,
// so an instance activated later does not keep an old box.
#include "Object/SpriteBoxes.h"

#include "Object/Instance.h"
#include "Object/RoomInstances.h"

namespace {

void InvalidateList(const RoomInstanceList& list, int32_t sprite) {
  for (CInstance* instance = list.head; instance;) {
    CInstance* next = instance->m_roomNext; // relinking touches only the collision lists
    int32_t collisionSprite = instance->m_maskIndex >= 0 ? instance->m_maskIndex : instance->m_spriteIndex;
    if (collisionSprite == sprite) {
      instance->m_instanceFlags |= INSTANCE_BBOX_DIRTY;
      instance->LinkToCollisionLists();
    }
    instance = next;
  }
}

} // namespace

void Instance_InvalidateSpriteBBoxes(int32_t sprite) {
  if (!g_RoomInstances) return;
  InvalidateList(g_RoomInstances->m_active, sprite);
  InvalidateList(g_RoomInstances->m_deactivated, sprite);
}
