// The collector proxy, the store routine and nested destruction shared by the six
// structures. A proxy never outlives its structure's claim on it: the structure
// detaches it (kind -1) before it clears or dies, so marking a detached proxy reads
// nothing, and the collector frees it like any unreachable object.
#include "DataStructures/DsCommon.h"

#include <cstring>

#include "Code/Conversions.h"
#include "Code/Exception.h"
#include "DataStructures/DsGrid.h"
#include "DataStructures/DsList.h"
#include "DataStructures/DsMap.h"
#include "DataStructures/DsSequences.h"
#include "DataStructures/DsTables.h"
#include "Object/GC.h"
#include "Platform/MemoryManager.h"

uint32_t g_DsVisitCounter = 1;
uint32_t g_DsMapVisitStamp = 1;
uint32_t g_DsListVisitStamp = 1;

DS_GCProxy::DS_GCProxy(int32_t kind, void* structure)
    : KXObjectBase(0, VALUE_UNSET), m_dsKind(kind), m_structure(structure) {
  Register();
  m_kind = OBJECT_KIND_CONTAINER;
  ObjectContainer_Add(this);
}

namespace {
void MarkRange(const RValue* items, int64_t from, int64_t to) {
  for (int64_t i = from; i < to; ++i)
    Value_GCMark(&items[i]);
}
} // namespace

bool DS_GCProxy::MarkAndTraverse(uint32_t* bitmap, int32_t bitCount) {
  if (!MarkBase(bitmap, bitCount)) return false;
  if (!m_structure) return true;
  switch (m_dsKind) {
  case DS_KIND_MAP:
    static_cast<CDS_Map*>(m_structure)->ForEach([](const DsMapEntry* e) {
      Value_GCMark(&e->key);
      Value_GCMark(&e->value);
    });
    break;
  case DS_KIND_LIST: {
    auto* list = static_cast<CDS_List*>(m_structure);
    MarkRange(list->m_items, 0, list->m_count);
    break;
  }
  case DS_KIND_STACK: {
    auto* stack = static_cast<CDS_Stack*>(m_structure);
    MarkRange(stack->m_items, 0, stack->m_count);
    break;
  }
  case DS_KIND_QUEUE: {
    auto* queue = static_cast<CDS_Queue*>(m_structure);
    MarkRange(queue->m_items, queue->m_head, queue->m_tail);
    break;
  }
  case DS_KIND_GRID: {
    auto* grid = static_cast<CDS_Grid*>(m_structure);
    if (grid->cells) MarkRange(grid->cells, 0, int64_t(grid->width) * grid->height);
    break;
  }
  case DS_KIND_PRIORITY: {
    auto* priority = static_cast<CDS_Priority*>(m_structure);
    MarkRange(priority->m_values, 0, priority->m_count);
    MarkRange(priority->m_priorities, 0, priority->m_count);
    break;
  }
  default:
    break;
  }
  return true;
}

void DS_GCProxy::Free(bool keepSmallMap) {
  FreeVarsDeferred(keepSmallMap, nullptr);
  m_prototype = nullptr;
  delete this;
}

void DS_GCProxy::FreeDeferred(bool keepSmallMap, GCDeferredList* deferred) {
  FreeVarsDeferred(keepSmallMap, deferred);
  m_prototype = nullptr;
  delete this;
}

void Ds_EnsureProxy(DS_GCProxy*& proxy, int32_t kind, void* structure, const RValue* a, const RValue* b) {
  if (proxy) return;
  if (Ds_NeedsProxy(a) || (b && Ds_NeedsProxy(b))) proxy = new DS_GCProxy(kind, structure);
}

void Ds_DetachProxy(DS_GCProxy*& proxy) {
  if (!proxy) return;
  proxy->m_dsKind = -1;
  proxy->m_structure = nullptr;
  ObjectContainer_Remove(proxy);
  proxy = nullptr;
}

