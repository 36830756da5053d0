// The internal built-ins over a small script table: their registration order, `new`
// of scripts and function objects, literals, typeof, instanceof, delete, throw, the
// plain-value entries and the test outputs; the game-code operators built on them.
#include "Code/InternalBuiltins.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Code/Array.h"
#include "Code/Exception.h"
#include "Code/Function.h"
#include "Code/GameScript.h"
#include "Code/Method.h"
#include "Code/NativeScript.h"
#include "Code/Script.h"
#include "Debug/Console.h"
#include "Debug/Error.h"
#include "Function/Function_Init.h"
#include "Object/GC.h"
#include "Object/ObjectBase.h"
#include "Object/ScriptRef.h"
#include "Object/Struct.h"
#include "Variable/VariableRegistry.h"
#include "datawriter/DataWriter.h"
#include "support/NativeScripts.h"
#include "support/TestValues.h"

namespace {

using namespace testvalues;

constexpr int32_t kPoint = kScriptIdBase + 0;
constexpr int32_t kPlain = kScriptIdBase + 1;
constexpr int32_t kBoom = kScriptIdBase + 2;

struct Seen {
  int32_t calls = 0;
  KXObjectBase* self = nullptr;
  KXObjectBase* other = nullptr;
  int32_t argc = -1;
  int32_t pendingNew = -1;
};
Seen g_seen;

// A constructor: takes the announced `new`, keeps its first argument as "x" and
// returns a value that `new` must drop.
RValue* PointCtor(KXObjectBase* self, KXObjectBase* other, RValue* result, int32_t argc, RValue** args) {
  g_seen.pendingNew = g_PendingNew;
  Constructor_Prologue(self, Script_GetStaticStruct(kPoint));
  ++g_seen.calls;
  g_seen.self = self;
  g_seen.other = other;
  g_seen.argc = argc;
  if (argc > 0) Struct_Set(self, "x", args[0]);
  Value_AssignReal(result, 99.0);
  return result;
}
RValue* PlainScript(KXObjectBase*, KXObjectBase*, RValue* result, int32_t, RValue**) {
  ++g_seen.calls;
  return result;
}
RValue* BoomCtor(KXObjectBase* self, KXObjectBase*, RValue* result, int32_t, RValue**) {
  Constructor_Prologue(self, Script_GetStaticStruct(kBoom));
  Error_Report("boom");
  return result;
}

void Answer(RValue* result, KXObjectBase*, KXObjectBase*, int32_t, RValue*) {
  Value_AssignReal(result, 42.0);
}
RValue g_setterGot;
void Keep(RValue*, KXObjectBase*, KXObjectBase*, int32_t argc, RValue* args) {
  if (argc > 0) g_setterGot = args[0];
}

std::string g_console;
void Capture(const char* text) { g_console += text; }

NativeScriptEntry g_entries[] = {
    {"ril_Script_Point", PointCtor, nullptr},
    {"ril_Script_plain", PlainScript, nullptr},
    {"ril_Script_Boom", BoomCtor, nullptr},
};

// The game-code operators, reached through a context of no script.
struct Operators : ril::ScriptContext {
  using ril::ScriptContext::InstanceOf;
  using ril::ScriptContext::TypeOf;
};

class InternalBuiltins : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    if (!g_GlobalObject) GC_InitGlobalObject();
  }
  void SetUp() override {
    g_seen = Seen{};
    g_setterGot = RValue();
    g_PendingNew = 0;
    ASSERT_TRUE(LoadNativeScripts(g_entries,
                                  {{"ril_Script_Point", int32_t(0x80000000u)},
                                   {"ril_Script_plain", 1},
                                   {"ril_Script_Boom", int32_t(0x80000002u)}},
                                  &m_image));
    m_caller = Kept(Struct_Create());
  }
  void TearDown() override {
    Console_SetHook(nullptr);
    for (const char* name : {"Point", "plain", "Boom"}) {
      int32_t id = Variable_Find(name);
      if (RValue* slot = id >= 0 ? g_GlobalObject->FindVar(id) : nullptr) {
        Value_Release(slot);
        Value_InitUnset(slot);
      }
    }
    Script_Free();
    NativeGame_Register(NativeGameLink{});
    NativeGame_Init(&g_NativeGame);
    g_PendingNew = 0;
    g_setterGot = RValue();
    Method_ResetCaches();
    for (auto it = m_made.rbegin(); it != m_made.rend(); ++it)
      if ((*it)->m_slot >= 0) (*it)->FreeObject(true);
  }

  KXObjectBase* Kept(KXObjectBase* object) {
    m_made.push_back(object);
    return object;
  }
  RValue Function(BuiltinFunction fn, bool constructible = false) {
    CScriptRef* function = JS_NewFunction(fn, 0, constructible);
    Kept(function);
    return Obj(function);
  }
  // Calls a built-in body with the values as its own argument slots.
  RValue Call(BuiltinFunction fn, std::vector<RValue> args, KXObjectBase* other = nullptr) {
    RValue result;
    Value_InitUndefined(&result);
    fn(&result, m_caller, other, int32_t(args.size()), args.empty() ? nullptr : args.data());
    return result;
  }
  RValue New(std::vector<RValue> args) { return Call(F_NewRILObject, std::move(args)); }

  std::vector<uint8_t> m_image;
  std::vector<KXObjectBase*> m_made;
  KXObjectBase* m_caller = nullptr;
};

} // namespace

