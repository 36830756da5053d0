// The object table, the OBJT loader, event inheritance and collision-event widening,
// and the objects' instance lists.
#include "Object/ObjectResource.h"

#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Base/DataReader.h"
#include "Base/Timing.h"
#include "Code/CodeRecord.h"
#include "Code/Exception.h"
#include "Debug/Console.h"
#include "Object/Instance.h"
#include "Object/InstanceIterator.h"
#include "Platform/MemoryManager.h"

namespace {

constexpr char kInternalPrefix[] = "__KXInternalObject__";
constexpr size_t kInternalPrefixLength = sizeof kInternalPrefix - 1; // 20
constexpr int32_t kMaxObjectIndex = 99999;
constexpr int32_t kNewestFormatVersion = 17;
constexpr int32_t kObjectTableBuckets = 512;

struct ObjectTableState {
  ChainedHash<CObject*>* table = nullptr;
  int32_t count = 0;
  int32_t internalIndex = 0;
  bool anyManaged = false;
  int32_t formatVersion = kNewestFormatVersion;
  // Every handler record the loader made (objects share them by pointer, and a
  // record replaced by a later one of the same key is still here): freed once.
  std::vector<CEvent*> events;
  char hierarchyError[256] = {};
};
ObjectTableState g_objects;

constexpr auto CopyText = MemoryManager_StrDup;

// Whether length bytes at an image offset lie inside the image; offsets and lengths
// are 64-bit here so that a huge count cannot wrap round into a small one.
bool Fits(DataReader& reader, uint64_t at, uint64_t length) {
  if (at + length > UINT32_MAX) {
    reader.Fail("OBJT chunk: %llu bytes at offset %llu lie outside the game data", (unsigned long long)length,
                (unsigned long long)at);
    return false;
  }
  return reader.BytesAt(uint32_t(at), uint32_t(length)) != nullptr;
}

// Whether following parents up from start reaches object.
bool ChainReaches(const CObject* start, const CObject* object) {
  for (const CObject* o = start; o; o = o->m_parent)
    if (o == object) return true;
  return false;
}

} // namespace

// ---------------------------------------------------------------------------
// CObject

CObject::CObject(int32_t index) : m_children(new ChildMap(4)), m_events(new EventMap(8)), m_index(index) {}

CObject::~CObject() {
  Clear();
  delete m_events;
  delete m_children;
}

void CObject::Clear() {
  m_spriteIndex = -1;
  m_depth = 0;
  m_parent = nullptr;
  m_flags = OBJECT_VISIBLE | OBJECT_COLLISION_CHECKED;
  m_parentIndex = -1;
  m_maskIndex = -1;
  MEM_FREE(m_name);
  m_name = nullptr;
  std::free(m_physicsPoints);
  m_physicsPoints = nullptr;
  m_physicsPointCount = 0;
  // An instance must not keep pointing at an object that is going away.
  for (CInstance* instance : m_instances)
    instance->ForgetObject(this);
  m_instances.Clear();
  m_allInstances.Clear();
  m_listNodes.Clear(false);
  m_events->Clear(false);
}

void CObject::SetName(const char* text) {
  MEM_FREE(m_name);
  m_name = text && *text ? CopyText(text) : nullptr;
}

void CObject::AdoptName(char* text) {
  MEM_FREE(m_name);
  m_name = text;
}

