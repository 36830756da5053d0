// Value_ToNumber: the script-number conversion of values and texts.
#include "Code/Primitive.h"

#include <cmath>
#include <cstring>
#include <limits>

#include <gtest/gtest.h>

#include "Object/Instance.h"

namespace {

RValue ToNumber(const RValue& value, bool wantInt64 = false) {
  RValue result;
  EXPECT_EQ(Value_ToNumber(&result, &value, wantInt64), PRIMITIVE_DONE);
  return result;
}

} // namespace

TEST(ValueToNumber, Texts) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* text;
    double value; // NAN: the result is NaN
  };
  const Case cases[] = {
      {" 12 ", 12},
      {"12px", NAN},
      {"", 0},
      {" \t\n", 0},
      {"0x1F", 31},
      {"0X1f", 31},
      {"0x", NAN},
      {"0xg", NAN},
      {"1X5", NAN},
      {"-Infinity", -inf},
      {"+Infinity", inf},
      {"Infinity", inf},
      {"Infinityx", NAN},
      {"Inf", NAN},
      {"-inf", -inf},
      {"-2.5e1", -25},
      {".5", 0.5},
      {"abc", NAN},
      {"+", NAN},
      {"0x1F z", NAN},
      {"\xC2\xA0"
       "7\xE2\x80\xA8",
       7}, // no-break space and line separator around the number
      {"\xE3\x80\x80"
       "8",
       8}, // ideographic space (a Unicode space separator)
      {"\xC2\x85"
       "9",
       NAN}, // U+0085 is not white space here
  };
  for (const Case& c : cases) {
    RValue r = ToNumber(RValue(c.text));
    ASSERT_EQ(r.Kind(), uint32_t(VALUE_REAL)) << c.text;
    if (std::isnan(c.value))
      EXPECT_EQ(r.v64, 0x7FFFFFFFFFFFFFFF) << c.text;
    else
      EXPECT_EQ(r.real, c.value) << c.text;
  }
}

TEST(ValueToNumber, HexBeyondInt32OrAskedBecomesInt64) {
  RValue wide = ToNumber(RValue("0xFFFFFFFF"));
  EXPECT_EQ(wide.Kind(), uint32_t(VALUE_INT64));
  EXPECT_EQ(wide.v64, 4294967295);
  RValue asked = ToNumber(RValue("0x10"), true);
  EXPECT_EQ(asked.Kind(), uint32_t(VALUE_INT64));
  EXPECT_EQ(asked.v64, 16);
  RValue decimal = ToNumber(RValue("16"), true);
  EXPECT_EQ(decimal.Kind(), uint32_t(VALUE_REAL));
}

TEST(ValueToNumber, OtherKinds) {
  RValue undefined;
  Value_InitUndefined(&undefined);
  EXPECT_EQ(ToNumber(undefined).real, 0.0);
  RValue null;
  null.kind = VALUE_NULL;
  EXPECT_EQ(ToNumber(null).real, 0.0);
  RValue i32;
  i32.kind = VALUE_INT32;
  i32.v64 = 0;
  i32.v32 = -4;
  EXPECT_EQ(ToNumber(i32).real, -4.0);
  EXPECT_EQ(ToNumber(RValue(true)).real, 1.0);

  CInstance instance(100003);
  RValue inst;
  Value_InitObject(&inst, &instance);
  EXPECT_EQ(ToNumber(inst).real, 100003.0);
  KXObjectBase plain;
  RValue plainValue;
  Value_InitObject(&plainValue, &plain);
  EXPECT_TRUE(std::isnan(ToNumber(plainValue).real));

  // No number form: the result stays as the caller made it.
  RValue ptr;
  ptr.kind = VALUE_PTR;
  ptr.ptr = nullptr;
  RValue result(42.0);
  Value_ToNumber(&result, &ptr, false);
  EXPECT_EQ(result.real, 42.0);
}

TEST(ValueToNumber, ResultMayBeTheValueItself) {
  RValue v("  3.5 ");
  Value_ToNumber(&v, &v, false);
  EXPECT_EQ(v.Kind(), uint32_t(VALUE_REAL));
  EXPECT_EQ(v.real, 3.5);
}

TEST(TextClasses, RadixDigitsAndWhiteSpace) {
  EXPECT_TRUE(Text_IsRadixDigit('f', 16));
  EXPECT_TRUE(Text_IsRadixDigit('F', 16));
  EXPECT_FALSE(Text_IsRadixDigit('g', 16));
  EXPECT_TRUE(Text_IsRadixDigit('z', 36));
  EXPECT_FALSE(Text_IsRadixDigit('2', 2));
  for (uint32_t c : {32u, 9u, 13u, 160u, 8232u, 0x2029u, 0x1680u, 0x2000u, 0x200Au, 0x202Fu, 0x3000u})
    EXPECT_TRUE(Text_IsWhiteSpace(c)) << c;
  for (uint32_t c : {0u, 8u, 14u, 97u, 0x85u, 0x200Bu, 0xFEFFu})
    EXPECT_FALSE(Text_IsWhiteSpace(c)) << c;
}
