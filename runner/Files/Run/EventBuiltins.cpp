// Bodies of the event and alarm built-ins. event_inherited climbs one level per call:
// the dispatch records the object whose handler runs, so a parent's handler that
// calls it again reaches the grandparent.
#include "Run/EventBuiltins.h"

#include "Code/Builtins.h"
#include "Code/Exception.h"
#include "IO/AsyncRequest.h"
#include "Object/Instance.h"
#include "Object/ObjectResource.h"
#include "Room/EventDispatch.h"

void Event_Inherited(KXObjectBase* self, KXObjectBase* other) {
  int32_t running = Event_CurrentObject();
  if (!Object_Exists(running)) {
    Error_Report("Attempt to dispatch event on non-instance object");
    return;
  }
  PerformEvent(self, other, Object_Find(running)->m_parentIndex, Event_CurrentType(), Event_CurrentSubtype(),
               false);
}

bool Event_Perform(KXObjectBase* self, KXObjectBase* other, int32_t type, int32_t subtype) {
  return Instance_PerformEvent(Object_AsInstance(self), Object_AsInstance(other), type, subtype);
}

bool Event_PerformObject(KXObjectBase* self, KXObjectBase* other, int32_t objectIndex, int32_t type,
                         int32_t subtype) {
  return PerformEvent(self, other, objectIndex, type, subtype, false);
}

void Event_User(KXObjectBase* self, KXObjectBase* other, int32_t n) {
  Event_Perform(self, other, kEventTypeOther, n + kUserEventSubtypeBase);
}

void Event_PerformAsync(KXObjectBase*, KXObjectBase*, int32_t type, int32_t map) { Async_PostEvent(map, type); }

int32_t Alarm_Get(KXObjectBase* self, int32_t index) {
  CInstance* instance = Object_RequireInstance(self, "alarm_get() can only be called from an instance\n");
  return instance ? instance->GetAlarm(index) : -1;
}

void Alarm_Set(KXObjectBase* self, int32_t index, int32_t steps) {
  if (CInstance* instance = Object_RequireInstance(self, "alarm_set() can only be called from an instance\n"))
    instance->SetAlarm(index, steps);
}

void F_EventInherited(const BuiltinCall& call) { Event_Inherited(call.self, call.other); }
bool F_EventPerform(const BuiltinCall& call, int32_t type, int32_t subtype) {
  return Event_Perform(call.self, call.other, type, subtype);
}
bool F_EventPerformObject(const BuiltinCall& call, int32_t objectIndex, int32_t type, int32_t subtype) {
  return Event_PerformObject(call.self, call.other, objectIndex, type, subtype);
}
void F_EventUser(const BuiltinCall& call, int32_t n) { Event_User(call.self, call.other, n); }
void F_EventPerformAsync(const BuiltinCall& call, int32_t type, int32_t map) {
  Event_PerformAsync(call.self, call.other, type, map);
}
void F_AlarmSet(const BuiltinCall& call, int32_t index, int32_t steps) { Alarm_Set(call.self, index, steps); }
// The result stays undefined when the report returns.
void F_AlarmGet(const BuiltinCall& call, int32_t index) {
  if (Object_RequireInstance(call.self, "alarm_get() can only be called from an instance\n"))
    Value_AssignInt(call.result, Alarm_Get(call.self, index));
}
