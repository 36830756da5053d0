// The array built-ins that make arrays, change their shape, compare, sort and combine
// them, and the element accessors native code and the interpreter use. Sizes are
// computed in 64 bits: a request past a 32-bit length reports a failed allocation.
// Sorts only ever touch indices inside the array whatever their comparison answers.
#pragma once

#include <cstdint>

#include "Code/Builtins.h"

struct ValueArray;

// n below 0 counts as 0; elements from n on are released and left undefined; growth
// past the capacity is zero-filled. False when the growth failed (reported).
bool ValueArray_Resize(ValueArray* array, int32_t n);
// 0 when the arrays have the same length and equal elements (nested arrays compared
// the same way, other pairs by Value_Compare with the math epsilon), else non-zero.
int32_t ValueArray_Compare(const ValueArray* a, const ValueArray* b);

// Fast paths for native script code. Array_Get: result = a copy of element index of an
// array value (reported when out of range), undefined for anything else. Array_Set:
// stores value as element index of the array that arrayValue holds, or, for a
// pointer value, of the array in the slot it points to (native code's own element
// references, taken as they are).
void Array_Get(RValue* result, const RValue* arrayValue, int32_t index);
void Array_Set(RValue* arrayValue, int32_t index, const RValue* value);

// The sort contexts of comparator sorts in progress (0 outside array_sort).
int32_t ArraySort_Depth();

void F_ArrayCreate(const BuiltinCall& c);
void F_ArrayCreateExt(const BuiltinCall& c);
void F_ArrayLength(const BuiltinCall& c);
void F_ArrayLength2d(const BuiltinCall& c);
void F_ArrayHeight2d(const BuiltinCall& c);
void F_ArrayFirst(const BuiltinCall& c);
void F_ArrayLast(const BuiltinCall& c);
void F_ArrayPush(const BuiltinCall& c);
void F_ArrayPop(const BuiltinCall& c);
void F_ArrayShift(const BuiltinCall& c);
void F_ArrayInsert(const BuiltinCall& c);
void F_ArrayDelete(const BuiltinCall& c);
void F_ArrayResize(const BuiltinCall& c);
void F_ArrayCopy(const BuiltinCall& c);
void F_ArrayConcat(const BuiltinCall& c);
void F_ArrayEquals(const BuiltinCall& c);
void F_ArraySort(const BuiltinCall& c);
void F_ArrayUnion(const BuiltinCall& c);
void F_ArrayIntersection(const BuiltinCall& c);

// Element accessors: @@array_get@@, array_get, array_set and its pre and post forms,
// and the two-dimensional forms. Argument 0 may be an element reference (a pointer
// value) only when it carries the current reference marker; each such use advances
// the marker, so a reference is good for one use.
void F_ArrayGetInternal(const BuiltinCall& c);
void F_ArrayGet(const BuiltinCall& c);
void F_ArraySet(const BuiltinCall& c);
void F_ArraySetPre(const BuiltinCall& c);
void F_ArraySetPost(const BuiltinCall& c);
void F_ArrayGet2D(const BuiltinCall& c);
void F_ArraySet2D(const BuiltinCall& c);
void F_ArraySet2DPre(const BuiltinCall& c);
void F_ArraySet2DPost(const BuiltinCall& c);
// @@array_set_owner@@: the owner comes as an address; only an object the object table
// holds is taken, anything else clears the owner.
void F_ArraySetOwner(const BuiltinCall& c);
