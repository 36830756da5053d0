// PerformEvent and its family. The context and the depth are restored by scope
// guards, so a script exception leaving a handler leaves both as they were before the
// dispatch for whoever catches it.
#include "Room/EventDispatch.h"

#include "Code/CodeRecord.h"
#include "Code/Exception.h"
#include "Code/Script.h"
#include "Debug/Error.h"
#include "Debug/EventNames.h"
#include "Object/DeferredChanges.h"
#include "Object/Instance.h"
#include "Object/ObjectResource.h"
#include "Room/Room.h"
#include "Room/RoomTable.h"

namespace {

int32_t g_depth = 0;
bool g_handlingError = false;

struct DepthScope {
  DepthScope() { ++g_depth; }
  ~DepthScope() { --g_depth; }
  DepthScope(const DepthScope&) = delete;
  DepthScope& operator=(const DepthScope&) = delete;
};

// The shared tail of every dispatch: the nesting limit, then the handler's code with
// the context set to the handler's object.
void RunHandler(KXObjectBase* self, KXObjectBase* other, const CEvent* event, int32_t type, int32_t subtype) {
  DepthScope depth;
  if (g_depth > kEventNestingLimit) {
    // Shown, not thrown: the runaway dispatch ends here and the outer levels finish
    // normally instead of the stack overflowing.
    Error_Handle(
        "PerformEvent recursion depth failure - check for infinite loops, check objects for parenting", false,
        true);
    return;
  }
  EventContextScope context(event->owner, type, subtype);
  if (event->code) {
    RValue result;
    Code_Execute(self, other, event->code, &result, 0);
  }
}

const CEvent* FindHandler(int32_t objectIndex, int32_t type, int32_t subtype) {
  CObject* object = Object_Find(objectIndex);
  return object ? object->GetEvent(type, subtype) : nullptr;
}

bool AllowedDuringRoomChange(int32_t type) {
  return type >= 0 && type < 32 && (kEventsAllowedDuringRoomChange & (1u << type));
}

const char* ObjectNameOrNull(int32_t index) { return Object_Exists(index) ? Object_GetName(index) : nullptr; }

} // namespace

int32_t Event_CurrentObject() { return g_ErrorContext.objectIndex; }
int32_t Event_CurrentType() { return g_ErrorContext.eventType; }
int32_t Event_CurrentSubtype() { return g_ErrorContext.eventSubtype; }
int32_t Event_Depth() { return g_depth; }
bool Event_HandlingError() { return g_handlingError; }

bool PerformEvent(KXObjectBase* self, KXObjectBase* other, int32_t objectIndex, int32_t type, int32_t subtype,
                  bool force) {
  CInstance* instance = Object_RequireInstance(self, "Attempt to dispatch event on non-instance object");
  if (!instance) return false;
  if (!Run_Room) return false;
  uint32_t flags = instance->m_instanceFlags;
  if (type != EVENT_CLEANUP) {
    bool forced = force || (flags & INSTANCE_SPACE_UI);
    if (!forced && g_PendingRoomChange != kRoomChangeNone) {
      if (!(flags & INSTANCE_PERSISTENT) && !Room_CurrentIsPersistent()) return false;
      if (!AllowedDuringRoomChange(type)) return false;
    }
  } else if (g_handlingError || !(flags & INSTANCE_CREATED)) {
    return false;
  }
  const CEvent* event = FindHandler(objectIndex, type, subtype);
  if (!event) return true;
  RunHandler(self, other, event, type, subtype);
  return true;
}

bool Instance_PerformEvent(CInstance* self, CInstance* other, int32_t type, int32_t subtype) {
  if (!self) return false;
  try {
    return PerformEvent(self, other, self->m_objectIndex, type, subtype, false);
  } catch (const KXRILException& e) {
    struct Flag {
      bool saved = g_handlingError;
      Flag() { g_handlingError = true; }
      ~Flag() { g_handlingError = saved; }
    } handling;
    Exception_HandleUncaught(e);
    return true;
  }
}

void PerformEventAll(int32_t type, int32_t subtype) {
  if (g_PendingRoomChange != kRoomChangeNone || !Run_Room) return;
  for (CInstance* instance = Run_Room->m_active.head; instance;) {
    if (!(instance->m_instanceFlags & INSTANCE_NOT_ACTIVE))
      PerformEvent(instance, instance, instance->m_objectIndex, type, subtype, false);
    // Read after the event: destroyed instances stay linked until the end of the step.
    instance = instance->m_roomNext;
  }
}

bool PerformEventForObject(KXObjectBase* self, KXObjectBase* other, int32_t objectIndex, int32_t type,
                           int32_t subtype) {
  if (!Object_Exists(objectIndex)) return false;
  if (const CEvent* event = FindHandler(objectIndex, type, subtype))
    RunHandler(self, other, event, type, subtype);
  return true;
}

void EventDispatch_InstallNameLookups() {
  ErrorNameLookups lookups;
  lookups.objectName = ObjectNameOrNull;
  lookups.roomName = Room_GetName;
  lookups.eventName = Event_GetName;
  Error_SetNameLookups(lookups);
  Event_SetObjectNameSource(ObjectNameOrNull);
}

void Instance_DestroyWithEvents(KXObjectBase* object) {
  CInstance* instance = Object_RequireInstance(object, "not an instance");
  if (!instance) return;
  if (instance->m_instanceFlags & INSTANCE_DESTROY_DONE) return;
  instance->m_instanceFlags |= INSTANCE_DESTROY_DONE;
  Instance_PerformEvent(instance, instance, EVENT_DESTROY, 0);
  Instance_PerformEvent(instance, instance, EVENT_CLEANUP, 0);
  instance->m_instanceFlags |= INSTANCE_DESTROYED;
  ++g_DestroyedInstanceCount;
  if (instance->m_instanceFlags & INSTANCE_DEACTIVATED)
    g_DeactivatedInstanceListStale = true;
  else
    g_ActiveInstanceListStale = true;
}
