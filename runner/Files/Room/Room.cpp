// The room record: construction and reset, building a template from its ROOM entry,
// the copy that makes a live room from a template, the two instance lists and every
// operation that adds, moves or removes instances. A room never deletes an instance:
// removing one unlinks it everywhere and lets the keep-alive container go, so that
// the collector frees it once no script holds it.
#include "Room/Room.h"

#include <cassert>
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_set>
#include <utility>

#include "Base/DataReader.h"
#include "Base/GameHeader.h"
#include "Code/CodeRecord.h"
#include "Code/Exception.h"
#include "Debug/Console.h"
#include "Debug/Error.h"
#include "Networking/Rollback.h"
#include "Object/CollisionTree.h"
#include "Object/DeferredChanges.h"
#include "Object/GC.h"
#include "Object/Instance.h"
#include "Object/ObjectBase.h"
#include "Object/ObjectResource.h"
#include "Platform/MemoryManager.h"
#include "Room/Camera.h"
#include "Room/EventDispatch.h"
#include "Room/Layer.h"
#include "Room/RoomTable.h"

namespace {
CRoom* g_currentRoom = nullptr;
} // namespace

CRoom* const& Run_Room = g_currentRoom;
int32_t g_InstanceCounter = kInstanceIdBase - 1;

namespace {

// More removals than this in one upkeep pass drop the collision trees and rebuild
// them once, rather than paying one tree removal per instance.
constexpr int32_t kMassRemovalRebuild = 250;

// Offsets inside a ROOM entry.
constexpr uint32_t kEntryName = 0;
constexpr uint32_t kEntryCaption = 4;
constexpr uint32_t kEntryWidth = 8;
constexpr uint32_t kEntryHeight = 12;
constexpr uint32_t kEntrySpeed = 16;
constexpr uint32_t kEntryPersistent = 20;
constexpr uint32_t kEntryCreationCode = 32;
constexpr uint32_t kEntryFlags = 36;
constexpr uint32_t kEntryVersion = 38;
constexpr uint32_t kEntryBackgrounds = 40;
constexpr uint32_t kEntryViews = 44;
constexpr uint32_t kEntryInstances = 48;
constexpr uint32_t kEntryTiles = 52;
constexpr uint32_t kEntryCreationOrder = 56;
constexpr uint32_t kEntryPhysicsEnabled = 60;
constexpr uint32_t kEntryGravityX = 80;
constexpr uint32_t kEntryGravityY = 84;
constexpr uint32_t kEntryPixToMeters = 88;
constexpr uint32_t kEntryLayers = 92;
constexpr uint32_t kEntrySequences = 96;
constexpr uint32_t kEntrySize = 100;

constexpr uint16_t kFlagEnableViews = 1;
constexpr uint16_t kFlagClearViewport = 2;
constexpr uint16_t kFlagKeepDisplayBuffer = 4;

// Entry format versions that add parts.
constexpr int16_t kVersionLayers = 2;
constexpr int16_t kVersionSequences = 3;
constexpr int16_t kVersionCreationOrder = 4;
// Data format versions from which the entries carry physics settings.
constexpr int32_t kDataVersionPhysics = 6;

constexpr uint32_t kViewRecordSize = 56;
constexpr uint32_t kInstanceRecordSize = 48;

// The physics world and sequence services a room calls. Neither exists in this runner
// yet: a room gets no physics world, and no sequence asset exists.
CPhysicsWorld* RoomPhysics_CreateWorld(float, int32_t, int32_t, int32_t) { return nullptr; }
CPhysicsWorld* RoomPhysics_CopyWorld(const CPhysicsWorld*) { return nullptr; }
void RoomPhysics_FreeWorld(CPhysicsWorld*) {}
void RoomPhysics_CreateBody(CInstance*, CRoom*) {}
bool RoomSequence_AssetExists(int32_t) { return false; }

constexpr auto CopyText = MemoryManager_StrDup;

void FreeText(char** text) {
  MEM_FREE(*text);
  *text = nullptr;
}

// A whole number from the data's float (gravity, the game speed for physics): truncated
// toward zero, kept inside the integer range, 0 for NaN.
int32_t WholeNumber(float value) {
  if (!(std::fabs(value) < 2147483520.0f)) return std::isnan(value) ? 0 : (value < 0 ? INT32_MIN : INT32_MAX);
  return int32_t(value);
}

// Moves the reader to a list block of the room (u32 count, then count items of
// itemSize bytes) and gives its count; 0 for offset 0, an empty list that is never
// read. Blocks lie inside the chunk, so a count is checked against what the chunk
// holds before anything is allocated for it.
uint32_t OpenList(DataReader& reader, const GameDataChunk& chunk, uint32_t offset, uint32_t itemSize,
                  const char* what) {
  if (offset == 0 || !reader.Ok()) return 0;
  if (offset < chunk.offset || offset - chunk.offset >= chunk.length) {
    reader.Fail("ROOM chunk: the %s list at offset %u lies outside the chunk (%u to %u)", what, offset,
                chunk.offset, chunk.offset + chunk.length);
    return 0;
  }
  reader.Seek(offset);
  return reader.Count(itemSize);
}

// Takes off its layer an instance the room drops. The layer system clears the layer
// marks; should it leave them (no layer of that id), they are cleared here.
void TakeOffLayer(CRoom* room, CInstance* instance) {
  room->RemoveInstanceFromLayer(instance);
  instance->LeaveLayer();
}

void PerformCleanUp(CInstance* instance) { Instance_PerformEvent(instance, instance, EVENT_CLEANUP, 0); }

// An object whose ancestor is kept in the spatial index is kept there too, so that
// queries on the ancestor find its instances.
void InheritCollisionTracking(CInstance* instance) {
  CObject* object = instance->m_object;
  if (!object || (object->m_flags & OBJECT_COLLISION_RELEVANT)) return;
  for (CObject* ancestor = object->m_parent; ancestor; ancestor = ancestor->m_parent) {
    if (ancestor->m_flags & OBJECT_COLLISION_RELEVANT) {
      object->m_flags |= OBJECT_COLLISION_TRACKED;
      return;
    }
  }
}

// A persistent room that is left takes its instances out of the object lists and the
// id map, except those with one of these flags (destroyed, deactivated, persistent,
// destroy deferred, on a UI layer).
constexpr uint32_t kKeptOutOfListsMask = INSTANCE_DESTROYED | INSTANCE_DEACTIVATED | INSTANCE_PERSISTENT |
                                         INSTANCE_DESTROY_DEFERRED | INSTANCE_SPACE_UI;
// A carried instance in its new room loses the layer ties of its old one.
constexpr uint32_t kLayerTieFlags = INSTANCE_ON_LAYER | INSTANCE_SPACE_UI | INSTANCE_SPACE_2;

// One carried instance and the name of the layer it was on (empty: none kept).
struct Carried {
  CInstance* instance;
  std::string layerName;
};
std::vector<Carried> g_carried;

// Whether a carried persistent instance holds the id.
bool CarriedHoldsId(int32_t id) {
  for (const Carried& c : g_carried)
    if (c.instance && c.instance->m_id == id) return true;
  return false;
}

} // namespace

