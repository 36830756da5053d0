// The built-in variable table: registration and its limit, the name map (including
// names whose hashes collide or come out as 0), and access by index.
#include "Code/BuiltinVariables.h"

#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Code/MessageBox.h"
#include "Debug/Console.h"
#include "Object/Instance.h"
#include "Platform/Hash.h"

namespace {

std::vector<std::string> g_boxes;
void CaptureBox(const char* text) { g_boxes.push_back(text); }

CInstance* g_getterSelf;
int32_t g_getterIndex;
bool GetSeven(CInstance* self, int32_t arrayIndex, RValue* out) {
  g_getterSelf = self;
  g_getterIndex = arrayIndex;
  Value_AssignReal(out, 7.0);
  return true;
}
bool GetFails(CInstance*, int32_t, RValue*) { return false; }
RValue g_stored;
bool SetStore(CInstance*, int32_t, RValue* value) {
  g_stored = *value;
  return true;
}

class BuiltinVariables : public ::testing::Test {
protected:
  void SetUp() override {
    BuiltinVariables_Clear();
    g_boxes.clear();
    MessageBox_SetHook(CaptureBox);
  }
  void TearDown() override {
    BuiltinVariables_Clear();
    MessageBox_SetHook(nullptr);
  }
};

} // namespace

TEST_F(BuiltinVariables, RegistrationGivesIndicesNamesAndSettable) {
  Variable_BuiltIn_Add("x", GetSeven, SetStore, true);
  Variable_BuiltIn_Add("fps", GetSeven, nullptr);
  ASSERT_EQ(g_BuiltinVariableCount, 2);
  EXPECT_EQ(Variable_BuiltIn_Find("x"), 0);
  EXPECT_EQ(Variable_BuiltIn_Find("fps"), 1);
  EXPECT_EQ(Variable_BuiltIn_Find("FPS"), -1);
  EXPECT_EQ(Variable_BuiltIn_Find("y"), -1);
  EXPECT_EQ(Variable_BuiltIn_Find(nullptr), -1);
  EXPECT_TRUE(g_BuiltinVariables[0].settable);
  EXPECT_FALSE(g_BuiltinVariables[1].settable);
  // The name is a copy.
  char name[] = "speed";
  Variable_BuiltIn_Add(name, GetSeven, nullptr);
  name[0] = 'x';
  EXPECT_STREQ(Variable_BuiltIn_Name(2), "speed");
  EXPECT_EQ(Variable_BuiltIn_Find("speed"), 2);
  for (int32_t index : {-1, 3, 499, 10000})
    EXPECT_STREQ(Variable_BuiltIn_Name(index), "<unknown built-in variable>") << index;
}

TEST_F(BuiltinVariables, AddingThe501stShowsTheMessageAndRegistersNothing) {
  for (int32_t i = 0; i < kMaxBuiltinVariables; ++i)
    Variable_BuiltIn_Add(("var" + std::to_string(i)).c_str(), GetSeven, nullptr);
  EXPECT_TRUE(g_boxes.empty());
  Variable_BuiltIn_Add("one_too_many", GetSeven, SetStore);
  EXPECT_EQ(g_BuiltinVariableCount, kMaxBuiltinVariables);
  EXPECT_EQ(g_boxes, std::vector<std::string>{"INTERNAL ERROR: Adding too many variables"});
  EXPECT_EQ(Variable_BuiltIn_Find("one_too_many"), -1);
  for (int32_t i = 0; i < kMaxBuiltinVariables; ++i)
    ASSERT_EQ(Variable_BuiltIn_Find(("var" + std::to_string(i)).c_str()), i);
}

