// Linear and potential-field step planners. The path forms walk self for real and
// restore its position and direction at the end; their points are gathered first and
// handed to the path once, and the walk's length is summed as the path would sum it.
#include "Path/MotionPlan.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Code/Targets.h"
#include "Object/CollisionQuery.h"
#include "Object/Instance.h"
#include "Path/Path.h"

namespace {

constexpr double kPiD = 3.1415927;
constexpr float kPi = 3.1415927f;
constexpr float kPointSpeed = 100.0f;
constexpr int32_t kMaxStalledSteps = 100;

MotionPlanSettings g_settings;

float Distance(const CInstance* self, float x, float y) {
  float dx = x - self->m_x, dy = y - self->m_y;
  return std::sqrt(dx * dx + dy * dy);
}

bool AtGoal(const CInstance* self, float x, float y) { return self->m_x == x && self->m_y == y; }

float Reduce(float degrees) {
  float r = std::fmod(degrees, 360.0f);
  return r < 0.0f ? r + 360.0f : r;
}

// Moves self onto (x, y) facing it when that spot is free.
void MoveIfFree(CInstance* self, float x, float y, int32_t obj, bool checkAll) {
  if (!MotionPlan_IsFree(self, x, y, obj, checkAll)) return;
  self->SetDirection(float(Point_Direction(self->m_x, self->m_y, x, y)));
  self->SetPosition(x, y);
}

// One step in direction a when the turn is allowed and both the look-ahead point and
// the step point are free.
bool PotentialTry(CInstance* self, float a, float stepSize, int32_t obj, bool checkAll) {
  float turn = std::fabs(Reduce(self->m_direction) - Reduce(a));
  if (turn > 180.0f) turn = 360.0f - turn;
  if (turn > g_settings.maxRotation) return false;
  float r = a * kPi / 180.0f;
  float c = std::cos(r), s = std::sin(r);
  if (!MotionPlan_IsFree(self, self->m_x + c * stepSize * g_settings.ahead,
                         self->m_y - s * stepSize * g_settings.ahead, obj, checkAll))
    return false;
  float x = self->m_x + c * stepSize, y = self->m_y - s * stepSize;
  if (!MotionPlan_IsFree(self, x, y, obj, checkAll)) return false;
  self->SetDirection(a);
  self->SetPosition(x, y);
  return true;
}

// The steering step: the direction to the goal, then ever wider turns to either side;
// with nothing free, a turn on the spot when allowed.
void PotentialSteer(CInstance* self, float x, float y, float stepSize, int32_t obj, bool checkAll) {
  float d = float(Point_Direction(self->m_x, self->m_y, x, y));
  for (float s = 0.0f; s < 180.0f; s += g_settings.rotationStep) {
    if (PotentialTry(self, d - s, stepSize, obj, checkAll)) return;
    if (PotentialTry(self, d + s, stepSize, obj, checkAll)) return;
  }
  if (g_settings.onSpot) self->SetDirection(self->m_direction + g_settings.maxRotation);
}

// Self's position and direction, put back when the simulated walk ends.
class SavedPlace {
public:
  explicit SavedPlace(CInstance* self)
      : m_self(self), m_x(self->m_x), m_y(self->m_y), m_dir(self->m_direction) {}
  ~SavedPlace() {
    m_self->SetPosition(m_x, m_y);
    m_self->SetDirection(m_dir);
  }

private:
  CInstance* m_self;
  float m_x, m_y, m_dir;
};

// The walk's points and their running length, summed as the path sums its polyline.
class Walk {
public:
  explicit Walk(const CInstance* self) { Add(self->m_x, self->m_y); }
  void Add(float x, float y) {
    if (!m_points.empty()) {
      float dx = x - m_points.back().x, dy = y - m_points.back().y;
      m_length += std::sqrt(dx * dx + dy * dy);
    }
    m_points.push_back(PathPoint{x, y, kPointSpeed});
  }
  float Length() const { return m_length; }
  void Into(CPath* path) const {
    path->Clear();
    path->SetKind(PATH_STRAIGHT);
    path->SetClosed(false);
    path->AddPoints(m_points.data(), int32_t(m_points.size()));
  }

private:
  std::vector<PathPoint> m_points;
  float m_length = 0.0f;
};

bool Finite(float a, float b, float c) { return std::isfinite(a) && std::isfinite(b) && std::isfinite(c); }

} // namespace

