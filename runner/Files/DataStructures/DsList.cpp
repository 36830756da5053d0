// The ds list's operations and its handle-table entry points. Slots past count stay
// zero bytes: growth zero-fills, and every operation that shortens the list zeroes
// what it vacates.
#include "DataStructures/DsList.h"

#include <algorithm>
#include <cstring>

#include "Code/Exception.h"
#include "DataStructures/DsTables.h"
#include "Base/Random.h"
#include "Platform/MemoryManager.h"
#include "Support/ValueCompare.h"

CDS_List::~CDS_List() {
  Clear();
  MemoryManager::Free(m_items);
}

void CDS_List::Add(const RValue& given) {
  RValue keep;
  const RValue& value = *Ds_Outside(&given, m_items, m_capacity, keep);
  if (m_count >= m_capacity) {
    int64_t grow = m_capacity < 128 ? 16 : std::max(m_capacity / 8, 16);
    if (!Ds_GrowSlots(m_items, m_capacity, int64_t(m_capacity) + grow)) return;
  }
  Store(&m_items[m_count], value);
  ++m_count;
}

void CDS_List::Insert(int32_t index, const RValue& given) {
  if (index < 0 || index > m_count) return;
  RValue keep;
  const RValue& value = *Ds_Outside(&given, m_items, m_capacity, keep);
  if (m_count >= m_capacity && !Ds_GrowSlots(m_items, m_capacity, int64_t(m_count) + 16)) return;
  std::memmove(static_cast<void*>(&m_items[index + 1]), &m_items[index], sizeof(RValue) * size_t(m_count - index));
  std::memset(static_cast<void*>(&m_items[index]), 0, sizeof(RValue));
  Store(&m_items[index], value);
  ++m_count;
}

void CDS_List::Delete(int32_t index) {
  if (index < 0 || index >= m_count) return;
  Value_Release(&m_items[index]);
  std::memmove(static_cast<void*>(&m_items[index]), &m_items[index + 1], sizeof(RValue) * size_t(m_count - index - 1));
  --m_count;
  std::memset(static_cast<void*>(&m_items[m_count]), 0, sizeof(RValue));
}

int32_t CDS_List::Find(const RValue& value) const {
  for (int32_t i = 0; i < m_count; ++i)
    if (Value_Compare(&m_items[i], &value, Ds_Precision, false) == 0) return i;
  return -1;
}

const RValue* CDS_List::GetItem(int32_t index) const {
  return index >= 0 && index < m_count ? &m_items[index] : nullptr;
}

void CDS_List::Set(int32_t index, const RValue& given, RValue* previous) {
  if (index < 0) {
    Error_Report("DS_LIST index is negative (%d)\n", index);
    return;
  }
  RValue keep;
  const RValue& value = *Ds_Outside(&given, m_items, m_capacity, keep);
  // In 64 bits: index + 1 and the growth past it must not wrap.
  int64_t count = std::max<int64_t>(m_count, int64_t(index) + 1);
  if (count > m_capacity && !Ds_GrowSlots(m_items, m_capacity, count + 16)) return;
  m_count = int32_t(count);
  if (previous) *previous = m_items[index];
  Store(&m_items[index], value);
}

void CDS_List::Replace(int32_t index, const RValue& value) {
  if (index < 0 || index >= m_count) {
    Error_Report("ds_list_replace :: Trying to access an out-of-bounds index [| %d]", index);
    return;
  }
  Store(&m_items[index], value);
}

void CDS_List::Clear() {
  DsMutexScope lock;
  m_clearing = true;
  for (int32_t i = 0; i < m_count; ++i)
    Ds_DestroyMarked(&m_items[i]);
  for (int32_t i = 0; i < m_count; ++i)
    Value_Release(&m_items[i]);
  if (m_items) std::memset(static_cast<void*>(m_items), 0, sizeof(RValue) * size_t(m_capacity));
  m_count = 0;
  m_clearing = false;
  Ds_DetachProxy(m_proxy);
}

void CDS_List::Sort(bool ascending) {
  if (m_count < 2) return;
  int32_t direction = ascending ? 1 : -1;
  int32_t* order = new int32_t[size_t(m_count)];
  for (int32_t i = 0; i < m_count; ++i)
    order[i] = i;
  Ds_SortIndices(order, m_count, [&](int32_t a, int32_t b) {
    return Value_Compare(&m_items[a], &m_items[b], Ds_Precision, false) * direction;
  });
  // Whole slots move; no reference changes.
  auto* sorted = static_cast<RValue*>(MEM_ALLOC(sizeof(RValue) * size_t(m_capacity)));
  for (int32_t i = 0; i < m_count; ++i)
    std::memcpy(static_cast<void*>(&sorted[i]), &m_items[order[i]], sizeof(RValue));
  MemoryManager::Free(m_items);
  m_items = sorted;
  delete[] order;
}

void CDS_List::Shuffle() { Random_Shuffle(m_items, m_count); }

void CDS_List::Assign(const CDS_List* source) {
  if (!source) {
    Clear();
    return;
  }
  if (source == this) return;
  if (!Ds_CopySlots(m_items, m_capacity, source->m_items, source->m_capacity, m_proxy, source->m_proxy,
                    DS_KIND_LIST, this))
    return;
  m_count = source->m_count;
}

int32_t DsList_Create() { return DsTable_Insert(g_DsListTable, new CDS_List()); }

namespace {

CDS_List* Slot(int32_t index) {
  DsMutexScope lock;
  return g_DsListTable.At(index);
}

} // namespace

CDS_List* DsList_Get(int32_t index) {
  CDS_List* list = Slot(index);
  if (!list) Error_Report("Data structure with index does not exist.");
  return list;
}

void DsList_Destroy(int32_t index) {
  DsMutexScope lock;
  CDS_List* list = g_DsListTable.At(index);
  if (list) g_DsListTable.entries[index] = nullptr;
  delete list;
}
