// The room change request and its handling, entering and leaving rooms, the carried
// persistent instances and the end of the game. Invariants: between EndRoom and
// StartRoom the carried instances belong to no room (out of every list and the id map,
// kept alive by the keep-alive container); a persistent room's live copy stays in its
// run-time slot with its instances out of the object lists and the id map.
#include "Run/RoomSwitch.h"
#include "Run/RoomDraw.h"

#include <string>
#include <utility>
#include <vector>

#include "Base/GameHeader.h"
#include "Code/CodeRecord.h"
#include "Code/Conversions.h"
#include "Code/Exception.h"
#include "Code/Script.h"
#include "Debug/Console.h"
#include "Debug/Error.h"
#include "Graphics/TextDraw.h"
#include "IO/Display.h"
#include "IO/Input.h"
#include "Object/CollisionTree.h"
#include "Object/DeferredChanges.h"
#include "Object/GC.h"
#include "Object/Instance.h"
#include "Object/ObjectResource.h"
#include "Object/Struct.h"
#include "Particle/ParticleSystem.h"
#include "Room/Camera.h"
#include "Room/EffectsManager.h"
#include "Room/EventDispatch.h"
#include "Room/Layer.h"
#include "Room/Room.h"
#include "Room/RoomTable.h"
#include "Run/InstanceCreate.h"
#include "Run/MessagePump.h"
#include "Run/StepOrder.h"
#include "Time/TimeSource.h"
#include "Variable/Variable_BuiltIn.h"
#include "UI/UILayer.h"

int32_t g_CurrentRoomIndex = -1;
bool g_RoomStarted = false;

namespace {

constexpr int32_t kOtherGameStart = 2;
constexpr int32_t kOtherGameEnd = 3;
constexpr int32_t kOtherRoomStart = 4;
constexpr int32_t kOtherRoomEnd = 5;
constexpr int32_t kEventTypeRoomCreationCode = -2;
// The debugger link's message kind for room and restart notices.
constexpr int32_t kDebuggerMessageNotice = 2;

bool g_endScriptsRunning = false;
GameRestartHook g_restartHook = nullptr;

// --- Services of systems not built yet: each is the call the room switch makes, with
// nothing to do until its system exists.

DebuggerMessageHook g_debuggerMessageHook = nullptr;
// Layer effects told "room_start" / "room_end".
void Effects_RoomEvent(const char* hook) { g_EffectsManager.CallLayerHooks(hook, nullptr, false); }
// The two built-in effect particle systems reset.
void Particles_ResetEffectSystems() {}
// Input: every connected gamepad announced again (restart).
void Gamepads_AnnounceAll() {}
// The debugger's breakpoints armed again after a restart it ordered.
void Debug_RearmAfterRestart() {}
// Physics bodies belong to their room's world (no physics worlds yet).
void Physics_DestroyBody(CInstance*) {}
// Extensions' finalisation at the end of the game; true when it succeeded.
bool Extensions_Finalize() { return true; }
// The game's run-time services reset at its end: cursor none, sounds stopped and the
// sound state reset, render states and the effects manager reset (its layer effects
// and temporary surfaces).
void RunServices_ResetAtGameEnd() { g_EffectsManager.Clear(); }

// ---

// What every event pass of the room switch ends with: the deferred changes, then the
// removal of destroyed instances as it runs around the room events.
void ApplyDeferred() {
  ProcessDeferredChanges();
  if (Run_Room) Run_Room->RemoveDestroyedInstances(true);
}

// Restores the event context when a code run ends, also by an exception.
class ContextScope {
public:
  ContextScope(int32_t objectIndex, int32_t type, int32_t subtype) : m_saved(g_ErrorContext) {
    g_ErrorContext.objectIndex = objectIndex;
    g_ErrorContext.eventType = type;
    g_ErrorContext.eventSubtype = subtype;
  }
  ~ContextScope() { g_ErrorContext = m_saved; }
  ContextScope(const ContextScope&) = delete;
  ContextScope& operator=(const ContextScope&) = delete;

private:
  ErrorContext m_saved;
};

void RunCode(KXObjectBase* self, CCode* code) {
  RValue result;
  Code_Execute(self, self, code, &result, 0);
}

// Whether the code of a new room instance still runs: not when a room change came up
// meanwhile, unless the instance goes with it (persistent or on a UI layer) or the
// room stays (persistent).
bool InstanceCodeRuns(const CInstance* instance) {
  if (g_PendingRoomChange == kRoomChangeNone) return true;
  return (instance->m_instanceFlags & (INSTANCE_PERSISTENT | INSTANCE_SPACE_UI)) ||
         Room_CurrentIsPersistent();
}

// Pre-create, pre-creation code, create and creation code of the new room's instances
// in creation order. Ids no longer found are skipped, and so are instances placed
// already (a carried instance took the place: it runs no create events).
void CreateRoomInstances(CRoom* room) {
  std::vector<int32_t> order = std::move(room->m_creationOrder);
  room->m_creationOrder.clear();
  for (int32_t id : order) {
    CInstance* instance = Instance_FindById(id);
    if (!instance) continue;
    if (instance->m_instanceFlags & INSTANCE_CARRIED_OVER) {
      instance->m_instanceFlags &= ~uint32_t(INSTANCE_CARRIED_OVER);
      continue;
    }
    if (instance->m_instanceFlags & INSTANCE_NOT_LIVE) continue;
    PerformEvent(instance, instance, instance->m_objectIndex, EVENT_PRE_CREATE, 0, false);
    if (instance->m_preCreateCode && InstanceCodeRuns(instance)) {
      ContextScope context(instance->m_objectIndex, EVENT_PRE_CREATE, 0);
      RunCode(instance, instance->m_preCreateCode);
    }
    instance->m_instanceFlags |= INSTANCE_CREATED;
    PerformEvent(instance, instance, instance->m_objectIndex, EVENT_CREATE, 0, false);
    if (instance->m_creationCode && InstanceCodeRuns(instance)) RunCode(instance, instance->m_creationCode);
  }
}

// The room's creation code with a fresh plain object as self and other.
void RunRoomCreationCode(CCode* code) {
  KXObjectBase* scope = Struct_Create();
  ContextScope context(-1, kEventTypeRoomCreationCode, -1);
  RunCode(scope, code);
}

} // namespace

