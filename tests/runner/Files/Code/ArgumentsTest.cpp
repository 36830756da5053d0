// Argument getters: accepted kinds, conversions of digit strings, reference checks,
// and the exact error text of every getter.
#include "Code/Arguments.h"

#include <cmath>
#include <functional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "Code/Array.h"
#include "Code/Conversions.h"
#include "Code/Exception.h"
#include "Code/Function.h"
#include "Debug/Error.h"
#include "Object/Instance.h"
#include "support/TestValues.h"
#include "Code/Method.h"
#include "Function/Function_Init.h"
#include "Object/ScriptRef.h"

namespace {

using namespace testvalues;



// Arguments with the value under test at index 2 (so argument number 3).
struct Args {
  explicit Args(const RValue& v) { values[2] = v; }
  RValue values[3];
};

bool IsEven(int32_t index) { return index % 2 == 0; }

} // namespace

// Every getter's text for a wrong kind, naming the current built-in.
TEST(ArgumentErrors, TextsNameBuiltinArgumentAndKind) {
  CInstance instance(100001);
  KXObjectBase plainStruct;
  RValue immutable;
  Value_MakeArray(&immutable);
  immutable.arr->flags |= ARRAY_FLAG_IMMUTABLE;
  void* table[5] = {&plainStruct, nullptr, &plainStruct, &plainStruct, &plainStruct};

  using Call = std::function<void(RValue*)>;
  struct Case {
    RValue value;
    Call call;
    const char* text;
  };
  const Case cases[] = {
      {RValue("1"), [](RValue* a) { Arg_GetBool(a, 2); },
       "my_fn argument 3 incorrect type (string) expecting a Boolean (KXGB)"},
      {Obj(&instance), [](RValue* a) { Arg_GetReal(a, 2); },
       "my_fn argument 3 incorrect type (struct) expecting a Number (KXGR)"},
      {Raw(VALUE_UNDEFINED), [](RValue* a) { Arg_GetFloat(a, 2); },
       "my_fn argument 3 incorrect type (undefined) expecting a Number (KXGF)"},
      {RValue("-3"), [](RValue* a) { Arg_GetInt32(a, 2); },
       "my_fn argument 3 incorrect type (string) expecting a Number (KXGI32)"},
      {immutable, [](RValue* a) { Arg_GetUint32(a, 2); },
       "my_fn argument 3 incorrect type (array) expecting a Number (KXGU32)"},
      {Obj(&plainStruct), [](RValue* a) { Arg_GetInt64(a, 2); },
       "my_fn argument 3 incorrect type (struct) expecting a Number"},
      {RValue(1.0), [](RValue* a) { Arg_GetPtr(a, 2); },
       "my_fn argument 3 incorrect type (number) expecting a Pointer"},
      {RValue(true), [](RValue* a) { Arg_GetPtrOrNumber(a, 2); },
       "my_fn argument 3 incorrect type (bool) expecting a Number or Pointer"},
      {RValue(), [](RValue* a) { Arg_GetString(a, 2); },
       "my_fn argument 3 incorrect type (unknown) expecting a String (KXGS)"},
      {Obj(&instance), [](RValue* a) { Arg_GetStruct(a, 2); },
       "my_fn argument 3 cannot be an instance"},
      {RValue(1.0), [](RValue* a) { Arg_GetStruct(a, 2); },
       "my_fn argument 3 incorrect type (number) needs to be a struct"},
      {RValue(1.0), [](RValue* a) { Arg_GetArray(a, 2, false); }, "my_fn :: argument 2 is not an array"},
      {immutable, [](RValue* a) { Arg_GetArray(a, 2, true); },
       "my_fn :: argument 2 cannot be an immutable array"},
      {RValue(99999.0), [](RValue* a) { Arg_GetCallable(a, 2, nullptr, nullptr); },
       "my_fn :: argument 2 is neither a method or a function"},
      {Ref(REFTYPE_DS_MAP, 1), [](RValue* a) { Arg_GetRefOfType(a, 2, REFTYPE_DS_LIST, false); },
       "my_fn argument 3 incorrect type (ds_map) expecting a ds_list"},
      {Raw(VALUE_UNDEFINED), [](RValue* a) { Arg_GetRefOfType(a, 2, REFTYPE_SPRITE, false); },
       "my_fn argument 3 incorrect type (undefined) expecting a sprite"},
      {RValue(5.0), [](RValue* a) { Arg_GetRefIndex(a, 2, REFTYPE_SPRITE, 5, nullptr, false, false); },
       "my_fn argument 3 invalid reference to (sprite) - requested 5 max is 5"},
      {Ref(REFTYPE_SPRITE, -1),
       [](RValue* a) { Arg_GetRefIndex(a, 2, REFTYPE_SPRITE, 5, nullptr, false, false); },
       "my_fn argument 3 invalid reference to (sprite) - requested -1 max is 5"},
      {RValue(1.0), [&](RValue* a) { Arg_GetRefIndex(a, 2, REFTYPE_ROOM, 5, table, false, false); },
       "my_fn argument 3 invalid reference to (room) - requested 1 max is 5"},
      {RValue(7.0), [](RValue* a) { Arg_GetRefIndex(a, 2, 0x1000020, 5, nullptr, false, false); },
       "my_fn argument 3 invalid reference to (unknown) - requested 7 max is 5"},
      {Ref(REFTYPE_LAYER, 7),
       [](RValue* a) { Arg_GetRefChecked(a, 2, REFTYPE_LAYER, IsEven, false, false); },
       "my_fn argument 3 invalid reference to (layer) - requested 7"},
  };
  BuiltinEntry entry{"my_fn", nullptr, 3};
  CurrentBuiltinScope scope(&entry);
  for (const Case& c : cases) {
    Args args(c.value);
    EXPECT_EQ(ErrorOf([&] { c.call(args.values); }), c.text);
  }
}

