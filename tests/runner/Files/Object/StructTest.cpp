// The struct runtime: plain structs and function objects, the default struct text,
// property operations by name (define, delete, put, inherited reads, accessors), the
// "Arguments" element hooks, has-instance and prototype linking.
#include "Object/Struct.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Code/Exception.h"
#include "Code/Method.h"
#include "Code/ValueText.h"
#include "Object/GC.h"
#include "Object/ObjectBase.h"
#include "Object/ScriptRef.h"
#include "Variable/Property.h"
#include "Variable/VariableRegistry.h"
#include "support/TestValues.h"

namespace {

using namespace testvalues;

constexpr uint32_t kEnumerable = VALUE_FLAG_ENUMERABLE;
constexpr uint32_t kConfigurable = VALUE_FLAG_CONFIGURABLE;
constexpr uint32_t kWritable = VALUE_FLAG_WRITABLE;

// Accessor functions: the getter answers 42, the setter keeps what it was given.
RValue g_setterGot;
int32_t g_getterCalls = 0;
void Answer(RValue* result, KXObjectBase*, KXObjectBase*, int32_t, RValue*) {
  ++g_getterCalls;
  Value_AssignReal(result, 42.0);
}
void Keep(RValue*, KXObjectBase*, KXObjectBase*, int32_t argc, RValue* args) {
  if (argc > 0) g_setterGot = args[0];
}
RValue* NativeText(KXObjectBase*, KXObjectBase*, RValue* result, int32_t, RValue**) {
  Value_SetString(result, "native");
  return result;
}

class StructRuntime : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    if (!g_GlobalObject) GC_InitGlobalObject();
  }
  void SetUp() override {
    g_setterGot = RValue();
    g_getterCalls = 0;
  }
  void TearDown() override {
    g_setterGot = RValue();
    for (auto it = m_made.rbegin(); it != m_made.rend(); ++it)
      if ((*it)->m_slot >= 0) (*it)->FreeObject(true);
  }

  KXObjectBase* Kept(KXObjectBase* object) {
    m_made.push_back(object);
    return object;
  }
  KXObjectBase* NewStruct() {
    RValue value;
    JS_NewObject(&value);
    return Kept(value.obj);
  }
  CScriptRef* Function(BuiltinFunction fn, bool constructible = false) {
    CScriptRef* function = JS_NewFunction(fn, 0, constructible);
    Kept(function);
    return function;
  }
  // A script accessor: variable 0 the getter, 1 the setter (absent when null).
  KXObjectBase* Accessor(BuiltinFunction getter, BuiltinFunction setter) {
    KXObjectBase* accessor = Kept(KXObjectBase::Alloc(2, VALUE_UNSET, OBJECT_KIND_ACCESSOR_PAIR));
    if (getter) accessor->AddObjectById(0, Function(getter), 0);
    if (setter) accessor->AddObjectById(1, Function(setter), 0);
    return accessor;
  }
  // An "Arguments" object over the values (each element flags 7).
  KXObjectBase* Arguments(std::vector<RValue> values) {
    KXObjectBase* arguments = NewStruct();
    arguments->m_className = "Arguments";
    arguments->m_getOwnProperty = Arguments_GetOwnProperty;
    arguments->AddInt("length", int32_t(values.size()), kConfigurable | kWritable);
    KXObjectBase* store = Kept(KXObjectBase::Alloc(uint32_t(values.size()), VALUE_UNSET, OBJECT_KIND_STRUCT));
    for (size_t i = 0; i < values.size(); ++i)
      store->AddRValueById(int32_t(i), &values[i], kStructMemberFlags);
    arguments->AddObjectById(1, store, 0);
    return arguments;
  }
  static RValue Get(KXObjectBase* object, const char* name) {
    RValue out;
    JS_GetProperty(object, &out, name);
    return out;
  }
  static RValue WithFlags(RValue value, uint32_t flags) {
    value.flags = flags;
    return value;
  }
  static std::string Text(KXObjectBase* object) {
    RValue text;
    Struct_ToString(&text, object, nullptr, 0, nullptr);
    return Value_CStringOrEmpty(&text);
  }
  static std::string Printed(const RValue& value) {
    char* start = nullptr;
    char* cursor = nullptr;
    size_t capacity = 0;
    Value_AppendText(&cursor, &start, &capacity, &value);
    std::string text(start, size_t(cursor - start));
    Runtime_Free(start);
    return text;
  }

  std::vector<KXObjectBase*> m_made;
};

} // namespace

