// The slice built-ins: one opening step (array, callable, slice, bounds warning) and
// one element read and callback call shared by every built-in. The in-place twins
// write through Array_SetElement into the argument's own array (every holder sees the
// change); producers size their new array once.
#include "Code/ArrayRange.h"

#include <cmath>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "Code/Arguments.h"
#include "Code/Array.h"
#include "Code/Conversions.h"
#include "Code/Exception.h"
#include "Code/Method.h"
#include "Debug/Console.h"
#include "Base/Random.h"
#include "Support/ValueCompare.h"

bool Array_ResolveRange(int32_t length, double offset, double count, ArrayRange* range) {
  *range = ArrayRange{};
  double n = double(length);
  if (std::isnan(offset) || offset == -n) offset = 0;
  if (offset != 0 && (offset < -n || offset >= n)) return false;
  if (length == 0) return true;
  double start = offset >= 0 ? std::min(offset, n - 1) : std::max(offset + n, 0.0);
  range->start = int32_t(std::trunc(start));
  // A NaN length selects nothing.
  if (std::isnan(count)) return true;
  double c;
  if (count >= 0) {
    c = std::min(count, n - range->start);
  } else {
    range->step = -1;
    c = std::min(-count, double(range->start) + 1);
  }
  range->count = int32_t(std::trunc(c));
  return true;
}

namespace {

using Padded = builtin_detail::PaddedArgs<6>;

// One opened slice call.
struct Slice {
  const BuiltinCall& call;
  RValue* args;
  RValue* arrayValue = nullptr;
  ValueArray* array = nullptr;
  RValue* func = nullptr;
  ArrayRange range;
};

enum class Warn { Shown, Console };

// Reads the array (argument 0), the callable (argument funcArg, when not -1) and the
// slice (arguments offsetArg and offsetArg + 1). False when the call ends with its
// default result: an argument error, or the bounds warning (named warnName).
bool Slice_Open(Slice& s, const char* warnName, bool mutableArray, int32_t funcArg, int32_t offsetArg,
                Warn warn = Warn::Shown) {
  s.array = Arg_GetArray(s.args, 0, mutableArray);
  if (!s.array) return false;
  s.arrayValue = &s.args[0];
  if (funcArg >= 0) {
    s.func = Arg_GetCallable(s.args, funcArg, s.call.self, s.call.other);
    if (!s.func) return false;
  }
  double offset = s.call.argc > offsetArg ? Arg_GetReal(s.args, offsetArg) : 0;
  double count = s.call.argc > offsetArg + 1 ? Arg_GetReal(s.args, offsetArg + 1) : double(s.array->length);
  if (Array_ResolveRange(s.array->length, offset, count, &s.range)) return true;
  if (warn == Warn::Console)
    DebugConsole->Output("%s :: index is not within the array bounds.\n", warnName);
  else
    Error_ShowWarning("%s :: index is not within the array bounds.\n", warnName);
  return false;
}

// A copy of element index, or undefined past the array's current length.
RValue ElementAt(const ValueArray* array, int32_t index) {
  if (index >= 0 && index < array->length) return RValue(array->items[index]);
  return Value_MakeUndefined();
}

// Calls the slice's function with (a copy of the element, its index) and the caller's
// self and other; out receives the result.
RValue CallFor(const Slice& s, const RValue& element, int32_t index) {
  RValue argv[2] = {element, RValue(double(index))};
  RValue out = Value_MakeUndefined();
  Method_CallValue(s.call.self, s.call.other, &out, s.func, 2, argv);
  return out;
}

bool CallTest(const Slice& s, int32_t k) {
  int32_t index = s.range.At(k);
  RValue element = ElementAt(s.array, index);
  RValue out = CallFor(s, element, index);
  return Value_GetBool(&out);
}

bool Equal(const RValue& a, const RValue& b) { return Value_Compare(&a, &b, g_MathEpsilon, false) == 0; }

// Gives the new result array (made by the caller before any report) room for count
// elements, so appending never grows it again.
void NewResult(RValue* result, int32_t count) {
  if (count > 0) Array_GrowFor(result->arr, count - 1);
}

void Append(RValue* result, const RValue& value) { Array_SetElement(result, &value, result->arr->length); }

// The index of the first visited element the test accepts, -1 when none.
template <typename Test> int32_t FirstMatch(const Slice& s, Test test) {
  for (int32_t k = 0; k < s.range.count; ++k)
    if (test(k)) return s.range.At(k);
  return -1;
}

// The searches by value: array_contains and array_get_index.
int32_t SearchValue(const BuiltinCall& c, const char* name) {
  Padded p(c);
  Slice s{c, p.view.values};
  if (!Slice_Open(s, name, false, -1, 2)) return -1;
  const RValue& wanted = s.args[1];
  return FirstMatch(s, [&](int32_t k) { return Equal(ElementAt(s.array, s.range.At(k)), wanted); });
}

// The searches by callback: array_find_index, array_all (stops at false) and
// array_any (stops at true).
int32_t SearchCall(const BuiltinCall& c, const char* name, bool stopOn) {
  Padded p(c);
  Slice s{c, p.view.values};
  if (!Slice_Open(s, name, false, 1, 2)) return -2;
  return FirstMatch(s, [&](int32_t k) { return CallTest(s, k) == stopOn; });
}

} // namespace