TEST(ArgumentErrors, OutsideAnyBuiltinTheNameIsUnknownFunction) {
  ASSERT_EQ(g_CurrentBuiltin, nullptr);
  Args args(Raw(VALUE_UNDEFINED));
  EXPECT_EQ(ErrorOf([&] { Arg_GetReal(args.values, 2); }),
            "Unknown Function argument 3 incorrect type (undefined) expecting a Number (KXGR)");
}

// Off the main thread a report returns, and the getters hand back their neutral
// values.
TEST(ArgumentErrors, ReturnValuesWhenTheReportReturns) {
  Error_ClearState();
  RValue unset;
  RValue wrongRef = Ref(REFTYPE_DS_MAP, 3);
  std::thread worker([&] {
    Args u(unset), r(wrongRef);
    EXPECT_FALSE(Arg_GetBool(u.values, 2));
    EXPECT_EQ(Arg_GetReal(u.values, 2), 0.0);
    EXPECT_EQ(Arg_GetInt32(u.values, 2), 0);
    EXPECT_EQ(Arg_GetPtr(u.values, 2), nullptr);
    EXPECT_EQ(Arg_GetPtrOrNumber(u.values, 2), -1);
    EXPECT_STREQ(Arg_GetString(u.values, 2), "");
    EXPECT_EQ(Arg_GetStruct(u.values, 2), nullptr);
    EXPECT_EQ(Arg_GetArray(u.values, 2, false), nullptr);
    EXPECT_EQ(Arg_GetCallable(u.values, 2, nullptr, nullptr), nullptr);
    EXPECT_EQ(Arg_GetRefOfType(r.values, 2, REFTYPE_DS_LIST, false), -1);
  });
  worker.join();
  EXPECT_TRUE(Error_Occurred());
  // The first error shown is fatal and holds back later ones: clear it first.
  Error_ClearState();
  std::thread refWorker([&] {
    Args r(wrongRef);
    EXPECT_EQ(Arg_GetRefIndex(r.values, 2, REFTYPE_DS_LIST, 10, nullptr, false, false), -1);
  });
  refWorker.join();
  EXPECT_STREQ(Error_LastText(), "Unknown Function argument 3 incorrect type (ds_map) expecting a ds_list");
  Error_ClearState();
}

TEST(ArgumentGetters, BoolAndReal) {
  int marker = 0;
  struct BoolCase {
    RValue value;
    bool expected;
  };
  RValue nanBool(true);
  nanBool.real = NAN;
  const BoolCase bools[] = {{RValue(0.5), false},
                            {RValue(0.6), true},
                            {nanBool, true},
                            {RValue(NAN), false},
                            {Int32(-1), false},
                            {Int32(1), true},
                            {RValue(int64_t(2)), true},
                            {Ref(REFTYPE_SPRITE, 0), false},
                            {Raw(VALUE_PTR, int64_t(&marker)), true},
                            {Raw(VALUE_UNDEFINED), false}};
  for (const BoolCase& c : bools) {
    Args args(c.value);
    EXPECT_EQ(Arg_GetBool(args.values, 2), c.expected) << Value_KindName(&c.value);
  }

  struct RealCase {
    RValue value;
    double expected;
  };
  const RealCase reals[] = {{RValue(2.5), 2.5},
                            {RValue(true), 1.0},
                            {Int32(-5), -5.0},
                            {Ref(REFTYPE_SPRITE, -2), -2.0},
                            {RValue(int64_t(1) << 40), 1099511627776.0},
                            {RValue("12"), 12.0},
                            {RValue("0x10"), 16.0},
                            {RValue("1e3"), 1000.0}};
  for (const RealCase& c : reals) {
    Args args(c.value);
    EXPECT_EQ(Arg_GetReal(args.values, 2), c.expected);
  }
  // A digit string is read as a script number, which gives NaN for trailing text.
  Args px(RValue("12px"));
  EXPECT_TRUE(std::isnan(Arg_GetReal(px.values, 2)));
}

