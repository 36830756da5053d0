// The target walk over instances, and the instance source of variable access built
// on the current room and the object table.
#include "Object/InstanceIterator.h"

#include "Code/Targets.h"
#include "Object/DeferredChanges.h"
#include "Object/GC.h"
#include "Object/Instance.h"
#include "Object/RoomInstances.h"
#include "Variable/InstanceSource.h"

namespace {


// Phases of the walk.
constexpr int32_t kPhaseSingle = -1;
constexpr int32_t kPhaseRoom = -2;
constexpr int32_t kPhaseObjectList = 0;
constexpr int32_t kPhasePendingChanges = 1;
constexpr int32_t kPhaseActivationChanges = 2;
constexpr int32_t kPhaseDeactivated = 3;

// Whether the instance's object or one of its ancestors is the target object.
bool OfObject(const CInstance* instance, int32_t target) {
  for (const CObject* object = instance->m_object; object; object = object->m_parent)
    if (object->m_index == target) return true;
  return false;
}

} // namespace

void CInstanceIterator::Init(int32_t target, KXObjectBase* self, KXObjectBase* other,
                             bool includeDeactivated) {
  m_node = nullptr;
  m_roomWalk = nullptr;
  m_deactivatedWalk = nullptr;
  m_object = nullptr;
  m_single = nullptr;
  m_position = 0;
  m_phase = kPhaseSingle;
  m_target = target;
  m_includeDeactivated = includeDeactivated;
  switch (target) {
  case kTargetSelf:
    m_single = self;
    return;
  case kTargetOther:
    m_single = other;
    return;
  case kTargetAll:
    if (g_RoomInstances) {
      m_roomWalk = g_RoomInstances->m_active.head;
      m_phase = kPhaseRoom;
    }
    return;
  case kTargetGlobal:
    m_single = g_GlobalObject;
    return;
  default:
    break;
  }
  if (target >= kInstanceIdBase) {
    m_single = Instance_FindById(target);
    return;
  }
  // Object indices, and noone (-4) and other negative numbers, which name none.
  m_phase = kPhaseObjectList;
  m_object = Object_Find(target);
  if (!m_object) {
    m_phase = kPhaseSingle; // empty: no single target either
    return;
  }
  m_node = m_object->m_allInstances.First();
  if (!m_node || !m_node->value) m_phase = kPhasePendingChanges;
}

bool CInstanceIterator::Matches(CInstance* instance) const { return OfObject(instance, m_target); }

CInstance* CInstanceIterator::ScanChanges() {
  if (m_phase == kPhasePendingChanges) {
    for (; m_position < g_RelinkList.Count(); ++m_position)
      if (Matches(g_RelinkList.At(m_position))) return g_RelinkList.At(m_position);
    m_phase = kPhaseActivationChanges;
    m_position = 0;
  }
  if (m_phase == kPhaseActivationChanges) {
    for (; m_position < g_ActivationChangeSet.Count(); ++m_position) {
      CInstance* instance = g_ActivationChangeSet.At(m_position);
      if ((instance->m_instanceFlags & INSTANCE_IN_DEACTIVATED_LIST) && Matches(instance)) return instance;
    }
    m_phase = kPhaseDeactivated;
    m_position = 0;
    m_deactivatedWalk = m_includeDeactivated && g_RoomInstances ? g_RoomInstances->m_deactivated.head : nullptr;
  }
  return nullptr;
}

KXObjectBase* CInstanceIterator::Current() {
  switch (m_phase) {
  case kPhaseSingle:
    return m_single;
  case kPhaseRoom:
    return m_roomWalk;
  case kPhaseObjectList:
    return m_node ? m_node->value : nullptr;
  case kPhasePendingChanges:
  case kPhaseActivationChanges:
    if (CInstance* instance = ScanChanges()) return instance;
    break;
  default:
    break;
  }
  while (m_deactivatedWalk && !Matches(m_deactivatedWalk))
    m_deactivatedWalk = m_deactivatedWalk->m_roomNext;
  return m_deactivatedWalk;
}

void CInstanceIterator::Next() {
  switch (m_phase) {
  case kPhaseSingle:
    m_single = nullptr;
    break;
  case kPhaseRoom:
    if (m_roomWalk) m_roomWalk = m_roomWalk->m_roomNext;
    break;
  case kPhaseObjectList:
    m_node = m_node ? m_node->next : nullptr;
    if (!m_node || !m_node->value) {
      m_phase = kPhasePendingChanges;
      m_position = 0;
    }
    break;
  case kPhasePendingChanges:
  case kPhaseActivationChanges:
    // Past the candidate Current gave; ScanChanges moves to the next phase at the end.
    ++m_position;
    break;
  default:
    if (m_deactivatedWalk) m_deactivatedWalk = m_deactivatedWalk->m_roomNext;
    break;
  }
}

// ---------------------------------------------------------------------------
// The instance source of variable access

namespace {

class CRoomInstanceSource : public CInstanceSource {
public:
  CInstance* Find(int32_t id) override { return Instance_FindById(id); }
  uint32_t Flags(CInstance* instance) override { return instance->m_instanceFlags; }
  int32_t ObjectIndex(CInstance* instance) override { return instance->m_objectIndex; }
  bool HasRoom() override { return g_RoomInstances != nullptr; }
  void ForEachRoomInstance(InstanceVisitor visit) override {
    if (!g_RoomInstances) return;
    for (CInstance* instance = g_RoomInstances->m_active.head; instance;) {
      CInstance* next = instance->m_roomNext;
      if (!visit(instance)) return;
      instance = next;
    }
  }
  void ForEachObjectInstance(int32_t objectIndex, InstanceVisitor visit) override {
    if (CObject* object = Object_Find(objectIndex))
      for (CInstance* instance : object->m_allInstances)
        if (!visit(instance)) return;
  }
  void ForEachPendingObjectChange(InstanceVisitor visit) override { Walk(g_RelinkList, visit); }
  void ForEachActivationChange(InstanceVisitor visit) override { Walk(g_ActivationChangeSet, visit); }
  bool ObjectExists(int32_t objectIndex) override { return Object_Exists(objectIndex); }
  const char* ObjectName(int32_t objectIndex) override {
    CObject* object = Object_Find(objectIndex);
    return object ? object->m_name : nullptr;
  }
  bool ObjectIsManaged(int32_t objectIndex) override {
    CObject* object = Object_Find(objectIndex);
    return object && (object->m_flags & OBJECT_MANAGED);
  }
  bool ObjectIsOrDerivesFrom(int32_t objectIndex, int32_t ancestor) override {
    if (objectIndex == ancestor) return true;
    CObject* object = Object_Find(objectIndex);
    return object && object->IsDescendantOf(ancestor);
  }

private:
  static void Walk(const CInstanceSet& set, InstanceVisitor visit) {
    for (int32_t i = 0; i < set.Count(); ++i)
      if (!visit(set.At(i))) return;
  }
};

CRoomInstanceSource g_roomSource;

} // namespace

void RoomInstanceSource_Install() { InstanceSource_Set(&g_roomSource); }

void RoomInstanceSource_Uninstall() {
  if (InstanceSource_Get() == &g_roomSource) InstanceSource_Set(nullptr);
}
