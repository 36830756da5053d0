// The JSON built-ins and conversions: the text forms of values JSON cannot hold and
// their way back, the cycle guard, filter call order and state, nesting depth, strict
// trailing text, the ds family's marks and reference texts (live handles only when
// asked for).
#include "Function/Json.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <string>
#include <vector>

#include "Base/RunnerOptions.h"
#include "Code/Conversions.h"
#include "Code/Exception.h"
#include "Code/Method.h"
#include "DataStructures/DsList.h"
#include "DataStructures/DsMap.h"
#include "DataStructures/DsTables.h"
#include "Object/ObjectBase.h"
#include "Object/Struct.h"
#include "support/BuiltinFixture.h"
#include "support/TestValues.h"

namespace {

using testvalues::Str;

using testvalues::Int32;
using testvalues::Obj;
using testvalues::Undefined;

// What the recording filter saw, in call order; it returns its value unchanged.
std::vector<std::string>& FilterKeys() {
  static std::vector<std::string> keys;
  return keys;
}
void RecordingFilter(RValue* result, KXObjectBase*, KXObjectBase*, int32_t, RValue* args) {
  FilterKeys().push_back(Value_CStringOrEmpty(&args[0]));
  Value_Copy(result, &args[1]);
}

void FailingFilter(RValue* result, KXObjectBase*, KXObjectBase*, int32_t, RValue* args) {
  Value_Copy(result, &args[1]);
  if (std::string(Value_CStringOrEmpty(&args[0])) == "1") Error_Report("filter failed");
}

class Json : public testvalues::BuiltinFixture {
protected:
  void SetUp() override {
    BuiltinFixture::SetUp();
    std::setlocale(LC_NUMERIC, "C");
    FilterKeys().clear();
    m_strict = g_RunnerOptions.jsonStrictParsing;
  }
  void TearDown() override {
    g_RunnerOptions.jsonStrictParsing = m_strict;
    BuiltinFixture::TearDown();
  }
  static RValue Filter(const char* name = "jsontest_filter", BuiltinFunction fn = RecordingFilter) {
    int32_t id = -1;
    if (!Function_Find(name, &id)) Function_Add(name, fn, 2);
    Function_Find(name, &id);
    RValue method;
    EXPECT_TRUE(Method_FromFunctionId(id, &method));
    return method;
  }
  static std::string Stringify(RValue v) { return CallText("json_stringify", {std::move(v)}); }
  static RValue Parse(const char* text) { return Call("json_parse", {Str(text)}); }
  static std::string Nested(int levels) { return std::string(levels, '[') + std::string(levels, ']'); }
  // The value of key in the live map a ds_map reference names (null when absent).
  static const RValue* MapValue(const RValue& mapRef, const char* key) {
    CDS_Map* map = g_DsMapTable.At(Value_RefIndex(&mapRef));
    if (!map) return nullptr;
    RValue k = Str(key);
    DsMapEntry* entry = map->Find(&k);
    return entry ? &entry->value : nullptr;
  }

private:
  bool m_strict = true;
};

TEST_F(Json, ValuesJsonCannotHoldAreWrittenAsMarkedTexts) {
  struct Case {
    RValue value;
    const char* text;
  };
  Case cases[] = {
      {RValue(1.0), "1.0"},
      {Int32(1), "1"},
      {RValue(NAN), "\"@@nan$$\""},
      {RValue(-INFINITY), "\"@@-infinity$$\""},
      {RValue(int64_t(2147483647)), "2147483647.0"},
      {RValue(int64_t(-2147483647)), "-2147483647"},
      {RValue(int64_t((1LL << 53) + 1)), "\"@i64@20000000000001$i64$\""},
      {RValue(int64_t(-1)), "-1"},
      {RValue(true), "true"},
      {Undefined(), "null"},
      {Str("a\"b"), "\"a\\\"b\""},
      {Value_MakeRef(REFTYPE_DS_MAP, 3), "\"@ref ds_map(3)\""},
  };
  for (Case& c : cases)
    EXPECT_EQ(Stringify(c.value), c.text) << c.text;
  EXPECT_EQ(CallText("json_stringify", {Parse("[1]"), RValue(true)}), "[\n  1.0\n]");
}

TEST_F(Json, MarkedTextsParseBackUnlessStringsAreKept) {
  RValue nan = Parse("\"@@nan$$\"");
  ASSERT_EQ(nan.Kind(), VALUE_REAL);
  EXPECT_TRUE(std::isnan(nan.real));
  RValue kept = Call("json_parse", {Str("\"@@nan$$\""), Undefined(), RValue(true)});
  EXPECT_EQ(Text(kept), "@@nan$$");

  RValue big = Parse("\"@i64@20000000000001$i64$\"");
  ASSERT_EQ(big.Kind(), VALUE_INT64);
  EXPECT_EQ(big.v64, (1LL << 53) + 1);
  EXPECT_EQ(Text(Parse("\"@i64@$i64$\"")), "@i64@$i64$"); // 10 characters: a text
  RValue noDigits = Parse("\"@i64@x$i64$\"");
  EXPECT_EQ(noDigits.Kind(), VALUE_INT64);
  EXPECT_EQ(noDigits.v64, 0);
  EXPECT_EQ(Parse("-2147483648").Kind(), VALUE_INT64);
  EXPECT_EQ(Parse("2147483647").Kind(), VALUE_REAL);
  EXPECT_EQ(Parse("null").Kind(), VALUE_UNDEFINED);
  EXPECT_EQ(Parse("true").Kind(), VALUE_BOOL);
}

TEST_F(Json, ReferenceTextsMakeHandlesOnlyOutsideKeepStrings) {
  RValue map = Call("ds_map_create", {});
  std::string text = "\"@ref ds_map(" + std::to_string(Value_RefIndex(&map)) + ")\"";
  RValue live = Parse(text.c_str());
  ASSERT_EQ(live.Kind(), VALUE_REF);
  EXPECT_EQ(Value_RefType(&live), REFTYPE_DS_MAP);
  EXPECT_EQ(Value_RefIndex(&live), Value_RefIndex(&map));

  RValue sprite = Parse("\"@ref sprite(no_such_sprite)\"");
  EXPECT_EQ(Value_RefType(&sprite), REFTYPE_SPRITE);
  EXPECT_EQ(Value_RefIndex(&sprite), -1);
  RValue instance = Parse("\"@ref instance(99999999)\"");
  EXPECT_EQ(Value_RefIndex(&instance), -4);
  EXPECT_EQ(Parse("\"@ref nosuchtype(1)\"").Kind(), VALUE_UNDEFINED);

  // Runner code reading text from outside keeps such texts as texts.
  RValue out;
  ASSERT_TRUE(Json_ParseToValue(&out, text.c_str() + 0, true));
  EXPECT_EQ(out.Kind(), VALUE_STRING);
  ASSERT_TRUE(Json_ParseToValue(&out, text.c_str(), false));
  EXPECT_EQ(out.Kind(), VALUE_REF);
  EXPECT_FALSE(Json_ParseToValue(&out, "[1,", true));
  EXPECT_EQ(out.Kind(), VALUE_UNDEFINED);
  EXPECT_FALSE(g_JsonParseError.empty());
}

TEST_F(Json, ContainerMetInsideItselfIsNullAndSharedOnesAreWrittenTwice) {
  KXObjectBase* s = Struct_Create();
  RValue self = Obj(s);
  Struct_Set(s, "me", &self);
  EXPECT_EQ(Stringify(self), "{\"me\":null}");

  KXObjectBase* t = Struct_Create();
  RValue holder = Obj(t);
  RValue array = Parse("[1]");
  Struct_Set(t, "a", &array);
  Struct_Set(t, "b", &array);
  std::string text = Stringify(holder);
  EXPECT_NE(text.find("\"a\":[1.0]"), std::string::npos) << text;
  EXPECT_NE(text.find("\"b\":[1.0]"), std::string::npos) << text;

  RValue parsed = Parse("{\"x\":{\"y\":[1,\"s\"]}}");
  // Parsed numbers are reals.
  EXPECT_EQ(Stringify(parsed), "{\"x\":{\"y\":[1.0,\"s\"]}}");
}

TEST_F(Json, FiltersRunBottomUpOnParseAndTopDownOnStringify) {
  RValue filter = Filter();
  Call("json_parse", {Str("[1,2,3]"), filter});
  EXPECT_EQ(FilterKeys(), (std::vector<std::string>{"2", "1", "0", ""}));

  FilterKeys().clear();
  Call("json_stringify", {Parse("[5,6]"), RValue(false), filter});
  EXPECT_EQ(FilterKeys(), (std::vector<std::string>{"", "0", "1"}));

  // The filters belong to their call only.
  FilterKeys().clear();
  Stringify(Parse("[1]"));
  EXPECT_TRUE(FilterKeys().empty());
  EXPECT_TRUE(g_JsonStringifyFilter.IsUnset());
  EXPECT_TRUE(g_JsonParseFilter.IsUnset());
}

// A filter's error ends the call: no state, container or lock is left behind.
TEST_F(Json, FilterErrorLeavesNoStateBehind) {
  RValue failing = Filter("jsontest_failing_filter", FailingFilter);
  RValue array = Parse("[[1],2]");
  EXPECT_EQ(Error("json_stringify", {array, RValue(false), failing}), "filter failed");
  EXPECT_EQ(Error("json_parse", {Str("[1,2]"), failing, RValue(true)}), "filter failed");
  EXPECT_TRUE(g_JsonStringifyFilter.IsUnset());
  EXPECT_TRUE(g_JsonParseFilter.IsUnset());
  EXPECT_FALSE(g_JsonParseKeepStrings);
  EXPECT_EQ(Stringify(array), "[[1.0],2.0]");
}

TEST_F(Json, ParseErrors) {
  EXPECT_EQ(Parse(Nested(128).c_str()).Kind(), VALUE_ARRAY);
  EXPECT_EQ(Error("json_parse", {Str(Nested(129).c_str())}), "JSON parse error : nesting too deep");
  EXPECT_EQ(Error("json_parse", {RValue(1.0)}), "json_parse : expects a string argument");
  EXPECT_EQ(Error("json_stringify", {}), "json_stringify expects a parameter");
  EXPECT_NE(Error("json_parse", {Str("[1,")}), "");

  g_RunnerOptions.jsonStrictParsing = true;
  EXPECT_EQ(Error("json_parse", {Str("{} word")}), "JSON parse error : extra characters at the end of JSON");
  EXPECT_EQ(Parse("{\"a\":1} \n\t").Kind(), VALUE_OBJECT);
  g_RunnerOptions.jsonStrictParsing = false;
  EXPECT_EQ(Parse("{} word").Kind(), VALUE_OBJECT);
  EXPECT_FALSE(g_JsonParseKeepStrings);
}

TEST_F(Json, DecodeGivesMapsWithMarkedNestingAndEncodeWritesIt) {
  RValue decoded = Call("json_decode", {Str("[1, true]")});
  const RValue* list = MapValue(decoded, "default");
  ASSERT_NE(list, nullptr);
  ASSERT_TRUE(list->kind & DsMarkList);
  CDS_List* items = g_DsListTable.At(int32_t(list->real));
  ASSERT_NE(items, nullptr);
  ASSERT_EQ(items->Size(), 2);
  EXPECT_EQ(items->GetItem(0)->Kind(), VALUE_REAL);
  EXPECT_EQ(items->GetItem(1)->real, 1.0);

  EXPECT_EQ(Text(*MapValue(Call("json_decode", {Str("null")}), "default")), "null");
  EXPECT_EQ(Text(*MapValue(Call("json_decode", {Str("not json")}), "default")), "not json");
  EXPECT_TRUE(std::isnan(MapValue(Call("json_decode", {Str("@@nan$$")}), "default")->real));
  EXPECT_EQ(MapValue(Call("json_decode", {RValue(4.0)}), "default")->real, 4.0);

  RValue nested = Call("json_decode", {Str("{\"l\":[1,{\"m\":\"x\"}],\"b\":false}")});
  EXPECT_TRUE(MapValue(nested, "l")->kind & DsMarkList);
  EXPECT_EQ(MapValue(nested, "b")->Kind(), VALUE_REAL);
  std::string text = CallText("json_encode", {nested});
  EXPECT_NE(text.find("\"l\":[1.0,{\"m\":\"x\"}]"), std::string::npos) << text;
  EXPECT_NE(text.find("\"b\":0.0"), std::string::npos) << text;
  EXPECT_EQ(CallText("json_encode", {RValue(9999.0)}), "");

  // The secure-save pair: a spaced text and a new map of it.
  char* spaced = nullptr;
  DsMap_ToJsonText(Value_RefIndex(&nested), &spaced);
  ASSERT_NE(spaced, nullptr);
  int32_t copy = Json_DecodeToDsMap(spaced, -1);
  Runtime_Free(spaced);
  RValue copyRef = Value_MakeRef(REFTYPE_DS_MAP, copy);
  EXPECT_TRUE(MapValue(copyRef, "l")->kind & DsMarkList);
  EXPECT_EQ(Json_DecodeToDsMap("[1]", -1), -1);
}

} // namespace
