// Room records, the room change request and its handling, entering and leaving a room
// and the end of the game. One run-time room exists at a time: the current one, made
// from its record when entered and freed when left.
#include "Run/RoomSwitch.h"

#include <memory>
#include <utility>

#include "Code/CodeRecord.h"
#include "Code/Conversions.h"
#include "Code/Exception.h"
#include "Code/Script.h"
#include "Debug/Console.h"
#include "Debug/Error.h"
#include "Object/GC.h"
#include "Object/Instance.h"
#include "Object/ObjectResource.h"
#include "Object/Struct.h"
#include "Room/DeferredChanges.h"
#include "Room/Room.h"
#include "Run/EventDispatch.h"
#include "Run/GameClock.h"
#include "Run/GameData.h"
#include "Run/InstanceCreate.h"
#include "Run/MessagePump.h"
#include "Run/StepOrder.h"

int32_t g_CurrentRoomIndex = -1;

namespace {

constexpr int32_t kOtherGameStart = 2;
constexpr int32_t kOtherGameEnd = 3;
constexpr int32_t kOtherRoomStart = 4;
constexpr int32_t kOtherRoomEnd = 5;
constexpr int32_t kEventTypeRoomCreationCode = -2;

// A record with the code records its code indices name.
struct RoomEntry {
  RoomRecord record;
  std::unique_ptr<CCode> creationCode;
  std::vector<std::unique_ptr<CCode>> instanceCreation; // per instance record, null for none
  std::vector<std::unique_ptr<CCode>> instancePreCreate;
};

std::vector<RoomEntry> g_rooms;
std::vector<int32_t> g_order;
bool g_currentPersistent = false;
bool g_roomStarted = false;

bool g_endScriptsRunning = false;
GameRestartHook g_restartHook = nullptr;

std::unique_ptr<CCode> MakeCode(int32_t codeIndex) {
  return codeIndex >= 0 ? std::make_unique<CCode>(codeIndex, 0) : nullptr;
}

void RunCode(KXObjectBase* self, CCode* code) {
  RValue result;
  Code_Execute(self, self, code, &result, 0);
}

// What every event pass of the room switch ends with.
void ApplyDeferred() {
  ProcessDeferredChanges();
  Instance_RemoveDestroyed();
}

// Whether the code of a room instance still runs: not when a room change came up
// meanwhile, unless the instance goes with it (persistent or on a UI layer) or the
// room stays (persistent).
bool InstanceCodeRuns(const CInstance* instance) {
  if (g_PendingRoomChange == kRoomChangeNone) return true;
  return (instance->m_instanceFlags & (INSTANCE_PERSISTENT | INSTANCE_SPACE_UI)) || g_currentPersistent;
}

// Makes the record's instances in the room; returns their ids in creation order.
std::vector<int32_t> PlaceInstances(CRoom* room, RoomEntry& entry) {
  std::vector<int32_t> ids;
  const std::vector<RoomInstanceRecord>& records = entry.record.instances;
  for (size_t i = 0; i < records.size(); ++i) {
    const RoomInstanceRecord& r = records[i];
    if (r.objectIndex < 0) continue;
    CObject* object = Object_Find(r.objectIndex);
    if (!object) {
      DebugConsole->Output("Room %s places an instance of non-existing object %d: skipped\n",
                           entry.record.name.c_str(), r.objectIndex);
      continue;
    }
    // An id the data gives is kept unless an instance already holds it; the counter
    // moves past it so later instances never take it again.
    int32_t id = r.id;
    if (id < kInstanceIdBase || Instance_FindById(id)) id = Room_NextInstanceId();
    if (id > g_InstanceCounter) g_InstanceCounter = id;
    CInstance* instance = new CInstance(r.x, r.y, id, r.objectIndex, true);
    instance->m_depth = float(object->m_depth);
    instance->SetImageXScale(r.xscale);
    instance->SetImageYScale(r.yscale);
    instance->m_imageSpeed = r.imageSpeed;
    instance->SetImageIndex(r.imageIndex);
    instance->SetImageBlend(r.colour & 0xFFFFFFu);
    instance->SetImageAlpha(float(r.colour >> 24) / 255.0f);
    instance->SetImageAngle(r.angle);
    instance->m_creationCode = entry.instanceCreation[i].get();
    instance->m_preCreateCode = entry.instancePreCreate[i].get();
    room->AddInstance(instance);
    ids.push_back(id);
  }
  return ids;
}

// Pre-create and create events of the room's instances, each with its own code.
void CreateInstances(const std::vector<int32_t>& ids) {
  for (int32_t id : ids) {
    CInstance* instance = Instance_FindById(id);
    if (!instance) continue;
    if (instance->m_instanceFlags & INSTANCE_CARRIED_OVER) {
      instance->m_instanceFlags &= ~uint32_t(INSTANCE_CARRIED_OVER);
      continue;
    }
    if (instance->m_instanceFlags & INSTANCE_NOT_LIVE) continue;
    PerformEvent(instance, instance, instance->m_objectIndex, EVENT_PRE_CREATE, 0, false);
    if (instance->m_preCreateCode && InstanceCodeRuns(instance)) {
      ErrorContext saved = g_ErrorContext;
      g_ErrorContext.objectIndex = instance->m_objectIndex;
      g_ErrorContext.eventType = EVENT_PRE_CREATE;
      g_ErrorContext.eventSubtype = 0;
      try {
        RunCode(instance, instance->m_preCreateCode);
      } catch (...) {
        g_ErrorContext = saved;
        throw;
      }
      g_ErrorContext = saved;
    }
    instance->m_instanceFlags |= INSTANCE_CREATED;
    PerformEvent(instance, instance, instance->m_objectIndex, EVENT_CREATE, 0, false);
    if (instance->m_creationCode && InstanceCodeRuns(instance)) RunCode(instance, instance->m_creationCode);
  }
}

void RunRoomCreationCode(int32_t index, CCode* code) {
  KXObjectBase* scope = Struct_Create();
  ErrorContext saved = g_ErrorContext;
  g_ErrorContext.objectIndex = -1;
  g_ErrorContext.eventType = kEventTypeRoomCreationCode;
  g_ErrorContext.eventSubtype = -1;
  g_ErrorContext.room = index;
  try {
    RunCode(scope, code);
  } catch (...) {
    g_ErrorContext = saved;
    throw;
  }
  g_ErrorContext = saved;
}

// Clean up for every instance of the room whose destroy path has not run it.
void CleanUpInstances(CRoom* room) {
  for (RoomInstanceList* list : {&room->m_active, &room->m_deactivated})
    for (CInstance* instance = list->head; instance; instance = instance->m_roomNext)
      if (!(instance->m_instanceFlags & INSTANCE_DESTROY_DONE))
        PerformEvent(instance, instance, instance->m_objectIndex, EVENT_CLEANUP, 0, false);
}

} // namespace