TEST(ArgumentGetters, FloatTakesNegativeTextsAndInstances) {
  CInstance instance(100002);
  Args minus(RValue("-3")), inst(Obj(&instance)), real(RValue(0.1));
  EXPECT_EQ(Arg_GetFloat(minus.values, 2), -3.0f);
  EXPECT_EQ(Arg_GetFloat(inst.values, 2), 100002.0f);
  EXPECT_EQ(Arg_GetFloat(real.values, 2), 0.1f);
  Args lone(RValue("-"));
  EXPECT_NE(ErrorOf([&] { Arg_GetFloat(lone.values, 2); }), "");
}

TEST(ArgumentGetters, Integers) {
  CInstance instance(100009);
  struct Case {
    RValue value;
    int32_t i32;
    uint32_t u32;
    int64_t i64;
  };
  const Case cases[] = {
      {RValue(4294967295.0), -1, 0xFFFFFFFFu, 4294967295},
      {RValue(-1.5), -1, 0xFFFFFFFFu, -1},
      {RValue(-3e9), 1294967296, 0x80000000u, -3000000000}, // Uint32 truncates a negative as int32
      {RValue(2.9), 2, 2u, 2},
      {RValue(true), 1, 1u, 1},
      {RValue("42"), 42, 42u, 42},
      {RValue("0xFFFFFFFFFF"), -1, 0xFFFFFFFFu, 0xFFFFFFFFFF},
      {Obj(&instance), 100009, 100009u, 100009},
      {Int32(-7), -7, uint32_t(-7), -7},
      {RValue(int64_t(0x100000005)), 5, 5u, 0x100000005},
      {Ref(REFTYPE_SPRITE, -2), -2, uint32_t(-2), -2},
  };
  for (const Case& c : cases) {
    Args args(c.value);
    EXPECT_EQ(Arg_GetInt32(args.values, 2), c.i32) << Value_KindName(&c.value);
    EXPECT_EQ(Arg_GetUint32(args.values, 2), c.u32) << Value_KindName(&c.value);
    EXPECT_EQ(Arg_GetInt64(args.values, 2), c.i64) << Value_KindName(&c.value);
  }
  Args big(RValue(1e30));
  EXPECT_EQ(Arg_GetInt64(big.values, 2), INT64_MAX);
}

TEST(ArgumentGetters, Pointers) {
  int marker = 0;
  Args ptr(Raw(VALUE_PTR, int64_t(&marker)));
  EXPECT_EQ(Arg_GetPtr(ptr.values, 2), &marker);
  EXPECT_EQ(Arg_GetPtrOrNumber(ptr.values, 2), int64_t(&marker));
  Args real(RValue(7.9)), neg(Int32(-3)), wide(RValue(int64_t(1) << 40));
  EXPECT_EQ(Arg_GetPtrOrNumber(real.values, 2), 7);
  EXPECT_EQ(Arg_GetPtrOrNumber(neg.values, 2), -3);
  EXPECT_EQ(Arg_GetPtrOrNumber(wide.values, 2), int64_t(1) << 40);
}

TEST(ArgumentGetters, StringsAndPrintableTexts) {
  RValue array;
  Value_MakeArray(&array);
  RValue one(1.0), a("a");
  Array_SetElement(&array, &one, 0);
  Array_SetElement(&array, &a, 1);
  struct Case {
    RValue value;
    const char* text;
  };
  RValue nullText;
  Value_InitString(&nullText, nullptr);
  const Case cases[] = {{RValue("hello"), "hello"},
                        {nullText, ""},
                        {Raw(VALUE_STRING), ""},
                        {RValue(3.5), "3.50"},
                        {RValue(true), "1"},
                        {array, "[ 1,\"a\" ]"},
                        {Raw(VALUE_UNDEFINED), "undefined"},
                        {Ref(REFTYPE_DS_MAP, 4), "ref ds_map 4"},
                        {RValue(int64_t(-9)), "-9"}};
  for (const Case& c : cases) {
    Args args(c.value);
    EXPECT_STREQ(Arg_GetString(args.values, 2), c.text);
  }
  // A string's own text is handed out without a copy.
  Args s(RValue("own"));
  EXPECT_EQ(Arg_GetString(s.values, 2), s.values[2].str->text);
}

