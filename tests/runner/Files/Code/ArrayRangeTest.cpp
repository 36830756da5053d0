// The slice built-ins called by name: the offset and length rule and its warning, the
// callback convention (element copy and index, stopping at the deciding call), the
// in-place twins, hash-key identity of array_unique, array_reduce's texts, the
// shuffle, and a callback that shrinks the array it walks.
#include "Code/ArrayRange.h"

#include <cmath>
#include <utility>
#include <vector>

#include "Code/Conversions.h"
#include "Code/Method.h"
#include "support/ArrayBuiltinFixture.h"

namespace {

using namespace testvalues;

// What the callbacks saw: (element or NaN, index), in call order.
std::vector<std::pair<double, int32_t>> g_visits;
// The array a callback changes (an extra holder of the array under test).
RValue g_walked;

void Note(int32_t argc, const RValue* args) {
  double element = argc > 0 && args[0].IsNumberKind() ? args[0].real : NAN;
  int32_t index = argc > 1 ? int32_t(Value_GetReal(&args[argc - 1])) : -1;
  g_visits.emplace_back(element, index);
}

void Never(RValue* result, KXObjectBase*, KXObjectBase*, int32_t argc, RValue* args) {
  Note(argc, args);
  Value_AssignBool(result, false);
}
void IsEven(RValue* result, KXObjectBase*, KXObjectBase*, int32_t argc, RValue* args) {
  Note(argc, args);
  Value_AssignBool(result, args[0].IsNumberKind() && std::fmod(args[0].real, 2) == 0);
}
void Double(RValue* result, KXObjectBase*, KXObjectBase*, int32_t, RValue* args) {
  Value_AssignReal(result, args[0].real * 2);
}
void Sum(RValue* result, KXObjectBase*, KXObjectBase*, int32_t argc, RValue* args) {
  Note(argc, args);
  Value_AssignReal(result, args[0].real + args[1].real);
}
// Deletes the last two elements of the walked array on its first call (their slots
// keep the number 0 past the new length).
void Shrink(RValue* result, KXObjectBase*, KXObjectBase*, int32_t argc, RValue* args) {
  Note(argc, args);
  if (g_visits.size() == 1) CallBuiltin("array_delete", {g_walked, RValue(2), RValue(2)});
  Value_AssignBool(result, true);
}

class ArraySlices : public ArrayBuiltinFixture {
protected:
  void SetUp() override {
    ArrayBuiltinFixture::SetUp();
    g_visits.clear();
  }
  void TearDown() override {
    g_walked = RValue();
    ArrayBuiltinFixture::TearDown();
  }
  static std::vector<int32_t> Indices() {
    std::vector<int32_t> out;
    for (auto& v : g_visits)
      out.push_back(v.second);
    return out;
  }
};

} // namespace

TEST(ArrayResolveRange, OffsetsAndLengths) {
  struct Case {
    int32_t n;
    double offset, length;
    bool ok;
    int32_t start, step, count;
  };
  const Case cases[] = {
      {3, 0, 3, true, 0, 1, 3},     {3, -1, 3, true, 2, 1, 1},  {3, 2, -3, true, 2, -1, 3},
      {3, 1, 10, true, 1, 1, 2},    {3, 3, 1, false, 0, 1, 0},  {3, -4, 1, false, 0, 1, 0},
      {3, -3, 2, true, 0, 1, 2},    {3, NAN, 2, true, 0, 1, 2}, {0, 0, 5, true, 0, 1, 0},
      {3, 1.9, 1.9, true, 1, 1, 1}, {3, 0, NAN, true, 0, 1, 0}, {4, 3, -4, true, 3, -1, 4},
  };
  for (const Case& c : cases) {
    ArrayRange r;
    EXPECT_EQ(Array_ResolveRange(c.n, c.offset, c.length, &r), c.ok) << c.n << " " << c.offset;
    if (!c.ok) continue;
    EXPECT_EQ(r.start, c.start) << c.offset << " " << c.length;
    EXPECT_EQ(r.step, c.step) << c.offset << " " << c.length;
    EXPECT_EQ(r.count, c.count) << c.offset << " " << c.length;
  }
}