TEST_F(InternalBuiltins, RegisteredLastInTheirFixedOrder) {
  Function_FreeTable();
  Error_ClearState();
  Function_Init();
  EXPECT_FALSE(Error_Occurred()) << Error_LastText();
  struct Row {
    const char* name;
    int32_t argc;
  };
  const Row rows[] = {
      {"@@NewRILObject@@", 0},
      {"@@NewRILArray@@", 0},
      {"@@This@@", 0},
      {"@@Global@@", 0},
      {"@@try_hook@@", 2},
      {"@@try_unhook@@", 0},
      {"@@throw@@", 1},
      {"@@finish_catch@@", 0},
      {"@@finish_finally@@", 0},
      {"$PRINT", 1},
      {"$FAIL", 1},
      {"$ERROR", 1},
      {"ERROR", 1},
      {"testFailed", 1},
      {"@@typeof@@", 1},
      {"@@new@@", 1},
      {"@@delete@@", 1},
      {"exception_unhandled_handler", 1},
      {"@@instanceof@@", 2},
      {"@@Null@@", 0},
      {"@@NullObject@@", 0},
      {"@@Other@@", 0},
      {"@@GetInstance@@", 1},
      {"@@GlobalScope@@", 0},
      {"@@NewObject@@", 0},
      {"@@NewProperty@@", 0},
      {"@@CopyStatic@@", 1},
      {"@@SetStatic@@", 1},
  };
  constexpr int32_t kCount = int32_t(sizeof rows / sizeof rows[0]);
  ASSERT_EQ(kCount, 28);
  int32_t first = -1;
  ASSERT_TRUE(Function_Find("@@NewRILObject@@", &first));
  EXPECT_EQ(first, Function_Count() - kCount) << "the internal built-ins come last";
  for (int32_t i = 0; i < kCount; ++i) {
    const char* name = nullptr;
    BuiltinFunction fn = nullptr;
    int32_t argc = -2;
    ASSERT_TRUE(Function_GetBuiltinInfo(first + i, &name, &fn, &argc));
    EXPECT_STREQ(name, rows[i].name);
    EXPECT_EQ(argc, rows[i].argc) << rows[i].name;
  }
}

// ---------------------------------------------------------------------------
// new

TEST_F(InternalBuiltins, NewWithoutArgumentsIsAnEmptyStruct) {
  RValue made = New({});
  ASSERT_TRUE(made.IsObject());
  Kept(made.obj);
  EXPECT_STREQ(made.obj->m_className, "struct");
  EXPECT_EQ(made.obj->m_prototype, g_StructPrototype);
  EXPECT_EQ(made.obj->VariableCount(), 0);
  EXPECT_EQ(g_seen.calls, 0);
}

