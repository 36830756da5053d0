// The movement actions of an instance. Probing a position goes through the place tests
// (self stands there for the test and is put back), so every action leaves the instance
// at a position it chose through SetPosition and nowhere else.
#include "Object/InstanceMotion.h"

#include <cmath>
#include <cstdint>

#include "Code/Exception.h"
#include "Object/CollisionQuery.h"
#include "Object/Instance.h"
#include "Object/ObjectResource.h"

namespace {

constexpr float kPi = 3.1415927f;
// Unit steps allowed by move_contact / move_outside when no positive distance is given.
constexpr int32_t kDefaultMoveSteps = 1000;
// Probes per side of the advanced bounce: 35 x 10 degrees short of a full turn.
constexpr int32_t kBounceProbes = 35;
constexpr float kBounceStep = 10.0f;

double Radians(float degrees) { return double(degrees * kPi / 180.0f); }

CInstance* ActionSelf(KXObjectBase* self) {
  return Object_RequireInstance(self, "current self is not an instance");
}

bool FreeAt(CInstance* instance, float x, float y, bool all) {
  return all ? Instance_PlaceEmpty(instance, x, y, -3) : Instance_PlaceFree(instance, x, y);
}

// round(maxDistance) unit steps, or the default when no positive distance is given (NaN
// included); bounded so that the conversion stays defined.
int32_t StepCount(float maxDistance) {
  if (!(maxDistance > 0.0f)) return kDefaultMoveSteps;
  double n = std::nearbyint(double(maxDistance));
  return n >= double(INT32_MAX) ? INT32_MAX : int32_t(n);
}

struct UnitStep {
  float dx, dy;
};
UnitStep StepAlong(float direction) {
  double r = Radians(direction);
  return {float(std::cos(r)), float(-std::sin(r))};
}

// The nearest multiple of snap (ties to even); unchanged for a snap of 0 or less.
float SnapTo(float value, float snap) {
  if (!(snap > 0.0f)) return value;
  return float(std::nearbyint(double(value) / double(snap)) * double(snap));
}

void BounceAdvanced(CInstance* instance, bool all, bool collided) {
  const float x = instance->m_x, y = instance->m_y, speed = instance->m_speed;
  auto probeFree = [&](float degrees) {
    double r = Radians(degrees);
    return FreeAt(instance, float(x + std::cos(r) * speed), float(y - std::sin(r) * speed), all);
  };
  const float f0 = float(std::nearbyint(double(instance->m_direction) / kBounceStep) * kBounceStep);
  float g = f0;
  for (int32_t i = 0; i < kBounceProbes; ++i) {
    g -= kBounceStep;
    if (probeFree(g)) break;
    collided = true;
  }
  float f = f0;
  for (int32_t i = 0; i < kBounceProbes; ++i) {
    f += kBounceStep;
    if (probeFree(f)) {
      if (collided) break;
      return; // open on both sides right away: nothing to bounce off
    }
    collided = true;
  }
  instance->SetDirection(f + g + 180.0f - f0);
}

void BounceSimple(CInstance* instance, bool all) {
  const float x = instance->m_x, y = instance->m_y;
  const float h = instance->m_hspeed, v = instance->m_vspeed;
  bool hFree = FreeAt(instance, x + h, y, all);
  bool vFree = FreeAt(instance, x, y + v, all);
  if (!hFree) {
    instance->SetHSpeed(-h);
    if (!vFree) instance->SetVSpeed(-v);
  } else if (vFree) {
    if (FreeAt(instance, x + h, y + v, all)) return;
    instance->SetHSpeed(-h);
    instance->SetVSpeed(-v);
  } else {
    instance->SetVSpeed(-v);
  }
}

} // namespace

void Instance_ApplyFrictionGravity(CInstance* instance) {
  if (instance->m_friction != 0.0f) {
    float s = instance->m_speed;
    float n = s > 0.0f ? s - instance->m_friction : s + instance->m_friction;
    // Friction brings the instance to rest; it never turns it round.
    if ((s > 0.0f && n < 0.0f) || (s < 0.0f && n > 0.0f)) {
      instance->m_speed = 0.0f;
      instance->UpdateHVSpeed();
    } else if (s != 0.0f && n != s) {
      instance->m_speed = n;
      instance->UpdateHVSpeed();
    }
  }
  if (instance->m_gravity != 0.0f) {
    double r = Radians(instance->m_gravityDirection);
    instance->m_hspeed = float(instance->m_hspeed + std::cos(r) * instance->m_gravity);
    instance->m_vspeed = float(instance->m_vspeed - std::sin(r) * instance->m_gravity);
    instance->UpdateDirectionSpeed();
  }
}

void Instance_AddMotion(CInstance* instance, float direction, float speed) {
  double r = Radians(direction);
  instance->m_hspeed = float(instance->m_hspeed + std::cos(r) * speed);
  instance->m_vspeed = float(instance->m_vspeed - std::sin(r) * speed);
  instance->UpdateDirectionSpeed();
}

void Instance_MoveTowardsPoint(KXObjectBase* self, float x, float y, float speed) {
  CInstance* instance = ActionSelf(self);
  if (!instance) return;
  instance->SetHSpeed(x - instance->m_x);
  instance->SetVSpeed(y - instance->m_y);
  instance->SetSpeed(speed);
}

void Instance_MoveSnap(KXObjectBase* self, float hsnap, float vsnap) {
  CInstance* instance = ActionSelf(self);
  if (!instance) return;
  instance->SetPosition(SnapTo(instance->m_x, hsnap), SnapTo(instance->m_y, vsnap));
}

void Instance_MoveContact(KXObjectBase* self, float direction, float maxDistance, bool all) {
  CInstance* instance = ActionSelf(self);
  if (!instance || !FreeAt(instance, instance->m_x, instance->m_y, all)) return;
  const UnitStep step = StepAlong(direction);
  for (int32_t i = StepCount(maxDistance); i > 0; --i) {
    float x = instance->m_x + step.dx, y = instance->m_y + step.dy;
    if (!FreeAt(instance, x, y, all)) break;
    instance->SetPosition(x, y);
  }
}

void Instance_MoveOutside(KXObjectBase* self, float direction, float maxDistance, bool all) {
  CInstance* instance = ActionSelf(self);
  if (!instance || FreeAt(instance, instance->m_x, instance->m_y, all)) return;
  const UnitStep step = StepAlong(direction);
  for (int32_t i = StepCount(maxDistance); i > 0; --i) {
    instance->SetPosition(instance->m_x + step.dx, instance->m_y + step.dy);
    if (FreeAt(instance, instance->m_x, instance->m_y, all)) break;
  }
}

void Instance_MoveBounce(KXObjectBase* self, bool advanced, bool all) {
  CInstance* instance = ActionSelf(self);
  if (!instance) return;
  bool collided = false;
  if (!FreeAt(instance, instance->m_x, instance->m_y, all)) {
    instance->SetPosition(instance->m_xprevious, instance->m_yprevious);
    collided = true;
  }
  if (advanced)
    BounceAdvanced(instance, all, collided);
  else
    BounceSimple(instance, all);
}

void Motion_SetDirect(KXObjectBase* self, float direction, float speed) {
  CInstance* instance = Object_RequireInstance(self, "motion_set() can only be called from an instance\n");
  if (!instance) return;
  instance->SetDirection(direction);
  instance->SetSpeed(speed);
}

void Move_SnapDirect(KXObjectBase* self, float hsnap, float vsnap) { Instance_MoveSnap(self, hsnap, vsnap); }

bool Place_FreeDirect(KXObjectBase* self, float x, float y) { return Instance_PlaceFree(self, x, y); }
