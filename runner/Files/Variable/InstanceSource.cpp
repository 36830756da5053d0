// The instance source in use and the stand-in registry (see InstanceSource.h).
#include "Variable/InstanceSource.h"

#include "Object/Instance.h"

namespace {

CInstanceRegistry g_standIn;
CInstanceSource* g_source = nullptr;

// Walks a list that the visitor may not change; stops when the visitor says so.
template <typename List> void Walk(const List& list, InstanceVisitor visit) {
  for (CInstance* instance : list)
    if (!visit(instance)) return;
}

} // namespace

CInstanceSource* InstanceSource_Get() { return g_source ? g_source : &g_standIn; }

void InstanceSource_Set(CInstanceSource* source) { g_source = source; }

void InstanceSource_ResetState() {
  g_source = nullptr;
  g_standIn.Clear();
}

void CInstanceRegistry::AddObject(int32_t index, const char* name, int32_t parentIndex, bool managed) {
  if (ObjectRecord* existing = FindObject(index)) {
    *existing = ObjectRecord{index, name, parentIndex, managed};
    return;
  }
  m_objects.push_back(ObjectRecord{index, name, parentIndex, managed});
}

void CInstanceRegistry::AddInstance(CInstance* instance, int32_t objectIndex, uint32_t flags) {
  m_instances.push_back(InstanceRecord{instance, objectIndex, flags});
}

void CInstanceRegistry::SetFlags(CInstance* instance, uint32_t flags) {
  if (InstanceRecord* record = FindRecord(instance)) record->flags = flags;
}

void CInstanceRegistry::Clear() {
  m_objects.clear();
  m_instances.clear();
  m_pending.clear();
  m_activation.clear();
  m_hasRoom = true;
}

CInstanceRegistry::ObjectRecord* CInstanceRegistry::FindObject(int32_t index) {
  for (ObjectRecord& record : m_objects)
    if (record.index == index) return &record;
  return nullptr;
}

CInstanceRegistry::InstanceRecord* CInstanceRegistry::FindRecord(CInstance* instance) {
  for (InstanceRecord& record : m_instances)
    if (record.instance == instance) return &record;
  return nullptr;
}

CInstance* CInstanceRegistry::Find(int32_t id) {
  for (InstanceRecord& record : m_instances)
    if (record.instance->m_id == id) return record.instance;
  return nullptr;
}

uint32_t CInstanceRegistry::Flags(CInstance* instance) {
  InstanceRecord* record = FindRecord(instance);
  return record ? record->flags : kDestroyed;
}

int32_t CInstanceRegistry::ObjectIndex(CInstance* instance) {
  InstanceRecord* record = FindRecord(instance);
  return record ? record->objectIndex : -1;
}

void CInstanceRegistry::ForEachRoomInstance(InstanceVisitor visit) {
  if (!m_hasRoom) return;
  for (InstanceRecord& record : m_instances)
    if (!visit(record.instance)) return;
}

void CInstanceRegistry::ForEachObjectInstance(int32_t objectIndex, InstanceVisitor visit) {
  for (InstanceRecord& record : m_instances)
    if (ObjectIsOrDerivesFrom(record.objectIndex, objectIndex) && !visit(record.instance)) return;
}

void CInstanceRegistry::ForEachPendingObjectChange(InstanceVisitor visit) { Walk(m_pending, visit); }

void CInstanceRegistry::ForEachActivationChange(InstanceVisitor visit) { Walk(m_activation, visit); }

bool CInstanceRegistry::ObjectExists(int32_t objectIndex) { return FindObject(objectIndex) != nullptr; }

const char* CInstanceRegistry::ObjectName(int32_t objectIndex) {
  ObjectRecord* record = FindObject(objectIndex);
  return record ? record->name : nullptr;
}

bool CInstanceRegistry::ObjectIsManaged(int32_t objectIndex) {
  ObjectRecord* record = FindObject(objectIndex);
  return record && record->managed;
}

bool CInstanceRegistry::ObjectIsOrDerivesFrom(int32_t objectIndex, int32_t ancestor) {
  if (objectIndex == ancestor) return true;
  // Bounded by the number of objects so that a parent loop cannot hang the walk.
  ObjectRecord* record = FindObject(objectIndex);
  for (size_t steps = 0; record && steps <= m_objects.size(); ++steps) {
    if (record->index == ancestor) return true;
    record = record->parentIndex >= 0 ? FindObject(record->parentIndex) : nullptr;
  }
  return false;
}
