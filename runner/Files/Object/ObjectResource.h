// Object resources: a game object's class from the game data (name, parent, sprite,
// mask, depth, flags, physics, event handlers), the object table and the OBJT loader,
// event inheritance and collision-event widening, and each object's two instance
// lists. Handler records are shared by pointer with inheriting descendants and freed
// once by the table. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "Platform/ChainedHash.h"
#include "Platform/LinkedList.h"
#include "Platform/OpenHashMap.h"

class CCode;
class CInstance;
struct GameDataChunk;
class DataReader;

enum EventType : int32_t {
  EVENT_CREATE = 0,
  EVENT_DESTROY = 1,
  EVENT_ALARM = 2,
  EVENT_STEP = 3,
  EVENT_COLLISION = 4,
  EVENT_KEYBOARD = 5,
  EVENT_MOUSE = 6,
  EVENT_OTHER = 7,
  EVENT_DRAW = 8,
  EVENT_KEYPRESS = 9,
  EVENT_KEYRELEASE = 10,
  EVENT_CLEANUP = 12,
  EVENT_GESTURE = 13,
  EVENT_PRE_CREATE = 14,
};

// Object flag bits.
enum ObjectResourceFlag : uint32_t {
  OBJECT_SOLID = 0x01,
  OBJECT_VISIBLE = 0x02,
  OBJECT_PERSISTENT = 0x04,
  OBJECT_COLLISION_EVENTS = 0x08,     // takes part in collision events
  OBJECT_COLLISION_CHECKED = 0x10,    // bounding boxes kept in the spatial index
  OBJECT_COLLISION_TRACKED = 0x20,    // instances kept in the spatial index on demand
  OBJECT_COLLISION_PROPAGATED = 0x40, // collision events widened to descendants
  OBJECT_MANAGED = 0x80,              // rollback-managed
  OBJECT_COLLISION_RELEVANT = OBJECT_COLLISION_EVENTS | OBJECT_COLLISION_TRACKED,
};

// (type << 32) | subtype, the subtype sign-extended.
inline uint64_t Event_Key(int32_t type, int32_t subtype) {
  return uint64_t((int64_t(type) << 32) | int64_t(subtype));
}
inline int32_t Event_KeyType(uint64_t key) { return int32_t(key >> 32); }
inline int32_t Event_KeySubtype(uint64_t key) { return int32_t(uint32_t(key)); }

// An event handler: its code (null when it has none) and the object whose record
// defined it.
struct CEvent {
  CCode* code;
  int32_t owner;
};

struct PhysicsPoint {
  float x, y;
};

class CObject {
public:
  using EventMap = OpenHashMap<EventKeyTraits, CEvent*>;
  using ChildMap = OpenHashMap<IntKeyTraits, CObject*>;

  explicit CObject(int32_t index);
  ~CObject();
  CObject(const CObject&) = delete;
  CObject& operator=(const CObject&) = delete;

  // Back to the constructor's settings: name freed, instance lists emptied (their
  // instances forget this object), events removed (the records stay with the table).
  void Clear();
  // Fills the object from its OBJT record; false when the record does not lie inside
  // the game data (the reader keeps the reason).
  bool Load(DataReader& reader, uint32_t record, int32_t formatVersion);
  // An owned copy of the text; null for a null or empty text.
  void SetName(const char* text);
  // Takes ownership of a memory-manager text.
  void AdoptName(char* text);

  CEvent* GetEvent(int32_t type, int32_t subtype) const;
  bool HasEvent(int32_t type, int32_t subtype) const { return GetEvent(type, subtype) != nullptr; }
  // Whether index names a proper ancestor (never the object itself).
  bool IsDescendantOf(int32_t index) const;

  // Joins this object's own list, then the all-instances lists of it and every
  // ancestor; RemoveInstance undoes that. An instance is in each list at most once.
  void AddInstance(CInstance* instance);
  void RemoveInstance(CInstance* instance);
  // Keeps the instances of this object and its descendants in the spatial index.
  void MarkCollisionTracked();

  // Loading steps (Object_ResolveHierarchy runs them for every object).
  void InheritEvents();
  void PropagateCollisionEvents();
  void AddCollisionEventForDescendants(CEvent* event, CObject* target);

  char* m_name = nullptr;
  CObject* m_parent = nullptr;
  ChildMap* m_children;
  EventMap* m_events;
  PhysicsPoint* m_physicsPoints = nullptr; // C heap
  bool m_physicsEnabled = false;
  bool m_physicsSensor = false;
  bool m_physicsAwake = false;
  bool m_physicsKinematic = false;
  int32_t m_physicsShape = 0;
  int32_t m_physicsGroup = 0;
  float m_physicsDensity = 0.0f;
  float m_physicsRestitution = 0.0f;
  float m_physicsLinearDamping = 0.0f;
  float m_physicsAngularDamping = 0.0f;
  float m_physicsFriction = 0.0f;
  int32_t m_physicsPointCount = 0;
  SLinkedList<CInstance> m_instances;
  SLinkedList<CInstance> m_allInstances;
  // Where each listed instance's nodes are, so leaving the lists never searches them.
  struct ListNodes {
    SLinkedList<CInstance>::Node* own; // in m_instances
    SLinkedList<CInstance>::Node* all; // in m_allInstances
  };
  OpenHashMap<MixedPointerKeyTraits<CInstance>, ListNodes> m_listNodes;
  uint32_t m_flags = OBJECT_VISIBLE | OBJECT_COLLISION_CHECKED;
  int32_t m_spriteIndex = -1;
  int32_t m_depth = 0;
  int32_t m_parentIndex = -1;
  int32_t m_maskIndex = -1;
  int32_t m_index;
};

// The object table.
void Object_Init();
// Loads the OBJT chunk with the format version set by Object_SetFormatVersion.
// False, after reporting what is wrong, for data that does not lie inside the game
// data or a parent chain that loops; the objects read until then stay.
bool Object_Load(const GameDataChunk& chunk);
bool Object_Prepare();
void Object_Free();
// The game data's format version (byte 1 of the first word of GEN8); set by the
// loader before OBJT is read.
void Object_SetFormatVersion(int32_t version);
// Links parents and children, inherits events and widens collision events. A parent
// link that would close a loop is refused (the object keeps no parent); false then.
bool Object_ResolveHierarchy();

CObject* Object_Find(int32_t index);
bool Object_Exists(int32_t index);
// The object's name (null for an object without one); "<undefined>" when there is
// no such object or no table.
const char* Object_GetName(int32_t index);
int32_t Object_FindByName(const char* name);
// Appends, in table order, every object with a name that is not an internal one.
void Object_GetUserIndices(std::vector<int32_t>* out);
// Object indices in use, the internal object included (loaded entries + 1).
int32_t Object_Count();
int32_t Object_InternalIndex();
// Set when any loaded object is rollback-managed.
bool Object_AnyManaged();
// The table itself (null before Object_Init and after Object_Free).
const ChainedHash<CObject*>* Object_GetTable();
// Every object in table order: bucket by bucket, each in insertion order.
template <typename F> void Object_ForEach(F visit) {
  if (const ChainedHash<CObject*>* table = Object_GetTable())
    for (const auto& node : *table)
      if (node.value) visit(node.value);
}