bool CObject::Load(DataReader& reader, uint32_t record, int32_t formatVersion) {
  Clear();
  if (!Fits(reader, record, 36)) return false;
  int32_t sprite = reader.I32At(record + 4);
  if ((uint32_t(sprite) & 0x70000000u) == 0) sprite = int32_t(uint32_t(sprite) & 0x7FFFFFFFu);
  m_spriteIndex = sprite;
  if (reader.U32At(record + 8))
    m_flags |= OBJECT_VISIBLE;
  else
    m_flags &= ~uint32_t(OBJECT_VISIBLE);
  if (reader.U32At(record + 12)) {
    m_flags |= OBJECT_MANAGED;
    g_objects.anyManaged = true;
  }
  if (reader.U32At(record + 16)) m_flags |= OBJECT_SOLID;
  m_depth = reader.I32At(record + 20);
  if (reader.U32At(record + 24)) m_flags |= OBJECT_PERSISTENT;
  m_parentIndex = reader.I32At(record + 28);
  m_maskIndex = reader.I32At(record + 32);

  uint64_t eventsAt = uint64_t(record) + 36;
  if (formatVersion >= 6) {
    if (!Fits(reader, record, 72)) return false;
    m_physicsEnabled = reader.U32At(record + 36) != 0;
    m_physicsSensor = reader.U32At(record + 40) != 0;
    m_physicsShape = reader.I32At(record + 44);
    m_physicsDensity = reader.F32At(record + 48);
    m_physicsRestitution = reader.F32At(record + 52);
    m_physicsGroup = reader.I32At(record + 56);
    m_physicsLinearDamping = reader.F32At(record + 60);
    m_physicsAngularDamping = reader.F32At(record + 64);
    int32_t points = reader.I32At(record + 68);
    uint64_t pointsAt = uint64_t(record) + 72;
    if (formatVersion >= 9) {
      if (!Fits(reader, record, 84)) return false;
      m_physicsFriction = reader.F32At(record + 72);
      m_physicsAwake = reader.U32At(record + 76) != 0;
      m_physicsKinematic = reader.U32At(record + 80) != 0;
      pointsAt = uint64_t(record) + 84;
    } else {
      m_physicsFriction = 0.2f;
      m_physicsAwake = true;
      m_physicsKinematic = false;
    }
    if (points < 0) {
      reader.Fail("OBJT chunk: object %d has a negative physics point count (%d)", m_index, points);
      return false;
    }
    if (!Fits(reader, pointsAt, uint64_t(points) * 8)) return false;
    if (points > 0) {
      m_physicsPoints = static_cast<PhysicsPoint*>(std::malloc(size_t(points) * sizeof(PhysicsPoint)));
      for (int32_t i = 0; i < points; ++i) {
        m_physicsPoints[i].x = reader.F32At(uint32_t(pointsAt + 8 * uint64_t(i)));
        m_physicsPoints[i].y = reader.F32At(uint32_t(pointsAt + 8 * uint64_t(i) + 4));
      }
    }
    m_physicsPointCount = points;
    eventsAt = pointsAt + uint64_t(points) * 8;
  }

  // The event table: a list per event type, each a list of event records.
  if (!Fits(reader, eventsAt, 4)) return false;
  uint32_t types = reader.U32At(uint32_t(eventsAt));
  if (!Fits(reader, eventsAt + 4, uint64_t(types) * 4)) return false;
  for (uint32_t type = 0; type < types; ++type) {
    uint32_t list = reader.U32At(uint32_t(eventsAt + 4 + 4 * uint64_t(type)));
    if (!list) continue;
    if (!Fits(reader, list, 4)) return false;
    uint32_t count = reader.U32At(list);
    if (!Fits(reader, uint64_t(list) + 4, uint64_t(count) * 4)) return false;
    for (uint32_t j = 0; j < count; ++j) {
      uint32_t at = reader.U32At(uint32_t(uint64_t(list) + 4 + 4 * uint64_t(j)));
      if (!Fits(reader, at, 12)) return false;
      int32_t subtype = reader.I32At(at);
      uint32_t action = reader.U32At(at + 8);
      int32_t codeIndex = -1;
      if (action) {
        if (!Fits(reader, action, 36)) return false;
        codeIndex = reader.I32At(action + 32);
      }
      CEvent* event = new CEvent{codeIndex != -1 ? new CCode(codeIndex, 0) : nullptr, m_index};
      g_objects.events.push_back(event);
      m_events->Insert(Event_Key(int32_t(type), subtype), event);
    }
  }
  return true;
}

CEvent* CObject::GetEvent(int32_t type, int32_t subtype) const {
  CEvent* const* event = m_events->Find(Event_Key(type, subtype));
  return event ? *event : nullptr;
}

bool CObject::IsDescendantOf(int32_t index) const {
  // Bounded by the number of objects: a parent set at run time must not hang it.
  const CObject* object = this;
  for (int32_t steps = 0; object && steps <= Object_Count(); ++steps) {
    int32_t parent = object->m_parentIndex;
    if (parent < 0) return false;
    if (parent == index) return true;
    if (!Object_Exists(parent)) return false;
    object = Object_Find(parent);
  }
  return false;
}

