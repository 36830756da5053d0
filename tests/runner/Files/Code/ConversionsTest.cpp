// Value conversions, text parsers, reference types and the small text helpers.
#include "Code/Conversions.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "Base/CRC32.h"
#include "Code/Array.h"
#include "Code/Exception.h"
#include "Debug/Console.h"
#include "Object/Instance.h"
#include "support/TestValues.h"

namespace {

using namespace testvalues;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();


// The message of the error a call reports, "" when it reports none.

class StrictParse : public ::testing::Test {
protected:
  void TearDown() override { g_StrictNumberParse = true; }
};

} // namespace

TEST(RefTypes, TableNamesAndCodesRoundTrip) {
  for (const RefTypeInfoRow& row : RefTypeInfo) {
    EXPECT_EQ(RefType_FromName(row.name), row.code) << row.name;
    EXPECT_STREQ(RefType_Name(row.code), row.name);
  }
  EXPECT_EQ(RefType_FromName("ds_lis"), -1);
  EXPECT_EQ(RefType_FromName("Sprite"), -1);
  EXPECT_EQ(RefType_FromName(nullptr), -1);
  EXPECT_STREQ(RefType_Name(0x1000020), "unknown");
}

TEST(RefTypes, ReferenceValueCarriesTypeAndIndex) {
  RValue v = Ref(REFTYPE_DS_MAP, -2);
  EXPECT_EQ(v.Kind(), uint32_t(VALUE_REF));
  EXPECT_EQ(Value_RefType(&v), REFTYPE_DS_MAP);
  EXPECT_EQ(Value_RefIndex(&v), -2);
  EXPECT_EQ(uint64_t(v.v64), 0x02000002FFFFFFFEull);
}

TEST(RefTypes, AssetConstantsBecomeReferences) {
  struct Case {
    uint32_t assetType;
    int32_t refType;
  };
  const Case cases[] = {{0, REFTYPE_OBJECT},    {1, REFTYPE_SPRITE},
                        {5, REFTYPE_SCRIPT},    {10, REFTYPE_ANIMCURVE},
                        {12, REFTYPE_TILEMAP},  {13, REFTYPE_TILESET},
                        {14, REFTYPE_INSTANCE}, {15, REFTYPE_PARTICLE_SYSTEM_INSTANCE},
                        {16, 0x1000010},        {255, 0x10000FF}};
  for (const Case& c : cases) {
    RValue v;
    Value_InitAssetRef(&v, int32_t((c.assetType << 24) | 0xFFFFFF));
    EXPECT_EQ(Value_RefType(&v), c.refType) << c.assetType;
    EXPECT_EQ(Value_RefIndex(&v), 0xFFFFFF) << "index is zero-extended";
  }
  RValue v;
  Value_InitAssetRef(&v, (14 << 24) | 100005);
  EXPECT_STREQ(RefType_Name(Value_RefType(&v)), "instance");
  EXPECT_EQ(Value_RefIndex(&v), 100005);
}

TEST_F(StrictParse, StringToNumber) {
  struct Case {
    const char* text;
    bool strictOk, looseOk;
    double value;
  };
  const Case cases[] = {
      {"12.5", true, true, 12.5},
      {"0x1F_a", false, true, 31}, // "_" consumed, lower-case a starts no group
      {"0x1F_A0", true, true, 0x1FA0},
      {"0x1F_", true, true, 31}, // trailing underscores are consumed
      {"0x1F__A", true, true, 0x1FA},
      {"0b10_01", true, true, 9},
      {"0b102", false, true, 2},
      {"0x", false, false, 0},
      {"0b", false, false, 0},
      {"0xFFFFFFFFFFFFFFFF", true, true, 18446744073709551615.0},
      {"ref 12", true, true, 12},
      {"ref x", false, false, 0},
      {"12 ", false, true, 12},
      {"1_000", false, true, 1}, // decimal reals take no digit groups
      {" 5", true, true, 5},
      {"abc", false, false, 0},
      {"", false, false, 0},
  };
  for (const Case& c : cases) {
    for (bool strict : {true, false}) {
      g_StrictNumberParse = strict;
      double d = -1;
      bool ok = String_ToNumber(c.text, &d);
      EXPECT_EQ(ok, strict ? c.strictOk : c.looseOk) << c.text << " strict=" << strict;
      if (ok) {
        EXPECT_EQ(d, c.value) << c.text;
      }
    }
  }
  double d;
  EXPECT_FALSE(String_ToNumber(nullptr, &d));
}

