// Kind tests, conversions, typeof/instanceof/is_instanceof, handle_parse over asset
// names and the tables not built yet, character codes, the method built-ins over a
// small script table (cache, method_call slices and a callee that pushes to its
// argument array, indices and bound selves) and weak references across a collection.
#include "Function/TypeBuiltins.h"

#include <cmath>
#include <string>
#include <vector>

#include "Code/Conversions.h"
#include "Code/Method.h"
#include "Code/NativeScript.h"
#include "Code/Script.h"
#include "Object/Instance.h"
#include "Buffer/BufferTable.h"
#include "Sprite/Sprite.h"
#include "support/ArrayBuiltinFixture.h"
#include "support/NativeScripts.h"

namespace {

using namespace testvalues;

std::vector<std::vector<double>> g_calls; // the arguments of each call of Probe
RValue g_pushTarget;                      // the array Pusher grows

RValue* Probe(KXObjectBase*, KXObjectBase*, RValue* result, int32_t argc, RValue** args) {
  std::vector<double> seen;
  for (int32_t i = 0; i < argc; ++i)
    seen.push_back(args[i]->IsNumberKind() ? args[i]->real : NAN);
  g_calls.push_back(seen);
  Value_AssignReal(result, argc);
  return result;
}
// Grows its own argument array far past its capacity, then reads its arguments.
RValue* Pusher(KXObjectBase* self, KXObjectBase* other, RValue* result, int32_t argc, RValue** args) {
  for (int i = 0; i < 100; ++i)
    CallBuiltin("array_push", {g_pushTarget, RValue(double(i))});
  return Probe(self, other, result, argc, args);
}
RValue* Vec(KXObjectBase* self, KXObjectBase*, RValue* result, int32_t, RValue**) {
  Constructor_Prologue(self, Script_GetStaticStruct(kScriptIdBase + 1));
  return result;
}

NativeScriptEntry g_entries[] = {
    {"ril_Script_probe", Probe, nullptr},
    {"ril_Script_Vec", Vec, nullptr},
    {"ril_Script_pusher", Pusher, nullptr},
};
constexpr int32_t kProbe = kScriptIdBase + 0;
constexpr int32_t kVec = kScriptIdBase + 1;
constexpr int32_t kPusher = kScriptIdBase + 2;

class TypeBuiltins : public ArrayBuiltinFixture {
protected:
  void SetUp() override {
    ArrayBuiltinFixture::SetUp();
    g_calls.clear();
    ASSERT_TRUE(LoadNativeScripts(
        g_entries,
        {{"ril_Script_probe", 0}, {"ril_Script_Vec", int32_t(0x80000001u)}, {"ril_Script_pusher", 2}},
        &m_image));
  }
  void TearDown() override {
    g_pushTarget = RValue();
    ArrayBuiltinFixture::TearDown();
    UnloadNativeScripts();
  }
  static bool Truth(const char* name, RValue v) {
    RValue r = CallBuiltin(name, {std::move(v)});
    return Value_GetBool(&r);
  }
  static std::string Text(const char* name, RValue v) {
    RValue r = CallBuiltin(name, {std::move(v)});
    return Value_CStringOrEmpty(&r);
  }
  std::vector<uint8_t> m_image;
};

RValue Ptr(void* p) {
  RValue v;
  v.kind = VALUE_PTR;
  v.ptr = p;
  return v;
}

} // namespace

