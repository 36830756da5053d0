// The ds map: a chained hash table from value keys to values. A key's bucket is its
// CRC-32 (by kind: a real's bytes, a string's text, a number's real value, an object's
// identity) masked by the bucket count, which never changes; keys are equal under the
// data-structure precision. Iteration runs bucket by bucket, each chain in insertion
// order. Any thread may build a map it has not published yet (DsMap_CreateFromPairs);
// published maps are edited under DsMutex.
#pragma once

#include <cstdint>

#include "Code/RValue.h"
#include "DataStructures/DsCommon.h"

struct DsMapEntry {
  RValue key;
  RValue value;
};

struct DsMapNode {
  DsMapNode* prev;
  DsMapNode* next;
  uint32_t hash;
  DsMapEntry* entry;
};

struct DsMapBucket {
  DsMapNode* first;
  DsMapNode* last;
};

struct BucketHash {
  DsMapBucket* buckets = nullptr;
  int32_t mask = 0;
  int32_t count = 0;
};

class CDS_Map {
public:
  // 256 buckets, or the given count (0 or less also gives 256).
  explicit CDS_Map(int32_t buckets = 256);
  ~CDS_Map();
  CDS_Map(const CDS_Map&) = delete;
  CDS_Map& operator=(const CDS_Map&) = delete;

  static uint32_t KeyHash(const RValue* key);

  DsMapEntry* Find(const RValue* key) const;
  bool Exists(const RValue* key) const { return Find(key) != nullptr; }
  // A new entry when the key is absent (true); a present key leaves the map unchanged.
  bool Add(const RValue* key, const RValue* value);
  bool AddKeyValue(const char* key, double real, const char* text = nullptr);
  // Replaces the entry's key and value, or appends a new entry. previous (when given)
  // receives the old value, or the new value when the key was absent. Keys of kinds a
  // map cannot hold are reported ("Illegal key type for ds_map") first.
  void Set(const RValue* key, const RValue* value, RValue* previous = nullptr);
  // Replaces the value of a present key (true), else adds the pair (false).
  bool Replace(const RValue* key, const RValue* value);
  void Delete(const RValue* key);
  int32_t Size() const { return m_table.count; }
  bool Empty() const { return m_table.count == 0; }
  // Destroys marked nested structures, then frees every entry; proxy detached.
  void Clear();
  DsMapEntry* FindFirst() const;
  DsMapEntry* FindLast() const;
  DsMapEntry* FindNext(const RValue* key) const;
  DsMapEntry* FindPrevious(const RValue* key) const;
  // This map becomes a copy of source's entries (marks included), keeping its buckets.
  void Assign(const CDS_Map* source);
  // Calls visit(entry) for every entry in iteration order.
  template <typename Visit> void ForEach(Visit visit) const {
    for (int32_t b = 0; b <= m_table.mask; ++b)
      for (DsMapNode* n = m_table.buckets[b].first; n; n = n->next)
        visit(n->entry);
  }
  char* WriteToString() const;
  bool ReadFromString(const char* text);

  BucketHash m_table;
  uint32_t m_visitStamp = 0;
  DS_GCProxy* m_proxy = nullptr;
  bool m_clearing = false; // a clear is under way: marks leading back are skipped

  // Appends a new entry (counted copies) to the key's bucket without looking for an
  // equal key.
  void Append(const RValue* key, const RValue* value, uint32_t hash);

private:
  DsMapNode* FindNode(const RValue* key, uint32_t hash) const;
  void Unlink(DsMapNode* node);
  void FreeEntries();
  DsMapNode* NextNode(const DsMapNode* node) const;
  DsMapNode* PrevNode(const DsMapNode* node) const;
};

// Builds a 256-bucket map from count triples {const char* key, double real, const
// char* text or null} (the text, when given, is the value), adds the pairs in order
// (a repeated key keeps its first value), then stores it in a new slot of the map
// table under DsMutex: its index. Any thread may call it.
int32_t DsMap_CreateFromPairs(int32_t count, ...);
// Under DsMutex: adds key with a real or bool value to the live map of index.
bool DsMap_AddRealChecked(int32_t index, const char* key, double real);
bool DsMap_AddBoolChecked(int32_t index, const char* key, uint8_t value);
// The map of a slot (read under DsMutex), null outside the table or for a free slot.
CDS_Map* DsMap_Get(int32_t index);
// Destroys the map of a slot (its marked nested structures too); for a free slot
// prints "DestroyDsMap Attempting to destroy map that has already been destroyed %d\n"
// unless quiet.
void DsMap_DestroyChecked(int32_t index, bool quiet);