TEST_F(ArraySlices, FindIndexVisitsTheSliceAndWarnsOutside) {
  RValue never = Fn(Never);
  EXPECT_EQ(CallBuiltin("array_find_index", {Nums({5, 6, 7}), never, RValue(-1)}).real, -1);
  EXPECT_EQ(Indices(), (std::vector<int32_t>{2}));
  g_visits.clear();
  CallBuiltin("array_find_index", {Nums({5, 6, 7}), never, RValue(2), RValue(-3)});
  EXPECT_EQ(Indices(), (std::vector<int32_t>{2, 1, 0}));
  EXPECT_EQ(g_visits[0].first, 7); // the element itself, then its index

  g_visits.clear();
  RValue r = CallBuiltin("array_find_index", {Nums({5, 6, 7}), never, RValue(3)});
  EXPECT_EQ(r.real, -1);
  EXPECT_TRUE(g_visits.empty());
  EXPECT_NE(g_consoleText.find("array_find_index :: index is not within the array bounds.\n"),
            std::string::npos);
  g_consoleText.clear();
  CallBuiltin("array_find_index", {Nums({}), never, RValue(0)});
  EXPECT_EQ(g_consoleText, "");
  // array_foreach names itself as the runner always has.
  EXPECT_EQ(WarningOf("array_foreach", {Nums({1}), never, RValue(5)}),
            "array_for_each :: index is not within the array bounds.\n");
}

TEST_F(ArraySlices, DecidingCallsStopTheWalk) {
  RValue even = Fn(IsEven);
  EXPECT_EQ(CallBuiltin("array_find_index", {Nums({1, 3, 4, 6}), even}).real, 2);
  EXPECT_EQ(g_visits.size(), 3u);
  g_visits.clear();
  EXPECT_FALSE(CallBuiltin("array_all", {Nums({2, 3, 4}), even}).real);
  EXPECT_EQ(g_visits.size(), 2u);
  EXPECT_TRUE(CallBuiltin("array_any", {Nums({1, 2, 3}), even}).real);
  g_visits.clear();
  EXPECT_TRUE(CallBuiltin("array_all", {Nums({}), even}).real);
  EXPECT_FALSE(CallBuiltin("array_any", {Nums({}), even}).real);
  EXPECT_TRUE(g_visits.empty());
  EXPECT_EQ(Numbers(CallBuiltin("array_copy_while", {Nums({2, 4, 5, 6}), even})),
            (std::vector<double>{2, 4}));
}

