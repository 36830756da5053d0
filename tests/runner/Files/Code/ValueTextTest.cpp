// Value text: number format, containers, the recursion guard and error recovery,
// objects printed through their toString, references with asset names, TextBuffer,
// method text and the object names of variable targets.
#include "Code/ValueText.h"
#include "Variable/VariableAccess.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Code/Array.h"
#include "Room/RoomTable.h"
#include "Runtime/Runtime.h"
#include "Sprite/Sprite.h"
#include "Code/Conversions.h"
#include "Code/Exception.h"
#include "Debug/Console.h"
#include "Object/GC.h"
#include "Object/Instance.h"
#include "Object/ScriptRef.h"
#include "Object/Struct.h"
#include "Variable/Property.h"
#include "support/TestValues.h"

namespace {

using namespace testvalues;

std::string TextOf(const RValue& v) {
  size_t capacity = 4; // small, so that appends must grow the buffer
  char* start = static_cast<char*>(Runtime_Alloc(capacity));
  char* cursor = start;
  *cursor = '\0';
  struct Holder {
    char** p;
    ~Holder() { Runtime_Free(*p); }
  } holder{&start};
  Value_AppendText(&cursor, &start, &capacity, &v);
  std::string text(start, size_t(cursor - start));
  EXPECT_EQ(text.size(), std::strlen(start)) << "text is NUL-terminated at the cursor";
  return text;
}

RValue Member(KXObjectBase* object, const char* name) {
  RValue v;
  Struct_Get(object, name, &v);
  return v;
}

// The text Value_AppendText gives a member of self, as a native toString builds it.
std::string MemberText(KXObjectBase* self, const char* name) { return TextOf(Member(self, name)); }

} // namespace

TEST(ValueText, Reals) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double value;
    const char* text;
  };
  const Case cases[] = {
      {3.0, "3"},
      {3.5, "3.50"},
      {0.125, "0.13"},
      {-0.125, "-0.13"},
      {0.375, "0.38"},
      {2.675, "2.67"} /* just below the tie in binary */,
      {0.1, "0.10"},
      {-0.0, "0"},
      {inf, "inf"},
      {-inf, "-inf"},
      {NAN, "NaN"},
      {1e20, "100000000000000000000.00"},
      {-9223372036854775808.0, "-9223372036854775808"},
      {123456.875, "123456.88"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TextOf(RValue(c.value)), c.text) << c.value;
}

TEST(ValueText, ScalarKinds) {
  EXPECT_EQ(TextOf(Int32(-7)), "-7");
  EXPECT_EQ(TextOf(RValue(int64_t(1) << 40)), "1099511627776");
  EXPECT_EQ(TextOf(RValue(true)), "1");
  EXPECT_EQ(TextOf(RValue(false)), "0");
  RValue nanBool(true);
  nanBool.real = NAN;
  EXPECT_EQ(TextOf(nanBool), "1");
  EXPECT_EQ(TextOf(Undefined()), "undefined");
  EXPECT_EQ(TextOf(Raw(VALUE_PTR, 0)), "null");
  EXPECT_EQ(TextOf(RValue("a")), "a");
  EXPECT_EQ(TextOf(NoText()), "");
  EXPECT_EQ(TextOf(Obj(nullptr)), "null");
  for (uint32_t kind : {VALUE_VEC3, VALUE_VEC4, VALUE_VEC44, VALUE_ACCESSOR, VALUE_NULL, VALUE_ITERATOR})
    EXPECT_EQ(TextOf(Raw(kind, 1)), "") << kind;
}

TEST(ValueText, ArraysQuoteStringsAndNest) {
  RValue inner = ArrayOf({RValue(2.0)});
  EXPECT_EQ(TextOf(ArrayOf({RValue(1.0), RValue("a"), inner})), "[ 1,\"a\",[ 2 ] ]");
  RValue empty;
  Value_MakeArray(&empty);
  EXPECT_EQ(TextOf(empty), "[  ]");
  EXPECT_EQ(g_TextContainerDepth, 0);
}