// ---------------------------------------------------------------------------
// Room records

void RoomRecords_Set(std::vector<RoomRecord> rooms, std::vector<int32_t> order) {
  RoomRecords_Clear();
  g_rooms.reserve(rooms.size());
  for (RoomRecord& record : rooms) {
    RoomEntry entry;
    entry.creationCode = MakeCode(record.creationCode);
    for (const RoomInstanceRecord& r : record.instances) {
      entry.instanceCreation.push_back(MakeCode(r.creationCode));
      entry.instancePreCreate.push_back(MakeCode(r.preCreateCode));
    }
    entry.record = std::move(record);
    g_rooms.push_back(std::move(entry));
  }
  if (order.empty())
    for (int32_t i = 0; i < int32_t(g_rooms.size()); ++i)
      order.push_back(i);
  g_order = std::move(order);
}

void RoomRecords_Clear() {
  // Instances of a room being freed must not point at its code records.
  if (Run_Room) {
    for (RoomInstanceList* list : {&Run_Room->m_active, &Run_Room->m_deactivated})
      for (CInstance* instance = list->head; instance; instance = instance->m_roomNext)
        instance->m_creationCode = instance->m_preCreateCode = nullptr;
  }
  g_rooms.clear();
  g_order.clear();
}

int32_t Room_Count() { return int32_t(g_rooms.size()); }
bool Room_Exists(int32_t index) {
  return index >= 0 && index < Room_Count() && g_rooms[size_t(index)].record.exists;
}
const char* Room_GetName(int32_t index) {
  return Room_Exists(index) ? g_rooms[size_t(index)].record.name.c_str() : nullptr;
}
int32_t Room_First() {
  for (int32_t index : g_order)
    if (Room_Exists(index)) return index;
  return -1;
}

bool Room_CurrentIsPersistent() { return g_currentPersistent; }
void Room_SetCurrent(CRoom* room) { Run_Room = room; }

// ---------------------------------------------------------------------------
// Requests

void Room_RequestChange(int32_t index) {
  if (g_PendingRoomChange == kRoomChangeEndAfterError || g_PendingRoomChange == kRoomChangeEndGame) {
    DebugConsole->Output("Unable to change room when exiting the game\n");
    return;
  }
  g_PendingRoomChange = index;
  if (!Room_Exists(index)) {
    Error_Report("Unexisting room number: %d", index);
    g_PendingRoomChange = kRoomChangeEndAfterError;
  }
}

