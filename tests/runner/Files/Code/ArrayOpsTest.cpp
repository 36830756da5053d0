// The array structure built-ins by name: creation, insertion and deletion from either
// end, copies onto themselves, resizing over vacated slots, sizes near 2^31, sorting
// (orders, comparators that sort other arrays or change the array being sorted, and
// comparators with no consistent order), deep equality, the set operations, the
// element accessors with their texts and element references, and the owner setter.
#include "Code/ArrayOps.h"

#include <cmath>
#include <string>
#include <vector>

#include "Code/Conversions.h"
#include "Code/Method.h"
#include "Object/ObjectBase.h"
#include "Variable/VariableAccess.h"
#include "support/ArrayBuiltinFixture.h"

namespace {

using namespace testvalues;

int32_t g_compareCalls = 0;
RValue g_other;  // an array a comparator sorts
RValue g_sorted; // the array under sort, for comparators that change it

void ByDifference(RValue* result, KXObjectBase*, KXObjectBase*, int32_t, RValue* args) {
  ++g_compareCalls;
  Value_AssignReal(result, args[0].real - args[1].real);
}
void SortsAnother(RValue* result, KXObjectBase* self, KXObjectBase* other, int32_t argc, RValue* args) {
  if (g_compareCalls++ == 0) CallBuiltin("array_sort", {g_other, RValue(false)});
  ByDifference(result, self, other, argc, args);
}
void Resizes(RValue* result, KXObjectBase* self, KXObjectBase* other, int32_t argc, RValue* args) {
  // Empty the array, then make it far larger: the old items block is gone.
  CallBuiltin("array_resize", {g_sorted, RValue(0)});
  CallBuiltin("array_resize", {g_sorted, RValue(64)});
  ByDifference(result, self, other, argc, args);
}
// No order at all: alternating answers.
void Random(RValue* result, KXObjectBase*, KXObjectBase*, int32_t, RValue*) {
  Value_AssignReal(result, (g_compareCalls++ % 3) - 1);
}

class ArrayShape : public ArrayBuiltinFixture {
protected:
  void SetUp() override {
    ArrayBuiltinFixture::SetUp();
    g_compareCalls = 0;
  }
  void TearDown() override {
    g_other = RValue();
    g_sorted = RValue();
    ArrayBuiltinFixture::TearDown();
  }
};

} // namespace

TEST_F(ArrayShape, CreateAndLengths) {
  EXPECT_EQ(Numbers(CallBuiltin("array_create", {RValue(3)})), (std::vector<double>{0, 0, 0}));
  EXPECT_EQ(CallBuiltin("array_create", {RValue(0)}).arr->length, 0);
  EXPECT_EQ(CallBuiltin("array_create", {RValue(-1)}).arr->length, 0);
  RValue xs = CallBuiltin("array_create", {RValue(2), RValue("x")});
  ASSERT_EQ(xs.arr->length, 2);
  EXPECT_STREQ(Value_CStringOrNull(&xs.arr->items[1]), "x");
  RValue nested = Arr({Nums({1, 2}), RValue(3)});
  EXPECT_EQ(CallBuiltin("array_length", {RValue(5)}).real, 0);
  EXPECT_EQ(CallBuiltin("array_length_1d", {nested}).real, 2);
  EXPECT_EQ(CallBuiltin("array_length_2d", {nested, RValue(0)}).real, 2);
  EXPECT_EQ(CallBuiltin("array_length_2d", {nested, RValue(1)}).real, 0);
  EXPECT_EQ(CallBuiltin("array_height_2d", {nested}).real, 2);
  EXPECT_EQ(CallBuiltin("array_height_2d", {nested, RValue(1)}).real, 0);
  EXPECT_EQ(CallBuiltin("array_first", {Nums({7, 8})}).real, 7);
  EXPECT_EQ(CallBuiltin("array_last", {Nums({7, 8})}).real, 8);
  EXPECT_TRUE(CallBuiltin("array_last", {Nums({})}).IsUndefined());
}

