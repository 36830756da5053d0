// Object records: the variable map and value slots, typed setters, per-kind free
// lists, ObjectTable, array holders, the keep-alive container and weak references.
// Marking lives with the collector (GC.cpp).
#include "Object/ObjectBase.h"

#include <typeinfo>

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cstring>

#include "Code/Exception.h"
#include "Debug/Console.h"
#include "Object/GC.h"
#include "Platform/MemoryManager.h"
#include "Platform/Thread.h"
#include "Variable/Property.h"
#include "Variable/VariableRegistry.h"

ObjectTable g_ObjectTable;
GCObjectContainer* g_ObjectContainer = nullptr;

namespace {

struct FreeList {
  KXObjectBase* head = nullptr;
  int32_t count = 0;
};
FreeList g_freeLists[kObjectKindCount];

RValue* g_slotFreeHead = nullptr;
std::atomic<int32_t> g_slotFreeCount{0}; // read by the memory manager's usage report

template <typename T> void GrowDoubling(T*& items, int32_t& capacity, int32_t first) {
  int32_t grown = capacity == 0 ? first : capacity * 2;
  MemoryManager::ReAllocVar(items, uint64_t(grown) * sizeof(T), __FILE__, __LINE__);
  capacity = grown;
}

// The slot pool: the memory manager's bucket of 16-byte blocks (1 MiB pages, taken
// under the bucket's lock). Its blocks are never handed back: freed slots stay on
// the slot free list.
RValue* VarSlot_PoolAlloc() {
  static bool usageInstalled = false;
  if (!usageInstalled) {
    MemoryManager_SetVarSlotUsage(VarSlot_GetMemoryUsage);
    usageInstalled = true;
  }
  return static_cast<RValue*>(MemoryManager_VarSlotBucket().AllocBlock(false));
}

bool IsStringOrArray(const RValue* v) {
  uint32_t k = v->kind & KIND_MASK;
  return k == VALUE_STRING || k == VALUE_ARRAY;
}

} // namespace

// ---------------------------------------------------------------------------
// Deferred list

void GCDeferredList::AddValue(RValue* value, bool returnsSlot) {
  if (valueCount == valueCapacity) {
    int32_t capacity = valueCapacity;
    GrowDoubling(values, valueCapacity, 16);
    GrowDoubling(valueReturnsSlot, capacity, 16);
  }
  values[valueCount] = value;
  valueReturnsSlot[valueCount] = returnsSlot ? 1 : 0;
  ++valueCount;
}

void GCDeferredList::AddHolder(GCArrayThing* holder) {
  if (holderCount == holderCapacity) GrowDoubling(holders, holderCapacity, 16);
  holders[holderCount++] = holder;
}

// ---------------------------------------------------------------------------
// Value slots

RValue* VarSlot_Alloc() {
  if (RValue* slot = g_slotFreeHead) {
    g_slotFreeHead = static_cast<RValue*>(slot->ptr);
    g_slotFreeCount.fetch_sub(1, std::memory_order_relaxed);
    return slot;
  }
  return VarSlot_PoolAlloc();
}

void VarSlot_Free(RValue* slot, GCDeferredList* deferred) {
  if (deferred) {
    slot->ptr = deferred->slotHead;
    deferred->slotHead = slot;
    if (!deferred->slotTail) deferred->slotTail = slot;
    ++deferred->slotCount;
    return;
  }
  slot->ptr = g_slotFreeHead;
  g_slotFreeHead = slot;
  g_slotFreeCount.fetch_add(1, std::memory_order_relaxed);
}

void VarSlot_SpliceFreeList(RValue* head, RValue* tail, int32_t count) {
  if (!head) return;
  tail->ptr = g_slotFreeHead;
  g_slotFreeHead = head;
  g_slotFreeCount.fetch_add(count, std::memory_order_relaxed);
}

