// KXObjectBase: the base of every object a script value can hold (structs,
// instances, method values, array holders, weak references, proxies). Variables live
// in a robin-hood map from id to a value slot of their own, so a slot's address
// survives map growth. Objects live in ObjectTable and are freed only by the
// collector; plain structs, accessor pairs and property objects are then pooled.
// Everything here belongs to the main thread, except what the collector's thread is
// handed (FreeDeferred on objects already out of the table).
#pragma once

#include <climits>
#include <cstdint>

#include "Code/Array.h"
#include "Code/RValue.h"
#include "Platform/OpenHashMap.h"

class KXObjectBase;
class CWeakRef;
class GCArrayThing;

enum ObjectKind : int32_t {
  OBJECT_KIND_STRUCT = 0,
  OBJECT_KIND_INSTANCE = 1,
  OBJECT_KIND_ACCESSOR_PAIR = 2,
  OBJECT_KIND_SCRIPTREF = 3,
  OBJECT_KIND_PROPERTY = 4,
  OBJECT_KIND_ARRAY = 5,
  OBJECT_KIND_WEAKREF = 6,
  OBJECT_KIND_CONTAINER = 7,
  OBJECT_KIND_SEQUENCE = 8,
  OBJECT_KIND_SEQUENCE_INSTANCE = 9,
  OBJECT_KIND_SEQUENCE_TRACK = 10,
  OBJECT_KIND_ANIMCURVE = 11,
  OBJECT_KIND_ANIMCURVE_CHANNEL = 12,
  OBJECT_KIND_CURVE_POINT = 13,
  OBJECT_KIND_KEYFRAME_STORE = 14,
  OBJECT_KIND_KEYFRAME = 15,
  OBJECT_KIND_TRACK_KEY = 16,
  OBJECT_KIND_NINESLICE = 20,
  OBJECT_KIND_FILTER_HOST = 21,
  OBJECT_KIND_EFFECT_INSTANCE = 22,
  OBJECT_KIND_SKELETON_SKIN = 23,
  OBJECT_KIND_AUDIO_BUS = 26,
  OBJECT_KIND_AUDIO_EFFECT = 27,
  OBJECT_KIND_ZIPFILE = 28,
  OBJECT_KIND_PROTOTYPE = 29,
};
constexpr int32_t kObjectKindCount = 30;

// Object flag bits.
constexpr int32_t OBJECT_FLAG_EXTENSIBLE = 0x1;
constexpr int32_t OBJECT_FLAG_DISPOSED = 0x2;
constexpr int32_t OBJECT_FLAG_CONSTRUCTOR = 0x4;
constexpr int32_t OBJECT_FLAG_QUEUED = 0x10;          // on the collector's mark list
constexpr int32_t OBJECT_FLAG_REMEMBERED = 0x20;      // in its own generation's remembered set
constexpr int32_t OBJECT_FLAG_REMEMBERED_MANY = 0x40; // in several generations' sets
constexpr int32_t OBJECT_FLAG_DYING = 0x80;           // freed by the collector's current pass
// Bits 8..15: how many remembered sets hold the object (255: too many to count). A set
// dropped whole leaves the count high, never low, so removal may stop at zero.
constexpr int32_t OBJECT_FLAG_SET_COUNT_SHIFT = 8;
constexpr int32_t OBJECT_FLAG_SET_COUNT_MASK = 0xFF00;

// The array index that means the whole variable in every read and write.
constexpr int32_t ARRAY_INDEX_WHOLE = INT32_MIN;

// Whether objects of this kind are pooled on a free list after freeing.
inline bool Object_IsPooledKind(int32_t kind) {
  return kind == OBJECT_KIND_STRUCT || kind == OBJECT_KIND_ACCESSOR_PAIR || kind == OBJECT_KIND_PROPERTY;
}
class KXObjectBase;
// A plain KXObjectBase record made with a kind that is not pooled (a prototype, say):
// no subclass deletes it, so whoever frees it must delete the record itself.
bool Object_IsUnpooledPlainRecord(const KXObjectBase* object);

// Variable map: id -> value slot, 8 entries at first, doubled once the count passes
// 60 % before an insertion.
struct VarMap : OpenHashMap<IdKeyTraits, RValue*> {
  VarMap() : OpenHashMap(8) {}
};

// Pointer-keyed map (key and value the object): the keep-alive container's set and
// the collector's remembered sets.
using ObjectMap = OpenHashMap<PointerKeyTraits<KXObjectBase>, KXObjectBase*>;

