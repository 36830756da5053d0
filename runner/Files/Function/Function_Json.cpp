// The JSON built-ins over the conversions of Function/Json.cpp. Each saves the conversion
// state it sets and restores it on every way out (a filter may raise a script error,
// or call a JSON built-in itself), so later conversions see none of it.
#include "Function/Function_Json.h"

#include <json-c/json.h>

#include <utility>

#include "Base/RunnerOptions.h"
#include "Code/Conversions.h"
#include "Code/Exception.h"
#include "DataStructures/DsMap.h"
#include "DataStructures/DsTables.h"
#include "Function/Json.h"
#include "Support/DsSupport.h"

namespace {

// The tree as text, in the plain or the pretty form.
void SetPrinted(RValue* result, json_object* tree, bool pretty) {
  Value_SetString(result, json_object_to_json_string_ext(tree, pretty ? JSON_C_TO_STRING_PRETTY
                                                                       : JSON_C_TO_STRING_PLAIN));
}

// A new ds map of the single member "default" (converted as members are).
int32_t DefaultMap(json_object* node) {
  JsonTree wrapper(json_object_new_object());
  json_object_object_add(wrapper.get(), "default", node);
  return Json_ObjectToDsMap(wrapper.get());
}

} // namespace

void F_JsonStringify(const BuiltinCall& c) {
  if (c.argc < 1) {
    Error_Report("json_stringify expects a parameter");
    return;
  }
  bool pretty = c.argc > 1 && Arg_GetBool(c.args, 1);
  JsonTree tree;
  {
    JsonStateScope<RValue> filter(g_JsonStringifyFilter, c.argc > 2 ? c.args[2] : RValue());
    tree.reset(Json_FromValue(nullptr, &c.args[0]));
  }
  SetPrinted(c.result, tree.get(), pretty);
}

void F_JsonParse(const BuiltinCall& c) {
  Value_AssignUndefined(c.result);
  if (c.argc < 1 || !c.args[0].IsString()) {
    Error_Report("json_parse : expects a string argument");
    return;
  }
  bool keep = c.argc >= 3 && Arg_GetBool(c.args, 2);
  RValue filter = c.argc > 1 && !c.args[1].IsUndefined() ? c.args[1] : RValue();
  bool ok;
  {
    JsonStateScope<RValue> parseFilter(g_JsonParseFilter, std::move(filter));
    JsonStateScope<bool> keepStrings(g_JsonParseKeepStrings, keep);
    JsonTree tree = Json_ParseText(Value_CStringOrEmpty(&c.args[0]), g_RunnerOptions.jsonStrictParsing, &ok);
    if (ok) {
      RValue value;
      Value_FromJson(&value, "", tree.get());
      *c.result = std::move(value);
    }
  }
  if (!ok) Error_Report("JSON parse error : %s", g_JsonParseError.c_str());
}

void F_JsonEncode(const BuiltinCall& c) {
  int32_t index = Arg_GetInt32(c.args, 0);
  bool pretty = c.argc > 1 && Arg_GetBool(c.args, 1);
  DsMutexScope lock;
  if (!g_DsMapTable.At(index)) {
    Value_SetString(c.result, "");
    return;
  }
  JsonTree tree(DsMap_ToJson(index));
  SetPrinted(c.result, tree.get(), pretty);
}

void F_JsonDecode(const BuiltinCall& c) {
  const RValue* arg = &c.args[0];
  int32_t index;
  if (arg->IsString() && arg->str && arg->str->text) {
    const char* text = arg->str->text;
    bool ok;
    JsonTree tree = Json_ParseText(text, g_RunnerOptions.jsonStrictParsing, &ok);
    if (tree && json_object_get_type(tree.get()) == json_type_object)
      index = Json_ObjectToDsMap(tree.get());
    else if (tree)
      index = DefaultMap(tree.release());
    else // no JSON, or the literal null: the text itself
      index = DefaultMap(json_object_new_string(text));
  } else {
    index = DefaultMap(json_object_new_double(Arg_GetReal(c.args, 0)));
  }
  Value_AssignRef(c.result, REFTYPE_DS_MAP, index);
}
