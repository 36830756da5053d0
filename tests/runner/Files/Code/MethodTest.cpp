// Method values over a small script table: calling values and function ids, binding
// and the self/other rules, the `method` built-in and its cache, static structs and
// the constructor handshake, accessors, the struct prototype's text, locals structs
// and global script binding.
#include "Code/Method.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Code/Exception.h"
#include "Code/Function.h"
#include "Code/NativeScript.h"
#include "Code/Script.h"
#include "Code/ValueText.h"
#include "Function/Function_Init.h"
#include "Object/GC.h"
#include "Object/Instance.h"
#include "Object/ObjectBase.h"
#include "Object/ScriptRef.h"
#include "Object/Struct.h"
#include "Variable/VariableRegistry.h"
#include "datawriter/DataWriter.h"
#include "support/NativeScripts.h"
#include "support/TestValues.h"

namespace {

using namespace testvalues;

// What the last native function saw.
struct Seen {
  int32_t calls = 0;
  KXObjectBase* self = nullptr;
  KXObjectBase* other = nullptr;
  int32_t argc = -1;
  double firstArg = 0;
  KXObjectBase* storeTop = nullptr;
};
Seen g_seen;

void See(KXObjectBase* self, KXObjectBase* other, int32_t argc, const RValue* first) {
  ++g_seen.calls;
  g_seen.self = self;
  g_seen.other = other;
  g_seen.argc = argc;
  g_seen.firstArg = first && first->IsNumberKind() ? first->real : -1;
  g_seen.storeTop = StoreContainer_Top();
}

RValue* ScrA(KXObjectBase* self, KXObjectBase* other, RValue* result, int32_t argc, RValue** args) {
  See(self, other, argc, argc ? args[0] : nullptr);
  Value_AssignReal(result, 7.0);
  return result;
}

// Native table index 1; the SCPT record marks it a constructor.
RValue* Vec(KXObjectBase* self, KXObjectBase* other, RValue* result, int32_t argc, RValue** args) {
  Constructor_Prologue(self, Script_GetStaticStruct(kScriptIdBase + 1));
  See(self, other, argc, argc ? args[0] : nullptr);
  return result;
}

void BuiltinProbe(RValue* result, KXObjectBase* self, KXObjectBase* other, int32_t argc, RValue* args) {
  See(self, other, argc, argc ? &args[0] : nullptr);
  Value_AssignReal(result, 11.0);
}

// Accessor functions: the getter gives 5, the setter keeps what it was given.
RValue g_setterGot;
void Getter(RValue* result, KXObjectBase* self, KXObjectBase* other, int32_t argc, RValue*) {
  See(self, other, argc, nullptr);
  Value_AssignReal(result, 5.0);
}
void Setter(RValue*, KXObjectBase* self, KXObjectBase* other, int32_t argc, RValue* args) {
  See(self, other, argc, nullptr);
  g_setterGot = args[0];
}
void CppGetter(KXObjectBase* self, KXObjectBase*, RValue* value) {
  See(self, nullptr, 0, nullptr);
  Value_AssignReal(value, 9.0);
}

NativeScriptEntry g_entries[] = {
    {"ril_Script_scr_a", ScrA, nullptr},
    {"ril_Script_Vec", Vec, nullptr},
};

constexpr int32_t kScrA = kScriptIdBase + 0;
constexpr int32_t kVec = kScriptIdBase + 1;

class MethodValues : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    if (!g_GlobalObject) GC_InitGlobalObject();
  }
  void SetUp() override {
    g_seen = Seen{};
    g_PendingNew = 0;
    g_MethodOtherIsCaller = true;
    ASSERT_TRUE(
        LoadNativeScripts(g_entries, {{"ril_Script_scr_a", 0}, {"ril_Script_Vec", int32_t(0x80000001u)}}, &m_image));
    m_probe = BuiltinIndex("methodtest_probe", BuiltinProbe);
  }
  void TearDown() override {
    Script_Free();
    NativeGame_Register(NativeGameLink{});
    NativeGame_Init(&g_NativeGame);
    g_PendingNew = 0;
    g_MethodOtherIsCaller = true;
    g_setterGot = RValue();
    Method_ResetCaches();
    for (KXObjectBase* o : m_made)
      if (o->m_slot >= 0) o->FreeObject(true);
  }

  // The index of a test built-in, registered once per process.
  static int32_t BuiltinIndex(const char* name, BuiltinFunction fn) {
    int32_t id = -1;
    if (!Function_Find(name, &id) || Function_GetEntry(id)->fn != fn) {
      Function_Add(name, fn, 1);
      Function_Find(name, &id);
    }
    return id;
  }

  KXObjectBase* Struct() {
    KXObjectBase* s = Struct_Create();
    m_made.push_back(s);
    return s;
  }
  CScriptRef* Kept(const RValue& method) {
    CScriptRef* ref = Method_FromValue(&method);
    if (ref) m_made.push_back(ref);
    return ref;
  }
  static RValue Call(KXObjectBase* self, KXObjectBase* other, const RValue& callee,
                     std::vector<RValue> args = {}) {
    std::vector<RValue*> pointers;
    for (RValue& a : args)
      pointers.push_back(&a);
    RValue result;
    Method_Call(self, other, &result, int32_t(pointers.size()), &callee, pointers.data());
    return result;
  }
  static RValue MethodBuiltin(const RValue& self, const RValue& func) {
    RValue args[2] = {self, func};
    RValue result;
    F_Method(&result, nullptr, nullptr, 2, args);
    return result;
  }

  std::vector<uint8_t> m_image;
  std::vector<KXObjectBase*> m_made;
  int32_t m_probe = -1;
  KXObjectBase m_caller;
  KXObjectBase m_callerOther;
};

} // namespace

