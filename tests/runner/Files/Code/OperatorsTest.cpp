// Operator helpers: the type rules of the in-place operators as one table (result
// kind and value, or the error text with the left operand left intact), string
// results and their reference counts, binary forms, and the comparison tests.
#include "Code/Operators.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Code/Array.h"
#include "Code/Conversions.h"
#include "Code/Exception.h"
#include "Debug/Error.h"
#include "Support/ValueCompare.h"
#include "support/TestValues.h"

namespace {

using namespace testvalues;

RValue Real(double d) { return RValue(d); }
RValue Int64(int64_t i) { return RValue(i); }
RValue Bool(bool b) { return RValue(b); }
RValue NullPtr() {
  RValue v;
  v.kind = VALUE_PTR;
  v.ptr = nullptr;
  return v;
}

const double kInf = std::numeric_limits<double>::infinity();

::testing::AssertionResult Same(const RValue& got, const RValue& want) {
  if (got.Kind() != want.Kind())
    return ::testing::AssertionFailure() << "kind " << got.Kind() << ", want " << want.Kind();
  bool same;
  switch (want.Kind()) {
  case VALUE_REAL:
  case VALUE_BOOL:
    same = got.real == want.real || (std::isnan(got.real) && std::isnan(want.real));
    break;
  case VALUE_INT32:
    same = got.v32 == want.v32;
    break;
  case VALUE_STRING:
    same = std::strcmp(Value_CStringOrEmpty(&got), Value_CStringOrEmpty(&want)) == 0;
    break;
  default:
    same = got.v64 == want.v64;
    break;
  }
  if (same) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "real " << got.real << " / int " << got.v64 << " / text \"" << Value_CStringOrEmpty(&got) << "\"";
}

using InPlace = RValue* (*)(RValue*, const RValue*);

struct OpCase {
  const char* what;
  InPlace op;
  RValue left;
  RValue right;
  RValue want;       // ignored when error is set
  const char* error; // the reported text; the left operand must then be unchanged
};

void RunCases(const std::vector<OpCase>& cases) {
  for (const OpCase& c : cases) {
    SCOPED_TRACE(c.what);
    RValue left = c.left;
    try {
      c.op(&left, &c.right);
      if (c.error)
        ADD_FAILURE() << "no error, want \"" << c.error << "\"";
      else
        EXPECT_TRUE(Same(left, c.want));
    } catch (const KXRILException& e) {
      if (!c.error)
        ADD_FAILURE() << "unexpected error \"" << e.Message() << "\"";
      else
        EXPECT_STREQ(e.Message(), c.error);
      EXPECT_TRUE(Same(left, c.left)) << "left operand changed by a failed operator";
    }
  }
}

// Native-number and unary forms, adapted to the table: the number is the right value.
RValue* Increment(RValue* l, const RValue*) { return Value_Increment(l); }
RValue* Decrement(RValue* l, const RValue*) { return Value_Decrement(l); }
RValue* AddInt(RValue* l, const RValue* r) { return Value_AddAssignInt(l, r->v32); }
RValue* AddReal(RValue* l, const RValue* r) { return Value_AddAssignReal(l, r->real); }
RValue* OrInt(RValue* l, const RValue* r) { return Value_OrAssignInt(l, r->v32); }
RValue* IntDiv(RValue* l, const RValue* r) {
  RValue out;
  Value_IntDivConst(&out, l, r->v64);
  *l = std::move(out);
  return l;
}

} // namespace

