// Values to JSON trees and back. Trees are held by JsonTree while they are built, and
// the visiting set, DsMutex and the filter state by scopes, because a filter or a
// conversion may raise a script error that unwinds through here.
#include "Function/Json.h"

#include <json-c/json.h>

#include <cctype>
#include <cstdint>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "Code/Array.h"
#include "Code/AssetNames.h"
#include "Code/Conversions.h"
#include "Code/Method.h"
#include "Code/ValueText.h"
#include "DataStructures/DsList.h"
#include "DataStructures/DsMap.h"
#include "DataStructures/DsTables.h"
#include "Function/TypeBuiltins.h"
#include "Object/GC.h"
#include "Object/ObjectBase.h"
#include "Object/Struct.h"
#include "Support/DsSupport.h"
#include "Variable/VariableAccess.h"
#include "Variable/VariableRegistry.h"

RValue g_JsonStringifyFilter;
RValue g_JsonParseFilter;
bool g_JsonParseKeepStrings = false;
std::string g_JsonParseError;

namespace {

constexpr int kJsonDepth = 128;

// A container sits in the visiting set for the scope's life.
class VisitScope {
public:
  explicit VisitScope(const void* address) : m_address(address) { TextVisiting_Insert(address); }
  ~VisitScope() { TextVisiting_Remove(m_address); }
  VisitScope(const VisitScope&) = delete;
  VisitScope& operator=(const VisitScope&) = delete;

private:
  const void* m_address;
};

// filter(key, copy of value) with the global object as self unless bound; the result
// replaces value.
void CallFilter(const RValue* filter, const char* key, RValue* value) {
  RValue args[2];
  Value_InitString(&args[0], key ? key : "");
  Value_InitCopy(&args[1], value);
  RValue result;
  Value_InitUndefined(&result);
  Method_CallValueAsSelf(g_GlobalObject, &result, filter, 2, args);
  *value = std::move(result);
}

bool FilterSet(const RValue* filter) { return !filter->IsUnset() && Value_IsCallable(filter); }

// The index a marked ds value names, as a ds handle argument reads it; -1 when it names
// none (no report: a script may mark whatever a list holds).
int32_t MarkedIndex(const RValue* value, int32_t refType) {
  uint32_t kind = value->kind & KIND_MASK;
  if (kind == VALUE_REF) return Value_RefType(value) == refType ? Value_RefIndex(value) : -1;
  bool number = kind == VALUE_REAL || kind == VALUE_INT32 || kind == VALUE_INT64 || kind == VALUE_BOOL;
  if (!number) return -1;
  RValue plain = *value;
  plain.kind &= ~(DsMarkList | DsMarkMap);
  return Value_GetInt32(&plain);
}

json_object* ListToJson(int32_t index) {
  CDS_List* list = g_DsListTable.At(index);
  if (!list || TextVisiting_Contains(list)) return nullptr;
  VisitScope visiting(list);
  JsonTree array(json_object_new_array());
  char key[16];
  // Held by position: a filter may change the list while its elements are written.
  for (int32_t i = 0; i < list->Size(); ++i) {
    RValue item = *list->GetItem(i);
    std::snprintf(key, sizeof key, "%d", i);
    json_object_array_add(array.get(), Json_FromValue(key, &item));
  }
  return array.release();
}

json_object* RealToJson(double d) {
  if (std::isnan(d)) return json_object_new_string("@@nan$$");
  if (std::isinf(d)) return json_object_new_string(d > 0 ? "@@infinity$$" : "@@-infinity$$");
  return json_object_new_double(d);
}

json_object* Int64ToJson(int64_t v) {
  if (v >= -2147483647 && v <= 2147483646) return json_object_new_int(int32_t(v));
  double d = double(v);
  // 2^63 itself is out of the int64 range, so only doubles below it convert back.
  if (d < 9223372036854775808.0 && int64_t(d) == v) return json_object_new_double(d);
  char text[48];
  std::snprintf(text, sizeof text, "@i64@%llx$i64$", static_cast<unsigned long long>(v));
  return json_object_new_string(text);
}

json_object* RefToJson(const RValue* value) {
  int32_t type = Value_RefType(value);
  int32_t index = Value_RefIndex(value);
  std::string text = std::string("@ref ") + RefType_Name(type);
  uint32_t group = uint32_t(type) >> 24;
  if (group == 0x01) {
    const char* name = Asset_GetName(index, type & 0xFFFFFF);
    text += std::string("(") + (name ? name : "-1") + ")";
  } else if (group == 0x02 || group == 0x04 || group == 0x08) {
    text += "(" + std::to_string(index) + ")";
  }
  return json_object_new_string(text.c_str());
}

// Own variables first, then (for objects other than plain structs and instances) the
// prototype chain's; the first of a name wins.
json_object* StructToJson(KXObjectBase* object) {
  JsonTree members(json_object_new_object());
  bool walkChain = object->m_kind != OBJECT_KIND_STRUCT && object->m_kind != OBJECT_KIND_INSTANCE;
  for (KXObjectBase* o = object; o; o = walkChain ? o->m_prototype : nullptr) {
    if (!o->m_varMap) continue;
    // By id: a filter may add or remove variables while the members are written.
    std::vector<int32_t> ids;
    for (const auto& entry : *o->m_varMap)
      ids.push_back(entry.key);
    for (int32_t id : ids) {
      RValue* slot = o->FindVar(id);
      if (!slot || slot->IsUnset() || id == kStaticsInitialisedVarId) continue;
      const char* name = Variable_GetName(id);
      if (!name || json_object_object_get_ex(members.get(), name, nullptr)) continue;
      RValue value;
      Variable_SlotGet(&value, slot, object, ARRAY_INDEX_WHOLE, false, false);
      json_object_object_add(members.get(), name, Json_FromValue(name, &value));
    }
  }
  return members.release();
}

json_object* ArrayToJson(ValueArray* array) {
  if (!array || TextVisiting_Contains(array)) return nullptr;
  VisitScope visiting(array);
  JsonTree elements(json_object_new_array());
  char key[16];
  for (int32_t i = 0; i < array->length; ++i) {
    RValue item = array->items[i];
    std::snprintf(key, sizeof key, "%d", i);
    json_object_array_add(elements.get(), Json_FromValue(key, &item));
  }
  return elements.release();
}

json_object* ConvertValue(const RValue* value) {
  if (value->kind & DsMarkMap) return DsMap_ToJson(MarkedIndex(value, REFTYPE_DS_MAP));
  if (value->kind & DsMarkList) return ListToJson(MarkedIndex(value, REFTYPE_DS_LIST));
  switch (value->kind & KIND_MASK) {
  case VALUE_REAL:
    return RealToJson(value->real);
  case VALUE_STRING:
    return json_object_new_string(value->str && value->str->text ? value->str->text : "");
  case VALUE_ARRAY:
    return ArrayToJson(value->arr);
  case VALUE_PTR: {
    if (!value->ptr) return nullptr;
    char text[32];
    std::snprintf(text, sizeof text, "%p", value->ptr);
    return json_object_new_string(text);
  }
  case VALUE_OBJECT: {
    KXObjectBase* object = value->obj;
    if (!object || TextVisiting_Contains(object)) return nullptr;
    VisitScope visiting(object);
    return StructToJson(object);
  }
  case VALUE_INT32:
    return json_object_new_int(value->v32);
  case VALUE_INT64:
    return Int64ToJson(value->v64);
  case VALUE_BOOL:
    return json_object_new_boolean(value->real != 0.0);
  case VALUE_REF:
    return RefToJson(value);
  default:
    return nullptr;
  }
}

// The non-"@" and keep-strings cases are plain strings; the marked texts by the table.
void StringToValue(RValue* result, const char* text, bool keepStrings) {
  size_t length = std::strlen(text);
  if (keepStrings || text[0] != '@') {
    Value_SetString(result, text);
  } else if (std::strncmp(text, "@ref ", 5) == 0) {
    Json_RefFromText(result, text);
  } else if (std::strncmp(text, "@i64@", 5) == 0) {
    if (length > 10 && std::strcmp(text + length - 5, "$i64$") == 0) {
      unsigned long long v = 0;
      std::sscanf(text, "@i64@%llx", &v);
      Value_AssignInt64(result, int64_t(v));
    } else {
      Value_SetString(result, text);
    }
  } else if (std::strcmp(text, "@@nan$$") == 0) {
    Value_AssignReal(result, NAN);
  } else if (std::strcmp(text, "@@infinity$$") == 0) {
    Value_AssignReal(result, INFINITY);
  } else if (std::strcmp(text, "@@-infinity$$") == 0) {
    Value_AssignReal(result, -INFINITY);
  } else {
    Value_SetString(result, text);
  }
}

void IntToValue(RValue* result, int64_t v) {
  if (v >= -2147483647 && v <= 2147483647)
    Value_AssignReal(result, double(v));
  else
    Value_AssignInt64(result, v);
}

// A node that is no object or array: null undefined, booleans as bools (or, in the ds
// family, the reals 1 and 0), numbers as reals (int64 past the int32 range), strings
// by the text rules.
void ScalarToValue(RValue* result, json_object* node, bool boolAsReal, bool keepStrings) {
  switch (json_object_get_type(node)) {
  case json_type_boolean:
    if (boolAsReal)
      Value_AssignReal(result, json_object_get_boolean(node) ? 1.0 : 0.0);
    else
      Value_AssignBool(result, json_object_get_boolean(node));
    break;
  case json_type_double:
    Value_AssignReal(result, json_object_get_double(node));
    break;
  case json_type_int:
    IntToValue(result, json_object_get_int64(node));
    break;
  case json_type_string:
    StringToValue(result, json_object_get_string(node), keepStrings);
    break;
  default:
    Value_AssignUndefined(result);
  }
}

// The members of a JSON object in their order.
template <typename Visit> void ForEachMember(json_object* object, Visit visit) {
  for (lh_entry* e = json_object_get_object(object)->head; e; e = e->next)
    visit(static_cast<const char*>(lh_entry_k(e)), static_cast<json_object*>(const_cast<void*>(lh_entry_v(e))));
}

// Adds a member or element value in the ds form: nested objects and arrays become new
// maps and lists held by marked indexes.
void ToDsMember(RValue* result, json_object* node) {
  switch (json_object_get_type(node)) {
  case json_type_object:
    Value_AssignReal(result, Json_ObjectToDsMap(node));
    result->kind |= DsMarkMap;
    break;
  case json_type_array:
    Value_AssignReal(result, Json_ArrayToDsList(node));
    result->kind |= DsMarkList;
    break;
  default:
    Json_ToDsValue(result, node);
  }
}

} // namespace

