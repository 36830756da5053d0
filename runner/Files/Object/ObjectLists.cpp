// Building the per-event object lists and the collision flags and pairs.
#include "Object/ObjectLists.h"

#include <algorithm>

#include "Base/Timing.h"
#include "Debug/Console.h"
#include "Object/ObjectResource.h"

namespace {

// Which subtypes of each type are listed and whether a handler without code counts.
struct ListRow {
  int32_t type;
  int32_t maxSubtype; // -1: the type gets no lists
  bool anyHandler;    // alarms list handlers without code too
};
const ListRow kRows[] = {
    {EVENT_CREATE, 0, false},     {EVENT_DESTROY, 0, false},      {EVENT_ALARM, 12, true},
    {EVENT_STEP, 16, false},      {EVENT_COLLISION, -1, false},   {EVENT_KEYBOARD, 128, false},
    {EVENT_MOUSE, 128, false},    {EVENT_OTHER, 128, false},      {EVENT_DRAW, 77, false},
    {EVENT_KEYPRESS, 128, false}, {EVENT_KEYRELEASE, 128, false}, {EVENT_GESTURE, 128, false},
    {EVENT_PRE_CREATE, 0, false},
};

std::vector<int32_t> g_lists[kObjectListTypes][kObjectListSubtypes];
std::vector<uint64_t> g_pairs; // sorted, unique

bool InTable(int32_t type, int32_t subtype) {
  return type >= 0 && type < kObjectListTypes && subtype >= 0 && subtype < kObjectListSubtypes;
}

void BuildType(const ListRow& row) {
  for (std::vector<int32_t>& list : g_lists[row.type])
    list.clear();
  for (int32_t subtype = 0; subtype <= row.maxSubtype; ++subtype) {
    for (int32_t i = 0; i < Object_Count(); ++i) {
      CObject* object = Object_Find(i);
      CEvent* event = object ? object->GetEvent(row.type, subtype) : nullptr;
      if (event && (row.anyHandler || event->code)) g_lists[row.type][subtype].push_back(i);
    }
  }
}

void AddPair(int32_t a, int32_t b) {
  uint64_t high = uint64_t(uint32_t(std::max(uint32_t(a), uint32_t(b))));
  uint64_t low = uint64_t(uint32_t(std::min(uint32_t(a), uint32_t(b))));
  uint64_t key = (high << 32) | low;
  auto at = std::lower_bound(g_pairs.begin(), g_pairs.end(), key);
  if (at == g_pairs.end() || *at != key) g_pairs.insert(at, key);
}

void CreateCollisionPairs(bool needPairs) {
  int64_t start = Timing_Time();
  if (!needPairs) needPairs = Object_AnyManaged();
  for (int32_t i = 0; i < Object_Count() && !needPairs; ++i)
    if (CObject* object = Object_Find(i)) needPairs = object->m_physicsEnabled;

  int32_t collidingTypes = 0;
  for (int32_t i = 0; i < Object_Count(); ++i) {
    CObject* object = Object_Find(i);
    if (!object) continue;
    bool first = true;
    for (const auto& entry : *object->m_events) {
      if (Event_KeyType(entry.key) != EVENT_COLLISION) continue;
      object->m_flags |= OBJECT_COLLISION_EVENTS;
      if (needPairs && first) ++collidingTypes;
      first = false;
      int32_t targetIndex = Event_KeySubtype(entry.key);
      CObject* target = Object_Find(targetIndex);
      if (!target) continue;
      target->m_flags |= OBJECT_COLLISION_EVENTS;
      if (needPairs) AddPair(i, target->m_index);
    }
  }
  int64_t elapsed = Timing_Time() - start;
  DebugConsole->Output("CreateColPairs took %lfs %lld usecs for %d object types obj_col_numb=%d "
                       "physobjcount=%d resizes %d final size %d\n",
                       double(elapsed / 1000) / 1000.0, (long long)elapsed, Object_Count(), 0, collidingTypes,
                       0, int32_t(g_pairs.size()));
}

} // namespace

void ObjectLists_Init(bool needPairs) {
  for (const ListRow& row : kRows)
    BuildType(row);
  CreateCollisionPairs(needPairs);
}

void ObjectLists_Free() {
  for (auto& type : g_lists)
    for (std::vector<int32_t>& list : type)
      std::vector<int32_t>().swap(list);
  std::vector<uint64_t>().swap(g_pairs);
}

int32_t ObjectLists_Count(int32_t type, int32_t subtype) {
  return InTable(type, subtype) ? int32_t(g_lists[type][subtype].size()) : 0;
}

const int32_t* ObjectLists_Get(int32_t type, int32_t subtype) {
  return InTable(type, subtype) ? g_lists[type][subtype].data() : nullptr;
}

const std::vector<uint64_t>& ObjectLists_CollisionPairs() { return g_pairs; }
