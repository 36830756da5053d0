// The room's instance lists: intrusive, through the instances' own room links, so an
// instance is in at most one list at a time.
#include "Object/RoomInstances.h"

#include <cassert>

#include "Object/Instance.h"

RoomInstances* g_RoomInstances = nullptr;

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

void RoomInstanceList::Prepend(CInstance* instance) {
  assert(!Contains(instance));
  instance->m_roomPrevious = nullptr;
  instance->m_roomNext = head;
  if (head)
    head->m_roomPrevious = instance;
  else
    tail = instance;
  head = instance;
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
