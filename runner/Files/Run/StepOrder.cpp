// Run_Update and its event groups. The groups run from one table, so the order lives
// in one place; after each the deferred changes are applied and a room change ends
// the step.
#include "Run/StepOrder.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <utility>

#include "Base/GameClock.h"
#include "Code/Method.h"
#include "Code/Script.h"
#include "IO/AsyncRequest.h"
#include "Object/Collision.h"
#include "Object/DeferredChanges.h"
#include "Object/GC.h"
#include "Object/Instance.h"
#include "Object/InstanceMotion.h"
#include "Object/ObjectLists.h"
#include "Object/ObjectResource.h"
#include "Particle/ParticleSystem.h"
#include "Path/PathFollow.h"
#include "Room/EffectsManager.h"
#include "Room/EventDispatch.h"
#include "Room/Layer.h"
#include "Room/Room.h"
#include "Run/RoomSwitch.h"
#include "Sprite/Sprite.h"
#include "Time/TimeSource.h"

namespace {

// Set while the instance is outside the room, so the outside event fires once per exit.
constexpr uint32_t kInstanceOutsideRoom = 0x2000;

constexpr int32_t kOtherOutsideRoom = 0;
constexpr int32_t kOtherIntersectBoundary = 1;
constexpr int32_t kOtherAnimationEnd = 7;
constexpr int32_t kOtherPathEnd = 8;
constexpr int32_t kOtherOutsideView0 = 40;
constexpr int32_t kOtherBoundaryView0 = 50;
// The view events leave out instances on UI layers, which no view shows.
constexpr uint32_t kNotInViews = INSTANCE_NOT_ACTIVE | INSTANCE_SPACE_UI;

StepHooks g_hooks;
std::deque<std::pair<RValue, RValue>> g_deferredCalls;

// What the pre-step pass saw.
bool g_anyTimeline = false;
bool g_anyPath = false;

void Call(void (*hook)()) {
  if (hook) hook();
}

bool HasShape(const CInstance* instance) {
  return Sprite_Exists(instance->m_spriteIndex) || Sprite_Exists(instance->m_maskIndex);
}

// The area a view shows: the view's rectangle turned by its angle round its centre
// (corners top-left, top-right, bottom-right, bottom-left), with its axis-aligned
// bounds for the quick tests.
struct ViewArea {
  OrientedBox shape;
  float left, top, right, bottom;
  bool rotated;

