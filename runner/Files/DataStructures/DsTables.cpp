// The six handle tables, their slot choice and per-kind counts, and the game-end
// free. Every walk and edit holds DsMutex, which threads building result maps take.
#include "DataStructures/DsTables.h"

#include "DataStructures/DsGrid.h"
#include "DataStructures/DsList.h"
#include "DataStructures/DsMap.h"
#include "DataStructures/DsSequences.h"
#include "Debug/Console.h"
#include "Platform/MemoryManager.h"

DsHandleTable<CDS_List> g_DsListTable;
DsHandleTable<CDS_Map> g_DsMapTable;
DsHandleTable<CDS_Stack> g_DsStackTable;
DsHandleTable<CDS_Queue> g_DsQueueTable;
DsHandleTable<CDS_Priority> g_DsPriorityTable;
DsHandleTable<CDS_Grid> g_DsGridTable;
int32_t g_AsyncLoadMap = -1;

namespace {

constexpr int32_t kTableGrowth = 16;

} // namespace

int32_t DsSlots_CountInUse(DsSlots slots, int32_t* highest, int32_t* length) {
  DsMutexScope lock;
  int32_t count = 0, top = -1;
  for (int32_t i = 0; i < *slots.count; ++i)
    if ((*slots.entries)[i]) {
      ++count;
      top = i;
    }
  if (highest) *highest = top;
  if (length) *length = *slots.length;
  return count;
}

int32_t DsSlots_NewSlot(DsSlots slots) {
  DsMutexScope lock;
  for (int32_t i = 0; i < *slots.count; ++i)
    if (!(*slots.entries)[i]) return i;
  if (*slots.count >= *slots.length) {
    if (*slots.length > INT32_MAX - kTableGrowth) return -1;
    void* grown = MemoryManager::ReAlloc(*slots.entries, sizeof(void*) * size_t(*slots.count + kTableGrowth),
                                         __FILE__, __LINE__, true);
    if (!grown) return -1;
    *slots.entries = static_cast<void**>(grown);
    *slots.length = *slots.count + kTableGrowth;
  }
  return (*slots.count)++;
}

int32_t DsList_NewSlot() { return DsSlots_NewSlot(DsTable_Slots(g_DsListTable)); }
int32_t DsMap_NewSlot() { return DsSlots_NewSlot(DsTable_Slots(g_DsMapTable)); }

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

namespace {
template <typename T> T** TableOf(DsHandleTable<T>& table, int32_t* count) {
  if (count) *count = table.count;
  return table.entries;
}
} // namespace

CDS_Grid** DsGrid_GetTable(int32_t* count) { return TableOf(g_DsGridTable, count); }
CDS_Priority** DsPriority_GetTable(int32_t* count) { return TableOf(g_DsPriorityTable, count); }
CDS_Queue** DsQueue_GetTable(int32_t* count) { return TableOf(g_DsQueueTable, count); }
CDS_Stack** DsStack_GetTable(int32_t* count) { return TableOf(g_DsStackTable, count); }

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

// Deletes every structure left in a table, slot by slot. A slot is emptied before its
// structure goes, so a mark that leads back to it is skipped.
template <typename T> void DestroyAll(DsHandleTable<T>& table) {
  for (int32_t i = 0; i < table.count; ++i) {
    T* structure = table.entries[i];
    table.entries[i] = nullptr;
    delete structure;
  }
}

template <typename T> void FreeTable(DsHandleTable<T>& table) {
  MemoryManager::Free(table.entries);
  table = {};
}

} // namespace

void Ds_FreeAll() {
  DsMutexScope lock;
  DestroyAll(g_DsMapTable);
  DestroyAll(g_DsListTable);
  DestroyAll(g_DsStackTable);
  DestroyAll(g_DsQueueTable);
  DestroyAll(g_DsGridTable);
  DestroyAll(g_DsPriorityTable);
  g_AsyncLoadMap = -1;
}

void DsTables_ResetState() {
  DsMutexScope lock;
  Ds_FreeAll();
  FreeTable(g_DsListTable);
  FreeTable(g_DsMapTable);
  FreeTable(g_DsStackTable);
  FreeTable(g_DsQueueTable);
  FreeTable(g_DsPriorityTable);
  FreeTable(g_DsGridTable);
  g_RuntimeChecks = true;
  g_DsVisitCounter = g_DsMapVisitStamp = g_DsListVisitStamp = 1;
}
