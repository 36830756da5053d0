// The motion built-ins of the "Game.." family: setting and adding motion, the classic
// move actions, the random placement and room wrap, the stepped slide-and-collide move
// move_and_collide and the grid test place_snapped. All act on self, which must be an
// instance; a built-in called from anything else reports and changes nothing.
#include <cmath>
#include <cstdint>

#include "Code/Arguments.h"
#include "Code/Array.h"
#include "Code/Builtins.h"
#include "Code/Conversions.h"
#include "Code/Exception.h"
#include "Code/Targets.h"
#include "Function/Function_Collision.h"
#include "Function/Function_Init.h"
#include "Base/Random.h"
#include "Object/CollisionQuery.h"
#include "Object/Instance.h"
#include "Object/InstanceMotion.h"
#include "Room/Room.h"
#include "Sprite/Sprite.h"
#include "Support/ValueCompare.h"

namespace {

// Attempts of move_random before it leaves self where it is.
constexpr int32_t kRandomMoveTries = 100;
// sin 45 degrees: the slide candidates of move_and_collide leave at 45 degrees and steeper.
constexpr float kSlideFactor = 0.70710677f;
constexpr double kSnapTolerance = 0.001;

void MotionSet(const BuiltinCall& call, float direction, float speed) {
  Motion_SetDirect(call.self, direction, speed);
}

void MotionAdd(const BuiltinCall& call, float direction, float speed) {
  CInstance* self = Object_RequireInstance(call.self, "motion_add() can only be called from an instance\n");
  if (self) Instance_AddMotion(self, direction, speed);
}

void MoveTowardsPoint(const BuiltinCall& call, float x, float y, float speed) {
  Instance_MoveTowardsPoint(call.self, x, y, speed);
}

void MoveSnap(const BuiltinCall& call, float hsnap, float vsnap) {
  Instance_MoveSnap(call.self, hsnap, vsnap);
}

// The solid and all forms share one body each, the form fixed by the table row.
template <bool kAll> void MoveContact(const BuiltinCall& call, float direction, float maxDistance) {
  Instance_MoveContact(call.self, direction, maxDistance, kAll);
}
template <bool kAll> void MoveOutside(const BuiltinCall& call, float direction, float maxDistance) {
  Instance_MoveOutside(call.self, direction, maxDistance, kAll);
}
template <bool kAll> void MoveBounce(const BuiltinCall& call, bool advanced) {
  Instance_MoveBounce(call.self, advanced, kAll);
}

int32_t RoundToInt(float value) { return int32_t(std::nearbyint(double(value))); }

// A random integer from the range's start, Random_Int(end - start) beyond it; a range of
// size 0 gives its start. Unsigned arithmetic keeps extreme boxes defined.
int32_t RandomIn(int32_t start, int32_t end) {
  int32_t size = int32_t(uint32_t(end) - uint32_t(start));
  return size == 0 ? start : int32_t(uint32_t(start) + Random_Int(size));
}

int32_t SnapDown(int32_t value, int32_t snap) {
  return snap > 0 ? snap * int32_t(std::floor(double(value) / double(snap))) : value;
}

void MoveRandom(const BuiltinCall& call, int32_t hsnap, int32_t vsnap) {
  CInstance* self = Object_RequireInstance(call.self, "move_random() can only be called from an instance\n");
  if (!self || !Run_Room) return;
  int32_t x0 = 0, x1 = Run_Room->m_width, y0 = 0, y1 = Run_Room->m_height;
  if (Sprite_Exists(self->m_spriteIndex) || Sprite_Exists(self->m_maskIndex)) {
    // Ranges that keep the bounding box inside the room.
    const BBox& box = self->GetBoundingBox();
    x0 = RoundToInt(self->m_x - box.left);
    x1 = RoundToInt(float(Run_Room->m_width) + self->m_x - box.right);
    y0 = RoundToInt(self->m_y - box.top);
    y1 = RoundToInt(float(Run_Room->m_height) + self->m_y - box.bottom);
  }
  for (int32_t attempt = 0; attempt < kRandomMoveTries; ++attempt) {
    int32_t x = SnapDown(RandomIn(x0, x1), hsnap);
    int32_t y = SnapDown(RandomIn(y0, y1), vsnap);
    if (Instance_PlaceFree(self, float(x), float(y))) {
      self->SetPosition(float(x), float(y));
      return;
    }
  }
}

// One axis of move_wrap: off one side by more than the margin puts it in from the other.
float Wrap(float value, float size, float margin) {
  if (value < -margin) value = size + value + 2.0f * margin;
  if (value > size + margin) value = value - size - 2.0f * margin;
  return value;
}

void MoveWrap(const BuiltinCall& call, bool horizontal, bool vertical, float margin) {
  CInstance* self = Object_RequireInstance(call.self, "current self is not an instance");
  if (!self || !Run_Room) return;
  float x = horizontal ? Wrap(self->m_x, float(Run_Room->m_width), margin) : self->m_x;
  float y = vertical ? Wrap(self->m_y, float(Run_Room->m_height), margin) : self->m_y;
  self->SetPosition(x, y);
}

// Whether value lies off the snap grid by the tolerance or more.
bool OffGrid(float value, double snap) {
  if (!(snap > 0.0)) return false;
  return std::fabs(double(value) - std::nearbyint(double(value) / snap) * snap) >= kSnapTolerance;
}

void PlaceSnapped(const BuiltinCall& call, double hsnap, double vsnap) {
  CInstance* self =
      Object_RequireInstance(call.self, "place_snapped() can only be called from an instance\n");
  if (!self) return;
  Value_AssignReal(call.result, OffGrid(self->m_x, hsnap) || OffGrid(self->m_y, vsnap) ? 0.0 : 1.0);
}

// ---------------------------------------------------------------------------
// move_and_collide

// Appends the ref unless the result already holds one with that payload.
void AppendMet(RValue* result, int64_t payload) {
  ValueArray* array = result->arr;
  for (int32_t i = 0; i < array->length; ++i)
    if (array->items[i].v64 == payload) return;
  RValue ref;
  ref.kind = VALUE_REF;
  ref.v64 = payload;
  Array_SetElement(result, &ref, array->length);
}

struct ClampBox {
  bool onX, onY;
  float left, right, top, bottom;
  float X(float c) const { return onX ? (c < left ? left : std::fmin(c, right)) : c; }
  float Y(float c) const { return onY ? (c < top ? top : std::fmin(c, bottom)) : c; }
};

// The optional argument i as a float when the call passes at least `needed` arguments
// and it is not undefined; else the default.
float OptionalFloat(const BuiltinCall& call, int32_t needed, int32_t i, float fallback) {
  if (call.argc < needed || call.args[i].IsUndefined()) return fallback;
  return Arg_GetFloat(call.args, i);
}

void MoveAndCollide(const BuiltinCall& call, float dx, float dy, RValue* object) {
  CInstance* self =
      Object_RequireInstance(call.self, "Error:: move_and_collide::current self is not an instance");
  if (!self) return;
  RValue* result = call.result;
  Value_MakeArray(result);

  int32_t iterations = 4;
  if (call.argc >= 4 && !call.args[3].IsUndefined()) iterations = Arg_GetInt32(call.args, 3);
  const float xoff = OptionalFloat(call, 6, 4, 0.0f), yoff = OptionalFloat(call, 6, 5, 0.0f);
  const float maxX = OptionalFloat(call, 8, 6, -1.0f), maxY = OptionalFloat(call, 8, 7, -1.0f);

  if (object->Kind() == VALUE_REAL) {
    int32_t target = Arg_GetInt32(object, 0);
    CInstance* other = Object_AsInstance(call.other);
    if (target == kTargetNoone) return;
    if (target == kTargetSelf) Value_AssignReal(object, double(self->m_id));
    if (target == kTargetOther && other) Value_AssignReal(object, double(other->m_id));
  }

  const float x0 = self->m_x, y0 = self->m_y;
  int64_t met = Place_TestHandle(self, x0, y0, *object);
  if (met >= 0) {
    AppendMet(result, met);
    return;
  }
  const ClampBox clamp{maxX >= 0.0f, maxY >= 0.0f, x0 - maxX, x0 + maxX, y0 - maxY, y0 + maxY};
  if (std::fabs(double(dx)) < g_MathEpsilon && std::fabs(double(dy)) < g_MathEpsilon) return;
  const bool slide = xoff != 0.0f || yoff != 0.0f;
  const float slideLength = std::sqrt(xoff * xoff + yoff * yoff);
  const float px = slide ? xoff / slideLength : 0.0f, py = slide ? yoff / slideLength : 0.0f;
  if (iterations <= 0) return;
  const float dist = std::sqrt(dx * dx + dy * dy);
  const float ux = dx / dist, uy = dy / dist;
  const float step = dist / float(iterations);
  float remaining = dist;

  // Moves self to the clamped (x, y) when nothing is met there; else records the ref.
  auto tryMove = [&](float x, float y) {
    x = clamp.X(x);
    y = clamp.Y(y);
    int64_t hit = Place_TestHandle(self, x, y, *object);
    if (hit < 0) {
      self->SetPosition(x, y);
      return true;
    }
    AppendMet(result, hit);
    return false;
  };

  for (int32_t i = 0; i < iterations; ++i) {
    const int64_t candidates = int64_t(iterations) + 1 - i; // wide: iterations may be INT32_MAX
    float s = step;
    if (step > remaining) {
      if (remaining <= 0.0f) return;
      s = remaining;
    }
    const float x = self->m_x, y = self->m_y;
    if (tryMove(x + s * ux, y + s * uy)) {
      remaining -= s;
      continue;
    }
    if (candidates <= 1) return;
    bool moved = false;
    for (int64_t k = 1; k < candidates && !moved; ++k) {
      const float d = kSlideFactor * s, kf = float(k);
      if (slide) {
        moved = tryMove(x + (ux + kf * px) * d, y + (uy + kf * py) * d);
      } else {
        moved = tryMove(x + (ux + kf * uy) * d, y + (uy - kf * ux) * d) ||
                tryMove(x + (ux - kf * uy) * d, y + (uy + kf * ux) * d);
      }
      if (moved) remaining -= kf * s;
    }
    if (!moved) return;
  }
}

// The frustum test of sprite culling, without the world transform.
bool SphereIsVisible(float x, float y, float z, float radius) { return Graphics_SphereVisible(x, y, z, radius, false); }

const BuiltinReg kMotionBuiltins[] = {
    {"motion_set", 2, Builtin<&MotionSet>},
    {"motion_add", 2, Builtin<&MotionAdd>},
    {"move_towards_point", 3, Builtin<&MoveTowardsPoint>},
    {"move_snap", 2, Builtin<&MoveSnap>},
    {"move_contact_solid", 2, Builtin<&MoveContact<false>>},
    {"move_contact_all", 2, Builtin<&MoveContact<true>>},
    {"move_outside_solid", 2, Builtin<&MoveOutside<false>>},
    {"move_outside_all", 2, Builtin<&MoveOutside<true>>},
    {"move_bounce_solid", 1, Builtin<&MoveBounce<false>>},
    {"move_bounce_all", 1, Builtin<&MoveBounce<true>>},
    {"move_random", 2, Builtin<&MoveRandom>},
    {"move_wrap", 3, Builtin<&MoveWrap>},
    {"move_and_collide", 5, Builtin<&MoveAndCollide>},
    {"place_snapped", 2, Builtin<&PlaceSnapped>},
    {"sphere_is_visible", 4, Builtin<&SphereIsVisible>},
};

} // namespace

void Function_Motion_Register() { Function_AddTable(kMotionBuiltins); }