// ---------------------------------------------------------------------------
// Objects and functions

TEST_F(StructRuntime, PlainStructsAndFunctionObjects) {
  KXObjectBase* s = NewStruct();
  EXPECT_STREQ(s->m_className, "struct");
  EXPECT_EQ(s->m_prototype, g_StructPrototype);
  EXPECT_TRUE(s->IsExtensible());
  EXPECT_EQ(s->m_getOwnProperty, &JS_GetOwnProperty);
  EXPECT_EQ(s->m_deleteProperty, &JS_DeleteProperty);
  EXPECT_EQ(s->m_defineOwnProperty, &JS_DefineOwnProperty);
  EXPECT_EQ(g_StructPrototype->m_getOwnProperty, &JS_GetOwnProperty);
  EXPECT_STREQ(Kept(Struct_Create())->m_className, "Object") << "Struct_InitPlain keeps its own class";

  for (bool constructible : {false, true}) {
    CScriptRef* f = JS_NewFunction(Answer, 3, constructible);
    Kept(f);
    EXPECT_STREQ(f->m_className, "Function");
    EXPECT_EQ(f->m_prototype, g_MethodPrototype);
    EXPECT_EQ(f->m_builtinFn, &Answer);
    EXPECT_EQ(f->m_hasInstance, &JS_OrdinaryHasInstance);
    EXPECT_EQ(f->m_construct != nullptr, constructible);
    const RValue* length = f->FindVarByName("length");
    ASSERT_NE(length, nullptr);
    EXPECT_EQ(length->real, 3.0);
    EXPECT_EQ(length->flags, 0u);
    EXPECT_TRUE(f->IsCallable());
    EXPECT_FALSE(s->IsCallable());
  }
}

TEST_F(StructRuntime, HasInstanceWalksThePrototypeChainFromTheValuesPrototype) {
  CScriptRef* f = Function(Answer);
  KXObjectBase* proto = NewStruct();
  KXObjectBase* child = NewStruct();
  KXObjectBase* grandchild = NewStruct();
  Object_LinkPrototypes(grandchild, child, proto);
  EXPECT_EQ(grandchild->m_prototype, child);
  EXPECT_EQ(child->m_prototype, proto);

  RValue number(1.0);
  EXPECT_EQ(JS_OrdinaryHasInstance(f, &number), 0) << "not an object";
  RValue g = Obj(grandchild);
  EXPECT_EQ(JS_OrdinaryHasInstance(f, &g), 2) << "no prototype slot";
  f->AddObjectById(0, proto, 0);
  EXPECT_EQ(JS_OrdinaryHasInstance(f, &g), 1);
  RValue p = Obj(proto);
  EXPECT_EQ(JS_OrdinaryHasInstance(f, &p), 0) << "the chain starts above the value itself";
  f->AddRealById(0, 1.0, 0);
  EXPECT_EQ(JS_OrdinaryHasInstance(f, &g), 2);
}

// ---------------------------------------------------------------------------
// Struct text

