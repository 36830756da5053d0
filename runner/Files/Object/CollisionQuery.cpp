// Collision queries over the room's instances: a direct scan of the target's
// candidates, or a search of one collision space's tree. Every query carries its
// target, result list and first hit in a CollisionQueryState on its own stack frame
// and hands it to the tree walk as the callback context, so queries nest safely.
#include "Object/CollisionQuery.h"

#include <algorithm>

#include "Code/Exception.h"
#include "Debug/Console.h"
#include "Networking/Rollback.h"
#include "Object/Collision.h"
#include "Object/CollisionTree.h"
#include "Object/Instance.h"
#include "Object/ObjectResource.h"
#include "Object/RoomInstances.h"

namespace {

enum class QueryShape { Point, Ellipse, Rectangle, Line, Place };

struct CollisionQueryState {
  CInstance* self = nullptr;
  int32_t target = -3;
  bool notme = false;
  bool precise = false;
  int32_t space = -1; // -1: every collision space
  bool solidOnly = false;
  bool refreshBoxes = true; // for the place test of self against a candidate
  QueryShape shape = QueryShape::Point;
  float x1 = 0.0f, y1 = 0.0f, x2 = 0.0f, y2 = 0.0f;
  const char* negativeTargetNote = nullptr; // written when a negative target other than -3 is searched
  CollisionResultList* list = nullptr;
  CInstance* found = nullptr;
};

bool ShapeTest(CollisionQueryState& q, CInstance* candidate) {
  switch (q.shape) {
  case QueryShape::Point:
    return candidate->CollisionPoint(q.x1, q.y1, q.precise);
  case QueryShape::Ellipse:
    return candidate->CollisionEllipse(q.x1, q.y1, q.x2, q.y2, q.precise);
  case QueryShape::Rectangle:
    return candidate->CollisionRectangle(q.x1, q.y1, q.x2, q.y2, q.precise);
  case QueryShape::Line:
    return candidate->CollisionLine(q.x1, q.y1, q.x2, q.y2, q.precise);
  case QueryShape::Place:
    return candidate->CollisionInstance(q.self, q.refreshBoxes);
  }
  return false;
}

// Applies every filter but the target's and the test; true when the query is done
// (first hit found without a list).
bool Offer(CollisionQueryState& q, CInstance* candidate) {
  if (q.notme && q.self && candidate->m_id == q.self->m_id) return false;
  if (candidate->m_kind != OBJECT_KIND_INSTANCE || (candidate->m_instanceFlags & INSTANCE_NOT_ACTIVE))
    return false;
  if (q.space >= 0 && candidate->GetCollisionSpace() != q.space) return false;
  if (q.solidOnly && !(candidate->m_instanceFlags & INSTANCE_SOLID)) return false;
  if (!ShapeTest(q, candidate)) return false;
  if (q.list) {
    RValue value;
    value.ptr = candidate;
    value.flags = 0;
    value.kind = VALUE_PTR;
    q.list->push_back(value);
    return false;
  }
  q.found = candidate;
  return true;
}

CInstance* Result(const CollisionQueryState& q) { return q.list ? nullptr : q.found; }

CInstance* Scan(CollisionQueryState& q) {
  RoomInstances* room = g_RoomInstances;
  if (!room) return nullptr;
  if (q.target == -3) {
    for (CInstance* candidate = room->m_active.head; candidate; candidate = candidate->m_roomNext)
      if (Offer(q, candidate)) break;
  } else if (q.target > 99999) {
    if (q.notme && q.self && q.self->m_id == q.target) return nullptr;
    if (CInstance* candidate = Instance_FindById(q.target)) Offer(q, candidate);
  } else if (CObject* object = Object_Find(q.target)) {
    for (auto* node = object->m_allInstances.First(); node; node = node->next)
      if (node->value && Offer(q, node->value)) break;
  }
  return Result(q);
}

bool MatchesTarget(const CollisionQueryState& q, const CInstance* candidate) {
  if (q.target == -3) return true;
  if (q.target > 99999) return candidate->m_id == q.target;
  if (q.target >= 0)
    return candidate->m_objectIndex == q.target ||
           (candidate->m_object && candidate->m_object->IsDescendantOf(q.target));
  if (q.negativeTargetNote) DebugConsole->Output("%s", q.negativeTargetNote);
  return false;
}

bool TreeVisit(CInstance* candidate, void* context) {
  CollisionQueryState& q = *static_cast<CollisionQueryState*>(context);
  if (!MatchesTarget(q, candidate)) return true;
  return !Offer(q, candidate);
}

void SearchRect(CollisionQueryState& q, int32_t space, const BBox& box) {
  float min[2] = {std::min(box.left, box.right), std::min(box.top, box.bottom)};
  float max[2] = {std::max(box.left, box.right), std::max(box.top, box.bottom)};
  CollisionTree_Get(space)->Search(min, max, TreeVisit, &q);
}

bool ValidSpace(int32_t space) { return space >= 0 && space <= 2; }

// Self as an instance, or the error report of the place tests.
CInstance* PlaceSelf(KXObjectBase* self) {
  return Object_RequireInstance(self, "current self is not an instance");
}

// The direct place path: self stands at (x, y) for a scan.
CInstance* PlaceScan(CollisionQueryState& q, float x, float y) {
  CInstance* self = q.self;
  float oldX = self->m_x, oldY = self->m_y;
  self->SetPosition(x, y);
  q.refreshBoxes = true;
  Scan(q);
  self->SetPosition(oldX, oldY);
  return Result(q);
}

// The tree path of place_empty and place_free: self's box at (x, y) searched.
CInstance* PlaceSearchMoved(CollisionQueryState& q, float x, float y) {
  CInstance* self = q.self;
  Collision_FlushMoved();
  float oldX = self->m_x, oldY = self->m_y;
  self->SetPosition(x, y);
  self->RefreshCollisionBounds(true);
  q.refreshBoxes = false;
  SearchRect(q, q.space, self->m_bbox);
  self->SetPosition(oldX, oldY);
  return Result(q);
}

CollisionQueryState PlaceQuery(CInstance* self, int32_t target, CollisionResultList* list) {
  CollisionQueryState q;
  q.self = self;
  q.target = target;
  q.notme = true;
  q.space = self->GetCollisionSpace();
  q.shape = QueryShape::Place;
  q.list = list;
  q.negativeTargetNote = "Not sure if this should happen";
  return q;
}

CollisionQueryState ShapeQuery(KXObjectBase* self, QueryShape shape, float x1, float y1, float x2, float y2,
                               int32_t target, bool precise, bool notme, CollisionResultList* list) {
  CollisionQueryState q;
  q.self = Object_AsInstance(self);
  q.target = target;
  q.notme = notme;
  q.precise = precise;
  q.shape = shape;
  q.x1 = x1;
  q.y1 = y1;
  q.x2 = x2;
  q.y2 = y2;
  q.list = list;
  return q;
}

} // namespace

