// The handle tables of the data structures, one per kind: an array of structure
// pointers (null = free slot), the count of slots handed out so far (never shrinks)
// and the array's length. Scripts hold a structure by its slot index; a create takes
// the lowest free slot below count, else slot count (the array grows by 16 when full).
// Tables are edited under "DsMutex".
#pragma once

#include <cstdint>

#include "Support/DsSupport.h"

class CDS_List;
class CDS_Map;
class CDS_Stack;
class CDS_Queue;
class CDS_Priority;
class CDS_Grid;
struct tagIConsole;

template <typename T> struct DsHandleTable {
  T** entries = nullptr;
  int32_t count = 0;  // slots 0 .. count - 1 exist, live or free
  int32_t length = 0; // entries allocated
  // The live structure of a slot, else null.
  T* At(int64_t index) const { return index >= 0 && index < count ? entries[index] : nullptr; }
};

extern DsHandleTable<CDS_List> g_DsListTable;
extern DsHandleTable<CDS_Map> g_DsMapTable;
extern DsHandleTable<CDS_Stack> g_DsStackTable;
extern DsHandleTable<CDS_Queue> g_DsQueueTable;
extern DsHandleTable<CDS_Priority> g_DsPriorityTable;
extern DsHandleTable<CDS_Grid> g_DsGridTable;

// The slot-array part of a table, shared by every kind.
struct DsSlots {
  void*** entries;
  int32_t* count;
  int32_t* length;
};
int32_t DsSlots_CountInUse(DsSlots slots, int32_t* highest, int32_t* length);
// Takes a slot (left null) and returns its index; -1 when the table cannot grow.
int32_t DsSlots_NewSlot(DsSlots slots);

template <typename T> DsSlots DsTable_Slots(DsHandleTable<T>& table) {
  return {reinterpret_cast<void***>(&table.entries), &table.count, &table.length};
}
// Used slots, the highest used index (-1 when none) and the allocated length.
template <typename T> int32_t DsTable_CountInUse(DsHandleTable<T>& table, int32_t* highest, int32_t* length) {
  return DsSlots_CountInUse(DsTable_Slots(table), highest, length);
}
// Puts a structure in a new slot under DsMutex: its index (-1, structure deleted,
// when the table cannot grow).
template <typename T> int32_t DsTable_Insert(DsHandleTable<T>& table, T* structure) {
  DsMutexScope lock;
  int32_t index = DsSlots_NewSlot(DsTable_Slots(table));
  if (index >= 0)
    table.entries[index] = structure;
  else
    delete structure;
  return index;
}

int32_t DsList_CountInUse(int32_t* highest, int32_t* length);
int32_t DsMap_CountInUse(int32_t* highest, int32_t* length);
int32_t DsStack_CountInUse(int32_t* highest, int32_t* length);
int32_t DsQueue_CountInUse(int32_t* highest, int32_t* length);
int32_t DsPriority_CountInUse(int32_t* highest, int32_t* length);
int32_t DsGrid_CountInUse(int32_t* highest, int32_t* length);

// A new list slot; the caller holds DsMutex. A new map slot, under DsMutex. Both are
// left null for the caller to fill.
int32_t DsList_NewSlot();
int32_t DsMap_NewSlot();

// The kind's slot array and its count.
CDS_Grid** DsGrid_GetTable(int32_t* count);
CDS_Priority** DsPriority_GetTable(int32_t* count);
CDS_Queue** DsQueue_GetTable(int32_t* count);
CDS_Stack** DsStack_GetTable(int32_t* count);

// The data-structure lines of the "ResourceCounts" report, one per kind.
void DsTables_PrintResourceCounts(tagIConsole* console);

// async_load: the map of the asynchronous event being run, -1 outside one (main thread).
extern int32_t g_AsyncLoadMap;

// Game end: under DsMutex destroys every map and list (their marked nested structures
// with them), then every stack, queue, grid and priority, and empties every slot;
// async_load goes back to -1.
void Ds_FreeAll();
// Ds_FreeAll, then every table's array given back, as a fresh process has them.
void DsTables_ResetState();