void F_ArrayContains(const BuiltinCall& c) {
  Value_AssignBool(c.result, false);
  Value_AssignBool(c.result, SearchValue(c, "array_contains") >= 0);
}

void F_ArrayGetIndex(const BuiltinCall& c) {
  Value_AssignReal(c.result, -1);
  Value_AssignReal(c.result, SearchValue(c, "array_get_index"));
}

void F_ArrayContainsExt(const BuiltinCall& c) {
  Value_AssignBool(c.result, false);
  Padded p(c);
  if (!Arg_GetArray(p.view.values, 0, false)) return;
  ValueArray* values = Arg_GetArray(p.view.values, 1, false);
  if (!values) return;
  if (values->length == 0) {
    Value_AssignBool(c.result, true);
    return;
  }
  bool all = c.argc > 2 && Arg_GetBool(p.view.values, 2);
  Slice s{c, p.view.values};
  if (!Slice_Open(s, "array_contains_ext", false, -1, 3)) return;
  int32_t matched = 0;
  for (int32_t k = 0; k < s.range.count; ++k) {
    RValue element = ElementAt(s.array, s.range.At(k));
    bool found = false;
    for (int32_t j = 0; j < values->length && !found; ++j)
      found = Equal(element, values->items[j]);
    if (!found) continue;
    if (!all) {
      Value_AssignBool(c.result, true);
      return;
    }
    ++matched;
  }
  Value_AssignBool(c.result, all && matched == values->length);
}

void F_ArrayFindIndex(const BuiltinCall& c) {
  Value_AssignReal(c.result, -1);
  int32_t found = SearchCall(c, "array_find_index", true);
  if (found != -2) Value_AssignReal(c.result, found);
}

void F_ArrayAll(const BuiltinCall& c) {
  Value_AssignBool(c.result, true);
  if (SearchCall(c, "array_all", false) >= 0) Value_AssignBool(c.result, false);
}

void F_ArrayAny(const BuiltinCall& c) {
  Value_AssignBool(c.result, false);
  if (SearchCall(c, "array_any", true) >= 0) Value_AssignBool(c.result, true);
}

void F_ArrayForeach(const BuiltinCall& c) {
  Padded p(c);
  Slice s{c, p.view.values};
  if (!Slice_Open(s, "array_for_each", false, 1, 2)) return;
  for (int32_t k = 0; k < s.range.count; ++k) {
    int32_t index = s.range.At(k);
    CallFor(s, ElementAt(s.array, index), index);
  }
}

namespace {

// array_map and array_map_ext: inPlace writes each result back over its element.
void MapBody(const BuiltinCall& c, bool inPlace) {
  const char* name = inPlace ? "array_map_ext" : "array_map";
  if (c.argc < 2 && !inPlace) {
    Error_Report("array_map : requires at least 2 arguments");
    return;
  }
  Padded p(c);
  Slice s{c, p.view.values};
  if (!Slice_Open(s, name, inPlace, 1, 2)) return;
  if (!inPlace) NewResult(c.result, s.range.count);
  for (int32_t k = 0; k < s.range.count; ++k) {
    int32_t index = s.range.At(k);
    RValue out = CallFor(s, ElementAt(s.array, index), index);
    if (inPlace)
      Array_SetElement(s.arrayValue, &out, index);
    else
      Append(c.result, out);
  }
  if (inPlace) Value_AssignReal(c.result, s.range.count);
}

// array_filter, array_filter_ext and array_copy_while (keeps elements until the first
// refused one). In place, kept elements are written at a cursor that follows the
// slice; the array's length and the elements past the last write stay as they were.
void FilterBody(const BuiltinCall& c, const char* name, bool inPlace, bool stopAtRefused) {
  Padded p(c);
  Slice s{c, p.view.values};
  if (!Slice_Open(s, name, inPlace, 1, 2)) return;
  if (!inPlace) NewResult(c.result, s.range.count);
  int32_t kept = 0;
  for (int32_t k = 0; k < s.range.count; ++k) {
    int32_t index = s.range.At(k);
    RValue element = ElementAt(s.array, index);
    RValue out = CallFor(s, element, index);
    if (!Value_GetBool(&out)) {
      if (stopAtRefused) break;
      continue;
    }
    if (inPlace)
      Array_SetElement(s.arrayValue, &element, s.range.At(kept));
    else
      Append(c.result, element);
    ++kept;
  }
  if (inPlace) Value_AssignReal(c.result, kept);
}

} // namespace

