// The runner side of creating, destroying and counting instances: creation in the
// current room with its pre-create and create events in a fixed order, destruction
// that runs the destroy and clean-up events once and leaves removal to the end of the
// step, and the counting and distance queries the instance built-ins rest on.
// Main thread only.
#pragma once

#include <cstdint>

#include "Code/Targets.h"

class KXObjectBase;
class CInstance;


// A new instance of the object at (x, y) with that depth in the current room; its
// pre-create event, then (when given) the variables of the struct set on it, a method
// bound to the struct arriving as a copy bound to the instance (the struct keeps its
// own), then its create event. owner, when set, is the sequence instance it was made
// for. Null with no current room or when the object does not exist (reported).
CInstance* Instance_CreateDepth(int32_t objectIndex, float x, float y, int32_t depth, KXObjectBase* owner,
                                KXObjectBase* variables);
// The same on a layer of the current room, by id or by name. The object is checked
// first; a layer that is not there (nor any, without a room) is reported and gives
// null.
CInstance* Instance_CreateLayer(int32_t objectIndex, float x, float y, int32_t layerId, KXObjectBase* owner,
                                KXObjectBase* variables);
CInstance* Instance_CreateLayerByName(int32_t objectIndex, float x, float y, const char* layerName,
                                      KXObjectBase* owner, KXObjectBase* variables);

// instance_number: -3 the live instances of the room; an instance id 1 or 0; an object
// index the live instances of it and its descendants, counting those still waiting to
// be relinked or activated; 0 with no room and for an unknown object.
int32_t Instance_Count(int32_t target);
// instance_nearest and instance_furthest: the first live instance of the target at the
// smallest (largest) squared distance from (x, y); null when none, and for an
// instance id.
CInstance* Instance_Nearest(float x, float y, int32_t target);
CInstance* Instance_Furthest(float x, float y, int32_t target);

// The end-of-step removal of destroyed instances from the current room, when any are
// waiting.
void Instance_RemoveDestroyed();