TEST(Operators, ArithmeticRules) {
  RunCases({
      // +=
      {"int32 += real", Value_AddAssign, Int32(5), Real(0.5), Real(5.5), nullptr},
      {"int32 += int64", Value_AddAssign, Int32(5), Int64(7), Int64(12), nullptr},
      {"int32 += numeric string", Value_AddAssign, Int32(5), Str("2"), Int32(7), nullptr},
      {"int32 += bool stays int32", Value_AddAssign, Int32(5), Bool(true), Int32(6), nullptr},
      {"int32 += int32 wraps", Value_AddAssign, Int32(INT32_MAX), Int32(1), Int32(INT32_MIN), nullptr},
      {"int64 += real", Value_AddAssign, Int64(3), Real(0.5), Real(3.5), nullptr},
      {"int64 += int32", Value_AddAssign, Int64(3), Int32(-4), Int64(-1), nullptr},
      {"real += numeric string", Value_AddAssign, Real(5), Str("2"), Real(7), nullptr},
      {"bool += int32 gives real", Value_AddAssign, Bool(true), Int32(1), Real(2), nullptr},
      {"string += real", Value_AddAssign, Str("5"), Real(2), {}, "unable to add a number to string"},
      {"undefined += real",
       Value_AddAssign,
       Undefined(),
       Real(1),
       {},
       "invalid type for += lhs=undefined (type=5), rhs=1 (type=0)"},
      {"int32 += bad string",
       Value_AddAssign,
       Int32(1),
       Str("x"),
       {},
       "unable to convert string \"x\" to integer"},
      // -=
      {"string -= int32", Value_SubAssign, Str("10"), Int32(3), Real(7), nullptr},
      {"int32 -= int64", Value_SubAssign, Int32(5), Int64(7), Int64(-2), nullptr},
      {"int32 -= real", Value_SubAssign, Int32(5), Real(0.5), Real(4.5), nullptr},
      {"int64 -= int32", Value_SubAssign, Int64(INT64_MIN), Int32(1), Int64(INT64_MAX), nullptr},
      {"bad string -= real",
       Value_SubAssign,
       Str("x"),
       Real(1),
       {},
       "unable to convert string \"x\" to number"},
      {"undefined -= real",
       Value_SubAssign,
       Undefined(),
       Real(1),
       {},
       "invalid type for -= lhs=undefined (type=5), rhs=1 (type=0)"},
      // *=
      {"int32 *= int64", Value_MulAssign, Int32(-1), Int64(2), Int64(-2), nullptr},
      {"int32 *= int32", Value_MulAssign, Int32(3), Int32(-4), Int32(-12), nullptr},
      {"int32 *= bool gives real", Value_MulAssign, Int32(3), Bool(true), Real(3), nullptr},
      {"int32 *= real", Value_MulAssign, Int32(3), Real(0.5), Real(1.5), nullptr},
      {"int64 *= int32", Value_MulAssign, Int64(3), Int32(-2), Int64(-6), nullptr},
      {"int64 *= real", Value_MulAssign, Int64(3), Real(0.5), Real(1.5), nullptr},
      {"bool *= real", Value_MulAssign, Bool(true), Real(4), Real(4), nullptr},
      {"real *= string repeats", Value_MulAssign, Real(3), Str("ab"), Str("ababab"), nullptr},
      {"int64 *= string repeats", Value_MulAssign, Int64(2), Str("xy"), Str("xyxy"), nullptr},
      {"zero *= string", Value_MulAssign, Int32(0), Str("ab"), Str(""), nullptr},
      {"negative *= string", Value_MulAssign, Real(-1), Str("ab"), Str(""), nullptr},
      {"string *= real",
       Value_MulAssign,
       Str("ab"),
       Real(3),
       {},
       "invalid type for *= lhs=ab (type=1), rhs=3 (type=0)"},
      // /=
      {"int32 /= int64", Value_DivAssign, Int32(-6), Int64(4), Int64(-1), nullptr},
      {"int32 /= int32 truncates", Value_DivAssign, Int32(-7), Int32(2), Int32(-3), nullptr},
      {"int32 /= real", Value_DivAssign, Int32(7), Real(2), Real(3.5), nullptr},
      {"int64 /= int32", Value_DivAssign, Int64(7), Int32(2), Int64(3), nullptr},
      {"string /= int32", Value_DivAssign, Str("9"), Int32(2), Real(4.5), nullptr},
      {"real /= zero", Value_DivAssign, Real(7), Real(0), Real(kInf), nullptr},
      {"int32 /= real zero", Value_DivAssign, Int32(7), Real(0), Real(kInf), nullptr},
      {"smallest int32 /= -1", Value_DivAssign, Int32(INT32_MIN), Int32(-1), Int32(INT32_MIN), nullptr},
      {"smallest int64 /= -1", Value_DivAssign, Int64(INT64_MIN), Int64(-1), Int64(INT64_MIN), nullptr},
      {"int32 /= int32 zero", Value_DivAssign, Int32(7), Int32(0), {}, "divide by zero"},
      {"int32 /= int64 zero", Value_DivAssign, Int32(7), Int64(0), {}, "divide by zero"},
      {"int64 /= int32 zero", Value_DivAssign, Int64(7), Int32(0), {}, "divide by zero"},
      {"int32 /= pointer",
       Value_DivAssign,
       Int32(7),
       NullPtr(),
       {},
       "invalid type for /= lhs=7 (type=7), rhs=null (type=3)"},
      {"real /= pointer",
       Value_DivAssign,
       Real(7),
       NullPtr(),
       {},
       "invalid type for /= lhs=7 (type=0), rhs=null (type=3)"},
      // %=
      {"int32 %= int32 keeps dividend sign", Value_ModAssign, Int32(-7), Int32(3), Int32(-1), nullptr},
      {"real %= real is fmod", Value_ModAssign, Real(-7), Real(3), Real(-1), nullptr},
      {"int32 %= int64", Value_ModAssign, Int32(7), Int64(4), Int64(3), nullptr},
      {"int32 %= real", Value_ModAssign, Int32(7), Real(2.5), Real(2), nullptr},
      {"string %= int32", Value_ModAssign, Str("7.5"), Int32(2), Real(1.5), nullptr},
      {"smallest int64 %= -1", Value_ModAssign, Int64(INT64_MIN), Int32(-1), Int64(0), nullptr},
      {"int32 %= int32 zero", Value_ModAssign, Int32(7), Int32(0), {}, "unable to mod by 0"},
      {"int64 %= int64 zero", Value_ModAssign, Int64(7), Int64(0), {}, "unable to mod by 0"},
      {"real %= zero", Value_ModAssign, Real(7), Real(0), {}, "unable to mod by 0"},
      {"real %= NaN", Value_ModAssign, Real(7), Real(NAN), {}, "unable to mod by 0"},
      {"int32 %= real zero", Value_ModAssign, Int32(7), Real(0), {}, "unable to mod by 0"},
      {"string %= zero", Value_ModAssign, Str("7"), Int32(0), {}, "unable to mod by 0"},
      {"undefined %= int32",
       Value_ModAssign,
       Undefined(),
       Int32(2),
       {},
       "invalid type for %= lhs=undefined (type=5), rhs=2 (type=7)"},
  });
}

