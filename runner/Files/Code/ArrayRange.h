// The array built-ins that work on a slice of one array: searches, the callback
// family (one call per visited element with a copy of it and its index), producers
// and their in-place twins. The count of a slice is fixed before the first callback;
// each step reads its element from the array as it is then, and a step past the
// array's current length (a callback shrank it) sees undefined.
#pragma once

#include <cstdint>

#include "Code/Builtins.h"

// A resolved slice: count elements from start, moving by step (+1 or -1).
struct ArrayRange {
  int32_t start = 0;
  int32_t step = 1;
  int32_t count = 0;
  // The lowest index the slice covers.
  int32_t Low() const { return step > 0 ? start : start - count + 1; }
  int32_t At(int32_t k) const { return start + step * k; }
};

// The offset and length rule. False when the offset lies outside the array (the
// caller prints its bounds warning and gives its default result); an empty array
// gives an empty slice.
bool Array_ResolveRange(int32_t length, double offset, double count, ArrayRange* range);

void F_ArrayContains(const BuiltinCall& c);
void F_ArrayContainsExt(const BuiltinCall& c);
void F_ArrayGetIndex(const BuiltinCall& c);
void F_ArrayFindIndex(const BuiltinCall& c);
void F_ArrayAll(const BuiltinCall& c);
void F_ArrayAny(const BuiltinCall& c);
void F_ArrayForeach(const BuiltinCall& c);
void F_ArrayMap(const BuiltinCall& c);
void F_ArrayMapExt(const BuiltinCall& c);
void F_ArrayFilter(const BuiltinCall& c);
void F_ArrayFilterExt(const BuiltinCall& c);
void F_ArrayCopyWhile(const BuiltinCall& c);
void F_ArrayReduce(const BuiltinCall& c);
void F_ArrayReverse(const BuiltinCall& c);
void F_ArrayReverseExt(const BuiltinCall& c);
void F_ArrayUnique(const BuiltinCall& c);
void F_ArrayUniqueExt(const BuiltinCall& c);
void F_ArrayShuffle(const BuiltinCall& c);
void F_ArrayShuffleExt(const BuiltinCall& c);