// ---------------------------------------------------------------------------
// Current room


// ---------------------------------------------------------------------------
// Requests

void Room_RequestChange(int32_t index) {
  if (g_PendingRoomChange == kRoomChangeEndAfterError || g_PendingRoomChange == kRoomChangeEndGame) {
    DebugConsole->Output("Unable to change room when exiting the game\n");
    return;
  }
  Variable_ResetTransitionKind();
  // The check comes before the request is set: a script that catches the report must
  // not leave an index that names no room pending.
  if (!Room_Exists(index)) {
    Error_Report("Unexisting room number: %d", index);
    g_PendingRoomChange = kRoomChangeEndAfterError;
    return;
  }
  g_PendingRoomChange = index;
}

int32_t Room_Previous(int32_t index) {
  const std::vector<int32_t>& order = Room_Order();
  if (order.size() < 2) return -1;
  for (size_t i = 1; i < order.size(); ++i)
    if (order[i] == index) return order[i - 1];
  return order[order.size() - 2];
}

namespace {

// Asks for the room next to the current one, or reports pastTheEnd when the current
// room is the order's end room.
void GotoInOrder(int32_t endRoom, int32_t (*neighbour)(int32_t), const char* pastTheEnd) {
  if (g_CurrentRoomIndex == endRoom) {
    Error_Report("%s", pastTheEnd);
    g_PendingRoomChange = kRoomChangeEndAfterError;
    return;
  }
  Room_RequestChange(neighbour(g_CurrentRoomIndex));
}

} // namespace

void Room_GotoNext() { GotoInOrder(Room_Last(), Room_Next, "Moving to next room after the last room."); }
void Room_GotoPrevious() {
  GotoInOrder(Room_First(), Room_Previous, "Moving to previous room before the first room.");
}

void Game_RequestRestart() {
  g_PendingRoomChange = kRoomChangeRestart;
  if (!g_GameHeader.debugOff) DebuggerLink_Message(kDebuggerMessageNotice, "Game restarted");
}

void Game_SetRestartHook(GameRestartHook hook) { g_restartHook = hook; }
void Room_SetDebuggerMessageHook(DebuggerMessageHook hook) { g_debuggerMessageHook = hook; }
void DebuggerLink_Message(int32_t kind, const char* text) {
  if (g_debuggerMessageHook) g_debuggerMessageHook(kind, text);
}

