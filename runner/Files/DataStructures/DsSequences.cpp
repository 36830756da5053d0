// The stack, queue and priority queue. Each keeps the slots it does not use as zero
// bytes, so growth, copies and the text form see the real 0 there.
#include "DataStructures/DsSequences.h"

#include <cstring>

#include "Platform/MemoryManager.h"
#include "Support/ValueCompare.h"

namespace {

void ReleaseRange(RValue* items, int32_t from, int32_t to) {
  for (int32_t i = from; i < to; ++i)
    Value_Release(&items[i]);
}

} // namespace

// ---------------------------------------------------------------------------
// Stack

CDS_Stack::~CDS_Stack() { Clear(); }

void CDS_Stack::Push(const RValue& given) {
  RValue keep;
  const RValue& value = *Ds_Outside(&given, m_items, m_capacity, keep);
  if (m_count >= m_capacity && !Ds_GrowSlots(m_items, m_capacity, int64_t(m_count) + 16)) return;
  Ds_StoreValue(m_proxy, DS_KIND_STACK, this, &m_items[m_count], &value);
  ++m_count;
}

bool CDS_Stack::Pop(RValue* out) {
  if (m_count <= 0) return false;
  --m_count;
  Ds_MoveOut(&m_items[m_count], out);
  return true;
}

void CDS_Stack::Clear() {
  ReleaseRange(m_items, 0, m_count);
  MemoryManager::Free(m_items);
  m_items = nullptr;
  m_count = m_capacity = 0;
  Ds_DetachProxy(m_proxy);
}

void CDS_Stack::Assign(const CDS_Stack* source) {
  if (!source) return Clear();
  if (source == this) return;
  if (!Ds_CopySlots(m_items, m_capacity, source->m_items, source->m_capacity, m_proxy, source->m_proxy,
                    DS_KIND_STACK, this))
    return;
  m_count = source->m_count;
}

// ---------------------------------------------------------------------------
// Queue

CDS_Queue::~CDS_Queue() { Clear(); }

void CDS_Queue::Enqueue(const RValue& given) {
  RValue keep;
  const RValue& value = *Ds_Outside(&given, m_items, m_capacity, keep);
  if (m_tail >= m_capacity && !Ds_GrowSlots(m_items, m_capacity, int64_t(m_tail) + 16)) return;
  Ds_StoreValue(m_proxy, DS_KIND_QUEUE, this, &m_items[m_tail], &value);
  ++m_tail;
}

bool CDS_Queue::Dequeue(RValue* out) {
  if (m_head >= m_tail) return false;
  Ds_MoveOut(&m_items[m_head], out);
  ++m_head;
  if (m_head > 16 && m_head > m_tail / 2) {
    int32_t live = m_tail - m_head;
    std::memmove(static_cast<void*>(m_items), &m_items[m_head], sizeof(RValue) * size_t(live));
    std::memset(static_cast<void*>(&m_items[live]), 0, sizeof(RValue) * size_t(m_tail - live));
    m_tail = live;
    m_head = 0;
  }
  return true;
}

void CDS_Queue::Clear() {
  ReleaseRange(m_items, 0, m_capacity);
  MemoryManager::Free(m_items);
  m_items = nullptr;
  m_head = m_tail = m_capacity = 0;
  Ds_DetachProxy(m_proxy);
}

void CDS_Queue::Assign(const CDS_Queue* source) {
  if (!source) return Clear();
  if (source == this) return;
  if (!Ds_CopySlots(m_items, m_capacity, source->m_items, source->m_capacity, m_proxy, source->m_proxy,
                    DS_KIND_QUEUE, this))
    return;
  m_head = source->m_head;
  m_tail = source->m_tail;
}

// ---------------------------------------------------------------------------
// Priority queue

CDS_Priority::~CDS_Priority() { Clear(); }