TEST_F(ArrayShape, PushPopShiftInsertDelete) {
  RValue a = Nums({1});
  CallBuiltin("array_push", {a, RValue(2), RValue(3)});
  EXPECT_EQ(Numbers(a), (std::vector<double>{1, 2, 3}));
  EXPECT_TRUE(a.arr->flags & ARRAY_FLAG_GROW_GEOMETRIC);
  EXPECT_EQ(CallBuiltin("array_pop", {a}).real, 3);
  EXPECT_EQ(CallBuiltin("array_shift", {a}).real, 1);
  EXPECT_EQ(Numbers(a), (std::vector<double>{2}));
  EXPECT_TRUE(CallBuiltin("array_pop", {Nums({})}).IsUndefined());

  struct Insert {
    std::initializer_list<double> start;
    double index;
    std::vector<double> expected;
  };
  const Insert inserts[] = {
      {{1, 2, 3}, -1, {1, 2, 9, 3}}, {{1, 2, 3}, -10, {9, 1, 2, 3}}, {{1}, 3, {1, 0, 0, 9}}};
  for (const Insert& c : inserts) {
    RValue v = Nums(c.start);
    CallBuiltin("array_insert", {v, RValue(c.index), RValue(9)});
    EXPECT_EQ(Numbers(v), c.expected) << c.index;
  }
  EXPECT_EQ(CallBuiltinError("array_insert", {a, RValue(0)}), "array_insert :: takes at least 3 arguments.");

  struct Delete {
    std::initializer_list<double> start;
    double index, count;
    std::vector<double> expected;
  };
  const Delete deletes[] = {
      {{1, 2, 3, 4}, 2, -2, {1, 4}}, {{1, 2, 3}, 1, 10, {1}}, {{1, 2, 3}, -1, 1, {1, 2}}};
  for (const Delete& c : deletes) {
    RValue v = Nums(c.start);
    CallBuiltin("array_delete", {v, RValue(c.index), RValue(c.count)});
    EXPECT_EQ(Numbers(v), c.expected) << c.index;
  }
  EXPECT_EQ(WarningOf("array_delete", {Nums({}), RValue(0), RValue(1)}),
            "array_delete :: index is not within the array bounds.\n");
}

TEST_F(ArrayShape, CopyAndResize) {
  RValue d = Nums({});
  CallBuiltin("array_copy", {d, RValue(0), Nums({1, 2, 3}), RValue(0), RValue(3)});
  EXPECT_EQ(Numbers(d), (std::vector<double>{1, 2, 3}));
  RValue d2 = Nums({7, 8});
  CallBuiltin("array_copy", {d2, RValue(5), Nums({1, 2}), RValue(0), RValue(1)});
  EXPECT_EQ(Numbers(d2), (std::vector<double>{7, 8, 0, 0, 0, 1}));
  RValue a = Nums({1, 2, 3, 4});
  CallBuiltin("array_copy", {a, RValue(0), a, RValue(1), RValue(3)});
  EXPECT_EQ(Numbers(a), (std::vector<double>{4, 4, 4, 4}));
  EXPECT_EQ(CallBuiltinError("array_copy", {a, RValue(0), a}), "array_copy :: takes 5 arguments");

  RValue r = Nums({1, 2});
  CallBuiltin("array_resize", {r, RValue(0)});
  CallBuiltin("array_resize", {r, RValue(2)});
  ASSERT_EQ(r.arr->length, 2);
  EXPECT_TRUE(r.arr->items[0].IsUndefined());
  EXPECT_TRUE(r.arr->items[1].IsUndefined());
}