JsonTree Json_ParseText(const char* text, bool strict, bool* ok) {
  std::unique_ptr<json_tokener, void (*)(json_tokener*)> tokener(json_tokener_new_ex(kJsonDepth),
                                                                 json_tokener_free);
  size_t length = std::strlen(text);
  // The terminating NUL is passed too, so a text that stops early is an error. The
  // tokener counts in int: a longer text is its size error, not a wrapped length.
  JsonTree tree;
  json_tokener_error error = json_tokener_error_size;
  if (length < size_t(INT32_MAX)) {
    tree.reset(json_tokener_parse_ex(tokener.get(), text, int(length + 1)));
    error = json_tokener_get_error(tokener.get());
  }
  *ok = error == json_tokener_success;
  if (!*ok) {
    g_JsonParseError = json_tokener_error_desc(error);
    return nullptr;
  }
  if (strict) {
    for (size_t i = json_tokener_get_parse_end(tokener.get()); i < length; ++i) {
      if (!std::isspace(static_cast<unsigned char>(text[i]))) {
        g_JsonParseError = "extra characters at the end of JSON";
        *ok = false;
        return nullptr;
      }
    }
  }
  return tree;
}

json_object* Json_FromValue(const char* key, const RValue* value) {
  RValue filtered;
  if (FilterSet(&g_JsonStringifyFilter)) {
    Value_InitCopy(&filtered, value);
    CallFilter(&g_JsonStringifyFilter, key, &filtered);
    value = &filtered;
  }
  DsMutexScope lock;
  return ConvertValue(value);
}

