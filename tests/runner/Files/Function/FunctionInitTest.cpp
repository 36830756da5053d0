// The registered table as a whole: after Function_Init every name is unique and maps
// to its own entry, ids run 0..count-1 and every entry has a function. Also the
// built-ins of the families registered so far.
#include "Function/Function_Init.h"

#include <set>
#include <string>

#include <gtest/gtest.h>

#include "Code/Array.h"
#include "Code/Function.h"
#include "Code/ScriptTrace.h"
#include "Debug/Error.h"
#include "Support/ValueCompare.h"

namespace {

class RegisteredTable : public ::testing::Test {
protected:
  void SetUp() override {
    Function_FreeTable();
    Error_ClearState();
    Function_Init();
  }
  void TearDown() override { Error_ClearState(); }

  // Calls a registered built-in by name with real arguments.
  static RValue CallByName(const char* name, std::initializer_list<double> numbers) {
    int32_t id = -1;
    EXPECT_TRUE(Function_Find(name, &id)) << name;
    std::vector<RValue> values(numbers.begin(), numbers.end());
    std::vector<RValue*> pointers;
    for (RValue& v : values)
      pointers.push_back(&v);
    RValue result;
    Function_CallBuiltin(nullptr, nullptr, &result, int32_t(pointers.size()), id, pointers.data());
    return result;
  }
};

} // namespace

TEST_F(RegisteredTable, NamesAreUniqueAndIdsContiguous) {
  EXPECT_FALSE(Error_Occurred()) << "a family registered a name twice: " << Error_LastText();
  ASSERT_GT(Function_Count(), 0);
  std::set<std::string> names;
  for (int32_t i = 0; i < Function_Count(); ++i) {
    const char* name = nullptr;
    BuiltinFunction fn = nullptr;
    int32_t argc = -2;
    ASSERT_TRUE(Function_GetBuiltinInfo(i, &name, &fn, &argc)) << i;
    ASSERT_NE(name, nullptr) << i;
    EXPECT_NE(fn, nullptr) << name;
    EXPECT_GE(argc, -1) << name;
    EXPECT_TRUE(names.insert(name).second) << "duplicate " << name;
    int32_t id = -1;
    EXPECT_TRUE(Function_Find(name, &id));
    EXPECT_EQ(id, i) << name;
  }
}

TEST_F(RegisteredTable, RegisteringTheFamiliesAgainReportsEveryNameWithoutThrowing) {
  int32_t count = Function_Count();
  EXPECT_NO_THROW(Function_Init());
  EXPECT_TRUE(Error_Occurred());
  EXPECT_EQ(Function_Count(), 2 * count);
  Function_FreeTable();
  Function_Init();
}

TEST_F(RegisteredTable, MathEpsilon) {
  double saved = g_MathEpsilon;
  struct Case {
    double set;
    double expected;
  };
  // Outside [0, 1) is ignored; 0 becomes 1e-11.
  const Case cases[] = {{0.25, 0.25}, {1.0, 0.25}, {-0.5, 0.25}, {0.0, 1e-11}, {0.001, 0.001}};
  for (const Case& c : cases) {
    EXPECT_TRUE(CallByName("math_set_epsilon", {c.set}).IsUndefined());
    EXPECT_EQ(g_MathEpsilon, c.expected) << c.set;
    RValue got = CallByName("math_get_epsilon", {});
    EXPECT_EQ(got.Kind(), VALUE_REAL);
    EXPECT_EQ(got.real, c.expected);
  }
  g_MathEpsilon = saved;
}

TEST_F(RegisteredTable, DebugGetCallstackIsFoundByName) {
  ScriptTraceScope outer("ril_Script_outer", 4);
  ScriptTraceScope inner("ril_Script_inner", -1);
  RValue stack = CallByName("debug_get_callstack", {});
  ASSERT_TRUE(stack.IsArray());
  ASSERT_EQ(stack.arr->length, 3);
  EXPECT_STREQ(Value_CStringOrEmpty(&stack.arr->items[0]), "ril_Script_inner");
  EXPECT_STREQ(Value_CStringOrEmpty(&stack.arr->items[1]), "ril_Script_outer:5");
  EXPECT_EQ(stack.arr->items[2].real, 0.0);
  RValue one = CallByName("debug_get_callstack", {1});
  ASSERT_TRUE(one.IsArray());
  EXPECT_EQ(one.arr->length, 2);
}