// What the collector's thread produces while it frees objects, for the main thread
// to finish (GC_ProcessDecRefLists): value slots to return, string and array values
// to release (strings and arrays are counted on the main thread only), and array
// holders to delete on the thread's next round.
struct GCDeferredList {
  RValue* slotHead = nullptr; // linked through the slots' payload
  RValue* slotTail = nullptr;
  int32_t slotCount = 0;
  RValue** values = nullptr;
  uint8_t* valueReturnsSlot = nullptr; // 1: the value is a variable slot to return afterwards
  int32_t valueCount = 0;
  int32_t valueCapacity = 0;
  GCArrayThing** holders = nullptr;
  int32_t holderCount = 0;
  int32_t holderCapacity = 0;

  void AddValue(RValue* value, bool returnsSlot);
  void AddHolder(GCArrayThing* holder);
};

// The property hooks of the object model (the plain ones are JS_GetOwnProperty,
// JS_DeleteProperty and JS_DefineOwnProperty, Object/Struct.h). An object without a
// hook of its own uses the first one up its prototype chain, called with itself.
// Get: out becomes a copy of the own property named (flags included; unset when
// absent). Delete: out becomes a bool. Define: 1 done, else 2 with throwFlag, 0 without;
// the descriptor's flags word holds the wanted attribute flags.
using GetOwnPropertyHook = void (*)(KXObjectBase* object, RValue* out, const char* name);
using DeletePropertyHook = void (*)(KXObjectBase* object, RValue* out, const char* name, bool strict);
using DefineOwnPropertyHook = int32_t (*)(KXObjectBase* object, const char* name, const RValue* descriptor,
                                          bool throwFlag);

// The root interface of script-held objects.
class CInstanceBase {
public:
  virtual ~CInstanceBase() = default;
  virtual RValue* GetVarSlot(int32_t id) = 0;
  virtual RValue* GetOwnVarSlot(int32_t id) = 0;
};

class KXObjectBase : public CInstanceBase {
public:
  // Both capacity fields = the hint, flags extensible, kind 0, not in ObjectTable,
  // generation 0, born in the current collection cycle.
  explicit KXObjectBase(uint32_t capacityHint = 0, uint32_t defaultVarKind = VALUE_UNSET);
  ~KXObjectBase() override;
  KXObjectBase(const KXObjectBase&) = delete;
  KXObjectBase& operator=(const KXObjectBase&) = delete;

  // A struct (kind 0), accessor pair (2) or property object (4), taken from its
  // kind's free list when one is pooled, entered in ObjectTable in the generation
  // new objects get.
  static KXObjectBase* Alloc(uint32_t capacityHint, uint32_t defaultVarKind, int32_t kind);
  // Deletes every pooled object (game end and restart).
  static void DrainFreeLists() { DrainFreeListsUntil(nullptr, nullptr); }
  // Deletes pooled objects list by list in kind order. After every 8th object of a
  // list, stop(context) is asked whether to stop; when it says so the list keeps the
  // rest. Returns false when it stopped before the lists were empty.
  static bool DrainFreeListsUntil(bool (*stop)(void* context), void* context);
  // Pooled objects waiting on a kind's free list (diagnostics and tests).
  static int32_t FreeListCount(int32_t kind);
  static KXObjectBase* FreeListHead(int32_t kind);
  // Puts a list of emptied objects (linked through m_next) in front of a kind's
  // free list.
  // count: the records from head to tail, counted by whoever linked them.
  static void FreeListSplice(int32_t kind, KXObjectBase* head, KXObjectBase* tail, int32_t count);

  // The slot of the id: own, else the first prototype holding it, else a new own
  // slot. A property object found there is read through its getter instead, into a
  // temporary value that lives until the next nursery reset.
  RValue* GetVarSlot(int32_t id) override;
  // The own slot of the id, made (default kind, payload 0) when absent.
  RValue* GetOwnVarSlot(int32_t id) override;
  RValue* GetOrAddOwnVar(int32_t id) { return KXObjectBase::GetOwnVarSlot(id); }

  // Collector hooks (marking reads the collector's cycle and filter).
  virtual bool MarkAndTraverse(uint32_t* bitmap, int32_t bitCount);
  virtual bool MarkSelf(uint32_t* bitmap, int32_t bitCount);
  virtual void MarkChildren(uint32_t* bitmap, int32_t bitCount);
  // Releases the variables (keepSmallMap: a map of at most 8 entries stays, empty)
  // after clearing weak referrers. Subclasses that are not pooled delete themselves.
  virtual void Free(bool keepSmallMap);
  // Free on the collector's thread: strings and arrays are handed to the deferred
  // list instead of being released. The object has already been detached on the
  // main thread (weak referrers cleared, out of the table), so no detaching runs here.
  virtual void FreeDeferred(bool keepSmallMap, GCDeferredList* deferred);
  // Every weak reference to this object loses its target. Instances detach from the
  // runner here (pending lists, physics, collision tree, object lists): main thread.
  virtual void ClearWeakReferrers();
  // The object's "@@Dispose@@" method value, or null.
  virtual RValue* GetDisposeMethod();