json_object* DsMap_ToJson(int32_t index) {
  DsMutexScope lock;
  CDS_Map* map = g_DsMapTable.At(index);
  if (!map || TextVisiting_Contains(map)) return nullptr;
  VisitScope visiting(map);
  // Copies first: a filter may change the map while its members are written.
  std::vector<std::pair<std::string, RValue>> entries;
  map->ForEach([&](DsMapEntry* entry) {
    std::string name;
    if ((entry->key.kind & KIND_MASK) == VALUE_STRING && entry->key.str) {
      name = Value_CStringOrEmpty(&entry->key);
    } else {
      char* start = nullptr;
      char* cursor = nullptr;
      size_t capacity = 0;
      ++g_TextContainerDepth;
      Value_AppendText(&cursor, &start, &capacity, &entry->key);
      --g_TextContainerDepth;
      name = start ? start : "";
      Runtime_Free(start);
    }
    entries.emplace_back(std::move(name), entry->value);
  });
  JsonTree members(json_object_new_object());
  for (auto& [name, value] : entries)
    json_object_object_add(members.get(), name.c_str(), Json_FromValue(name.c_str(), &value));
  return members.release();
}

void DsMap_ToJsonText(int32_t index, char** text) {
  JsonTree tree(DsMap_ToJson(index));
  if (!tree) return;
  const char* printed = json_object_to_json_string_ext(tree.get(), JSON_C_TO_STRING_SPACED);
  Runtime_Free(*text);
  *text = String_Duplicate(printed);
}