TEST_F(TypeBuiltins, KindTests) {
  CInstance* instance = new CInstance(0, 0, 100001, 0, false);
  RValue method = CallBuiltin("method", {Undefined(), RValue(double(kProbe))});
  RValue structValue = Obj(Struct_Create());
  struct Case {
    RValue value;
    std::vector<const char*> yes;
  };
  const Case cases[] = {
      // Numbers that name no function; true is 1, which names a built-in.
      {RValue(3000000.5), {"is_real", "is_numeric"}},
      {RValue("s"), {"is_string"}},
      {Nums({}), {"is_array"}},
      {Ptr(nullptr), {"is_ptr"}},
      {Undefined(), {"is_undefined"}},
      {Int32(3000000), {"is_int32", "is_numeric"}},
      {RValue(int64_t(3000000)), {"is_int64", "is_numeric"}},
      {RValue(true), {"is_bool", "is_numeric", "is_callable"}},
      {Ref(REFTYPE_SPRITE, 0), {"is_handle", "is_numeric"}},
      {structValue, {"is_struct"}},
      {Obj(instance), {}},
      {method, {"is_struct", "is_method", "is_callable"}},
  };
  const char* all[] = {"is_real",   "is_string", "is_array",   "is_ptr",    "is_undefined",
                       "is_int32",  "is_int64",  "is_bool",    "is_handle", "is_numeric",
                       "is_struct", "is_method", "is_callable"};
  for (const Case& c : cases)
    for (const char* name : all) {
      bool expected = std::find_if(c.yes.begin(), c.yes.end(),
                                   [&](const char* y) { return std::string(y) == name; }) != c.yes.end();
      EXPECT_EQ(Truth(name, c.value), expected) << name << " of " << Value_KindName(&c.value);
    }
  EXPECT_EQ(Text("typeof", method), "method");
  EXPECT_EQ(Text("typeof", Obj(instance)), "struct");
  EXPECT_EQ(CallBuiltinError("typeof", {RValue()}), "typeof : argument is unset");
}

TEST_F(TypeBuiltins, NanAndInfinity) {
  struct Case {
    RValue value;
    bool nan, infinity;
  };
  const Case cases[] = {
      {RValue("12"), false, false}, {RValue("abc"), true, false}, {Nums({}), true, false},
      {Undefined(), true, false},   {RValue(NAN), true, false},   {RValue(INFINITY), false, true},
      {RValue("inf"), false, true}, {NoText(), true, false},      {RValue(3.0), false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Truth("is_nan", c.value), c.nan) << Value_KindName(&c.value);
    EXPECT_EQ(Truth("is_infinity", c.value), c.infinity) << Value_KindName(&c.value);
    EXPECT_EQ(CallBuiltinError("is_infinity", {c.value}), "");
  }
  EXPECT_FALSE(g_ErrorSuppress);
}

TEST_F(TypeBuiltins, InstanceofNames) {
  auto name = [](RValue v) {
    RValue r = CallBuiltin("instanceof", {std::move(v)});
    return r.IsString() ? std::string(Value_CStringOrNull(&r)) : std::string("<undefined>");
  };
  RValue literal;
  JS_NewObject(&literal);
  EXPECT_EQ(name(literal), "struct");
  KXObjectBase* made = Struct_Create();
  Constructor_BeginNew();
  RValue ignored;
  Vec(made, nullptr, &ignored, 0, nullptr);
  EXPECT_EQ(name(Obj(made)), "Vec");
  EXPECT_EQ(name(Obj(new CInstance(0, 0, 100002, 0, false))), "instance");
  EXPECT_EQ(name(CallBuiltin("method", {Undefined(), RValue(double(kProbe))})), "function");
  EXPECT_EQ(name(RValue(5)), "<undefined>");
  EXPECT_EQ(CallBuiltinError("instanceof", {literal, literal}), "too many arguments to instanceof");

  RValue vecMethod = CallBuiltin("method", {Undefined(), RValue(double(kVec))});
  EXPECT_TRUE(CallBuiltin("is_instanceof", {Obj(made), vecMethod}).real);
  EXPECT_TRUE(CallBuiltin("is_instanceof", {Obj(made), RValue(double(kVec))}).real);
  EXPECT_FALSE(CallBuiltin("is_instanceof", {Obj(made), RValue(double(kProbe))}).real);
  EXPECT_FALSE(CallBuiltin("is_instanceof", {literal, vecMethod}).real);
}

