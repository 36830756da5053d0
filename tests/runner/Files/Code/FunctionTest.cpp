// The built-in function table: registration and growth, duplicate names, lookups,
// the call by index with the current built-in that argument errors name, and the
// adapter that builds built-ins from C++ signatures.
#include "Code/Function.h"

#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Code/Builtins.h"
#include "Code/Exception.h"
#include "Code/Script.h"
#include "Debug/Error.h"
#include "Function/Function_Init.h"
#include "Object/Instance.h"
#include "datawriter/DataWriter.h"
#include "support/TestValues.h"

namespace {

using namespace testvalues;

// Each test starts from an empty table and leaves the runner's own table behind.
class FunctionTable : public ::testing::Test {
protected:
  void SetUp() override {
    Function_FreeTable();
    Error_ClearState();
  }
  void TearDown() override {
    Function_FreeTable();
    Function_Init();
    Error_ClearState();
  }
  // Registers fn under name and returns its index.
  static int32_t Add(const char* name, BuiltinFunction fn, int32_t argc = -1) {
    Function_Add(name, fn, argc);
    return Function_Count() - 1;
  }
  // Calls index with the values, as native code does.
  static RValue Call(int32_t index, std::initializer_list<RValue*> args, KXObjectBase* self = nullptr) {
    RValue result;
    std::vector<RValue*> pointers(args);
    Function_CallBuiltin(self, nullptr, &result, int32_t(pointers.size()), index, pointers.data());
    return result;
  }
};

void Nothing(RValue*, KXObjectBase*, KXObjectBase*, int32_t, RValue*) {}
void Other(RValue*, KXObjectBase*, KXObjectBase*, int32_t, RValue*) {}
double Identity(double x) { return x; }

} // namespace

TEST_F(FunctionTable, EntriesKeepTheirIndicesAsTheTableGrows) {
  // Names are not copied by the table, so they must outlive it.
  static std::deque<std::string> names;
  names.clear();
  for (int32_t i = 0; i < 1001; ++i) {
    names.push_back("fn_" + std::to_string(i));
    Function_Add(names.back().c_str(), i % 2 ? Nothing : Other, i % 7 - 1);
  }
  ASSERT_EQ(Function_Count(), 1001);
  for (int32_t i = 0; i < 1001; ++i) {
    const char* name = nullptr;
    BuiltinFunction fn = nullptr;
    int32_t argc = 99;
    ASSERT_TRUE(Function_GetBuiltinInfo(i, &name, &fn, &argc));
    EXPECT_STREQ(name, names[size_t(i)].c_str());
    EXPECT_EQ(fn, i % 2 ? Nothing : Other);
    EXPECT_EQ(argc, i % 7 - 1);
    int32_t id = -2;
    EXPECT_TRUE(Function_Find(name, &id));
    EXPECT_EQ(id, i);
  }
}

TEST_F(FunctionTable, InfoOutsideTheTableWritesNothing) {
  Add("only", Nothing, 2);
  for (int32_t index : {-1, 1, 100000}) {
    const char* name = "untouched";
    BuiltinFunction fn = Other;
    int32_t argc = 42;
    EXPECT_FALSE(Function_GetBuiltinInfo(index, &name, &fn, &argc));
    EXPECT_STREQ(name, "untouched");
    EXPECT_EQ(fn, Other);
    EXPECT_EQ(argc, 42);
    EXPECT_EQ(Function_GetEntry(index), nullptr);
  }
}

TEST_F(FunctionTable, FindOfEmptyMissingOrUnknownNamesGivesMinusOne) {
  Add("known", Nothing);
  for (const char* name : {(const char*)nullptr, "", "unknown", "Known", "known "}) {
    int32_t id = 7;
    EXPECT_FALSE(Function_Find(name, &id)) << (name ? name : "(null)");
    EXPECT_EQ(id, -1);
  }
}