TEST_F(ArraySlices, SearchesByValue) {
  RValue a = Nums({1, 2, 3, 2});
  EXPECT_TRUE(CallBuiltin("array_contains", {a, RValue(3)}).real);
  EXPECT_FALSE(CallBuiltin("array_contains", {a, RValue(3), RValue(0), RValue(2)}).real);
  EXPECT_EQ(CallBuiltin("array_get_index", {a, RValue(2)}).real, 1);
  EXPECT_EQ(CallBuiltin("array_get_index", {a, RValue(2), RValue(-1), RValue(-4)}).real, 3);
  EXPECT_EQ(CallBuiltin("array_get_index", {a, RValue(9)}).real, -1);
  struct Case {
    RValue a, values;
    bool all, expected;
  };
  const Case cases[] = {
      {Nums({1, 1}), Nums({1, 2}), true, true},  {Nums({1, 2, 2}), Nums({1, 2}), true, false},
      {Nums({5, 2}), Nums({1, 2}), false, true}, {Nums({5, 6}), Nums({1, 2}), false, false},
      {Nums({}), Nums({}), false, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(bool(CallBuiltin("array_contains_ext", {c.a, c.values, RValue(c.all)}).real), c.expected);
}

TEST_F(ArraySlices, ProducersAndInPlaceTwins) {
  RValue doubler = Fn(Double), even = Fn(IsEven);
  EXPECT_EQ(Numbers(CallBuiltin("array_map", {Nums({1, 2, 3}), doubler, RValue(-1), RValue(-2)})),
            (std::vector<double>{6, 4}));
  RValue a = Nums({1, 2, 3});
  EXPECT_EQ(CallBuiltin("array_map_ext", {a, doubler, RValue(1)}).real, 2);
  EXPECT_EQ(Numbers(a), (std::vector<double>{1, 4, 6}));

  EXPECT_EQ(Numbers(CallBuiltin("array_filter", {Nums({1, 2, 3, 4}), even})), (std::vector<double>{2, 4}));
  RValue b = Nums({1, 2, 3, 4});
  EXPECT_EQ(CallBuiltin("array_filter_ext", {b, even}).real, 2);
  EXPECT_EQ(Numbers(b), (std::vector<double>{2, 4, 3, 4}));

  EXPECT_EQ(Numbers(CallBuiltin("array_reverse", {Nums({1, 2, 3, 4}), RValue(3), RValue(-4)})),
            (std::vector<double>{1, 2, 3, 4}));
  RValue c = Nums({1, 2, 3, 4, 5});
  EXPECT_EQ(CallBuiltin("array_reverse_ext", {c, RValue(1), RValue(3)}).real, 3);
  EXPECT_EQ(Numbers(c), (std::vector<double>{1, 4, 3, 2, 5}));

  EXPECT_EQ(CallBuiltinError("array_map", {Nums({1})}), "array_map : requires at least 2 arguments");
  RValue frozen = Nums({1, 2});
  frozen.arr->flags |= ARRAY_FLAG_IMMUTABLE;
  EXPECT_EQ(CallBuiltinError("array_map_ext", {frozen, doubler}),
            "array_map_ext :: argument 0 cannot be an immutable array");
  EXPECT_EQ(Numbers(frozen), (std::vector<double>{1, 2}));
  EXPECT_EQ(CallBuiltinError("array_filter", {RValue(5), even}),
            "array_filter :: argument 0 is not an array");
}

TEST_F(ArraySlices, UniqueByHashKey) {
  RValue one32 = Int32(1);
  RValue mixed = Arr({RValue(1), RValue("1"), RValue(1), one32});
  EXPECT_EQ(CallBuiltin("array_unique", {mixed}).arr->length, 3); // real 1, "1", int32 1
  RValue zeros = Arr({RValue(0.0), RValue(-0.0)});
  EXPECT_EQ(CallBuiltin("array_unique", {zeros}).arr->length, 2);
  RValue a = Nums({3, 3, 1});
  EXPECT_EQ(CallBuiltin("array_unique_ext", {a}).real, 2);
  EXPECT_EQ(Numbers(a), (std::vector<double>{3, 1, 1}));
}

TEST_F(ArraySlices, ReduceTextsAndAccumulator) {
  RValue sum = Fn(Sum);
  EXPECT_EQ(CallBuiltinError("array_reduce", {Nums({}), sum}),
            "array_reduce :: called with both empty array and no initial value");
  EXPECT_EQ(CallBuiltin("array_reduce", {Nums({}), sum, RValue(10)}).real, 10);
  EXPECT_TRUE(g_visits.empty());
  EXPECT_EQ(CallBuiltin("array_reduce", {Nums({1, 2, 3}), sum}).real, 6);
  EXPECT_EQ(Indices(), (std::vector<int32_t>{1, 2})); // the first element starts the accumulator
  EXPECT_EQ(CallBuiltin("array_reduce", {Nums({1, 2, 3}), sum, RValue(100), RValue(-1), RValue(-2)}).real,
            105);
  // Its bounds warning goes straight to the debug console, even while warnings are errors.
  EXPECT_EQ(WarningOf("array_reduce", {Nums({1}), sum, RValue(0), RValue(4)}), "");
  EXPECT_NE(g_consoleText.find("array_reduce :: index is not within the array bounds.\n"), std::string::npos);
}

TEST_F(ArraySlices, ShuffleKeepsTheBlock) {
  RValue a = Nums({1, 2, 3, 4, 5});
  RValue copy = CallBuiltin("array_shuffle", {a, RValue(2), RValue(-3)});
  std::vector<double> got = Numbers(copy);
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(CallBuiltin("array_shuffle", {a, RValue(0), RValue(0)}).arr->length, 0);
  EXPECT_TRUE(CallBuiltin("array_shuffle", {a, RValue(9)}).IsUndefined());
  CallBuiltin("array_shuffle_ext", {a, RValue(1), RValue(3)});
  std::vector<double> inPlace = Numbers(a);
  EXPECT_EQ(inPlace[0], 1);
  EXPECT_EQ(inPlace[4], 5);
  std::sort(inPlace.begin() + 1, inPlace.begin() + 4);
  EXPECT_EQ(inPlace, (std::vector<double>{1, 2, 3, 4, 5}));
}

// A callback that deletes elements: the later steps are still counted but read nothing
// past the array's new length.
TEST_F(ArraySlices, CallbackShrinkingTheArrayReadsNothingPastIt) {
  RValue shrink = Fn(Shrink);
  for (const char* name : {"array_foreach", "array_filter", "array_map_ext", "array_filter_ext"}) {
    g_visits.clear();
    g_walked = Nums({1, 2, 3, 4});
    CallBuiltin(name, {g_walked, shrink});
    ASSERT_EQ(g_visits.size(), 4u) << name;
    EXPECT_EQ(g_visits[1].first, 2) << name;
    EXPECT_TRUE(std::isnan(g_visits[2].first)) << name;
    EXPECT_TRUE(std::isnan(g_visits[3].first)) << name;
  }
}
