// The struct and variable built-ins through the registered table: the name checks of
// the set family, hashes as variable ids, globals beside built-in variables, inherited
// variables, pre/post results, removal, names and counts, the static struct links,
// and struct_foreach over a struct whose variables the callable adds and removes.
#include <set>
#include <string>
#include <vector>

#include "../Run/FrameFixture.h"
#include "Code/BuiltinVariables.h"
#include "Code/Method.h"
#include "Function/Function_Init.h"
#include "Object/Instance.h"
#include "Object/ObjectBase.h"
#include "Object/Struct.h"
#include "Variable/StructBuiltins.h"
#include "Variable/VariableRegistry.h"
#include "support/BuiltinFixture.h"

namespace {

using testvalues::BuiltinFixture;
using testvalues::Obj;

double g_x = 0;
bool GetX(CInstance*, int32_t, RValue* out) {
  Value_AssignReal(out, g_x);
  return true;
}
bool SetX(CInstance*, int32_t, RValue* value) {
  g_x = value->real;
  return true;
}

class StructBuiltins : public BuiltinFixture {
protected:
  void SetUp() override {
    BuiltinFixture::SetUp();
    BuiltinVariables_Clear();
    Variable_BuiltIn_Add("x", GetX, SetX);
    g_BuiltinGlobalFirst = g_BuiltinVariableCount;
    g_x = 0;
  }
  void TearDown() override {
    // The built-in variables are a process-wide registry the runtime reset keeps.
    BuiltinVariables_Clear();
    g_BuiltinGlobalFirst = 0;
    BuiltinFixture::TearDown();
  }
  static RValue NewStruct() {
    RValue v;
    Struct_CreateValue(&v);
    return v;
  }
  static std::set<std::string> Names(const RValue& array) {
    std::set<std::string> out;
    for (int32_t i = 0; array.Kind() == VALUE_ARRAY && i < array.arr->length; ++i)
      out.insert(Value_CStringOrEmpty(&array.arr->items[i]));
    return out;
  }
};

TEST_F(StructBuiltins, SetChecksNamesAndHashesAreVariableIds) {
  RValue s = NewStruct();
  EXPECT_EQ(Error("struct_set", {s, "@@x", 1}), "illegal to use internal names (names that start with @@)");
  EXPECT_EQ(Error("variable_struct_set", {s, "", 1}), "variable_struct_set: illegal to use empty names");
  EXPECT_EQ(Error("variable_struct_set_pre", {s, "", 1}), "illegal to use empty names");
  EXPECT_EQ(Error("variable_struct_set_post", {s, "", 1}), "variable_struct_set: illegal to use empty names");
  EXPECT_EQ(Error("struct_get", {s, "@@x"}), ""); // reading is not refused
  EXPECT_EQ(CallReal("variable_get_hash", {"@@Dispose@@"}), -1);
  double hash = CallReal("variable_get_hash", {"sbt_fresh_name"});
  EXPECT_EQ(hash, Variable_FindUser("sbt_fresh_name"));
  EXPECT_FALSE(Call("struct_exists_from_hash", {s, hash}).real);
  Call("struct_set_from_hash", {s, hash, 7});
  EXPECT_TRUE(Call("struct_exists_from_hash", {s, hash}).real);
  EXPECT_EQ(CallReal("struct_get", {s, "sbt_fresh_name"}), 7);
  EXPECT_EQ(CallReal("struct_get_from_hash", {s, hash}), 7);
  EXPECT_FALSE(Call("struct_exists_from_hash", {s, -1}).real);
  Call("struct_remove_from_hash", {s, hash});
  EXPECT_FALSE(Call("struct_exists", {s, "sbt_fresh_name"}).real);
}

TEST_F(StructBuiltins, GlobalsLeaveBuiltInInstanceVariablesAlone) {
  EXPECT_TRUE(Call("variable_global_get", {"x"}).IsUndefined());
  Call("variable_global_set", {"x", 1});
  EXPECT_EQ(g_x, 0);
  EXPECT_FALSE(Call("variable_global_exists", {"sbt_global"}).real);
  Call("variable_global_set", {"sbt_global", "v"});
  EXPECT_TRUE(Call("variable_global_exists", {"sbt_global"}).real);
  EXPECT_EQ(CallText("variable_global_get", {"sbt_global"}), "v");
  EXPECT_EQ(g_GlobalObject->FindVar(Variable_FindUser("sbt_global"))->flags, kStructMemberFlags);
  EXPECT_TRUE(Call("variable_global_get", {"sbt_never_set"}).IsUndefined());
}

TEST_F(StructBuiltins, InheritedVariablesAndPrePostResults) {
  RValue base = NewStruct(), child = NewStruct();
  Call("struct_set", {base, "sbt_hp", 4});
  Call("static_set", {child, base});
  EXPECT_TRUE(Call("struct_exists", {child, "sbt_hp"}).real);
  EXPECT_EQ(CallReal("struct_get", {child, "sbt_hp"}), 4);
  EXPECT_EQ(Names(Call("struct_get_names", {child})).size(), 0u);
  Call("struct_remove", {child, "sbt_hp"});
  EXPECT_EQ(CallReal("struct_get", {child, "sbt_hp"}), 4);
  EXPECT_EQ(Call("static_get", {child}).obj, base.obj);

  EXPECT_EQ(CallReal("variable_struct_set_post", {base, "sbt_hp", 5}), 4);
  EXPECT_EQ(CallReal("struct_get", {base, "sbt_hp"}), 5);
  EXPECT_TRUE(Call("variable_struct_set_post", {base, "sbt_fresh_post", 1}).IsUndefined());
  EXPECT_EQ(CallReal("variable_struct_set_pre", {base, "sbt_hp", 6}), 6);
  EXPECT_EQ(CallReal("struct_get", {base, "sbt_hp"}), 6);
}

TEST_F(StructBuiltins, StaticSetRefusesLoops) {
  RValue a = NewStruct(), b = NewStruct();
  KXObjectBase* before = a.obj->m_prototype;
  EXPECT_EQ(Error("static_set", {a, a}), "static_set :: infinite loop detected, unable to set");
  EXPECT_EQ(a.obj->m_prototype, before);
  Call("static_set", {b, a});
  EXPECT_EQ(Error("static_set", {a, b}), "static_set :: infinite loop detected, unable to set");
  EXPECT_EQ(a.obj->m_prototype, before);
  EXPECT_NE(Error("static_set", {5, b}), "");
}

TEST_F(StructBuiltins, NamesCountsAndTargetsWithNoObject) {
  RValue s = NewStruct();
  Call("struct_set", {s, "sbt_a", 1});
  Call("struct_set", {s, "sbt_b", 2});
  s.obj->AddRealById(kStaticsInitialisedVarId, 1, 0);
  EXPECT_EQ(Names(Call("struct_get_names", {s})), (std::set<std::string>{"sbt_a", "sbt_b"}));
  EXPECT_EQ(CallReal("struct_names_count", {s}), 3); // the statics marker counts
  Call("variable_struct_remove", {s, "sbt_a"});
  EXPECT_EQ(Names(Call("variable_struct_get_names", {s})), (std::set<std::string>{"sbt_b"}));
  EXPECT_EQ(CallReal("struct_names_count", {123456}), -1);
  RValue none = Call("struct_get_names", {123456});
  ASSERT_EQ(none.Kind(), uint32_t(VALUE_ARRAY));
  EXPECT_EQ(none.arr->length, 0);
  EXPECT_TRUE(Call("struct_get", {123456, "sbt_a"}).IsUndefined());
  EXPECT_FALSE(Call("struct_exists", {123456, "sbt_a"}).real);
  Call("struct_set", {123456, "sbt_a", 1}); // nothing to write to
  // The direct forms.
  RValue name("sbt_c"), value(3.0);
  Struct_SetVariable(nullptr, nullptr, &s, &name, &value);
  EXPECT_EQ(CallReal("struct_get", {s, "sbt_c"}), 3);
  Struct_RemoveVariable(nullptr, nullptr, &s, &name);
  EXPECT_FALSE(Call("struct_exists", {s, "sbt_c"}).real);
}

// The callable removes the variable it is given and adds a new one each time, which
// moves entries and grows the map under the walk.
std::vector<std::string> g_seen;
RValue g_walked;
RValue* ChangeWhileWalking(KXObjectBase*, KXObjectBase*, RValue* result, int32_t, RValue** args) {
  std::string name = Value_CStringOrEmpty(args[0]);
  g_seen.push_back(name);
  KXObjectBase* s = g_walked.obj;
  RValue* slot = s->FindVarByName(name.c_str());
  if (slot) {
    RValue target(s), key(name.c_str());
    Struct_RemoveVariable(nullptr, nullptr, &target, &key);
  }
  if (g_seen.size() < 40) s->AddReal(("sbt_new" + std::to_string(g_seen.size())).c_str(), 1, 7);
  return result;
}

TEST_F(StructBuiltins, ForeachSurvivesVariablesAddedAndRemovedByTheCallable) {
  g_walked = NewStruct();
  for (int i = 0; i < 6; ++i)
    g_walked.obj->AddReal(("sbt_v" + std::to_string(i)).c_str(), i, 7);
  RValue method;
  Method_Make(&method, ChangeWhileWalking, nullptr);
  g_seen.clear();
  Call("struct_foreach", {g_walked, method});
  EXPECT_GE(g_seen.size(), 6u);
  EXPECT_LE(g_seen.size(), 200u);
  EXPECT_EQ(Error("struct_foreach", {5, method}), "struct_foreach :: argument 0 should be of type struct");
  g_walked = RValue();
}

// Numeric targets through the instance iterator: the first instance stands for an
// object, exists tests every instance but the inactive ones, -1 is self.
class StructBuiltinsOnInstances : public frametest::FrameFixture {
protected:
  void SetUp() override {
    FrameFixture::SetUp();
    Function_Init();
    Load({frametest::Obj("obj_sbt_thing", {})});
    Enter({RoomOf({0, 0})});
  }
  static RValue Call(const char* name, std::vector<RValue> args, KXObjectBase* self = nullptr) {
    return testvalues::CallBuiltin(name, std::move(args), self);
  }
};

TEST_F(StructBuiltinsOnInstances, NumericTargets) {
  CInstance* first = First(0);
  ASSERT_NE(first, nullptr);
  CInstance* second = first->m_roomNext;
  ASSERT_NE(second, nullptr);
  Call("variable_instance_set", {RValue(-1), "sbt_mark", RValue(9.0)}, second);
  EXPECT_TRUE(Call("variable_instance_exists", {RValue(0), "sbt_mark"}).real);
  EXPECT_TRUE(Call("variable_instance_get", {RValue(0), "sbt_mark"}).IsUndefined()); // the first has none
  EXPECT_EQ(Call("variable_instance_get", {RValue(-1), "sbt_mark"}, second).real, 9);
  EXPECT_EQ(Call("variable_instance_names_count", {RValue(-1)}, second).real, 1);
  second->m_instanceFlags |= INSTANCE_DEACTIVATED;
  EXPECT_FALSE(Call("variable_instance_exists", {RValue(0), "sbt_mark"}).real);
  second->m_instanceFlags &= ~uint32_t(INSTANCE_DEACTIVATED);
  RValue handle = Value_InstanceHandle(second->m_id);
  EXPECT_TRUE(Call("variable_instance_exists", {handle, "sbt_mark"}).real);
}

} // namespace