// Scripts come first in the one id space: a script shadows a built-in of its name.
TEST_F(FunctionTable, FindPrefersAScriptOfTheSameName) {
  Add("shared_name", Nothing);
  Add("builtin_only", Nothing);
  DataWriter::FormWriter file;
  DataWriter::BuildSCPT(file, {{"other_script", 0}, {"shared_name", 1}});
  std::vector<uint8_t> image = file.Build();
  auto placed = file.Find("SCPT");
  ASSERT_TRUE(placed.has_value());
  ASSERT_TRUE(Script_Load(
      GameDataChunk{image.data(), uint32_t(image.size()), placed->offset, placed->length, "SCPT"}));
  int32_t id = -1;
  EXPECT_TRUE(Function_Find("shared_name", &id));
  EXPECT_EQ(id, kFunctionScriptBase + 1);
  EXPECT_TRUE(Function_Find("builtin_only", &id));
  EXPECT_EQ(id, 1);
  Script_Free();
}

TEST_F(FunctionTable, DuplicateNameReportsWithoutThrowingAndTheNewestWins) {
  Add("dup", Nothing, 1);
  EXPECT_NO_THROW(Add("dup", Other, 2));
  EXPECT_TRUE(Error_Occurred());
  EXPECT_STREQ(Error_LastText(), "Function_Add being called twice for the same function name dup");
  int32_t id = -1;
  ASSERT_TRUE(Function_Find("dup", &id));
  EXPECT_EQ(id, 1);
  // The first entry stays where it was.
  EXPECT_EQ(Function_GetEntry(0)->fn, Nothing);
  EXPECT_EQ(Function_GetEntry(1)->fn, Other);
}

TEST_F(FunctionTable, FreeTableForgetsNamesSoTheNextRunRegistersAfresh) {
  Add("first", Nothing);
  Add("second", Nothing);
  Function_FreeTable();
  int32_t id = 0;
  EXPECT_FALSE(Function_Find("second", &id));
  EXPECT_EQ(Function_Count(), 0);
  Add("second", Other);
  EXPECT_FALSE(Error_Occurred());
  ASSERT_TRUE(Function_Find("second", &id));
  EXPECT_EQ(id, 0);
}

TEST_F(FunctionTable, ReplaceSwapsTheFunctionOfAKnownName) {
  Add("hot", Nothing, 3);
  Function_Replace("hot", Other);
  Function_Replace("cold", Nothing);
  EXPECT_EQ(Function_GetEntry(0)->fn, Other);
  EXPECT_EQ(Function_GetEntry(0)->argc, 3);
  EXPECT_EQ(Function_Count(), 1);
}

// The arguments are borrowed: no reference is taken or dropped, however many there
// are; the old result is released and the entry is current only during the call.
TEST_F(FunctionTable, CallBorrowsArgumentsAndReplacesTheResult) {
  static int32_t seenArgc;
  static std::string seenName;
  static RValue* seenArgs;
  int32_t index = Add("probe", [](RValue* result, KXObjectBase*, KXObjectBase*, int32_t argc, RValue* args) {
    seenArgc = argc;
    seenName = Function_GetName(g_CurrentBuiltin);
    seenArgs = args;
    Value_AssignReal(result, double(argc));
  });
  for (int32_t count : {1, 16, 17, 40}) {
    RValue text("shared");
    std::vector<RValue> values(size_t(count), RValue(1.5));
    values[0] = text;
    int32_t refs = text.str->refCount;
    std::vector<RValue*> pointers;
    for (RValue& v : values)
      pointers.push_back(&v);
    RValue result("old");
    Function_CallBuiltin(nullptr, nullptr, &result, count, index, pointers.data());
    EXPECT_EQ(seenArgc, count);
    EXPECT_EQ(seenName, "probe");
    EXPECT_NE(seenArgs, values.data());
    EXPECT_EQ(text.str->refCount, refs);
    EXPECT_EQ(result.Kind(), VALUE_REAL);
    EXPECT_EQ(result.real, double(count));
    EXPECT_EQ(g_CurrentBuiltin, nullptr);
  }
}