int32_t Room_NextInstanceId() { return ++g_InstanceCounter; }

void Instance_DeleteAll() {
  InstanceMap_RemoveAll([](CInstance* instance) {
    // Off its layer first, so that no layer element is left holding a freed instance.
    if (Run_Room) Run_Room->RemoveInstanceFromLayer(instance);
    instance->ReleaseResources();
    ObjectContainer_Remove(instance);
  });
}

bool Room_CurrentIsPersistent() { return Run_Room && Run_Room->m_persistent; }

void Room_SetCurrent(CRoom* room) {
  g_currentRoom = room;
  g_RoomInstances = room;
}

// ---------------------------------------------------------------------------
// Persistent and carried instances

void CRoom::TakeBackInstances() {
  for (CInstance* instance = m_active.head; instance; instance = instance->m_roomNext) {
    instance->JoinObjectLists();
    // One that never left the map (a destroy deferred to a rollback frame) is not
    // entered twice.
    if (Instance_FindById(instance->m_id) != instance) InstanceMap_Add(instance);
    instance->m_instanceFlags &= ~uint32_t(INSTANCE_IN_COLLISION_TREE);
    instance->LinkToCollisionLists();
  }
  for (CInstance* instance = m_deactivated.head; instance; instance = instance->m_roomNext)
    instance->m_instanceFlags &= ~uint32_t(INSTANCE_IN_COLLISION_TREE);
}

void CRoom::SetAsideInstances() {
  Layer_DetachUILayers(this);
  for (CInstance* instance = m_active.head; instance; instance = instance->m_roomNext) {
    if (instance->m_instanceFlags & kKeptOutOfListsMask) continue;
    instance->LeaveObjectLists();
    InstanceMap_Remove(instance);
  }
  Layer_ReleaseRoomRuntime(this);
  CollisionTree_Clear();
}

void CRoom::HandOverCarried(bool onlyListed) {
  for (const Carried& c : g_carried) {
    CInstance* carried = c.instance;
    if (onlyListed && !m_active.Contains(carried) && !m_deactivated.Contains(carried)) continue;
    HandOverInstance(carried, !(carried->m_instanceFlags & INSTANCE_SPACE_UI));
  }
}

CLayer* CRoom::CarriedLayer(CInstance* instance, const char* layerName) {
  if (!layerName || !*layerName) return nullptr;
  if (CLayer* layer = Layer_GetFromName(this, layerName)) return layer;
  return Layer_Create(this, int32_t(instance->m_depth), layerName, kLayerKindRoom);
}

void CRoom::ReplacePlaced(CInstance* placed, CInstance* carried, CLayer* layer) {
  placed->m_depth = carried->m_depth;
  RemoveInstanceFromLayer(placed);
  placed->LeaveLayer();
  placed->CopyFrom(carried, true);
  placed->m_layer = layer ? layer->m_id : -1;
  placed->m_instanceFlags &= ~kLayerTieFlags;
  placed->m_instanceFlags |= INSTANCE_CARRIED_OVER;
  if (layer) Layer_AddInstance(this, layer, placed, 0);
  placed->m_instanceFlags &= ~uint32_t(INSTANCE_IN_COLLISION_TREE);
  // Nothing holds the carried record any more: out of the keep-alive container, so
  // that the collector frees it.
  carried->ReleaseResources();
  if (g_GCEnabled) ObjectContainer_Remove(carried);
}