TEST_F(StructRuntime, TextOfMembersSkipsHiddenUnsetAndMarker) {
  KXObjectBase* s = NewStruct();
  EXPECT_EQ(Text(s), "{  }");
  EXPECT_EQ(Text(nullptr), "{  }");

  RValue one(1.0);
  s->AddRValue("@@hidden@@", &one, kStructMemberFlags);
  s->AddRealById(kStaticsInitialisedVarId, 1.0, 0);
  s->AddRValue("gone", &one, kStructMemberFlags);
  RValue deleted;
  JS_DeleteProperty(s, &deleted, "gone", false);
  EXPECT_EQ(Text(s), "{  }") << "hidden names, the statics marker and deleted members print nothing";

  RValue word("w");
  s->AddRValue("name", &word, kStructMemberFlags);
  EXPECT_EQ(Text(s), "{ name : \"w\" }") << "members are one level deep: strings are quoted";
  RValue undefined = Undefined();
  s->AddRValue("name", &undefined, kStructMemberFlags);
  EXPECT_EQ(Text(s), "{ name : undefined }");
}

TEST_F(StructRuntime, TextOfSeveralMembersNestedStructsAndRecursion) {
  KXObjectBase* outer = NewStruct();
  KXObjectBase* inner = NewStruct();
  RValue two(2.0);
  inner->AddRValue("b", &two, kStructMemberFlags);
  RValue innerValue = Obj(inner);
  outer->AddRValue("in", &innerValue, kStructMemberFlags);
  RValue text("t");
  outer->AddRValue("s", &text, kStructMemberFlags);
  std::string printed = Text(outer);
  // The order follows the variable map; both orders are valid.
  EXPECT_TRUE(printed == "{ in : { b : 2 }, s : \"t\" }" || printed == "{ s : \"t\", in : { b : 2 } }")
      << printed;

  RValue self = Obj(outer);
  outer->AddRValue("in", &self, kStructMemberFlags);
  RValue undefined = Undefined();
  outer->AddRValue("s", &undefined, kStructMemberFlags);
  printed = Printed(self);
  EXPECT_NE(printed.find("in : \"Warning: recursive struct found\""), std::string::npos) << printed;
  EXPECT_EQ(TextVisiting_Contains(outer), false) << "the visiting set is left clean";
}

TEST_F(StructRuntime, TextListsNativePropertiesOfThePrototypeChain) {
  KXObjectBase* proto = NewStruct();
  proto->AddObject("p", Property_New(nullptr, NativeText, nullptr), 0);
  proto->AddObject("@@q", Property_New(nullptr, NativeText, nullptr), 0);
  RValue plain(5.0);
  proto->AddRValue("plain", &plain, kStructMemberFlags);
  KXObjectBase* s = NewStruct();
  s->m_prototype = proto;
  RValue one(1.0);
  s->AddRValue("a", &one, kStructMemberFlags);
  EXPECT_EQ(Text(s), "{ a : 1, p : native }") << "inherited plain members are not listed";
}

TEST_F(StructRuntime, ErrorStructsPrintAsStructs) {
  RValue error;
  Exception_Create(&error, "boom", "long", "scr", 3, nullptr, 0);
  RValue toString;
  ASSERT_TRUE(Struct_Get(error.obj, "toString", &toString));
  RValue text;
  Method_CallValueAsSelf(error.obj, &text, &toString, 0, nullptr);
  std::string printed = Value_CStringOrEmpty(&text);
  EXPECT_NE(printed.find("message : \"boom\""), std::string::npos) << printed;
  EXPECT_NE(printed.find("line : 3"), std::string::npos) << printed;
  EXPECT_EQ(printed.substr(0, 2), "{ ");
}

// ---------------------------------------------------------------------------
// Property reads