TEST(ValueText, ArrayInsideItselfPrintsWarning) {
  RValue array = ArrayOf({RValue(1.0)});
  Array_SetElement(&array, &array, 1);
  EXPECT_EQ(TextOf(array), "[ 1,\"Warning: recursive array found\" ]");
  RValue nullRecord = Raw(VALUE_ARRAY, 0);
  EXPECT_EQ(TextOf(nullRecord), "\"Warning: recursive array found\"");
}

// An unset element reports an error out of the middle of a container; the depth and
// the visiting set must be restored, or the next print of the array would warn.
TEST(ValueText, ErrorInsideArrayLeavesNoStaleState) {
  RValue unset;
  RValue array = ArrayOf({RValue(1.0), unset});
  EXPECT_EQ(ErrorOf([&] { TextOf(array); }), "STRING argument is unset");
  EXPECT_EQ(g_TextContainerDepth, 0);
  Array_SetElement(&array, &array.arr->items[0], 1);
  EXPECT_EQ(TextOf(array), "[ 1,1 ]");
}

// ---------------------------------------------------------------------------
// Objects

namespace {

// What the last native toString saw.
KXObjectBase* g_toStringSelf;
int32_t g_toStringDepth;

RValue* ReturnText(RValue* result, const char* text) {
  Value_SetString(result, text);
  return result;
}

RValue* KidToString(KXObjectBase* self, KXObjectBase*, RValue* result, int32_t, RValue**) {
  g_toStringSelf = self;
  g_toStringDepth = g_TextContainerDepth;
  return ReturnText(result, "kid");
}

// "P(" name "," child ")", each member printed by Value_AppendText.
RValue* ParentToString(KXObjectBase* self, KXObjectBase*, RValue* result, int32_t, RValue**) {
  std::string text = "P(" + MemberText(self, "name") + "," + MemberText(self, "child") + ")";
  return ReturnText(result, text.c_str());
}

// Prints the member "me" of self, which refers back to self.
RValue* SelfReferringToString(KXObjectBase* self, KXObjectBase*, RValue* result, int32_t, RValue**) {
  return ReturnText(result, MemberText(self, "me").c_str());
}

RValue* ThrowingToString(KXObjectBase*, KXObjectBase*, RValue* result, int32_t, RValue**) {
  Error_Report("toString failed");
  return result;
}

RValue* NumberToString(KXObjectBase*, KXObjectBase*, RValue* result, int32_t, RValue**) {
  Value_AssignReal(result, 5.0);
  return result;
}

// The toString that method values inherit, in the built-in calling form.
void MethodToStringBuiltin(RValue* result, KXObjectBase* self, KXObjectBase*, int32_t, RValue*) {
  Method_ToString(result, self);
}

// Getter of a property whose value is a method value (made by the fixture).
RValue g_propertyMethod;
RValue* MethodGetter(KXObjectBase*, KXObjectBase*, RValue* result, int32_t, RValue**) {
  Value_Copy(result, &g_propertyMethod);
  return result;
}

int64_t g_elementGetterIndex;
RValue* ElementGetter(KXObjectBase*, KXObjectBase*, RValue* result, int32_t, RValue** args) {
  g_elementGetterIndex = args[0]->v64;
  Value_AssignReal(result, 42.0);
  return result;
}

// Objects made by a test are freed with the collector's direct path at the end.
class ValueTextObjects : public ::testing::Test {
protected:
  KXObjectBase* Struct(const char* className = "Object") {
    KXObjectBase* o = KXObjectBase::Alloc(2, VALUE_UNSET, OBJECT_KIND_STRUCT);
    o->m_className = className;
    return Keep(o);
  }
  CScriptRef* Method(ScriptFunction fn, const char* name = nullptr) {
    CScriptRef* method = new CScriptRef();
    method->m_scriptFn = fn;
    method->m_name = name;
    Keep(method);
    return method;
  }
  // A struct whose toString is a method running fn.
  KXObjectBase* Printing(ScriptFunction fn) {
    KXObjectBase* o = Struct();
    Set(o, "toString", Obj(Method(fn)));
    return o;
  }
  static void Set(KXObjectBase* o, const char* name, const RValue& value) { Struct_Set(o, name, &value); }
  KXObjectBase* Keep(KXObjectBase* o) {
    m_made.push_back(o);
    return o;
  }
  void TearDown() override {
    Value_AssignUndefined(&g_propertyMethod);
    // Arrays the test let go of are released first, so that none still holds an
    // object freed here for a later collection to reach.
    GC_WaitForThread();
    GC_ProcessDecRefLists();
    for (KXObjectBase* o : m_made)
      if (o->m_slot >= 0) o->FreeObject(true);
    EXPECT_EQ(g_TextContainerDepth, 0);
  }
  std::vector<KXObjectBase*> m_made;
};

} // namespace