TEST_F(StrictParse, StringToIntegers) {
  int64_t i64 = 0;
  EXPECT_TRUE(String_ToInt64("1_000_000", &i64));
  EXPECT_EQ(i64, 1000000);
  EXPECT_TRUE(String_ToInt64("-1_000", &i64));
  EXPECT_EQ(i64, -1000);
  EXPECT_TRUE(String_ToInt64("0xFFFFFFFFFFFFFFFF", &i64));
  EXPECT_EQ(i64, -1);
  EXPECT_TRUE(String_ToInt64("0b1_1", &i64));
  EXPECT_EQ(i64, 3);
  EXPECT_FALSE(String_ToInt64("ref 12", &i64));
  EXPECT_FALSE(String_ToInt64("12 ", &i64));
  g_StrictNumberParse = false;
  EXPECT_TRUE(String_ToInt64("12 ", &i64));
  EXPECT_EQ(i64, 12);

  // The 32-bit form refuses trailing text in both modes.
  int32_t i32 = 0;
  EXPECT_FALSE(String_ToInt32("12 ", &i32));
  g_StrictNumberParse = true;
  EXPECT_FALSE(String_ToInt32("12 ", &i32));
  struct Case {
    const char* text;
    int32_t value;
  };
  const Case cases[] = {{"-5", -5},
                        {"1_000", 1000},
                        {"0xFFFFFFFF", -1},
                        {"4294967296", -1} /* beyond 32 bits: 0xFFFFFFFF */,
                        {"0x7F_FF", 0x7FFF}};
  for (const Case& c : cases) {
    ASSERT_TRUE(String_ToInt32(c.text, &i32)) << c.text;
    EXPECT_EQ(i32, c.value) << c.text;
  }
}

TEST_F(StrictParse, StringToBool) {
  struct Case {
    const char* text;
    bool ok, value;
  };
  const Case cases[] = {{"TRUE", true, true}, {"FaLsE", true, false}, {"0.6", true, true},
                        {"0.5", true, false}, {"yes", false, false},  {"", false, false}};
  for (const Case& c : cases) {
    bool b = !c.value;
    EXPECT_EQ(String_ToBool(c.text, &b), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(b, c.value) << c.text;
    }
  }
}

TEST(ValueConversions, Truncations) {
  EXPECT_EQ(Real_TruncateInt32(-2.9), -2);
  EXPECT_EQ(Real_TruncateInt32(2147483647.9), 2147483647);
  EXPECT_EQ(Real_TruncateInt32(2147483648.0), INT32_MIN);
  EXPECT_EQ(Real_TruncateInt32(-2147483648.9), -2147483647 - 1);
  EXPECT_EQ(Real_TruncateInt32(kNaN), INT32_MIN);
  EXPECT_EQ(Real_TruncateInt64(kInf), INT64_MAX);
  EXPECT_EQ(Real_TruncateInt64(-kInf), INT64_MIN);
  EXPECT_EQ(Real_TruncateInt64(kNaN), 0);
  EXPECT_EQ(Real_TruncateInt64(1e30), INT64_MAX);
  EXPECT_EQ(Real_TruncateInt64(-3.7), -3);
}