TEST_F(StructRuntime, ReadsOwnInheritedAndHooked) {
  KXObjectBase* base = NewStruct();
  KXObjectBase* s = NewStruct();
  s->m_prototype = base;
  RValue seven(7.0);
  base->AddRValue("inherited", &seven, kEnumerable);
  RValue word("own");
  s->AddRValue("own", &word, kWritable);

  RValue out;
  JS_GetOwnProperty(s, &out, "own");
  EXPECT_STREQ(Value_CStringOrNull(&out), "own");
  EXPECT_EQ(out.flags, kWritable) << "flags come with the value";
  JS_GetOwnProperty(s, &out, "inherited");
  EXPECT_TRUE(out.IsUnset());
  EXPECT_EQ(JS_GetProperty(s, &out, "inherited"), uint32_t(VALUE_REAL));
  EXPECT_EQ(out.real, 7.0);
  EXPECT_EQ(JS_GetProperty(s, &out, "nowhere_at_all"), uint32_t(VALUE_UNSET));
  JS_GetHooked(s, &out, "inherited");
  EXPECT_TRUE(out.IsUnset()) << "one hook call reads own properties only";

  EXPECT_TRUE(JS_HasProperty(s, "own"));
  EXPECT_TRUE(JS_HasProperty(s, "inherited"));
  EXPECT_FALSE(JS_HasProperty(s, "nowhere_at_all"));

  // An object with no hook anywhere has no properties by name.
  KXObjectBase* bare = Kept(KXObjectBase::Alloc(2, VALUE_UNSET, OBJECT_KIND_STRUCT));
  bare->m_getOwnProperty = nullptr;
  bare->AddRValue("own", &word, 0);
  EXPECT_EQ(JS_GetProperty(bare, &out, "own"), uint32_t(VALUE_UNSET));
  // A hook found up the chain runs with the object the read started from.
  bare->m_prototype = base;
  EXPECT_EQ(JS_GetProperty(bare, &out, "own"), uint32_t(VALUE_STRING));
}

TEST_F(StructRuntime, AccessorsReadThroughGetterAndWriteThroughSetter) {
  KXObjectBase* s = NewStruct();
  s->AddObject("both", Accessor(Answer, Keep), kConfigurable);
  s->AddObject("getOnly", Accessor(Answer, nullptr), kConfigurable);
  s->AddObject("setOnly", Accessor(nullptr, Keep), kConfigurable);

  RValue out;
  JS_GetWithAccessor(s, &out, "both");
  EXPECT_EQ(out.real, 42.0);
  JS_GetWithAccessor(s, &out, "setOnly");
  EXPECT_TRUE(out.IsUndefined()) << "no getter reads undefined";
  JS_GetWithAccessor(s, &out, "missing_member");
  EXPECT_TRUE(out.IsUnset());

  EXPECT_TRUE(JS_CanPut(s, "both"));
  EXPECT_FALSE(JS_CanPut(s, "getOnly")) << "no setter: not writable";
  RValue value(9.0);
  JS_Put(s, &value, "both", false);
  EXPECT_EQ(g_setterGot.real, 9.0);
  EXPECT_TRUE(Get(s, "both").IsObject()) << "the accessor itself stays";
  EXPECT_EQ(ErrorOf([&] { JS_Put(s, &value, "getOnly", true); }), "NoMessage");
  EXPECT_EQ(ErrorOf([&] { JS_Put(s, &value, "getOnly", false); }), "") << "quiet without throwFlag";

  // An accessor inherited from the prototype takes writes to the struct.
  KXObjectBase* child = NewStruct();
  child->m_prototype = s;
  g_setterGot = RValue();
  JS_Put(child, &value, "setOnly", false);
  EXPECT_EQ(g_setterGot.real, 9.0);
  EXPECT_EQ(child->FindVarByName("setOnly"), nullptr) << "no own property is made";
}

// ---------------------------------------------------------------------------
// Define, put and delete