void CRoom::PlaceCarried(CInstance* instance, const char* layerName) {
  CLayer* layer = CarriedLayer(instance, layerName);
  if (CInstance* placed = Instance_FindById(instance->m_id); placed && placed != instance) {
    ReplacePlaced(placed, instance, layer);
    return;
  }
  uint32_t flags = instance->m_instanceFlags;
  if (!instance->m_object) instance->m_object = Object_Find(instance->m_objectIndex);
  if (!(flags & INSTANCE_DEACTIVATED)) instance->JoinObjectLists();
  instance->m_instanceFlags |= INSTANCE_BBOX_DIRTY;
  instance->LinkToCollisionLists();
  if (flags & INSTANCE_SPACE_UI) {
    (flags & INSTANCE_DEACTIVATED ? m_deactivated : m_active).Prepend(instance);
    InstanceMap_Add(instance);
  } else {
    // An element of this id on another layer (read from the room's data) would place
    // the instance twice.
    if (CLayerInstanceElement* element = LayerInstanceMap_Find(this, instance->m_id);
        element && element->m_layer != layer)
      Layer_RemoveElementById(this, element->m_id, false, false, false);
    m_active.Prepend(instance);
    InstanceMap_Add(instance);
    instance->m_instanceFlags &= ~uint32_t(INSTANCE_ON_LAYER);
    instance->m_layer = layer ? layer->m_id : -1;
    if (layer) Layer_AddInstance(this, layer, instance, 0);
  }
  instance->m_instanceFlags &= ~uint32_t(INSTANCE_IN_COLLISION_TREE);
  instance->m_instanceFlags |= INSTANCE_CARRIED_OVER;
  InheritCollisionTracking(instance);
}

int32_t Persistent_CarriedCount() { return int32_t(g_carried.size()); }
CInstance* Persistent_CarriedAt(int32_t i) {
  return i >= 0 && i < Persistent_CarriedCount() ? g_carried[size_t(i)].instance : nullptr;
}

void Persistent_Carry(CInstance* instance) {
  Carried carried{instance, {}};
  CLayer* layer = Run_Room ? Layer_GetFromId(Run_Room, instance->m_layer) : nullptr;
  if (layer && !layer->m_dynamic && layer->m_name) carried.layerName = layer->m_name;
  g_carried.push_back(std::move(carried));
}

void Persistent_PlaceInRoom() {
  CRoom* room = Run_Room;
  if (!room) return;
  std::vector<Carried> carried = std::move(g_carried);
  g_carried.clear();
  for (const Carried& c : carried)
    room->PlaceCarried(c.instance, c.layerName.c_str());
}

void Persistent_Release(bool restarting) {
  std::vector<Carried> kept;
  for (Carried& c : g_carried) {
    // A restart keeps what sits on UI layers: the UI goes on across the restart.
    if (restarting && !(c.instance->m_instanceFlags & INSTANCE_PERSISTENT)) {
      kept.push_back(std::move(c));
      continue;
    }
    c.instance->ReleaseResources();
    if (g_GCEnabled) ObjectContainer_Remove(c.instance);
  }
  g_carried = std::move(kept);
}

void Persistent_FreeAll() { Persistent_Release(false); }
void Persistent_Forget() { g_carried.clear(); }

// ---------------------------------------------------------------------------
// Construction, reset, destruction

CRoom::CRoom() {
  for (CView*& view : m_views)
    view = new CView();
  Reset();
}

CRoom::~CRoom() {
  Clear();
  for (CCode* code : m_ownedCode)
    delete code;
  m_ownedCode.clear();
}

void CRoom::ReleaseRecords() {
  if (m_ownsRecords) delete m_records;
  m_records = nullptr;
  m_ownsRecords = false;
}

void CRoom::Reset() {
  FreeText(&m_caption);
  FreeText(&m_creationCodeText);
  m_width = 640;
  m_height = 480;
  m_speed = 30;
  m_persistent = false;
  m_enableViews = false;
  m_clearViewportBackground = false;
  m_clearDisplayBuffer = false;
  for (CView* view : m_views)
    if (view) *view = CView{};
  m_creationCode = nullptr;
  m_entry = nullptr;
  m_dataStart = nullptr;
  MEM_FREE(m_ownedEntry);
  m_ownedEntry = nullptr;
  ReleaseRecords();
  m_physicsWorldEnabled = false;
  m_physicsGravityX = 0;
  m_physicsGravityY = 0;
  m_physicsPixToMeters = 0.1f;

  FreeInstances();
  FreeDeactivatedInstances();
  m_creationOrder.clear();
  Layer_FreeAll(this);
  m_layerMap.Reset(8);
  m_elementMap.Reset(8);
  m_instanceElementMap.Reset(8);
  m_lastElementLookup = nullptr;
  m_sequenceElements.clear();
  // The trees hold the current room's instances: only its own reset changes them.
  if (Run_Room == this) CollisionTree_Rebuild(false);
}