TEST_F(InternalBuiltins, NewOfAScriptIdStoresTheConstructorInTheGlobalNamedAfterIt) {
  g_PendingNew = 0;
  int32_t depth = StoreContainer_Depth();
  RValue first = New({RValue(double(kPoint)), RValue(3.0), RValue(4.0)});
  ASSERT_TRUE(first.IsObject());
  KXObjectBase* made = Kept(first.obj);
  EXPECT_EQ(g_seen.calls, 1);
  EXPECT_EQ(g_seen.self, made);
  EXPECT_EQ(g_seen.other, m_caller) << "an unbound constructor gets the caller as other";
  EXPECT_EQ(g_seen.argc, 2);
  EXPECT_EQ(g_seen.pendingNew, 1) << "the constructor runs as a `new`";
  EXPECT_EQ(g_PendingNew, 0);
  EXPECT_EQ(StoreContainer_Depth(), depth);
  RValue x;
  ASSERT_TRUE(Struct_Get(made, "x", &x));
  EXPECT_EQ(x.real, 3.0);
  EXPECT_EQ(made->m_prototype, Script_GetStaticStruct(kPoint));
  EXPECT_STREQ(made->m_className, "ril_Script_Point");
  EXPECT_STREQ(made->m_prototype->m_className, "ril_Script_Point");

  int32_t variable = Variable_Find("Point");
  ASSERT_GE(variable, 0);
  const RValue* global = g_GlobalObject->FindVar(variable);
  ASSERT_TRUE(global && global->IsObject());
  EXPECT_EQ(global->flags, 0u);
  KXObjectBase* constructor = global->obj;
  EXPECT_TRUE(constructor->IsCallable());

  RValue second = New({RValue(double(kPoint)), RValue(5.0)});
  Kept(second.obj);
  EXPECT_EQ(g_GlobalObject->FindVar(variable)->obj, constructor) << "the second `new` reuses the global";
  EXPECT_EQ(second.obj->m_prototype, made->m_prototype);

  // Whatever the global holds is the constructor: here a method bound to a struct,
  // which then is the constructor's other.
  KXObjectBase* bound = Kept(Struct_Create());
  RValue boundMethod;
  Method_Make(&boundMethod, PointCtor, bound);
  Kept(boundMethod.obj);
  g_GlobalObject->AddRValue("Point", &boundMethod, 0);
  Kept(New({RValue(double(kPoint))}).obj);
  EXPECT_EQ(g_seen.other, bound);
}

TEST_F(InternalBuiltins, NewOfAMethodValueAndItsRefusals) {
  RValue method;
  Method_Make(&method, PointCtor, nullptr);
  Kept(method.obj);
  RValue made = New({method, RValue(8.0)});
  Kept(made.obj);
  RValue x;
  ASSERT_TRUE(Struct_Get(made.obj, "x", &x));
  EXPECT_EQ(x.real, 8.0);

  struct Case {
    RValue constructor;
    const char* error;
  };
  Case cases[] = {
      {RValue(5.0), "Trying to construct something that isn't a function"},
      {RValue(double(kScriptIdBase + 9)), "Trying to construct something that isn't a function"},
      {Obj(m_caller), "Trying to construct something that isn't a function"},
      {RValue(), "Trying to find a constructor which does not exist"},
      {RValue(double(kPlain)), "target function for 'new' must be a constructor"},
      {RValue(double(kBoom)), "boom"},
  };
  for (Case& c : cases) {
    int32_t depth = StoreContainer_Depth();
    RValue result;
    std::vector<RValue> args{c.constructor};
    EXPECT_EQ(ErrorOf([&] { F_NewRILObject(&result, m_caller, nullptr, 1, args.data()); }), c.error);
    EXPECT_TRUE(result.IsObject()) << c.error << ": the struct is made before the constructor is sought";
    if (result.IsObject()) Kept(result.obj);
    EXPECT_EQ(g_PendingNew, 0) << c.error;
    EXPECT_EQ(StoreContainer_Depth(), depth) << c.error;
  }
  EXPECT_EQ(g_seen.calls, 1) << "no refused constructor ran";
}

