// The room record. One type serves as the template built from the ROOM chunk (kept in
// the room table for the whole run, never run) and as the live copy the game runs in
// (made by CopyFrom when the room is entered). A room never deletes an instance while
// the collector is on: it keeps listed instances alive through the keep-alive container,
// and removing one unlinks it everywhere for the collector.
#pragma once

#include <cstdint>
#include <vector>

#include "Object/RoomInstances.h"
#include "Platform/HashMap.h"
#include "Platform/OpenHashMap.h"

class CCode;
class DataReader;
struct GameDataChunk;
class CInstance;
class CPhysicsWorld;
struct CLayer;
struct CLayerElementBase;
struct CLayerInstanceElement;

// One instance record of a room (48 bytes in the data, in this order). Code fields name
// a slot of the global code table once loaded (-1: none).
struct RoomInstanceRecord {
  int32_t x = 0;
  int32_t y = 0;
  int32_t objectIndex = -1; // negative: no instance
  int32_t id = 0;
  int32_t creationCode = -1;
  float xscale = 1.0f;
  float yscale = 1.0f;
  float imageSpeed = 1.0f;
  int32_t imageIndex = 0;
  uint32_t colour = 0xFFFFFFFF; // low 24 bits image_blend, high 8 bits image_alpha x 255
  float angle = 0.0f;
  int32_t preCreateCode = -1;
};
static_assert(sizeof(RoomInstanceRecord) == 48);

// A room view.
class IBuffer;

struct CView {
  bool visible = false;
  float viewX = 0, viewY = 0, viewW = 640, viewH = 480;
  int32_t portX = 0, portY = 0, portW = 640, portH = 480;
  float angle = 0;
  int32_t hborder = 32, vborder = 32, hspeed = -1, vspeed = -1;
  int32_t objectFollowed = -1;
  int32_t reserved = -1; // only saved and restored
  int32_t cameraId = -1;
  int32_t surfaceId = -1; // the surface the view draws to, -1 the application surface
};

using LayerMap = CHashMap<IntKeyTraits, CLayer*>;
using ElementMap = CHashMap<IntKeyTraits, CLayerElementBase*>;
using InstanceElementMap = CHashMap<IntKeyTraits, CLayerInstanceElement*>;

class CRoom : public RoomInstances {
public:
  static constexpr int32_t kViewCount = 8;

  // An empty room with the defaults of Reset.
  CRoom();
  // Clear, then the record goes.
  ~CRoom();
  CRoom(const CRoom&) = delete;
  CRoom& operator=(const CRoom&) = delete;

  // Defaults: 640 x 480, speed 30, not persistent, views off and default, no caption,
  // code, entry or records, physics off; frees instances, creation order, layers and
  // map contents, rebuilds the collision trees.
  void Reset();
  // Copies source into this room: settings, views (cameras cloned), physics world,
  // layers and elements, instance records; with createInstances the records' instances
  // are made; then the source's live instances are cloned.
  void CopyFrom(const CRoom* source, bool reset, bool createInstances);
  // Destroys the room's contents before the record is deleted: Clean Up for its
  // instances, persistent carried instances handed over.
  void Clear();