// ---------------------------------------------------------------------------
// Calling function ids

// Every number kind and a script reference name a function; ids run unbound with
// the caller's self and other, whatever g_MethodOtherIsCaller says.
TEST_F(MethodValues, FunctionIdsCallUnboundWithCallersSelfAndOther) {
  struct IdCase {
    RValue callee;
    bool script;
  };
  IdCase cases[] = {{RValue(double(kScrA)), true},  {Int32(kScrA), true},
                    {RValue(int64_t(kScrA)), true}, {Ref(REFTYPE_SCRIPT, kScrA), true},
                    {RValue(m_probe + 0.5), false}, {Int32(m_probe), false}};
  for (IdCase& c : cases) {
    g_seen = Seen{};
    RValue result = Call(&m_caller, &m_callerOther, c.callee, {RValue(3.0)});
    EXPECT_EQ(g_seen.calls, 1) << Value_KindName(&c.callee);
    EXPECT_EQ(g_seen.self, &m_caller);
    EXPECT_EQ(g_seen.other, &m_callerOther) << "an id is no method value: other passes through";
    EXPECT_EQ(g_seen.argc, 1);
    EXPECT_EQ(g_seen.firstArg, 3.0);
    EXPECT_EQ(result.real, c.script ? 7.0 : 11.0);
  }
}

TEST_F(MethodValues, ValuesThatNameNothingReport) {
  struct BadCase {
    RValue callee;
    std::string error;
  };
  const std::string notMethod = "argument is not a method, unable to call";
  KXObjectBase* plain = Struct();
  BadCase cases[] = {
      {Ref(REFTYPE_SPRITE, 0), notMethod},
      {RValue("scr_a"), notMethod},
      {Undefined(), notMethod},
      {Obj(plain), notMethod},
      {RValue(-1.0), "attempting to call invalid function with script index -1"},
      {RValue(double(kScriptIdBase + 2)), "attempting to call invalid function with script index 100002"},
      {RValue(double(Function_Count())),
       "attempting to call invalid function with script index " + std::to_string(Function_Count())},
  };
  for (BadCase& c : cases) {
    RValue result(1.0);
    EXPECT_EQ(ErrorOf([&] {
                std::vector<RValue*> none;
                Method_Call(&m_caller, &m_callerOther, &result, 0, &c.callee, none.data());
              }),
              c.error);
    EXPECT_EQ(result.real, 1.0) << "a failed call leaves the result alone";
  }
  EXPECT_EQ(g_seen.calls, 0);
}