void CObject::AddInstance(CInstance* instance) {
  assert(!m_listNodes.Contains(instance) && "an instance joins its object's lists once");
  m_listNodes.Insert(instance, ListNodes{m_instances.Append(instance), nullptr});
  for (CObject* object = this; object; object = object->m_parent) {
    SLinkedList<CInstance>::Node* node = object->m_allInstances.Append(instance);
    if (ListNodes* nodes = object->m_listNodes.Find(instance))
      nodes->all = node;
    else
      object->m_listNodes.Insert(instance, ListNodes{nullptr, node});
  }
}

void CObject::RemoveInstance(CInstance* instance) {
  if (ListNodes* nodes = m_listNodes.Find(instance); nodes && nodes->own) {
    m_instances.RemoveNode(nodes->own);
    nodes->own = nullptr;
  }
  for (CObject* object = this; object; object = object->m_parent) {
    ListNodes* nodes = object->m_listNodes.Find(instance);
    if (!nodes) continue;
    if (nodes->all) object->m_allInstances.RemoveNode(nodes->all);
    nodes->all = nullptr;
    if (!nodes->own) object->m_listNodes.Remove(instance);
  }
}

void CObject::MarkCollisionTracked() {
  if (m_flags & OBJECT_COLLISION_RELEVANT) return;
  m_flags |= OBJECT_COLLISION_TRACKED;
  for (const auto& child : *m_children)
    child.value->MarkCollisionTracked();
}

void CObject::InheritEvents() {
  if (m_parentIndex < 0) return;
  for (CObject* ancestor = Object_Find(m_parentIndex); ancestor;
       ancestor = Object_Find(ancestor->m_parentIndex)) {
    for (const auto& entry : *ancestor->m_events)
      if (!m_events->Contains(entry.key)) m_events->Insert(entry.key, entry.value);
  }
}

void CObject::AddCollisionEventForDescendants(CEvent* event, CObject* target) {
  for (const auto& child : *target->m_children) {
    uint64_t key = Event_Key(EVENT_COLLISION, child.value->m_index);
    if (m_events->Contains(key)) continue; // its subtree keeps what it has too
    m_events->Insert(key, event);
    AddCollisionEventForDescendants(event, child.value);
  }
}

void CObject::PropagateCollisionEvents() {
  if (m_flags & OBJECT_COLLISION_PROPAGATED) return;
  if (m_parent && !(m_parent->m_flags & OBJECT_COLLISION_PROPAGATED)) m_parent->PropagateCollisionEvents();

  struct Pair {
    CEvent* event;
    CObject* target;
  };
  std::vector<Pair> pairs;
  pairs.reserve(256);
  for (const auto& entry : *m_events) {
    if (Event_KeyType(entry.key) != EVENT_COLLISION) continue;
    CObject* target = Object_Find(Event_KeySubtype(entry.key));
    if (target && target->m_children->Count() > 0) pairs.push_back(Pair{entry.value, target});
  }
  for (const Pair& pair : pairs)
    AddCollisionEventForDescendants(pair.event, pair.target);

  if (m_parent) {
    for (const auto& entry : *m_parent->m_events) {
      if (Event_KeyType(entry.key) != EVENT_COLLISION || !Object_Find(Event_KeySubtype(entry.key))) continue;
      if (!m_events->Contains(entry.key)) m_events->Insert(entry.key, entry.value);
    }
  }
  m_flags |= OBJECT_COLLISION_PROPAGATED;
}

// ---------------------------------------------------------------------------
// The table

void Object_Init() {
  Object_Free();
  g_objects.table = new ChainedHash<CObject*>(kObjectTableBuckets);
  g_objects.count = 0;
  RoomInstanceSource_Install();
}

void Object_SetFormatVersion(int32_t version) { g_objects.formatVersion = version; }

