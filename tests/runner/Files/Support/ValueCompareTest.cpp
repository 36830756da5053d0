// Value_Compare: one table of kind pairs with their results, the rule for every
// kind outside the comparable ten, the reports (unset always, arrays and parse
// failures only on request), the epsilons and the string parsers.
#include "Support/ValueCompare.h"

#include <climits>
#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Code/Array.h"
#include "Code/Conversions.h"
#include "Code/Exception.h"
#include "Debug/Error.h"
#include "Object/ObjectBase.h"
#include "support/TestValues.h"

namespace {

using namespace testvalues;

const double kInf = std::numeric_limits<double>::infinity();

// A string value with no record at all.
RValue NoRecord() { return Raw(VALUE_STRING, 0); }
RValue Int64(int64_t i) { return RValue(i); }
RValue Real(double d) { return RValue(d); }
RValue Bool(bool b) { return RValue(b); }

RValue Array() {
  RValue v;
  Value_MakeArray(&v);
  return v;
}

// Two objects at ascending addresses, made on first use.
RValue Object(int i) {
  static KXObjectBase objects[2];
  return RValue(&objects[i]);
}

std::string ErrorOf(const RValue& a, const RValue& b, bool report) {
  try {
    Value_Compare(&a, &b, g_MathEpsilon, report);
  } catch (const KXRILException& e) {
    return e.Message();
  }
  return "";
}

} // namespace

TEST(ValueCompare, KindPairs) {
  RValue array = Array();
  RValue arrayCopy = array; // the same record
  struct Case {
    const char* what;
    RValue a, b;
    int32_t want;
  };
  const Case cases[] = {
      // reals and bools
      {"real within epsilon", Real(1), Real(1.000005), 0},
      {"real beyond epsilon", Real(1), Real(1.00002), -1},
      {"same infinities", Real(kInf), Real(kInf), 0},
      {"opposite infinities", Real(kInf), Real(-kInf), 1},
      {"NaN real", Real(NAN), Real(1), -2},
      {"bool against real", Bool(true), Real(1), 0},
      {"bool against bool", Bool(true), Bool(false), 1},
      // single precision against int32 and references, double against int64
      {"int32 rounds to single", Int32(16777217), Real(16777216.0), 0},
      {"real against int32", Real(16777216.0), Int32(16777217), 0},
      {"real against reference index", Real(4), Ref(REFTYPE_DS_MAP, 4), 0},
      {"int64 stays exact", Int64(16777217), Real(16777216.0), 1},
      {"real below int64", Real(0.5), Int64(1), -1},
      {"NaN against int32", Real(NAN), Int32(1), -2},
      {"NaN against int64", Int64(1), Real(NAN), -2},
      {"NaN against reference", Ref(REFTYPE_DS_MAP, 4), Real(NAN), -2},
      // integers
      {"smallest int32", Int32(INT32_MIN), Int32(1), -1},
      {"largest int64", Int64(INT64_MAX), Int32(-1), 1},
      {"bool against int32", Bool(true), Int32(1), 0},
      {"bool against int64", Bool(false), Int64(1), -1},
      {"reference against int32", Ref(REFTYPE_DS_MAP, 4), Int32(4), 0},
      {"int64 against reference", Int64(4), Ref(REFTYPE_DS_MAP, 4), 0},
      {"references, same type and index", Ref(REFTYPE_DS_MAP, 4), Ref(REFTYPE_DS_MAP, 4), 0},
      {"references, other type", Ref(REFTYPE_DS_MAP, 4), Ref(REFTYPE_DS_LIST, 4), 1},
      // strings
      {"apple before banana", Str("apple"), Str("banana"), -1},
      {"a before ab", Str("a"), Str("ab"), -1},
      {"high byte after letters", Str("\xC3"), Str("z"), 1},
      {"no text equals empty", NoRecord(), Str(""), 0},
      {"no text against text", NoRecord(), Str("a"), 1},
      {"text against no text", Str("a"), NoRecord(), 1},
      // strings against numbers
      {"string equals real", Str("10"), Real(10), 0},
      {"real above string", Real(11), Str("10"), 1},
      {"string equals int32", Str("10"), Int32(10), 0},
      {"int32 above string", Int32(11), Str("10"), 1},
      {"string low 32 bits against int32", Str("4294967297"), Int32(1), 0},
      {"string against int64", Str("4294967297"), Int64(4294967297LL), 0},
      {"string against reference index", Str("4"), Ref(REFTYPE_DS_MAP, 4), 0},
      {"true equals bool", Str("TRUE"), Bool(true), 0},
      {"bool above false string", Bool(true), Str("false"), 1},
      {"unparsable against real", Str("abc"), Real(0), 1},
      {"real against unparsable", Real(0), Str("abc"), 1},
      {"yes against bool", Bool(true), Str("yes"), 1},
      {"NaN text against real", Str("nan"), Real(1), 1},
      {"string against undefined", Str(""), Undefined(), 1},
      // arrays
      {"array itself", array, arrayCopy, 0},
      {"arrays with the same items", Array(), Array(), 1},
      {"arrays without records", Raw(VALUE_ARRAY, 0), Raw(VALUE_ARRAY, 0), 1},
      {"array without record against undefined", Undefined(), Raw(VALUE_ARRAY, 0), 0},
      {"array against undefined", array, Undefined(), 1},
      {"array against real", Real(0), array, 1},
      {"array against object", array, Object(0), 1},
      {"array against string", array, Str(""), 1},
      // undefined
      {"undefined equals undefined", Undefined(), Undefined(), 0},
      {"undefined against real", Undefined(), Real(0), -2},
      {"int32 against undefined", Int32(0), Undefined(), -2},
      {"undefined against object", Undefined(), Object(0), -2},
      {"real against undefined", Real(0), Undefined(), -2},
      // identities
      {"same pointer", Raw(VALUE_PTR, 64), Raw(VALUE_PTR, 64), 0},
      {"lower pointer gives 1", Raw(VALUE_PTR, 64), Raw(VALUE_PTR, 128), 1},
      {"higher pointer gives -1", Raw(VALUE_PTR, 128), Raw(VALUE_PTR, 64), -1},
      {"same object", Object(0), Object(0), 0},
      {"lower object gives 1", Object(0), Object(1), 1},
      // everything else
      {"real against struct", Real(1), Object(0), -1},
      {"struct against real", Object(0), Real(1), 1},
      {"real against pointer", Real(1), Raw(VALUE_PTR, 64), -1},
      {"pointer against real", Raw(VALUE_PTR, 64), Real(1), 1},
      {"two nulls", Raw(VALUE_NULL, 0), Raw(VALUE_NULL, 0), 1},
      {"string against unset", Str("a"), RValue(), 1},
      {"unset against undefined", RValue(), Undefined(), 1},
      {"flag bits above the kind", Raw(VALUE_REAL | 0x1000000, 0), Real(0), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Value_Compare(&c.a, &c.b, g_MathEpsilon, false), c.want);
  }
}

