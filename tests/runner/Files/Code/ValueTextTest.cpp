// Value_AppendText: number format, containers, recursion guard and error recovery.
#include "Code/ValueText.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "Code/Array.h"
#include "Code/Conversions.h"
#include "Code/Exception.h"
#include "Object/Instance.h"

namespace {

std::string TextOf(const RValue& v) {
  size_t capacity = 4; // small, so that appends must grow the buffer
  char* start = static_cast<char*>(Runtime_Alloc(capacity));
  char* cursor = start;
  *cursor = '\0';
  Value_AppendText(&cursor, &start, &capacity, &v);
  std::string text(start, size_t(cursor - start));
  EXPECT_EQ(text.size(), std::strlen(start)) << "text is NUL-terminated at the cursor";
  Runtime_Free(start);
  return text;
}

RValue ArrayOf(std::initializer_list<RValue> items) {
  RValue array;
  Value_MakeArray(&array);
  int32_t i = 0;
  for (const RValue& item : items)
    Array_SetElement(&array, &item, i++);
  return array;
}

} // namespace

TEST(ValueText, Reals) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double value;
    const char* text;
  };
  const Case cases[] = {
      {3.0, "3"},
      {3.5, "3.50"},
      {0.125, "0.13"},
      {-0.125, "-0.13"},
      {0.375, "0.38"},
      {2.675, "2.67"} /* just below the tie in binary */,
      {0.1, "0.10"},
      {-0.0, "0"},
      {inf, "inf"},
      {-inf, "-inf"},
      {NAN, "NaN"},
      {1e20, "100000000000000000000.00"},
      {-9223372036854775808.0, "-9223372036854775808"},
      {123456.875, "123456.88"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TextOf(RValue(c.value)), c.text) << c.value;
}

TEST(ValueText, ScalarKinds) {
  RValue i32;
  i32.kind = VALUE_INT32;
  i32.v64 = 0;
  i32.v32 = -7;
  EXPECT_EQ(TextOf(i32), "-7");
  EXPECT_EQ(TextOf(RValue(int64_t(1) << 40)), "1099511627776");
  EXPECT_EQ(TextOf(RValue(true)), "1");
  EXPECT_EQ(TextOf(RValue(false)), "0");
  RValue nanBool(true);
  nanBool.real = NAN;
  EXPECT_EQ(TextOf(nanBool), "1");
  RValue undefined;
  Value_InitUndefined(&undefined);
  EXPECT_EQ(TextOf(undefined), "undefined");
  RValue ptr;
  ptr.kind = VALUE_PTR;
  ptr.ptr = nullptr;
  EXPECT_EQ(TextOf(ptr), "null");
  RValue ref;
  Value_InitRef(&ref, REFTYPE_DS_MAP, 4);
  EXPECT_EQ(TextOf(ref), "ref ds_map 4");
  EXPECT_EQ(TextOf(RValue("a")), "a");
  RValue nullObject;
  Value_InitObject(&nullObject, nullptr);
  EXPECT_EQ(TextOf(nullObject), "null");
  RValue vec3;
  vec3.kind = VALUE_VEC3;
  EXPECT_EQ(TextOf(vec3), "");
}

TEST(ValueText, ArraysQuoteStringsAndNest) {
  RValue inner = ArrayOf({RValue(2.0)});
  EXPECT_EQ(TextOf(ArrayOf({RValue(1.0), RValue("a"), inner})), "[ 1,\"a\",[ 2 ] ]");
  RValue empty;
  Value_MakeArray(&empty);
  EXPECT_EQ(TextOf(empty), "[  ]");
  EXPECT_EQ(g_TextContainerDepth, 0);
}

TEST(ValueText, ArrayInsideItselfPrintsWarning) {
  RValue array = ArrayOf({RValue(1.0)});
  Array_SetElement(&array, &array, 1);
  EXPECT_EQ(TextOf(array), "[ 1,\"Warning: recursive array found\" ]");
  RValue nullRecord;
  nullRecord.kind = VALUE_ARRAY;
  nullRecord.arr = nullptr;
  EXPECT_EQ(TextOf(nullRecord), "\"Warning: recursive array found\"");
}

// An unset element reports an error out of the middle of a container; the depth and
// the visiting set must be restored, or the next print of the array would warn.
TEST(ValueText, ErrorInsideArrayLeavesNoStaleState) {
  RValue unset;
  RValue array = ArrayOf({RValue(1.0), unset});
  try {
    TextOf(array);
    FAIL() << "expected an error";
  } catch (const KXRILException& e) {
    EXPECT_STREQ(e.Message(), "STRING argument is unset");
  }
  EXPECT_EQ(g_TextContainerDepth, 0);
  Array_SetElement(&array, &array.arr->items[0], 1);
  EXPECT_EQ(TextOf(array), "[ 1,1 ]");
}

TEST(ValueText, ObjectsFirstForm) {
  CInstance instance(100004);
  KXObjectBase method;
  method.m_kind = OBJECT_KIND_SCRIPTREF;
  RValue a, b;
  Value_InitObject(&a, &instance);
  Value_InitObject(&b, &method);
  EXPECT_EQ(TextOf(a), "100004");
  EXPECT_EQ(TextOf(b), "function");
}