// The returned text is never quoted, even inside an array, and the toString runs at
// depth 0, so the strings it prints itself are not quoted either.
TEST_F(ValueTextObjects, ToStringTextIsUnquotedAndRunsAtTopLevel) {
  KXObjectBase* kid = Printing(KidToString);
  KXObjectBase* parent = Printing(ParentToString);
  Set(parent, "name", RValue("n"));
  Set(parent, "child", Obj(kid));
  EXPECT_EQ(TextOf(Obj(parent)), "P(n,kid)");
  EXPECT_EQ(TextOf(ArrayOf({Obj(parent), RValue("s")})), "[ P(n,kid),\"s\" ]");
  EXPECT_EQ(g_toStringSelf, kid);
  EXPECT_EQ(g_toStringDepth, 0);
}

TEST_F(ValueTextObjects, StructReachedAgainPrintsWarning) {
  KXObjectBase* loop = Printing(SelfReferringToString);
  Set(loop, "me", Obj(loop));
  EXPECT_EQ(TextOf(Obj(loop)), "\"Warning: recursive struct found\"");
  // The guard let go of it: a second print gives the same text, not a bare warning.
  EXPECT_EQ(TextOf(ArrayOf({Obj(loop)})), "[ \"Warning: recursive struct found\" ]");
}

// toString is looked up along the prototype chain, and a property object holding it
// is read through its getter.
TEST_F(ValueTextObjects, ToStringFoundThroughPrototypeAndProperty) {
  KXObjectBase* proto = Printing(KidToString);
  KXObjectBase* child = Struct();
  child->m_prototype = proto;
  EXPECT_EQ(TextOf(Obj(child)), "kid");
  EXPECT_EQ(g_toStringSelf, child) << "the object itself is self, not the prototype";

  g_propertyMethod = Obj(Method(KidToString));
  KXObjectBase* viaProperty = Struct();
  Set(viaProperty, "toString", Obj(Keep(Property_New(nullptr, MethodGetter, nullptr))));
  EXPECT_EQ(TextOf(Obj(viaProperty)), "kid");
}

// Without a callable toString, or when it returns no string, nothing is printed.
TEST_F(ValueTextObjects, ObjectsWithoutTextPrintNothing) {
  KXObjectBase* plain = Struct();
  KXObjectBase* numberMember = Struct();
  Set(numberMember, "toString", RValue(3.0));
  KXObjectBase* numberResult = Printing(NumberToString);
  CInstance instance(100004);
  for (KXObjectBase* o : {plain, numberMember, numberResult, static_cast<KXObjectBase*>(&instance)})
    EXPECT_EQ(TextOf(Obj(o)), "");
  EXPECT_EQ(TextOf(ArrayOf({Obj(plain), RValue(1.0)})), "[ ,1 ]");
}