uint64_t VarSlot_GetMemoryUsage() {
  uint64_t free =
      uint64_t(g_slotFreeCount.load(std::memory_order_relaxed)) + MemoryManager_VarSlotBucket().FreeCount();
  return free * sizeof(RValue);
}
int32_t VarSlot_FreeCount() { return g_slotFreeCount.load(std::memory_order_relaxed); }

// ---------------------------------------------------------------------------
// ObjectTable

namespace {

void PushFreeRange(int32_t first, int32_t last) {
  ObjectTable& t = g_ObjectTable;
  if (t.stackLength + 2 > 2 * t.capacity) return; // the scan finds the slot instead
  t.freeStack[t.stackLength++] = first;
  t.freeStack[t.stackLength++] = last;
}

void ObjectTable_Grow() {
  ObjectTable& t = g_ObjectTable;
  int32_t old = t.capacity;
  int32_t capacity = (old + 1) * 3 / 2;
  MemoryManager::ReAllocVar(t.entries, uint64_t(capacity) * sizeof(KXObjectBase*), __FILE__, __LINE__);
  std::memset(t.entries + old, 0, size_t(capacity - old) * sizeof(KXObjectBase*));
  int32_t words = (capacity + 31) / 32;
  MemoryManager::ReAllocVar(t.bitmap, uint64_t(words) * sizeof(uint32_t), __FILE__, __LINE__);
  std::memset(t.bitmap + t.bitmapLength, 0, size_t(words - t.bitmapLength) * sizeof(uint32_t));
  t.bitmapLength = words;
  MemoryManager::ReAllocVar(t.freeStack, uint64_t(capacity) * 2 * sizeof(int32_t), __FILE__, __LINE__);
  t.capacity = capacity;
  PushFreeRange(old, capacity - 1);
}

int32_t TakeFreeSlot() {
  ObjectTable& t = g_ObjectTable;
  while (t.stackLength > 0) {
    int32_t& first = t.freeStack[t.stackLength - 2];
    int32_t last = t.freeStack[t.stackLength - 1];
    int32_t candidate = first;
    if (first >= last)
      t.stackLength -= 2;
    else
      ++first;
    if (candidate <= last && candidate >= 0 && candidate < t.capacity && !t.entries[candidate])
      return candidate;
  }
  for (int32_t i = 0; i < t.capacity; ++i) {
    int32_t slot = (t.scanHint + i) % t.capacity;
    if (!t.entries[slot]) return slot;
  }
  return -1;
}

} // namespace

int32_t ObjectTable_Insert(KXObjectBase* object) {
  Thread_CheckMain("You are allocating a struct/array on a thread - this can also be caused by putting an "
                   "object\\array into a data structure (i.e. a ds_map) on a thread");
  ObjectTable& t = g_ObjectTable;
  if (t.liveCount == t.capacity) ObjectTable_Grow();
  int32_t slot = TakeFreeSlot();
  t.entries[slot] = object;
  t.bitmap[slot >> 5] |= 1u << (slot & 31);
  t.scanHint = slot;
  ++t.liveCount;
  return slot;
}

void ObjectTable_Remove(KXObjectBase* object) {
  ObjectTable& t = g_ObjectTable;
  int32_t slot = object->m_slot;
  if (slot < 0 || slot >= t.capacity || t.entries[slot] != object) return;
  t.entries[slot] = nullptr;
  PushFreeRange(slot, slot);
  t.scanHint = std::min(t.scanHint, slot);
  t.bitmap[slot >> 5] &= ~(1u << (slot & 31));
  --t.liveCount;
  object->m_slot = -1;
}

void ObjectTable_Move(KXObjectBase* object, int32_t slot) {
  ObjectTable& t = g_ObjectTable;
  int32_t old = object->m_slot;
  t.entries[old] = nullptr;
  t.bitmap[old >> 5] &= ~(1u << (old & 31));
  t.entries[slot] = object;
  t.bitmap[slot >> 5] |= 1u << (slot & 31);
  object->m_slot = slot;
}