void F_ArrayMap(const BuiltinCall& c) {
  Value_MakeArray(c.result);
  MapBody(c, false);
}

void F_ArrayMapExt(const BuiltinCall& c) {
  Value_AssignReal(c.result, 0);
  MapBody(c, true);
}

void F_ArrayFilter(const BuiltinCall& c) {
  Value_MakeArray(c.result);
  FilterBody(c, "array_filter", false, false);
}

void F_ArrayFilterExt(const BuiltinCall& c) {
  Value_AssignReal(c.result, 0);
  FilterBody(c, "array_filter_ext", true, false);
}

void F_ArrayCopyWhile(const BuiltinCall& c) {
  Value_MakeArray(c.result);
  FilterBody(c, "array_copy_while", false, true);
}

void F_ArrayReduce(const BuiltinCall& c) {
  Padded p(c);
  Slice s{c, p.view.values};
  if (!Slice_Open(s, "array_reduce", false, 1, 3, Warn::Console)) return;
  bool hasInit = c.argc > 2;
  if (!hasInit && s.range.count == 0) {
    Error_Report("array_reduce :: called with both empty array and no initial value");
    return;
  }
  int32_t first = 0;
  RValue accumulator = hasInit ? RValue(s.args[2]) : ElementAt(s.array, s.range.At(first++));
  for (int32_t k = first; k < s.range.count; ++k) {
    int32_t index = s.range.At(k);
    RValue argv[3] = {accumulator, ElementAt(s.array, index), RValue(double(index))};
    RValue out = Value_MakeUndefined();
    Method_CallValue(c.self, c.other, &out, s.func, 3, argv);
    accumulator = std::move(out);
  }
  *c.result = std::move(accumulator);
}

void F_ArrayReverse(const BuiltinCall& c) {
  Value_MakeArray(c.result);
  Padded p(c);
  Slice s{c, p.view.values};
  if (!Slice_Open(s, "array_reverse", false, -1, 1)) return;
  NewResult(c.result, s.range.count);
  for (int32_t k = s.range.count - 1; k >= 0; --k)
    Append(c.result, ElementAt(s.array, s.range.At(k)));
}

void F_ArrayReverseExt(const BuiltinCall& c) {
  Value_AssignReal(c.result, 0);
  Padded p(c);
  Slice s{c, p.view.values};
  if (!Slice_Open(s, "array_reverse_ext", true, -1, 1)) return;
  // Stored values move as they are: no reference changes.
  for (int32_t k = 0; k < s.range.count / 2; ++k)
    std::swap(s.array->items[s.range.At(k)], s.array->items[s.range.At(s.range.count - 1 - k)]);
  Value_AssignReal(c.result, s.range.count);
}

namespace {

// Duplicates by hash key (Value_GetHash), first of each key kept in visiting order.
// In place they are written back from the slice's start along its step; the write
// cursor never passes the read cursor, so each element is read before any write
// reaches it.
void UniqueBody(const BuiltinCall& c, const char* name, bool inPlace) {
  Padded p(c);
  Slice s{c, p.view.values};
  if (!Slice_Open(s, name, inPlace, -1, 1)) return;
  if (!inPlace) NewResult(c.result, s.range.count);
  std::unordered_set<int64_t> seen;
  int32_t written = 0;
  for (int32_t k = 0; k < s.range.count; ++k) {
    RValue element = ElementAt(s.array, s.range.At(k));
    if (!seen.insert(Value_GetHash(&element)).second) continue;
    if (inPlace)
      Array_SetElement(s.arrayValue, &element, s.range.At(written));
    else
      Append(c.result, element);
    ++written;
  }
  if (inPlace) Value_AssignReal(c.result, written);
}

} // namespace

void F_ArrayUnique(const BuiltinCall& c) {
  Value_MakeArray(c.result);
  UniqueBody(c, "array_unique", false);
}

void F_ArrayUniqueExt(const BuiltinCall& c) {
  Value_AssignReal(c.result, 0);
  UniqueBody(c, "array_unique_ext", true);
}

void F_ArrayShuffle(const BuiltinCall& c) {
  Padded p(c);
  Slice s{c, p.view.values};
  if (!Slice_Open(s, "array_shuffle", false, -1, 1)) return;
  Value_MakeArray(c.result);
  NewResult(c.result, s.range.count);
  for (int32_t k = 0; k < s.range.count; ++k)
    Append(c.result, s.array->items[s.range.Low() + k]);
  Random_Shuffle(c.result->arr->items, c.result->arr->length);
}

void F_ArrayShuffleExt(const BuiltinCall& c) {
  Padded p(c);
  Slice s{c, p.view.values};
  if (!Slice_Open(s, "array_shuffle_ext", true, -1, 1)) return;
  Random_Shuffle(s.array->items + s.range.Low(), s.range.count);
}
