// The script-facing layer over event dispatch: running the parent's handler of the
// event now running, another event of self's object or of any object on self, user
// events, asynchronous events, and self's alarms. Registered in the "Misc.." family; the direct forms are
// what the game's compiled scripts call. Main thread only.
#pragma once

#include <cstdint>

class KXObjectBase;

constexpr int32_t kEventTypeOther = 7;
constexpr int32_t kUserEventSubtypeBase = 10;

void Event_Inherited(KXObjectBase* self, KXObjectBase* other);
bool Event_Perform(KXObjectBase* self, KXObjectBase* other, int32_t type, int32_t subtype);
bool Event_PerformObject(KXObjectBase* self, KXObjectBase* other, int32_t objectIndex, int32_t type,
                         int32_t subtype);
void Event_User(KXObjectBase* self, KXObjectBase* other, int32_t n);
// Queues an already complete asynchronous event: on a coming frame's asynchronous pass
// the Other event of subtype type runs with the map as async_load; the map is
// destroyed after it.
void Event_PerformAsync(KXObjectBase* self, KXObjectBase* other, int32_t type, int32_t map);
// alarm_get: -1 outside 0 to 11; alarm_set ignores those. Both report when self is
// not an instance.
int32_t Alarm_Get(KXObjectBase* self, int32_t index);
void Alarm_Set(KXObjectBase* self, int32_t index, int32_t steps);

// The built-in forms, for the family table.
struct BuiltinCall;
void F_EventInherited(const BuiltinCall& call);
bool F_EventPerform(const BuiltinCall& call, int32_t type, int32_t subtype);
bool F_EventPerformObject(const BuiltinCall& call, int32_t objectIndex, int32_t type, int32_t subtype);
void F_EventUser(const BuiltinCall& call, int32_t n);
void F_EventPerformAsync(const BuiltinCall& call, int32_t type, int32_t map);
void F_AlarmSet(const BuiltinCall& call, int32_t index, int32_t steps);
void F_AlarmGet(const BuiltinCall& call, int32_t index);