// ---------------------------------------------------------------------------
// Method values: binding and the self/other rules

TEST_F(MethodValues, BoundMethodRunsWithItsSelfAndCallerAsOther) {
  KXObjectBase* bound = Struct();
  RValue method;
  Method_Make(&method, ScrA, bound);
  Kept(method);
  CInstance instance(100001);

  Call(&instance, &m_callerOther, method);
  EXPECT_EQ(g_seen.self, bound);
  EXPECT_EQ(g_seen.other, &instance) << "g_MethodOtherIsCaller: other is the caller";

  g_MethodOtherIsCaller = false;
  Call(&instance, &m_callerOther, method);
  EXPECT_EQ(g_seen.self, bound);
  EXPECT_EQ(g_seen.other, &m_callerOther);

  // Unbound: self as given; other follows the same option.
  RValue unbound;
  Method_Make(&unbound, ScrA, nullptr);
  Kept(unbound);
  g_MethodOtherIsCaller = true;
  Call(&instance, &m_callerOther, unbound);
  EXPECT_EQ(g_seen.self, &instance);
  EXPECT_EQ(g_seen.other, &instance);
}

// CallValue: bound -> (bound, caller's self); unbound -> as given. AsSelf: the
// caller's self is other in both. Not a method: 1 and nothing runs. The callee runs
// with its self as the store container.
TEST_F(MethodValues, CallValueFormsAndStoreContainer) {
  KXObjectBase* bound = Struct();
  RValue boundMethod, unboundMethod;
  Method_Make(&boundMethod, ScrA, bound);
  Method_Make(&unboundMethod, ScrA, nullptr);
  Kept(boundMethod);
  Kept(unboundMethod);
  RValue result;
  struct FormCase {
    bool asSelf;
    const RValue* method;
    KXObjectBase* self;
    KXObjectBase* other;
  };
  FormCase cases[] = {{false, &boundMethod, bound, &m_caller},
                      {false, &unboundMethod, &m_caller, &m_callerOther},
                      {true, &boundMethod, bound, &m_caller},
                      {true, &unboundMethod, &m_caller, &m_caller}};
  int depth = StoreContainer_Depth();
  for (const FormCase& c : cases) {
    int32_t answer = c.asSelf ? Method_CallValueAsSelf(&m_caller, &result, c.method, 0, nullptr)
                              : Method_CallValue(&m_caller, &m_callerOther, &result, c.method, 0, nullptr);
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(g_seen.self, c.self);
    EXPECT_EQ(g_seen.other, c.other);
    if (g_GCEnabled) {
      EXPECT_EQ(g_seen.storeTop, c.self);
    }
  }
  EXPECT_EQ(StoreContainer_Depth(), depth);
  g_seen = Seen{};
  RValue number(1.0);
  EXPECT_EQ(Method_CallValue(&m_caller, &m_callerOther, &result, &number, 0, nullptr), 1);
  EXPECT_EQ(Method_CallValueAsSelf(&m_caller, &result, &number, 0, nullptr), 1);
  EXPECT_EQ(g_seen.calls, 0);
}

// Method_Make: the script gives the constructor flag and its static struct (named
// after it, the same one Script_GetStaticStruct gives); a bound method keeps its self.
TEST_F(MethodValues, MethodMakeTakesScriptsStaticStructAndFlag) {
  RValue plain, ctor;
  KXObjectBase* self = Struct();
  Method_Make(&plain, ScrA, self);
  Value_InitMethod(&ctor, Vec, nullptr);
  CScriptRef* a = Kept(plain);
  CScriptRef* v = Kept(ctor);
  ASSERT_TRUE(a && v);
  EXPECT_FALSE(a->m_flags & OBJECT_FLAG_CONSTRUCTOR);
  EXPECT_TRUE(v->m_flags & OBJECT_FLAG_CONSTRUCTOR);
  EXPECT_EQ(a->m_boundSelf.obj, self);
  EXPECT_TRUE(v->m_boundSelf.IsUnset());
  ASSERT_NE(a->m_staticStruct, nullptr);
  EXPECT_STREQ(a->m_staticStruct->m_className, "ril_Script_scr_a");
  EXPECT_EQ(a->m_staticStruct->m_prototype, g_StructPrototype);
  EXPECT_EQ(Script_GetStaticStruct(kScrA), a->m_staticStruct);
  EXPECT_EQ(Script_GetStaticStruct(kVec), v->m_staticStruct);
  EXPECT_EQ(Script_GetStaticStruct(5), nullptr) << "ids below 100000 have none";
  EXPECT_EQ(Script_GetStaticStruct(kScriptIdBase + 9), nullptr) << "no script, no code record";

  // A function no script is bound to still makes a method, without a static struct.
  RValue loose;
  Method_Make(
      &loose, [](KXObjectBase*, KXObjectBase*, RValue* r, int32_t, RValue**) { return r; }, nullptr);
  EXPECT_EQ(Kept(loose)->m_staticStruct, nullptr);
}

