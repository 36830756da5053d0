// Variable access by id: slot reads and writes (index errors, arrays made on the
// way, element references, copy-on-write), property accessors, variables of one
// object (built-ins, prototypes), reads and writes through targets with their
// reports, the managed-object checks, globals, `with`, and the global flags table.
// Instances come from a stand-in instance registry.
#include "Variable/VariableAccess.h"

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Code/Array.h"
#include "Code/BuiltinVariables.h"
#include "Code/Function.h"
#include "Networking/Rollback.h"
#include "Object/GC.h"
#include "Object/Instance.h"
#include "Object/ObjectBase.h"
#include "Object/ScriptRef.h"
#include "Object/Struct.h"
#include "Runtime/Runtime.h"
#include "Variable/InstanceSource.h"
#include "Variable/Property.h"
#include "Variable/VariableRegistry.h"
#include "support/TestValues.h"

namespace {

using namespace testvalues;

constexpr int32_t kWhole = ARRAY_INDEX_WHOLE;
constexpr uint32_t kCreated = CInstanceSource::kCreated;
constexpr uint32_t kDeactivated = CInstanceSource::kDeactivated;

// Built-in "x" (index 0, settable) and "id" (index 1, read-only); both per instance.
std::map<CInstance*, double> g_x;
bool GetX(CInstance* self, int32_t, RValue* out) {
  Value_AssignReal(out, g_x[self]);
  return true;
}
bool SetX(CInstance* self, int32_t, RValue* value) {
  g_x[self] = value->real;
  return true;
}
bool GetId(CInstance* self, int32_t, RValue* out) {
  Value_AssignReal(out, self->m_id);
  return true;
}

double Real(const RValue& v) { return v.real; }

// Objects 0 "obj_base", 1 "obj_child" (parent 0), 2 "obj_other", 3 "obj_managed"
// (managed); the test's instances are registered with the stand-in source.
class VariableAccess : public ::testing::Test {
protected:
  void SetUp() override {
    Runtime_Reset();
    GC_InitGlobalObject();
    BuiltinVariables_Clear();
    Variable_BuiltIn_Add("x", GetX, SetX);
    Variable_BuiltIn_Add("id", GetId, nullptr);
    g_BuiltinGlobalFirst = g_BuiltinVariableCount;
    m_registry.AddObject(0, "obj_base");
    m_registry.AddObject(1, "obj_child", 0);
    m_registry.AddObject(2, "obj_other");
    m_registry.AddObject(3, "obj_managed", -1, true);
    InstanceSource_Set(&m_registry);
    m_hp = Variable_FindOrAdd("vartest_hp");
    m_list = Variable_FindOrAdd("vartest_list");
  }
  void TearDown() override {
    // The built-in variables are a process-wide registry the runtime reset keeps.
    BuiltinVariables_Clear();
    g_BuiltinGlobalFirst = 0;
    g_x.clear();
    for (KXObjectBase* o : m_made)
      if (o->m_slot >= 0) o->FreeObject(true);
    Runtime_Reset();
  }

  CInstance* Instance(int32_t id, int32_t objectIndex, uint32_t flags = kCreated) {
    CInstance* instance = new CInstance(id);
    instance->Register();
    m_made.push_back(instance);
    m_registry.AddInstance(instance, objectIndex, flags);
    return instance;
  }
  KXObjectBase* Struct() {
    KXObjectBase* s = Struct_Create();
    m_made.push_back(s);
    return s;
  }
  // An array value of reals, owned by g_ArrayOwner.
  static RValue Array(std::vector<double> items) {
    RValue v;
    Value_MakeArray(&v);
    for (size_t i = 0; i < items.size(); ++i) {
      RValue item(items[i]);
      Array_SetElement(&v, &item, int32_t(i));
    }
    return v;
  }
  double Read(KXObjectBase* object, int32_t id, int32_t index = kWhole) {
    RValue out;
    EXPECT_TRUE(Object_GetVariable(object, id, index, &out, false, false));
    return out.real;
  }

  CInstanceRegistry m_registry;
  std::vector<KXObjectBase*> m_made;
  int32_t m_hp = -1;
  int32_t m_list = -1;
};

} // namespace

