// The collision index's instance lists: the moved list (boxes to bring up to date) and
// the collision-event list (instances the next collision pass searches from). The trees
// themselves are not built yet: no instance enters one (flag 0x8000 stays clear), so an
// entry update has nothing to move. Main thread only.
#pragma once

#include "Object/Instance.h"

extern InstanceLinkList g_MovedList;
extern InstanceLinkList g_CollisionEventList;
// Every instance has been forced into the trees since the last room start.
extern bool g_CollisionAllInstances;
