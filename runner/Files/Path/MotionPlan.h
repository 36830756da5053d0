// The step planners: move an instance one step towards a goal, straight (linear) or
// steering around obstacles within a turn limit (potential field), or simulate the
// whole walk into a path and put the instance back where it was. obj is the target
// whose instances block (-3 all: free of solids, or of everything with checkAll).
// The potential planner's settings are process-wide. Main thread only.
#pragma once

#include <cstdint>

class CInstance;
class CPath;

// Degrees from (x1, y1) to (x2, y2), counter-clockwise with y down, in [0, 360).
double Point_Direction(double x1, double y1, double x2, double y2);

struct MotionPlanSettings {
  float maxRotation = 30.0f; // largest turn of one step, degrees
  float rotationStep = 10.0f;
  float ahead = 3.0f; // look-ahead, in steps
  bool onSpot = true; // turn on the spot when no direction is free
};
const MotionPlanSettings& MotionPlan_Settings();
// Each value is kept at 1 or above.
void MotionPlan_SetSettings(float maxRotation, float rotationStep, float ahead, bool onSpot);
// The settings back at their defaults.
void MotionPlan_ResetState();

// Whether self could stand at (x, y).
bool MotionPlan_IsFree(CInstance* self, float x, float y, int32_t obj, bool checkAll);

// True when self is at the goal or the step reached it (even when a blocked goal kept
// self where it was).
bool MotionPlan_LinearStep(CInstance* self, float x, float y, float stepSize, int32_t obj, bool checkAll);
bool MotionPlan_PotentialStep(CInstance* self, float x, float y, float stepSize, int32_t obj, bool checkAll);
// The walk into path (cleared, made straight and open); true when it reached the goal.
bool MotionPlan_LinearPath(CInstance* self, CPath* path, float xgoal, float ygoal, float stepSize,
                           int32_t obj, bool checkAll);
// Fails once the walk grows longer than factor times the straight distance, or after
// more than 100 steps in a row without progress.
bool MotionPlan_PotentialPath(CInstance* self, CPath* path, float xgoal, float ygoal, float stepSize,
                              float factor, int32_t obj, bool checkAll);
