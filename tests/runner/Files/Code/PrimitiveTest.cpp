// The primitive conversions: numbers of values and texts, texts of values, and
// objects asked for their primitive through valueOf and toString.
#include "Code/Primitive.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Code/Array.h"
#include "Object/Instance.h"
#include "Object/ScriptRef.h"
#include "Object/Struct.h"
#include "Variable/Property.h"
#include "support/TestValues.h"

using namespace testvalues;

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

// ---------------------------------------------------------------------------
// Objects asked for their primitive.

namespace {

constexpr int64_t kDefaultNaNBits = 0x7FF8000000000000;

// What the methods below saw: one letter per call, and the self of the last call.
std::string g_calls;
KXObjectBase* g_callSelf;
RValue g_returnText; // what TextMethod returns

RValue* Note(char letter, KXObjectBase* self) {
  g_calls += letter;
  g_callSelf = self;
  return nullptr;
}
RValue* SevenMethod(KXObjectBase* self, KXObjectBase*, RValue* result, int32_t, RValue**) {
  Note('v', self);
  Value_AssignReal(result, 7.0);
  return result;
}
RValue* TextMethod(KXObjectBase* self, KXObjectBase*, RValue* result, int32_t, RValue**) {
  Note('t', self);
  Value_Copy(result, &g_returnText);
  return result;
}
RValue* ObjectMethod(KXObjectBase* self, KXObjectBase*, RValue* result, int32_t, RValue**) {
  Note('o', self);
  Value_AssignObject(result, self);
  return result;
}
RValue* SilentMethod(KXObjectBase* self, KXObjectBase*, RValue* result, int32_t, RValue**) {
  Note('n', self);
  return result;
}
RValue* FailingMethod(KXObjectBase* self, KXObjectBase*, RValue* result, int32_t, RValue**) {
  Note('f', self);
  Error_Report("valueOf failed");
  return result;
}

RValue g_propertyMethod;
RValue* MethodGetter(KXObjectBase*, KXObjectBase*, RValue* result, int32_t, RValue**) {
  Value_Copy(result, &g_propertyMethod);
  return result;
}

int32_t NumberOf(RValue* result, const RValue& value) { return Value_ToNumber(result, &value, false); }
int32_t TextOf(RValue* result, const RValue& value) { return JS_ToString(result, &value); }

// A short description of a conversion's result.
std::string Describe(const RValue& v) {
  std::ostringstream out;
  switch (v.Kind()) {
  case VALUE_REAL:
    if (v.v64 == kDefaultNaNBits) return "NaN";
    out << v.real;
    return out.str();
  case VALUE_INT64:
    out << "int64 " << v.v64;
    return out.str();
  case VALUE_STRING:
    return std::string("'") + Value_CStringOrEmpty(&v) + "'";
  case VALUE_UNDEFINED:
    return "undefined";
  case VALUE_UNSET:
    return "unset";
  default:
    out << "kind " << v.Kind();
    return out.str();
  }
}

// Objects made by a test are freed with the collector's direct path at the end.
class PrimitiveObjects : public ::testing::Test {
protected:
  void SetUp() override {
    g_calls.clear();
    g_callSelf = nullptr;
    g_returnText = RValue("text");
  }
  KXObjectBase* Struct(const char* className = "Object") {
    KXObjectBase* o = KXObjectBase::Alloc(2, VALUE_UNSET, OBJECT_KIND_STRUCT);
    o->m_className = className;
    return Keep(o);
  }
  RValue Method(ScriptFunction fn) {
    CScriptRef* method = new CScriptRef();
    method->m_scriptFn = fn;
    return Obj(Keep(method));
  }
  // A struct whose toString and valueOf (each when given) run the functions.
  KXObjectBase* With(ScriptFunction toString, ScriptFunction valueOf, const char* className = "Object") {
    KXObjectBase* o = Struct(className);
    if (toString) Set(o, "toString", Method(toString));
    if (valueOf) Set(o, "valueOf", Method(valueOf));
    return o;
  }
  static void Set(KXObjectBase* o, const char* name, const RValue& value) { Struct_Set(o, name, &value); }
  KXObjectBase* Keep(KXObjectBase* o) {
    m_made.push_back(o);
    return o;
  }
  void TearDown() override {
    Value_AssignUndefined(&g_propertyMethod);
    Value_AssignUndefined(&g_returnText);
    for (KXObjectBase* o : m_made)
      if (o->m_slot >= 0) o->FreeObject(true);
  }
  std::vector<KXObjectBase*> m_made;
};

} // namespace