TEST_F(StructRuntime, DefineFollowsTheAttributeRules) {
  struct Case {
    const char* what;
    RValue current; // unset: no property yet
    RValue wanted;
    bool extensible;
    int32_t answer; // with throwFlag clear; set, a refusal answers 2
    bool changed;
  };
  KXObjectBase* accessor = Accessor(Answer, Keep);
  const uint32_t all = kEnumerable | kConfigurable | kWritable;
  Case cases[] = {
      {"new property", RValue(), WithFlags(RValue(1.0), all), true, 1, true},
      {"new property, not extensible", RValue(), WithFlags(RValue(1.0), all), false, 0, false},
      {"same number, same flags, locked", WithFlags(RValue(5.0), 0), WithFlags(RValue(5.0), 0), true, 1,
       false},
      {"same bool, locked: bools never compare the same", WithFlags(RValue(true), 0),
       WithFlags(RValue(true), 0), true, 0, false},
      {"other value, locked", WithFlags(RValue(5.0), 0), WithFlags(RValue(6.0), 0), true, 0, false},
      {"other value, writable", WithFlags(RValue(5.0), kWritable), WithFlags(RValue(6.0), kWritable), true, 1,
       true},
      {"asks configurable, locked", WithFlags(RValue(5.0), kWritable),
       WithFlags(RValue(5.0), kWritable | kConfigurable), true, 0, false},
      {"asks enumerable, locked", WithFlags(RValue(5.0), kWritable),
       WithFlags(RValue(5.0), kWritable | kEnumerable), true, 0, false},
      {"data to accessor, locked", WithFlags(RValue(5.0), kWritable), WithFlags(Obj(accessor), kWritable),
       true, 0, false},
      {"other value, configurable", WithFlags(RValue(5.0), kConfigurable),
       WithFlags(RValue(6.0), kConfigurable), true, 1, true},
      {"unset descriptor", WithFlags(RValue(5.0), 0), RValue(), true, 1, false},
      {"undefined counts as absent", WithFlags(Undefined(), 0), WithFlags(RValue(1.0), 0), true, 1, true},
  };
  for (Case& c : cases) {
    for (bool throwFlag : {false, true}) {
      KXObjectBase* s = NewStruct();
      if (!c.current.IsUnset()) s->AddRValue("p", &c.current, c.current.flags);
      if (!c.extensible) s->m_flags &= ~OBJECT_FLAG_EXTENSIBLE;
      int32_t expected = c.answer == 0 && throwFlag ? 2 : c.answer;
      EXPECT_EQ(JS_DefineOwnProperty(s, "p", &c.wanted, throwFlag), expected) << c.what;
      RValue now;
      JS_GetOwnProperty(s, &now, "p");
      const RValue& should = c.changed ? c.wanted : c.current;
      EXPECT_EQ(now.Kind(), should.Kind()) << c.what;
      if (!now.IsUnset()) {
        EXPECT_TRUE(JS_SameValue(&now, &should) || now.Kind() == VALUE_BOOL) << c.what;
      }
      if (c.changed) {
        EXPECT_EQ(now.flags, c.wanted.flags) << c.what;
      }
    }
  }
}

TEST_F(StructRuntime, DefineMixesFlagsWhenTheKindOfPropertyChangesAndReportsTwoAccessors) {
  KXObjectBase* s = NewStruct();
  RValue five = WithFlags(RValue(5.0), kConfigurable);
  s->AddRValue("p", &five, five.flags);
  RValue accessor = WithFlags(Obj(Accessor(Answer, Keep)), kEnumerable | kConfigurable | kWritable);
  EXPECT_EQ(JS_DefineOwnProperty(s, "p", &accessor, false), 1);
  EXPECT_EQ(s->FindVarByName("p")->flags, kConfigurable | kWritable)
      << "enumerable only where both have it; writable from the descriptor";

  RValue other = WithFlags(Obj(Accessor(Answer, nullptr)), kConfigurable);
  EXPECT_EQ(ErrorOf([&] { JS_DefineOwnProperty(s, "p", &other, false); }),
            "these are both accessors i guess??");
}