// A reloaded script table keeps each script's static struct: statics survive.
TEST_F(MethodValues, StaticStructSurvivesReload) {
  KXObjectBase* first = Script_GetStaticStruct(kScrA);
  ASSERT_NE(first, nullptr);
  SetUp();
  EXPECT_EQ(Script_Get(0)->m_staticStruct, nullptr);
  EXPECT_EQ(Script_GetStaticStruct(kScrA), first);
  EXPECT_EQ(Script_StaticStructOf(Script_Get(0)), first);
}

TEST_F(MethodValues, SetNameOnceNamesOnlyOnce) {
  KXObjectBase* s = Struct();
  Object_SetNameOnce(s, "first");
  Object_SetNameOnce(s, "second");
  EXPECT_STREQ(s->m_className, "first");
}

// ---------------------------------------------------------------------------
// Constructors

TEST_F(MethodValues, ConstructorNeedsNew) {
  KXObjectBase* made = Struct();
  RValue ctor{double(kVec)};
  EXPECT_EQ(ErrorOf([&] { Call(made, &m_caller, ctor); }),
            "calling a constructor directly - constructors should only be called using new\n");
  // The caught misuse took nothing: the next `new` still works.
  EXPECT_EQ(g_PendingNew, 0);
  Constructor_BeginNew();
  EXPECT_EQ(ErrorOf([&] { Call(made, &m_caller, ctor); }), "");
  EXPECT_EQ(g_PendingNew, 0);
  EXPECT_EQ(made->m_prototype, Script_GetStaticStruct(kVec));
  EXPECT_EQ(made->m_prototype->m_prototype, g_StructPrototype);
}

// ---------------------------------------------------------------------------
// The `method` built-in

TEST_F(MethodValues, MethodBuiltinCachesUnboundAndRebindsScripts) {
  RValue first = MethodBuiltin(Undefined(), RValue(double(kScrA)));
  RValue again = MethodBuiltin(Undefined(), RValue(double(kScrA)));
  CScriptRef* cached = Method_FromValue(&first);
  ASSERT_NE(cached, nullptr);
  EXPECT_EQ(Method_FromValue(&again), cached) << "unbound values from an index are cached";
  EXPECT_EQ(cached->m_scriptFn, &ScrA);
  EXPECT_STREQ(cached->m_name, "scr_a");
  EXPECT_STREQ(cached->m_className, "method");

  KXObjectBase* target = Struct();
  RValue bound1 = MethodBuiltin(Obj(target), RValue(double(kScrA)));
  RValue bound2 = MethodBuiltin(Obj(target), first);
  CScriptRef* b1 = Kept(bound1);
  CScriptRef* b2 = Kept(bound2);
  ASSERT_TRUE(b1 && b2);
  EXPECT_NE(b1, cached);
  EXPECT_NE(b1, b2) << "bound values are new each time";
  EXPECT_EQ(b1->m_boundSelf.obj, target);
  EXPECT_EQ(b2->m_boundSelf.obj, target);
  EXPECT_EQ(b2->m_scriptFn, &ScrA);

  // A built-in's method value is returned as it is; an index naming nothing gives
  // undefined; a struct that is not a method gives undefined.
  RValue builtin = MethodBuiltin(Undefined(), RValue(double(m_probe)));
  ASSERT_NE(Method_FromValue(&builtin), nullptr);
  EXPECT_EQ(Method_FromValue(&builtin)->m_builtinFn, &BuiltinProbe);
  RValue same = MethodBuiltin(Obj(target), builtin);
  EXPECT_EQ(Method_FromValue(&same), Method_FromValue(&builtin));
  EXPECT_TRUE(MethodBuiltin(Undefined(), RValue(999999.0)).IsUndefined());
  EXPECT_TRUE(MethodBuiltin(Undefined(), Obj(target)).IsUndefined());
  EXPECT_TRUE(MethodBuiltin(RValue(-16.0), RValue(double(kScrA))).IsObject()) << "-16: unbound, no report";
  EXPECT_EQ(ErrorOf([&] { MethodBuiltin(RValue(123456.0), RValue(double(kScrA))); }),
            "Unable to find instance for id 123456");
}

