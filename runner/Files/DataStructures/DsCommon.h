// What the six data structures share: their kind codes, the marks by which a list or
// map owns nested lists and maps, the collector proxy under which stored arrays and
// structs stay reachable, and the one store routine every slot write goes through.
// A structure has a proxy exactly from its first stored array, object or accessor to
// its next clear; while it has one, the proxy sits in the global object container.
#pragma once

#include <cstdint>

#include "Base/MergeSort.h"
#include "Code/RValue.h"
#include "Object/ObjectBase.h"

enum DsKind : int32_t {
  DS_KIND_MAP = 1,
  DS_KIND_LIST = 2,
  DS_KIND_STACK = 3,
  DS_KIND_QUEUE = 4,
  DS_KIND_GRID = 5,
  DS_KIND_PRIORITY = 6,
};

// Marks in a stored value's kind word: the value is the index of a list or map the
// containing list or map owns. The map mark wins when both are set.
constexpr uint32_t DsMarkList = 0x40000000u;
constexpr uint32_t DsMarkMap = 0x80000000u;
constexpr uint32_t DsMarkBits = 0xFFFF0000u; // cleared with the marks when a slot lets go

extern uint32_t g_DsVisitCounter;
extern uint32_t g_DsMapVisitStamp;
extern uint32_t g_DsListVisitStamp;

// The collector's view of a structure: marking it marks every stored value. Detached
// (kind -1, no structure) once its structure clears or dies; the collector then frees it.
class DS_GCProxy : public KXObjectBase {
public:
  DS_GCProxy(int32_t kind, void* structure);
  bool MarkAndTraverse(uint32_t* bitmap, int32_t bitCount) override;
  void Free(bool keepSmallMap) override;
  void FreeDeferred(bool keepSmallMap, GCDeferredList* deferred) override;

  int32_t m_dsKind;
  void* m_structure;
};

// Whether storing the value needs the structure's proxy (array, object, accessor).
inline bool Ds_NeedsProxy(const RValue* v) {
  uint32_t k = v->kind & KIND_MASK;
  return k == VALUE_ARRAY || k == VALUE_OBJECT || k == VALUE_ACCESSOR;
}
// Makes the proxy when a or b (may be null) needs one and there is none yet.
void Ds_EnsureProxy(DS_GCProxy*& proxy, int32_t kind, void* structure, const RValue* a, const RValue* b = nullptr);
// Sets the proxy's kind to -1, takes it out of the object container and forgets it.
void Ds_DetachProxy(DS_GCProxy*& proxy);

// Pushes the structure's proxy (when it has one) as the store container for a scope.
// Off the main thread a structure never has one, so nothing is pushed there.
class DsStoreScope {
public:
  explicit DsStoreScope(DS_GCProxy* proxy);
  ~DsStoreScope();
  DsStoreScope(const DsStoreScope&) = delete;
  DsStoreScope& operator=(const DsStoreScope&) = delete;

private:
  bool m_pushed;
};

// A counted copy of value into slot (kind word with its marks, flags and payload; the
// old content released), with the proxy made first when the value needs one.
void Ds_StoreValue(DS_GCProxy*& proxy, int32_t kind, void* structure, RValue* slot, const RValue* value);
// Moves a slot's content into out (out's old content released), leaving the slot zero
// bytes (the real 0) without touching any reference.
void Ds_MoveOut(RValue* slot, RValue* out);

// Nested destruction of one slot: a marked slot destroys the map or list it names
// (unless that slot is free or its structure's destruction is already under way),
// then the slot's value is released and left undefined. Caller holds DsMutex.
void Ds_DestroyMarked(RValue* slot);

// Grows a slot array (zero-filled) to at least wanted slots. A count past the int32
// range or a failed allocation is reported and false returned, the array unchanged.
bool Ds_GrowSlots(RValue*& items, int32_t& capacity, int64_t wanted);
// A value that lives inside the slots a growth may move is copied into keep first, so
// storing an item of the structure into itself never reads a freed block.
inline const RValue* Ds_Outside(const RValue* value, const RValue* items, int32_t capacity, RValue& keep) {
  if (items && value >= items && value < items + capacity) {
    keep = *value;
    return &keep;
  }
  return value;
}
// Resizes a slot array to exactly count slots (zero-filled growth); the caller has
// released what lies past count. False (reported) when the memory cannot be had.
bool Ds_ResizeSlots(RValue*& items, int32_t count);
// dst becomes a counted copy of every slot of src (srcCapacity slots), its own old
// values released; the proxy is made when the source has one. False (reported, dst
// and dstCapacity unchanged) when the memory cannot be had.
bool Ds_CopySlots(RValue*& dst, int32_t& dstCapacity, const RValue* src, int32_t srcCapacity, DS_GCProxy*& proxy,
                  const DS_GCProxy* sourceProxy, int32_t kind, void* structure);

// Orders 0 .. n-1 by before(a, b) < 0 with a merge sort, which stays within the array
// whatever the comparison answers (it need not be a strict weak order).
// The result is written back into order, which holds the indexes to sort.
template <typename Compare> void Ds_SortIndices(int32_t* order, int32_t n, Compare compare) {
  if (n < 2) return;
  MergeSort(order, size_t(n), [&](int32_t a, int32_t b) { return compare(a, b) < 0; });
}
