// What the object layer sees of the current room: its two instance lists, which the
// collision queries, the collision trees' rebuild and instance iteration walk. The room
// record is a RoomInstances, and making a room current (Room_SetCurrent) points
// g_RoomInstances at it, so code below the rooms never needs the room itself.
#pragma once

#include <cstdint>

class CInstance;

// An intrusive list through CInstance::m_roomNext / m_roomPrevious.
struct RoomInstanceList {
  CInstance* head = nullptr;
  CInstance* tail = nullptr;
  int32_t count = 0;

  void Append(CInstance* instance);
  void Prepend(CInstance* instance);
  void Unlink(CInstance* instance);
  bool Contains(const CInstance* instance) const;
};

struct RoomInstances {
  RoomInstanceList m_active;
  RoomInstanceList m_deactivated;
};

// The current room's lists; null while no room is current (queries then find nothing).
extern RoomInstances* g_RoomInstances;