double Point_Direction(double x1, double y1, double x2, double y2) {
  if (x2 - x1 == 0.0) {
    if (y2 > y1) return 270.0;
    if (y2 < y1) return 90.0;
    return 0.0;
  }
  double a = std::atan2(y2 - y1, x2 - x1) * 180.0 / kPiD;
  return a <= 0.0 ? -a : 360.0 - a;
}

const MotionPlanSettings& MotionPlan_Settings() { return g_settings; }

void MotionPlan_SetSettings(float maxRotation, float rotationStep, float ahead, bool onSpot) {
  // max(1, NaN) is 1: a NaN setting cannot stall the steering loop.
  g_settings.maxRotation = std::max(1.0f, maxRotation);
  g_settings.rotationStep = std::max(1.0f, rotationStep);
  g_settings.ahead = std::max(1.0f, ahead);
  g_settings.onSpot = onSpot;
}

void MotionPlan_ResetState() { g_settings = MotionPlanSettings{}; }

bool MotionPlan_IsFree(CInstance* self, float x, float y, int32_t obj, bool checkAll) {
  if (obj == kTargetAll)
    return checkAll ? Instance_PlaceEmpty(self, x, y, kTargetAll) : Instance_PlaceFree(self, x, y);
  return !Instance_PlaceMeeting(self, obj, x, y);
}

bool MotionPlan_LinearStep(CInstance* self, float x, float y, float stepSize, int32_t obj, bool checkAll) {
  if (AtGoal(self, x, y)) return true;
  float d = Distance(self, x, y);
  bool reached = d <= stepSize;
  float tx = x, ty = y;
  if (!reached) {
    tx = self->m_x + (x - self->m_x) * stepSize / d;
    ty = self->m_y + (y - self->m_y) * stepSize / d;
  }
  MoveIfFree(self, tx, ty, obj, checkAll);
  return reached;
}

bool MotionPlan_PotentialStep(CInstance* self, float x, float y, float stepSize, int32_t obj, bool checkAll) {
  if (AtGoal(self, x, y)) return true;
  if (Distance(self, x, y) > stepSize) {
    PotentialSteer(self, x, y, stepSize, obj, checkAll);
    return false;
  }
  MoveIfFree(self, x, y, obj, checkAll);
  return true;
}

bool MotionPlan_LinearPath(CInstance* self, CPath* path, float xgoal, float ygoal, float stepSize,
                           int32_t obj, bool checkAll) {
  // A goal or step that is not finite would walk forever.
  if (!path || !(stepSize > 0.0f) || !Finite(xgoal, ygoal, stepSize)) return false;
  SavedPlace saved(self);
  Walk walk(self);
  bool reached = false;
  for (;;) {
    if (AtGoal(self, xgoal, ygoal)) {
      reached = true;
      break;
    }
    float x = self->m_x, y = self->m_y;
    if (MotionPlan_LinearStep(self, xgoal, ygoal, stepSize, obj, checkAll)) {
      reached = true;
      break;
    }
    if (self->m_x == x && self->m_y == y) break;
    walk.Add(self->m_x, self->m_y);
  }
  if (reached) walk.Add(xgoal, ygoal);
  walk.Into(path);
  return reached;
}

bool MotionPlan_PotentialPath(CInstance* self, CPath* path, float xgoal, float ygoal, float stepSize,
                              float factor, int32_t obj, bool checkAll) {
  if (!path || !(factor >= 1.0f) || !(stepSize > 0.0f) || !Finite(xgoal, ygoal, stepSize * factor))
    return false;
  float maxLength = Distance(self, xgoal, ygoal) * factor;
  SavedPlace saved(self);
  Walk walk(self);
  float seen = walk.Length();
  int32_t stalled = 0;
  bool reached = false;
  for (;;) {
    if (AtGoal(self, xgoal, ygoal)) {
      reached = true;
      break;
    }
    if (Distance(self, xgoal, ygoal) <= stepSize) {
      MoveIfFree(self, xgoal, ygoal, obj, checkAll);
      reached = true;
      break;
    }
    PotentialSteer(self, xgoal, ygoal, stepSize, obj, checkAll);
    walk.Add(self->m_x, self->m_y);
    float length = walk.Length();
    if (length > maxLength) break;
    if (length != seen) {
      seen = length;
      stalled = 0;
    } else if (++stalled > kMaxStalledSteps) {
      break;
    }
  }
  if (reached) walk.Add(xgoal, ygoal);
  walk.Into(path);
  return reached;
}