void CRoom::Clear() {
  if (!m_views[0]) return; // cleared already
  CRoom* previous = Run_Room;
  Room_SetCurrent(this);
  constexpr uint32_t kActiveSkip = INSTANCE_DESTROYED | INSTANCE_DEACTIVATED | INSTANCE_PERSISTENT | INSTANCE_SPACE_UI;
  constexpr uint32_t kDeactivatedSkip = INSTANCE_DESTROYED | INSTANCE_PERSISTENT | INSTANCE_SPACE_UI;
  for (auto [list, skip] : {std::pair{&m_active, kActiveSkip}, std::pair{&m_deactivated, kDeactivatedSkip}}) {
    for (CInstance* instance = list->head; instance;) {
      CInstance* next = instance->m_roomNext;
      // Clean Up once: an instance whose destroy path ran it is not cleaned up again.
      if (!(instance->m_instanceFlags & (skip | INSTANCE_DESTROY_DONE))) {
        instance->m_instanceFlags |= INSTANCE_DESTROY_DONE;
        PerformCleanUp(instance);
      }
      instance = next;
    }
  }
  HandOverCarried(true);
  // The current room comes back before the reset, so that rebuilding the collision
  // trees there never empties the trees of the room being played.
  Room_SetCurrent(previous == this ? nullptr : previous);
  Reset();
  for (CView*& view : m_views) {
    delete view;
    view = nullptr;
  }
  RoomPhysics_FreeWorld(m_physicsWorld);
  m_physicsWorld = nullptr;
  FreeText(&m_name);
  m_effectLayers.clear();
  m_madeAtRunTime = false;
}

// ---------------------------------------------------------------------------
// Creating and linking instances

CInstance* CRoom::CreateInstanceForState(float x, float y, int32_t objectIndex) {
  CInstance* instance = new CInstance(x, y, Room_NextInstanceId(), objectIndex, true);
  AddInstance(instance);
  return instance;
}

CInstance* CRoom::CreateInstance(float x, float y, float depth, int32_t objectIndex) {
  // Checked before anything is made, so a refused creation leaves nothing behind.
  CObject* object = Object_Find(objectIndex);
  if (object && (object->m_flags & OBJECT_MANAGED) && g_ManagedLock > 0)
    Error_Report("Unable to create managed object during draw or destroy event and before the rollback start "
                 "event. %s",
                 g_ManagedLockReason);
  CInstance* instance = new CInstance(x, y, Room_NextInstanceId(), objectIndex, true);
  instance->m_depth = depth;
  AddInstance(instance);
  return instance;
}

CInstance* CRoom::CreateInstanceOnLayer(float x, float y, CLayer* layer, int32_t objectIndex) {
  if (!layer) return nullptr;
  CInstance* instance = new CInstance(x, y, Room_NextInstanceId(), objectIndex, true);
  instance->m_depth = float(layer->m_depth);
  RoomPhysics_CreateBody(instance, this);
  if (g_GCEnabled) ObjectContainer_Add(instance);
  m_active.Append(instance);
  InstanceMap_Add(instance);
  Layer_AddInstance(this, layer, instance, 0);
  InheritCollisionTracking(instance);
  instance->UpdateBoundingBox();
  return instance;
}

void CRoom::AddInstance(CInstance* instance) {
  RoomPhysics_CreateBody(instance, this);
  if (g_GCEnabled) ObjectContainer_Add(instance);
  m_active.Append(instance);
  InstanceMap_Add(instance);
  if (!(instance->m_instanceFlags & INSTANCE_ON_LAYER)) Layer_PlaceInstance(this, instance);
  InheritCollisionTracking(instance);
  instance->UpdateBoundingBox();
}

// ---------------------------------------------------------------------------
// Removing instances

void CRoom::RemoveInstance(CInstance* instance, bool free, bool takeOffLayer, bool listedOnly) {
  // The list that holds it is the one its list flag names: a deactivation that is
  // still pending has set 0x2 but left the instance in the active list.
  RoomInstanceList* list =
      (instance->m_instanceFlags & INSTANCE_IN_DEACTIVATED_LIST) ? &m_deactivated : &m_active;
  // listedOnly: an instance not found there keeps the lists as they are.
  if (listedOnly && !list->Contains(instance)) list = nullptr;
  RemoveFromList(list, instance, free, takeOffLayer);
}

void CRoom::RemoveFromList(RoomInstanceList* list, CInstance* instance, bool free, bool takeOffLayer) {
  if (takeOffLayer || free) TakeOffLayer(this, instance);
  InstanceMap_Remove(instance);
  instance->ReleaseResources();
  if (list) list->Unlink(instance);
  if (free) ObjectContainer_Remove(instance);
}