// ---------------------------------------------------------------------------
// Slots

TEST_F(VariableAccess, SlotReadOutsideTheArrayRecordsTheIndexErrorAndGivesZero) {
  RValue slot = Array({10, 11});
  struct Case {
    int32_t index;
    bool ok;
    double value;
  };
  for (Case c : {Case{1, true, 11}, Case{3, false, 0}, Case{2, false, 0}, Case{-1, false, 0}}) {
    g_IndexError = false;
    RValue out("previous");
    EXPECT_EQ(Variable_SlotGet(&out, &slot, nullptr, c.index, false, false), c.ok) << c.index;
    ASSERT_EQ(out.Kind(), uint32_t(VALUE_REAL)) << c.index;
    EXPECT_EQ(out.real, c.value) << c.index;
    EXPECT_EQ(g_IndexError, !c.ok) << c.index;
    if (!c.ok) {
      EXPECT_EQ(g_IndexErrorIndex, c.index);
      EXPECT_EQ(g_IndexErrorLength, 2);
    }
  }
  RValue whole;
  EXPECT_TRUE(Variable_SlotGet(&whole, &slot, nullptr, kWhole, false, false));
  EXPECT_EQ(whole.arr, slot.arr);

  RValue text("abc");
  RValue out;
  EXPECT_EQ(ErrorOf([&] { Variable_SlotGet(&out, &text, nullptr, 0, false, false); }),
            "trying to index a variable which is not an array");
}

TEST_F(VariableAccess, SlotWriteIntoAStringMakesAnArrayAndReleasesTheString) {
  RValue text("shared text");
  RValue slot = text;
  ASSERT_EQ(text.str->refCount, 2);
  RValue seven(7.0);
  Variable_SlotSet(&slot, &seven, nullptr, 3);
  EXPECT_EQ(text.str->refCount, 1);
  ASSERT_TRUE(slot.IsArray());
  ASSERT_EQ(slot.arr->length, 4);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(slot.arr->items[i].Kind(), uint32_t(VALUE_REAL));
    EXPECT_EQ(slot.arr->items[i].real, 0.0);
  }
  EXPECT_EQ(slot.arr->items[3].real, 7.0);

  g_IndexError = false;
  Variable_SlotSet(&slot, &seven, nullptr, -2);
  EXPECT_TRUE(g_IndexError);
  EXPECT_EQ(g_IndexErrorIndex, -2);
  EXPECT_EQ(g_IndexErrorLength, 4);
  EXPECT_EQ(slot.arr->length, 4);
}

TEST_F(VariableAccess, ReferenceFormMakesElementArraysAndGrows) {
  KXObjectBase* s = Struct();
  RValue list = Array({1, 2});
  Object_SetVariable(s, m_list, kWhole, &list);
  RValue ref;
  ASSERT_TRUE(Object_GetVariable(s, m_list, 5, &ref, true, true));
  RValue* slot = s->FindVar(m_list);
  ASSERT_EQ(slot->arr->length, 6);
  EXPECT_EQ(ref.Kind(), uint32_t(VALUE_PTR));
  EXPECT_EQ(ref.flags, g_ArrayRefStamp);
  EXPECT_EQ(ref.ptr, &slot->arr->items[5]);
  EXPECT_TRUE(slot->arr->items[5].IsArray()); // ready for the next index
  EXPECT_EQ(g_ArrayRefOwner, Array_Holder(slot->arr));
  // Without grow an index beyond the end is an index error.
  EXPECT_FALSE(Object_GetVariable(s, m_list, 9, &ref, true, false));
  EXPECT_TRUE(g_IndexError);
  // A variable that does not exist yet becomes an array of its own.
  int32_t fresh = Variable_FindOrAdd("vartest_fresh");
  ASSERT_TRUE(Object_GetVariable(s, fresh, 0, &ref, true, true));
  EXPECT_TRUE(s->FindVar(fresh)->IsArray());
}

