// Path following. The path state's position is kept in 0..1 by its setter, so the
// ends are seen as exactly 0 and 1; the direction of travel (the speed's sign) tells
// which end was reached. Placement turns the path by path_orientation and scales it
// about its first point, then puts that point at the origin.
#include "Path/PathFollow.h"

#include <cmath>

#include "Object/Instance.h"
#include "Path/Path.h"

namespace {

constexpr float kPi = 3.1415927f;

// The path's offset (px, py) turned by the orientation and scaled, as placement does.
void TurnAndScale(float px, float py, float orientation, float scale, float* ox, float* oy) {
  float theta = orientation * kPi / 180.0f;
  float s = std::sin(theta), c = std::cos(theta);
  *ox = (py * s + px * c) * scale;
  *oy = (py * c - px * s) * scale;
}

// Applies the end action at a position a that lies at 0 or 1.
void ApplyEndAction(CInstance* instance, const CPath* path, float a) {
  const InstancePathState& state = instance->PathState();
  float speed = state.pathSpeed;
  bool atStart = a < 0.0f || (a == 0.0f && speed < 0.0f);
  bool atEnd = a > 1.0f || (a == 1.0f && speed > 0.0f);
  switch (state.pathEndAction) {
  case PATH_END_STOP:
    if (atStart) instance->SetPathPosition(0.0f);
    if (atEnd) instance->SetPathPosition(1.0f);
    instance->SetPathIndex(-1);
    break;
  case PATH_END_RESTART:
    if (atStart) instance->SetPathPosition(a + 1.0f);
    if (atEnd) instance->SetPathPosition(a - 1.0f);
    break;
  case PATH_END_CONTINUE: {
    PathPosition first = path->GetPosition(0.0f), last = path->GetPosition(1.0f);
    float ox, oy;
    TurnAndScale(last.x - first.x, last.y - first.y, state.pathOrientation, state.pathScale, &ox, &oy);
    if (atEnd) {
      instance->SetPathOriginX(state.originX + ox);
      instance->SetPathOriginY(state.originY + oy);
      instance->SetPathPosition(a - 1.0f);
    } else if (atStart) {
      instance->SetPathOriginX(state.originX - ox);
      instance->SetPathOriginY(state.originY - oy);
      instance->SetPathPosition(a + 1.0f);
    }
    break;
  }
  case PATH_END_REVERSE:
    if (atStart) {
      instance->SetPathPosition(-a);
      instance->SetPathSpeed(std::fabs(speed));
    } else if (atEnd) {
      instance->SetPathSpeed(-std::fabs(speed));
      instance->SetPathPosition(2.0f - a);
    }
    break;
  default:
    instance->SetPathPosition(1.0f);
    instance->SetPathIndex(-1);
    break;
  }
}

} // namespace

void Path_StartInstance(CInstance* instance, int32_t pathIndex, float speed, float scale, float orientation,
                        bool relative, int32_t endAction) {
  instance->SetPathIndex(pathIndex);
  if (pathIndex < 0) return;
  CPath* path = Path_Find(pathIndex);
  if (path && path->GetLength() > 0.0f) {
    float position = speed >= 0.0f ? 0.0f : 1.0f;
    instance->SetPathSpeed(speed);
    instance->SetPathPosition(position);
    instance->SetPathPositionPrevious(position);
    instance->SetPathScale(scale);
    if (scale >= 0.0f) {
      instance->SetPathOrientation(orientation);
      instance->SetPathEndAction(endAction);
      if (relative) {
        instance->SetPathOriginX(instance->m_x);
        instance->SetPathOriginY(instance->m_y);
      } else {
        PathPosition at = path->GetPosition(position);
        instance->SetPosition(at.x, at.y);
        PathPosition first = path->GetPosition(0.0f);
        instance->SetPathOriginX(first.x);
        instance->SetPathOriginY(first.y);
      }
      return;
    }
  }
  instance->SetPathIndex(-1);
}

bool Path_AdvanceInstance(CInstance* instance) {
  if (!instance || !instance->HasPathState()) return false;
  CPath* path = Path_Find(instance->PathState().pathIndex);
  if (!path || !(path->GetLength() > 0.0f)) return false;
  const InstancePathState& state = instance->PathState();
  if (state.pathScale == 0.0f) return false;

  float p = state.pathPosition;
  float factor = path->GetSpeed(p);
  instance->SetPathPosition(p + (factor / (state.pathScale * 100.0f)) * state.pathSpeed / path->GetLength());
  float a = state.pathPosition;
  bool reachedEnd = false;
  if (a >= 1.0f || a <= 0.0f) {
    reachedEnd = state.pathSpeed != 0.0f;
    ApplyEndAction(instance, path, a);
  }

  PathPosition first = path->GetPosition(0.0f);
  PathPosition here = path->GetPosition(state.pathPosition);
  float ox, oy;
  TurnAndScale(here.x - first.x, here.y - first.y, state.pathOrientation, state.pathScale, &ox, &oy);
  float targetX = ox + state.originX, targetY = oy + state.originY;
  // The step's own speed carries the instance to the target: hspeed and vspeed give
  // the direction of travel, then speed 0 keeps that direction with no motion left.
  if (instance->m_hspeed != targetX - instance->m_x) instance->SetHSpeed(targetX - instance->m_x);
  if (instance->m_vspeed != targetY - instance->m_y) instance->SetVSpeed(targetY - instance->m_y);
  if (instance->m_speed != 0.0f) instance->SetSpeed(0.0f);
  instance->SetPosition(targetX, targetY);
  return reachedEnd;
}