TEST(ArgumentGetters, StructsArraysAndCallables) {
  KXObjectBase plainStruct;
  CScriptRef& method = *new CScriptRef(); // a collector object: never deleted by its user
  Args st(Obj(&plainStruct));
  EXPECT_EQ(Arg_GetStruct(st.values, 2), &plainStruct);
  RValue array;
  Value_MakeArray(&array);
  Args arr(array);
  EXPECT_EQ(Arg_GetArray(arr.values, 2, true), array.arr);
  Args m(Obj(&method));
  EXPECT_EQ(Arg_GetCallable(m.values, 2, nullptr, nullptr), &m.values[2]);
  EXPECT_EQ(ErrorOf([&] { Arg_GetCallable(st.values, 2, nullptr, nullptr); }),
            "Unknown Function :: argument 2 is neither a method or a function");
}

TEST(ArgumentGetters, FunctionIndexBecomesAMethodValue) {
  int32_t id = -1;
  if (!Function_Find("method", &id)) Function_Math_Init();
  ASSERT_TRUE(Function_Find("method", &id));
  Args index(RValue(double(id) + 0.5)); // a real names the index it truncates to
  RValue* callable = Arg_GetCallable(index.values, 2, nullptr, nullptr);
  ASSERT_NE(callable, nullptr);
  EXPECT_NE(callable, &index.values[2]);
  CScriptRef* method = Method_FromValue(callable);
  ASSERT_NE(method, nullptr);
  EXPECT_STREQ(method->m_name, "method");
  Args sprite(Ref(REFTYPE_SPRITE, id)); // only "script" references name functions
  EXPECT_EQ(ErrorOf([&] { Arg_GetCallable(sprite.values, 2, nullptr, nullptr); }),
            "Unknown Function :: argument 2 is neither a method or a function");
}

TEST(ArgumentGetters, References) {
  Args list(Ref(REFTYPE_DS_LIST, 6));
  EXPECT_EQ(Arg_GetRefOfType(list.values, 2, REFTYPE_DS_LIST, false), Ref_MakePayload(REFTYPE_DS_LIST, 6));
  Args number(RValue(6.0)), text(RValue("6"));
  EXPECT_EQ(Arg_GetRefOfType(number.values, 2, REFTYPE_DS_LIST, false), 6);
  EXPECT_EQ(Arg_GetRefOfType(text.values, 2, REFTYPE_DS_LIST, false), 6);
  // Quiet: a wrong type gives -1 without a report, an index out of range passes.
  Args map(Ref(REFTYPE_DS_MAP, 6));
  EXPECT_EQ(ErrorOf([&] { EXPECT_EQ(Arg_GetRefOfType(map.values, 2, REFTYPE_DS_LIST, true), -1); }), "");
  EXPECT_EQ(ErrorOf([&] {
              EXPECT_EQ(Arg_GetRefIndex(map.values, 2, REFTYPE_DS_LIST, 3, nullptr, false, true), -1);
            }),
            "");
  EXPECT_EQ(ErrorOf([&] {
              EXPECT_EQ(Arg_GetRefIndex(list.values, 2, REFTYPE_DS_LIST, 3, nullptr, false, true), 6);
            }),
            "");

  int live = 0;
  int* table[3] = {&live, nullptr, &live};
  Args sprite(Ref(REFTYPE_SPRITE, 2));
  EXPECT_EQ(Arg_GetRefIndex(sprite.values, 2, REFTYPE_SPRITE, 3, table, false, false), 2);
  // No check: any index passes and is returned.
  Args far(Ref(REFTYPE_SPRITE, 99));
  EXPECT_EQ(Arg_GetRefIndex(far.values, 2, REFTYPE_SPRITE, 3, table, true, false), 99);

  Args even(Ref(REFTYPE_LAYER, 4)), odd(Ref(REFTYPE_LAYER, 5));
  EXPECT_EQ(Arg_GetRefChecked(even.values, 2, REFTYPE_LAYER, IsEven, false, false), 4);
  EXPECT_EQ(Arg_GetRefChecked(odd.values, 2, REFTYPE_LAYER, IsEven, true, false), 5);
  EXPECT_EQ(Arg_GetRefChecked(odd.values, 2, REFTYPE_LAYER, nullptr, false, false), 5);
}