// With copy-on-write, an array read from another object is copied before the first
// write through a variable of self, both for a plain write and for the reference
// form, which must not grow the shared array first.
TEST_F(VariableAccess, CopyOnWriteCopiesAnotherObjectsArrayBeforeWriting) {
  g_ArrayCopyOnWrite = true;
  KXObjectBase* a = Struct();
  KXObjectBase* b = Struct();
  g_ArrayOwner = a;
  RValue made = Array({1, 2});
  Object_SetVariable(a, m_list, kWhole, &made);
  made = RValue();
  RValue fromA;
  ASSERT_TRUE(Object_GetVariable(a, m_list, kWhole, &fromA, false, false));
  Object_SetVariable(b, m_list, kWhole, &fromA);
  fromA = RValue();
  ValueArray* shared = a->FindVar(m_list)->arr;
  ASSERT_EQ(b->FindVar(m_list)->arr, shared);

  g_ArrayOwner = b;
  RValue nine(9.0);
  ASSERT_TRUE(Object_SetVariable(b, m_list, 0, &nine));
  EXPECT_NE(b->FindVar(m_list)->arr, shared);
  EXPECT_EQ(b->FindVar(m_list)->arr->items[0].real, 9.0);
  EXPECT_EQ(shared->items[0].real, 1.0);

  KXObjectBase* c = Struct();
  RValue again;
  Object_GetVariable(a, m_list, kWhole, &again, false, false);
  Object_SetVariable(c, m_list, kWhole, &again);
  g_ArrayOwner = c;
  RValue ref;
  ASSERT_TRUE(Object_GetVariable(c, m_list, 4, &ref, true, true));
  EXPECT_EQ(shared->length, 2);
  EXPECT_EQ(c->FindVar(m_list)->arr->length, 5);
}

// ---------------------------------------------------------------------------
// Properties

struct PropertyLog {
  KXObjectBase* run = nullptr;
  double value = 0;
  int64_t index = 0;
  int calls = 0;
};
PropertyLog g_property;
RValue* LoggingGetter(KXObjectBase* self, KXObjectBase*, RValue* result, int32_t, RValue** args) {
  ++g_property.calls;
  g_property.run = self;
  g_property.index = args[0]->v64;
  Value_AssignReal(result, 42.0);
  return result;
}
RValue* LoggingSetter(KXObjectBase* self, KXObjectBase*, RValue* result, int32_t, RValue** args) {
  ++g_property.calls;
  g_property.run = self;
  g_property.value = args[0]->real;
  g_property.index = args[1]->v64;
  return result;
}

TEST_F(VariableAccess, PropertiesRunTheirAccessorsAlsoFromAPrototype) {
  g_property = PropertyLog{};
  KXObjectBase* prototype = Struct();
  KXObjectBase* s = Struct();
  s->m_prototype = prototype;
  prototype->AddObjectById(m_hp, Property_New(nullptr, LoggingGetter, LoggingSetter), 0);

  RValue five(5.0);
  ASSERT_TRUE(Object_SetVariable(s, m_hp, 2, &five));
  EXPECT_EQ(s->FindVar(m_hp), nullptr); // the setter ran, no own variable was made
  EXPECT_EQ(g_property.run, s);
  EXPECT_EQ(g_property.value, 5.0);
  EXPECT_EQ(g_property.index, 2);
  EXPECT_EQ(Read(s, m_hp), 42.0);
  EXPECT_EQ(g_property.index, int64_t(kWhole));

  s->AddObjectById(m_list, Property_New(nullptr, LoggingGetter, nullptr), 0);
  EXPECT_EQ(ErrorOf([&] { Object_SetVariable(s, m_list, kWhole, &five); }), "Unable to set property");
  RValue unbound = Obj(Property_New(nullptr, LoggingGetter, nullptr));
  RValue out;
  EXPECT_EQ(ErrorOf([&] { Slot_ReadWithProperty(&out, &unbound, nullptr, kWhole); }),
            "Dynamically bound property called with NULL self");
}

// ---------------------------------------------------------------------------
// One object