void ObjectTable_SetFreeRange(int32_t first, int32_t last) {
  g_ObjectTable.stackLength = 0;
  if (g_ObjectTable.capacity > 0) PushFreeRange(first, last);
}

// ---------------------------------------------------------------------------
// KXObjectBase

KXObjectBase::KXObjectBase(uint32_t capacityHint, uint32_t defaultVarKind) {
  m_capacityHint = capacityHint;
  m_largestCapacityHint = capacityHint;
  m_defaultVarKind = defaultVarKind;
  m_creationCycle = GC_GetCycle();
}

// Objects are normally freed by the collector, which has already emptied them; an
// object deleted any other way (a C++ local in native code) leaves the table and the
// collector's lists here so nothing is left pointing at it.
KXObjectBase::~KXObjectBase() {
  if ((m_flags & (OBJECT_FLAG_QUEUED | OBJECT_FLAG_REMEMBERED | OBJECT_FLAG_REMEMBERED_MANY)) || GC_AwaitsFree(this))
    GC_ForgetObject(this);
  if (m_slot >= 0) ObjectTable_Remove(this);
  if (m_weakReferrerCount) KXObjectBase::ClearWeakReferrers();
  FreeVarsDeferred(false, nullptr);
  MemoryManager::Free(m_weakReferrers);
}

void KXObjectBase::Register() {
  m_slot = ObjectTable_Insert(this);
  m_generation = GC_GetAllocGeneration();
  m_creationCycle = GC_GetCycle();
  if (g_GCEnabled) GC_ExtendSlotRange(m_generation, m_slot);
}

KXObjectBase* KXObjectBase::Alloc(uint32_t capacityHint, uint32_t defaultVarKind, int32_t kind) {
  assert(kind >= 0 && kind < kObjectKindCount);
  KXObjectBase* object;
  FreeList& list = g_freeLists[kind];
  if (list.head) {
    object = list.head;
    list.head = object->m_next;
    if (list.head) list.head->m_prev = nullptr;
    --list.count;
    object->m_largestCapacityHint = std::max(object->m_largestCapacityHint, capacityHint);
    object->m_capacityHint = capacityHint;
    object->m_next = object->m_prev = nullptr;
    object->m_prototype = nullptr;
    // A reused record must not keep the property hooks of its previous life.
    object->m_getOwnProperty = nullptr;
    object->m_deleteProperty = nullptr;
    object->m_defineOwnProperty = nullptr;
    object->m_defaultVarKind = defaultVarKind;
  } else {
    object = new KXObjectBase(capacityHint, defaultVarKind);
  }
  object->m_kind = kind;
  object->Register();
  object->m_flags = OBJECT_FLAG_EXTENSIBLE;
  return object;
}

bool KXObjectBase::DrainFreeListsUntil(bool (*stop)(void* context), void* context) {
  // Reading the clock costs more than deleting an object, so the caller is asked
  // only every few objects.
  constexpr int32_t kObjectsBetweenChecks = 8;
  for (FreeList& list : g_freeLists) {
    int32_t deleted = 0;
    while (KXObjectBase* object = list.head) {
      list.head = object->m_next;
      if (list.head) list.head->m_prev = nullptr;
      --list.count;
      delete object;
      if (++deleted % kObjectsBetweenChecks == 0 && stop && stop(context)) return false;
    }
  }
  return true;
}

int32_t KXObjectBase::FreeListCount(int32_t kind) { return g_freeLists[kind].count; }
KXObjectBase* KXObjectBase::FreeListHead(int32_t kind) { return g_freeLists[kind].head; }

void KXObjectBase::FreeListSplice(int32_t kind, KXObjectBase* head, KXObjectBase* tail, int32_t count) {
  if (!head) return;
  FreeList& list = g_freeLists[kind];
  head->m_prev = nullptr;
  tail->m_next = list.head;
  if (list.head) list.head->m_prev = tail;
  list.head = head;
  list.count += count;
}