TEST_F(TypeBuiltins, HandleParse) {
  for (const char* name : {"spr_a", "spr_b", "spr_c", "spr_hero"})
    Sprite_AddEmpty(name);
  struct Case {
    const char* text;
    bool defined;
    int32_t type, index;
  };
  const Case cases[] = {
      {"ref sprite 3", true, REFTYPE_SPRITE, 3},
      {"ref sprite 4", true, REFTYPE_SPRITE, -1},
      {"ref sprite spr_hero", true, REFTYPE_SPRITE, 3},
      {"ref sprite spr_none", true, REFTYPE_SPRITE, -1},
      {"ref instance 5", true, REFTYPE_INSTANCE, -4},
      {"ref buffer 0", true, REFTYPE_BUFFER, -1},
      {"ref surface 0", true, REFTYPE_SURFACE, -1},
      {"ref ds_list 0", true, REFTYPE_DS_LIST, -1},
      {"ref layer 7", true, REFTYPE_LAYER, 7},
      {"sprite 3", false, 0, 0},
      {"ref sprite", false, 0, 0},
      {"ref nothing 3", false, 0, 0},
  };
  for (const Case& c : cases) {
    RValue r = CallBuiltin("handle_parse", {RValue(c.text)});
    ASSERT_EQ(r.Kind() == VALUE_REF, c.defined) << c.text;
    if (!c.defined) continue;
    EXPECT_EQ(Value_RefType(&r), c.type) << c.text;
    EXPECT_EQ(Value_RefIndex(&r), c.index) << c.text;
  }
  EXPECT_TRUE(Handle_IsValid(REFTYPE_INSTANCE, -4));
  EXPECT_FALSE(Handle_IsValid(REFTYPE_TIME_SOURCE, 0));
  // Buffers answer from their table once one exists.
  int32_t buffer = Buffer_Create(16, 0, 1);
  ASSERT_GE(buffer, 0);
  RValue parsed = CallBuiltin("handle_parse", {RValue(("ref buffer " + std::to_string(buffer)).c_str())});
  EXPECT_EQ(Value_RefIndex(&parsed), buffer);
}

TEST_F(TypeBuiltins, ConversionsAndCharacterCodes) {
  EXPECT_EQ(CallBuiltin("real", {RValue("12")}).real, 12);
  EXPECT_EQ(CallBuiltin("bool", {RValue(0.7)}).Kind(), VALUE_BOOL);
  EXPECT_EQ(CallBuiltin("int64", {RValue(5.9)}).v64, 5);
  EXPECT_EQ(CallBuiltin("ptr", {RValue(int64_t(16))}).Kind(), VALUE_PTR);
  struct Chr {
    int32_t code;
    std::string bytes;
  };
  const Chr chars[] = {
      {0x41, "A"}, {0xE9, "\xC3\xA9"}, {0x20AC, "\xE2\x82\xAC"}, {0x1F600, "\xF0\x9F\x98\x80"}, {0, ""}};
  for (const Chr& c : chars) {
    EXPECT_EQ(Text("chr", RValue(c.code)), c.bytes) << c.code;
    if (c.code) {
      EXPECT_EQ(CallBuiltin("ord", {RValue(c.bytes.c_str())}).real, c.code);
    }
  }
  EXPECT_EQ(Text("ansi_char", RValue(0x141)), "A");
  EXPECT_EQ(CallBuiltin("ord", {RValue("")}).real, 0);
  // A character cut short by the end of the text reads nothing past it.
  EXPECT_EQ(CallBuiltin("ord", {RValue("\xE2")}).real, 0x2000);
}

TEST_F(TypeBuiltins, MethodCacheAndBinding) {
  RValue first = CallBuiltin("method", {Undefined(), RValue(double(kProbe))});
  RValue second = CallBuiltin("method", {Undefined(), RValue(double(kProbe))});
  EXPECT_EQ(first.obj, second.obj);
  KXObjectBase* self = Struct_Create();
  RValue b1 = CallBuiltin("method", {Obj(self), RValue(double(kProbe))});
  RValue b2 = CallBuiltin("method", {Obj(self), RValue(double(kProbe))});
  EXPECT_NE(b1.obj, b2.obj);
  EXPECT_TRUE(CallBuiltin("method", {Undefined(), RValue(999999.0)}).IsUndefined());
  RValue builtin = CallBuiltin("method", {Undefined(), RValue(0.0)});
  EXPECT_EQ(CallBuiltin("method", {Obj(self), builtin}).obj, builtin.obj);
  EXPECT_EQ(first.obj->m_prototype, Method_GetPrototype());

  RValue index = CallBuiltin("method_get_index", {first});
  EXPECT_EQ(Value_RefType(&index), REFTYPE_SCRIPT);
  EXPECT_EQ(Value_RefIndex(&index), kProbe);
  RValue builtinIndex = CallBuiltin("method_get_index", {builtin});
  EXPECT_EQ(Value_RefIndex(&builtinIndex), 0);
  EXPECT_TRUE(CallBuiltin("method_get_index", {RValue(3)}).IsUndefined());
  EXPECT_EQ(CallBuiltin("method_get_self", {b1}).obj, self);
  EXPECT_TRUE(CallBuiltin("method_get_self", {first}).IsUndefined());
  CInstance* instance = new CInstance(0, 0, 100007, 0, false);
  RValue onInstance = CallBuiltin("method", {Obj(instance), RValue(double(kProbe))});
  RValue selfHandle = CallBuiltin("method_get_self", {onInstance});
  EXPECT_EQ(Value_RefType(&selfHandle), REFTYPE_INSTANCE);
  EXPECT_EQ(Value_RefIndex(&selfHandle), 100007);
}