// A built-in that calls another (through a callback, say) names the inner one in the
// inner one's argument errors and itself again once the inner call is over, also
// when the inner call ended in an exception.
TEST_F(FunctionTable, NestedCallsNameTheBuiltinThatIsRunning) {
  static int32_t innerIndex;
  static std::string innerError;
  innerIndex = Add("inner_fn", Builtin<&Identity>, 1);
  int32_t outer = Add("outer_fn", [](RValue*, KXObjectBase*, KXObjectBase*, int32_t, RValue* args) {
    RValue bad("not a number");
    RValue* inner[] = {&bad};
    RValue result;
    innerError = ErrorOf([&] { Function_CallBuiltin(nullptr, nullptr, &result, 1, innerIndex, inner); });
    Arg_GetReal(args, 0);
  });
  RValue bad = Undefined();
  EXPECT_EQ(ErrorOf([&] { Call(outer, {&bad}); }),
            "outer_fn argument 1 incorrect type (undefined) expecting a Number (KXGR)");
  EXPECT_EQ(innerError, "inner_fn argument 1 incorrect type (string) expecting a Number (KXGR)");
  EXPECT_EQ(g_CurrentBuiltin, nullptr);
}

TEST_F(FunctionTable, RequireInstanceAcceptsOnlyInstances) {
  CInstance instance(100001);
  KXObjectBase plain;
  EXPECT_EQ(Function_RequireInstance(&instance), &instance);
  EXPECT_EQ(ErrorOf([&] { Function_RequireInstance(&plain); }),
            "Unknown Function() must be called in an instance context");
  int32_t index = Add("needs_self", [](RValue*, KXObjectBase* self, KXObjectBase*, int32_t, RValue*) {
    Function_RequireInstance(self);
  });
  EXPECT_EQ(ErrorOf([&] { Call(index, {}, &plain); }), "needs_self() must be called in an instance context");
  EXPECT_EQ(ErrorOf([&] { Call(index, {}, nullptr); }), "needs_self() must be called in an instance context");
  EXPECT_EQ(ErrorOf([&] { Call(index, {}, &instance); }), "");
}

// ---------------------------------------------------------------------------
// The adapter.

namespace {

const char* SkipChars(const char* text, int32_t n) {
  for (; n > 0 && *text; --n)
    ++text;
  return text;
}
int32_t Half(int64_t n) { return int32_t(n / 2); }
int64_t Big(bool b) { return b ? (int64_t(1) << 40) : -1; }
bool IsLong(const char* text) { return std::strlen(text) > 3; }
std::string Twice(const char* text) { return std::string(text) + text; }
RValue KindOf(const RValue& v) { return RValue(int(v.Kind())); }
uint32_t Low(uint32_t n) { return n & 0xFF; }
float Third(float x) { return x / 3; }
void Clear(RValue* v) { Value_AssignUndefined(v); }
void Ignore(double) {}
// The call form: the count of arguments and whether self came along.
double ArgCountPlus(const BuiltinCall& call, double x) { return call.argc + x + (call.self ? 1000 : 0); }
void WriteResult(const BuiltinCall& call) { Value_AssignInt64(call.result, 77); }
double Sum2(double a, double b) { return a + b; }

struct AdapterCase {
  const char* label;
  BuiltinFunction fn;
  std::vector<RValue> args;
  uint32_t kind;
  std::string text; // expected string, or the number's value printed with %g
};

std::string Show(const RValue& v) {
  char text[64];
  switch (v.Kind()) {
  case VALUE_STRING:
    return Value_CStringOrEmpty(&v);
  case VALUE_INT64:
    std::snprintf(text, sizeof text, "%lld", (long long)v.v64);
    return text;
  case VALUE_REAL:
  case VALUE_BOOL:
    std::snprintf(text, sizeof text, "%g", v.real);
    return text;
  default:
    return "-";
  }
}

} // namespace

