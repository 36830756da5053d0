// Array records: creation, element reads and writes, copies and the copy-on-write
// rule. Holders are collector objects; reference counts never free anything.
#include "Code/Array.h"

#include <algorithm>
#include <cstring>

#include "Code/Exception.h"
#include "Object/GC.h"
#include "Object/ObjectBase.h"
#include "Platform/MemoryManager.h"

namespace {

KXObjectBase* StoreTopOrGlobal() {
  KXObjectBase* top = StoreContainer_Top();
  return top ? top : g_GlobalObject;
}

void Array_CopyElements(ValueArray* dst, ValueArray* src, int32_t start, int32_t count) {
  if (count <= 0) return;
  dst->items = static_cast<RValue*>(MEM_ALLOC(uint64_t(count) * sizeof(RValue)));
  StoreContainer_Push(Array_Holder(dst));
  for (int32_t i = 0; i < count; ++i) Value_Copy(&dst->items[i], &src->items[start + i]);
  StoreContainer_Pop(1);
}

} // namespace

// Stack-like arrays (array_push) take 3/2 of the capacity. A write just past the end
// doubles it, so filling element by element costs amortised constant time per element;
// a write further out takes exactly index + 1, so an array filled from its end
// allocates once. Capacity is never seen by scripts: only length is.
bool Array_GrowFor(ValueArray* a, int64_t index) {
  if (index < a->capacity) return true;
  int64_t cap = index + 1;
  // A length must stay a positive 32-bit number: an index at or past 2^31 - 1 is a
  // request no array can hold.
  if (index >= INT32_MAX) {
    MemoryManager::ReportExhaustion(uint64_t(cap) * sizeof(RValue));
    return false;
  }
  if (a->flags & ARRAY_FLAG_GROW_GEOMETRIC)
    cap = std::max<int64_t>(int64_t(a->capacity) * 3 / 2, cap);
  else if (index <= a->length)
    cap = std::max<int64_t>({int64_t(a->capacity) * 2, cap, kArrayMinAppendCapacity});
  cap = std::min<int64_t>(cap, INT32_MAX);
  // A fresh zero-filled block rather than a reallocation that clears the new part by
  // hand: large blocks then come zeroed from the system, and pages past the length are
  // not touched until elements are written there.
  RValue* grown = static_cast<RValue*>(MEM_ALLOC(uint64_t(cap) * sizeof(RValue)));
  if (!grown) return false; // exhaustion was reported; the array keeps its items
  if (a->items) std::memcpy(static_cast<void*>(grown), a->items, size_t(a->capacity) * sizeof(RValue));
  MemoryManager::Free(a->items);
  a->items = grown;
  a->capacity = int32_t(cap);
  return true;
}

ValueArray* Array_New() {
  GCArrayThing* holder = new GCArrayThing();
  ValueArray* a = holder->Array();
  a->refCount = g_ArrayCopyOnWrite ? 1 : 0;
  return a;
}

KXObjectBase* Array_Holder(ValueArray* array) { return array ? array->holder : nullptr; }

void Value_MakeArray(RValue* value) {
  ValueArray* a = Array_New();
  a->owner = g_ArrayOwner;
  Value_Release(value);
  value->kind = VALUE_ARRAY;
  value->arr = a;
  GC_WriteBarrier(StoreTopOrGlobal(), Array_Holder(a));
}

RValue* Value_ArrayElement(RValue* value, int32_t index) {
  if ((value->kind & KIND_MASK) == VALUE_ARRAY && value->arr) {
    ValueArray* a = value->arr;
    if (!a->owner) a->owner = g_ArrayOwner;
    if (index >= 0 && index < a->length) return &a->items[index];
    Error_Report("index out of bounds request %d maximum size is %d", index, a->length);
    return nullptr;
  }
  Error_Report("trying to index variable that is not an array");
  return nullptr;
}

RValue* Array_ElementOrNull(RValue* value, int32_t index) {
  uint32_t k = value->kind & KIND_MASK;
  if (k == VALUE_UNSET) {
    Error_Report("ARRAY argument is unset");
    return nullptr;
  }
  if (k != VALUE_ARRAY || !value->arr) return nullptr;
  if (index < 0 || index >= value->arr->length) return nullptr;
  return &value->arr->items[index];
}

RValue* Array_ElementForWrite(RValue* value, int32_t index) {
  if ((value->kind & KIND_MASK) != VALUE_ARRAY || !value->arr) {
    Value_MakeArray(value);
  } else if (g_ArrayCopyOnWrite && value->arr->owner != g_ArrayOwner && value->arr->refCount != 1) {
    ValueArray* old = value->arr;
    ValueArray* copy = Array_New();
    copy->refCount = 1;
    copy->owner = g_ArrayOwner;
    copy->length = copy->capacity = old->length;
    Array_CopyElements(copy, old, 0, old->length);
    --old->refCount;
    value->arr = copy;
    GC_WriteBarrier(StoreTopOrGlobal(), Array_Holder(copy));
  }
  ValueArray* a = value->arr;
  if (a->flags & ARRAY_FLAG_IMMUTABLE) {
    Error_Report("Unable to write to immutable array");
    return nullptr;
  }
  // A negative index has no element: report it as an out-of-bounds write rather
  // than hand back a pointer the caller would store through.
  if (index < 0) {
    Error_Report("index out of bounds request %d maximum size is %d", index, a->length);
    return nullptr;
  }
  if (index >= a->length) {
    if (!Array_GrowFor(a, index)) return nullptr;
    a->length = index + 1;
  }
  return &a->items[index];
}

RValue* Value_ArrayElementForWrite(RValue* value, int32_t index) {
  RValue* element = Array_ElementForWrite(value, index);
  StoreContainer_Push(Array_Holder(value->arr));
  return element;
}

void Array_SetElement(RValue* arrayValue, const RValue* newValue, int32_t index) {
  ValueArray* a = arrayValue->arr;
  if (a->flags & ARRAY_FLAG_IMMUTABLE) {
    Error_Report("Unable to write to immutable array");
    return;
  }
  if (index < 0) {
    Error_Report("index out of bounds request %d maximum size is %d", index, a->length);
    return;
  }
  if (index >= a->length) {
    if (index >= a->capacity) {
      // The new value may live inside these items: follow it into the new block.
      RValue* oldItems = a->items;
      bool inside = oldItems && newValue >= oldItems && newValue < oldItems + a->capacity;
      ptrdiff_t offset = inside ? newValue - oldItems : 0;
      if (!Array_GrowFor(a, index)) return;
      if (inside) newValue = a->items + offset;
    }
    a->length = index + 1;
  }
  RValue* element = &a->items[index];
  if (element == newValue) return;
  StoreContainer_Push(Array_Holder(a));
  Value_Copy(element, newValue);
  StoreContainer_Pop(1);
}

ValueArray* Array_Copy(ValueArray* source, KXObjectBase* owner, int32_t start, int32_t count) {
  if (!source) return nullptr;
  if (count == 0x7FFFFFFF) count = source->length;
  ValueArray* copy = Array_New();
  copy->refCount = g_ArrayCopyOnWrite ? 1 : 0;
  copy->owner = owner;
  copy->length = copy->capacity = count;
  Array_CopyElements(copy, source, start, count);
  if (g_ArrayCopyOnWrite) --source->refCount;
  return copy;
}