// A cached value made before the script table was loaded again with other functions
// is not handed out for the new table.
TEST_F(MethodValues, MethodCacheFollowsReloadedTable) {
  RValue before = MethodBuiltin(Undefined(), RValue(double(kScrA)));
  ASSERT_EQ(Method_FromValue(&before)->m_scriptFn, &ScrA);
  NativeScriptEntry swapped[] = {{"ril_Script_scr_a", Vec, nullptr}, {"ril_Script_Vec", ScrA, nullptr}};
  NativeGameLink tables{};
  tables.scriptCount = 2;
  tables.scripts = swapped;
  NativeGame_Register(tables);
  NativeGame_Init(&g_NativeGame);
  Script_Prepare();
  RValue after = MethodBuiltin(Undefined(), RValue(double(kScrA)));
  EXPECT_EQ(Method_FromValue(&after)->m_scriptFn, &Vec);
}

TEST_F(MethodValues, ResolverIsInstalledWithTheBuiltin) {
  Function_FreeTable();
  Function_Init();
  FunctionIndexResolver installed = Exception_SetFunctionIndexResolver(nullptr);
  Exception_SetFunctionIndexResolver(installed);
  EXPECT_EQ(installed, &Method_FromFunctionId);
  int32_t id = -1;
  EXPECT_TRUE(Function_Find("method", &id));
  RValue method;
  EXPECT_TRUE(Method_FromFunctionId(kScrA, &method));
  EXPECT_FALSE(Method_FromFunctionId(kScriptIdBase + 7, &method));
  EXPECT_TRUE(method.IsUndefined());
}

// ---------------------------------------------------------------------------
// Accessors

TEST_F(MethodValues, AccessorsRunGetterAndSetterWithSelf) {
  KXObjectBase* self = Struct();
  KXObjectBase* accessor = KXObjectBase::Alloc(2, VALUE_UNSET, OBJECT_KIND_ACCESSOR_PAIR);
  m_made.push_back(accessor);
  CScriptRef* get = new CScriptRef();
  CScriptRef* set = new CScriptRef();
  m_made.push_back(get);
  m_made.push_back(set);
  get->m_builtinFn = Getter;
  set->m_builtinFn = Setter;
  accessor->AddObjectById(0, get, 0);
  accessor->AddObjectById(1, set, 0);
  RValue value = Obj(accessor);

  RValue out;
  Accessor_Get(self, &out, &value);
  EXPECT_EQ(out.real, 5.0);
  EXPECT_EQ(g_seen.self, self);
  EXPECT_EQ(g_seen.other, self);
  EXPECT_EQ(g_seen.argc, 0);
  RValue given(3.0);
  Accessor_Set(self, &given, &value);
  EXPECT_EQ(g_seen.argc, 1);
  EXPECT_EQ(g_setterGot.real, 3.0);

  // A method holding a C++ accessor function; then no getter at all.
  get->m_builtinFn = nullptr;
  get->AddPtr("[[Call_Cpp_Builtin]]", reinterpret_cast<void*>(&CppGetter), 0);
  Accessor_Get(self, &out, &value);
  EXPECT_EQ(out.real, 9.0);
  accessor->AddRealById(0, 0.0, 0);
  Accessor_Get(self, &out, &value);
  EXPECT_TRUE(out.IsUndefined());

  // Not an accessor: nothing happens.
  RValue untouched(1.0);
  RValue plain = Obj(self);
  Accessor_Get(self, &untouched, &plain);
  EXPECT_EQ(untouched.real, 1.0);
}