RValue* KXObjectBase::NewOwnSlot(int32_t id) {
  RValue* slot = VarSlot_Alloc();
  slot->v64 = 0;
  slot->flags = 0;
  slot->kind = m_defaultVarKind;
  m_varMap->Insert(id, slot);
  return slot;
}

RValue* KXObjectBase::GetVarSlot(int32_t id) {
  if (!m_varMap) m_varMap = new VarMap();
  RValue* slot = nullptr;
  if (RValue** own = m_varMap->Find(id)) slot = *own;
  for (KXObjectBase* p = m_prototype; !slot && p; p = p->m_prototype)
    if (p->m_varMap)
      if (RValue** found = p->m_varMap->Find(id)) slot = *found;
  if (!slot) return NewOwnSlot(id);
  if (!Slot_HoldsProperty(slot)) return slot;
  RValue* temp = static_cast<RValue*>(Nursery_Alloc(sizeof(RValue)));
  Value_InitUnset(temp);
  temp->flags = 0;
  Slot_ReadWithProperty(temp, slot, this, ARRAY_INDEX_WHOLE);
  return temp;
}

RValue* KXObjectBase::GetOwnVarSlot(int32_t id) {
  if (!m_varMap) m_varMap = new VarMap();
  if (RValue** own = m_varMap->Find(id)) return *own;
  return NewOwnSlot(id);
}

RValue* KXObjectBase::FindVarByName(const char* name) const {
  int32_t id = Variable_Find(name);
  return id < 0 ? nullptr : FindVar(id);
}

bool KXObjectBase::HasVar(const char* name) const {
  RValue* slot = FindVarByName(name);
  return slot && !slot->IsUnset();
}

RValue* KXObjectBase::GetOrAddVarByName(const char* name) {
  return KXObjectBase::GetOwnVarSlot(Variable_FindOrAdd(name));
}

int32_t KXObjectBase::VariableCount() const { return m_varMap ? m_varMap->Count() : 0; }

namespace {
void DropIfIntoDying(RValue* v) {
  if ((v->kind & KIND_MASK) == VALUE_ARRAY && v->arr && v->arr->holder &&
      (v->arr->holder->m_flags & OBJECT_FLAG_DYING))
    Value_InitUndefined(v);
}
} // namespace

void KXObjectBase::DropValuesIntoDying() {
  if (m_varMap)
    for (auto& entry : *m_varMap) DropIfIntoDying(entry.value);
  if (m_kind == OBJECT_KIND_ARRAY) {
    ValueArray* array = static_cast<GCArrayThing*>(this)->Array();
    for (int32_t i = 0; i < array->length; ++i) DropIfIntoDying(&array->items[i]);
  }
}

void KXObjectBase::FreeVarsDeferred(bool keepSmallMap, GCDeferredList* deferred) {
  if (!m_varMap) return;
  for (auto& entry : *m_varMap) {
    RValue* slot = entry.value;
    if (deferred && IsStringOrArray(slot)) {
      deferred->AddValue(slot, true);
      continue;
    }
    Value_Release(slot);
    Value_InitUndefined(slot);
    VarSlot_Free(slot, deferred);
  }
  if (keepSmallMap && m_varMap->Capacity() <= 8) {
    m_varMap->Clear(false);
  } else {
    delete m_varMap;
    m_varMap = nullptr;
  }
}

void KXObjectBase::Free(bool keepSmallMap) {
  ClearWeakReferrers();
  FreeVarsDeferred(keepSmallMap, nullptr);
  m_prototype = nullptr;
}

void KXObjectBase::FreeDeferred(bool keepSmallMap, GCDeferredList* deferred) {
  FreeVarsDeferred(keepSmallMap, deferred);
  m_prototype = nullptr;
}

void KXObjectBase::ClearWeakReferrers() {
  for (uint32_t i = 0; i < m_weakReferrerCount; ++i)
    if (m_weakReferrers[i]) m_weakReferrers[i]->m_target = nullptr;
  MemoryManager::Free(m_weakReferrers);
  m_weakReferrers = nullptr;
  m_weakReferrerCount = 0;
}