  explicit ViewArea(const CView& view) {
    rotated = view.angle != 0.0f;
    const float halfW = view.viewW * 0.5f, halfH = view.viewH * 0.5f;
    const float cx = view.viewX + halfW, cy = view.viewY + halfH;
    const double radians = double(view.angle) * (3.14159265358979323846 / 180.0);
    const float c = rotated ? float(std::cos(radians)) : 1.0f, s = rotated ? float(std::sin(radians)) : 0.0f;
    const float ox[4] = {-halfW, halfW, halfW, -halfW}, oy[4] = {-halfH, -halfH, halfH, halfH};
    left = top = INFINITY;
    right = bottom = -INFINITY;
    for (int32_t i = 0; i < 4; ++i) {
      shape.x[i] = cx + ox[i] * c + oy[i] * s;
      shape.y[i] = cy - ox[i] * s + oy[i] * c;
      left = std::min(left, shape.x[i]);
      right = std::max(right, shape.x[i]);
      top = std::min(top, shape.y[i]);
      bottom = std::max(bottom, shape.y[i]);
    }
  }
  bool Contains(float px, float py) const {
    bool inBounds = px >= left && px <= right && py >= top && py <= bottom;
    return inBounds && (!rotated || shape.ContainsPoint(px, py));
  }
  // Whether the box meets the view: past the bounds test only a turned view's own
  // axes can still separate them.
  bool Overlaps(const BBox& box) const {
    if (box.right < left || box.left > right || box.bottom < top || box.top > bottom) return false;
    return !rotated || shape.Overlaps(Corners(box));
  }
  // The box lies wholly inside: strictly within the bounds when the view is not
  // turned, else all four corners inside the turned rectangle.
  bool Encloses(const BBox& box) const {
    if (!rotated) return box.left > left && box.right < right && box.top > top && box.bottom < bottom;
    OrientedBox corners = Corners(box);
    for (int32_t i = 0; i < 4; ++i)
      if (!shape.ContainsPoint(corners.x[i], corners.y[i])) return false;
    return true;
  }
  static OrientedBox Corners(const BBox& box) {
    return OrientedBox{{box.left, box.right, box.right, box.left}, {box.top, box.top, box.bottom, box.bottom}};
  }
};

// Outside view v and boundary view v (other 40 + v, 50 + v) for the view's area.
void ViewEvents_Perform(int32_t view, const ViewArea& area) {
  Step_ForEachListed(EVENT_OTHER, kOtherOutsideView0 + view, EventStamp_Next(), [&](CInstance* instance) {
    if (instance->m_instanceFlags & kNotInViews) return;
    bool outside = HasShape(instance) ? !area.Overlaps(instance->GetBoundingBox())
                                      : !area.Contains(instance->m_x, instance->m_y);
    if (outside) Instance_PerformEvent(instance, instance, EVENT_OTHER, kOtherOutsideView0 + view);
  });
  Step_ForEachListed(EVENT_OTHER, kOtherBoundaryView0 + view, EventStamp_Next(), [&](CInstance* instance) {
    if ((instance->m_instanceFlags & kNotInViews) || !HasShape(instance)) return;
    const BBox& box = instance->GetBoundingBox();
    if (area.Overlaps(box) && !area.Encloses(box))
      Instance_PerformEvent(instance, instance, EVENT_OTHER, kOtherBoundaryView0 + view);
  });
}

// Previous positions, image animation, and what later groups need to know.
void PrepareInstances() {
  g_anyTimeline = g_anyPath = false;
  for (CInstance* instance = Run_Room->m_active.head; instance; instance = instance->m_roomNext) {
    instance->m_xprevious = instance->m_x;
    instance->m_yprevious = instance->m_y;
    if (instance->HasPathState()) instance->SetPathPositionPrevious(instance->PathState().pathPosition);
    Instance_AdvanceImage(instance);
    if (instance->m_instanceFlags & INSTANCE_TIMELINE_RUNNING) g_anyTimeline = true;
    if (instance->PathState().pathIndex >= 0) g_anyPath = true;
  }
}

void BeginStepGroup() {
  Call(g_hooks.layersUpdate);
  Call(g_hooks.sequencesBeginStep);
  StepEvents_Perform(1);
}

void NetworkingGroup() { Call(g_hooks.networkingAsync); }

void TimelinesGroup() {
  if (g_anyTimeline) Call(g_hooks.timelines);
}

void TimeSourcesGroup() { TimeSources_Step(); }
void KeyboardGroup() { Call(g_hooks.keyboardEvents); }
void JoystickGroup() { Call(g_hooks.joystickEvents); }
void MouseGroup() { Call(g_hooks.mouseEvents); }

void StepGroup() {
  g_EffectsManager.Step();
  Call(g_hooks.sequencesStep);
  StepEvents_Perform(0);
}

void MotionGroup() {
  Call(g_hooks.sequencesUpkeep);
  if (Run_Room->m_physicsWorld) {
    if (g_hooks.physicsStep) g_hooks.physicsStep(g_GameClock.GetFPS(), g_anyPath);
    return;
  }
  int64_t stamp = EventStamp_Next();
  for (CInstance* instance = Run_Room->m_active.head; instance; instance = instance->m_roomNext) {
    Instance_ApplyFrictionGravity(instance);
    if (Path_AdvanceInstance(instance) && instance->m_creationSerial <= stamp)
      Instance_PerformEvent(instance, instance, EVENT_OTHER, kOtherPathEnd);
    instance->SetPosition(instance->m_x + instance->m_hspeed, instance->m_y + instance->m_vspeed);
  }
}

void CollisionGroup() {
  if (!Run_Room->m_physicsWorld) Call(g_hooks.collisionEvents);
}

void EndStepGroup() {
  Call(g_hooks.sequencesEndStep);
  StepEvents_Perform(2);
}

using Group = void (*)();
const Group kGroups[] = {
    BeginStepGroup,        NetworkingGroup,     TimelinesGroup, TimeSourcesGroup, AlarmEvents_Perform,
    KeyboardGroup,         JoystickGroup,       MouseGroup,     StepGroup,        MotionGroup,
    OutsideEvents_Perform, AsyncEvents_Perform, CollisionGroup, EndStepGroup,
};

} // namespace