void CRoom::UnlinkInstance(CInstance* instance) {
  for (RoomInstanceList* list : {&m_active, &m_deactivated}) {
    if (list->Contains(instance)) {
      list->Unlink(instance);
      if (g_GCEnabled) ObjectContainer_Remove(instance);
    }
  }
}

void CRoom::HandOverInstance(CInstance* instance, bool takeOffLayer) {
  if (takeOffLayer) TakeOffLayer(this, instance);
  InstanceMap_Remove(instance);
  Instance_RemoveFromPendingLists(instance);
  instance->RemoveFromCollision();
  for (RoomInstanceList* list : {&m_active, &m_deactivated})
    list->Unlink(instance);
}

void CRoom::ApplyActivationChanges() {
  for (CInstance* instance = m_deactivated.head; instance;) {
    CInstance* next = instance->m_roomNext;
    if (!(instance->m_instanceFlags & INSTANCE_DEACTIVATED)) {
      m_deactivated.Unlink(instance);
      m_active.Append(instance);
      instance->m_instanceFlags &= ~uint32_t(INSTANCE_IN_DEACTIVATED_LIST);
      instance->JoinObjectLists();
      Layer_PlaceInstanceElement(this, instance);
    }
    instance = next;
  }
  for (CInstance* instance = m_active.head; instance;) {
    CInstance* next = instance->m_roomNext;
    if (instance->m_instanceFlags & INSTANCE_DEACTIVATED) {
      m_active.Unlink(instance);
      m_deactivated.Append(instance);
      instance->LeaveObjectLists();
      instance->m_instanceFlags |= INSTANCE_IN_DEACTIVATED_LIST;
      Layer_PlaceInstanceElement(this, instance);
    }
    instance = next;
  }
}

void CRoom::RemoveDestroyedInstances(bool useCurrentFrame) {
  if (g_PendingDeferredDestroyCount > 0) {
    int64_t due = useCurrentFrame ? Rollback_GetCurrentFrame() + 1 : Rollback_GetConfirmedFrame();
    for (CInstance* instance = m_active.head; instance && g_PendingDeferredDestroyCount > 0;) {
      CInstance* next = instance->m_roomNext;
      uint32_t& flags = instance->m_instanceFlags;
      if ((flags & INSTANCE_DESTROY_DEFERRED) && instance->m_deferredDestroyFrame < due) {
        flags &= ~uint32_t(INSTANCE_DESTROY_DEFERRED);
        --g_PendingDeferredDestroyCount;
        if (flags & INSTANCE_DEFERRED_DESTROY_EVENT) {
          Instance_DestroyWithEvents(instance);
        } else {
          PerformCleanUp(instance);
          flags |= INSTANCE_DESTROYED;
          ++g_DestroyedInstanceCount;
        }
      }
      instance = next;
    }
  }

  // The removals due are counted from the flags themselves, so that a count kept
  // elsewhere that drifted can neither leave a destroyed instance behind nor change
  // the choice of path.
  int32_t due = 0;
  for (RoomInstanceList* list : {&m_active, &m_deactivated})
    for (CInstance* instance = list->head; instance; instance = instance->m_roomNext)
      if (instance->m_instanceFlags & INSTANCE_DESTROYED) ++due;
  bool rebuild = due > kMassRemovalRebuild;
  if (rebuild) CollisionTree_Free();
  for (RoomInstanceList* list : {&m_active, &m_deactivated}) {
    for (CInstance* instance = list->head; instance && due > 0;) {
      CInstance* next = instance->m_roomNext;
      if (instance->m_instanceFlags & INSTANCE_DESTROYED) {
        RemoveFromList(list, instance, true, true);
        --due;
      }
      instance = next;
    }
  }
  if (rebuild) CollisionTree_Rebuild(false);
  g_DestroyedInstanceCount = 0;
}

template <typename Pick>
void CRoom::FreeListed(RoomInstanceList* list, Pick pick) {
  for (CInstance* instance = list->head; instance;) {
    CInstance* next = instance->m_roomNext;
    if (pick(instance)) RemoveFromList(list, instance, true, true);
    instance = next;
  }
}

void CRoom::FreeInstances(bool keepOtherLayers) {
  FreeListed(&m_active, [&](CInstance* instance) {
    return !keepOtherLayers || !(instance->m_instanceFlags & INSTANCE_SPACE_UI);
  });
}

void CRoom::FreeDeactivatedInstances(bool keepOtherLayers) {
  FreeListed(&m_deactivated, [&](CInstance* instance) {
    return !keepOtherLayers || !(instance->m_instanceFlags & INSTANCE_SPACE_UI);
  });
}

void CRoom::RemoveManagedInstances() {
  FreeListed(&m_active, [](CInstance* instance) {
    if (!(instance->m_instanceFlags & INSTANCE_MANAGED)) return false;
    instance->m_instanceFlags &= ~uint32_t(INSTANCE_PERSISTENT);
    return true;
  });
}

void CRoom::CleanUpPersistent() {
  for (CInstance* instance = m_active.head; instance;) {
    CInstance* next = instance->m_roomNext;
    if ((instance->m_instanceFlags & INSTANCE_PERSISTENT) && !(instance->m_instanceFlags & INSTANCE_DESTROY_DONE)) {
      instance->m_instanceFlags |= INSTANCE_DESTROY_DONE;
      PerformCleanUp(instance);
    }
    instance = next;
  }
}

