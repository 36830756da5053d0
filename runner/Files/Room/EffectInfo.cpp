// Effect definitions from JSON: the FEDS chunk's records and run-time "<name>_info"
// texts. Every count from the text is checked before a buffer is made, values past a
// buffer's end are ignored and missing ones stay 0, so no definition can write outside
// what was allocated.
#include "Room/EffectInfo.h"

#include <json-c/json.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <memory>

#include "Base/DataReader.h"
#include "Code/Arguments.h"
#include "Code/Array.h"
#include "Code/Exception.h"
#include "Code/RValue.h"
#include "Debug/Console.h"
#include "Platform/MemoryManager.h"
#include "Room/EffectsManager.h"
#include "Sprite/Sprite.h"

namespace {

struct JsonPut {
  void operator()(json_object* node) const { json_object_put(node); }
};

int32_t ValueSize(int32_t type) {
  switch (type) {
  case kEffectParamFloat:
  case kEffectParamInt: return 4;
  case kEffectParamBool: return 1;
  case kEffectParamSampler: return int32_t(sizeof(char*));
  default: return 0;
  }
}

json_object* Member(json_object* object, const char* key) {
  json_object* value = nullptr;
  return json_object_object_get_ex(object, key, &value) ? value : nullptr;
}

// A text member duplicated, or null.
char* TextMember(json_object* object, const char* key) {
  json_object* value = Member(object, key);
  return value && json_object_is_type(value, json_type_string) ? String_Duplicate(json_object_get_string(value))
                                                              : nullptr;
}

int64_t IntMember(json_object* object, const char* key) {
  json_object* value = Member(object, key);
  return value ? json_object_get_int64(value) : 0;
}

int32_t TypeOfText(const char* text) {
  static const char* const kNames[] = {"float", "int", "bool", "sampler"};
  for (int32_t i = 0; text && i < 4; ++i)
    if (std::strcmp(text, kNames[i]) == 0) return i + 1;
  return kEffectParamOther;
}

// One JSON value as a script value the argument getters read (null: not convertible).
bool JsonToValue(json_object* node, RValue* out) {
  switch (json_object_get_type(node)) {
  case json_type_boolean: Value_AssignBool(out, json_object_get_boolean(node)); return true;
  case json_type_double:
  case json_type_int: Value_AssignReal(out, json_object_get_double(node)); return true;
  case json_type_string: Value_SetString(out, json_object_get_string(node)); return true;
  default: return false;
  }
}

void StoreValue(int32_t type, void* buffer, int32_t i, json_object* node) {
  RValue v;
  if (!node || !JsonToValue(node, &v)) return;
  switch (type) {
  case kEffectParamFloat: static_cast<float*>(buffer)[i] = Arg_GetFloat(&v, 0); break;
  case kEffectParamInt: static_cast<int32_t*>(buffer)[i] = Arg_GetInt32(&v, 0); break;
  case kEffectParamBool: static_cast<uint8_t*>(buffer)[i] = Arg_GetBool(&v, 0) ? 1 : 0; break;
  case kEffectParamSampler:
    MemoryManager::Free(static_cast<char**>(buffer)[i]);
    static_cast<char**>(buffer)[i] = String_Duplicate(Arg_GetString(&v, 0));
    break;
  default: break;
  }
}

// A zeroed buffer of the parameter's values filled from node (an array, or a single value
// for a one-element, non-array parameter); convert false keeps it zeroed.
void* ReadValues(const EffectParameter& p, json_object* node, bool convert) {
  int32_t size = ValueSize(p.type), count = p.ValueCount();
  if (!node || size == 0 || count == 0) return nullptr;
  void* buffer = MemoryManager::Alloc(uint64_t(size) * uint64_t(count), __FILE__, __LINE__, true);
  if (!convert) return buffer;
  if (json_object_is_type(node, json_type_array)) {
    int32_t n = int32_t(std::min<size_t>(json_object_array_length(node), size_t(count)));
    for (int32_t i = 0; i < n; ++i)
      StoreValue(p.type, buffer, i, json_object_array_get_idx(node, size_t(i)));
  } else if (p.elements == 1 && p.arraySize == 0) {
    StoreValue(p.type, buffer, 0, node);
  }
  return buffer;
}

void ReadOptions(EffectParameter* p, json_object* node) {
  const char* text = node && json_object_is_type(node, json_type_string) ? json_object_get_string(node) : nullptr;
  while (text && *text) {
    const char* end = std::strchr(text, '|');
    size_t length = end ? size_t(end - text) : std::strlen(text);
    if (length == 6 && std::strncmp(text, "repeat", 6) == 0) p->repeat = 1;
    if (length == 6 && std::strncmp(text, "filter", 6) == 0) p->filter = 1;
    text = end ? end + 1 : nullptr;
  }
}

// False, with nothing read, for a parameter whose counts cannot be sized.
bool ReadParameter(EffectParameter* p, json_object* node) {
  int64_t elements = IntMember(node, "elements"), arraySize = IntMember(node, "arraysize");
  if (elements < 0 || arraySize < 0 || elements > kEffectParamMaxValues || arraySize > kEffectParamMaxValues ||
      elements * std::max<int64_t>(arraySize, 1) > kEffectParamMaxValues)
    return false;
  p->name = TextMember(node, "name");
  p->displayName = TextMember(node, "displayname");
  if (json_object* period = Member(node, "convertValueToTimeModulated")) p->period = float(json_object_get_double(period));
  json_object* type = Member(node, "type");
  p->type = type && json_object_is_type(type, json_type_string) ? TypeOfText(json_object_get_string(type))
                                                                : kEffectParamOther;
  p->elements = int32_t(elements);
  p->arraySize = int32_t(arraySize);
  json_object* defaults = Member(node, "defaults");
  if (!defaults) defaults = Member(node, "default");
  p->defaults = ReadValues(*p, defaults, true);
  bool numeric = p->type == kEffectParamFloat || p->type == kEffectParamInt;
  p->minimum = ReadValues(*p, Member(node, "min"), numeric);
  p->maximum = ReadValues(*p, Member(node, "max"), numeric);
  if (p->type == kEffectParamSampler) ReadOptions(p, Member(node, "options"));
  return true;
}

} // namespace