void Step_SetHooks(const StepHooks& hooks) { g_hooks = hooks; }
const StepHooks& Step_GetHooks() { return g_hooks; }

int64_t EventStamp_Next() { return g_EventStamp++; }

void Run_Update() {
  if (!Run_Room) return;
  PrepareInstances();
  for (Group group : kGroups) {
    // An event may have ended the room (a fatal error, say); nothing is left to step.
    if (!Run_Room) return;
    group();
    ProcessDeferredChanges();
    if (g_PendingRoomChange != kRoomChangeNone) return;
  }
  ParticleSystem_UpdateAll();
  ProcessDeferredChanges();
}

void ProcessDeferredChanges() {
  if (g_ActivationChangeSet.Count() > 0) {
    if (Run_Room) Run_Room->ApplyActivationChanges();
    g_ActivationChangeSet.Clear();
  }
  for (int32_t i = 0; i < g_RelinkList.Count(); ++i) {
    CInstance* instance = g_RelinkList.At(i);
    instance->RelinkObjectLists();
    instance->m_instanceFlags &= ~uint32_t(INSTANCE_OBJECT_CHANGED);
  }
  g_RelinkList.Clear();
  Call(g_hooks.layerMoves);
  ParticleSystem_ProcessDeferred();
  Call(g_hooks.layerElementsRemove);
  Call(g_hooks.audioUpkeep);
}

void StepEvents_Perform(int32_t subtype) {
  int64_t stamp = EventStamp_Next();
  Step_ForEachListed(EVENT_STEP, subtype, stamp,
                [&](CInstance* instance) { Instance_PerformEvent(instance, instance, EVENT_STEP, subtype); });
}

void AlarmEvents_Perform() {
  int64_t stamp = EventStamp_Next();
  for (int32_t alarm = 0; alarm < kAlarmCount; ++alarm) {
    Step_ForEachListed(EVENT_ALARM, alarm, stamp, [&](CInstance* instance) {
      int32_t value = instance->GetAlarm(alarm);
      if (value < 0) return;
      instance->SetAlarm(alarm, --value);
      if (value == 0) Instance_PerformEvent(instance, instance, EVENT_ALARM, alarm);
    });
  }
}

void OutsideEvents_Perform() {
  const float width = float(Run_Room->m_width);
  const float height = float(Run_Room->m_height);
  Step_ForEachListed(EVENT_OTHER, kOtherOutsideRoom, EventStamp_Next(), [&](CInstance* instance) {
    bool inside;
    if (HasShape(instance)) {
      const BBox& box = instance->GetBoundingBox();
      inside = box.right >= 0.0f && box.left <= width && box.bottom >= 0.0f && box.top <= height;
    } else {
      inside =
          instance->m_x >= 0.0f && instance->m_x <= width && instance->m_y >= 0.0f && instance->m_y <= height;
    }
    if (inside) {
      instance->m_instanceFlags &= ~kInstanceOutsideRoom;
    } else if (!(instance->m_instanceFlags & kInstanceOutsideRoom)) {
      Instance_PerformEvent(instance, instance, EVENT_OTHER, kOtherOutsideRoom);
      instance->m_instanceFlags |= kInstanceOutsideRoom;
    }
  });
  Step_ForEachListed(EVENT_OTHER, kOtherIntersectBoundary, EventStamp_Next(), [&](CInstance* instance) {
    bool crosses;
    if (HasShape(instance)) {
      const BBox& box = instance->GetBoundingBox();
      crosses = box.left < 0.0f || box.right > width || box.top < 0.0f || box.bottom > height;
    } else {
      crosses =
          instance->m_x < 0.0f || instance->m_x > width || instance->m_y < 0.0f || instance->m_y > height;
    }
    if (crosses) Instance_PerformEvent(instance, instance, EVENT_OTHER, kOtherIntersectBoundary);
  });
  if (!Run_Room->m_enableViews) return;
  // A view's camera is made from the view's own rectangle and angle, so the view holds
  // the area its camera shows.
  for (int32_t view = 0; view < CRoom::kViewCount; ++view) {
    const CView* v = Run_Room->m_views[view];
    if (v && v->visible) ViewEvents_Perform(view, ViewArea(*v));
  }
}