TEST_F(InternalBuiltins, NewOfFunctionObjectsUsesTheirConstructOperation) {
  RValue made = Call(F_New, {Function(Answer, true), RValue(1.0)});
  ASSERT_TRUE(made.IsObject());
  Kept(made.obj);
  EXPECT_STREQ(made.obj->m_className, "struct");

  struct Case {
    std::vector<RValue> args;
    const char* error;
  };
  Case cases[] = {
      {{Function(Answer, false)}, "Trying to construct something that does not have a constructor"},
      {{Obj(m_caller)}, "Trying to construct something that isn't a function"},
      {{RValue(3.0)}, "Trying to construct something which isn't an object"},
      {{RValue()}, "Trying to find a constructor which does not exist"},
      {{}, "Trying to find a constructor which does not exist"},
  };
  for (Case& c : cases)
    EXPECT_EQ(ErrorOf([&] { Call(F_New, c.args); }), c.error);

  // A native function marked as a constructor runs under `new` too; having no static
  // struct, its struct keeps the struct prototype.
  RValue native = Function(Keep);
  native.obj->m_flags |= OBJECT_FLAG_CONSTRUCTOR;
  g_setterGot = RValue();
  RValue built = New({native, RValue(4.0)});
  Kept(built.obj);
  EXPECT_EQ(built.obj->m_prototype, g_StructPrototype);
  EXPECT_EQ(g_setterGot.real, 4.0);
}

// ---------------------------------------------------------------------------
// Literals

TEST_F(InternalBuiltins, ArrayLiterals) {
  bool savedCopyOnWrite = g_ArrayCopyOnWrite;
  KXObjectBase* savedOwner = g_ArrayOwner;
  g_ArrayCopyOnWrite = true;
  g_ArrayOwner = nullptr;

  RValue empty = Call(F_NewRILArray, {});
  ASSERT_TRUE(empty.IsArray());
  EXPECT_EQ(empty.arr->length, 0);

  RValue nested;
  nested.kind = VALUE_ARRAY;
  nested.arr = Array_New();
  std::vector<RValue> values{RValue(1.0), RValue("a"), nested};
  g_ArrayOwner = m_caller;
  RValue literal;
  F_NewRILArray(&literal, m_caller, nullptr, int32_t(values.size()), values.data());
  ASSERT_TRUE(literal.IsArray());
  ASSERT_EQ(literal.arr->length, 3);
  EXPECT_EQ(literal.arr->items[0].real, 1.0);
  EXPECT_STREQ(Value_CStringOrNull(&literal.arr->items[1]), "a");
  EXPECT_EQ(literal.arr->items[2].arr, nested.arr);
  EXPECT_EQ(nested.arr->owner, nullptr) << "the literal does not make the running code the owner";
  EXPECT_EQ(g_ArrayOwner, m_caller);
  RValue plain;
  plain.kind = VALUE_ARRAY;
  plain.arr = Array_New();
  EXPECT_EQ(literal.arr->refCount, plain.arr->refCount + 1) << "one more reference than a new array";

  RValue a(1.0), b("b");
  RValue native;
  EXPECT_EQ(Array_FromValues(&native, m_caller, 2, &a, &b), &native);
  ASSERT_TRUE(native.IsArray());
  ASSERT_EQ(native.arr->length, 2);
  EXPECT_EQ(native.arr->items[0].real, 1.0);
  EXPECT_STREQ(Value_CStringOrNull(&native.arr->items[1]), "b");
  EXPECT_EQ(native.arr->refCount, plain.arr->refCount);

  g_ArrayCopyOnWrite = savedCopyOnWrite;
  g_ArrayOwner = savedOwner;
}

