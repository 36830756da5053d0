// The ds list: items[0, count) of a slot array whose unused slots [count, capacity)
// are always zero bytes (the real 0). Stored values are counted copies under the
// collector proxy (DsCommon.h); marked items own the lists and maps they name, which
// the list's clear destroys. Main thread, except where DsMutex is held.
#pragma once

#include <cstdint>

#include "Code/RValue.h"
#include "DataStructures/DsCommon.h"

class CDS_List {
public:
  CDS_List() = default;
  virtual ~CDS_List();
  CDS_List(const CDS_List&) = delete;
  CDS_List& operator=(const CDS_List&) = delete;

  // Appends a copy, growing by 16 slots while the capacity is under 128, else by an
  // eighth (at least 16).
  void Add(const RValue& value);
  // Inserts at 0 <= index <= count; nothing elsewhere.
  void Insert(int32_t index, const RValue& value);
  // Deletes at 0 <= index < count; nothing elsewhere.
  void Delete(int32_t index);
  // The first index whose item equals value (data-structure precision), else -1.
  int32_t Find(const RValue& value) const;
  // The slot for 0 <= index < count, else null.
  const RValue* GetItem(int32_t index) const;
  RValue* GetItemForWrite(int32_t index) { return index >= 0 && index < m_count ? &m_items[index] : nullptr; }
  // Stores at index, extending the list past its end with real 0s; previous (when
  // given) receives the slot's old content. A negative index, or one the list cannot
  // grow to, is reported and changes nothing.
  void Set(int32_t index, const RValue& value, RValue* previous = nullptr);
  // Overwrites the item at 0 <= index < count; else reported, list unchanged.
  void Replace(int32_t index, const RValue& value);
  // Destroys the marked nested structures, then empties every slot; proxy detached.
  void Clear();
  int32_t Size() const { return m_count; }
  bool Empty() const { return m_count == 0; }
  void Sort(bool ascending);
  // 8 x count swaps of two drawn positions (the runner's generator).
  void Shuffle();
  // This list becomes a copy of source (capacity, counters, marks); null clears it.
  void Assign(const CDS_List* source);
  // Text form: a new memory-manager string; reading replaces the contents (false,
  // list unchanged, for a text that is not a list's).
  char* WriteToString() const;
  bool ReadFromString(const char* text, bool legacy);

  int32_t m_count = 0;
  int32_t m_capacity = 0;
  RValue* m_items = nullptr;
  uint32_t m_visitStamp = 0;
  DS_GCProxy* m_proxy = nullptr;
  bool m_clearing = false; // a clear is under way: marks leading back are skipped

  void Store(RValue* slot, const RValue& value) { Ds_StoreValue(m_proxy, DS_KIND_LIST, this, slot, &value); }
};

// A new empty list in the first free slot of the list table: its index.
int32_t DsList_Create();
// The list of an index, or null with "Data structure with index does not exist.".
CDS_List* DsList_Get(int32_t index);
// Destroys the list of an index (its marked nested structures too) and frees its
// slot; nothing for an unused index.
void DsList_Destroy(int32_t index);