  // A new instance of the object at (x, y) with the next instance id, entered into the
  // room (physics body, object container, active list, id map, layer, collision lists).
  CInstance* CreateInstance(float x, float y, float depth, int32_t objectIndex);
  // The same on a given layer, taking its depth; null for a null layer.
  CInstance* CreateInstanceOnLayer(float x, float y, CLayer* layer, int32_t objectIndex);
  // As CreateInstance with no depth and no managed check (rollback state restore).
  CInstance* CreateInstanceForState(float x, float y, int32_t objectIndex);
  // Links an existing instance into the room (steps 4 to 8 of creation).
  void AddInstance(CInstance* instance);
  // Takes an instance out of the room: off its layer (when asked or when freeing), out
  // of the id map and its per-room ties, out of its list (listedOnly: only when found
  // there); when freeing, out of the keep-alive container so that the collector frees it.
  void RemoveInstance(CInstance* instance, bool free, bool takeOffLayer, bool listedOnly = false);
  // Takes the instance out of whichever list holds it, without freeing it.
  void UnlinkInstance(CInstance* instance);
  // Moves instances between the lists after activation changes.
  void ApplyActivationChanges();
  // The end-of-step upkeep: deferred destroys due, then every instance flagged
  // destroyed is removed and handed to the collector.
  void RemoveDestroyedInstances(bool useCurrentFrame = false);
  // Removes every instance of the list (keepOtherLayers: skips those on UI layers).
  void FreeInstances(bool keepOtherLayers = false);
  void FreeDeactivatedInstances(bool keepOtherLayers = false);
  void RemoveManagedInstances();
  // Clean Up on every persistent active instance (game end).
  void CleanUpPersistent();
  // Removes a persistent instance from the room without freeing it.
  void HandOverInstance(CInstance* instance, bool takeOffLayer);

  // Persistent and carried instances.
  // A persistent room entered again: its instances go back into the runner's lists
  // (object lists, id map, collision lists).
  void TakeBackInstances();
  // A persistent room left: its UI layers detached, and the instances that stay in it
  // leave the object lists and the id map, so that queries in other rooms never find
  // them; the layers' run-time parts and the collision trees go.
  void SetAsideInstances();
  // Removes the carried instances from the room without freeing them (onlyListed: only
  // those still in one of its lists).
  void HandOverCarried(bool onlyListed);
  // A carried instance joins the room: on the layer of the kept name (made at its
  // depth when missing; none for an empty name), or, when the room placed an instance
  // of the same id, that one takes the carried one's state and the carried one is let
  // go. Either way it counts as carried over and runs no create events.
  void PlaceCarried(CInstance* instance, const char* layerName);

  void PushCreationOrder(int32_t instanceId, int32_t initialCapacity = 0);
  void AddSequenceElement(int32_t elementId);
  void RemoveSequenceElement(int32_t elementId);
  void AddEffectLayer(int32_t layerId);
  void RemoveEffectLayer(int32_t layerId);
  void ClearEffectLayers();

  // room_instance_add: appends a record; returns its new instance id.
  int32_t AddInstanceRecord(float x, float y, int32_t objectIndex);
  // room_instance_clear.
  void ClearInstanceRecords();

  // Builds a template from its ROOM entry (an image offset inside the chunk's image):
  // settings, views, instance records with their code, creation order, layers and
  // sequences by the entry's format version. False, with the reader failed, on bad data.
  bool LoadFromChunk(DataReader& reader, const GameDataChunk& chunk, uint32_t entryOffset);
  // Gives the room a blank entry of its own (a room made at run time): no instances,
  // no legacy tiles, the given speed; the entry's offsets resolve against itself.
  void MakeBlankEntry(int32_t speed);

  // Layer operations on this room (defined with the layer system).
  // The room-start pass: run-time objects of every element, instances placed.
  void InstantiateLayers();

  // Saved games (RoomSave.cpp). WriteState appends the room's record; ReadState fills
  // this fresh room from one (false for a record cut short or corrupt, which leaves the
  // room to be deleted), with its instances in no object list; EnterRestoredState then
  // makes it the running room's: element objects made, instances in their object
  // lists, the id map and on their layers.
  void WriteState(IBuffer* buffer);
  bool ReadState(IBuffer* buffer);
  void EnterRestoredState();
  void RemoveLayerElement(CLayer* layer, CLayerElementBase* element, bool destroyInstance,
                          bool dropPendingRemoval);
  void RemoveLayer(int32_t layerId);
  void RemoveInstanceFromLayer(CInstance* instance);