// ---------------------------------------------------------------------------
// Per-room id lists

void CRoom::PushCreationOrder(int32_t instanceId, int32_t initialCapacity) {
  if (initialCapacity > 0 && m_creationOrder.capacity() < size_t(initialCapacity))
    m_creationOrder.reserve(size_t(initialCapacity));
  m_creationOrder.push_back(instanceId);
}

void CRoom::AddSequenceElement(int32_t elementId) { m_sequenceElements.push_back(elementId); }

void CRoom::RemoveSequenceElement(int32_t elementId) {
  for (size_t i = 0; i < m_sequenceElements.size(); ++i) {
    if (m_sequenceElements[i] == elementId) {
      m_sequenceElements.erase(m_sequenceElements.begin() + std::ptrdiff_t(i));
      return;
    }
  }
}

void CRoom::AddEffectLayer(int32_t layerId) {
  for (int32_t id : m_effectLayers)
    if (id == layerId) return;
  m_effectLayers.push_back(layerId);
}

void CRoom::RemoveEffectLayer(int32_t layerId) {
  for (size_t i = 0; i < m_effectLayers.size(); ++i) {
    if (m_effectLayers[i] == layerId) {
      m_effectLayers[i] = m_effectLayers.back();
      m_effectLayers.pop_back();
      return;
    }
  }
}

void CRoom::ClearEffectLayers() { m_effectLayers.clear(); }

// ---------------------------------------------------------------------------
// Instance records

int32_t CRoom::AddInstanceRecord(float x, float y, int32_t objectIndex) {
  // A shared list (a template's, seen from a copy) is copied first: the record is this
  // room's alone.
  if (!m_ownsRecords) {
    m_records = m_records ? new std::vector<RoomInstanceRecord>(*m_records) : new std::vector<RoomInstanceRecord>();
    m_ownsRecords = true;
  }
  RoomInstanceRecord record;
  record.x = std::isfinite(x) ? int32_t(std::fmax(std::fmin(x, 2147483520.0f), -2147483520.0f)) : 0;
  record.y = std::isfinite(y) ? int32_t(std::fmax(std::fmin(y, 2147483520.0f), -2147483520.0f)) : 0;
  record.objectIndex = objectIndex;
  record.id = Room_NextInstanceId();
  m_records->push_back(record);
  if (!g_FirstRoomEntered && Room_IsFirstInOrder(this)) PushCreationOrder(record.id);
  return record.id;
}

void CRoom::ClearInstanceRecords() {
  // A list this room owns is emptied in place: copies that share it keep a valid list.
  if (m_ownsRecords)
    m_records->clear();
  else
    m_records = nullptr;
}

void CRoom::MakeBlankEntry(int32_t speed) {
  MEM_FREE(m_ownedEntry);
  m_ownedEntry = static_cast<uint8_t*>(MEM_ALLOC(kEntrySize));
  std::memset(m_ownedEntry, 0, kEntrySize);
  std::memcpy(m_ownedEntry + kEntrySpeed, &speed, sizeof speed);
  m_entry = m_ownedEntry;
  m_dataStart = m_ownedEntry;
}

// ---------------------------------------------------------------------------
// The copy