TEST_F(TypeBuiltins, MethodCallSlices) {
  RValue probe = CallBuiltin("method", {Undefined(), RValue(double(kProbe))});
  struct Case {
    std::vector<RValue> extra;
    std::vector<double> passed;
  };
  const Case cases[] = {
      {{}, {1, 2, 3}},
      {{RValue(-1)}, {3}},
      {{RValue(2), RValue(-2)}, {3, 2}},
      {{RValue(5)}, {}},
      {{RValue(1), RValue(-5)}, {2, 1}},
      {{RValue(5), RValue(-1)}, {3}},
      {{RValue(-9)}, {1, 2, 3}},
  };
  for (const Case& c : cases) {
    g_calls.clear();
    std::vector<RValue> args = {probe, Nums({1, 2, 3})};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    CallBuiltin("method_call", args);
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0], c.passed);
  }
  EXPECT_EQ(CallBuiltinError("method_call", {}), "method_call : wrong number of arguments");
  EXPECT_EQ(CallBuiltinError("method_call", {probe, RValue(1)}), "method_call : argument 1 must be an array");
}

// The callee pushes to the array its arguments came from until the items move: it
// still reads the values it was called with.
TEST_F(TypeBuiltins, MethodCallArgumentsSurviveTheCallee) {
  g_pushTarget = Nums({1, 2, 3});
  RValue pusher = CallBuiltin("method", {Undefined(), RValue(double(kPusher))});
  CallBuiltin("method_call", {pusher, g_pushTarget});
  ASSERT_EQ(g_calls.size(), 1u);
  EXPECT_EQ(g_calls[0], (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(g_pushTarget.arr->length, 103);
}

TEST_F(TypeBuiltins, WeakReferences) {
  KXObjectBase* target = Struct_Create();
  RValue weak = CallBuiltin("weak_ref_create", {Obj(target)});
  ASSERT_TRUE(weak.IsObject());
  g_GlobalObject->AddRValue("typetest_weak", &weak, 0);
  EXPECT_TRUE(CallBuiltin("weak_ref_alive", {weak}).real);
  RValue list = Arr({weak, RValue(5)});
  EXPECT_TRUE(CallBuiltin("weak_ref_any_alive", {list}).IsUndefined());
  EXPECT_TRUE(CallBuiltin("weak_ref_any_alive", {list, RValue(0), RValue(1)}).real);
  EXPECT_TRUE(CallBuiltin("weak_ref_any_alive", {list, RValue(2)}).IsUndefined());
  EXPECT_TRUE(CallBuiltin("weak_ref_alive", {RValue(1)}).IsUndefined());
  EXPECT_EQ(CallBuiltinError("weak_ref_create", {RValue(123456.0)}),
            "invalid argument passed to weak_ref_create");
  EXPECT_EQ(CallBuiltinError("weak_ref_any_alive", {RValue(1)}),
            "first argument to weak_ref_any_alive is not an array");
  EXPECT_EQ(CallBuiltinError("weak_ref_alive", {}), "incorrect number of arguments to weak_ref_alive");

  target = nullptr;
  list = RValue();
  GC_CollectAll();
  RValue kept = weak;
  EXPECT_FALSE(CallBuiltin("weak_ref_alive", {kept}).real);
}
