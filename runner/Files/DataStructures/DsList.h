// The ds list, first form: the record, appending and reading, and the look-up of a
// list by its handle-table index. Only what the collision built-ins fill for scripts;
// the ds_list built-ins, the collector proxy (lists holding objects) and the other
// list operations come with the data-structure library. Main thread only.
#pragma once

#include <cstdint>

#include "Code/RValue.h"

class CDS_List {
public:
  CDS_List() = default;
  virtual ~CDS_List();
  CDS_List(const CDS_List&) = delete;
  CDS_List& operator=(const CDS_List&) = delete;

  // Appends a copy (pointer values are stored as they are), growing by 16 slots while
  // the capacity is under 128, else by an eighth.
  void Add(const RValue& value);
  int32_t Size() const { return m_count; }
  // The slot for 0 <= index < count, else null.
  const RValue* GetItem(int32_t index) const;

  int32_t m_count = 0;
  int32_t m_capacity = 0;
  RValue* m_items = nullptr;
  uint32_t m_visitStamp = 0;
};

// A new empty list in the first free slot of the list table: its index.
int32_t DsList_Create();
// The list of an index, or null with "Data structure with index does not exist.".
CDS_List* DsList_Get(int32_t index);
// Deletes the list of an index and frees its slot; nothing for an unused index.
void DsList_Destroy(int32_t index);