void CRoom::CopyFrom(const CRoom* source, bool reset, bool createInstances) {
  if (reset) Reset();
  if (!source) return;

  FreeText(&m_caption);
  m_caption = CopyText(source->m_caption);
  FreeText(&m_creationCodeText);
  m_creationCodeText = CopyText(source->m_creationCodeText);
  m_width = source->m_width;
  m_height = source->m_height;
  m_speed = source->m_speed;
  m_persistent = source->m_persistent;
  m_creationCode = source->m_creationCode;
  m_physicsWorldEnabled = source->m_physicsWorldEnabled;
  m_physicsGravityX = source->m_physicsGravityX;
  m_physicsGravityY = source->m_physicsGravityY;
  m_physicsPixToMeters = source->m_physicsPixToMeters;
  m_enableViews = source->m_enableViews;
  m_clearViewportBackground = source->m_clearViewportBackground;
  m_clearDisplayBuffer = source->m_clearDisplayBuffer;

  for (int32_t i = 0; i < kViewCount; ++i) {
    const CView& from = *source->m_views[i];
    CView& to = *m_views[i];
    int32_t reserved = to.reserved;
    to = from;
    to.reserved = reserved;
    CCamera* copy = from.cameraId >= 0 ? g_CameraManager.CloneCamera(from.cameraId) : nullptr;
    to.cameraId = copy ? copy->GetID() : -1;
  }

  if (source->m_physicsWorld) {
    RoomPhysics_FreeWorld(m_physicsWorld);
    m_physicsWorld = RoomPhysics_CopyWorld(source->m_physicsWorld);
  }

  Layer_CopyAll(this, source);

  if (m_madeAtRunTime) {
    int32_t speed = 30;
    if (source->m_entry) std::memcpy(&speed, source->m_entry + kEntrySpeed, sizeof speed);
    MakeBlankEntry(speed);
    ReleaseRecords();
    if (source->m_records && !source->m_records->empty()) {
      m_records = new std::vector<RoomInstanceRecord>(*source->m_records);
      m_ownsRecords = true;
    }
  } else if (source != this) {
    ReleaseRecords();
    m_entry = source->m_entry;
    m_dataStart = source->m_dataStart;
    m_records = source->m_records;
  }

  // Before the first room is entered its creation order is the one its data gives.
  bool sourceIsFirst = Room_IsFirstInOrder(source);
  bool takeDataOrder = !g_FirstRoomEntered && sourceIsFirst && !source->m_creationOrder.empty();
  std::unordered_set<int32_t> ordered;
  if (takeDataOrder) {
    for (int32_t id : source->m_creationOrder) {
      PushCreationOrder(id, int32_t(source->m_creationOrder.size()));
      ordered.insert(id);
    }
  }

  if (createInstances && source->m_entry && source->m_records) {
    for (const RoomInstanceRecord& r : *source->m_records) {
      if (r.objectIndex < 0 || CarriedHoldsId(r.id)) continue;
      if (!Object_Exists(r.objectIndex)) {
        DebugConsole->Output("Room %s places an instance of non-existing object %d: skipped\n",
                             source->m_name ? source->m_name : "", r.objectIndex);
        continue;
      }
      // Ids handed out later must never meet the ids the rooms use.
      if (r.id > g_InstanceCounter) g_InstanceCounter = r.id;
      CInstance* instance = new CInstance(float(r.x), float(r.y), r.id, r.objectIndex, true);
      instance->m_creationCode = Code_Get(r.creationCode);
      instance->m_preCreateCode = Code_Get(r.preCreateCode);
      instance->SetImageXScale(r.xscale);
      instance->SetImageYScale(r.yscale);
      instance->m_imageSpeed = r.imageSpeed;
      instance->SetImageIndex(float(r.imageIndex));
      instance->SetImageBlend(r.colour & 0xFFFFFFu);
      instance->SetImageAlpha(float(r.colour >> 24) / 255.0f);
      instance->SetImageAngle(r.angle);
      RoomPhysics_CreateBody(instance, this);
      if (g_GCEnabled) ObjectContainer_Add(instance);
      // The layer whose instance element (read from the data) names this id.
      if (CLayerInstanceElement* element = LayerInstanceMap_Find(this, r.id); element && element->m_layer)
        Layer_AddInstance(this, element->m_layer, instance, 0);
      m_active.Append(instance);
      InstanceMap_Add(instance);
      instance->UpdateBoundingBox();
      // An instance the data's creation order leaves out still gets its create
      // events: it is listed after the ordered ones.
      if (!takeDataOrder || !ordered.count(r.id)) PushCreationOrder(r.id);
    }
  }

  if (Room_IsFirstInOrder(this)) g_FirstRoomEntered = true;

  for (CInstance* from = source->m_active.head; from; from = from->m_roomNext) {
    CInstance* clone = new CInstance(from->m_x, from->m_y, from->m_id, from->m_objectIndex, false);
    clone->CopyFrom(from, true);
    if (g_GCEnabled) ObjectContainer_Add(clone);
    m_active.Append(clone);
    InstanceMap_Add(clone);
  }
  for (CInstance* from = source->m_deactivated.head; from; from = from->m_roomNext) {
    CInstance* clone = new CInstance(from->m_x, from->m_y, from->m_id, from->m_objectIndex, false);
    clone->CopyFrom(from, false);
    if (g_GCEnabled) ObjectContainer_Add(clone);
    m_deactivated.Append(clone);
    InstanceMap_Add(clone);
    clone->m_instanceFlags |= INSTANCE_IN_DEACTIVATED_LIST;
  }
}

// ---------------------------------------------------------------------------
// Building a template from the ROOM chunk

