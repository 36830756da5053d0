// Event dispatch: every object event the runner raises reaches the game's code
// through PerformEvent, which finds the handler (inherited through the parent chain),
// refuses events a pending room change forbids, bounds the nesting of dispatches and
// sets the event context (kept in g_ErrorContext, so error reports name the event)
// around the handler. Main thread only: the context and the depth are process-wide.
#pragma once

#include <cstdint>

#include "Debug/Error.h"

class KXObjectBase;
class CInstance;

// Dispatches in progress may nest this deep; one more is refused with an error.
constexpr int32_t kEventNestingLimit = 32;
// The event type timeline moments run with.
constexpr int32_t kEventTypeTimelineMoment = 100000;
// Event types a pending room change lets through to instances that are persistent or
// in a persistent room: create, destroy, alarm, other and pre-create.
constexpr uint32_t kEventsAllowedDuringRoomChange = 0x4087;

// The event context as the event built-ins read it: the object whose handler runs
// (a parent of the instance's object for an inherited handler), type and subtype.
int32_t Event_CurrentObject();
int32_t Event_CurrentType();
int32_t Event_CurrentSubtype();
// Dispatches in progress.
int32_t Event_Depth();

// Sets the event context for a handler (or a layer effect's hooks) and puts the
// previous one back on any exit.
class EventContextScope {
public:
  EventContextScope(int32_t objectIndex, int32_t type, int32_t subtype)
      : m_saved{g_ErrorContext.objectIndex, g_ErrorContext.eventType, g_ErrorContext.eventSubtype} {
    g_ErrorContext.objectIndex = objectIndex;
    g_ErrorContext.eventType = type;
    g_ErrorContext.eventSubtype = subtype;
  }
  ~EventContextScope() {
    g_ErrorContext.objectIndex = m_saved[0];
    g_ErrorContext.eventType = m_saved[1];
    g_ErrorContext.eventSubtype = m_saved[2];
  }
  EventContextScope(const EventContextScope&) = delete;
  EventContextScope& operator=(const EventContextScope&) = delete;

private:
  int32_t m_saved[3];
};

// Runs the handler of (type, subtype) of the object objectIndex (or an ancestor) with
// self and other. False when nothing could run: no current room, or the event was
// refused (pending room change, clean up without a create); true otherwise, also when
// the object has no such handler or the nesting limit stopped it. A script exception
// raised by the handler propagates to the caller. self must be an instance.
bool PerformEvent(KXObjectBase* self, KXObjectBase* other, int32_t objectIndex, int32_t type, int32_t subtype,
                  bool force);
// PerformEvent with the instance's own object, not forced; an exception nothing in the
// handler caught goes to the uncaught-exception handling. False for a null instance.
bool Instance_PerformEvent(CInstance* self, CInstance* other, int32_t type, int32_t subtype);
// The event on every live instance of the current room (nothing while a room change
// is pending); each instance is self and other.
void PerformEventAll(int32_t type, int32_t subtype);
// The handler of a given object on an instance, without the instance and room-change
// checks (asynchronous events, event_perform_object). False when there is no object.
bool PerformEventForObject(KXObjectBase* self, KXObjectBase* other, int32_t objectIndex, int32_t type,
                           int32_t subtype);

// Set while an uncaught script error from an event is being handled: clean-up events
// are not run then.
bool Event_HandlingError();

// Points error reports and event names at the event-name table and the object table.
// The start-up calls it once the object table exists; calling it again is harmless.
void EventDispatch_InstallNameLookups();

// The destroy path with events: once per instance, the destroy and clean-up events
// run, then it is marked destroyed for the end-of-step removal. Reports "not an
// instance" for any other object.
void Instance_DestroyWithEvents(KXObjectBase* object);
