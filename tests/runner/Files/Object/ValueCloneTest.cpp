// Deep copies through variable_clone: cycles and shared containers keep their shape
// inside the copy, depth limits what is copied, methods bound to copied structs are
// rebound to the copies, unsupported objects are shared with a console line, static
// structs refuse, and a huge depth reserves no more than a hint.
#include <string>

#include "Code/Array.h"
#include "Code/Method.h"
#include "Object/ObjectBase.h"
#include "Object/ScriptRef.h"
#include "Object/Struct.h"
#include "Object/ValueClone.h"
#include "support/BuiltinFixture.h"

namespace {

using testvalues::BuiltinFixture;
using testvalues::ConsoleLines;

RValue* Nothing(KXObjectBase*, KXObjectBase*, RValue* result, int32_t, RValue**) { return result; }

class ValueClone : public BuiltinFixture {
protected:
  static RValue NewStruct() {
    RValue v;
    Struct_CreateValue(&v);
    return v;
  }
  static RValue Member(const RValue& s, const char* name) {
    RValue out;
    Struct_Get(s.obj, name, &out);
    return out;
  }
  static KXObjectBase* BoundSelf(const RValue& method) {
    CScriptRef* m = Method_FromValue(&method);
    return m && m->m_boundSelf.Kind() == VALUE_OBJECT ? m->m_boundSelf.obj : nullptr;
  }
};

TEST_F(ValueClone, CyclesAndBoundMethodsPointIntoTheCopy) {
  RValue s = NewStruct(), outside = NewStruct();
  Struct_Set(s.obj, "me", &s);
  RValue own, foreign;
  Method_Make(&own, Nothing, s.obj);
  Method_Make(&foreign, Nothing, outside.obj);
  Struct_Set(s.obj, "own", &own);
  Struct_Set(s.obj, "foreign", &foreign);
  RValue three(3.0);
  Struct_Set(s.obj, "n", &three);

  RValue copy = Call("variable_clone", {s});
  ASSERT_EQ(copy.Kind(), uint32_t(VALUE_OBJECT));
  EXPECT_NE(copy.obj, s.obj);
  EXPECT_EQ(Member(copy, "me").obj, copy.obj);
  EXPECT_EQ(Member(copy, "n").real, 3);
  RValue copiedOwn = Member(copy, "own");
  EXPECT_NE(copiedOwn.obj, own.obj);
  EXPECT_EQ(BoundSelf(copiedOwn), copy.obj);
  EXPECT_EQ(BoundSelf(own), s.obj); // the source's method is untouched
  EXPECT_EQ(BoundSelf(Member(copy, "foreign")), outside.obj);
  EXPECT_EQ(copy.obj->m_prototype, s.obj->m_prototype);
}

TEST_F(ValueClone, SharedAndSelfHoldingArraysAndDepth) {
  RValue inner, outer, innerStruct = NewStruct();
  Value_MakeArray(&inner);
  Value_MakeArray(&outer);
  RValue one(1.0);
  Array_SetElement(&inner, &one, 0);
  Array_SetElement(&outer, &inner, 0);
  Array_SetElement(&outer, &inner, 1);
  Array_SetElement(&outer, &outer, 2);
  Array_SetElement(&outer, &innerStruct, 3);

  RValue deep = Call("variable_clone", {outer});
  ASSERT_EQ(deep.Kind(), uint32_t(VALUE_ARRAY));
  EXPECT_NE(deep.arr, outer.arr);
  EXPECT_NE(deep.arr->items[0].arr, inner.arr);
  EXPECT_EQ(deep.arr->items[0].arr, deep.arr->items[1].arr);
  EXPECT_EQ(deep.arr->items[2].arr, deep.arr);
  EXPECT_NE(deep.arr->items[3].obj, innerStruct.obj);

  RValue shallow = Call("variable_clone", {outer, 0});
  EXPECT_NE(shallow.arr, outer.arr);
  EXPECT_EQ(shallow.arr->items[0].arr, inner.arr);
  EXPECT_EQ(shallow.arr->items[2].arr, shallow.arr);
  EXPECT_EQ(shallow.arr->items[3].obj, innerStruct.obj);
  RValue negative = Call("variable_clone", {outer, -5});
  EXPECT_NE(negative.arr, outer.arr);

  // The reservation is a hint: the largest depth copies as any other.
  RValue huge = Call("variable_clone", {outer, 2147483647});
  EXPECT_EQ(huge.arr->items[2].arr, huge.arr);
}

TEST_F(ValueClone, ScalarsUnsupportedObjectsAndStaticStructs) {
  EXPECT_EQ(CallReal("variable_clone", {2.5, 3}), 2.5);
  EXPECT_EQ(CallText("variable_clone", {"text"}), "text");
  EXPECT_EQ(Call("variable_clone", {true}).Kind(), uint32_t(VALUE_BOOL));
  CWeakRef* weak = new CWeakRef();
  RValue weakValue(static_cast<KXObjectBase*>(weak));
  EXPECT_EQ(Call("variable_clone", {weakValue}).obj, weak);
  ASSERT_EQ(ConsoleLines().size(), 1u);
  EXPECT_EQ(
      ConsoleLines()[0],
      "variable_clone(): Trying to clone unsupported object type - object will only be shallow copied\n");
  RValue s = NewStruct();
  RValue statics(s.obj->m_prototype);
  EXPECT_EQ(Error("variable_clone", {statics}), "variable_clone(): Unable to clone a static structure");
  EXPECT_EQ(Error("variable_clone", {RValue()}), "variable_clone :: argument is unset");
}

TEST_F(ValueClone, CloneVariablesRebindsMethodsBoundToTheSource) {
  RValue source = NewStruct(), target = NewStruct(), list, method;
  Value_MakeArray(&list);
  Method_Make(&method, Nothing, source.obj);
  Struct_Set(source.obj, "list", &list);
  Struct_Set(source.obj, "m", &method);
  Struct_CloneVariables(target.obj, source.obj, 1);
  RValue copiedList = Member(target, "list");
  EXPECT_EQ(copiedList.Kind(), uint32_t(VALUE_ARRAY));
  EXPECT_NE(copiedList.arr, list.arr);
  EXPECT_EQ(BoundSelf(Member(target, "m")), target.obj);
  EXPECT_EQ(BoundSelf(method), source.obj);
}

} // namespace
