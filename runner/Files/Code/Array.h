// Script arrays: a growable vector of RValue inside a collector-managed holder.
// With copy-on-write on, a write by an object that is not the array's owner copies
// the array when some other value also holds it (count != 1).
#pragma once

#include <cstdint>

#include "Code/RValue.h"

class GCArrayThing;

constexpr uint8_t ARRAY_FLAG_IMMUTABLE = 1;
constexpr uint8_t ARRAY_FLAG_GROW_GEOMETRIC = 2;

struct ValueArray {
  GCArrayThing* holder;
  RValue* items;
  KXObjectBase* owner;
  int32_t refCount;
  uint8_t flags;
  int32_t length;
  int32_t capacity;
};

// A new holder and an empty array.
ValueArray* Array_New();
// The holder object of an array (what the collector and write barrier see).
KXObjectBase* Array_Holder(ValueArray* array);

// The smallest capacity an append gives an array.
constexpr int64_t kArrayMinAppendCapacity = 4;
// Makes room for element index (zero-filled, length unchanged); nothing when it fits.
// False when memory ran out or the index leaves no room for a length (both reported
// as a failed allocation; the array is unchanged). Sized in 64 bits, so callers pass
// length + k unwrapped.
bool Array_GrowFor(ValueArray* array, int64_t index);

RValue* Value_ArrayElement(RValue* value, int32_t index);
RValue* Array_ElementOrNull(RValue* value, int32_t index);
RValue* Array_ElementForWrite(RValue* value, int32_t index);
RValue* Value_ArrayElementForWrite(RValue* value, int32_t index);
void Array_SetElement(RValue* arrayValue, const RValue* newValue, int32_t index);
ValueArray* Array_Copy(ValueArray* source, KXObjectBase* owner, int32_t start, int32_t count);

// Convenience for native code: make value an array value holding a new empty array
// owned by g_ArrayOwner.
void Value_MakeArray(RValue* value);
