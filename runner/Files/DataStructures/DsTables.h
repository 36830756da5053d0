// The handle tables of the data structures, one per kind: an array of structure
// pointers (null = free slot) and its length. Scripts hold a structure by its slot
// index. Tables are edited and walked under "DsMutex"; a table grows by 16 slots
// when no slot is free.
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
  int32_t length = 0;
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
  int32_t* length;
};
int32_t DsSlots_CountInUse(DsSlots slots, int32_t* highest, int32_t* length);
int32_t DsSlots_Insert(DsSlots slots, void* structure);

template <typename T> DsSlots DsTable_Slots(DsHandleTable<T>& table) {
  return {reinterpret_cast<void***>(&table.entries), &table.length};
}
// Used slots, the highest used index (-1 when none) and the table length.
template <typename T> int32_t DsTable_CountInUse(DsHandleTable<T>& table, int32_t* highest, int32_t* length) {
  return DsSlots_CountInUse(DsTable_Slots(table), highest, length);
}
// Puts a structure in the first free slot (growing the table when full): its index.
template <typename T> int32_t DsTable_Insert(DsHandleTable<T>& table, T* structure) {
  return DsSlots_Insert(DsTable_Slots(table), structure);
}

int32_t DsList_CountInUse(int32_t* highest, int32_t* length);
int32_t DsMap_CountInUse(int32_t* highest, int32_t* length);
int32_t DsStack_CountInUse(int32_t* highest, int32_t* length);
int32_t DsQueue_CountInUse(int32_t* highest, int32_t* length);
int32_t DsPriority_CountInUse(int32_t* highest, int32_t* length);
int32_t DsGrid_CountInUse(int32_t* highest, int32_t* length);

// The grid table and its length.
CDS_Grid** DsGrid_GetTable(int32_t* count);

// The data-structure lines of the "ResourceCounts" report, one per kind.
void DsTables_PrintResourceCounts(tagIConsole* console);

// Deletes every structure and empties all six tables, as a fresh process has them.
void DsTables_ResetState();
