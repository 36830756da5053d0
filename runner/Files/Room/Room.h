// The room record, first form: its size and its active and deactivated instance lists
// (intrusive, in creation order) with the operations that create, add, move and remove
// instances. A room never deletes an instance: it keeps it alive through the keep-alive
// container while listed, and removing one unlinks it everywhere for the collector.
#pragma once

#include <cstdint>

class CInstance;
class CPhysicsWorld;

// An intrusive list through CInstance::m_roomNext / m_roomPrevious.
struct RoomInstanceList {
  CInstance* head = nullptr;
  CInstance* tail = nullptr;
  int32_t count = 0;

  void Append(CInstance* instance);
  void Unlink(CInstance* instance);
  bool Contains(const CInstance* instance) const;
};

class CRoom {
public:
  CRoom() = default;
  // Releases every instance it still lists (Run_Room is cleared when it is this).
  ~CRoom();
  CRoom(const CRoom&) = delete;
  CRoom& operator=(const CRoom&) = delete;

  // A new instance of the object at (x, y) with the next instance id, at that depth,
  // entered into the room as AddInstance does.
  CInstance* CreateInstance(float x, float y, float depth, int32_t objectIndex);
  // Links an existing instance into the room: keep-alive container, active list, id
  // map, collision tracking and its bounding box.
  void AddInstance(CInstance* instance);
  // Takes an instance out of the room: off its layer (when asked or when freeing),
  // out of the id map and every per-room tie, out of its list; when freeing, out of
  // the keep-alive container too, so that the collector frees it once nothing holds it.
  void RemoveInstance(CInstance* instance, bool free, bool takeOffLayer);
  // Moves instances between the lists after activation changes: deactivated ones
  // that were activated go to the tail of the active list and rejoin their object's
  // lists; active ones that were deactivated go to the tail of the deactivated list
  // and leave them.
  void ApplyActivationChanges();
  // The end-of-step upkeep: every instance flagged destroyed is removed and freed
  // (active list first, then the deactivated one).
  void RemoveDestroyedInstances();
  // Removes and frees every instance of both lists.
  void FreeInstances();

  int32_t m_width = 640;
  int32_t m_height = 480;
  RoomInstanceList m_active;
  RoomInstanceList m_deactivated;
  CPhysicsWorld* m_physicsWorld = nullptr; // null: the room has no physics world

private:
  void RemoveFromList(RoomInstanceList* list, CInstance* instance, bool free, bool takeOffLayer);
};

// The current room; null before the first room (queries then find nothing).
extern CRoom* Run_Room;

// The runner's instance counter: the last instance id handed out. The next id is
// one more; the first is 100000.
extern int32_t g_InstanceCounter;
int32_t Room_NextInstanceId();
