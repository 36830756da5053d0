// Array structure, sorting, sets and element accessors. Moves inside one array move
// stored values as they are (no reference changes). A comparator sort works on its
// own counted copy of the elements, so a comparator that resizes or pops the array
// never leaves the sort on a freed block; the copy is stored back afterwards.
#include "Code/ArrayOps.h"
#include "Object/GC.h"


#include <algorithm>
#include <cstring>
#include <deque>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "Base/MergeSort.h"
#include "Code/Arguments.h"
#include "Code/Array.h"
#include "Code/ArrayRange.h"
#include "Code/Conversions.h"
#include "Code/Exception.h"
#include "Code/Method.h"
#include "Object/ObjectBase.h"
#include "Platform/MemoryManager.h"
#include "Support/ValueCompare.h"
#include "Variable/VariableAccess.h"

namespace {

using Padded = builtin_detail::PaddedArgs<5>;

// Writes into an argument's array run with the array's own owner as the current
// owner, so copy-on-write never copies the array being changed.
class OwnerScope {
public:
  explicit OwnerScope(const ValueArray* array) : m_saved(g_ArrayOwner) { g_ArrayOwner = array->owner; }
  ~OwnerScope() { g_ArrayOwner = m_saved; }
  OwnerScope(const OwnerScope&) = delete;
  OwnerScope& operator=(const OwnerScope&) = delete;

private:
  KXObjectBase* m_saved;
};

void ZeroSlots(RValue* first, int64_t count) {
  if (count > 0) std::memset(static_cast<void*>(first), 0, size_t(count) * sizeof(RValue));
}

// The new array of a producer, with room for count elements (one growth).
ValueArray* NewArrayResult(RValue* result, int64_t count) {
  Value_MakeArray(result);
  if (count > 0) Array_GrowFor(result->arr, count - 1);
  return result->arr;
}

void Append(RValue* result, const RValue& value) { Array_SetElement(result, &value, result->arr->length); }

} // namespace

bool ValueArray_Resize(ValueArray* a, int32_t n) {
  if (n < 0) n = 0;
  for (int32_t i = n; i < a->length; ++i)
    Value_AssignUndefined(&a->items[i]);
  if (n > a->capacity && !Array_GrowFor(a, int64_t(n) - 1)) return false;
  a->length = n;
  return true;
}