namespace {

// The room |step| places away from index in the room order (1 next, -1 previous).
int32_t RoomInOrder(int32_t index, int32_t step) {
  if (!Room_Exists(index)) return -1;
  int32_t count = int32_t(g_order.size());
  int32_t at = 0;
  while (at < count && g_order[size_t(at)] != index)
    ++at;
  if (at == count) return -1;
  for (at += step; at >= 0 && at < count; at += step)
    if (Room_Exists(g_order[size_t(at)])) return g_order[size_t(at)];
  return -1;
}

void GotoInOrder(int32_t step, const char* pastTheEnd) {
  int32_t index = RoomInOrder(g_CurrentRoomIndex, step);
  if (index < 0) {
    Error_Report("%s", pastTheEnd);
    g_PendingRoomChange = kRoomChangeEndAfterError;
    return;
  }
  Room_RequestChange(index);
}

} // namespace

int32_t Room_Next(int32_t index) { return RoomInOrder(index, 1); }
int32_t Room_Previous(int32_t index) { return RoomInOrder(index, -1); }
void Room_GotoNext() { GotoInOrder(1, "Moving to next room after the last room."); }
void Room_GotoPrevious() { GotoInOrder(-1, "Moving to previous room before the first room."); }

void Game_Restart() {
  g_PendingRoomChange = kRoomChangeRestart;
  DebugConsole->Output("Game restarted\n");
}

void Game_SetRestartHook(GameRestartHook hook) { g_restartHook = hook; }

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
    if (g_restartHook)
      g_restartHook();
    else
      StartRoom(Room_First(), true);
    return false;
  default:
    SwitchRoom(request);
    return false;
  }
}

void SwitchRoom(int32_t index) {
  // A request for a room that does not exist survives only when a script caught the
  // report; the game then stays where it is.
  if (!Room_Exists(index)) {
    DebugConsole->Output("Room change to non-existing room %d ignored\n", index);
    g_PendingRoomChange = kRoomChangeNone;
    return;
  }
  EndRoom(false);
  StartRoom(index, false);
}

void StartRoom(int32_t index, bool firstRoom) {
  g_PendingRoomChange = kRoomChangeNone;
  g_roomStarted = false;
  if (!Room_Exists(index)) {
    DebugConsole->Output("StartRoom: room %d does not exist\n", index);
    return;
  }
  RoomEntry& entry = g_rooms[size_t(index)];
  if (firstRoom) EventDispatch_InstallNameLookups();
  g_CurrentRoomIndex = index;
  g_ErrorContext.room = index;
  g_currentPersistent = entry.record.persistent;
  if (entry.record.speed > 0) g_GameClock.SetFixedSpeed(double(entry.record.speed));

  CRoom* room = new CRoom();
  room->m_width = entry.record.width;
  room->m_height = entry.record.height;
  Room_SetCurrent(room);
  g_ActiveInstanceListStale = g_DeactivatedInstanceListStale = true;

  CreateInstances(PlaceInstances(room, entry));
  ApplyDeferred();
  if (firstRoom) {
    PerformEventAll(EVENT_OTHER, kOtherGameStart);
    ApplyDeferred();
  }
  if (entry.creationCode) RunRoomCreationCode(index, entry.creationCode.get());
  PerformEventAll(EVENT_OTHER, kOtherRoomStart);
  ApplyDeferred();
  g_roomStarted = true;
}

void EndRoom(bool gameEnding) {
  CRoom* room = Run_Room;
  if (!room) return;
  ApplyDeferred();
  {
    // The end events run with no change pending, so that they reach every instance.
    struct Restore {
      int32_t saved = g_PendingRoomChange;
      Restore() { g_PendingRoomChange = kRoomChangeNone; }
      ~Restore() { g_PendingRoomChange = saved; }
    } restore;
    PerformEventAll(EVENT_OTHER, kOtherRoomEnd);
    ApplyDeferred();
    if (gameEnding) {
      PerformEventAll(EVENT_OTHER, kOtherGameEnd);
      ApplyDeferred();
    }
    if (g_ActivationChangeSet.Count() > 0) room->ApplyActivationChanges();
    g_ActivationChangeSet.Clear();
    g_ActiveInstanceListStale = g_DeactivatedInstanceListStale = true;
    CleanUpInstances(room);
  }
  delete room; // frees its instances for the collector; clears Run_Room
  Run_Room = nullptr;
  g_DestroyedInstanceCount = 0;
  g_ActivationChangeSet.Clear();
  g_roomStarted = false;
}

void EndGame() {
  try {
    EndRoom(true);
  } catch (const KXRILException& e) {
    Exception_HandleUncaught(e);
  }
  // The room is gone even when one of its end events failed.
  delete Run_Room;
  Run_Room = nullptr;
  g_CurrentRoomIndex = -1;
  g_currentPersistent = false;
  GC_Step(4);
}