TEST_F(VariableAccess, ObjectVariablesComeFromBuiltInsOwnSlotsAndPrototypes) {
  CInstance* inst = Instance(100001, 0);
  g_x[inst] = 12;
  EXPECT_EQ(Read(inst, 0), 12.0);
  RValue three(3.0);
  EXPECT_TRUE(Object_SetVariable(inst, 0, kWhole, &three));
  EXPECT_EQ(g_x[inst], 3.0);
  EXPECT_EQ(ErrorOf([&] { Object_SetVariable(inst, 1, kWhole, &three); }),
            "unable to set built in variable id\n");

  // On a struct the same ids are plain variables.
  KXObjectBase* s = Struct();
  EXPECT_TRUE(Object_SetVariable(s, 1, kWhole, &three));
  EXPECT_EQ(Read(s, 1), 3.0);

  KXObjectBase* prototype = Struct();
  s->m_prototype = prototype;
  prototype->AddRealById(m_hp, 8, 0);
  EXPECT_EQ(Read(s, m_hp), 8.0);
  RValue out(1.0);
  EXPECT_FALSE(Object_GetVariable(s, Variable_FindOrAdd("vartest_absent"), kWhole, &out, false, false));
  EXPECT_TRUE(out.IsUnset());
}

// ---------------------------------------------------------------------------
// Reads and writes through targets

TEST_F(VariableAccess, ReadsThroughTargets) {
  CInstance* deactivated = Instance(100001, 0, kCreated | kDeactivated);
  CInstance* child = Instance(100002, 1);
  deactivated->AddRealById(m_hp, 1, 0);
  child->AddRealById(m_hp, 2, 0);
  g_GlobalObject->AddRealById(m_hp, 99, 0);
  struct Case {
    RValue target;
    double expected;
  };
  std::vector<Case> cases;
  cases.push_back({Num(100002), 2});
  cases.push_back({Ref(REFTYPE_INSTANCE, 100002), 2});
  cases.push_back({Num(0), 2}); // the first active instance, a child's included
  cases.push_back({Num(-3), 2});
  cases.push_back({Num(-5), 99});
  cases.push_back({Obj(child), 2});
  for (Case& c : cases) {
    RValue out;
    EXPECT_TRUE(Variable_Get(&c.target, m_hp, kWhole, &out, false, false));
    EXPECT_EQ(out.real, c.expected) << Real(c.target);
  }
  RValue self = Num(-1);
  RValue other = Num(-2);
  RValue fromSelf, fromOther;
  EXPECT_TRUE(Variable_GetSelfOther(&self, m_hp, kWhole, &fromSelf, child, g_GlobalObject));
  EXPECT_TRUE(Variable_GetSelfOther(&other, m_hp, kWhole, &fromOther, child, g_GlobalObject));
  EXPECT_EQ(fromSelf.real, 2.0);
  EXPECT_EQ(fromOther.real, 99.0);

  RValue noone = Num(-4);
  RValue out(5.0);
  EXPECT_TRUE(Variable_Get(&noone, m_hp, kWhole, &out, false, false));
  EXPECT_TRUE(out.IsUndefined());

  // An instance that no longer exists reads as nothing, the result untouched.
  RValue gone = Num(100099);
  out = RValue(5.0);
  EXPECT_TRUE(Variable_Get(&gone, m_hp, kWhole, &out, false, false));
  EXPECT_EQ(out.real, 5.0);
  EXPECT_EQ(ErrorOf([&] { Variable_GetByTargetChecked(100099, m_hp, kWhole, &out); }),
            "Unable to find any instance for object index '100099' name '(null)'");
  m_registry.SetHasRoom(false);
  RValue all = Num(-3);
  EXPECT_EQ(ErrorOf([&] { EXPECT_FALSE(Variable_Get(&all, m_hp, kWhole, &out, false, false)); }), "");
}