RValue* KXObjectBase::GetDisposeMethod() {
  int32_t id = GC_DisposeVarId();
  if (id < 0) return nullptr;
  RValue* slot = FindVar(id);
  return slot && (slot->kind & KIND_MASK) == VALUE_OBJECT ? slot : nullptr;
}

bool Object_IsUnpooledPlainRecord(const KXObjectBase* object) {
  return !Object_IsPooledKind(object->m_kind) && typeid(*object) == typeid(KXObjectBase);
}

void KXObjectBase::FreeObject(bool keepSmallMap) {
  if (m_kind == OBJECT_KIND_SCRIPTREF) {
    ObjectTable_Remove(this);
    ClearWeakReferrers();
    delete this;
    return;
  }
  ObjectTable_Remove(this);
  m_generation = 0;
  m_className = nullptr;
  m_prototype = nullptr;
  m_flags = OBJECT_FLAG_EXTENSIBLE;
  int32_t kind = m_kind;
  bool deleteRecord = Object_IsUnpooledPlainRecord(this);
  Free(keepSmallMap); // subclasses delete themselves here
  if (deleteRecord) delete this;
  if (!Object_IsPooledKind(kind)) return;
  FreeList& list = g_freeLists[kind];
  m_prev = nullptr;
  m_next = list.head;
  if (list.head) list.head->m_prev = this;
  list.head = this;
  ++list.count;
}

void KXObjectBase::AddWeakRef(CWeakRef* weakRef) {
  MemoryManager::ReAllocVar(m_weakReferrers, uint64_t(m_weakReferrerCount + 1) * sizeof(CWeakRef*), __FILE__,
                            __LINE__);
  m_weakReferrers[m_weakReferrerCount++] = weakRef;
  GC_WriteBarrier(this, weakRef);
}

void KXObjectBase::RemoveWeakReferrer(CWeakRef* weakRef) {
  for (uint32_t i = 0; i < m_weakReferrerCount; ++i) {
    if (m_weakReferrers[i] != weakRef) continue;
    m_weakReferrers[i] = m_weakReferrers[--m_weakReferrerCount];
    return;
  }
}

// ---------------------------------------------------------------------------
// Stores

void Object_StoreValue(KXObjectBase* container, RValue* slot, const RValue* value) {
  if (slot == value) return;
  StoreContainerScope scope(container);
  Value_Copy(slot, value);
}

template <typename Store> RValue* KXObjectBase::SetOwn(int32_t id, uint32_t attrFlags, Store store) {
  if (!IsExtensible()) return nullptr;
  RValue* slot = KXObjectBase::GetOwnVarSlot(id);
  store(slot);
  slot->flags = attrFlags;
  return slot;
}

RValue* KXObjectBase::AddRValueById(int32_t id, const RValue* value, uint32_t attrFlags) {
  return SetOwn(id, attrFlags, [&](RValue* slot) { Object_StoreValue(this, slot, value); });
}
RValue* KXObjectBase::AddIntById(int32_t id, int32_t value, uint32_t attrFlags) {
  return SetOwn(id, attrFlags, [&](RValue* slot) { Value_AssignInt(slot, value); });
}
RValue* KXObjectBase::AddRealById(int32_t id, double value, uint32_t attrFlags) {
  return SetOwn(id, attrFlags, [&](RValue* slot) { Value_AssignReal(slot, value); });
}
RValue* KXObjectBase::AddBoolById(int32_t id, int32_t value, uint32_t attrFlags) {
  return SetOwn(id, attrFlags, [&](RValue* slot) {
    Value_Release(slot);
    slot->kind = VALUE_BOOL;
    slot->real = double(uint8_t(value));
  });
}
RValue* KXObjectBase::AddStringById(int32_t id, const char* text, uint32_t attrFlags) {
  return SetOwn(id, attrFlags, [&](RValue* slot) { Value_SetString(slot, text); });
}
RValue* KXObjectBase::AddObjectById(int32_t id, KXObjectBase* object, uint32_t attrFlags) {
  RValue value;
  Value_InitObject(&value, object);
  return SetOwn(id, attrFlags, [&](RValue* slot) { Object_StoreValue(this, slot, &value); });
}
RValue* KXObjectBase::AddRefById(int32_t id, int64_t payload, uint32_t attrFlags) {
  return SetOwn(id, attrFlags, [&](RValue* slot) {
    Value_Release(slot);
    slot->kind = VALUE_REF;
    slot->v64 = payload;
  });
}
RValue* KXObjectBase::AddInt64ById(int32_t id, int64_t value, uint32_t attrFlags) {
  return SetOwn(id, attrFlags, [&](RValue* slot) { Value_AssignInt64(slot, value); });
}