// ---------------------------------------------------------------------------
// The struct prototype, locals and global scripts

TEST_F(MethodValues, StructPrototypeAndDefaultText) {
  ASSERT_NE(g_StructPrototype, nullptr);
  EXPECT_STREQ(g_StructPrototype->m_className, "struct");
  EXPECT_EQ(g_StructPrototype->m_kind, OBJECT_KIND_PROTOTYPE);
  EXPECT_TRUE(g_StructPrototype->IsExtensible());
  const RValue* toString = g_StructPrototype->FindVarByName("toString");
  ASSERT_NE(toString, nullptr);
  EXPECT_EQ(toString->flags, uint32_t(VALUE_FLAG_CONFIGURABLE | VALUE_FLAG_WRITABLE));
  CScriptRef* function = Method_FromValue(toString);
  ASSERT_NE(function, nullptr);
  EXPECT_STREQ(function->m_className, "Function");
  EXPECT_EQ(function->FindVarByName("length")->real, 0.0);

  KXObjectBase* empty = Struct();
  RValue text;
  Struct_ToString(&text, empty, nullptr, 0, nullptr);
  EXPECT_STREQ(Value_CStringOrNull(&text), "{  }");

  KXObjectBase* s = Struct();
  RValue name("n");
  Struct_Set(s, "name", &name);
  RValue hidden(1.0);
  Struct_Set(s, "@@hidden@@", &hidden);
  RValue undefined = Undefined();
  KXObjectBase* u = Struct();
  Struct_Set(u, "gone", &undefined);
  Struct_ToString(&text, s, nullptr, 0, nullptr);
  EXPECT_STREQ(Value_CStringOrNull(&text), "{ name : \"n\" }");
  Struct_ToString(&text, u, nullptr, 0, nullptr);
  EXPECT_STREQ(Value_CStringOrNull(&text), "{ gone : undefined }");

  // Printing a struct goes through the prototype's toString; one that holds itself
  // prints the recursion warning for that member.
  RValue me = Obj(u);
  Struct_Set(u, "gone", &me);
  std::string printed = [&] {
    char* start = nullptr;
    char* cursor = nullptr;
    size_t capacity = 0;
    Value_AppendText(&cursor, &start, &capacity, &me);
    std::string t(start, size_t(cursor - start));
    Runtime_Free(start);
    return t;
  }();
  EXPECT_EQ(printed, "{ gone : \"Warning: recursive struct found\" }");
}

TEST_F(MethodValues, LocalsStructs) {
  EXPECT_EQ(Locals_New(0), nullptr);
  EXPECT_EQ(Locals_New(-3), nullptr);
  KXObjectBase* locals = Locals_New(4);
  ASSERT_NE(locals, nullptr);
  m_made.push_back(locals);
  EXPECT_STREQ(locals->m_className, "Locals");
  EXPECT_EQ(locals->m_prototype, nullptr);
}

// A global script's function becomes a global method value bound to the global
// object, which then runs with the global object as self.
TEST_F(MethodValues, GlobalScriptBindsFunctionToGlobalObject) {
  int32_t id = Variable_FindOrAdd("methodtest_scr_a");
  GlobalScript_BindFunction(g_GlobalObject, id, ScrA);
  const RValue* slot = g_GlobalObject->FindVar(id);
  ASSERT_NE(slot, nullptr);
  CScriptRef* method = Method_FromValue(slot);
  ASSERT_NE(method, nullptr);
  EXPECT_EQ(method->m_boundSelf.obj, g_GlobalObject);
  EXPECT_EQ(method->m_scriptFn, &ScrA);
  Call(&m_caller, &m_callerOther, *slot);
  EXPECT_EQ(g_seen.self, g_GlobalObject);
  Value_AssignUndefined(g_GlobalObject->FindVar(id));
}
