// Instances following paths: starting a path (placement, origin, end action) and the
// per-step advance along it with the end actions stop, restart, continue and
// reverse. The step's motion group calls Path_AdvanceInstance for every instance and
// performs the Path End event when it answers true. Main thread only.
#pragma once

#include <cstdint>

class CInstance;

enum PathEndAction : int32_t {
  PATH_END_STOP = 0,
  PATH_END_RESTART = 1,
  PATH_END_CONTINUE = 2,
  PATH_END_REVERSE = 3,
};

// Starts following path (a negative index only stops following). For an existing
// path of positive length and a scale of 0 or more the speed, position (0, or 1 for a
// negative speed), scale, orientation and end action are set; relative keeps the
// instance where it is as the path's origin, otherwise the instance is moved onto the
// path (which is in room coordinates). Anything else leaves path_index -1.
void Path_StartInstance(CInstance* instance, int32_t path, float speed, float scale, float orientation,
                        bool relative, int32_t endAction);

// One step along the instance's path: the position advances by path_speed (times the
// path's speed factor, divided by the scale), the end action applies at either end and
// the instance is placed on the path with its speed left at 0. True when an end was
// reached while moving. Nothing happens (false) without a path state, for a missing or
// zero-length path, and for a path scale of 0, which would place the whole path on
// one point and make the step infinite.
bool Path_AdvanceInstance(CInstance* instance);