TEST_F(PrimitiveObjects, DefaultValueOrderByHint) {
  struct Case {
    ScriptFunction toString;
    ScriptFunction valueOf;
    const char* className;
    int32_t hint;
    int32_t status;
    const char* result; // Describe() of the result, which starts as -1
    const char* calls;
  };
  const Case cases[] = {
      {TextMethod, SevenMethod, "Object", PRIMITIVE_HINT_NUMBER, PRIMITIVE_DONE, "7", "v"},
      {TextMethod, SevenMethod, "Object", VALUE_INT32, PRIMITIVE_DONE, "7", "v"},
      {TextMethod, SevenMethod, "Object", VALUE_INT64, PRIMITIVE_DONE, "7", "v"},
      {TextMethod, SevenMethod, "Object", 5, PRIMITIVE_DONE, "7", "v"},
      {TextMethod, SevenMethod, "Object", PRIMITIVE_HINT_TEXT, PRIMITIVE_DONE, "'text'", "t"},
      // A Date prefers text under any hint that is not a number kind.
      {TextMethod, SevenMethod, "Date", 5, PRIMITIVE_DONE, "'text'", "t"},
      {TextMethod, SevenMethod, "Date", PRIMITIVE_HINT_NUMBER, PRIMITIVE_DONE, "7", "v"},
      // A method returning no primitive passes the turn on (text) or gives NaN (number).
      {ObjectMethod, SevenMethod, "Object", PRIMITIVE_HINT_TEXT, PRIMITIVE_DONE, "7", "ov"},
      {TextMethod, ObjectMethod, "Object", PRIMITIVE_HINT_NUMBER, PRIMITIVE_DONE, "NaN", "o"},
      {ObjectMethod, ObjectMethod, "Object", PRIMITIVE_HINT_TEXT, PRIMITIVE_NO_PRIMITIVE, "-1", "oo"},
      {TextMethod, nullptr, "Object", PRIMITIVE_HINT_NUMBER, PRIMITIVE_DONE, "NaN", ""},
      {nullptr, nullptr, "Object", PRIMITIVE_HINT_TEXT, PRIMITIVE_NO_PRIMITIVE, "-1", ""},
      {nullptr, SevenMethod, "Object", PRIMITIVE_HINT_TEXT, PRIMITIVE_DONE, "7", "v"},
      // A method that returns nothing returned undefined, a primitive.
      {SilentMethod, SevenMethod, "Object", PRIMITIVE_HINT_TEXT, PRIMITIVE_DONE, "undefined", "n"},
  };
  for (const Case& c : cases) {
    g_calls.clear();
    KXObjectBase* o = With(c.toString, c.valueOf, c.className);
    RValue result(-1.0);
    EXPECT_EQ(JS_DefaultValue(o, &result, c.hint), c.status)
        << c.className << " " << c.hint << " " << c.calls;
    EXPECT_EQ(Describe(result), c.result) << c.className << " " << c.hint << " " << c.calls;
    EXPECT_EQ(g_calls, c.calls) << c.className << " " << c.hint;
  }
}

// The methods are found along the prototype chain and through property getters, and
// run with the object (or a bound method's own self) as self.
TEST_F(PrimitiveObjects, MethodLookupAndSelf) {
  KXObjectBase* proto = With(nullptr, SevenMethod);
  KXObjectBase* child = Struct();
  child->m_prototype = proto;
  RValue result;
  EXPECT_EQ(NumberOf(&result, Obj(child)), PRIMITIVE_DONE);
  EXPECT_EQ(Describe(result), "7");
  EXPECT_EQ(g_callSelf, child);

  KXObjectBase* bound = Struct();
  RValue method = Method(SevenMethod);
  static_cast<CScriptRef*>(method.obj)->m_boundSelf = Obj(bound);
  KXObjectBase* holder = Struct();
  Set(holder, "valueOf", method);
  NumberOf(&result, Obj(holder));
  EXPECT_EQ(g_callSelf, bound);

  g_propertyMethod = Method(TextMethod);
  KXObjectBase* viaProperty = Struct();
  Set(viaProperty, "toString", Obj(Keep(Property_New(nullptr, MethodGetter, nullptr))));
  EXPECT_EQ(TextOf(&result, Obj(viaProperty)), PRIMITIVE_DONE);
  EXPECT_EQ(Describe(result), "'text'");
  EXPECT_EQ(g_callSelf, viaProperty);
}

TEST_F(PrimitiveObjects, Errors) {
  // A method slot holding a value that has no callable form.
  KXObjectBase* arrayMember = Struct();
  RValue array;
  Value_MakeArray(&array);
  Set(arrayMember, "toString", array);
  RValue result;
  EXPECT_EQ(ErrorOf([&] { TextOf(&result, Obj(arrayMember)); }), "unhandled type for JS_IsCallable 2");
  // Kinds with no primitive form.
  EXPECT_EQ(ErrorOf([&] { F_JS_ToPrimitive(&result, &array, PRIMITIVE_HINT_NUMBER); }),
            "unhandled type for F_JS_ToPrimitive (2)");
  RValue pointer = Raw(VALUE_PTR);
  EXPECT_EQ(ErrorOf([&] { F_JS_ToPrimitive(&result, &pointer, PRIMITIVE_HINT_TEXT); }),
            "unhandled type for F_JS_ToPrimitive (3)");
  // A failing method's error reaches the caller unchanged, and nothing else is tried.
  KXObjectBase* failing = With(TextMethod, FailingMethod);
  EXPECT_EQ(ErrorOf([&] { NumberOf(&result, Obj(failing)); }), "valueOf failed");
  EXPECT_EQ(g_calls, "f");
}