DsStoreScope::DsStoreScope(DS_GCProxy* proxy) : m_pushed(proxy && g_GCEnabled) {
  if (m_pushed) StoreContainer_Push(proxy);
}
DsStoreScope::~DsStoreScope() {
  if (m_pushed) StoreContainer_Pop(1);
}

void Ds_StoreValue(DS_GCProxy*& proxy, int32_t kind, void* structure, RValue* slot, const RValue* value) {
  if (slot == value) return;
  Ds_EnsureProxy(proxy, kind, structure, value);
  DsStoreScope scope(proxy);
  Value_Copy(slot, value);
}

void Ds_MoveOut(RValue* slot, RValue* out) {
  Value_Release(out);
  std::memcpy(static_cast<void*>(out), slot, sizeof(RValue));
  std::memset(static_cast<void*>(slot), 0, sizeof(RValue));
}

namespace {

// Destroys the structure of a marked slot unless its slot is free or it is already
// being cleared. The slot is emptied first, so any mark leading back finds it free.
template <typename T> void DestroyNested(DsHandleTable<T>& table, int32_t index, uint32_t& kindStamp) {
  T* structure = table.At(index);
  if (!structure || structure->m_clearing || structure->m_visitStamp >= kindStamp) return;
  ++g_DsVisitCounter;
  kindStamp = g_DsVisitCounter;
  structure->m_visitStamp = g_DsVisitCounter;
  table.entries[index] = nullptr;
  delete structure;
}

} // namespace

void Ds_DestroyMarked(RValue* slot) {
  if (slot->kind < DsMarkList) return;
  // Only a number names a structure: a mark on any other value (a script may mark
  // whatever a list holds) names none, rather than a conversion error in mid-clear.
  uint32_t kind = slot->kind & KIND_MASK;
  bool number = kind == VALUE_REAL || kind == VALUE_INT32 || kind == VALUE_INT64 || kind == VALUE_BOOL ||
                kind == VALUE_REF;
  int32_t index = number ? Value_GetInt32(slot) : -1;
  if (slot->kind & DsMarkMap)
    DestroyNested(g_DsMapTable, index, g_DsMapVisitStamp);
  else
    DestroyNested(g_DsListTable, index, g_DsListVisitStamp);
  slot->kind &= ~DsMarkBits;
  Value_AssignUndefined(slot);
}

bool Ds_GrowSlots(RValue*& items, int32_t& capacity, int64_t wanted) {
  if (wanted <= capacity) return true;
  if (wanted > INT32_MAX) {
    Error_Report("Data structure cannot grow to %lld items", static_cast<long long>(wanted));
    return false;
  }
  if (!Ds_ResizeSlots(items, int32_t(wanted))) return false;
  capacity = int32_t(wanted);
  return true;
}

bool Ds_ResizeSlots(RValue*& items, int32_t count) {
  if (count <= 0) {
    MemoryManager::Free(items);
    items = nullptr;
    return true;
  }
  void* grown = MemoryManager::ReAlloc(items, sizeof(RValue) * uint64_t(count), __FILE__, __LINE__, true);
  if (!grown) {
    Error_Report("Data structure cannot grow to %d items", count);
    return false;
  }
  items = static_cast<RValue*>(grown);
  return true;
}

bool Ds_CopySlots(RValue*& dst, int32_t& dstCapacity, const RValue* src, int32_t srcCapacity, DS_GCProxy*& proxy,
                  const DS_GCProxy* sourceProxy, int32_t kind, void* structure) {
  for (int32_t i = srcCapacity; i < dstCapacity; ++i)
    Value_Release(&dst[i]);
  if (!Ds_ResizeSlots(dst, srcCapacity)) return false;
  dstCapacity = srcCapacity;
  if (sourceProxy && !proxy) proxy = new DS_GCProxy(kind, structure);
  DsStoreScope scope(proxy);
  for (int32_t i = 0; i < srcCapacity; ++i)
    Value_Copy(&dst[i], &src[i]);
  return true;
}