// Lengths that would pass 2^31 - 1 are refused as a failed allocation before anything
// is sized or written, and the array is left as it was.
TEST_F(ArrayShape, SizesNearTwoToThe31AreRefused) {
  const std::string failed = "Memory allocation failed: Attempting to allocate";
  RValue a = Nums({1, 2, 3});
  int32_t capacity = a.arr->capacity;
  EXPECT_NE(CallBuiltinError("array_insert", {a, RValue(2147483647.0), RValue(9)}).find(failed),
            std::string::npos);
  EXPECT_NE(CallBuiltinError("array_insert", {a, RValue(2147483646.0), RValue(8), RValue(9)}).find(failed),
            std::string::npos);
  EXPECT_NE(CallBuiltinError("array_copy", {a, RValue(2147483647.0), a, RValue(0), RValue(2)}).find(failed),
            std::string::npos);
  EXPECT_NE(CallBuiltinError("array_set", {a, RValue(2147483647.0), RValue(1)}).find(failed),
            std::string::npos);
  EXPECT_EQ(Numbers(a), (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(a.arr->capacity, capacity);
}

TEST_F(ArrayShape, SortOrdersAndComparators) {
  RValue a = Nums({3, 1, 2});
  CallBuiltin("array_sort", {a, RValue(true)});
  EXPECT_EQ(Numbers(a), (std::vector<double>{1, 2, 3}));
  CallBuiltin("array_sort", {a, RValue(false)});
  EXPECT_EQ(Numbers(a), (std::vector<double>{3, 2, 1}));

  // A real is a function index, not an order.
  int32_t probe = -1;
  ASSERT_TRUE(Function_Find("array_length", &probe));
  RValue b = Nums({3, 1, 2});
  CallBuiltin("array_sort", {b, RValue(double(probe))});
  EXPECT_EQ(Numbers(b).size(), 3u);

  g_other = Nums({1, 3, 2});
  RValue c = Nums({5, 4, 6});
  CallBuiltin("array_sort", {c, Fn(SortsAnother)});
  EXPECT_EQ(Numbers(c), (std::vector<double>{4, 5, 6}));
  EXPECT_EQ(Numbers(g_other), (std::vector<double>{3, 2, 1}));
  EXPECT_EQ(ArraySort_Depth(), 0);
}

// The comparator empties and regrows the array under sort on every call: the sort
// works on its own copy and stores the sorted elements back.
TEST_F(ArrayShape, ComparatorChangingTheArrayUnderSort) {
  g_sorted = Nums({9, 3, 7, 1, 5, 8, 2});
  CallBuiltin("array_sort", {g_sorted, Fn(Resizes)});
  std::vector<double> got = Numbers(g_sorted);
  ASSERT_GE(got.size(), 7u);
  EXPECT_EQ(std::vector<double>(got.begin(), got.begin() + 7), (std::vector<double>{1, 2, 3, 5, 7, 8, 9}));
}

// Answers with no order still end the sort with every element present once.
TEST_F(ArrayShape, InconsistentComparatorStaysInRange) {
  std::vector<RValue> many;
  for (int i = 0; i < 200; ++i)
    many.emplace_back(double(i % 17));
  RValue a = Arr(many);
  CallBuiltin("array_sort", {a, Fn(Random)});
  std::vector<double> got = Numbers(a);
  std::sort(got.begin(), got.end());
  std::vector<double> expected = Numbers(Arr(many));
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(got, expected);
  // Kinds Value_Compare cannot order (undefined against numbers, NaN) sort in range too.
  RValue mixed = Arr({RValue(2), Undefined(), RValue(NAN), RValue(1), Undefined()});
  CallBuiltin("array_sort", {mixed, RValue(true)});
  EXPECT_EQ(mixed.arr->length, 5);
}

TEST_F(ArrayShape, EqualsAndSets) {
  EXPECT_TRUE(
      CallBuiltin("array_equals", {Arr({RValue(1), Nums({2, 3})}), Arr({RValue(1), Nums({2, 3})})}).real);
  EXPECT_FALSE(CallBuiltin("array_equals", {Nums({1}), Nums({1, 2})}).real);
  EXPECT_EQ(CallBuiltinError("array_equals", {Nums({1})}), "array_equals :: takes 2 arguments");
  EXPECT_EQ(Numbers(CallBuiltin("array_union", {Nums({1, 2}), Nums({2, 3}), Nums({3, 1})})),
            (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(Numbers(CallBuiltin("array_intersection", {Nums({1, 2, 2, 3}), Nums({2, 3, 4}), Nums({3, 2})})),
            (std::vector<double>{2, 3}));
  EXPECT_EQ(Numbers(CallBuiltin("array_concat", {Nums({1}), Nums({}), Nums({2, 3})})),
            (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(CallBuiltinError("array_union", {Nums({1})}),
            "array_union :: needs at least 2 arguments to operate on");
  EXPECT_EQ(CallBuiltinError("array_intersection", {Nums({1})}),
            "array_intersection :: needs at least 2 arguments to operate on");
  EXPECT_EQ(CallBuiltinError("array_concat", {Nums({1})}),
            "array_concat :: needs at least 2 arguments to operate on");
}

TEST_F(ArrayShape, AccessorsAndTheirTexts) {
  RValue a = Nums({1, 2});
  EXPECT_EQ(CallBuiltin("array_get", {a, RValue(1)}).real, 2);
  EXPECT_EQ(CallBuiltinError("array_get", {a, RValue(-1)}),
            "array_get :: Index [2147483647] out of range [2]");
  EXPECT_EQ(CallBuiltinError("array_get", {RValue(5), RValue(0)}),
            "array_get :: argument 0 is not an array 0(00000000)");
  CallBuiltin("array_set", {a, RValue(2), RValue(3)});
  EXPECT_EQ(Numbers(a), (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(CallBuiltinError("array_set", {a, RValue(-1), RValue(0)}),
            "array_set :: variable Index [-1] out of range [3]");
  EXPECT_EQ(CallBuiltin("array_set_pre", {a, RValue(0), RValue(7)}).real, 7);
  EXPECT_EQ(CallBuiltin("array_set_post", {a, RValue(0), RValue(8)}).real, 7);
  EXPECT_EQ(Numbers(a), (std::vector<double>{8, 2, 3}));

  RValue grid = Arr({Nums({1, 2}), RValue(5)});
  EXPECT_EQ(CallBuiltin("@@array_get_2D@@", {grid, RValue(0), RValue(1)}).real, 2);
  EXPECT_EQ(CallBuiltinError("@@array_get_2D@@", {grid, RValue(1), RValue(0)}),
            "array_get_2D :: first referenced entry is not an array");
  EXPECT_EQ(CallBuiltinError("@@array_get_2D@@", {grid, RValue(0)}), "array_get_2D :: takes 3 arguments");
  CallBuiltin("array_set_2D", {grid, RValue(0), RValue(3), RValue(9)});
  EXPECT_EQ(Numbers(grid.arr->items[0]), (std::vector<double>{1, 2, 0, 9}));
  CallBuiltin("array_set_2D", {grid, RValue(2), RValue(0), RValue(4)});
  EXPECT_EQ(Numbers(grid.arr->items[2]), (std::vector<double>{4}));
  EXPECT_EQ(CallBuiltin("array_set_2D_post", {grid, RValue(0), RValue(0), RValue(6)}).real, 1);
  EXPECT_EQ(CallBuiltinError("array_set_2D", {grid, RValue(1), RValue(0), RValue(0)}),
            "array_set_2D :: first referenced entry is not an array");
  EXPECT_EQ(CallBuiltinError("array_set_2D_pre", {grid, RValue(0), RValue(-1), RValue(0)}),
            "array_set_2d_pre :: variable Index [-1] out of range [4]");
}

// Element references: the accessors follow a pointer argument only when it carries the
// current reference marker, once; any other pointer is not an array.
TEST_F(ArrayShape, ElementReferencesNeedTheMarker) {
  RValue grid = Arr({Nums({1, 2})});
  RValue reference = CallBuiltin("@@array_get@@", {grid, RValue(0), RValue(true)});
  ASSERT_EQ(reference.Kind(), VALUE_PTR);
  CallBuiltin("array_set", {reference, RValue(1), RValue(5)});
  EXPECT_EQ(Numbers(grid.arr->items[0]), (std::vector<double>{1, 5}));
  // Used once: the marker has moved on.
  EXPECT_EQ(CallBuiltinError("array_set", {reference, RValue(1), RValue(6)}),
            "array_set :: argument 0 is not an array");

  RValue forged;
  forged.kind = VALUE_PTR;
  forged.flags = 0;
  forged.ptr = &grid;
  EXPECT_EQ(CallBuiltinError("array_get", {forged, RValue(0)}),
            "array_get :: argument 0 is not an array 3(00000003)");

  // Native code's fast paths take their own references as they are.
  RValue slot = Nums({1});
  RValue pointer;
  pointer.kind = VALUE_PTR;
  pointer.ptr = &slot;
  RValue seven{7.0};
  Array_Set(&pointer, 2, &seven);
  EXPECT_EQ(Numbers(slot), (std::vector<double>{1, 0, 7}));
  RValue out;
  Array_Get(&out, &slot, 2);
  EXPECT_EQ(out.real, 7);
  Array_Get(&out, &seven, 0);
  EXPECT_TRUE(out.IsUndefined());
}

TEST_F(ArrayShape, OwnerSetterTakesOnlyKnownObjects) {
  KXObjectBase* live = Struct_Create();
  CallBuiltin("@@array_set_owner@@", {RValue(int64_t(reinterpret_cast<intptr_t>(live)))});
  EXPECT_EQ(g_ArrayOwner, live);
  int64_t stray = int64_t(reinterpret_cast<intptr_t>(&g_consoleText));
  CallBuiltin("@@array_set_owner@@", {RValue(stray)});
  EXPECT_EQ(g_ArrayOwner, nullptr);
  CallBuiltin("@@array_set_owner@@", {RValue(int64_t(reinterpret_cast<intptr_t>(live)))});
  CallBuiltin("@@array_set_owner@@", {RValue(int64_t(0))});
  EXPECT_EQ(g_ArrayOwner, nullptr);
}