// "v26295" and "v101645" differ in bit 31 of their hash only; "z148387338" hashes to
// 0x80000000, which is 0 once bit 31 is cleared, the value that marks an empty
// bucket. Each must still be found under its own index, and must not hide the names
// placed after it.
TEST_F(BuiltinVariables, NamesWithCollidingOrZeroHashesAreFound) {
  ASSERT_EQ(Hash_String("v26295") & 0x7FFFFFFF, Hash_String("v101645") & 0x7FFFFFFF);
  ASSERT_NE(Hash_String("v26295"), Hash_String("v101645"));
  ASSERT_EQ(Hash_String("z148387338") & 0x7FFFFFFF, 0u);
  const char* names[] = {"z148387338", "v26295", "v101645", "a", "b", "c", "d", "e", "f", "g", "h"};
  for (const char* name : names)
    Variable_BuiltIn_Add(name, GetSeven, nullptr);
  for (int32_t i = 0; i < int32_t(std::size(names)); ++i)
    EXPECT_EQ(Variable_BuiltIn_Find(names[i]), i) << names[i];
}

TEST_F(BuiltinVariables, ANameRegisteredTwiceFindsTheNewerEntry) {
  Variable_BuiltIn_Add("dup", GetSeven, nullptr);
  Variable_BuiltIn_Add("other", GetSeven, nullptr);
  Variable_BuiltIn_Add("dup", GetFails, SetStore);
  EXPECT_EQ(g_BuiltinVariableCount, 3);
  EXPECT_EQ(Variable_BuiltIn_Find("dup"), 2);
  EXPECT_STREQ(Variable_BuiltIn_Name(0), "dup");
}

TEST_F(BuiltinVariables, GetAndSetCallTheAccessorsOfRegisteredIndicesOnly) {
  CInstance instance(100001);
  Variable_BuiltIn_Add("x", GetSeven, SetStore);
  Variable_BuiltIn_Add("fps", GetSeven, nullptr);
  Variable_BuiltIn_Add("broken", GetFails, nullptr);

  RValue out("old");
  EXPECT_TRUE(Variable_BuiltIn_Get(&instance, 0, 3, &out));
  EXPECT_EQ(out.Kind(), VALUE_REAL);
  EXPECT_EQ(out.real, 7.0);
  EXPECT_EQ(g_getterSelf, &instance);
  EXPECT_EQ(g_getterIndex, 3);
  EXPECT_FALSE(Variable_BuiltIn_Get(&instance, 2, 0, &out));
  EXPECT_TRUE(out.IsUnset());

  // Valid ids that name no variable: the entries past the count are empty.
  for (int32_t index : {-1, 3, 499, 500, 9999, 10000}) {
    RValue probe(1.0);
    EXPECT_FALSE(Variable_BuiltIn_Get(&instance, index, 0, &probe)) << index;
    EXPECT_TRUE(probe.IsUnset()) << index;
    EXPECT_FALSE(Variable_BuiltIn_Set(&instance, index, 0, &probe)) << index;
  }

  RValue value(5.0);
  EXPECT_TRUE(Variable_BuiltIn_Set(&instance, 0, 0, &value));
  EXPECT_EQ(g_stored.real, 5.0);
  EXPECT_FALSE(Variable_BuiltIn_Set(&instance, 1, 0, &value)) << "read-only";
}

// Clearing frees the names; the name map must not keep pointing at them.
TEST_F(BuiltinVariables, ClearEmptiesTheTableAndItsNameMap) {
  Variable_BuiltIn_Add("x", GetSeven, SetStore);
  Variable_BuiltIn_Add("y", GetSeven, SetStore);
  BuiltinVariables_Clear();
  EXPECT_EQ(g_BuiltinVariableCount, 0);
  EXPECT_EQ(Variable_BuiltIn_Find("x"), -1);
  EXPECT_EQ(g_BuiltinVariables[0].name, nullptr);
  EXPECT_EQ(g_BuiltinVariables[0].getter, nullptr);
  Variable_BuiltIn_Add("y", GetSeven, nullptr);
  EXPECT_EQ(Variable_BuiltIn_Find("y"), 0);
  EXPECT_FALSE(g_BuiltinVariables[0].settable);
}

TEST(MessageBox, DefaultPrintsOnTheDebugConsole) {
  // The console hook sees every line a writing console prints.
  static std::string seen;
  seen.clear();
  Console_SetHook([](const char* text) { seen += text; });
  MessageBox_SetHook(nullptr);
  ShowMessageBox("hello box");
  Console_SetHook(nullptr);
  EXPECT_NE(seen.find("hello box"), std::string::npos);
}
