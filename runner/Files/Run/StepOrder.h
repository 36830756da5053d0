// The step of one frame: every instance of the current room goes through the event
// groups in a fixed order (begin step, networking, timelines, time sources, alarms,
// keyboard, joystick, mouse, step, motion, outside and boundary, asynchronous events,
// collisions, end step, particles). After each group the deferred changes are applied
// and a pending room change ends the step. A group skips instances made by its own
// events (creation stamp above the group's stamp). Main thread only.
#pragma once

#include <cstdint>

#include "Code/RValue.h"
#include "Object/Instance.h"
#include "Object/ObjectLists.h"
#include "Object/ObjectResource.h"

// The groups and upkeep of subsystems that plug into the step. A null hook is a
// group that has nothing to do yet; each keeps its place in the order.
struct StepHooks {
  void (*layersUpdate)() = nullptr;       // layer scrolling and frames, before begin step
  void (*sequencesBeginStep)() = nullptr; // sequences' begin-step event
  void (*networkingAsync)() = nullptr;    // asynchronous networking events
  void (*timelines)() = nullptr;          // timeline moments, when some instance runs one
  void (*keyboardEvents)() = nullptr;     // keyboard, key-press and key-release events
  void (*joystickEvents)() = nullptr;     // legacy joystick events
  void (*mouseEvents)() = nullptr;        // mouse events
  void (*sequencesStep)() = nullptr;      // sequences advance and get the step event
  void (*sequencesUpkeep)() = nullptr;    // sequence instances' upkeep, before motion
  // Image animation of an instance whose sprite a sequence times.
  void (*advanceSequenceSprite)(CInstance* instance) = nullptr;
  // The physics world's step in place of path and speed motion (rooms with a world).
  void (*physicsStep)(double fps, bool anyPath) = nullptr;
  void (*asyncRequests)() = nullptr;          // HTTP and other asynchronous requests
  void (*collisionEvents)() = nullptr;        // the collision event pass (rooms without physics)
  void (*sequencesEndStep)() = nullptr;       // sequences' end-step event
  void (*layerMoves)() = nullptr;             // deferred: instances moved between layers
  void (*layerElementsRemove)() = nullptr;    // deferred: layer elements removed
  void (*audioUpkeep)() = nullptr;            // the audio module's per-step upkeep
};
void Step_SetHooks(const StepHooks& hooks);
// No hooks, no deferred calls, nothing timed or on a path.
void Step_ResetState();
const StepHooks& Step_GetHooks();
// Installs the step hooks: the layer pass before begin step, and the deferred moves of
// instances whose depth changed.
void Layer_InstallStepHooks();
// Installs the asynchronous pass over the request list (HTTP and posted events) as the
// asynchronous requests hook.
void AsyncEvents_InstallHook();

// The whole step.
void Run_Update();
// Applies what events asked for during a group: activation changes, relinks, the
// hooks' deferred work, then the audio upkeep.
void ProcessDeferredChanges();

// A new event-iteration stamp for a group: instances whose creation stamp is above it
// were made by the group's own events and are skipped.
int64_t EventStamp_Next();

// Every live instance, made before the stamp, of the objects that have (type, subtype),
// object by object in list order.
template <typename F> void Step_ForEachListed(int32_t type, int32_t subtype, int64_t stamp, F&& visit) {
  const int32_t* objects = ObjectLists_Get(type, subtype);
  int32_t count = ObjectLists_Count(type, subtype);
  for (int32_t i = 0; i < count; ++i) {
    CObject* object = Object_Find(objects[i]);
    if (!object) continue;
    for (CInstance* instance : object->m_instances)
      if (!(instance->m_instanceFlags & INSTANCE_NOT_ACTIVE) && instance->m_creationSerial <= stamp) visit(instance);
  }
}

// subtype: 0 step, 1 begin step, 2 end step.
void StepEvents_Perform(int32_t subtype);
// Alarms 0 to 11: each alarm at 0 or above counts down; one that reaches 0 fires.
void AlarmEvents_Perform();
// Outside room (latched), intersect boundary (every step), then, when the room's views
// are enabled, outside view and boundary view for each visible view (every step).
void OutsideEvents_Perform();
// Deferred calls, then the asynchronous requests hook.
void AsyncEvents_Perform();
// The asynchronous "other" event (subtypes 60 to 80 but 65 and 76 to 79) for every
// live instance of the objects that have it.
void OtherEvent_PerformAll(int32_t subtype);

// Queues a call of callable with one argument for the next asynchronous group (the
// debug views' controls); the call gets the global object as self and other.
void DeferredCall_Queue(const RValue& callable, const RValue& argument);

// The per-step image animation: image_index advances by image_speed (times the
// sprite's playback speed, per step or per second) and wraps with the animation-end
// event. Sprites played by sequences are advanced by the sequence module.
void Instance_AdvanceImage(CInstance* instance);
