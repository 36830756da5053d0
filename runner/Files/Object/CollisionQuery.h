// Collision queries: the instances of a target (-3 all, an instance id, or an object
// with its descendants) that meet a point, ellipse, rectangle, line, or another
// instance placed at a trial position. Each returns the first instance found, or, given
// a result list, appends every one found (pointer values) and returns null. A query's
// state lives in its own frame, so a query started from a callback (a script run by
// a test) never disturbs the query around it. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "Code/RValue.h"

class CInstance;
class KXObjectBase;

// Receives the instances found, in the order met, as pointer values (kind 3, flags 0).
using CollisionResultList = std::vector<RValue>;

CInstance* Collision_Point(KXObjectBase* self, float x, float y, int32_t target, bool precise, bool notme,
                           CollisionResultList* list);
CInstance* Collision_Ellipse(KXObjectBase* self, float x1, float y1, float x2, float y2, int32_t target,
                             bool precise, bool notme, CollisionResultList* list);
// space: the caller's collision space; only candidates in it are found.
CInstance* Collision_Rectangle(KXObjectBase* self, float x1, float y1, float x2, float y2, int32_t space,
                               int32_t target, bool precise, bool notme, CollisionResultList* list);
CInstance* Collision_Line(KXObjectBase* self, float x1, float y1, float x2, float y2, int32_t space,
                          int32_t target, bool precise, bool notme, CollisionResultList* list);
// The instances whose precise shape holds the point.
CInstance* Instance_Position(float x, float y, int32_t space, int32_t target, CollisionResultList* list);

// Place tests: self as if it stood at (x, y), against instances of its own collision
// space other than itself. Self is back at its old position afterwards (box dirty).
CInstance* Instance_InstancePlace(KXObjectBase* self, float x, float y, int32_t target,
                                  CollisionResultList* list);
bool Instance_PlaceMeeting(KXObjectBase* self, int32_t target, float x, float y);
bool Instance_PlaceEmpty(KXObjectBase* self, float x, float y, int32_t target);
// Free of solid instances of every object.
bool Instance_PlaceFree(KXObjectBase* self, float x, float y);

// The instance a result-list value holds (null for anything else).
CInstance* CollisionResult_Instance(const RValue& value);