// A failing toString, or one that is not callable in the error sense, leaves the
// depth and the visiting set as they were.
TEST_F(ValueTextObjects, ErrorsInsideObjectLeaveNoStaleState) {
  KXObjectBase* throwing = Printing(ThrowingToString);
  KXObjectBase* arrayMember = Struct();
  Set(arrayMember, "toString", ArrayOf({RValue(1.0)}));
  EXPECT_EQ(ErrorOf([&] { TextOf(ArrayOf({Obj(throwing)})); }), "toString failed");
  EXPECT_EQ(ErrorOf([&] { TextOf(Obj(arrayMember)); }), "unhandled type for JS_IsCallable 2");
  EXPECT_EQ(g_TextContainerDepth, 0);
  EXPECT_FALSE(TextVisiting_Contains(throwing));
  EXPECT_FALSE(TextVisiting_Contains(arrayMember));
}

TEST_F(ValueTextObjects, MethodValuesPrintTheirName) {
  RValue text;
  Method_ToString(&text, Method(nullptr, "scr_move"));
  EXPECT_STREQ(Value_CStringOrNull(&text), "function scr_move");
  Method_ToString(&text, Method(nullptr));
  EXPECT_STREQ(Value_CStringOrNull(&text), "function");

  // Through the method prototype's toString, as method values print.
  KXObjectBase* methodPrototype = Struct("[[Method]]");
  CScriptRef* toString = Method(nullptr);
  toString->m_builtinFn = MethodToStringBuiltin;
  Set(methodPrototype, "toString", Obj(toString));
  CScriptRef* method = Method(nullptr, "scr_jump");
  method->m_prototype = methodPrototype;
  EXPECT_EQ(TextOf(ArrayOf({Obj(method)})), "[ function scr_jump ]");
}

TEST_F(ValueTextObjects, JSIsCallable) {
  RValue method = Obj(Method(nullptr));
  EXPECT_TRUE(JS_IsCallable(&method));
  for (RValue v : {RValue(1.0), RValue("f"), Undefined(), Int32(1), Raw(VALUE_NULL), RValue(true),
                   Ref(REFTYPE_SCRIPT, 1), RValue(), Obj(Struct()), Obj(nullptr)})
    EXPECT_FALSE(JS_IsCallable(&v)) << v.kind;
  for (uint32_t kind : {VALUE_PTR, VALUE_VEC3, VALUE_VEC4, VALUE_VEC44, VALUE_ACCESSOR, VALUE_ITERATOR}) {
    RValue v = Raw(kind, 0);
    EXPECT_EQ(ErrorOf([&] { JS_IsCallable(&v); }),
              "unhandled type for JS_IsCallable " + std::to_string(kind));
  }
}

// Array elements are read through the slot read: a property element gives its
// getter's value, with the element's index.
TEST_F(ValueTextObjects, ArrayElementHoldingPropertyPrintsGetterValue) {
  KXObjectBase* store = Struct();
  RValue array = ArrayOf({RValue(1.0), Obj(Keep(Property_New(store, ElementGetter, nullptr)))});
  EXPECT_EQ(TextOf(array), "[ 1,42 ]");
  EXPECT_EQ(g_elementGetterIndex, 1);
}

// ---------------------------------------------------------------------------
// References

