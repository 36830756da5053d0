// The movement actions of an instance: the per-step friction and gravity, adding a
// motion vector, moving towards a point, snapping to a grid, moving to contact or out of
// collision, bouncing, and changing into another object. Directions are degrees,
// counter-clockwise, 0 pointing right, y growing downwards. Positions change only through
// CInstance::SetPosition. Main thread only.
#pragma once

#include <cstdint>

class CInstance;
class KXObjectBase;

// Per-step: friction slows the speed towards 0 (never past it); gravity adds a vector.
void Instance_ApplyFrictionGravity(CInstance* instance);

// hspeed += cos(direction) x speed, vspeed -= sin(direction) x speed, then direction and
// speed follow.
void Instance_AddMotion(CInstance* instance, float direction, float speed);

// The actions below report "current self is not an instance" and do nothing when self
// is not an instance. `all` probes against every instance, else against solid ones.
// Aims the motion at (x, y) with the given speed.
void Instance_MoveTowardsPoint(KXObjectBase* self, float x, float y, float speed);
// x and y snap to the nearest multiple of hsnap / vsnap (ties to even); a snap of 0 or
// less leaves that coordinate.
void Instance_MoveSnap(KXObjectBase* self, float hsnap, float vsnap);
// From a free position, unit steps along the direction while the next one is free.
// maxDistance <= 0 allows 1000 steps.
void Instance_MoveContact(KXObjectBase* self, float direction, float maxDistance, bool all);
// From a blocked position, unit steps along the direction until free.
void Instance_MoveOutside(KXObjectBase* self, float direction, float maxDistance, bool all);
// Reflects the motion off what blocks it: a 10-degree scan of both sides (advanced) or
// the horizontal and vertical components alone.
void Instance_MoveBounce(KXObjectBase* self, bool advanced, bool all);

// Direct-call forms of the built-ins for native game code.
// motion_set: direction reduced into [0, 360), then speed.
void Motion_SetDirect(KXObjectBase* self, float direction, float speed);
void Move_SnapDirect(KXObjectBase* self, float hsnap, float vsnap);
bool Place_FreeDirect(KXObjectBase* self, float x, float y);