// Each conversion over the kinds it accepts and the errors it reports.
TEST(ValueConversions, KindsAndErrors) {
  KXObjectBase plainStruct;
  CInstance instance(100007);
  int marker = 0;
  RValue array;
  Value_MakeArray(&array);

  struct Case {
    const char* label;
    std::function<void()> call;
    const char* error; // "" when the call must succeed
  };
  const Case cases[] = {
      // Value_GetBool
      {"bool 0.5",
       [] {
         RValue v(0.5);
         EXPECT_FALSE(Value_GetBool(&v));
       },
       ""},
      {"bool 0.51",
       [] {
         RValue v(0.51);
         EXPECT_TRUE(Value_GetBool(&v));
       },
       ""},
      {"bool NaN",
       [] {
         RValue v(kNaN);
         EXPECT_FALSE(Value_GetBool(&v));
       },
       ""},
      {"bool TRUE",
       [] {
         RValue v("TRUE");
         EXPECT_TRUE(Value_GetBool(&v));
       },
       ""},
      {"bool null text",
       [] {
         RValue v = NoText();
         EXPECT_FALSE(Value_GetBool(&v));
       },
       ""},
      {"bool int32 -1",
       [] {
         RValue v = Int32(-1);
         EXPECT_FALSE(Value_GetBool(&v));
       },
       ""},
      {"bool ptr",
       [&] {
         RValue v = Raw(VALUE_PTR, int64_t(&marker));
         EXPECT_TRUE(Value_GetBool(&v));
       },
       ""},
      {"bool yes",
       [] {
         RValue v("yes");
         Value_GetBool(&v);
       },
       "unable to convert string \"yes\" to bool"},
      {"bool array", [&] { Value_GetBool(&array); }, "bool argument is array"},
      {"bool unset",
       [] {
         RValue v;
         Value_GetBool(&v);
       },
       "bool argument is unset"},
      {"bool null",
       [] {
         RValue v = Raw(VALUE_NULL);
         Value_GetBool(&v);
       },
       "bool argument incorrect type 12"},
      // Value_GetInt32
      {"i32 -2.9",
       [] {
         RValue v(-2.9);
         EXPECT_EQ(Value_GetInt32(&v), -2);
       },
       ""},
      {"i32 3e9",
       [] {
         RValue v(3e9);
         EXPECT_EQ(Value_GetInt32(&v), INT32_MIN);
       },
       ""},
      {"i32 int64",
       [] {
         RValue v(int64_t(0x100000005));
         EXPECT_EQ(Value_GetInt32(&v), 5);
       },
       ""},
      {"i32 ref",
       [] {
         RValue v = Ref(REFTYPE_SPRITE, 9);
         EXPECT_EQ(Value_GetInt32(&v), 9);
       },
       ""},
      {"i32 instance",
       [&] {
         RValue v = Obj(&instance);
         EXPECT_EQ(Value_GetInt32(&v), 100007);
       },
       ""},
      {"i32 null text",
       [] {
         RValue v = NoText();
         EXPECT_EQ(Value_GetInt32(&v), 0);
       },
       ""},
      {"i32 hex",
       [] {
         RValue v("0x10");
         EXPECT_EQ(Value_GetInt32(&v), 16);
       },
       ""},
      {"i32 12 space",
       [] {
         RValue v("12 ");
         Value_GetInt32(&v);
       },
       "unable to convert string \"12 \" to integer"},
      {"i32 struct",
       [&] {
         RValue v = Obj(&plainStruct);
         Value_GetInt32(&v);
       },
       "I32 argument incorrect type 6"},
      {"i32 array", [&] { Value_GetInt32(&array); }, "I32 argument is array"},
      {"i32 undefined",
       [] {
         RValue v = Raw(VALUE_UNDEFINED);
         Value_GetInt32(&v);
       },
       "I32 argument is undefined"},
      {"i32 unset",
       [] {
         RValue v;
         Value_GetInt32(&v);
       },
       "I32 argument is unset"},
      {"i32 vec3",
       [] {
         RValue v = Raw(VALUE_VEC3);
         Value_GetInt32(&v);
       },
       "I32 argument incorrect type 4"},
      // Value_GetInt64
      {"i64 +inf",
       [] {
         RValue v(kInf);
         EXPECT_EQ(Value_GetInt64(&v), INT64_MAX);
       },
       ""},
      {"i64 -inf",
       [] {
         RValue v(-kInf);
         EXPECT_EQ(Value_GetInt64(&v), INT64_MIN);
       },
       ""},
      {"i64 NaN",
       [] {
         RValue v(kNaN);
         EXPECT_EQ(Value_GetInt64(&v), 0);
       },
       ""},
      {"i64 ref",
       [] {
         RValue v = Ref(REFTYPE_SPRITE, -2);
         EXPECT_EQ(Value_GetInt64(&v), -2);
       },
       ""},
      {"i64 text",
       [] {
         RValue v("0x1_0000_0000");
         EXPECT_EQ(Value_GetInt64(&v), 0x100000000);
       },
       ""},
      {"i64 bad text",
       [] {
         RValue v("x");
         Value_GetInt64(&v);
       },
       "unable to convert string \"x\" to int64"},
      {"i64 struct",
       [&] {
         RValue v = Obj(&plainStruct);
         Value_GetInt64(&v);
       },
       "I64 argument incorrect type 6"},
      {"i64 array", [&] { Value_GetInt64(&array); }, "INT64 argument is array"},
      {"i64 undefined",
       [] {
         RValue v = Raw(VALUE_UNDEFINED);
         Value_GetInt64(&v);
       },
       "I64 argument is undefined"},
      {"i64 unset",
       [] {
         RValue v;
         Value_GetInt64(&v);
       },
       "I64 argument is unset"},
      {"i64 null",
       [] {
         RValue v = Raw(VALUE_NULL);
         Value_GetInt64(&v);
       },
       "I64 argument incorrect type 12"},
      // Value_GetReal
      {"real +5",
       [] {
         RValue v("+5");
         EXPECT_EQ(Value_GetReal(&v), 5.0);
       },
       ""},
      {"real ref",
       [] {
         RValue v = Ref(REFTYPE_SPRITE, -2);
         EXPECT_EQ(Value_GetReal(&v), -2.0);
       },
       ""},
      {"real int64",
       [] {
         RValue v(int64_t(1) << 40);
         EXPECT_EQ(Value_GetReal(&v), 1099511627776.0);
       },
       ""},
      {"real instance",
       [&] {
         RValue v = Obj(&instance);
         EXPECT_EQ(Value_GetReal(&v), 100007.0);
       },
       ""},
      {"real bad text",
       [] {
         RValue v("5px");
         Value_GetReal(&v);
       },
       "unable to convert string \"5px\" to number"},
      {"real undefined",
       [] {
         RValue v = Raw(VALUE_UNDEFINED);
         Value_GetReal(&v);
       },
       "REAL argument incorrect type undefined"},
      {"real struct",
       [&] {
         RValue v = Obj(&plainStruct);
         Value_GetReal(&v);
       },
       "REAL argument incorrect type struct"},
      {"real array", [&] { Value_GetReal(&array); }, "REAL argument incorrect type array"},
      {"real unset",
       [] {
         RValue v;
         Value_GetReal(&v);
       },
       "REAL argument is unset"},
      // Value_GetPtr
      {"ptr 3.9",
       [] {
         RValue v(3.9);
         EXPECT_EQ(Value_GetPtr(&v), reinterpret_cast<void*>(3));
       },
       ""},
      {"ptr hex text",
       [] {
         RValue v("ff");
         EXPECT_EQ(Value_GetPtr(&v), reinterpret_cast<void*>(0xff));
       },
       ""},
      {"ptr int32",
       [] {
         RValue v = Int32(-1);
         EXPECT_EQ(Value_GetPtr(&v), reinterpret_cast<void*>(intptr_t(-1)));
       },
       ""},
      {"ptr object",
       [&] {
         RValue v = Obj(&plainStruct);
         EXPECT_EQ(Value_GetPtr(&v), &plainStruct);
       },
       ""},
      {"ptr undefined",
       [] {
         RValue v = Raw(VALUE_UNDEFINED);
         Value_GetPtr(&v);
       },
       "PTR argument is undefined"},
      {"ptr unset",
       [] {
         RValue v;
         Value_GetPtr(&v);
       },
       "PTR argument is unset"},
      {"ptr null",
       [] {
         RValue v = Raw(VALUE_NULL);
         Value_GetPtr(&v);
       },
       "PTR argument incorrect type 12"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ErrorOf(c.call), c.error) << c.label;
}

TEST(ValueConversions, HashKeys) {
  RValue text("abc");
  EXPECT_EQ(Value_GetHash(&text), int64_t(0xCADBBE3D));
  EXPECT_EQ(Value_GetHash32(&text), 0xCADBBE3Du);
  RValue nullRecord = Raw(VALUE_STRING);
  EXPECT_EQ(Value_GetHash(&nullRecord), 0);
  EXPECT_EQ(Value_GetHash32(&nullRecord), 0u);
  RValue nullText = NoText();
  EXPECT_EQ(Value_GetHash(&nullText), int64_t(0xFFFFFFFF));
  RValue undefined = Raw(VALUE_UNDEFINED);
  EXPECT_EQ(Value_GetHash(&undefined), 1);
  EXPECT_EQ(Value_GetHash32(&undefined), 1u);
  RValue minusOne = Int32(-1);
  EXPECT_EQ(Value_GetHash(&minusOne), -1);
  RValue real(1.5);
  EXPECT_EQ(Value_GetHash(&real), real.v64);
  RValue negative(-3.5);
  EXPECT_EQ(Value_GetHash32(&negative), uint32_t(-3));
  RValue wide(int64_t(0x100000007));
  EXPECT_EQ(Value_GetHash32(&wide), 7u);
  RValue array;
  Value_MakeArray(&array);
  RValue one(1.0);
  Array_SetElement(&array, &one, 0);
  EXPECT_EQ(Value_GetHash32(&array), uint32_t(reinterpret_cast<uintptr_t>(array.arr->items)));
  RValue nullArray = Raw(VALUE_ARRAY);
  EXPECT_EQ(Value_GetHash32(&nullArray), 0u);
  RValue unset;
  EXPECT_EQ(ErrorOf([&] { Value_GetHash(&unset); }), "HASH argument is unset");
  EXPECT_EQ(ErrorOf([&] { Value_GetHash32(&unset); }), "HASH argument is unset");
}

TEST(ValueConversions, InlineForms) {
  RValue real(2.5), text("7");
  EXPECT_EQ(Value_AsReal(&real), 2.5);
  EXPECT_EQ(Value_AsReal(&text), 7.0);
  EXPECT_TRUE(Value_AsBool(&text));
  EXPECT_EQ(Value_AsInt32(&text), 7);
}

TEST(TextHelpers, IntToString) {
  struct Case {
    int32_t value, radix;
    const char* text;
  };
  const Case cases[] = {{255, 16, "ff"}, {-255, 10, "-255"}, {-1, 16, "ffffffff"},          {0, 2, "0"},
                        {5, 2, "101"},   {35, 36, "z"},      {INT32_MIN, 10, "-2147483648"}};
  for (const Case& c : cases) {
    char buffer[40];
    EXPECT_STREQ(IntToString(c.value, buffer, c.radix), c.text);
  }
}

TEST(TextHelpers, LengthEmptyAndExtensionPrint) {
  EXPECT_EQ(Text_LengthBounded("abc", 2), 2u);
  EXPECT_EQ(Text_LengthBounded("abc", 10), 3u);
  EXPECT_STREQ(Text_Empty(), "");
  static std::string captured;
  captured.clear();
  Console_SetHook([](const char* text) { captured += text; });
  Debug_PrintfForExtension("ext %d %s", 4, "%d");
  Console_SetHook(nullptr);
  EXPECT_EQ(captured, "ext 4 %d");
}