void Value_FromJson(RValue* result, const char* key, json_object* node) {
  Value_InitUndefined(result);
  switch (json_object_get_type(node)) {
  case json_type_object: {
    KXObjectBase* object = Struct_Create();
    object->m_className = "___struct___";
    Value_AssignObject(result, object);
    ForEachMember(node, [&](const char* name, json_object* member) {
      RValue value;
      Value_FromJson(&value, name, member);
      object->AddRValue(name, &value, 0);
    });
    break;
  }
  case json_type_array: {
    Value_MakeArray(result);
    char index[16];
    for (int32_t i = int32_t(json_object_array_length(node)) - 1; i >= 0; --i) {
      std::snprintf(index, sizeof index, "%d", i);
      RValue element;
      Value_FromJson(&element, index, json_object_array_get_idx(node, size_t(i)));
      Array_SetElement(result, &element, i);
    }
    break;
  }
  default:
    ScalarToValue(result, node, false, g_JsonParseKeepStrings);
  }
  if (FilterSet(&g_JsonParseFilter)) CallFilter(&g_JsonParseFilter, key, result);
}

bool Json_ParseToValue(RValue* result, const char* text, bool keepStrings) {
  Value_Release(result);
  Value_InitUndefined(result);
  if (!text) return true;
  bool ok;
  JsonTree tree = Json_ParseText(text, false, &ok);
  if (!ok) return false;
  JsonStateScope<bool> keep(g_JsonParseKeepStrings, keepStrings);
  RValue value;
  Value_FromJson(&value, "", tree.get());
  *result = std::move(value);
  return true;
}

void Json_ToDsValue(RValue* result, json_object* node) { ScalarToValue(result, node, true, false); }

void Json_FillDsMap(int32_t index, json_object* object) {
  ForEachMember(object, [&](const char* name, json_object* member) {
    RValue key;
    Value_InitString(&key, name);
    RValue value;
    Value_InitUndefined(&value);
    ToDsMember(&value, member);
    DsMutexScope lock;
    if (CDS_Map* map = g_DsMapTable.At(index)) map->Add(&key, &value);
  });
}

void Json_FillDsList(int32_t index, json_object* array) {
  size_t count = json_object_array_length(array);
  for (size_t i = 0; i < count; ++i) {
    RValue value;
    Value_InitUndefined(&value);
    ToDsMember(&value, json_object_array_get_idx(array, i));
    DsMutexScope lock;
    if (CDS_List* list = g_DsListTable.At(index)) list->Add(value);
  }
}

int32_t Json_ObjectToDsMap(json_object* object) {
  int32_t index = DsTable_Insert(g_DsMapTable, new CDS_Map());
  if (index >= 0) Json_FillDsMap(index, object);
  return index;
}

int32_t Json_ArrayToDsList(json_object* array) {
  int32_t index = DsTable_Insert(g_DsListTable, new CDS_List());
  if (index >= 0) Json_FillDsList(index, array);
  return index;
}

int32_t Json_DecodeToDsMap(const char* text, int32_t index) {
  if (!text) return -1;
  bool ok;
  JsonTree tree = Json_ParseText(text, false, &ok);
  if (!tree || json_object_get_type(tree.get()) != json_type_object) return -1;
  if (index < 0) return Json_ObjectToDsMap(tree.get());
  Json_FillDsMap(index, tree.get());
  return -1;
}

void Json_RefFromText(RValue* result, const char* text) {
  Value_AssignUndefined(result);
  const char* open = std::strchr(text + 5, '(');
  if (!open) return;
  std::string typeName(text + 5, size_t(open - (text + 5)));
  std::string inside(open + 1);
  inside = inside.substr(0, inside.find(')'));
  int32_t type = RefType_FromName(typeName.c_str());
  if (type == -1) return;
  uint32_t group = uint32_t(type) >> 24;
  int32_t index;
  if (group == 0x01) {
    index = Asset_FindIndex(type & 0xFFFFFF, inside.c_str());
    if (index < 0 || !Handle_IsValid(type, index)) index = -1;
  } else if (group == 0x02 || group == 0x04 || group == 0x08) {
    index = std::atoi(inside.c_str());
    if (!Handle_IsValid(type, index)) index = type == REFTYPE_INSTANCE ? -4 : -1;
  } else {
    return;
  }
  Value_AssignRef(result, type, index);
}