TEST_F(VariableAccess, FailedReadsReportWhatFailed) {
  CInstance* inst = Instance(100001, 0);
  RValue list = Array({1, 2});
  Object_SetVariable(inst, m_list, kWhole, &list);
  KXObjectBase* s = Struct();
  RValue out;
  struct Case {
    RValue target;
    int32_t id;
    int32_t index;
    std::string text;
  };
  std::vector<Case> cases;
  cases.push_back({Num(0), m_list, 3,
                   "Variable Index [3] out of range [2] - 0." + std::to_string(m_list) + "(" +
                       std::to_string(m_list) + ",3)"});
  cases.push_back({Obj(inst), m_list, 7,
                   "Variable Index [7] out of range [2] - 100001." + std::to_string(m_list) + "(" +
                       std::to_string(m_list) + ",7)"});
  cases.push_back(
      {Num(2), m_hp, kWhole, "Unable to find any instance for object index '2' name 'obj_other'"});
  cases.push_back({Num(-1), m_hp, 4, "Variable Get -1 (" + std::to_string(m_hp) + ", 4)"});
  cases.push_back(
      {Num(100001), m_hp, kWhole, "Variable Get 100001 (" + std::to_string(m_hp) + ", -2147483648)"});
  for (Case& c : cases)
    EXPECT_EQ(ErrorOf([&] { Variable_Get(&c.target, c.id, c.index, &out, false, false); }), c.text);
  RValue structTarget = Obj(s);
  std::string text = ErrorOf([&] { Variable_Get(&structTarget, m_hp, kWhole, &out, false, false); });
  EXPECT_EQ(text.rfind("Unable to get variable vartest_hp from object ", 0), 0u) << text;
}

TEST_F(VariableAccess, WritesReachEveryInstanceATargetNames) {
  CInstance* base = Instance(100001, 0);
  CInstance* child = Instance(100002, 1);
  CInstance* off = Instance(100003, 0, kCreated | kDeactivated);
  CInstance* other = Instance(100004, 2);
  CInstance* changed = Instance(100005, 1);
  m_registry.AddPendingObjectChange(changed); // also in the lists: written once
  m_registry.AddActivationChange(child);
  RValue seven(7.0);
  EXPECT_TRUE(Variable_SetByTarget(0, m_hp, kWhole, &seven));
  for (CInstance* i : {base, child, changed})
    EXPECT_EQ(Read(i, m_hp), 7.0) << i->m_id;
  EXPECT_EQ(off->FindVar(m_hp), nullptr);
  EXPECT_EQ(other->FindVar(m_hp), nullptr);

  RValue eight(8.0);
  RValue all = Num(-3);
  EXPECT_TRUE(Variable_SetWithBuiltIns(&all, m_hp, kWhole, &eight));
  EXPECT_EQ(Read(other, m_hp), 8.0);
  EXPECT_EQ(off->FindVar(m_hp), nullptr);

  // Variable_Set bypasses built-ins: id 0 ("x") becomes a plain variable.
  RValue id = Num(100004);
  EXPECT_TRUE(Variable_Set(&id, 0, kWhole, &seven));
  ASSERT_NE(other->FindVar(0), nullptr);
  EXPECT_EQ(g_x.count(other), 0u);

  EXPECT_EQ(ErrorOf([&] { Variable_SetByTarget(7, m_hp, kWhole, &seven); }),
            "Unable to find any instance for object index '7' name '(null)'");
  EXPECT_EQ(ErrorOf([&] { Variable_SetByTarget(100099, m_hp, kWhole, &seven); }),
            "Unable to find any instance for object index '100099'");
  EXPECT_FALSE(Variable_SetByTarget(-7, m_hp, kWhole, &seven));
}

TEST_F(VariableAccess, ManagedObjectsRefuseWritesDuringRollback) {
  CInstance* managed = Instance(100001, 3, kCreated | CInstanceSource::kManagedInstance);
  CInstance* plain = Instance(100002, 0);
  g_RollbackActive = true;
  g_ManagedLock = 1;
  std::snprintf(g_ManagedLockReason, kManagedLockReasonSize, "%s", "Managed object can't be changed now");
  RValue five(5.0);
  EXPECT_EQ(ErrorOf([&] { Object_SetVariable(managed, m_hp, kWhole, &five); }),
            "Writing to variable 'vartest_hp' in managed object 'obj_managed' which is read-only. "
            "Managed object can't be changed now");
  g_ManagedLock = 0;
  RValue toPlain = Ref(REFTYPE_INSTANCE, 100002);
  EXPECT_EQ(ErrorOf([&] { Object_SetVariable(managed, m_hp, kWhole, &toPlain); }),
            "Writing reference to unmanaged object 'obj_base' to variable 'vartest_hp' in managed object "
            "'obj_managed'.");
  EXPECT_EQ(managed->FindVar(m_hp), nullptr);
  RValue toManaged = Ref(REFTYPE_INSTANCE, 100001);
  EXPECT_TRUE(Object_SetVariable(plain, m_hp, kWhole, &toManaged));
  EXPECT_TRUE(Object_SetVariable(managed, m_hp, kWhole, &toManaged));
  EXPECT_NE(managed->FindVar(m_hp), nullptr);
}