  // --- fields, in the record's order ---
  char* m_caption = nullptr; // owned
  int32_t m_speed = 30;
  int32_t m_width = 640;
  int32_t m_height = 480;
  bool m_persistent = false;
  bool m_enableViews = false;
  bool m_clearViewportBackground = false;
  bool m_clearDisplayBuffer = false;
  CView* m_views[kViewCount] = {}; // owned, made by the constructor
  char* m_creationCodeText = nullptr; // owned
  CCode* m_creationCode = nullptr;    // shared between a template and its copies
  bool m_physicsWorldEnabled = false;
  int32_t m_physicsGravityX = 0;
  int32_t m_physicsGravityY = 0;
  float m_physicsPixToMeters = 0.1f;
  // m_active and m_deactivated: the instance lists (RoomInstances).
  std::vector<int32_t> m_creationOrder;
  // The room's entry in the game data image (or a blank entry of a room made at run
  // time) and the base its offsets are resolved against.
  const uint8_t* m_entry = nullptr;
  const uint8_t* m_dataStart = nullptr;
  CPhysicsWorld* m_physicsWorld = nullptr; // owned; null: no physics world
  // The instance records: shared with the template unless m_ownsRecords.
  std::vector<RoomInstanceRecord>* m_records = nullptr;
  bool m_ownsRecords = false;
  char* m_name = nullptr; // owned
  bool m_madeAtRunTime = false;

  // Layers, sorted by kind and depth, and the three id maps.
  CLayer* m_layersHead = nullptr;
  CLayer* m_layersTail = nullptr;
  int32_t m_layerCount = 0;
  LayerMap m_layerMap{8};
  ElementMap m_elementMap{8};
  CLayerElementBase* m_lastElementLookup = nullptr;
  InstanceElementMap m_instanceElementMap{8};
  std::vector<int32_t> m_sequenceElements;
  std::vector<int32_t> m_effectLayers;

  // The code records a template made from its data (room and instance creation code);
  // deleted with the template, never by its copies.
  std::vector<CCode*> m_ownedCode;
  // The blank entry of a room made at run time (owned; m_entry points at it).
  uint8_t* m_ownedEntry = nullptr;

private:
  void ReleaseRecords();
  CLayer* CarriedLayer(CInstance* instance, const char* layerName);
  void ReplacePlaced(CInstance* placed, CInstance* carried, CLayer* layer);
  void RemoveFromList(RoomInstanceList* list, CInstance* instance, bool free, bool takeOffLayer);
  // Removes (and frees) every instance of the list that pick accepts.
  template <typename Pick>
  void FreeListed(RoomInstanceList* list, Pick pick);
};

// The current room; null before the first room (queries then find nothing). Only
// Room_SetCurrent changes it, so that the object layer's view (g_RoomInstances) follows.
extern CRoom* const& Run_Room;
void Room_SetCurrent(CRoom* room);
// Whether the current room is persistent (false with no current room).
bool Room_CurrentIsPersistent();

// The runner's instance counter: the last instance id handed out. The next id is
// one more; the first is 100000.
extern int32_t g_InstanceCounter;
int32_t Room_NextInstanceId();

// Shutdown: every instance leaves the id map, the current room's layers, the runner's
// lists and the keep-alive container; the final full collection frees them.
void Instance_DeleteAll();

// The instances carried from the room being left to the next. Between leaving a room
// and entering the next they belong to no room (out of every list and the id map, kept
// alive by the keep-alive container); a room copy does not remake a placed instance
// whose id one of them holds, and a room being destroyed hands them over instead of
// freeing them.
int32_t Persistent_CarriedCount();
CInstance* Persistent_CarriedAt(int32_t i); // null out of range
// Appends the instance to the carried list with the name of its layer (none for a
// layer the runner made for a depth).
void Persistent_Carry(CInstance* instance);
// Puts every carried instance into the current room (CRoom::PlaceCarried), then
// empties the carried list.
void Persistent_PlaceInRoom();
// The game's start: a first start lets go of every carried instance; a restart lets
// go of the persistent ones and keeps those on UI layers (with their layer names).
void Persistent_Release(bool restarting);
// Shut-down: empties the carried list; the collector frees the instances.
void Persistent_FreeAll();
// Empties the carried list without letting go of anything (what it held is placed).
void Persistent_Forget();