CInstance* CollisionResult_Instance(const RValue& value) {
  return value.Kind() == VALUE_PTR ? Object_AsInstance(static_cast<KXObjectBase*>(value.ptr)) : nullptr;
}

CInstance* Collision_Point(KXObjectBase* self, float x, float y, int32_t target, bool precise, bool notme,
                           CollisionResultList* list) {
  CollisionQueryState q = ShapeQuery(self, QueryShape::Point, x, y, x, y, target, precise, notme, list);
  return Scan(q);
}

CInstance* Collision_Ellipse(KXObjectBase* self, float x1, float y1, float x2, float y2, int32_t target,
                             bool precise, bool notme, CollisionResultList* list) {
  CollisionQueryState q = ShapeQuery(self, QueryShape::Ellipse, x1, y1, x2, y2, target, precise, notme, list);
  return Scan(q);
}

CInstance* Instance_Position(float x, float y, int32_t space, int32_t target, CollisionResultList* list) {
  CollisionQueryState q = ShapeQuery(nullptr, QueryShape::Point, x, y, x, y, target, true, false, list);
  q.space = space;
  return Scan(q);
}

CInstance* Collision_Rectangle(KXObjectBase* self, float x1, float y1, float x2, float y2, int32_t space,
                               int32_t target, bool precise, bool notme, CollisionResultList* list) {
  if (!g_RoomInstances) return nullptr;
  CollisionQueryState q =
      ShapeQuery(self, QueryShape::Rectangle, x1, y1, x2, y2, target, precise, notme, list);
  q.space = space;
  q.negativeTargetNote = "not sure if this should happen";
  int32_t how = Collision_PrepareObjectTree(target, nullptr);
  if (how == -1) return nullptr;
  if (how == 2 || !ValidSpace(space)) return Scan(q);
  Collision_FlushMoved();
  SearchRect(q, space, BBox{x1, y1, x2, y2});
  return Result(q);
}