TEST_F(PrimitiveObjects, ToPrimitiveCopiesPrimitives) {
  for (RValue v : {RValue(2.5), RValue("s"), Undefined(), Int32(3), RValue(int64_t(1) << 40), Raw(VALUE_NULL),
                   RValue(true), Ref(REFTYPE_SPRITE, 4)}) {
    RValue result;
    EXPECT_EQ(F_JS_ToPrimitive(&result, &v, PRIMITIVE_HINT_TEXT), PRIMITIVE_DONE);
    EXPECT_EQ(result.Kind(), v.Kind());
    EXPECT_EQ(result.v64, v.v64);
  }
}

// Objects become numbers through their primitive; instances through their id.
TEST_F(PrimitiveObjects, NumbersOfObjects) {
  struct Case {
    const char* valueOf; // the text valueOf returns; null: the struct has no valueOf
    const char* number;
  };
  const Case cases[] = {
      {"0xFFFFFFFF", "int64 4294967295"}, {" 12 ", "12"}, {"12px", "nan"}, {nullptr, "NaN"}};
  for (const Case& c : cases) {
    if (c.valueOf) g_returnText = RValue(c.valueOf);
    RValue result;
    EXPECT_EQ(NumberOf(&result, Obj(With(nullptr, c.valueOf ? TextMethod : nullptr))), PRIMITIVE_DONE);
    EXPECT_EQ(Describe(result), c.number);
  }
  RValue result;
  EXPECT_EQ(NumberOf(&result, Obj(nullptr)), PRIMITIVE_DONE);
  EXPECT_EQ(Describe(result), "NaN");

  CInstance* instance = new CInstance(100007);
  Set(instance, "valueOf", Method(SevenMethod));
  g_calls.clear();
  NumberOf(&result, Obj(instance));
  EXPECT_EQ(Describe(result), "100007");
  EXPECT_EQ(g_calls, "") << "an instance's number is its id; valueOf is not asked";
  instance->Free(false); // deletes the record
}

TEST_F(PrimitiveObjects, TextsOfValues) {
  const double inf = std::numeric_limits<double>::infinity();
  RValue array;
  Value_MakeArray(&array);
  struct Case {
    RValue value;
    const char* text;
  };
  const Case cases[] = {
      {Int32(5), "5"},
      {RValue(true), "true"},
      {RValue(false), "false"},
      {Raw(VALUE_NULL), "null"},
      {Undefined(), "undefined"},
      {RValue(std::nan("")), "NaN"},
      {Raw(VALUE_REAL, 0x7FFFFFFFFFFFFFFF), "NaN"},
      {RValue(inf), "Infinity"},
      {RValue(-inf), "-Infinity"},
      {RValue(-0.0), "0"},
      {RValue(0.0), "0"},
      {RValue(0.1 + 0.2), "0.30000000000000004"},
      {RValue(1e21), "1e+21"},
      {RValue(5e-324), "5e-324"},
      {RValue(-1.5), "-1.5"},
      {RValue(int64_t(1) << 60), "1152921504606847000"},
      {Ref(REFTYPE_SPRITE, 3), "3"},
      {RValue("as is"), "as is"},
      {array, "[[unknown]]"},
      {RValue(), "[[unknown]]"},
      {Raw(VALUE_PTR), "[[unknown]]"},
      {Raw(VALUE_ITERATOR), "[[unknown]]"},
      {Obj(With(TextMethod, nullptr)), "text"},
      {Obj(With(nullptr, SevenMethod)), "7"}, // toString missing: valueOf's number as text
  };
  for (const Case& c : cases) {
    RValue result(42.0);
    EXPECT_EQ(JS_ToString(&result, &c.value), PRIMITIVE_DONE) << c.text;
    ASSERT_EQ(result.Kind(), uint32_t(VALUE_STRING)) << c.text;
    EXPECT_STREQ(Value_CStringOrEmpty(&result), c.text);
  }
  // A string result shares the string's record.
  RValue text("shared");
  RValue result;
  JS_ToString(&result, &text);
  EXPECT_EQ(result.str, text.str);
  // The result may be the value itself.
  RValue self = Obj(With(TextMethod, nullptr));
  EXPECT_EQ(JS_ToString(&self, &self), PRIMITIVE_DONE);
  EXPECT_EQ(Describe(self), "'text'");
}

// An object with neither method has no text: status 1, and the result is unset.
TEST_F(PrimitiveObjects, ObjectWithoutTextLeavesResultUnset) {
  KXObjectBase* plain = Struct();
  RValue result("old");
  EXPECT_EQ(TextOf(&result, Obj(plain)), PRIMITIVE_NO_PRIMITIVE);
  EXPECT_TRUE(result.IsUnset());
  KXObjectBase* objectsOnly = With(ObjectMethod, ObjectMethod);
  EXPECT_EQ(TextOf(&result, Obj(objectsOnly)), PRIMITIVE_NO_PRIMITIVE);
  EXPECT_TRUE(result.IsUnset());
}
