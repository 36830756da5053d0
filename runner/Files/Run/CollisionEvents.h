// The collision event pass of the step: instances in the collision-event list (moved,
// reshaped, touching last pass, or animated and precise) search their space's tree for
// partners whose objects have a collision event for each other; each pair is recorded
// once, then tested and dispatched after the trees are no longer walked, so events may
// freely move, create and destroy instances. Main thread only.
#pragma once

#include <cstdint>

class CInstance;

struct CollisionPair {
  CInstance* searching;
  CInstance* candidate;
};

void Collision_ProcessEvents();
// The tree-search callback: records {searching, candidate} when their objects have a
// collision event for each other. Always goes on.
bool Collision_PairCallback(CInstance* candidate, void* searching);
// Tests one pair and, when they touch, performs both instances' collision events.
void Collision_DispatchPair(const CollisionPair& pair);

// Passes run so far (the stamp instances record in the pass they searched).
int32_t Collision_PassNumber();
// The pair array's capacity (0 before the first pair).
int32_t Collision_PairCapacity();
// Installs the pass in the step's collisions group.
void CollisionEvents_InstallHook();
// Frees the pair array and starts the pass numbers again at 0.
void CollisionEvents_ResetState();
