// The six handle tables and their per-kind counts. Every walk and edit holds
// DsMutex, which the collector's thread also takes while it marks held values.
#include "DataStructures/DsTables.h"

#include <cassert>

#include "DataStructures/DsGrid.h"
#include "DataStructures/DsList.h"
#include "Debug/Console.h"
#include "Platform/MemoryManager.h"

DsHandleTable<CDS_List> g_DsListTable;
DsHandleTable<CDS_Map> g_DsMapTable;
DsHandleTable<CDS_Stack> g_DsStackTable;
DsHandleTable<CDS_Queue> g_DsQueueTable;
DsHandleTable<CDS_Priority> g_DsPriorityTable;
DsHandleTable<CDS_Grid> g_DsGridTable;

namespace {

constexpr int32_t kTableGrowth = 16;

struct DsLeave {
  ~DsLeave() { DsMutex_Leave(); }
};

} // namespace

int32_t DsSlots_CountInUse(DsSlots slots, int32_t* highest, int32_t* length) {
  DsMutex_Lock();
  DsLeave leave;
  int32_t count = 0, top = -1;
  for (int32_t i = 0; i < *slots.length; ++i)
    if ((*slots.entries)[i]) {
      ++count;
      top = i;
    }
  if (highest) *highest = top;
  if (length) *length = *slots.length;
  return count;
}

int32_t DsSlots_Insert(DsSlots slots, void* structure) {
  DsMutex_Lock();
  DsLeave leave;
  int32_t index = 0;
  while (index < *slots.length && (*slots.entries)[index])
    ++index;
  if (index == *slots.length) {
    size_t bytes = sizeof(void*) * size_t(*slots.length + kTableGrowth);
    *slots.entries =
        static_cast<void**>(MemoryManager::ReAlloc(*slots.entries, bytes, __FILE__, __LINE__, true));
    for (int32_t i = *slots.length; i < *slots.length + kTableGrowth; ++i)
      (*slots.entries)[i] = nullptr;
    *slots.length += kTableGrowth;
  }
  (*slots.entries)[index] = structure;
  return index;
}

int32_t DsList_CountInUse(int32_t* highest, int32_t* length) {
  return DsTable_CountInUse(g_DsListTable, highest, length);
}
int32_t DsMap_CountInUse(int32_t* highest, int32_t* length) {
  return DsTable_CountInUse(g_DsMapTable, highest, length);
}
int32_t DsStack_CountInUse(int32_t* highest, int32_t* length) {
  return DsTable_CountInUse(g_DsStackTable, highest, length);
}
int32_t DsQueue_CountInUse(int32_t* highest, int32_t* length) {
  return DsTable_CountInUse(g_DsQueueTable, highest, length);
}
int32_t DsPriority_CountInUse(int32_t* highest, int32_t* length) {
  return DsTable_CountInUse(g_DsPriorityTable, highest, length);
}
int32_t DsGrid_CountInUse(int32_t* highest, int32_t* length) {
  return DsTable_CountInUse(g_DsGridTable, highest, length);
}

CDS_Grid** DsGrid_GetTable(int32_t* count) {
  if (count) *count = g_DsGridTable.length;
  return g_DsGridTable.entries;
}

void DsTables_PrintResourceCounts(tagIConsole* console) {
  static const struct {
    const char* label;
    int32_t (*count)(int32_t*, int32_t*);
  } kKinds[] = {
      {"DS Lists", DsList_CountInUse},          {"DS Maps", DsMap_CountInUse},
      {"DS Stacks", DsStack_CountInUse},        {"DS Queues", DsQueue_CountInUse},
      {"DS Priorities", DsPriority_CountInUse}, {"DS Grids", DsGrid_CountInUse},
  };
  for (const auto& kind : kKinds) {
    int32_t highest, length;
    int32_t count = kind.count(&highest, &length);
    console->Output("%s: %d (Max Index %d Allocated Size %d)\n", kind.label, count, highest, length);
  }
}

namespace {

// Deletes every structure a table holds and gives its slot array back. Only the kinds
// this runner builds can hold structures; the other tables are always empty.
template <typename T> void FreeTable(DsHandleTable<T>& table) {
  for (int32_t i = 0; i < table.length; ++i)
    delete table.entries[i];
  MemoryManager::Free(table.entries);
  table = {};
}
void FreeEmptyTable(DsSlots slots) {
  for (int32_t i = 0; i < *slots.length; ++i)
    assert(!(*slots.entries)[i]);
  MemoryManager::Free(*slots.entries);
  *slots.entries = nullptr;
  *slots.length = 0;
}

} // namespace

void DsTables_ResetState() {
  DsMutex_Lock();
  DsLeave leave;
  FreeTable(g_DsListTable);
  FreeTable(g_DsGridTable);
  FreeEmptyTable(DsTable_Slots(g_DsMapTable));
  FreeEmptyTable(DsTable_Slots(g_DsStackTable));
  FreeEmptyTable(DsTable_Slots(g_DsQueueTable));
  FreeEmptyTable(DsTable_Slots(g_DsPriorityTable));
}