TEST(ValueText, ReferencesNameAssetsThatHaveNames) {
  Runtime_Reset();
  for (const char* name : {"spr_a", "spr_b", "spr_c", "spr_card"})
    Sprite_AddEmpty(name);
  Sprite_Delete(2);
  Room_SetName(Room_Add(), "rm_deck");
  struct Case {
    int32_t type;
    int32_t index;
    const char* text;
  };
  const Case cases[] = {
      {REFTYPE_SPRITE, 3, "ref sprite spr_card"},
      {REFTYPE_SPRITE, 5, "ref sprite 5"}, // no such sprite
      {REFTYPE_SPRITE, 2, "ref sprite 2"}, // an emptied slot
      {REFTYPE_SPRITE, -1, "ref sprite -1"},
      {REFTYPE_ROOM, 0, "ref room rm_deck"},
      {REFTYPE_DS_MAP, 3, "ref ds_map 3"}, // not an asset: never named
      {REFTYPE_INSTANCE, 3, "ref instance 3"},
      {REFTYPE_TILEMAP, 3, "ref tilemap 3"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TextOf(Ref(c.type, c.index)), c.text) << c.text;
  Runtime_Reset();
  EXPECT_EQ(TextOf(Ref(REFTYPE_SPRITE, 3)), "ref sprite 3");
}

// ---------------------------------------------------------------------------
// TextBuffer

TEST(TextBuffer, ReserveGrowsByHalfOrToHalfAgainTheNeed) {
  TextBuffer buffer;
  EXPECT_STREQ(TextBuffer_Text(&buffer), "");
  EXPECT_EQ(TextBuffer_Reserve(&buffer, 10), buffer.data);
  EXPECT_EQ(buffer.capacity, 15);
  std::memcpy(buffer.data, "abcdefghij", 11);
  buffer.length = 10;
  EXPECT_EQ(TextBuffer_Reserve(&buffer, 4), buffer.data + 10); // 15 - 10 - 1 = 4 fits
  EXPECT_EQ(buffer.capacity, 15);
  TextBuffer_Reserve(&buffer, 5); // 15 * 3 / 2 = 22
  EXPECT_EQ(buffer.capacity, 22);
  TextBuffer_Reserve(&buffer, 40); // (40 + 10) * 3 / 2 beats 33
  EXPECT_EQ(buffer.capacity, 75);
  EXPECT_STREQ(buffer.data, "abcdefghij") << "the text moves with the block";
  TextBuffer_Free(&buffer);
  EXPECT_EQ(buffer.data, nullptr);
  EXPECT_EQ(buffer.capacity, 0);
}

// Half again of 1 is 1: the room for one byte and the NUL must still be made.
TEST(TextBuffer, SmallestReservationLeavesRoomForTheNul) {
  TextBuffer buffer;
  TextBuffer_Reserve(&buffer, 1);
  EXPECT_GE(buffer.capacity - buffer.length - 1, 1);
}

TEST(TextBuffer, AppendValueConcatenatesTexts) {
  TextBuffer buffer;
  std::string longText(1000, 'x'); // beyond the 256-byte scratch
  std::string expected;
  for (const RValue& v : {RValue(""), ArrayOf({RValue(1.0), RValue("a")}), RValue(0.5),
                          RValue(longText.c_str()), Ref(REFTYPE_DS_LIST, 2)}) {
    TextBuffer_AppendValue(&buffer, &v);
    expected += TextOf(v);
    ASSERT_EQ(buffer.length, int32_t(expected.size()));
    ASSERT_STREQ(buffer.data, expected.c_str());
    ASSERT_LT(buffer.length, buffer.capacity);
  }
  // A value with no text leaves the buffer as it was.
  RValue unset;
  EXPECT_EQ(ErrorOf([&] { TextBuffer_AppendValue(&buffer, &unset); }), "STRING argument is unset");
  EXPECT_STREQ(buffer.data, expected.c_str());
}

// ---------------------------------------------------------------------------
// The visiting set

namespace {
std::string g_console;
void Capture(const char* text) { g_console += text; }
} // namespace

TEST(TextVisiting, KeepsManyAddressesAndReportsBadRemoval) {
  std::vector<int> cells(40);
  // Inserted out of order and past the first capacity of 10.
  for (size_t i = 0; i < cells.size(); ++i)
    TextVisiting_Insert(&cells[(i * 17) % cells.size()]);
  for (int& cell : cells)
    EXPECT_TRUE(TextVisiting_Contains(&cell));
  int outside = 0;
  EXPECT_FALSE(TextVisiting_Contains(&outside));

  g_console.clear();
  Console_SetHook(Capture);
  TextVisiting_Remove(&outside);
  Console_SetHook(nullptr);
  EXPECT_EQ(g_console, "This should not happen\n");

  for (int& cell : cells)
    TextVisiting_Remove(&cell);
  for (int& cell : cells)
    EXPECT_FALSE(TextVisiting_Contains(&cell));
}

// ---------------------------------------------------------------------------
// Target object names

namespace {

const char* NameOfInstance(CInstance* instance) { return instance->m_id == 100001 ? "obj_player" : nullptr; }
bool IsGlobalVariable(int32_t id) { return id == 100050; }
KXObjectBase* g_targetObject;
KXObjectBase* FirstOfTarget(KXObjectBase*, KXObjectBase*, int32_t target) {
  return target == 7 ? g_targetObject : nullptr;
}

class TargetNames : public ValueTextObjects {
protected:
  void TearDown() override {
    g_TargetNameHooks = {};
    ValueTextObjects::TearDown();
  }
};

} // namespace

TEST_F(TargetNames, NameByKindOfObject) {
  KXObjectBase* accessor = Keep(KXObjectBase::Alloc(2, VALUE_UNSET, OBJECT_KIND_ACCESSOR_PAIR));
  CInstance player(100001);
  CInstance nameless(100002);
  struct Case {
    KXObjectBase* self;
    const char* name;
  };
  const Case cases[] = {
      {Struct("ril_Script_Enemy"), "Enemy"},
      {Struct("Enemy"), "Enemy"},
      {Struct("___struct___12"), "struct"},
      {Struct("ril_Script____struct___3"), "struct"},
      {Struct(nullptr), "<unknown_object>"},
      {Method(nullptr), "function"},
      {accessor, "accessor"},
      {&nameless, "<unknown_object>"},
      {nullptr, "<unknown_object>"},
  };
  for (const Case& c : cases) {
    g_NoInstance = false;
    EXPECT_STREQ(Target_GetObjectName(c.self, nullptr, -1, 100000), c.name) << c.name;
    EXPECT_EQ(g_NoInstance, std::strcmp(c.name, "<unknown_object>") == 0) << c.name;
  }
  EXPECT_STREQ(Target_GetObjectName(&player, nullptr, -1, 100000), "<unknown_object>");
  g_TargetNameHooks.instanceObjectName = NameOfInstance;
  EXPECT_STREQ(Target_GetObjectName(&player, nullptr, -1, 100000), "obj_player");
  EXPECT_STREQ(Target_GetObjectName(&nameless, nullptr, -1, 100000), "<unknown_object>");
}

TEST_F(TargetNames, TargetsChooseSelfOtherGlobalOrTheIterator) {
  KXObjectBase* self = Struct("Self");
  KXObjectBase* other = Struct("Other");
  EXPECT_STREQ(Target_GetObjectName(self, other, -2, 100000), "Other");
  EXPECT_STREQ(Target_GetObjectName(self, other, -6, 100050), "Self");
  EXPECT_STREQ(Target_GetObjectName(self, other, 7, 100000), "<unknown_object>");

  KXObjectBase* saved = g_GlobalObject;
  g_GlobalObject = Struct("Global");
  g_TargetNameHooks.isGlobalVariable = IsGlobalVariable;
  EXPECT_STREQ(Target_GetObjectName(self, other, -6, 100050), "Global");
  EXPECT_STREQ(Target_GetObjectName(self, other, -8, 100050), "Global");
  EXPECT_STREQ(Target_GetObjectName(self, other, -8, 100051), "Self");
  g_GlobalObject = saved;

  g_targetObject = other;
  g_TargetNameHooks.firstOfTarget = FirstOfTarget;
  EXPECT_STREQ(Target_GetObjectName(self, nullptr, 7, 100000), "Other");
}