void Game_RunEndScripts() {
  if (g_endScriptsRunning) return;
  struct Running {
    Running() { g_endScriptsRunning = true; }
    ~Running() { g_endScriptsRunning = false; }
  } running;
  // The list is taken first: it runs once, even when one of its scripts fails.
  std::vector<int32_t> scripts;
  scripts.swap(g_GameEndScripts);
  for (int32_t codeIndex : scripts) {
    CCode code(codeIndex, 0);
    RunCode(g_GlobalObject, &code);
  }
  g_PendingRoomChange = kRoomChangeEndGame;
}

void Game_End(int32_t argc, const RValue* args) {
  if (argc >= 1 && args) g_ExitCode = Value_GetInt32(&args[0]);
  if (g_endScriptsRunning) return;
  Game_RunEndScripts();
  OutputConsole->Output("###game_end###%d\n", g_ExitCode);
}

// ---------------------------------------------------------------------------
// Handling

bool HandleRoomChangeRequest() {
  int32_t request = g_PendingRoomChange;
  switch (request) {
  case kRoomChangeNone:
    return false;
  case kRoomChangeEndGame:
  case kRoomChangeEndAfterError:
    g_Running = false;
    return true;
  case kRoomChangeRestart:
    EndGame();
    Gamepads_AnnounceAll();
    Debug_RearmAfterRestart();
    // The restarted game enters its first room as at the first start.
    g_FirstRoomEntered = false;
    if (g_restartHook) {
      g_restartHook();
    } else {
      Persistent_Release(true);
      StartRoom(Room_First(), true);
    }
    return false;
  default:
    SwitchRoom(request);
    return false;
  }
}

void SwitchRoom(int32_t index) {
  // Only a request set around Room_RequestChange can name a room that does not exist;
  // it is dropped rather than entered.
  if (!Room_Exists(index)) {
    DebugConsole->Output("Room change to non-existing room %d ignored\n", index);
    g_PendingRoomChange = kRoomChangeNone;
    return;
  }
  if (!g_GameHeader.debugOff) {
    std::string notice =
        std::string("Room switch from ") + Room_GetName(g_CurrentRoomIndex) + " to " + Room_GetName(index);
    DebuggerLink_Message(kDebuggerMessageNotice, notice.c_str());
  }
  EndRoom(false);
  StartRoom(index, false);
}

void StartRoom(int32_t index, bool firstRoom) {
  g_PendingRoomChange = kRoomChangeNone;
  if (!Room_Exists(index)) {
    DebugConsole->Output("StartRoom: room %d does not exist\n", index);
    return;
  }
  if (firstRoom) {
    IO_Clear();
    EventDispatch_InstallNameLookups();
  }
  Particles_ResetEffectSystems();

  if (Room_RunTimeCount() < index + 1) Room_ResizeRunTime(index + 1);
  g_CurrentRoomIndex = index;
  g_ErrorContext.room = index;
  CRoom* room = Room_GetRunTime(index);
  Room_SetCurrent(room);
  bool newRoom = room == nullptr;
  if (newRoom) {
    room = new CRoom();
    room->CopyFrom(Room_GetFromIndex(index), false, true);
    Room_SetRunTime(index, room);
    Room_SetCurrent(room);
  } else {
    room->TakeBackInstances();
  }

  CollisionTree_Rebuild(false);
  g_CameraManager.RoomStart();
  ParticleSystem_RoomStart();
  Room_SizeDisplay();
  Layer_AttachUILayers(room);
  UILayers_LayoutRoom();
  Persistent_PlaceInRoom();
  room->InstantiateLayers();

  if (newRoom) CreateRoomInstances(room);
  ApplyDeferred();
  Persistent_Forget();
  if (firstRoom) {
    PerformEventAll(EVENT_OTHER, kOtherGameStart);
    ApplyDeferred();
  }
  if (newRoom && room->m_creationCode) RunRoomCreationCode(room->m_creationCode);
  PerformEventAll(EVENT_OTHER, kOtherRoomStart);
  Effects_RoomEvent("room_start");
  ApplyDeferred();
  g_RoomStarted = true;
}