TEST_F(InternalBuiltins, StructLiteralsAndPropertyObjects) {
  RValue literal = Call(F_NewObject, {RValue("a"), RValue(1.0), RValue("b"), RValue("t"), RValue("odd")});
  ASSERT_TRUE(literal.IsObject());
  KXObjectBase* s = Kept(literal.obj);
  EXPECT_STREQ(s->m_className, "struct");
  ASSERT_NE(s->FindVarByName("a"), nullptr);
  EXPECT_EQ(s->FindVarByName("a")->real, 1.0);
  EXPECT_EQ(s->FindVarByName("a")->flags, kStructMemberFlags);
  EXPECT_STREQ(Value_CStringOrNull(s->FindVarByName("b")), "t");
  EXPECT_FALSE(s->HasVar("odd")) << "an unpaired name adds nothing";

  // (setter, getter)
  RValue getter = Function(Answer);
  RValue setter = Function(Keep);
  RValue property = Call(F_NewProperty, {setter, getter});
  ASSERT_TRUE(property.IsObject());
  KXObjectBase* accessor = Kept(property.obj);
  EXPECT_EQ(accessor->m_kind, OBJECT_KIND_ACCESSOR_PAIR);
  EXPECT_EQ(accessor->FindVar(0)->obj, getter.obj);
  EXPECT_EQ(accessor->FindVar(1)->obj, setter.obj);

  s->AddRValue("p", &property, VALUE_FLAG_CONFIGURABLE);
  RValue read;
  JS_GetWithAccessor(s, &read, "p");
  EXPECT_EQ(read.real, 42.0);
  RValue value(6.0);
  JS_Put(s, &value, "p", false);
  EXPECT_EQ(g_setterGot.real, 6.0);

  RValue getOnly = Call(F_NewProperty, {Undefined(), getter});
  Kept(getOnly.obj);
  EXPECT_TRUE(getOnly.obj->FindVar(1)->IsUndefined());
  s->AddRValue("q", &getOnly, VALUE_FLAG_CONFIGURABLE);
  EXPECT_FALSE(JS_CanPut(s, "q"));
}

// ---------------------------------------------------------------------------
// Operators

TEST_F(InternalBuiltins, TypeOfNamesEveryKind) {
  RValue method;
  Method_Make(&method, PointCtor, nullptr);
  Kept(method.obj);
  RValue array;
  Value_MakeArray(&array);
  struct Case {
    RValue value;
    const char* name;
  };
  Case cases[] = {
      {RValue(1.5), "number"},
      {Int32(2), "number"},
      {RValue(int64_t(3)), "number"},
      {Ref(REFTYPE_SPRITE, 1), "number"},
      {RValue("s"), "string"},
      {Undefined(), "undefined"},
      {RValue(), "undefined"},
      {method, "function"},
      {Obj(m_caller), "object"},
      {Call(F_NullObject, {}), "object"},
      {Call(F_Null, {}), "object"},
      {RValue(true), "boolean"},
      {array, "[[unknown]]"},
      {Raw(VALUE_PTR), "[[unknown]]"},
      {Raw(VALUE_VEC3), "[[unknown]]"},
      {Raw(VALUE_ACCESSOR), "[[unknown]]"},
      {Raw(VALUE_ITERATOR), "[[unknown]]"},
  };
  for (Case& c : cases) {
    RValue text = Call(F_TypeOf, {c.value});
    EXPECT_STREQ(Value_CStringOrNull(&text), c.name) << Value_KindName(&c.value);
    RValue viaGameCode = Operators::TypeOf(c.value);
    EXPECT_STREQ(Value_CStringOrNull(&viaGameCode), c.name);
  }
}

TEST_F(InternalBuiltins, InstanceOfAsksTheFunctionsHasInstance) {
  KXObjectBase* prototype = Kept(Struct_Create());
  KXObjectBase* instance = Kept(Struct_Create());
  instance->m_prototype = prototype;
  RValue constructor = Function(Answer);
  constructor.obj->AddObjectById(0, prototype, 0);
  RValue badPrototype = Function(Answer);
  badPrototype.obj->AddRealById(0, 1.0, 0);
  RValue scriptMethod;
  Method_Make(&scriptMethod, PointCtor, nullptr);
  Kept(scriptMethod.obj);

  struct Case {
    RValue constructor;
    RValue value;
    bool answer;
    const char* error;
  };
  Case cases[] = {
      {constructor, Obj(instance), true, ""},
      {constructor, Obj(m_caller), false, ""},
      {constructor, RValue(5.0), false, ""},
      {Call(F_NullObject, {}), Obj(instance), false, ""},
      {RValue(), Obj(instance), false, "rhs of instanceof does not exist"},
      {constructor, RValue(), false, "lhs of instanceof does not exist"},
      {RValue(), RValue(), false, "lhs of instanceof does not exist"},
      {RValue(5.0), Obj(instance), false, "Trying to look for instances of something which isn't an object"},
      {Obj(m_caller), Obj(instance), false,
       "Trying to find instances of something which isn't a function (2)"},
      {scriptMethod, Obj(instance), false,
       "Trying to find instances of something which isn't a function (1)"},
      {badPrototype, Obj(instance), false, "Left-hand side of instanceof is not an object"},
  };
  for (Case& c : cases) {
    RValue result;
    EXPECT_EQ(ErrorOf([&] { result = Call(F_InstanceOf, {c.constructor, c.value}); }), c.error);
    if (*c.error) continue;
    EXPECT_EQ(result.Kind(), uint32_t(VALUE_BOOL));
    EXPECT_EQ(result.real != 0.0, c.answer);
    EXPECT_EQ(Operators::InstanceOf(c.value, c.constructor), c.answer);
  }
}