TEST_F(StructRuntime, SameValueComparesNumbersTextsAndObjectsOnly) {
  KXObjectBase* a = NewStruct();
  KXObjectBase* b = NewStruct();
  struct Case {
    RValue x, y;
    bool same;
  };
  Case cases[] = {
      {RValue(1.0), RValue(1.0), true},
      {RValue(1.0), RValue(2.0), false},
      {Int32(3), Int32(3), true},
      {RValue(int64_t(1) << 60), RValue((int64_t(1) << 60) + 1), false},
      {RValue("x"), RValue("x"), true},
      {RValue("x"), RValue("y"), false},
      {Undefined(), Undefined(), true},
      {Raw(VALUE_NULL), Raw(VALUE_NULL), true},
      {Obj(a), Obj(a), true},
      {Obj(a), Obj(b), false},
      {RValue(true), RValue(true), false},
      {RValue(1.0), Int32(1), false},
      {RValue(), RValue(), false},
  };
  for (Case& c : cases)
    EXPECT_EQ(JS_SameValue(&c.x, &c.y), c.same) << Value_KindName(&c.x) << " " << Value_KindName(&c.y);
}

TEST_F(StructRuntime, PutWritesThroughCanPut) {
  KXObjectBase* base = NewStruct();
  KXObjectBase* s = NewStruct();
  s->m_prototype = base;
  RValue value(3.0);

  JS_Put(s, &value, "fresh", false);
  const RValue* fresh = s->FindVarByName("fresh");
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->real, 3.0);
  EXPECT_EQ(fresh->flags, kStructMemberFlags);

  RValue kept = WithFlags(RValue(1.0), kWritable);
  s->AddRValue("kept", &kept, kept.flags);
  JS_Put(s, &value, "kept", false);
  EXPECT_EQ(s->FindVarByName("kept")->real, 3.0);
  EXPECT_EQ(s->FindVarByName("kept")->flags, kWritable) << "an existing property keeps its flags";

  RValue locked = WithFlags(RValue(1.0), kConfigurable);
  s->AddRValue("locked", &locked, locked.flags);
  EXPECT_FALSE(JS_CanPut(s, "locked"));
  EXPECT_EQ(ErrorOf([&] { JS_Put(s, &value, "locked", true); }), "NoMessage");
  EXPECT_EQ(s->FindVarByName("locked")->real, 1.0);

  // Inherited data answers by its writable flag; nothing inherited by extensibility.
  RValue inheritedLocked = WithFlags(RValue(1.0), 0);
  base->AddRValue("readOnly", &inheritedLocked, 0);
  EXPECT_FALSE(JS_CanPut(s, "readOnly"));
  EXPECT_TRUE(JS_CanPut(s, "nothing_here"));
  s->m_flags &= ~OBJECT_FLAG_EXTENSIBLE;
  EXPECT_FALSE(JS_CanPut(s, "nothing_here"));
  JS_Put(s, &value, "nothing_here", false);
  EXPECT_EQ(s->FindVarByName("nothing_here"), nullptr);
}

TEST_F(StructRuntime, DeleteAnswersWhetherThePropertyIsGone) {
  KXObjectBase* s = NewStruct();
  RValue word("text");
  s->AddRValue("loose", &word, kConfigurable);
  RValue locked(1.0);
  s->AddRValue("locked", &locked, kWritable);

  RValue out;
  JS_DeleteProperty(s, &out, "never_defined_anywhere", false);
  EXPECT_EQ(out.Kind(), uint32_t(VALUE_BOOL));
  EXPECT_EQ(out.real, 1.0) << "an absent property is gone already";
  JS_DeleteProperty(s, &out, "loose", false);
  EXPECT_EQ(out.real, 1.0);
  EXPECT_TRUE(s->FindVarByName("loose")->IsUnset());
  EXPECT_FALSE(JS_HasProperty(s, "loose"));
  JS_DeleteProperty(s, &out, "locked", false);
  EXPECT_EQ(out.real, 0.0);
  EXPECT_EQ(ErrorOf([&] { JS_DeleteProperty(s, &out, "locked", true); }),
            "Trying to delete a non-configurable variable in a strict mode script.");
  EXPECT_EQ(out.real, 0.0);
  EXPECT_EQ(s->FindVarByName("locked")->real, 1.0);
}