TEST(Operators, UnaryAndNativeNumberForms) {
  RunCases({
      {"++ numeric string", Increment, Str("41"), {}, Real(42), nullptr},
      {"++ int32 wraps", Increment, Int32(INT32_MAX), {}, Int32(INT32_MIN), nullptr},
      {"++ int64", Increment, Int64(1LL << 40), {}, Int64((1LL << 40) + 1), nullptr},
      {"-- bool gives real", Decrement, Bool(true), {}, Real(0), nullptr},
      {"-- real", Decrement, Real(0.5), {}, Real(-0.5), nullptr},
      {"++ undefined",
       Increment,
       Undefined(),
       {},
       {},
       "invalid type for ++ lhs=undefined (type=5), rhs=undefined (type=5)"},
      {"-- undefined",
       Decrement,
       Undefined(),
       {},
       {},
       "invalid type for -- lhs=undefined (type=5), rhs=undefined (type=5)"},
      {"++ bad string", Increment, Str("x"), {}, {}, "unable to convert string \"x\" to number"},
      {"+= int on int32", AddInt, Int32(2), Int32(3), Int32(5), nullptr},
      {"+= int on int64", AddInt, Int64(2), Int32(-3), Int64(-1), nullptr},
      {"+= int on bool", AddInt, Bool(true), Int32(3), Real(4), nullptr},
      {"+= int on string", AddInt, Str("2"), Int32(3), {}, "unable to add a number to string"},
      {"+= int on undefined",
       AddInt,
       Undefined(),
       Int32(3),
       {},
       "invalid type for += lhs=undefined (type=5), rhs=3 (type=0)"},
      {"+= real on int32", AddReal, Int32(2), Real(0.5), Real(2.5), nullptr},
      {"+= real on int64", AddReal, Int64(2), Real(0.5), Real(2.5), nullptr},
      {"+= real on string", AddReal, Str("2"), Real(0.5), {}, "unable to add a number to string"},
      {"|= on real truncates to int64", OrInt, Real(5.7), Int32(2), Int64(7), nullptr},
      {"|= on int32", OrInt, Int32(4), Int32(1), Int32(5), nullptr},
      {"|= on int64 widens", OrInt, Int64(1LL << 40), Int32(-1), Int64(-1), nullptr},
      {"|= on undefined",
       OrInt,
       Undefined(),
       Int32(1),
       {},
       "invalid type for |= lhs=undefined (type=5), rhs=1 (type=0)"},
      {"int div int32", IntDiv, Int32(-7), Int64(2), Int32(-3), nullptr},
      {"int div int64", IntDiv, Int64(1LL << 40), Int64(4), Int64(1LL << 38), nullptr},
      {"int div real truncates first", IntDiv, Real(7.9), Int64(2), Real(3), nullptr},
      {"int div string", IntDiv, Str("9"), Int64(2), Real(4), nullptr},
  });
}