// ---------------------------------------------------------------------------
// Globals

void Nothing(RValue*, KXObjectBase*, KXObjectBase*, int32_t, RValue*) {}

TEST_F(VariableAccess, GlobalsKeepSlotFlagsAndNameBuiltInFunctions) {
  int32_t fresh = Variable_FindOrAdd("vartest_global_fresh");
  RValue* unset = g_GlobalObject->GetOwnVarSlot(fresh); // as if never assigned (repeated runs)
  Value_Release(unset);
  Value_InitUnset(unset);
  unset->flags = 0;
  RValue one(1.0);
  Variable_SetGlobal(fresh, kWhole, &one);
  EXPECT_EQ(g_GlobalObject->FindVar(fresh)->flags, 7u);
  g_GlobalObject->FindVar(fresh)->flags = 1;
  Variable_SetGlobal(fresh, kWhole, &one);
  EXPECT_EQ(g_GlobalObject->FindVar(fresh)->flags, 1u);
  RValue out;
  EXPECT_TRUE(Variable_GetGlobal(fresh, kWhole, &out, false, false));
  EXPECT_EQ(out.real, 1.0);

  int32_t functionId = -1;
  if (!Function_Find("vartest_builtin", &functionId)) Function_Add("vartest_builtin", Nothing, 0);
  int32_t named = Variable_FindOrAdd("vartest_builtin");
  RValue method;
  EXPECT_TRUE(Variable_GetGlobal(named, kWhole, &method, false, false));
  ASSERT_TRUE(method.IsObject());
  ASSERT_EQ(method.obj->m_kind, OBJECT_KIND_SCRIPTREF);
  EXPECT_EQ(static_cast<CScriptRef*>(method.obj)->m_builtinFn, &Nothing);
}

// ---------------------------------------------------------------------------
// with

// Runs a with statement over target and lists the selves and others the body saw.
struct WithRun {
  int32_t begin;
  std::vector<KXObjectBase*> selves;
  std::vector<KXObjectBase*> others;
};
WithRun RunWith(KXObjectBase* self, KXObjectBase* other, const RValue& target) {
  WithIterator it;
  KXObjectBase* s = self;
  KXObjectBase* o = other;
  WithRun run;
  run.begin = With_Begin(&it, &s, &o, &target);
  if (run.begin >= 1) {
    do {
      run.selves.push_back(s);
      run.others.push_back(o);
    } while (With_Next(&it, &s));
  }
  With_End(&it, &s, &o);
  EXPECT_EQ(s, self);
  EXPECT_EQ(o, other);
  return run;
}