bool Object_ResolveHierarchy() {
  g_objects.hierarchyError[0] = 0;
  Object_ForEach([](CObject* object) {
    if (object->m_parentIndex < 0 || object->m_parentIndex > kMaxObjectIndex) return;
    CObject* parent = Object_Find(object->m_parentIndex);
    if (!parent) return;
    if (ChainReaches(parent, object)) {
      // A loop would hang every walk up the parents: the link that closes it is
      // refused and the object stands alone.
      if (!g_objects.hierarchyError[0])
        std::snprintf(
            g_objects.hierarchyError, sizeof g_objects.hierarchyError,
            "OBJT chunk: the parent chain of object %d (%s) loops back to it; its parent is ignored",
            object->m_index, object->m_name ? object->m_name : "<unnamed>");
      object->m_parentIndex = -1;
      return;
    }
    object->m_parent = parent;
    parent->m_children->Insert(object->m_index, object);
  });
  int64_t start = Timing_Time();
  Object_ForEach([](CObject* object) { object->InheritEvents(); });
  Object_ForEach([](CObject* object) { object->PropagateCollisionEvents(); });
  DebugConsole->Output("Collision Event time(microsecs)=%ld\n", long(Timing_Time() - start));
  return g_objects.hierarchyError[0] == 0;
}

bool Object_Load(const GameDataChunk& chunk) {
  if (!g_objects.table) Object_Init();
  DataReader reader(chunk);
  uint32_t n = reader.Count(4);
  g_objects.count = int32_t(n);
  for (uint32_t i = 0; i < n && reader.Ok(); ++i) {
    uint32_t record = reader.U32();
    if (!record || !reader.Ok()) continue;
    CObject* object = new CObject(int32_t(i));
    bool loaded = object->Load(reader, record, g_objects.formatVersion);
    const char* name = loaded ? reader.StringAt(reader.U32At(record)) : nullptr;
    if (!reader.Ok()) {
      delete object;
      break;
    }
    object->SetName(name);
    g_objects.table->Insert(int32_t(i), object);
  }
  bool hierarchyOk = Object_ResolveHierarchy();

  char digits[16];
  int32_t length = std::snprintf(digits, sizeof digits, "%u", n);
  char* name = static_cast<char*>(MEM_ALLOC(size_t(length) + kInternalPrefixLength + 1));
  std::memcpy(name, kInternalPrefix, kInternalPrefixLength);
  std::memcpy(name + kInternalPrefixLength, digits, size_t(length) + 1);
  CObject* internal = new CObject(int32_t(n));
  internal->AdoptName(name);
  g_objects.table->Insert(int32_t(n), internal);
  g_objects.internalIndex = int32_t(n);
  g_objects.count = int32_t(n) + 1;

  if (!reader.Ok()) {
    Error_ReportText(reader.Error());
    return false;
  }
  if (!hierarchyOk) {
    Error_ReportText(g_objects.hierarchyError);
    return false;
  }
  return true;
}

bool Object_Prepare() { return true; }

void Object_Free() {
  ObjectTableState& s = g_objects;
  if (s.table) {
    if (CObject** internal = s.table->Find(s.internalIndex)) {
      CObject* object = *internal;
      s.table->Remove(s.internalIndex);
      delete object;
    }
    s.internalIndex = 0;
    s.count = 0;
    for (const auto& node : *s.table) {
      if (!node.value) continue;
      delete node.value;
    }
    delete s.table; // frees the nodes
    s.table = nullptr;
  }
  for (CEvent* event : s.events) {
    delete event->code;
    delete event;
  }
  s.events.clear();
  s.anyManaged = false;
  RoomInstanceSource_Uninstall();
}

const ChainedHash<CObject*>* Object_GetTable() { return g_objects.table; }

CObject* Object_Find(int32_t index) {
  if (!g_objects.table) return nullptr;
  CObject** object = g_objects.table->Find(index);
  return object ? *object : nullptr;
}

bool Object_Exists(int32_t index) { return Object_Find(index) != nullptr; }

const char* Object_GetName(int32_t index) {
  CObject* object = Object_Find(index);
  return object ? object->m_name : "<undefined>";
}

int32_t Object_FindByName(const char* name) {
  if (!name) return -1;
  int32_t found = -1;
  Object_ForEach([&](CObject* object) {
    if (found < 0 && object->m_name && std::strcmp(object->m_name, name) == 0) found = object->m_index;
  });
  return found;
}

void Object_GetUserIndices(std::vector<int32_t>* out) {
  Object_ForEach([&](CObject* object) {
    if (object->m_name && std::strncmp(object->m_name, kInternalPrefix, kInternalPrefixLength) != 0)
      out->push_back(object->m_index);
  });
}

int32_t Object_Count() { return g_objects.count; }
int32_t Object_InternalIndex() { return g_objects.internalIndex; }
bool Object_AnyManaged() { return g_objects.anyManaged; }