TEST(Operators, ConcatenationMakesOneNewRecord) {
  RValue left = Str("ab");
  RValue keep = left; // a second holder of the old left record
  SharedString* old = left.str;
  RValue right = Str("cd");
  Value_AddAssign(&left, &right);
  EXPECT_STREQ(Value_CStringOrEmpty(&left), "abcd");
  EXPECT_EQ(left.str->refCount, 1);
  EXPECT_EQ(left.str->Length(), 4);
  EXPECT_EQ(old->refCount, 1) << "the old left record is released once";
  EXPECT_EQ(right.str->refCount, 1);

  Value_AddAssign(&keep, &keep); // both texts are read before the old record goes
  EXPECT_STREQ(Value_CStringOrEmpty(&keep), "abab");

  RValue noText; // a string value without a record counts as empty
  noText.kind = VALUE_STRING;
  noText.str = nullptr;
  Value_AddAssign(&noText, &right);
  EXPECT_STREQ(Value_CStringOrEmpty(&noText), "cd");
}

TEST(Operators, RepetitionLeavesTheRightStringAlone) {
  RValue right = Str("ab");
  RValue left = Real(3);
  Value_MulAssign(&left, &right);
  EXPECT_STREQ(Value_CStringOrEmpty(&left), "ababab");
  EXPECT_EQ(left.str->refCount, 1);
  EXPECT_EQ(right.str->refCount, 1);
}

TEST(Operators, IncrementOfStringReleasesIt) {
  RValue v = Str("41");
  RValue keep = v;
  Value_Increment(&v);
  EXPECT_TRUE(Same(v, Real(42)));
  EXPECT_EQ(keep.str->refCount, 1);

  RValue out;
  RValue s = Str("7");
  SharedString* record = s.str;
  Value_PostIncrement(&out, &s);
  EXPECT_TRUE(Same(out, Str("7")));
  EXPECT_TRUE(Same(s, Real(8)));
  EXPECT_EQ(record->refCount, 1) << "out now holds the only reference";
}