RValue* KXObjectBase::AddRValue(const char* name, const RValue* value, uint32_t attrFlags) {
  return AddRValueById(Variable_FindOrAdd(name), value, attrFlags);
}
RValue* KXObjectBase::AddInt(const char* name, int32_t value, uint32_t attrFlags) {
  return AddIntById(Variable_FindOrAdd(name), value, attrFlags);
}
RValue* KXObjectBase::AddReal(const char* name, double value, uint32_t attrFlags) {
  return AddRealById(Variable_FindOrAdd(name), value, attrFlags);
}
RValue* KXObjectBase::AddBool(const char* name, int32_t value, uint32_t attrFlags) {
  return AddBoolById(Variable_FindOrAdd(name), value, attrFlags);
}
RValue* KXObjectBase::AddString(const char* name, const char* text, uint32_t attrFlags) {
  return AddStringById(Variable_FindOrAdd(name), text, attrFlags);
}
RValue* KXObjectBase::AddObject(const char* name, KXObjectBase* object, uint32_t attrFlags) {
  return AddObjectById(Variable_FindOrAdd(name), object, attrFlags);
}
RValue* KXObjectBase::AddRef(const char* name, int64_t payload, uint32_t attrFlags) {
  return AddRefById(Variable_FindOrAdd(name), payload, attrFlags);
}
RValue* KXObjectBase::AddInt64(const char* name, int64_t value, uint32_t attrFlags) {
  return AddInt64ById(Variable_FindOrAdd(name), value, attrFlags);
}
RValue* KXObjectBase::AddPtr(const char* name, void* pointer, uint32_t attrFlags) {
  return SetOwn(Variable_FindOrAdd(name), attrFlags, [&](RValue* slot) {
    Value_Release(slot);
    slot->kind = VALUE_PTR;
    slot->ptr = pointer;
  });
}

// ---------------------------------------------------------------------------
// GCArrayThing

GCArrayThing::GCArrayThing() : KXObjectBase(0, VALUE_UNSET) {
  m_array.holder = this;
  Register();
  m_kind = OBJECT_KIND_ARRAY;
}

GCArrayThing::~GCArrayThing() {
  for (int32_t i = 0; i < m_array.length; ++i) {
    Value_Release(&m_array.items[i]);
    Value_InitUndefined(&m_array.items[i]);
  }
  MemoryManager::Free(m_array.items);
  m_array.items = nullptr;
}

void GCArrayThing::Free(bool keepSmallMap) {
  FreeVarsDeferred(keepSmallMap, nullptr);
  m_prototype = nullptr;
  delete this;
}

void GCArrayThing::FreeDeferred(bool keepSmallMap, GCDeferredList* deferred) {
  FreeVarsDeferred(keepSmallMap, deferred);
  m_prototype = nullptr;
  if (!deferred) {
    delete this;
    return;
  }
  for (int32_t i = 0; i < m_array.length; ++i) {
    RValue* item = &m_array.items[i];
    if (IsStringOrArray(item)) {
      deferred->AddValue(item, false);
    } else {
      Value_Release(item);
      Value_InitUndefined(item);
    }
  }
  m_array.length = 0;
  deferred->AddHolder(this);
}