EffectParameter::~EffectParameter() {
  MemoryManager::Free(name);
  MemoryManager::Free(displayName);
  for (void* buffer : {defaults, minimum, maximum})
    EffectValues_Free(type, ValueCount(), buffer);
}

int32_t EffectParameter::ValueCount() const { return std::max(arraySize, 1) * elements; }

EffectInfo::~EffectInfo() {
  MemoryManager::Free(name);
  MemoryManager::Free(displayName);
  MemoryManager::Free(shaderOrScript);
  delete[] params;
}

void EffectValues_Free(int32_t type, int32_t count, void* values) {
  if (!values) return;
  if (type == kEffectParamSampler)
    for (int32_t i = 0; i < count; ++i)
      MemoryManager::Free(static_cast<char**>(values)[i]);
  MemoryManager::Free(values);
}

namespace {

void RawToValue(int32_t type, const void* values, int32_t i, RValue* out) {
  switch (type) {
  case kEffectParamFloat: Value_AssignReal(out, static_cast<const float*>(values)[i]); break;
  case kEffectParamInt: Value_Release(out), Value_InitInt32(out, static_cast<const int32_t*>(values)[i]); break;
  case kEffectParamBool: Value_Release(out), Value_InitInt32(out, static_cast<const uint8_t*>(values)[i] ? 1 : 0); break;
  case kEffectParamSampler: {
    const char* sprite = static_cast<char* const*>(values)[i];
    Value_Release(out);
    Value_InitInt32(out, sprite ? Sprite_FindByName(sprite) : -1);
    break;
  }
  default: Value_AssignUndefined(out); break;
  }
}

} // namespace

void EffectValues_ToValue(int32_t type, int32_t count, const void* values, RValue* value) {
  if (count < 2) {
    RawToValue(type, values, 0, value);
    return;
  }
  Value_MakeArray(value);
  for (int32_t i = count - 1; i >= 0; --i) { // the last first: one allocation
    RValue element;
    RawToValue(type, values, i, &element);
    Array_SetElement(value, &element, i);
  }
}

void EffectInfo_ParseJson(EffectInfo* info, const char* name, const char* text) {
  std::unique_ptr<json_object, JsonPut> root(text ? json_tokener_parse(text) : nullptr);
  if (!root || !json_object_is_type(root.get(), json_type_object)) {
    Error_Report("JSON parse error");
    return;
  }
  json_object* object = root.get();
  info->name = TextMember(object, "name");
  if (!info->name) info->name = String_Duplicate(name);
  info->displayName = TextMember(object, "displayname");
  json_object* type = Member(object, "type");
  const char* kind = type && json_object_is_type(type, json_type_string) ? json_object_get_string(type) : "";
  info->kind = std::strcmp(kind, "filter") == 0   ? kEffectKindFilter
               : std::strcmp(kind, "effect") == 0 ? kEffectKindScript
                                                  : kEffectKindNone;
  if (info->kind == kEffectKindScript) {
    info->shaderOrScript = TextMember(object, "scriptname");
  } else {
    std::string shader = std::string(info->name) + "_shader";
    info->shaderOrScript = String_Duplicate(shader.c_str());
  }
  json_object* params = Member(object, "parameters");
  if (!params || !json_object_is_type(params, json_type_array)) return;
  size_t count = json_object_array_length(params);
  info->params = count ? new EffectParameter[count] : nullptr;
  for (size_t i = 0; i < count; ++i) {
    json_object* node = json_object_array_get_idx(params, i);
    EffectParameter* p = &info->params[info->paramCount];
    if (!node || !json_object_is_type(node, json_type_object) || !ReadParameter(p, node)) {
      DebugConsole->Output("Malformed parameter in filter/effect %s\n", info->name);
      continue;
    }
    ++info->paramCount;
  }
}

bool EffectInfos_Load(const GameDataChunk& chunk) {
  DataReader reader(chunk);
  reader.I32();
  uint32_t count = reader.Ok() ? reader.Count(4) : 0;
  for (uint32_t i = 0; i < count && reader.Ok(); ++i) {
    uint32_t at = reader.U32();
    if (!reader.BytesAt(at, 8)) {
      reader.Fail("FEDS chunk: record %u at offset %u lies outside the game data", i, at);
      break;
    }
    const char* name = reader.StringAt(reader.U32At(at));
    const char* text = reader.StringAt(reader.U32At(at + 4));
    if (!reader.Ok()) break;
    if (!name) continue;
    auto info = std::make_unique<EffectInfo>();
    // A bad definition is the data's fault, not the load's: it is shown and the
    // effect keeps an empty info, for which no effect can be made.
    try {
      EffectInfo_ParseJson(info.get(), name, text);
    } catch (const KXRILException& error) {
      DebugConsole->Output("FEDS chunk: effect %s: %s\n", name, error.Message());
    }
    if (!info->name) info->name = String_Duplicate(name);
    g_EffectsManager.AddEffectInfo(name, info.release());
  }
  if (!reader.Ok()) {
    Error_ReportText(reader.Error());
    return false;
  }
  return true;
}