TEST_F(InternalBuiltins, DeleteReleasesTheArgumentOnly) {
  RValue member(2.0);
  Struct_Set(m_caller, "kept", &member);
  std::vector<RValue> args{RValue("text")};
  RValue result(1.0);
  F_Delete(&result, m_caller, nullptr, 1, args.data());
  EXPECT_TRUE(args[0].IsUndefined());
  EXPECT_TRUE(result.IsUndefined());

  args[0] = Obj(m_caller);
  F_Delete(&result, m_caller, nullptr, 1, args.data());
  EXPECT_TRUE(args[0].IsUndefined());
  EXPECT_TRUE(m_caller->HasVar("kept")) << "no property is removed from the struct";
}

// ---------------------------------------------------------------------------
// Plain values, throw, statics and try

TEST_F(InternalBuiltins, PlainValueEntries) {
  KXObjectBase* other = Kept(Struct_Create());
  EXPECT_EQ(Call(F_This, {}, other).obj, m_caller);
  EXPECT_EQ(Call(F_Other, {}, other).obj, other);
  EXPECT_EQ(Call(F_Global, {}).obj, g_GlobalObject);
  RValue null = Call(F_Null, {});
  EXPECT_EQ(null.Kind(), uint32_t(VALUE_NULL));
  RValue nullObject = Call(F_NullObject, {});
  EXPECT_TRUE(nullObject.IsObject());
  EXPECT_EQ(nullObject.obj, nullptr);

  for (double target : {12345.0, -4.0}) {
    RValue none = Call(F_GetInstance, {RValue(target)});
    EXPECT_TRUE(none.IsObject()) << target;
    EXPECT_EQ(none.obj, nullptr) << target;
  }
  EXPECT_EQ(Call(F_GetInstance, {RValue(-1.0)}).obj, m_caller);
  EXPECT_EQ(Instance_FirstOfTarget(m_caller, other, -2), other);
}

TEST_F(InternalBuiltins, ThrowCarriesAnyValueUnchanged) {
  for (RValue thrown : {RValue(5.0), Obj(m_caller), RValue("why")}) {
    try {
      Call(F_Throw, {thrown});
      ADD_FAILURE() << "nothing thrown";
    } catch (const KXRILException& e) {
      EXPECT_EQ(e.Value().Kind(), thrown.Kind());
      EXPECT_EQ(e.Value().v64, thrown.v64);
    }
  }
  // The interpreter-frame entries have no frame to act on in native code.
  RValue untouched = Call(F_InterpreterFrameOnly, {RValue(1.0), RValue(2.0)});
  EXPECT_TRUE(untouched.IsUndefined());
}

TEST_F(InternalBuiltins, TestOutputsPrintAndFailWithTheTextUnchanged) {
  g_console.clear();
  Console_SetHook(Capture);
  Call(F_Print, {RValue("50% %d")});
  Call(F_Print, {RValue(2.0)});
  Console_SetHook(nullptr);
  EXPECT_EQ(g_console, "50% %d2") << "no newline and no formatting";
  EXPECT_EQ(ErrorOf([&] { Call(F_Fail, {RValue("failed %s")}); }), "failed %s");
}