TEST_F(FunctionTable, AdapterConvertsArgumentsAndResultsFromTheSignature) {
  const AdapterCase cases[] = {
      {"const char*(const char*, int32_t)",
       Builtin<&SkipChars>,
       {RValue("hello"), RValue(2.9)},
       VALUE_STRING,
       "llo"},
      {"int32_t(int64_t) gives a real", Builtin<&Half>, {RValue(int64_t(9))}, VALUE_REAL, "4"},
      {"int64_t(bool)", Builtin<&Big>, {RValue(true)}, VALUE_INT64, "1099511627776"},
      {"bool(const char*)", Builtin<&IsLong>, {RValue("long")}, VALUE_BOOL, "1"},
      {"std::string(const char*) of a number", Builtin<&Twice>, {RValue(5.0)}, VALUE_STRING, "55"},
      {"RValue(const RValue&)", Builtin<&KindOf>, {Int32(3)}, VALUE_REAL, "7"},
      {"uint32_t(uint32_t)", Builtin<&Low>, {RValue(258.0)}, VALUE_REAL, "2"},
      {"float(float)", Builtin<&Third>, {RValue(1.5)}, VALUE_REAL, "0.5"},
      {"void(double) leaves undefined", Builtin<&Ignore>, {RValue(1.0)}, VALUE_UNDEFINED, "-"},
      {"call form", Builtin<&ArgCountPlus>, {RValue(0.5), RValue("extra")}, VALUE_REAL, "2.5"},
      {"call form writes the result", Builtin<&WriteResult>, {}, VALUE_INT64, "77"},
  };
  for (const AdapterCase& c : cases) {
    std::vector<RValue> args = c.args;
    std::vector<RValue*> pointers;
    for (RValue& v : args)
      pointers.push_back(&v);
    int32_t index = Add(c.label, c.fn);
    RValue result;
    Function_CallBuiltin(nullptr, nullptr, &result, int32_t(pointers.size()), index, pointers.data());
    EXPECT_EQ(result.Kind(), c.kind) << c.label;
    EXPECT_EQ(Show(result), c.text) << c.label;
  }
}

TEST_F(FunctionTable, AdapterGivesSelfAndTheCallersOwnValues) {
  CInstance instance(100001);
  RValue x(1.0), text("gone");
  int32_t withSelf = Add("with_self", Builtin<&ArgCountPlus>);
  EXPECT_EQ(Call(withSelf, {&x}, &instance).real, 1002.0);
  // Called straight on the caller's array (as the interpreter does), a value
  // parameter is the caller's slot itself.
  RValue result;
  Builtin<&Clear>(&result, nullptr, nullptr, 1, &text);
  EXPECT_TRUE(text.IsUndefined());
}

// Missing arguments read as undefined and are reported by their getter; arguments
// convert left to right, so the first bad one is named.
TEST_F(FunctionTable, AdapterReportsMissingAndBadArgumentsInOrder) {
  int32_t sum = Add("sum2", Builtin<&Sum2>, 2);
  RValue one(1.0), bad("x"), worse = Undefined();
  EXPECT_EQ(ErrorOf([&] { Call(sum, {&one}); }),
            "sum2 argument 2 incorrect type (undefined) expecting a Number (KXGR)");
  EXPECT_EQ(ErrorOf([&] { Call(sum, {}); }),
            "sum2 argument 1 incorrect type (undefined) expecting a Number (KXGR)");
  EXPECT_EQ(ErrorOf([&] {
              Call(sum, {&bad, &worse});
            }),
            "sum2 argument 1 incorrect type (string) expecting a Number (KXGR)");
  // A raw value parameter beyond the caller's count is undefined too.
  int32_t kind = Add("kind", Builtin<&KindOf>, 1);
  EXPECT_EQ(Call(kind, {}).real, double(VALUE_UNDEFINED));
}