void EndRoom(bool gameEnding) {
  CRoom* room = Run_Room;
  if (!room) return;
  // The cameras of a persistent room's views outlive it; the other room copies go.
  for (CView* view : room->m_views)
    if (CCamera* camera = g_CameraManager.GetCamera(view->cameraId)) camera->m_persistentRoom = room->m_persistent;
  g_CameraManager.RoomEnd();
  ApplyDeferred();
  {
    // The end events run with no change pending, so that they reach every instance.
    struct Restore {
      int32_t saved = g_PendingRoomChange;
      Restore() { g_PendingRoomChange = kRoomChangeNone; }
      ~Restore() { g_PendingRoomChange = saved; }
    } restore;
    Effects_RoomEvent("room_end");
    PerformEventAll(EVENT_OTHER, kOtherRoomEnd);
    ApplyDeferred();
    if (gameEnding) {
      PerformEventAll(EVENT_OTHER, kOtherGameEnd);
      room->CleanUpPersistent();
      ApplyDeferred();
    }
  }
  ParticleSystem_RoomEnd();
  IO_Clear(); // keys held at the end of a room don't carry into the next
  Room_ApplyPendingActivations();
  Persistent_CollectFromRoom(true);
  g_ActiveInstanceListStale = g_DeactivatedInstanceListStale = true;

  if (room->m_persistent) {
    room->SetAsideInstances();
  } else {
    Layer_ReleaseRoomRuntime(room);
    // Cleared before it is deleted, so that a script error in a Clean Up event reaches
    // the caller instead of leaving a destructor. A room whose clearing failed stays in
    // its slot for the end of the game to free (each Clean Up runs once).
    room->Clear();
    Room_SetRunTime(g_CurrentRoomIndex, nullptr);
    delete room;
    Room_SetCurrent(nullptr);
    g_DestroyedInstanceCount = 0;
  }
  g_ActivationChangeSet.Clear();
}

namespace {

// Every live copy goes and no room is current. Each room is cleared first, outside
// its destructor: a script error in a Clean Up event is handled and the clearing goes
// on (each Clean Up runs once, so it ends).
void FreeLiveRooms() {
  for (int32_t i = 0; i < Room_RunTimeCount(); ++i) {
    CRoom* room = Room_GetRunTime(i);
    for (bool cleared = !room; !cleared;) {
      try {
        room->Clear();
        cleared = true;
      } catch (const KXRILException& e) {
        Exception_HandleUncaught(e);
      }
    }
  }
  Room_FreeRunTime();
  Room_SetCurrent(nullptr);
  g_CurrentRoomIndex = -1;
  g_RoomStarted = false;
}

} // namespace

void EndGame() {
  try {
    UILayers_Reset();
    EndRoom(true);
    FreeLiveRooms();
    if (Extensions_Finalize()) {
      RunServices_ResetAtGameEnd();
      Display_ResetAtGameEnd();
      Text_ResetDrawState();
      TimeSources_DestroyCallLater();
      CollisionTree_Clear();
      GC_Step(4);
    }
  } catch (const KXRILException& e) {
    Exception_HandleUncaught(e);
    // The live copies go even when an end event failed: a restart must not find a
    // room of the game that ended.
    FreeLiveRooms();
  }
}

// ---------------------------------------------------------------------------
// Carried instances

void Persistent_CollectFromRoom(bool includePersistent) {
  CRoom* room = Run_Room;
  Persistent_Forget();
  if (!room) return;
  for (CInstance* instance = room->m_active.head; instance; instance = instance->m_roomNext) {
    Physics_DestroyBody(instance);
    uint32_t flags = instance->m_instanceFlags;
    bool carried = (flags & INSTANCE_SPACE_UI) ||
                   (includePersistent && !(flags & INSTANCE_NOT_ACTIVE) && (flags & INSTANCE_PERSISTENT));
    if (carried) Persistent_Carry(instance);
  }
  for (CInstance* instance = room->m_deactivated.head; instance; instance = instance->m_roomNext) {
    Physics_DestroyBody(instance);
    if (instance->m_instanceFlags & INSTANCE_SPACE_UI) Persistent_Carry(instance);
  }
  // A persistent room stays: what goes with the game leaves it now. Any other room
  // hands them over when it is destroyed.
  if (room->m_persistent) room->HandOverCarried(false);
  ApplyDeferred();
}

void Room_ApplyPendingActivations() {
  if (Run_Room && g_ActivationChangeSet.Count() > 0) Run_Room->ApplyActivationChanges();
  g_ActivationChangeSet.Clear();
}

void RoomSwitch_ResetState() {
  Persistent_FreeAll();
  Room_Free();
  Layer_FreeDetached();
  Room_SetCurrent(nullptr);
  g_CurrentRoomIndex = -1;
  g_RoomStarted = false;
  g_FirstRoomEntered = false;
  g_PendingRoomChange = kRoomChangeNone;
  g_InstanceCounter = kInstanceIdBase - 1;
  g_DestroyedInstanceCount = 0;
  g_endScriptsRunning = false;
  g_restartHook = nullptr;
  g_debuggerMessageHook = nullptr;
}
