// The ds list's storage and its handle-table look-up.
#include "DataStructures/DsList.h"

#include <new>

#include "Code/Exception.h"
#include "DataStructures/DsTables.h"
#include "Platform/MemoryManager.h"

CDS_List::~CDS_List() {
  for (int32_t i = 0; i < m_count; ++i)
    m_items[i].~RValue();
  MemoryManager::Free(m_items);
}

void CDS_List::Add(const RValue& value) {
  if (m_count >= m_capacity) {
    int32_t grow = m_capacity < 128 ? 16 : m_capacity / 8;
    m_items = static_cast<RValue*>(MemoryManager::ReAlloc(m_items, sizeof(RValue) * size_t(m_capacity + grow),
                                                          __FILE__, __LINE__, false));
    m_capacity += grow;
  }
  new (&m_items[m_count]) RValue(value);
  ++m_count;
}

const RValue* CDS_List::GetItem(int32_t index) const {
  return index >= 0 && index < m_count ? &m_items[index] : nullptr;
}

int32_t DsList_Create() { return DsTable_Insert(g_DsListTable, new CDS_List()); }

namespace {

CDS_List* Slot(int32_t index) {
  DsMutex_Lock();
  CDS_List* list = index >= 0 && index < g_DsListTable.length ? g_DsListTable.entries[index] : nullptr;
  DsMutex_Leave();
  return list;
}

} // namespace

CDS_List* DsList_Get(int32_t index) {
  CDS_List* list = Slot(index);
  if (!list) Error_Report("Data structure with index does not exist.");
  return list;
}

void DsList_Destroy(int32_t index) {
  CDS_List* list = Slot(index);
  if (!list) return;
  DsMutex_Lock();
  g_DsListTable.entries[index] = nullptr;
  DsMutex_Leave();
  delete list;
}