// Kinds outside the comparable ten (and unknown kinds) give -1 for a real on the
// left and 1 otherwise, against every kind.
TEST(ValueCompare, OtherKindsFollowTheDefaultRule) {
  std::vector<RValue> partners = {Real(1),  Str("a"),   Raw(VALUE_PTR, 8),      Undefined(), Int32(1),
                                  Int64(1), Bool(true), Ref(REFTYPE_SPRITE, 1), Object(0)};
  for (uint32_t kind : std::initializer_list<uint32_t>{VALUE_VEC3, VALUE_VEC4, VALUE_VEC44, VALUE_ACCESSOR,
                                                       VALUE_NULL, VALUE_ITERATOR, 99u}) {
    SCOPED_TRACE(kind);
    RValue odd = Raw(kind, 0);
    for (const RValue& other : partners) {
      EXPECT_EQ(Value_Compare(&odd, &other, g_MathEpsilon, true), 1);
      EXPECT_EQ(Value_Compare(&other, &odd, g_MathEpsilon, true), other.Kind() == VALUE_REAL ? -1 : 1);
    }
  }
}

TEST(ValueCompare, UnsetIsAlwaysReported) {
  RValue unset;
  for (const RValue& other :
       {RValue(), Real(5), Bool(true), Int32(5), Int64(5), Ref(REFTYPE_SPRITE, 1), Array(), Object(0)}) {
    SCOPED_TRACE(other.Kind());
    EXPECT_EQ(ErrorOf(unset, other, false), "Cannot compare unset variables");
    EXPECT_EQ(ErrorOf(other, unset, false), "Cannot compare unset variables");
  }
  EXPECT_EQ(ErrorOf(unset, Str("a"), true), "") << "unset against a string is plain inequality";

  // Off the main thread the report returns and the pair counts as equal.
  Error_ClearState();
  int32_t result = -1;
  RValue five = Real(5);
  std::thread([&] { result = Value_Compare(&unset, &five, g_MathEpsilon, false); }).join();
  EXPECT_EQ(result, 0);
  EXPECT_STREQ(Error_LastText(), "Cannot compare unset variables");
  Error_ClearState();
}

