// The script built-ins: calls by script handle, number and method value, the argument
// slices of script_execute_ext and their errors, names and existence, and a callee
// that throws leaving no copies, nursery memory or pending "new" behind.
#include <string>
#include <vector>

#include "Code/Array.h"
#include "Code/Conversions.h"
#include "Code/Exception.h"
#include "Code/Method.h"
#include "Code/NativeScript.h"
#include "support/BuiltinFixture.h"
#include "support/NativeScripts.h"

using testvalues::ArrayOf;
using testvalues::BuiltinFixture;
using testvalues::Num;
using testvalues::Ref;
using testvalues::Str;

namespace {

std::vector<double> g_seen;
int32_t g_seenPendingNew = -1;

RValue* Record(KXObjectBase*, KXObjectBase*, RValue* result, int32_t argc, RValue** args) {
  g_seen.clear();
  for (int32_t i = 0; i < argc; ++i)
    g_seen.push_back(Value_GetReal(args[i]));
  g_seenPendingNew = g_PendingNew;
  Value_AssignReal(result, 42);
  return result;
}
RValue* Throw(KXObjectBase*, KXObjectBase*, RValue* result, int32_t, RValue**) {
  Error_Report("thrown by the callee");
  return result;
}
NativeScriptEntry g_entries[] = {{"ril_Script_scr_record", Record, nullptr}, {"ril_Script_scr_throw", Throw, nullptr}};

constexpr int32_t kRecord = 100000, kThrow = 100001;

class ResourceScriptBuiltinsTest : public BuiltinFixture {
protected:
  void SetUp() override {
    BuiltinFixture::SetUp();
    g_seen.clear();
    ASSERT_TRUE(testvalues::LoadNativeScripts(g_entries, {{"ril_Script_scr_record", 0}, {"ril_Script_scr_throw", 1}},
                                              &m_image));
  }
  void TearDown() override {
    testvalues::UnloadNativeScripts();
    BuiltinFixture::TearDown();
  }
  std::vector<uint8_t> m_image;
};

TEST_F(ResourceScriptBuiltinsTest, ExecutePassesItsOwnArgumentsOn) {
  EXPECT_EQ(CallReal("script_execute", {Ref(REFTYPE_SCRIPT, kRecord), Num(1), Num(2), Num(3)}), 42);
  EXPECT_EQ(g_seen, (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(g_seenPendingNew, 1); // a constructor may run this way
  EXPECT_EQ(g_PendingNew, 0);
  CallReal("script_execute", {Num(kRecord)});
  EXPECT_TRUE(g_seen.empty());
  RValue method;
  Method_Make(&method, Record, nullptr);
  CallReal("script_execute", {method, Num(7)});
  EXPECT_EQ(g_seen, (std::vector<double>{7}));
  // A built-in by its index.
  int32_t exists = -1;
  ASSERT_TRUE(Function_Find("script_exists", &exists));
  EXPECT_EQ(CallReal("script_execute", {Num(exists), Num(kRecord)}), 1);
  EXPECT_EQ(Error("script_execute", {Num(99999)}), "Trying to execute non-existing script.");
  EXPECT_EQ(Error("script_execute", {Num(kRecord + 5)}), "Trying to execute non-existing script.");
}

TEST_F(ResourceScriptBuiltinsTest, ExecuteExtSlicesTheArray) {
  RValue f = Ref(REFTYPE_SCRIPT, kRecord);
  RValue items = ArrayOf({Num(1), Num(2), Num(3)});
  struct Case {
    std::vector<RValue> extra;
    std::vector<double> seen;
  };
  const Case cases[] = {
      {{items, Num(1)}, {2, 3}},
      {{items, Num(1), Num(1)}, {2}},
      {{items, Num(0), Num(-1)}, {}},
      {{items, Num(3)}, {}},
      {{items}, {1, 2, 3}},
      {{}, {}},
  };
  for (const Case& c : cases) {
    std::vector<RValue> args{f};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    g_seen = {-1};
    EXPECT_EQ(CallReal("script_execute_ext", args), 42);
    EXPECT_EQ(g_seen, c.seen) << args.size() << " arguments";
  }
  EXPECT_EQ(Error("script_execute_ext", {f, items, Num(4)}), "array base offset 4 is out of range 0..3");
  EXPECT_EQ(Error("script_execute_ext", {f, items, Num(-1)}), "array base offset -1 is out of range 0..3");
  EXPECT_EQ(Error("script_execute_ext", {f, Num(5)}), "script_execute_ext : argument 2 is not an array");
  EXPECT_EQ(Error("script_execute_ext", {f, Num(5), Num(1)}), "array base offset 1 is out of range 0..0");
}

TEST_F(ResourceScriptBuiltinsTest, LargeArgumentBlocksComeFromTheNurseryAndAreGivenBackOnThrow) {
  RValue items;
  Value_MakeArray(&items);
  for (int32_t i = 0; i < 200; ++i) {
    RValue v = Num(i);
    Array_SetElement(&items, &v, i);
  }
  Nursery_Release(Nursery_Alloc(200 * sizeof(RValue))); // the block exists before we measure
  uint64_t before = Nursery_Remaining();
  CallReal("script_execute_ext", {Ref(REFTYPE_SCRIPT, kRecord), items});
  ASSERT_EQ(g_seen.size(), 200u);
  EXPECT_EQ(g_seen[199], 199);
  EXPECT_EQ(Nursery_Remaining(), before);

  // A string item's copy is counted while the call runs and released when it throws.
  RValue text = Str("held");
  RValue big;
  Value_MakeArray(&big);
  for (int32_t i = 0; i < 200; ++i)
    Array_SetElement(&big, &text, i);
  int32_t refs = text.str->refCount;
  g_PendingNew = 0;
  EXPECT_EQ(Error("script_execute_ext", {Ref(REFTYPE_SCRIPT, kThrow), big}), "thrown by the callee");
  EXPECT_EQ(text.str->refCount, refs);
  EXPECT_EQ(Nursery_Remaining(), before);
  EXPECT_EQ(g_PendingNew, 0);
  RValue small = ArrayOf({text});
  refs = text.str->refCount;
  EXPECT_EQ(Error("script_execute_ext", {Ref(REFTYPE_SCRIPT, kThrow), small}), "thrown by the callee");
  EXPECT_EQ(text.str->refCount, refs);
}

TEST_F(ResourceScriptBuiltinsTest, NamesAndExistence) {
  EXPECT_EQ(CallText("script_get_name", {Num(-1)}), "<undefined>");
  EXPECT_EQ(CallText("script_get_name", {Ref(REFTYPE_SCRIPT, kThrow)}), "scr_throw");
  EXPECT_EQ(CallText("script_get_name", {Num(kThrow + 9)}), "<undefined>");
  EXPECT_EQ(CallText("script_get_name", {Num(99999)}), "<unknown>");
  EXPECT_EQ(CallText("script_get_name", {Num(0)}), Function_GetEntry(0)->name);
  RValue method;
  Method_Make(&method, Record, nullptr);
  EXPECT_EQ(CallText("script_get_name", {method}), "scr_record");
  EXPECT_EQ(Error("script_get_name", {Ref(REFTYPE_SPRITE, 0)}).empty(), false);

  EXPECT_EQ(CallReal("script_exists", {Num(kRecord)}), 1);
  EXPECT_EQ(CallReal("script_exists", {Num(kThrow + 1)}), 0);
  EXPECT_EQ(CallReal("script_exists", {Num(1)}), 1); // answers for script 1, not built-in 1
  EXPECT_EQ(CallReal("script_exists", {Ref(REFTYPE_SPRITE, 0)}), 0);
  EXPECT_EQ(CallReal("script_exists", {method}), 1);
}

} // namespace