bool CRoom::LoadFromChunk(DataReader& reader, const GameDataChunk& chunk, uint32_t entry) {
  Reset();
  m_entry = chunk.image + entry;
  m_dataStart = chunk.image;
  if (!reader.BytesAt(entry, kEntrySize)) {
    reader.Fail("ROOM chunk: the room entry at offset %u lies outside the file", entry);
    return false;
  }

  FreeText(&m_name);
  m_name = CopyText(reader.StringAt(reader.U32At(entry + kEntryName)));
  m_caption = CopyText(reader.StringAt(reader.U32At(entry + kEntryCaption)));
  m_width = reader.I32At(entry + kEntryWidth);
  m_height = reader.I32At(entry + kEntryHeight);
  m_speed = reader.I32At(entry + kEntrySpeed);
  m_persistent = reader.U32At(entry + kEntryPersistent) != 0;

  m_creationCodeText = CopyText("");
  int32_t creationCode = reader.I32At(entry + kEntryCreationCode);
  if (creationCode != -1) {
    m_creationCode = new CCode(creationCode, 0);
    m_ownedCode.push_back(m_creationCode);
  }

  uint16_t flags = reader.U16At(entry + kEntryFlags);
  m_enableViews = flags & kFlagEnableViews;
  m_clearViewportBackground = flags & kFlagClearViewport;
  m_clearDisplayBuffer = !(flags & kFlagKeepDisplayBuffer);
  int16_t version = int16_t(reader.U16At(entry + kEntryVersion));

  if (g_GameHeader.version >= kDataVersionPhysics) {
    m_physicsWorldEnabled = reader.U32At(entry + kEntryPhysicsEnabled) != 0;
    m_physicsGravityX = WholeNumber(reader.F32At(entry + kEntryGravityX));
    m_physicsGravityY = WholeNumber(reader.F32At(entry + kEntryGravityY));
    m_physicsPixToMeters = reader.F32At(entry + kEntryPixToMeters);
    if (m_physicsWorldEnabled)
      m_physicsWorld = RoomPhysics_CreateWorld(m_physicsPixToMeters, WholeNumber(g_GameHeader.gameSpeed),
                                               m_physicsGravityX, m_physicsGravityY);
  }

  if (OpenList(reader, chunk, reader.U32At(entry + kEntryBackgrounds), 4, "background") > 0)
    Error_Show("Background found", false);

  uint32_t views = OpenList(reader, chunk, reader.U32At(entry + kEntryViews), 4, "view");
  for (uint32_t i = 0; i < views && i < uint32_t(kViewCount) && reader.Ok(); ++i) {
    uint32_t at = reader.U32();
    if (at == 0) continue; // no record: the view keeps its defaults
    if (!reader.BytesAt(at, kViewRecordSize)) {
      reader.Fail("ROOM chunk: view %u of room \"%s\" at offset %u lies outside the file", i,
                  m_name ? m_name : "", at);
      break;
    }
    CView& view = *m_views[i];
    view.visible = reader.U32At(at) != 0;
    view.viewX = float(reader.I32At(at + 4));
    view.viewY = float(reader.I32At(at + 8));
    view.viewW = float(reader.I32At(at + 12));
    view.viewH = float(reader.I32At(at + 16));
    view.portX = reader.I32At(at + 20);
    view.portY = reader.I32At(at + 24);
    view.portW = reader.I32At(at + 28);
    view.portH = reader.I32At(at + 32);
    view.hborder = reader.I32At(at + 36);
    view.vborder = reader.I32At(at + 40);
    view.hspeed = reader.I32At(at + 44);
    view.vspeed = reader.I32At(at + 48);
    view.objectFollowed = reader.I32At(at + 52);
    view.angle = 0;
    view.cameraId = g_CameraManager.CreateFromRoomView(view)->GetID();
  }

  uint32_t instances = OpenList(reader, chunk, reader.U32At(entry + kEntryInstances), 4, "instance");
  if (instances > 0) {
    m_records = new std::vector<RoomInstanceRecord>();
    m_ownsRecords = true;
    m_records->reserve(instances);
    for (uint32_t i = 0; i < instances && reader.Ok(); ++i) {
      uint32_t at = reader.U32();
      if (at == 0) continue; // an empty item, never a record read at offset 0
      const uint8_t* bytes = reader.BytesAt(at, kInstanceRecordSize);
      if (!bytes) {
        reader.Fail("ROOM chunk: instance record %u of room \"%s\" at offset %u lies outside the file", i,
                    m_name ? m_name : "", at);
        break;
      }
      RoomInstanceRecord record;
      std::memcpy(&record, bytes, kInstanceRecordSize);
      // The code indices become slots of the global code table.
      for (int32_t* code : {&record.creationCode, &record.preCreateCode}) {
        int32_t slot = Code_Add(*code, 0);
        if (CCode* made = Code_Get(slot)) m_ownedCode.push_back(made);
        *code = slot;
      }
      m_records->push_back(record);
    }
  }

  if (OpenList(reader, chunk, reader.U32At(entry + kEntryTiles), 4, "tile") > 0)
    Error_Show("Room tiles found\n", false);

  if (version >= kVersionCreationOrder) {
    uint32_t ids = OpenList(reader, chunk, reader.U32At(entry + kEntryCreationOrder), 4, "creation order");
    for (uint32_t i = 0; i < ids && reader.Ok(); ++i)
      PushCreationOrder(reader.I32(), int32_t(ids));
  }
  if (!reader.Ok()) return false;
  if (version < kVersionLayers) return true;

  if (!Layer_BuildFromData(this, reader, reader.U32At(entry + kEntryLayers))) return false;

  if (version >= kVersionSequences) {
    uint32_t sequences = OpenList(reader, chunk, reader.U32At(entry + kEntrySequences), 4, "sequence");
    if (sequences > 0) {
      CLayer* layer = Layer_Create(this, 0, "Sequence", 1);
      Layer_NoteDataId(layer->m_id); // later run-time layers never take its id
      // Elements come only for sequence assets that exist; none are loaded yet.
      for (uint32_t i = 0; i < sequences && reader.Ok(); ++i)
        (void)RoomSequence_AssetExists(reader.I32());
    }
  }
  return reader.Ok();
}