// ---------------------------------------------------------------------------
// "Arguments" objects

TEST_F(StructRuntime, ArgumentsElementsByIndexName) {
  KXObjectBase* arguments = Arguments({RValue(10.0), RValue("b")});
  RValue out;
  JS_GetProperty(arguments, &out, "0");
  EXPECT_EQ(out.real, 10.0);
  JS_GetProperty(arguments, &out, "1");
  EXPECT_STREQ(Value_CStringOrNull(&out), "b");
  EXPECT_EQ(JS_GetProperty(arguments, &out, "2"), uint32_t(VALUE_UNSET)) << "beyond the count";
  JS_GetProperty(arguments, &out, "length");
  EXPECT_EQ(out.real, 2.0) << "other names are ordinary properties";

  RValue value(7.0);
  JS_Put(arguments, &value, "0", false);
  JS_GetProperty(arguments, &out, "0");
  EXPECT_EQ(out.real, 7.0) << "a write of an element goes to the element store";
  EXPECT_EQ(arguments->FindVarByName("0"), nullptr);
  Arguments_PutElement(arguments, &value, "extra");
  EXPECT_EQ(arguments->FindVarByName("extra")->real, 7.0);

  JS_DeleteProperty(arguments, &out, "5", false);
  EXPECT_EQ(out.real, 0.0) << "an element beyond the count is not deleted";
  JS_DeleteProperty(arguments, &out, "1", false);
  EXPECT_EQ(out.real, 1.0);
  JS_GetProperty(arguments, &out, "1");
  EXPECT_TRUE(out.IsUndefined()) << "a deleted element reads undefined";

  // The element hook on an object that is no "Arguments" object reads plain members.
  KXObjectBase* plain = NewStruct();
  plain->m_getOwnProperty = Arguments_GetOwnProperty;
  RValue store = Obj(NewStruct());
  plain->AddRValueById(1, &store, 0);
  EXPECT_EQ(JS_GetProperty(plain, &out, "0"), uint32_t(VALUE_UNSET));
}

TEST_F(StructRuntime, IsCallableReportsKindsThatAreNoValues) {
  RValue function = Obj(Function(Answer));
  EXPECT_TRUE(JS_IsCallable(&function));
  RValue plain = Obj(NewStruct());
  EXPECT_FALSE(JS_IsCallable(&plain));
  RValue array;
  Value_MakeArray(&array);
  EXPECT_EQ(ErrorOf([&] { JS_IsCallable(&array); }), "unhandled type for JS_IsCallable 2");
}

namespace {

bool InObjectTable(const KXObjectBase* object) {
  for (int32_t i = 0; i < g_ObjectTable.capacity; ++i)
    if (g_ObjectTable.entries[i] == object) return true;
  return false;
}

// A struct made before the object container exists (an error raised while the game data
// loads makes one) creates the shared prototype the runner caches: collections must not
// free it under that cached pointer.
TEST(StructPrototype, MadeBeforeTheObjectContainerOutlivesCollections) {
  KXObjectBase* savedPrototype = g_StructPrototype;
  GCObjectContainer* savedContainer = g_ObjectContainer;
  g_StructPrototype = nullptr;
  g_ObjectContainer = nullptr;
  Struct_Create(); // unreachable: only its prototype is kept
  KXObjectBase* prototype = g_StructPrototype;
  g_ObjectContainer = savedContainer;
  ASSERT_NE(prototype, nullptr);

  GC_CollectAll();
  GC_CollectAll();
  GC_WaitForThread();
  EXPECT_TRUE(InObjectTable(prototype));
  EXPECT_EQ(Struct_Create()->m_prototype, prototype) << "still the shared prototype";

  GC_RemoveFromRememberedSets(prototype);
  g_StructPrototype = savedPrototype;
}

} // namespace
