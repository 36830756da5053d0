// The operations behind the instance built-ins: destroying a target (with or without
// its destroy event, deferred for managed instances during a rollback game), finding
// and testing targets, copying self, and activating and deactivating instances by
// target or collision space. A live instance is one neither destroyed, deactivated nor
// waiting for a deferred destroy. Main thread only.
#pragma once

#include <cstdint>

class KXObjectBase;
class CInstance;


// Every instance the target names: the destroy event and clean-up when executeEvent,
// else the clean-up alone. Managed instances during a rollback game are only marked
// for a deferred destroy unless noDefer.
void Instance_Destroy(KXObjectBase* self, KXObjectBase* other, int32_t target, bool executeEvent, bool noDefer);
// Whether the target names at least one live instance.
bool Instance_ExistsTarget(KXObjectBase* self, KXObjectBase* other, int32_t target);
// The n-th (from 0) live instance of the target; null when n < 0 or there are fewer.
CInstance* Instance_Find(KXObjectBase* self, KXObjectBase* other, int32_t target, int32_t n);
// The n-th instance of the current room's list whatever its state; null out of range.
CInstance* Instance_IdGet(int32_t n);
// instance_copy: a new instance with its own id holding self's state, added to the
// room (on a layer of its own); with performEvent its pre-create and create events
// run. Null when self is no instance (reported) or there is no room.
CInstance* Instance_Copy(KXObjectBase* self, bool performEvent);

// Activation by collision space (3: every space).
void Instance_DeactivateAll(KXObjectBase* self, bool notMe, int32_t space);
void Instance_DeactivateTarget(KXObjectBase* self, KXObjectBase* other, int32_t target, int32_t space);
// The region forms: an instance is outside the rectangle (left, top, width, height)
// when its bounding box misses it; instances whose box differs from inside change.
void Instance_DeactivateRegion(KXObjectBase* self, float left, float top, float width, float height, bool inside,
                               bool notMe, int32_t space);
void Instance_ActivateAll(int32_t space);
// An instance without a sprite or mask is tested by its position alone.
void Instance_ActivateRegion(float left, float top, float width, float height, bool inside, int32_t space);
void Instance_ActivateTarget(KXObjectBase* self, KXObjectBase* other, int32_t target, int32_t space);

// Self takes another object. With performEvents its old object's destroy and clean-up
// events (unless destroy already ran) and the new object's pre-create and create events
// run; the id and position stay. Changing into the current object does nothing.
void Instance_ChangeObject(KXObjectBase* self, int32_t objectIndex, bool performEvents);
// Every active instance whose shape holds the point changes as Instance_ChangeObject.
void Instance_PositionChange(float x, float y, int32_t objectIndex, bool performEvents);
