// The collision and geometry built-ins. Every shape and placement query passes its
// object argument through one dispatch that runs the query's instance test or tilemap
// test per value; the single forms stop at the first hit, the _list forms gather every
// hit in a scratch list and move it into the script's ds list. Results are instance
// handles (noone = handle -4) or the tilemap reference that was hit.
#include "Function/Function_Collision.h"

#include <cmath>
#include <cstdlib>
#include <vector>

#include "Base/RunnerOptions.h"
#include "Code/Arguments.h"
#include "Code/Array.h"
#include "Code/Builtins.h"
#include "Code/Conversions.h"
#include "Code/Exception.h"
#include "Code/Targets.h"
#include "DataStructures/DsList.h"
#include "Function/Function_Init.h"
#include "Object/CollisionTree.h"
#include "Object/Instance.h"
#include "Object/InstanceIterator.h"
#include "Object/InstanceMotion.h"
#include "Room/EventDispatch.h"
#include "Room/Room.h"
#include "Room/TilemapCollision.h"
#include "Run/InstanceControl.h"
#include "Run/InstanceCreate.h"

namespace {

bool IsTilemapRef(const RValue& value) {
  return value.Kind() == VALUE_REF && Value_RefType(&value) == REFTYPE_TILEMAP;
}

// Runs a query's tests for its object argument. instanceTest(target, list) gives the
// first instance hit (null with a list, which receives every hit); tilemapTest(ref,
// list) answers a tilemap reference. Without a list the first hit ends the query and
// goes to *hit (the instance's handle, or the tilemap value given); *hit stays noone
// when nothing is met. name labels the error for a reference of another type.
template <typename I, typename T>
bool Dispatch(const RValue& handle, const char* name, CollisionResultList* list, RValue* hit, I instanceTest,
              T tilemapTest) {
  if (hit) *hit = Value_InstanceHandle(kTargetNoone);
  bool any = false;
  auto instance = [&](int32_t target) {
    CInstance* found = instanceTest(target, list);
    if (found && hit) *hit = Value_InstanceHandle(found->m_id);
    any |= found != nullptr;
    return found != nullptr;
  };
  auto tilemap = [&](const RValue& ref) {
    bool found = tilemapTest(ref, list);
    if (found && hit && !list) *hit = ref;
    any |= found;
    return found;
  };
  switch (handle.Kind()) {
  case VALUE_ARRAY:
    // Elements are read in place: nothing a test runs can change the caller's array.
    for (int32_t k = 0; handle.arr && k < handle.arr->length; ++k) {
      const RValue& element = handle.arr->items[k];
      bool found = IsTilemapRef(element) ? tilemap(element) : instance(Value_GetInt32(&element));
      if (found && !list) break;
    }
    break;
  case VALUE_REF: {
    int32_t type = Value_RefType(&handle);
    if (type == REFTYPE_TILEMAP) {
      tilemap(handle);
      break;
    }
    if (type != REFTYPE_OBJECT && type != REFTYPE_INSTANCE)
      Error_Report("%s being called with handle that isn't a tilemap, instance or object %d\n", name, type);
    instance(Value_RefIndex(&handle));
    break;
  }
  default:
    instance(Value_GetInt32(&handle));
    break;
  }
  return any;
}

// Notme only means something for an instance.
bool NotMe(KXObjectBase* self, bool notme) { return notme && Object_AsInstance(self) != nullptr; }

// The list forms: the hits of run(scratch) moved into the script's list; the result is
// their number. A list index naming no list reports and leaves the result alone.
template <typename F>
void ListQuery(const BuiltinCall& call, int32_t listIndex, bool ordered, float x, float y, F run) {
  CDS_List* destination = DsList_Get(listIndex);
  if (!destination) return;
  CollisionResultList scratch;
  run(&scratch);
  Collision_AppendResults(scratch, destination, x, y, ordered);
  Value_AssignReal(call.result, double(scratch.size()));
}

// ---------------------------------------------------------------------------
// The shape queries: one body per shape, the single and list forms differing by the
// list and the error label.

struct QueryOptions {
  KXObjectBase* self;
  bool prec;
  bool notme;
};

void PointQuery(const QueryOptions& o, float x, float y, const RValue& obj, const char* name,
                CollisionResultList* list, RValue* hit) {
  Dispatch(
      obj, name, list, hit,
      [&](int32_t t, CollisionResultList* l) { return Collision_Point(o.self, x, y, t, o.prec, o.notme, l); },
      [&](const RValue& m, CollisionResultList* l) { return Tilemap_PointPlace(x, y, m, l); });
}

// The rectangle and line queries: the instance test searches self's collision space.
template <auto InstanceTest, auto TilemapTest>
void SpaceQuery(const QueryOptions& o, float x1, float y1, float x2, float y2, const RValue& obj,
                const char* name, CollisionResultList* list, RValue* hit) {
  int32_t space = Instance_GetCollisionSpace(o.self);
  Dispatch(
      obj, name, list, hit,
      [&](int32_t t, CollisionResultList* l) {
        return InstanceTest(o.self, x1, y1, x2, y2, space, t, o.prec, o.notme, l);
      },
      [&](const RValue& m, CollisionResultList* l) { return TilemapTest(x1, y1, x2, y2, m, l, o.prec); });
}
constexpr auto RectangleQuery = SpaceQuery<Collision_Rectangle, Tilemap_CollisionRect>;
constexpr auto LineQuery = SpaceQuery<Collision_Line, Tilemap_CollisionLine>;

// Collision_EllipseFirst / Collision_EllipseList: every space is searched.
void EllipseQuery(const QueryOptions& o, float x1, float y1, float x2, float y2, const RValue& obj,
                  CollisionResultList* list, RValue* hit) {
  Dispatch(
      obj, "Collision test", list, hit,
      [&](int32_t t, CollisionResultList* l) {
        return Collision_Ellipse(o.self, x1, y1, x2, y2, t, o.prec, o.notme, l);
      },
      [&](const RValue& m, CollisionResultList* l) {
        return Tilemap_CollisionEllipse(x1, y1, x2, y2, m, l, o.prec);
      });
}

void InstancePlaceQuery(KXObjectBase* self, float x, float y, const RValue& obj, const char* name,
                        CollisionResultList* list, RValue* hit) {
  Dispatch(
      obj, name, list, hit,
      [&](int32_t t, CollisionResultList* l) { return Instance_InstancePlace(self, x, y, t, l); },
      [&](const RValue& m, CollisionResultList* l) {
        CInstance* instance = Object_AsInstance(self);
        return instance && Tilemap_InstancePlace(instance, x, y, m, l, true);
      });
}

void InstancePositionQuery(KXObjectBase* self, float x, float y, const RValue& obj, const char* name,
                           CollisionResultList* list, RValue* hit) {
  int32_t space = Instance_GetCollisionSpace(self);
  Dispatch(
      obj, name, list, hit,
      [&](int32_t t, CollisionResultList* l) { return Instance_Position(x, y, space, t, l); },
      [&](const RValue& m, CollisionResultList* l) { return Tilemap_PointPlace(x, y, m, l); });
}

QueryOptions Options(const BuiltinCall& call, bool prec, bool notme) {
  return QueryOptions{call.self, prec, NotMe(call.self, notme)};
}

RValue CollisionPoint(const BuiltinCall& call, float x, float y, const RValue& obj, bool prec, bool notme) {
  RValue hit;
  PointQuery(Options(call, prec, notme), x, y, obj, "collision_point", nullptr, &hit);
  return hit;
}
void CollisionPointList(const BuiltinCall& call, float x, float y, const RValue& obj, bool prec, bool notme,
                        int32_t list, bool ordered) {
  ListQuery(call, list, ordered, x, y, [&](CollisionResultList* l) {
    PointQuery(Options(call, prec, notme), x, y, obj, "collision_point_list", l, nullptr);
  });
}

RValue CollisionRectangle(const BuiltinCall& call, float x1, float y1, float x2, float y2, const RValue& obj,
                          bool prec, bool notme) {
  RValue hit;
  RectangleQuery(Options(call, prec, notme), x1, y1, x2, y2, obj, "collision_rectangle", nullptr, &hit);
  return hit;
}
void CollisionRectangleList(const BuiltinCall& call, float x1, float y1, float x2, float y2,
                            const RValue& obj, bool prec, bool notme, int32_t list, bool ordered) {
  ListQuery(call, list, ordered, (x1 + x2) / 2.0f, (y1 + y2) / 2.0f, [&](CollisionResultList* l) {
    RectangleQuery(Options(call, prec, notme), x1, y1, x2, y2, obj, "collision_rectangle_list", l, nullptr);
  });
}

RValue CollisionCircle(const BuiltinCall& call, float x, float y, float r, const RValue& obj, bool prec,
                       bool notme) {
  RValue hit;
  EllipseQuery(Options(call, prec, notme), x - r, y - r, x + r, y + r, obj, nullptr, &hit);
  return hit;
}
void CollisionCircleList(const BuiltinCall& call, float x, float y, float r, const RValue& obj, bool prec,
                         bool notme, int32_t list, bool ordered) {
  ListQuery(call, list, ordered, x, y, [&](CollisionResultList* l) {
    EllipseQuery(Options(call, prec, notme), x - r, y - r, x + r, y + r, obj, l, nullptr);
  });
}

RValue CollisionEllipse(const BuiltinCall& call, float x1, float y1, float x2, float y2, const RValue& obj,
                        bool prec, bool notme) {
  RValue hit;
  EllipseQuery(Options(call, prec, notme), x1, y1, x2, y2, obj, nullptr, &hit);
  return hit;
}
void CollisionEllipseList(const BuiltinCall& call, float x1, float y1, float x2, float y2, const RValue& obj,
                          bool prec, bool notme, int32_t list, bool ordered) {
  ListQuery(call, list, ordered, (x1 + x2) / 2.0f, (y1 + y2) / 2.0f, [&](CollisionResultList* l) {
    EllipseQuery(Options(call, prec, notme), x1, y1, x2, y2, obj, l, nullptr);
  });
}

RValue CollisionLine(const BuiltinCall& call, float x1, float y1, float x2, float y2, const RValue& obj,
                     bool prec, bool notme) {
  RValue hit;
  LineQuery(Options(call, prec, notme), x1, y1, x2, y2, obj, "collision_line", nullptr, &hit);
  return hit;
}
void CollisionLineList(const BuiltinCall& call, float x1, float y1, float x2, float y2, const RValue& obj,
                       bool prec, bool notme, int32_t list, bool ordered) {
  ListQuery(call, list, ordered, x1, y1, [&](CollisionResultList* l) {
    LineQuery(Options(call, prec, notme), x1, y1, x2, y2, obj, "collision_line_list", l, nullptr);
  });
}

// ---------------------------------------------------------------------------
// Placement queries.

RValue InstancePlace(const BuiltinCall& call, float x, float y, const RValue& obj) {
  int64_t payload = Place_TestHandle(call.self, x, y, obj);
  if (payload < 0) return Value_InstanceHandle(kTargetNoone);
  RValue value;
  value.kind = VALUE_REF;
  value.v64 = payload;
  return value;
}
void InstancePlaceList(const BuiltinCall& call, float x, float y, const RValue& obj, int32_t list,
                       bool ordered) {
  ListQuery(call, list, ordered, x, y, [&](CollisionResultList* l) {
    InstancePlaceQuery(call.self, x, y, obj, "instance_place_list", l, nullptr);
  });
}

RValue InstancePosition(const BuiltinCall& call, float x, float y, const RValue& obj) {
  RValue hit;
  InstancePositionQuery(call.self, x, y, obj, "instance_position", nullptr, &hit);
  return hit;
}
void InstancePositionList(const BuiltinCall& call, float x, float y, const RValue& obj, int32_t list,
                          bool ordered) {
  ListQuery(call, list, ordered, x, y, [&](CollisionResultList* l) {
    InstancePositionQuery(call.self, x, y, obj, "instance_position_list", l, nullptr);
  });
}

int32_t PlaceFree(const BuiltinCall& call, float x, float y) { return Instance_PlaceFree(call.self, x, y); }

void PlaceEmpty(const BuiltinCall& call) {
  float x = Arg_GetFloat(call.args, 0), y = Arg_GetFloat(call.args, 1);
  bool empty = call.argc == 3 ? Place_TestHandle(call.self, x, y, call.args[2]) < 0
                              : Instance_PlaceEmpty(call.self, x, y, kTargetAll);
  Value_AssignReal(call.result, empty ? 1.0 : 0.0);
}

// -1 and -2 name self and other by id (the place and position tests search by target,
// where -1 and -2 name nothing).
int32_t ResolveSelfOther(const BuiltinCall& call, int32_t target) {
  if (target == kTargetSelf)
    if (CInstance* self = Object_AsInstance(call.self)) return self->m_id;
  if (target == kTargetOther)
    if (CInstance* other = Object_AsInstance(call.other)) return other->m_id;
  return target;
}

int32_t PlaceMeeting(const BuiltinCall& call, float x, float y, RValue* obj) {
  if (obj->Kind() == VALUE_REAL) {
    int32_t target = ResolveSelfOther(call, Value_GetInt32(obj));
    Value_AssignReal(obj, double(target));
  }
  return Place_TestHandle(call.self, x, y, *obj) >= 0;
}

int32_t PositionEmpty(const BuiltinCall& call, float x, float y) {
  return Instance_Position(x, y, Instance_GetCollisionSpace(call.self), kTargetAll, nullptr) == nullptr;
}

int32_t PositionMeeting(const BuiltinCall& call, float x, float y, const RValue& obj) {
  return Dispatch(
      obj, "position_meeting", nullptr, nullptr,
      [&](int32_t t, CollisionResultList*) {
        return Collision_Point(call.self, x, y, ResolveSelfOther(call, t), true, false, nullptr);
      },
      [&](const RValue& m, CollisionResultList*) { return Tilemap_PointPlace(x, y, m, nullptr); });
}

// Position_Destroy: the next instance is taken before the current one's events run.
void PositionDestroy(float x, float y) {
  if (!Run_Room) return;
  for (CInstance* instance = Run_Room->m_active.head; instance;) {
    CInstance* next = instance->m_roomNext;
    if (!(instance->m_instanceFlags & INSTANCE_NOT_LIVE) && instance->CollisionPoint(x, y, true))
      Instance_DestroyWithEvents(instance);
    instance = next;
  }
}

void PositionChange(float x, float y, int32_t objectIndex, bool performEvents) {
  if (!g_RunnerOptions.deprecatedFunctionsAllowed) {
    Error_Report("Calling position_change when it is marked as deprecated");
    return;
  }
  Instance_PositionChange(x, y, objectIndex, performEvents);
}

// ---------------------------------------------------------------------------
// Distances.

double AxisGap(double v, float lo, float hi) {
  if (v < lo) return v - lo;
  if (v > hi) return v - hi;
  return 0.0;
}

void DistanceToPoint(const BuiltinCall& call, double x, double y) {
  CInstance* self =
      Object_RequireInstance(call.self, "distance_to_point() can only be called from an instance\n");
  if (!self) return;
  const BBox& b = self->GetBoundingBox();
  double dx = AxisGap(x, b.left, b.right), dy = AxisGap(y, b.top, b.bottom);
  Value_AssignReal(call.result, std::sqrt(dx * dx + dy * dy));
}

void DistanceToObject(const BuiltinCall& call, int32_t target) {
  // Without an instance there is no box to measure from.
  CInstance* self =
      Object_RequireInstance(call.self, "distance_to_object() can only be called from an instance\n");
  if (!self) return;
  float best = 1000000.0f;
  CInstanceIterator it;
  it.Init(target, call.self, call.other, false);
  for (KXObjectBase* candidate; (candidate = it.Current()) != nullptr; it.Next()) {
    CInstance* other = Object_AsInstance(candidate);
    if (!other || other == self || (other->m_instanceFlags & INSTANCE_NOT_ACTIVE)) continue;
    best = std::min(best, Instance_BBoxDistance(self, other));
  }
  Value_AssignReal(call.result, double(best));
}

// ---------------------------------------------------------------------------
// Geometry.

int32_t PointInRectangle(float px, float py, float x1, float y1, float x2, float y2) {
  return x1 <= px && px <= x2 && y1 <= py && py <= y2;
}

int32_t PointInTriangle(double px, double py, double x1, double y1, double x2, double y2, double x3,
                        double y3) {
  return Point_InTriangle(px, py, x1, y1, x2, y2, x3, y3);
}

int32_t PointInCircle(float px, float py, float cx, float cy, float r) {
  float dx = px - cx, dy = py - cy;
  return std::sqrt(dx * dx + dy * dy) <= r;
}

struct Box {
  float left, top, right, bottom;
  static Box Ordered(float x1, float y1, float x2, float y2) {
    return Box{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
  }
  bool InX(float x) const { return left <= x && x <= right; }
  bool InY(float y) const { return top <= y && y <= bottom; }
};

int32_t RectangleInRectangle(float sx1, float sy1, float sx2, float sy2, float dx1, float dy1, float dx2,
                             float dy2) {
  Box s = Box::Ordered(sx1, sy1, sx2, sy2), d = Box::Ordered(dx1, dy1, dx2, dy2);
  int32_t inside = 0;
  for (float x : {s.left, s.right})
    for (float y : {s.top, s.bottom})
      inside += d.InX(x) && d.InY(y);
  if (inside == 4) return 1;
  if (inside > 0) return 2;
  for (float x : {d.left, d.right})
    for (float y : {d.top, d.bottom})
      if (s.InX(x) && s.InY(y)) return 2;
  // D's vertical edges across S's top and bottom, then S's across D's.
  for (float x : {d.left, d.right})
    for (float y : {s.top, s.bottom})
      if (s.InX(x) && d.InY(y)) return 2;
  for (float x : {s.left, s.right})
    for (float y : {d.top, d.bottom})
      if (d.InX(x) && s.InY(y)) return 2;
  return 0;
}

int32_t RectangleInCircle(float x1, float y1, float x2, float y2, float cx, float cy, float r) {
  float nx = std::min(x2, std::max(x1, cx)) - cx, ny = std::min(y2, std::max(y1, cy)) - cy;
  float r2 = r * r;
  if (nx * nx + ny * ny > r2) return 0;
  const float xs[4] = {x1, x2, x2, x1}, ys[4] = {y1, y1, y2, y2};
  for (int k = 0; k < 4; ++k) {
    float dx = xs[k] - cx, dy = ys[k] - cy;
    if (dx * dx + dy * dy > r2) return 2;
  }
  return 1;
}

int32_t RectangleInTriangle(double x1, double y1, double x2, double y2, double tx1, double ty1, double tx2,
                            double ty2, double tx3, double ty3) {
  const double xs[4] = {x1, x2, x2, x1}, ys[4] = {y1, y1, y2, y2};
  int32_t inside = 0;
  for (int k = 0; k < 4; ++k)
    inside += Point_InTriangle(xs[k], ys[k], tx1, ty1, tx2, ty2, tx3, ty3);
  if (inside == 4) return 1;
  if (inside > 0) return 2;
  const float triangle[6] = {float(tx1), float(ty1), float(tx2), float(ty2), float(tx3), float(ty3)};
  const float rectangle[8] = {float(x1), float(y1), float(x2), float(y1),
                              float(x2), float(y2), float(x1), float(y2)};
  const float axes[5][2] = {{0.0f, 1.0f},
                            {1.0f, 0.0f},
                            {float(ty1 - ty2), float(tx2 - tx1)},
                            {float(ty2 - ty3), float(tx3 - tx2)},
                            {float(ty3 - ty1), float(tx1 - tx3)}};
  for (const auto& axis : axes) {
    float tMin, tMax, rMin, rMax;
    Polygon_Project(triangle, 3, axis, &tMin, &tMax);
    Polygon_Project(rectangle, 4, axis, &rMin, &rMax);
    if (tMin >= rMax || rMin >= tMax) return 0;
  }
  return 2;
}

// Ordering records of Collision_AppendResults.
struct OrderRecord {
  int64_t handle;
  float distance;
};
static_assert(sizeof(OrderRecord) == 16);

int CompareRecords(const void* a, const void* b) {
  float da = static_cast<const OrderRecord*>(a)->distance, db = static_cast<const OrderRecord*>(b)->distance;
  return da < db ? -1 : da > db ? 1 : 0;
}

const BuiltinReg kCollisionBuiltins[] = {
    {"collision_point", 5, Builtin<&CollisionPoint>},
    {"collision_point_list", 7, Builtin<&CollisionPointList>},
    {"collision_rectangle", 7, Builtin<&CollisionRectangle>},
    {"collision_rectangle_list", 9, Builtin<&CollisionRectangleList>},
    {"collision_circle", 6, Builtin<&CollisionCircle>},
    {"collision_circle_list", 8, Builtin<&CollisionCircleList>},
    {"collision_ellipse", 7, Builtin<&CollisionEllipse>},
    {"collision_ellipse_list", 9, Builtin<&CollisionEllipseList>},
    {"collision_line", 7, Builtin<&CollisionLine>},
    {"collision_line_list", 9, Builtin<&CollisionLineList>},
    {"instance_place", 3, Builtin<&InstancePlace>},
    {"instance_place_list", 5, Builtin<&InstancePlaceList>},
    {"instance_position", 3, Builtin<&InstancePosition>},
    {"instance_position_list", 5, Builtin<&InstancePositionList>},
    {"place_free", 2, Builtin<&PlaceFree>},
    {"place_empty", -1, Builtin<&PlaceEmpty>},
    {"place_meeting", 3, Builtin<&PlaceMeeting>},
    {"position_empty", 2, Builtin<&PositionEmpty>},
    {"position_meeting", 3, Builtin<&PositionMeeting>},
    {"position_destroy", 2, Builtin<&PositionDestroy>},
    {"position_change", 4, Builtin<&PositionChange>},
    {"distance_to_point", 2, Builtin<&DistanceToPoint>},
    {"distance_to_object", 1, Builtin<&DistanceToObject>},
    {"point_in_rectangle", 6, Builtin<&PointInRectangle>},
    {"point_in_triangle", 8, Builtin<&PointInTriangle>},
    {"point_in_circle", 5, Builtin<&PointInCircle>},
    {"rectangle_in_rectangle", 8, Builtin<&RectangleInRectangle>},
    {"rectangle_in_triangle", 10, Builtin<&RectangleInTriangle>},
    {"rectangle_in_circle", 7, Builtin<&RectangleInCircle>},
};

} // namespace

int64_t Place_TestHandle(KXObjectBase* self, float x, float y, const RValue& handle) {
  RValue hit;
  if (!Dispatch(
          handle, "Collision test", nullptr, &hit,
          [&](int32_t t, CollisionResultList*) { return Instance_InstancePlace(self, x, y, t, nullptr); },
          [&](const RValue& m, CollisionResultList*) {
            CInstance* instance = Object_AsInstance(self);
            return instance && Tilemap_InstancePlace(instance, x, y, m, nullptr, true);
          }))
    return -1;
  return hit.v64;
}

void Collision_AppendResults(const CollisionResultList& scratch, CDS_List* destination, float x, float y,
                             bool ordered) {
  if (scratch.empty()) return;
  auto handleOf = [](const RValue& entry) -> int64_t {
    if (entry.Kind() == VALUE_REF) return entry.v64;
    CInstance* instance = CollisionResult_Instance(entry);
    return Ref_MakePayload(REFTYPE_INSTANCE, instance ? instance->m_id : -1);
  };
  auto append = [destination](int64_t payload) {
    RValue value;
    value.kind = VALUE_REF;
    value.v64 = payload;
    value.flags = 0;
    destination->Add(value);
  };
  if (!ordered) {
    for (const RValue& entry : scratch)
      append(handleOf(entry));
    return;
  }
  std::vector<OrderRecord> records;
  records.reserve(scratch.size());
  for (const RValue& entry : scratch) {
    OrderRecord record{handleOf(entry), 0.0f};
    float ex, ey;
    if (CInstance* instance = CollisionResult_Instance(entry)) {
      float dx = x - instance->m_x, dy = y - instance->m_y;
      record.distance = dx * dx + dy * dy;
    } else if (IsTilemapRef(entry) && Tilemap_GetElementPosition(Value_RefIndex(&entry), &ex, &ey)) {
      float dx = x - ex, dy = y - ey;
      record.distance = dx * dx + dy * dy;
    }
    records.push_back(record);
  }
  std::qsort(records.data(), records.size(), sizeof(OrderRecord), CompareRecords);
  for (const OrderRecord& record : records)
    append(record.handle);
}

bool Point_InTriangle(double px, double py, double x1, double y1, double x2, double y2, double x3,
                      double y3) {
  double ax = x2 - x1, ay = y2 - y1, bx = x3 - x1, by = y3 - y1, cx = px - x1, cy = py - y1;
  double aa = ax * ax + ay * ay, ab = ax * bx + ay * by, bb = bx * bx + by * by;
  double ca = cx * ax + cy * ay, cb = cx * bx + cy * by;
  double inv = 1.0 / (aa * bb - ab * ab);
  double u = (aa * cb - ca * ab) * inv, v = (ca * bb - cb * ab) * inv;
  return u >= 0.0 && v >= 0.0 && u + v < 1.0;
}

void Polygon_Project(const float* points, int32_t count, const float* axis, float* outMin, float* outMax) {
  float lo = points[0] * axis[0] + points[1] * axis[1], hi = lo;
  for (int32_t k = 1; k < count; ++k) {
    float d = points[2 * k] * axis[0] + points[2 * k + 1] * axis[1];
    lo = std::min(lo, d);
    hi = std::max(hi, d);
  }
  *outMin = lo;
  *outMax = hi;
}

float Instance_BBoxDistance(CInstance* a, CInstance* b) {
  const BBox& s = a->GetBoundingBox();
  const BBox& o = b->GetBoundingBox();
  float gx = 0.0f, gy = 0.0f;
  if (o.right < s.left)
    gx = o.right - s.left;
  else if (s.right < o.left)
    gx = o.left - s.right;
  if (o.bottom < s.top)
    gy = o.bottom - s.top;
  else if (s.bottom < o.top)
    gy = o.top - s.bottom;
  return std::sqrt(gx * gx + gy * gy);
}

void Function_Collision_Register() { Function_AddTable(kCollisionBuiltins); }