CInstance* Collision_Line(KXObjectBase* self, float x1, float y1, float x2, float y2, int32_t space,
                          int32_t target, bool precise, bool notme, CollisionResultList* list) {
  if (!g_RoomInstances) return nullptr;
  CollisionQueryState q = ShapeQuery(self, QueryShape::Line, x1, y1, x2, y2, target, precise, notme, list);
  q.space = space;
  q.negativeTargetNote = "not sure if this should happen";
  int32_t how = Collision_PrepareObjectTree(target, nullptr);
  if (how == -1) return nullptr;
  if (how == 2 || !ValidSpace(space)) return Scan(q);
  Collision_FlushMoved();
  // The walk runs from the end with the smaller x towards the other.
  RTreeLine line = x1 <= x2 ? RTreeLine{x1, y1, x2 - x1, y2 - y1} : RTreeLine{x2, y2, x1 - x2, y1 - y2};
  int32_t counter = 0;
  CollisionTree_Get(space)->SearchLine(line, &counter, TreeVisit, &q);
  return Result(q);
}

CInstance* Instance_InstancePlace(KXObjectBase* selfObject, float x, float y, int32_t target,
                                  CollisionResultList* list) {
  if (!g_RoomInstances) return nullptr;
  CInstance* self = PlaceSelf(selfObject);
  if (!self) return nullptr;
  CollisionQueryState q = PlaceQuery(self, target, list);
  int32_t how = Collision_PrepareObjectTree(target, nullptr);
  if (how == -1) return nullptr;
  if (how == 2) return PlaceScan(q, x, y);
  Collision_FlushMoved();
  self->RefreshCollisionBounds(true);
  BBox savedBox = self->m_bbox;
  float oldX = self->m_x, oldY = self->m_y;
  self->SetPosition(x, y);
  self->ComputeBoundingBox(false);
  q.refreshBoxes = false;
  SearchRect(q, q.space, self->m_bbox);
  self->SetPosition(oldX, oldY);
  self->m_bbox = savedBox;
  return Result(q);
}

bool Instance_PlaceMeeting(KXObjectBase* self, int32_t target, float x, float y) {
  return Instance_InstancePlace(self, x, y, target, nullptr) != nullptr;
}

bool Instance_PlaceEmpty(KXObjectBase* selfObject, float x, float y, int32_t target) {
  if (!g_RoomInstances) return true;
  CInstance* self = PlaceSelf(selfObject);
  if (!self) return true;
  CollisionQueryState q = PlaceQuery(self, target, nullptr);
  int32_t how = Collision_PrepareObjectTree(target, nullptr);
  if (how == -1) return true;
  if (how == 2) return PlaceScan(q, x, y) == nullptr;
  return PlaceSearchMoved(q, x, y) == nullptr;
}

bool Instance_PlaceFree(KXObjectBase* selfObject, float x, float y) {
  if (!g_RoomInstances) return true;
  CInstance* self = PlaceSelf(selfObject);
  if (!self) return true;
  CollisionQueryState q = PlaceQuery(self, -3, nullptr);
  q.solidOnly = true;
  // Managed instances stay out of the trees during a rollback game.
  if (g_RollbackActive) return PlaceScan(q, x, y) == nullptr;
  return PlaceSearchMoved(q, x, y) == nullptr;
}