  // Frees the object now, on the main thread (the collector's direct path).
  void FreeObject(bool keepSmallMap);
  // The variable part of Free: every value released (or handed to the deferred list),
  // slots returned, map freed or kept small.
  void FreeVarsDeferred(bool keepSmallMap, GCDeferredList* deferred);
  // Lets go, without touching the array, of every value of this object (its variables,
  // and its items when it is an array) whose array is held by an object marked dying:
  // that array's record may be freed before this object is.
  void DropValuesIntoDying();

  // Enters ObjectTable and takes the generation and cycle of a new object; subclass
  // constructors call it.
  void Register();

  // Variables.
  // In line: every variable read and write of a script starts here.
  RValue* FindVar(int32_t id) const {
    if (!m_varMap) return nullptr;
    RValue* const* slot = m_varMap->Find(id);
    return slot ? *slot : nullptr;
  }
  RValue* FindVarByName(const char* name) const;
  bool HasVar(const char* name) const;
  RValue* GetOrAddVarByName(const char* name);
  int32_t VariableCount() const;

  // Typed setters: each gets or makes the own slot, releases the old value, stores
  // the new one and sets the value's flags word; null (and nothing done) when the
  // object is not extensible. Object and array values pass the write barrier with
  // this object as the container.
  RValue* AddRValueById(int32_t id, const RValue* value, uint32_t attrFlags);
  RValue* AddRValue(const char* name, const RValue* value, uint32_t attrFlags);
  RValue* AddIntById(int32_t id, int32_t value, uint32_t attrFlags);
  RValue* AddInt(const char* name, int32_t value, uint32_t attrFlags);
  RValue* AddRealById(int32_t id, double value, uint32_t attrFlags);
  RValue* AddReal(const char* name, double value, uint32_t attrFlags);
  RValue* AddBoolById(int32_t id, int32_t value, uint32_t attrFlags);
  RValue* AddBool(const char* name, int32_t value, uint32_t attrFlags);
  RValue* AddStringById(int32_t id, const char* text, uint32_t attrFlags);
  RValue* AddString(const char* name, const char* text, uint32_t attrFlags);
  RValue* AddObjectById(int32_t id, KXObjectBase* object, uint32_t attrFlags);
  RValue* AddObject(const char* name, KXObjectBase* object, uint32_t attrFlags);
  RValue* AddRefById(int32_t id, int64_t payload, uint32_t attrFlags);
  RValue* AddRef(const char* name, int64_t payload, uint32_t attrFlags);
  RValue* AddInt64ById(int32_t id, int64_t value, uint32_t attrFlags);
  RValue* AddInt64(const char* name, int64_t value, uint32_t attrFlags);
  RValue* AddPtr(const char* name, void* pointer, uint32_t attrFlags);

  // Weak references: appends to the referrer array (the weak reference becomes
  // reachable through this object).
  void AddWeakRef(CWeakRef* weakRef);
  // Drops one entry from the referrer array (swap with the last).
  void RemoveWeakReferrer(CWeakRef* weakRef);

  bool IsExtensible() const { return (m_flags & OBJECT_FLAG_EXTENSIBLE) != 0; }
  // A method or function object (kind 3).
  bool IsCallable() const { return m_kind == OBJECT_KIND_SCRIPTREF; }

  VarMap* m_varMap = nullptr;
  KXObjectBase* m_next = nullptr;
  KXObjectBase* m_prev = nullptr;
  KXObjectBase* m_prototype = nullptr;
  const char* m_className = nullptr;
  GetOwnPropertyHook m_getOwnProperty = nullptr;
  DeletePropertyHook m_deleteProperty = nullptr;
  DefineOwnPropertyHook m_defineOwnProperty = nullptr;
  CWeakRef** m_weakReferrers = nullptr;
  uint32_t m_weakReferrerCount = 0;
  uint32_t m_capacityHint = 0;
  int32_t m_flags = OBJECT_FLAG_EXTENSIBLE;
  uint32_t m_largestCapacityHint = 0;
  uint32_t m_markCycle = 0;
  int32_t m_generation = 0;
  uint32_t m_creationCycle = 0;
  int32_t m_slot = -1;
  int32_t m_kind = OBJECT_KIND_STRUCT;
  uint32_t m_defaultVarKind = VALUE_UNSET;

protected:
  // Marks this object and queues what it refers to; false when it is skipped
  // (older than the collection admits, or already marked this cycle).
  bool MarkBase(uint32_t* bitmap, int32_t bitCount);

private:
  RValue* NewOwnSlot(int32_t id);
  template <typename Store> RValue* SetOwn(int32_t id, uint32_t attrFlags, Store store);
};

