// The collision index's instance lists: the moved list (instances whose tree entries
// the next flush brings up to date) and the collision-event list (instances the next
// collision pass searches from). The trees themselves are in CollisionTree.h. Main
// thread only.
#pragma once

#include "Object/Instance.h"

extern InstanceLinkList g_MovedList;
extern InstanceLinkList g_CollisionEventList;
// Every instance has been forced into the trees since the last room start.
extern bool g_CollisionAllInstances;
