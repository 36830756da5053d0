// The collision and geometry built-ins and the operations the motion built-ins share
// with them: the object-argument dispatch (numbers, object and instance references,
// tilemap references, arrays of them), moving hits into a script's ds list (nearest
// first when ordered) and the pure geometry tests. Main thread only.
#pragma once

#include <cstdint>

#include "Object/CollisionQuery.h"

class CDS_List;
class KXObjectBase;

// Registers the family (called from Function_Game_Init).
void Function_Collision_Register();

// The reference payload (type << 32 | index, always positive) of the first instance or
// tilemap that self, placed at (x, y), would meet for the object argument; -1 when none.
int64_t Place_TestHandle(KXObjectBase* self, float x, float y, const RValue& handle);

// Appends the scratch hits to the destination list after what it holds: instances as
// their handles, tilemap references as they are. Ordered: nearest to (x, y) first
// (instances by position, tilemaps by their element's position, else distance 0).
void Collision_AppendResults(const CollisionResultList& scratch, CDS_List* destination, float x, float y,
                             bool ordered);

// Geometry.
bool Point_InTriangle(double px, double py, double x1, double y1, double x2, double y2, double x3, double y3);
// The [min, max] of the points' projections on the axis.
void Polygon_Project(const float* points, int32_t count, const float* axis, float* outMin, float* outMax);
// The gap between the two instances' bounding boxes (0 when they overlap).
float Instance_BBoxDistance(CInstance* a, CInstance* b);
