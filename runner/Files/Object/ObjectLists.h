// Per-event object lists: for each event type and subtype, the indices (increasing)
// of the objects whose event table, inherited entries included, has that handler, so
// the frame loop walks only objects that have an event. Built at every game start;
// they do not follow later changes of event tables. Also the set of object pairs
// linked by a collision handler. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

constexpr int32_t kObjectListTypes = 15;
constexpr int32_t kObjectListSubtypes = 256;

// Builds every list, then the collision flags and pairs. needPairs forces the pairs
// (the game header's usage mask asks for them); they are also made when any object is
// rollback-managed or has physics.
void ObjectLists_Init(bool needPairs = false);
void ObjectLists_Free();

// The objects with a handler for (type, subtype); an empty list outside the table.
int32_t ObjectLists_Count(int32_t type, int32_t subtype);
const int32_t* ObjectLists_Get(int32_t type, int32_t subtype);

// Keys (max(a, b) << 32) | min(a, b) of object pairs linked by a collision handler.
const std::vector<uint64_t>& ObjectLists_CollisionPairs();