void CDS_Priority::Add(const RValue& givenValue, const RValue& givenPriority) {
  RValue keepValue, keepPriority;
  const RValue& value = *Ds_Outside(Ds_Outside(&givenValue, m_values, m_valueCapacity, keepValue), m_priorities,
                                    m_priorityCapacity, keepValue);
  const RValue& priority = *Ds_Outside(Ds_Outside(&givenPriority, m_values, m_valueCapacity, keepPriority),
                                       m_priorities, m_priorityCapacity, keepPriority);
  if (m_count >= m_valueCapacity) {
    int32_t valueCapacity = m_valueCapacity, priorityCapacity = m_priorityCapacity;
    if (!Ds_GrowSlots(m_values, valueCapacity, int64_t(m_count) + 16) ||
        !Ds_GrowSlots(m_priorities, priorityCapacity, int64_t(m_count) + 16))
      return;
    m_valueCapacity = valueCapacity;
    m_priorityCapacity = priorityCapacity;
  }
  Ds_EnsureProxy(m_proxy, DS_KIND_PRIORITY, this, &value, &priority);
  Ds_StoreValue(m_proxy, DS_KIND_PRIORITY, this, &m_values[m_count], &value);
  Ds_StoreValue(m_proxy, DS_KIND_PRIORITY, this, &m_priorities[m_count], &priority);
  ++m_count;
}

int32_t CDS_Priority::FindValue(const RValue& value) const {
  for (int32_t i = 0; i < m_count; ++i)
    if (Value_Compare(&m_values[i], &value, Ds_Precision, false) == 0) return i;
  return -1;
}

void CDS_Priority::ChangePriority(const RValue& value, const RValue& priority) {
  int32_t i = FindValue(value);
  if (i >= 0) Ds_StoreValue(m_proxy, DS_KIND_PRIORITY, this, &m_priorities[i], &priority);
}

void CDS_Priority::RemoveAt(int32_t index) {
  Value_Release(&m_values[index]);
  Value_Release(&m_priorities[index]);
  --m_count;
  std::memcpy(static_cast<void*>(&m_values[index]), &m_values[m_count], sizeof(RValue));
  std::memcpy(static_cast<void*>(&m_priorities[index]), &m_priorities[m_count], sizeof(RValue));
  std::memset(static_cast<void*>(&m_values[m_count]), 0, sizeof(RValue));
  std::memset(static_cast<void*>(&m_priorities[m_count]), 0, sizeof(RValue));
}

void CDS_Priority::DeleteValue(const RValue& value) {
  int32_t i = FindValue(value);
  if (i >= 0) RemoveAt(i);
}

int32_t CDS_Priority::Extreme(int32_t sign) const {
  if (m_count <= 0) return -1;
  int32_t best = 0;
  for (int32_t i = 1; i < m_count; ++i) {
    int32_t c = Value_Compare(&m_priorities[i], &m_priorities[best], Ds_Precision, false);
    if (sign > 0 ? c > 0 : (c < 0 && c != COMPARE_UNORDERED)) best = i;
  }
  return best;
}

const RValue* CDS_Priority::FindMax() const {
  int32_t i = Extreme(1);
  return i >= 0 ? &m_values[i] : nullptr;
}
const RValue* CDS_Priority::FindMin() const {
  int32_t i = Extreme(-1);
  return i >= 0 ? &m_values[i] : nullptr;
}

const RValue* CDS_Priority::FindPriority(const RValue& value) const {
  int32_t i = FindValue(value);
  return i >= 0 ? &m_priorities[i] : nullptr;
}

void CDS_Priority::DeleteExtreme(RValue* out, int32_t sign) {
  Value_AssignReal(out, 0.0);
  int32_t i = Extreme(sign);
  if (i < 0) return;
  // The value moves out with its reference; the hole is then filled as by a delete.
  Ds_MoveOut(&m_values[i], out);
  RemoveAt(i);
}

void CDS_Priority::Clear() {
  ReleaseRange(m_values, 0, m_valueCapacity);
  ReleaseRange(m_priorities, 0, m_priorityCapacity);
  MemoryManager::Free(m_values);
  MemoryManager::Free(m_priorities);
  m_values = m_priorities = nullptr;
  m_count = m_valueCapacity = m_priorityCapacity = 0;
  Ds_DetachProxy(m_proxy);
}

void CDS_Priority::Assign(const CDS_Priority* source) {
  if (!source) return Clear();
  if (source == this) return;
  if (!Ds_CopySlots(m_values, m_valueCapacity, source->m_values, source->m_valueCapacity, m_proxy, source->m_proxy,
                    DS_KIND_PRIORITY, this) ||
      !Ds_CopySlots(m_priorities, m_priorityCapacity, source->m_priorities, source->m_priorityCapacity, m_proxy,
                       source->m_proxy, DS_KIND_PRIORITY, this))
    return;
  m_count = source->m_count;
}