int32_t ValueArray_Compare(const ValueArray* a, const ValueArray* b) {
  // The same record is equal to itself; this also ends the walk of an array that
  // holds itself.
  if (a == b) return 0;
  if (!a || !b || a->length != b->length) return 1;
  for (int32_t i = 0; i < a->length; ++i) {
    const RValue* x = &a->items[i];
    const RValue* y = &b->items[i];
    int32_t d;
    if (x->Kind() == VALUE_ARRAY && y->Kind() == VALUE_ARRAY)
      d = ValueArray_Compare(x->arr, y->arr);
    else
      d = Value_Compare(x, y, g_MathEpsilon, false);
    if (d != 0) return d;
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Creation and shape

void F_ArrayCreate(const BuiltinCall& c) {
  Value_MakeArray(c.result);
  Padded p(c);
  int32_t size = c.argc > 0 ? Arg_GetInt32(p.view.values, 0) : 0;
  if (size <= 0) return;
  ValueArray* a = c.result->arr;
  if (!Array_GrowFor(a, int64_t(size) - 1)) return;
  a->length = size;
  // The block comes zero-filled, which is the number 0: only a given value is written.
  if (c.argc < 2) return;
  for (int32_t i = size - 1; i >= 0; --i)
    Array_SetElement(c.result, &p.view.values[1], i);
}

void F_ArrayCreateExt(const BuiltinCall& c) {
  Value_MakeArray(c.result);
  Padded p(c);
  int32_t size = Arg_GetInt32(p.view.values, 0);
  if (size <= 0 || !Value_IsCallable(&p.view.values[1])) return;
  RValue* func = Arg_GetCallable(p.view.values, 1, c.self, c.other);
  if (!func || !Array_GrowFor(c.result->arr, int64_t(size) - 1)) return;
  for (int32_t i = 0; i < size; ++i) {
    RValue argument{double(i)};
    RValue out = Value_MakeUndefined();
    Method_CallValue(c.self, c.other, &out, func, 1, &argument);
    Array_SetElement(c.result, &out, i);
  }
}

void F_ArrayLength(const BuiltinCall& c) {
  int32_t length = c.argc > 0 && c.args[0].Kind() == VALUE_ARRAY && c.args[0].arr ? c.args[0].arr->length : 0;
  Value_AssignReal(c.result, length);
}

void F_ArrayHeight2d(const BuiltinCall& c) {
  int32_t length =
      c.argc == 1 && c.args[0].Kind() == VALUE_ARRAY && c.args[0].arr ? c.args[0].arr->length : 0;
  Value_AssignReal(c.result, length);
}

void F_ArrayLength2d(const BuiltinCall& c) {
  Value_AssignReal(c.result, 0);
  Padded p(c);
  const RValue& a = p.view.values[0];
  if (a.Kind() != VALUE_ARRAY || !a.arr) return;
  int32_t n = Arg_GetInt32(p.view.values, 1);
  if (n < 0 || n >= a.arr->length) return;
  const RValue& row = a.arr->items[n];
  if (row.Kind() == VALUE_ARRAY && row.arr) Value_AssignReal(c.result, row.arr->length);
}

namespace {

void FirstOrLast(const BuiltinCall& c, bool last) {
  Padded p(c);
  ValueArray* a = Arg_GetArray(p.view.values, 0, false);
  if (!a || a->length == 0) return;
  Value_Assign(c.result, &a->items[last ? a->length - 1 : 0]);
}

} // namespace

void F_ArrayFirst(const BuiltinCall& c) { FirstOrLast(c, false); }
void F_ArrayLast(const BuiltinCall& c) { FirstOrLast(c, true); }

void F_ArrayPush(const BuiltinCall& c) {
  Padded p(c);
  ValueArray* a = Arg_GetArray(p.view.values, 0, true);
  if (!a) return;
  a->flags |= ARRAY_FLAG_GROW_GEOMETRIC;
  int32_t k = c.argc - 1;
  if (k <= 0) return;
  int64_t end = int64_t(a->length) + k;
  if (!Array_GrowFor(a, end - 1)) return;
  OwnerScope owner(a);
  int32_t base = a->length;
  for (int32_t j = k - 1; j >= 0; --j)
    Variable_SlotSet(&p.view.values[0], &p.view.values[1 + j], c.self, base + j);
}

void F_ArrayPop(const BuiltinCall& c) {
  Padded p(c);
  ValueArray* a = Arg_GetArray(p.view.values, 0, true);
  if (!a || a->length == 0) return;
  RValue& last = a->items[a->length - 1];
  // The element's reference moves to the result.
  Value_Release(c.result);
  std::memcpy(static_cast<void*>(c.result), &last, sizeof(RValue));
  Value_InitUndefined(&last);
  --a->length;
}

void F_ArrayShift(const BuiltinCall& c) {
  Padded p(c);
  ValueArray* a = Arg_GetArray(p.view.values, 0, true);
  if (!a || a->length == 0) return;
  Value_Release(c.result);
  std::memcpy(static_cast<void*>(c.result), &a->items[0], sizeof(RValue));
  std::memmove(static_cast<void*>(a->items), a->items + 1, size_t(a->length - 1) * sizeof(RValue));
  Value_InitUnset(&a->items[a->length - 1]);
  --a->length;
}

namespace {

// The mutable array of argument 0 of a call that needs at least minArgs arguments
// (else the text is reported); null after a report.
ValueArray* MutableArrayWithArgs(const BuiltinCall& c, int32_t minArgs, const char* text) {
  if (c.argc < minArgs) {
    Error_Report("%s", text);
    return nullptr;
  }
  return Arg_GetArray(c.args, 0, true);
}

} // namespace

void F_ArrayInsert(const BuiltinCall& c) {
  ValueArray* a = MutableArrayWithArgs(c, 3, "array_insert :: takes at least 3 arguments.");
  if (!a) return;
  int64_t index = Arg_GetInt32(c.args, 1);
  int64_t length = a->length;
  if (index < -length) index = -length;
  if (index < 0) index += length;
  int32_t k = c.argc - 2;
  // The final length: the values land at index and beyond, past the end included.
  int64_t needed = std::max(length, index) + k;
  if (!Array_GrowFor(a, needed - 1)) return;
  if (index < length) {
    std::memmove(static_cast<void*>(a->items + index + k), a->items + index,
                 size_t(length - index) * sizeof(RValue));
    ZeroSlots(a->items + index, k);
  }
  a->length = int32_t(length + k);
  OwnerScope owner(a);
  for (int32_t j = k - 1; j >= 0; --j)
    Variable_SlotSet(&c.args[0], &c.args[2 + j], c.self, int32_t(index + j));
}

void F_ArrayDelete(const BuiltinCall& c) {
  ValueArray* a = MutableArrayWithArgs(c, 3, "array_delete :: takes 3 arguments.");
  if (!a) return;
  int64_t index = Arg_GetInt32(c.args, 1);
  int64_t count = Arg_GetInt32(c.args, 2);
  int64_t n = a->length;
  if (index < -n || index >= n) {
    Error_ShowWarning("array_delete :: index is not within the array bounds.\n");
    return;
  }
  int64_t start = index >= 0 ? std::min(index, n - 1) : std::max<int64_t>(index + n, 0);
  int64_t first, size;
  if (count >= 0) {
    first = start;
    size = std::min(count, n - start);
  } else {
    size = std::min(-count, start + 1);
    first = start - size + 1;
  }
  if (size <= 0) return;
  for (int64_t i = first; i < first + size; ++i)
    Value_Release(&a->items[i]);
  std::memmove(static_cast<void*>(a->items + first), a->items + first + size,
               size_t(n - first - size) * sizeof(RValue));
  ZeroSlots(a->items + n - size, size);
  a->length = int32_t(n - size);
}

void F_ArrayResize(const BuiltinCall& c) {
  Padded p(c);
  ValueArray* a = Arg_GetArray(p.view.values, 0, true);
  if (!a) return;
  ValueArray_Resize(a, Arg_GetInt32(p.view.values, 1));
}

void F_ArrayCopy(const BuiltinCall& c) {
  // Exactly five: more is refused as well.
  ValueArray* dest = MutableArrayWithArgs(c, c.argc == 5 ? 5 : INT32_MAX, "array_copy :: takes 5 arguments");
  if (!dest) return;
  int64_t destIndex = Arg_GetInt32(c.args, 1);
  ValueArray* src = Arg_GetArray(c.args, 2, false);
  if (!src) return;
  double offset = Arg_GetReal(c.args, 3);
  double count = Arg_GetReal(c.args, 4);
  int32_t n = src->length;
  if (n == 0) return;
  // The source index is clamped into the source instead of warned about.
  if (offset >= n) offset = n - 1;
  if (offset < -n) offset = -n;
  ArrayRange range;
  Array_ResolveRange(n, offset, count, &range);
  if (range.count <= 0) return;
  if (destIndex < 0) destIndex = std::max<int64_t>(destIndex + dest->length, 0);
  if (!Array_GrowFor(dest, destIndex + range.count - 1)) return;
  // From the last element of the range to the first: with the same array and
  // overlapping ranges a later step reads what an earlier one wrote.
  for (int32_t k = range.count - 1; k >= 0; --k) {
    int32_t from = range.At(k);
    RValue value = from < src->length ? RValue(src->items[from]) : Value_MakeUndefined();
    Array_SetElement(&c.args[0], &value, int32_t(destIndex + k));
  }
}

void F_ArrayConcat(const BuiltinCall& c) {
  if (c.argc < 2) {
    Error_Report("array_concat :: needs at least 2 arguments to operate on");
    return;
  }
  int64_t total = 0;
  for (int32_t i = 0; i < c.argc; ++i) {
    ValueArray* a = Arg_GetArray(c.args, i, false);
    if (!a) return;
    total += a->length;
  }
  NewArrayResult(c.result, total);
  if (total > INT32_MAX) return;
  for (int32_t i = 0; i < c.argc; ++i) {
    ValueArray* a = c.args[i].arr;
    for (int32_t j = 0; j < a->length; ++j)
      Append(c.result, a->items[j]);
  }
}

void F_ArrayEquals(const BuiltinCall& c) {
  if (c.argc != 2) {
    Error_Report("array_equals :: takes 2 arguments");
    return;
  }
  ValueArray* a = Arg_GetArray(c.args, 0, false);
  ValueArray* b = a ? Arg_GetArray(c.args, 1, false) : nullptr;
  if (!b) return;
  Value_AssignBool(c.result, ValueArray_Compare(a, b) == 0);
}

// ---------------------------------------------------------------------------
// Sorting

namespace {

struct ArraySortContext {
  RValue callable;
  KXObjectBase* self;
  KXObjectBase* other;
};
std::deque<ArraySortContext> g_sortContexts;

int32_t ArraySort_Ascending(const RValue* a, const RValue* b) {
  return Value_Compare(a, b, g_MathEpsilon, false);
}
int32_t ArraySort_Descending(const RValue* a, const RValue* b) { return -ArraySort_Ascending(a, b); }
int32_t ArraySort_Custom(const RValue* a, const RValue* b) {
  const ArraySortContext& context = g_sortContexts.back();
  RValue first(*a), second(*b);
  RValue* argv[2] = {&first, &second};
  RValue out = Value_MakeUndefined();
  Method_Call(context.self, context.other, &out, 2, &context.callable, argv);
  return Value_GetInt32(&out);
}

// Sorts the block through Base's merge sort of positions, so it stays in range and
// ends whatever the comparison answers (no strict weak order is promised by either
// Value_Compare or a script's comparator). Values move only once the order is
// known: a comparison that throws leaves the block as it was.
void MergeSort(RValue* items, int32_t n, int32_t (*compare)(const RValue*, const RValue*)) {
  if (n < 2) return;
  std::vector<int32_t> order(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i)
    order[size_t(i)] = i;
  ::MergeSort(order.data(), order.size(),
              [&](int32_t a, int32_t b) { return compare(&items[a], &items[b]) < 0; });
  std::vector<unsigned char> scratch(size_t(n) * sizeof(RValue));
  RValue* sorted = reinterpret_cast<RValue*>(scratch.data());
  for (int32_t i = 0; i < n; ++i)
    std::memcpy(static_cast<void*>(&sorted[i]), &items[order[size_t(i)]], sizeof(RValue));
  std::memcpy(static_cast<void*>(items), sorted, size_t(n) * sizeof(RValue));
}

class SortContextScope {
public:
  SortContextScope(const RValue& callable, KXObjectBase* self, KXObjectBase* other) {
    g_sortContexts.push_back({callable, self, other});
  }
  ~SortContextScope() { g_sortContexts.pop_back(); }
  SortContextScope(const SortContextScope&) = delete;
  SortContextScope& operator=(const SortContextScope&) = delete;
};

// A comparator sort: the comparator may change the array (push, pop, resize, sort
// it again), so the sort runs on a counted copy of the elements, which is then
// written back over the array's first elements.
void SortWithComparator(const BuiltinCall& c, RValue* arrayValue, const RValue& callable) {
  ValueArray* a = arrayValue->arr;
  int32_t n = a->length;
  std::vector<RValue> copy(a->items, a->items + n);
  {
    SortContextScope context(callable, c.self, c.other);
    MergeSort(copy.data(), n, ArraySort_Custom);
  }
  for (int32_t i = 0; i < n; ++i)
    Array_SetElement(arrayValue, &copy[size_t(i)], i);
}

} // namespace

int32_t ArraySort_Depth() { return int32_t(g_sortContexts.size()); }

void F_ArraySort(const BuiltinCall& c) {
  Padded p(c);
  ValueArray* a = Arg_GetArray(p.view.values, 0, true);
  if (!a) return;
  const RValue& order = p.view.values[1];
  if (order.Kind() == VALUE_BOOL) {
    MergeSort(a->items, a->length,
              Arg_GetBool(p.view.values, 1) ? ArraySort_Ascending : ArraySort_Descending);
    return;
  }
  RValue* callable = Arg_GetCallable(p.view.values, 1, c.self, c.other);
  if (!callable) return;
  SortWithComparator(c, &p.view.values[0], *callable);
}

// ---------------------------------------------------------------------------
// Sets

void F_ArrayUnion(const BuiltinCall& c) {
  if (c.argc < 2) {
    Error_Report("array_union :: needs at least 2 arguments to operate on");
    return;
  }
  std::unordered_set<int64_t> keys;
  std::vector<RValue> kept;
  for (int32_t i = 0; i < c.argc; ++i) {
    ValueArray* a = Arg_GetArray(c.args, i, false);
    if (!a) return;
    for (int32_t j = 0; j < a->length; ++j)
      if (keys.insert(Value_GetHash(&a->items[j])).second) kept.push_back(a->items[j]);
  }
  NewArrayResult(c.result, int64_t(kept.size()));
  // From the last to the first: the result grows once.
  for (size_t i = kept.size(); i-- > 0;)
    Array_SetElement(c.result, &kept[i], int32_t(i));
}

void F_ArrayIntersection(const BuiltinCall& c) {
  if (c.argc < 2) {
    Error_Report("array_intersection :: needs at least 2 arguments to operate on");
    return;
  }
  int32_t smallest = INT32_MAX;
  for (int32_t i = 0; i < c.argc; ++i) {
    ValueArray* a = Arg_GetArray(c.args, i, false);
    if (!a) return;
    smallest = std::min(smallest, a->length);
  }
  // A key reaches argc - 1 only when every array after the first holds it.
  std::unordered_map<int64_t, int32_t> counters;
  for (int32_t i = 1; i < c.argc; ++i) {
    ValueArray* a = c.args[i].arr;
    for (int32_t j = 0; j < a->length; ++j) {
      int32_t& counter = counters[Value_GetHash(&a->items[j])];
      if (i == 1 || counter == i - 1) counter = i;
    }
  }
  NewArrayResult(c.result, smallest);
  ValueArray* first = c.args[0].arr;
  for (int32_t j = 0; j < first->length; ++j) {
    auto found = counters.find(Value_GetHash(&first->items[j]));
    if (found == counters.end() || found->second != c.argc - 1) continue;
    found->second = -1;
    Append(c.result, first->items[j]);
  }
}

// ---------------------------------------------------------------------------
// Element accessors

namespace {

// The texts of one accessor.
struct AccessorTexts {
  const char* notArray;
  const char* takes;
  const char* index;
  const char* firstEntry; // two-dimensional forms
};

constexpr AccessorTexts kGetTexts = {"array_get :: argument 0 is not an array %d(%08x)",
                                     "array_get :: takes 2 arguments",
                                     "array_get :: Index [%d] out of range [%d]", nullptr};
constexpr AccessorTexts kSetTexts[3] = {
    {"array_set :: argument 0 is not an array", "array_set :: takes 3 arguments",
     "array_set :: variable Index [%d] out of range [%d]", nullptr},
    {"array_set_pre :: argument 0 is not an array", "array_set_pre :: takes 3 arguments",
     "array_set_pre :: variable Index [%d] out of range [%d]", nullptr},
    {"array_set_post :: argument 0 is not an array", "array_set_post :: takes 3 arguments",
     "array_set_post :: variable Index [%d] out of range [%d]", nullptr},
};
constexpr AccessorTexts kGet2DTexts = {"array_get_2D :: argument 0 is not an array",
                                       "array_get_2D :: takes 3 arguments",
                                       "array_get_2d :: variable Index [%d] out of range [%d]",
                                       "array_get_2D :: first referenced entry is not an array"};
constexpr AccessorTexts kSet2DTexts[3] = {
    {"array_set_2d :: argument 0 is not an array", "array_set_2d :: takes 4 arguments",
     "array_set_2d :: variable Index [%d] out of range [%d]",
     "array_set_2D :: first referenced entry is not an array"},
    {"array_set_2d_pre :: argument 0 is not an array", "array_set_2d_pre :: takes 4 arguments",
     "array_set_2d_pre :: variable Index [%d] out of range [%d]",
     "array_set_2D_pre :: first referenced entry is not an array"},
    {"array_set_2d_post :: argument 0 is not an array", "array_set_2d_post :: takes 4 arguments",
     "array_set_2d_post :: variable Index [%d] out of range [%d]",
     "array_set_2D_post :: first referenced entry is not an array"},
};

enum class SetForm { Plain = 0, Pre = 1, Post = 2 };

// The slot argument 0 stands for. A pointer value is an element reference only when
// native code passes it (trusted) or it carries the current reference marker, which
// then advances; any other pointer stays itself and fails the array checks, since
// pointer values reach scripts from many places and must never be followed.
RValue* ResolveSlot(RValue* arg, bool trusted) {
  if (arg->Kind() != VALUE_PTR || !arg->ptr) return arg;
  if (!trusted) {
    if (arg->flags != g_ArrayRefStamp) return arg;
    g_ArrayRefStamp += 16;
  }
  return static_cast<RValue*>(arg->ptr);
}

// Checks the resolved slot holds an array; false after the report.
bool CheckArray(const RValue* slot, const AccessorTexts& texts, bool kindInText) {
  if (slot->Kind() != VALUE_ARRAY) {
    if (kindInText)
      Error_Report(texts.notArray, int32_t(slot->Kind()), slot->Kind());
    else
      Error_Report("%s", texts.notArray);
    return false;
  }
  if (!slot->arr) {
    Error_Report("%s", texts.takes);
    return false;
  }
  return true;
}

// result = a copy of element index of the slot's array (or, by reference, an element
// reference); false after the index report.
bool ReadElement(RValue* result, RValue* slot, KXObjectBase* self, int32_t index, bool reference,
                 const AccessorTexts& texts, bool clearSign) {
  g_IndexError = false;
  if (Variable_SlotGet(result, slot, self, index, reference, false) && !g_IndexError) return true;
  Error_Report(texts.index, clearSign ? (g_IndexErrorIndex & 0x7FFFFFFF) : g_IndexErrorIndex,
               g_IndexErrorLength);
  return false;
}

void GetBody(const BuiltinCall& c, bool allowReference) {
  Padded p(c);
  RValue* slot = ResolveSlot(&p.view.values[0], false);
  if (!CheckArray(slot, kGetTexts, true)) return;
  int32_t index = Arg_GetInt32(p.view.values, 1);
  bool reference = allowReference && c.argc > 2 && Value_GetBool(&p.view.values[2]);
  ReadElement(c.result, slot, c.self, index, reference, kGetTexts, true);
}

// Stores value at index of the slot's array under the array's own owner; false after
// the index report.
bool WriteElement(RValue* slot, int32_t index, const RValue* value, KXObjectBase* self,
                  const AccessorTexts& texts) {
  OwnerScope owner(slot->arr);
  g_IndexError = false;
  Variable_SlotSet(slot, value, self, index);
  if (!g_IndexError) return true;
  Error_Report(texts.index, g_IndexErrorIndex, g_IndexErrorLength);
  return false;
}

void SetBody(const BuiltinCall& c, SetForm form, bool trusted) {
  const AccessorTexts& texts = kSetTexts[int(form)];
  Padded p(c);
  RValue* slot = ResolveSlot(&p.view.values[0], trusted);
  if (!CheckArray(slot, texts, false)) return;
  int32_t index = Arg_GetInt32(p.view.values, 1);
  const RValue* value = &p.view.values[2];
  if (form == SetForm::Post && !ReadElement(c.result, slot, c.self, index, false, texts, false)) return;
  // The value is copied first: it may be an element of the array the write grows.
  RValue stored(*value);
  if (!WriteElement(slot, index, &stored, c.self, texts)) return;
  if (form == SetForm::Pre) Value_Assign(c.result, &stored);
}

// Row i of the slot's array: a copy for reads; for writes the row's own slot (the
// outer array grown to hold it, a new row made as an empty array). Null after a report.
RValue* Row(RValue* slot, int32_t i, KXObjectBase* self, const AccessorTexts& texts, bool write,
            RValue* copy) {
  ValueArray* outer = slot->arr;
  if (!write) {
    if (!ReadElement(copy, slot, self, i, false, texts, false)) return nullptr;
    if (copy->Kind() != VALUE_ARRAY || !copy->arr) {
      Error_Report("%s", texts.firstEntry);
      return nullptr;
    }
    return copy;
  }
  if (i >= 0 && i < outer->length && outer->items[i].Kind() != VALUE_ARRAY) {
    Error_Report("%s", texts.firstEntry);
    return nullptr;
  }
  OwnerScope owner(outer);
  g_IndexError = false;
  RValue reference;
  if (!Variable_SlotGet(&reference, slot, self, i, true, true) || g_IndexError ||
      reference.Kind() != VALUE_PTR) {
    Error_Report(texts.index, g_IndexErrorIndex, g_IndexErrorLength);
    return nullptr;
  }
  return static_cast<RValue*>(reference.ptr);
}

// The checks both two-dimensional forms start with: the exact argument count, the
// array (or element reference) of argument 0 and the two indices. Null after a report.
RValue* Open2D(const BuiltinCall& c, int32_t argc, const AccessorTexts& texts, int32_t* i, int32_t* j) {
  if (c.argc != argc) {
    Error_Report("%s", texts.takes);
    return nullptr;
  }
  RValue* slot = ResolveSlot(&c.args[0], false);
  if (!CheckArray(slot, texts, false)) return nullptr;
  *i = Arg_GetInt32(c.args, 1);
  *j = Arg_GetInt32(c.args, 2);
  return slot;
}

void Get2DBody(const BuiltinCall& c) {
  const AccessorTexts& texts = kGet2DTexts;
  int32_t i, j;
  RValue* slot = Open2D(c, 3, texts, &i, &j);
  if (!slot) return;
  RValue row;
  if (!Row(slot, i, c.self, texts, false, &row)) return;
  ReadElement(c.result, &row, c.self, j, false, texts, false);
}

void Set2DBody(const BuiltinCall& c, SetForm form) {
  const AccessorTexts& texts = kSet2DTexts[int(form)];
  int32_t i, j;
  RValue* slot = Open2D(c, 4, texts, &i, &j);
  if (!slot) return;
  RValue stored(c.args[3]);
  RValue* row = Row(slot, i, c.self, texts, true, nullptr);
  if (!row) return;
  if (j < 0) {
    Error_Report(texts.index, j, row->arr->length);
    return;
  }
  if (form == SetForm::Post && !ReadElement(c.result, row, c.self, j, false, texts, false)) return;
  Array_SetElement(row, &stored, j);
  if (form == SetForm::Pre) Value_Assign(c.result, &stored);
}

} // namespace

void F_ArrayGetInternal(const BuiltinCall& c) { GetBody(c, true); }
void F_ArrayGet(const BuiltinCall& c) { GetBody(c, false); }
void F_ArraySet(const BuiltinCall& c) { SetBody(c, SetForm::Plain, false); }
void F_ArraySetPre(const BuiltinCall& c) { SetBody(c, SetForm::Pre, false); }
void F_ArraySetPost(const BuiltinCall& c) { SetBody(c, SetForm::Post, false); }
void F_ArrayGet2D(const BuiltinCall& c) { Get2DBody(c); }
void F_ArraySet2D(const BuiltinCall& c) { Set2DBody(c, SetForm::Plain); }
void F_ArraySet2DPre(const BuiltinCall& c) { Set2DBody(c, SetForm::Pre); }
void F_ArraySet2DPost(const BuiltinCall& c) { Set2DBody(c, SetForm::Post); }

void Array_Get(RValue* result, const RValue* arrayValue, int32_t index) {
  if (arrayValue->Kind() != VALUE_ARRAY || !arrayValue->arr) {
    Value_AssignUndefined(result);
    return;
  }
  RValue slot(*arrayValue);
  ReadElement(result, &slot, nullptr, index, false, kGetTexts, true);
}

void Array_Set(RValue* arrayValue, int32_t index, const RValue* value) {
  RValue args[3] = {RValue(), RValue(double(index)), RValue(*value)};
  // The array value itself, not a copy: an array made or copied for writing must
  // land in the caller's slot.
  Value_InitUndefined(&args[0]);
  args[0].kind = VALUE_PTR;
  args[0].ptr = arrayValue->Kind() == VALUE_PTR ? arrayValue->ptr : arrayValue;
  RValue result;
  BuiltinCall call{&result, nullptr, nullptr, 3, args};
  SetBody(call, SetForm::Plain, true);
}

// The object table is searched for the address itself: nothing is read through an
// address before it is known to be a live object.
void F_ArraySetOwner(const BuiltinCall& c) {
  Padded p(c);
  int64_t address = Arg_GetInt64(p.view.values, 0);
  KXObjectBase* owner = nullptr;
  for (int32_t i = 0; address && i < g_ObjectTable.capacity && !owner; ++i)
    if (reinterpret_cast<int64_t>(g_ObjectTable.entries[i]) == address && !GC_AwaitsFree(g_ObjectTable.entries[i]))
      owner = g_ObjectTable.entries[i];
  g_ArrayOwner = owner;
}