TEST_F(VariableAccess, WithVisitsEachTargetOnceLastCreatedFirst) {
  CInstance* first = Instance(100001, 0);
  CInstance* second = Instance(100002, 1);
  CInstance* third = Instance(100003, 0);
  Instance(100004, 0, 0); // Create has not run yet
  Instance(100005, 0, kCreated | kDeactivated);
  m_registry.AddActivationChange(second);
  KXObjectBase* self = Struct();
  KXObjectBase* other = Struct();

  WithRun run = RunWith(self, other, Num(0));
  EXPECT_EQ(run.begin, 3);
  EXPECT_EQ(run.selves, (std::vector<KXObjectBase*>{third, second, first}));
  EXPECT_EQ(run.others, (std::vector<KXObjectBase*>(3, self)));

  EXPECT_EQ(RunWith(self, other, Num(-3)).selves, (std::vector<KXObjectBase*>{third, second, first}));
  EXPECT_EQ(RunWith(self, other, Num(100002)).selves, (std::vector<KXObjectBase*>{second}));
  EXPECT_EQ(RunWith(self, other, Num(100004)).begin, 0);

  KXObjectBase* s = Struct();
  run = RunWith(self, other, Obj(s));
  EXPECT_EQ(run.selves, (std::vector<KXObjectBase*>{s}));
  EXPECT_EQ(run.others, (std::vector<KXObjectBase*>{self}));
  run = RunWith(self, other, Num(-2));
  EXPECT_EQ(run.selves, (std::vector<KXObjectBase*>{other}));
  EXPECT_EQ(run.others, (std::vector<KXObjectBase*>{self}));
  EXPECT_EQ(RunWith(self, other, Num(-1)).selves, (std::vector<KXObjectBase*>{self}));

  struct NoIteration {
    RValue target;
    int32_t begin;
  };
  std::vector<NoIteration> none;
  none.push_back({Num(-4), -1});
  none.push_back({Num(-5), -1});
  none.push_back({Undefined(), -1});
  none.push_back({Num(-8), 0});
  none.push_back({Num(-20), 0});
  none.push_back({Num(2), 0});
  for (NoIteration& n : none) {
    run = RunWith(self, other, n.target);
    EXPECT_EQ(run.begin, n.begin) << Real(n.target);
    EXPECT_TRUE(run.selves.empty());
  }
  RValue array = Array({1});
  EXPECT_EQ(ErrorOf([&] { RunWith(self, other, array); }), "invalid with reference");
}

// ---------------------------------------------------------------------------
// Instances of values

TEST_F(VariableAccess, InstanceForObjectPrefersInstancesThatChangedThisStep) {
  CInstance* listed = Instance(100001, 0);
  CInstance* pending = Instance(100002, 1);
  CInstance* activated = Instance(100003, 1);
  EXPECT_EQ(Instance_FindForObject(0), listed);
  m_registry.AddPendingObjectChange(pending);
  EXPECT_EQ(Instance_FindForObject(0), pending);
  m_registry.AddActivationChange(activated);
  EXPECT_EQ(Instance_FindForObject(0), activated);
  // By id, live or not.
  m_registry.SetFlags(listed, CInstanceSource::kDestroyed);
  EXPECT_EQ(Instance_FindForObject(100001), listed);
  EXPECT_EQ(ErrorOf([] { Instance_FindForObject(2); }),
            "Unable to find any instance for object index '2' name 'obj_other'");

  RValue ref = Ref(REFTYPE_INSTANCE, 100003);
  EXPECT_EQ(Value_ToInstance(&ref), activated);
  RValue number = Num(100002);
  EXPECT_EQ(Value_ToInstance(&number), pending);
  KXObjectBase* s = Struct();
  RValue structValue = Obj(s);
  EXPECT_EQ(Value_ToInstance(&structValue), s);
  RValue text("100002");
  EXPECT_EQ(Value_ToInstance(&text), nullptr);
  RValue sprite = Ref(REFTYPE_SPRITE, 0);
  EXPECT_EQ(Value_ToInstance(&sprite), nullptr);
}

TEST_F(VariableAccess, GlobalFlagsTableCoversTenThousandUserIds) {
  Variable_Global_Init();
  ASSERT_EQ(g_GlobalVarFlagCount, 10000);
  g_GlobalVarFlags[5] = 1;
  EXPECT_EQ(Variable_IsGlobalId(100005), 1);
  EXPECT_EQ(Variable_IsGlobalId(100004), 0);
  EXPECT_EQ(Variable_IsGlobalId(5), 0);
  EXPECT_EQ(Variable_IsGlobalId(110000), 0);
  EXPECT_EQ(Variable_IsGlobalId(INT32_MIN), 0);
  Variable_Global_Init();
  EXPECT_EQ(Variable_IsGlobalId(100005), 0);
  Variable_Global_Free();
  EXPECT_EQ(Variable_IsGlobalId(100005), 0);
}