TEST(Operators, BinaryFormsLeaveOperandsAndReleaseOnThrow) {
  struct Case {
    const char* what;
    RValue* (*make)(RValue* out);
    RValue want;
  };
  static const RValue a = Int32(7);
  static const RValue b = Real(2);
  const Case cases[] = {
      {"Add", [](RValue* o) { return Value_Add(o, &a, &b); }, Real(9)},
      {"Sub", [](RValue* o) { return Value_Sub(o, &a, &b); }, Real(5)},
      {"Mul", [](RValue* o) { return Value_Mul(o, &a, &b); }, Real(14)},
      {"Div", [](RValue* o) { return Value_Div(o, &a, &b); }, Real(3.5)},
      {"AddInt", [](RValue* o) { return Value_AddInt(o, &a, 2); }, Int32(9)},
      {"SubInt", [](RValue* o) { return Value_SubInt(o, &a, 2); }, Int32(5)},
      {"MulInt", [](RValue* o) { return Value_MulInt(o, &a, 2); }, Int32(14)},
      {"ModInt", [](RValue* o) { return Value_ModInt(o, &a, 4); }, Int32(3)},
      {"AddReal", [](RValue* o) { return Value_AddReal(o, &a, 0.5); }, Real(7.5)},
      {"MinusReal", [](RValue* o) { return Value_MinusReal(o, &a, 0.5); }, Real(6.5)},
      {"MulReal", [](RValue* o) { return Value_MulReal(o, &a, 0.5); }, Real(3.5)},
      {"DivReal", [](RValue* o) { return Value_DivReal(o, &a, 4.0); }, Real(1.75)},
      {"AddFloat", [](RValue* o) { return Value_AddFloat(o, &a, 0.1f); }, Real(7.0 + double(0.1f))},
      {"IntPlus is real", [](RValue* o) { return Value_IntPlus(o, 2, &a); }, Real(9)},
      {"RealMinus", [](RValue* o) { return Value_RealMinus(o, 2, &a); }, Real(-5)},
      {"IntTimes is real", [](RValue* o) { return Value_IntTimes(o, 2, &a); }, Real(14)},
      {"RealTimes", [](RValue* o) { return Value_RealTimes(o, 0.5, &a); }, Real(3.5)},
      {"RealDivide", [](RValue* o) { return Value_RealDivide(o, 14.0, &a); }, Real(2)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RValue out;
    EXPECT_EQ(c.make(&out), &out);
    EXPECT_TRUE(Same(out, c.want));
  }
  EXPECT_TRUE(Same(a, Int32(7)));
  EXPECT_TRUE(Same(b, Real(2)));

  // Value_Add of a string and a number: out takes a reference, then += throws.
  RValue s = Str("5");
  RValue out;
  try {
    Value_Add(&out, &s, &b);
    ADD_FAILURE() << "no error";
  } catch (const KXRILException& e) {
    EXPECT_STREQ(e.Message(), "unable to add a number to string");
  }
  EXPECT_EQ(s.str->refCount, 1) << "out's reference is released";
  EXPECT_TRUE(out.IsUnset());

  RValue undefined = Undefined();
  EXPECT_THROW(Value_PostIncrement(&out, &undefined), KXRILException);
  EXPECT_TRUE(out.IsUnset());
}

TEST(Operators, Comparisons) {
  struct Case {
    const char* what;
    RValue a, b;
    bool eq, ne, lt, le, gt, ge;
  };
  const Case cases[] = {
      {"equal within epsilon", Real(1), Real(1.000005), true, false, false, true, false, true},
      {"real below int32", Real(1), Int32(2), false, true, true, true, false, false},
      {"int32 above real", Int32(3), Real(2.5), false, true, false, false, true, true},
      {"numeric string equals real", Str("10"), Real(10), true, false, false, true, false, true},
      {"strings by bytes", Str("b"), Str("a"), false, true, false, false, true, true},
      {"undefined against 0", Undefined(), Real(0), false, true, false, false, false, false},
      {"NaN against real", Real(NAN), Real(1), false, true, false, false, false, false},
      {"NaN against int32", Real(NAN), Int32(1), false, true, false, false, false, false},
      {"undefined equals undefined", Undefined(), Undefined(), true, false, false, true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Value_Equal(&c.a, &c.b), c.eq);
    EXPECT_EQ(Value_NotEqual(&c.a, &c.b), c.ne);
    EXPECT_EQ(Value_LessThan(&c.a, &c.b), c.lt);
    EXPECT_EQ(Value_LessEqual(&c.a, &c.b), c.le);
    EXPECT_EQ(Value_GreaterThan(&c.a, &c.b), c.gt);
    EXPECT_EQ(Value_GreaterEqual(&c.a, &c.b), c.ge);
  }

  RValue one = Int32(1);
  RValue big = Int32(16777217);
  EXPECT_TRUE(Value_EqualInt(&one, 1));
  EXPECT_TRUE(Value_NotEqualInt(&one, 2));
  EXPECT_TRUE(Value_EqualInt(&big, 16777216)) << "the number becomes a real, compared in single precision";
  RValue five = Int64(5);
  EXPECT_TRUE(Value_EqualInt64(&five, 5));
  EXPECT_TRUE(Value_NotEqualInt64(&five, 6));
  EXPECT_TRUE(Value_LessThanInt(&one, 2));
  EXPECT_TRUE(Value_LessEqualInt(&one, 1));
  EXPECT_TRUE(Value_GreaterThanInt(&one, 0));
  EXPECT_TRUE(Value_GreaterEqualInt(&one, 1));
  EXPECT_TRUE(Value_LessThanReal(&one, 1.5));
  EXPECT_FALSE(Value_GreaterThanReal(&one, 1.5));
  EXPECT_FALSE(Value_RealLessThan(1.5, &one)) << "the number is the left operand";
  EXPECT_TRUE(Value_RealGreaterThan(1.5, &one));

  double saved = g_MathEpsilon;
  ASSERT_TRUE(Math_SetEpsilon(0.1));
  RValue x = Real(1), y = Real(1.05);
  EXPECT_TRUE(Value_Equal(&x, &y)) << "the operators read g_MathEpsilon";
  g_MathEpsilon = saved;
  EXPECT_FALSE(Value_Equal(&x, &y));
}

TEST(Operators, OrderingsReportWhatEqualityIgnores) {
  RValue array;
  Value_MakeArray(&array);
  RValue zero = Real(0);
  RValue abc = Str("abc");
  EXPECT_FALSE(Value_Equal(&array, &zero));
  EXPECT_TRUE(Value_NotEqual(&abc, &zero));
  auto errorOf = [](auto f) -> std::string {
    try {
      f();
    } catch (const KXRILException& e) {
      return e.Message();
    }
    return "<no error>";
  };
  EXPECT_EQ(errorOf([&] { Value_LessThan(&array, &zero); }), "Illegal array use");
  EXPECT_EQ(errorOf([&] { Value_GreaterEqual(&abc, &zero); }), "unable to convert string \"abc\" to float");
  RValue unset;
  EXPECT_EQ(errorOf([&] { Value_EqualInt(&unset, 5); }), "Cannot compare unset variables");
}

// Off the main thread a report returns; the operators then leave their operand as it was.
TEST(Operators, ReportsThatReturnLeaveTheOperand) {
  Error_ClearState();
  RValue seven = Int32(7), zero = Int32(0);
  std::thread([&] { Value_DivAssign(&seven, &zero); }).join();
  EXPECT_TRUE(Same(seven, Int32(7)));
  EXPECT_STREQ(Error_LastText(), "divide by zero");

  Error_ClearState();
  RValue text = Str("5"), two = Real(2);
  std::thread([&] { Value_AddAssign(&text, &two); }).join();
  EXPECT_TRUE(Same(text, Str("5")));
  EXPECT_STREQ(Error_LastText(), "unable to add a number to string");
  Error_ClearState();
}