TEST(ValueCompare, ArrayUseAndParseFailuresReportOnlyOnRequest) {
  struct Case {
    RValue a, b;
    const char* error;
  };
  const Case cases[] = {
      {Array(), Real(1), "Illegal array use"},
      {Int64(1), Array(), "Illegal array use"},
      {Str("abc"), Real(0), "unable to convert string \"abc\" to float"},
      {Int32(0), Str("1.5"), "unable to convert string \"1.5\" to int64"},
      {Str("x"), Int64(0), "unable to convert string \"x\" to int64"},
      {Bool(true), Str("yes"), "unable to convert string \"yes\" to bool"},
      {NoRecord(), Real(0), "unable to convert string \"\" to float"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    EXPECT_EQ(ErrorOf(c.a, c.b, false), "");
    EXPECT_EQ(Value_Compare(&c.a, &c.b, g_MathEpsilon, false), 1);
    EXPECT_EQ(ErrorOf(c.a, c.b, true), c.error);
  }
}

TEST(ValueCompare, EpsilonIsTheCallers) {
  RValue one = Real(1), near = Real(1.000000001), inf = Real(kInf);
  EXPECT_EQ(Value_Compare(&one, &near, 0.0, false), -1);
  EXPECT_EQ(Value_Compare(&one, &one, 0.0, false), 0);
  EXPECT_EQ(Value_Compare(&inf, &inf, 0.0, false), 0);
  EXPECT_EQ(Value_Compare(&one, &near, Ds_Precision, false), 0);
  RValue i = Int32(1), r = Real(1.5);
  EXPECT_EQ(Value_Compare(&i, &r, 0.5, false), 0);
  EXPECT_EQ(Value_Compare(&i, &r, 0.25, false), -1);
}

TEST(ValueCompare, EpsilonSetters) {
  double savedMath = g_MathEpsilon, savedDs = Ds_Precision;
  EXPECT_DOUBLE_EQ(g_MathEpsilon, 0.00001);
  EXPECT_DOUBLE_EQ(Ds_Precision, 0.00000001);

  EXPECT_TRUE(Math_SetEpsilon(0.0));
  EXPECT_EQ(g_MathEpsilon, 0.00000000001);
  EXPECT_TRUE(Math_SetEpsilon(0.5));
  EXPECT_EQ(g_MathEpsilon, 0.5);
  for (double ignored : {1.0, -0.1, double(NAN), kInf}) {
    EXPECT_FALSE(Math_SetEpsilon(ignored));
    EXPECT_EQ(g_MathEpsilon, 0.5);
  }

  EXPECT_EQ(Ds_SetPrecision(-0.001), 0.001);
  EXPECT_EQ(Ds_Precision, 0.001);
  g_MathEpsilon = savedMath;
  Ds_Precision = savedDs;
}

TEST(ValueCompare, StringParsers) {
  struct Case {
    const char* text;
    bool boolValue, boolFailed;
    double real;
    bool realFailed;
    int64_t integer;
    bool integerFailed;
  };
  const Case cases[] = {
      {"TRUE", true, false, 0, true, 0, true},     {"0.7", true, false, 0.7, false, 0, true},
      {"0.5", false, false, 0.5, false, 0, true},  {"yes", false, true, 0, true, 0, true},
      {"12px", false, true, 12, true, 12, true}, // the number read so far is kept
      {"0x10", true, false, 16, false, 16, false}, {"-3", false, false, -3, false, -3, false},
      {nullptr, false, true, 0, true, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text ? c.text : "(null)");
    bool failed = false;
    EXPECT_EQ(String_ParseBool(c.text, false, &failed), c.boolValue);
    EXPECT_EQ(failed, c.boolFailed);
    EXPECT_EQ(String_ParseReal(c.text, false, &failed), c.real);
    EXPECT_EQ(failed, c.realFailed);
    EXPECT_EQ(String_ParseInt64(c.text, false, &failed), c.integer);
    EXPECT_EQ(failed, c.integerFailed);
  }
  bool failed = false;
  EXPECT_THROW(String_ParseReal("abc", true, &failed), KXRILException);
  EXPECT_NO_THROW(String_ParseInt64("42", true, &failed));
  EXPECT_FALSE(failed);
}