// The one store helper for writing a value into a slot of an object: the old value
// is released, the new one copied with its reference, and an object or array value
// passes the write barrier with the container (pushed as store container for the
// copy, so whatever the stack held before cannot misdirect the barrier). Undefined
// over an object or array notes the released generation. Flags are copied.
void Object_StoreValue(KXObjectBase* container, RValue* slot, const RValue* value);

// The collector-managed holder of one array; the holder and its record are made
// and freed together.
class GCArrayThing : public KXObjectBase {
public:
  GCArrayThing();
  ~GCArrayThing() override;

  ValueArray* Array() { return &m_array; }
  RValue* ItemAddress(int32_t i) { return &m_array.items[i]; }
  int32_t Length() const { return m_array.length; }

  bool MarkAndTraverse(uint32_t* bitmap, int32_t bitCount) override;
  void Free(bool keepSmallMap) override;
  void FreeDeferred(bool keepSmallMap, GCDeferredList* deferred) override;
  void ClearWeakReferrers() override {} // weak references target objects, never arrays

private:
  ValueArray m_array{};
};

// The keep-alive container: objects scripts cannot reach but that must live
// (instances, native-class prototypes, proxies). One exists, made with the global
// object and held in its variable "@@ObjectContainer@@".
class GCObjectContainer : public KXObjectBase {
public:
  GCObjectContainer();
  ~GCObjectContainer() override;

  ObjectMap* Map() { return m_map; }
  bool MarkAndTraverse(uint32_t* bitmap, int32_t bitCount) override;
  void Free(bool keepSmallMap) override;
  void FreeDeferred(bool keepSmallMap, GCDeferredList* deferred) override;
  void ClearWeakReferrers() override {}

private:
  ObjectMap* m_map;
};

extern GCObjectContainer* g_ObjectContainer;
void ObjectContainer_Add(KXObjectBase* object);
void ObjectContainer_Remove(KXObjectBase* object);

// A weak reference: reading its "ref" gives the target, or undefined once the
// target has been freed.
class CWeakRef : public KXObjectBase {
public:
  CWeakRef();
  ~CWeakRef() override;

  // Null once the target is gone: freed, or found dead and waiting to be freed.
  KXObjectBase* Target() const;
  // Leaves the old target's referrer array when the target changes; entering the
  // new target's array (KXObjectBase::AddWeakRef) is the caller's step.
  void SetTarget(KXObjectBase* target);

  void Free(bool keepSmallMap) override;
  void FreeDeferred(bool keepSmallMap, GCDeferredList* deferred) override;
  void ClearWeakReferrers() override;

  KXObjectBase* m_target = nullptr;
};

// The getter of a weak reference's "ref" (script function form).
RValue* CWeakRef_GetRef(KXObjectBase* self, KXObjectBase* other, RValue* result, int32_t argc, RValue** args);

// The table of every live object, walked by the collector. Slots are reused through
// a stack of free ranges before any scan; an occupancy bitmap lets sweeps and
// compaction skip empty words.
struct ObjectTable {
  KXObjectBase** entries = nullptr;
  int32_t capacity = 0;
  int32_t liveCount = 0;
  int32_t scanHint = 0;
  int32_t* freeStack = nullptr; // pairs {first, last}; room for two words per slot
  int32_t stackLength = 0;      // in words
  uint32_t* bitmap = nullptr;   // bit set = slot holds an object
  int32_t bitmapLength = 0;     // in words
};
extern ObjectTable g_ObjectTable;

int32_t ObjectTable_Insert(KXObjectBase* object);
// Takes the object out of the table (entry cleared, slot pushed as a free range).
void ObjectTable_Remove(KXObjectBase* object);
// Moves an object to an empty lower slot (compaction).
void ObjectTable_Move(KXObjectBase* object, int32_t slot);
// Replaces the free-range stack by one range.
void ObjectTable_SetFreeRange(int32_t first, int32_t last);
inline bool ObjectTable_IsOccupied(int32_t slot) {
  return (g_ObjectTable.bitmap[slot >> 5] >> (slot & 31)) & 1u;
}

// Variable value slots: 16-byte blocks from the slot pool, recycled through an
// unlocked free list (main thread) or a caller's deferred list.
RValue* VarSlot_Alloc();
void VarSlot_Free(RValue* slot, GCDeferredList* deferred);
// Puts a list of slots (linked through the payload) in front of the free list.
void VarSlot_SpliceFreeList(RValue* head, RValue* tail, int32_t count);
uint64_t VarSlot_GetMemoryUsage();
int32_t VarSlot_FreeCount();