// ---------------------------------------------------------------------------
// GCObjectContainer

GCObjectContainer::GCObjectContainer() : KXObjectBase(0, VALUE_UNSET), m_map(new ObjectMap(8)) {
  Register();
  m_kind = OBJECT_KIND_CONTAINER;
}

GCObjectContainer::~GCObjectContainer() { delete m_map; }

void GCObjectContainer::Free(bool keepSmallMap) {
  FreeVarsDeferred(keepSmallMap, nullptr);
  m_prototype = nullptr;
  delete this;
}

void GCObjectContainer::FreeDeferred(bool keepSmallMap, GCDeferredList* deferred) {
  FreeVarsDeferred(keepSmallMap, deferred);
  m_prototype = nullptr;
  delete this;
}

void ObjectContainer_Add(KXObjectBase* object) {
  if (!g_ObjectContainer || !object) return;
  g_ObjectContainer->Map()->Insert(object, object);
  GC_WriteBarrier(g_ObjectContainer, object);
}

void ObjectContainer_Remove(KXObjectBase* object) {
  if (!g_ObjectContainer || !object) return;
  ObjectMap* map = g_ObjectContainer->Map();
  // Leaving the container is a released reference, like a variable set to undefined.
  // The container is older than the object, so the write barrier put the object in
  // its own generation's remembered set, and a collection of that generation starts
  // from it: only an older collection can free it. Without the note, a game whose
  // cycles stay at generation 0 would keep every destroyed instance for good.
  if (map->Remove(object)) GC_NoteReleasedObject(object);
  if (map->Count() >= map->Capacity() / 4) return;
  int32_t wanted = std::max(8, map->Count() * 5 / 3);
  int32_t capacity = 8;
  while (capacity < wanted)
    capacity *= 2;
  if (capacity < map->Capacity()) map->Rehash(capacity);
}

// ---------------------------------------------------------------------------
// CWeakRef

CWeakRef::CWeakRef() : KXObjectBase(0, VALUE_UNSET) {
  m_className = "WeakRef";
  Register();
  m_kind = OBJECT_KIND_WEAKREF;
  if (IsExtensible())
    AddObjectById(Variable_FindOrAdd("ref"), Property_New(this, CWeakRef_GetRef, nullptr), 0);
}

CWeakRef::~CWeakRef() {
  if (m_target) m_target->RemoveWeakReferrer(this);
}

KXObjectBase* CWeakRef::Target() const { return GC_AwaitsFree(m_target) ? nullptr : m_target; }

void CWeakRef::SetTarget(KXObjectBase* target) {
  if (m_target == target) return;
  if (m_target) m_target->RemoveWeakReferrer(this);
  m_target = target;
}

void CWeakRef::ClearWeakReferrers() {
  if (m_target) m_target->RemoveWeakReferrer(this);
  m_target = nullptr;
  KXObjectBase::ClearWeakReferrers();
}

void CWeakRef::Free(bool keepSmallMap) {
  KXObjectBase::Free(keepSmallMap);
  delete this;
}

void CWeakRef::FreeDeferred(bool keepSmallMap, GCDeferredList* deferred) {
  KXObjectBase::FreeDeferred(keepSmallMap, deferred);
  delete this;
}

RValue* CWeakRef_GetRef(KXObjectBase* self, KXObjectBase*, RValue* result, int32_t argc, RValue** args) {
  int32_t index = ARRAY_INDEX_WHOLE;
  if (argc > 0 && args && args[0]) index = int32_t(args[0]->v64);
  if (index != ARRAY_INDEX_WHOLE) {
    Error_Report("trying to index a property which is not an array");
    return result;
  }
  KXObjectBase* target =
      self && self->m_kind == OBJECT_KIND_WEAKREF ? static_cast<CWeakRef*>(self)->Target() : nullptr;
  Value_Release(result);
  if (target)
    Value_InitObject(result, target);
  else
    Value_InitUndefined(result);
  return result;
}