void AsyncEvents_Perform() {
  // Calls queued by a deferred call run in the next asynchronous group, not this one.
  std::deque<std::pair<RValue, RValue>> calls;
  calls.swap(g_deferredCalls);
  for (auto& [callable, argument] : calls) {
    RValue result;
    RValue* args[] = {&argument};
    Method_Call(g_GlobalObject, g_GlobalObject, &result, 1, &callable, args);
  }
  Call(g_hooks.asyncRequests);
}

void OtherEvent_PerformAll(int32_t subtype) {
  if (subtype < 60 || subtype > 80 || subtype == 65 || (subtype >= 76 && subtype <= 79)) return;
  Step_ForEachListed(EVENT_OTHER, subtype, EventStamp_Next(), [&](CInstance* instance) {
    PerformEventForObject(instance, instance, instance->m_objectIndex, EVENT_OTHER, subtype);
  });
}

void DeferredCall_Queue(const RValue& callable, const RValue& argument) {
  g_deferredCalls.emplace_back(callable, argument);
}

void Instance_AdvanceImage(CInstance* instance) {
  CSprite* sprite = Sprite_Get(instance->m_spriteIndex);
  if (sprite && sprite->m_sequence) {
    if (g_hooks.advanceSequenceSprite) g_hooks.advanceSequenceSprite(instance);
    return;
  }
  float index = instance->m_imageIndex;
  if (!sprite) {
    index += instance->m_imageSpeed;
  } else if (sprite->m_playbackSpeedType == 1) {
    index += instance->m_imageSpeed * sprite->m_playbackSpeed;
  } else {
    double fps = g_GameClock.GetFPS();
    if (fps != 0.0) index += float(instance->m_imageSpeed * sprite->m_playbackSpeed / fps);
  }
  int32_t frames = instance->GetImageNumber();
  if (frames == 0) {
    // Nothing to wrap round: the animation counts as ended every step.
    instance->m_imageIndex = index;
    Instance_PerformEvent(instance, instance, EVENT_OTHER, kOtherAnimationEnd);
    return;
  }
  float n = float(frames);
  if (index < n && index >= 0.0f) {
    instance->m_imageIndex = index;
    return;
  }
  float wrapped = std::fmod(index, n);
  if (wrapped < 0.0f) wrapped += n;
  instance->m_imageIndex = wrapped;
  instance->m_pendingFrameWrap += index - wrapped;
  Instance_PerformEvent(instance, instance, EVENT_OTHER, kOtherAnimationEnd);
}

void Step_ResetState() {
  g_hooks = StepHooks{};
  g_deferredCalls.clear();
  g_anyTimeline = false;
  g_anyPath = false;
}

void AsyncEvents_InstallHook() {
  StepHooks hooks = Step_GetHooks();
  hooks.asyncRequests = [] { Async_ProcessEvents(OtherEvent_PerformAll); };
  Step_SetHooks(hooks);
}

void Layer_InstallStepHooks() {
  StepHooks hooks = Step_GetHooks();
  hooks.layersUpdate = [] { Layer_UpdateAll(Run_Room); };
  hooks.layerMoves = Layer_ProcessDepthChanges;
  hooks.layerElementsRemove = [] { Layer_ProcessPendingRemovals(Run_Room); };
  Step_SetHooks(hooks);
}
