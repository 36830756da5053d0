// Conversion between script values (structs, arrays, references, ds handles) and JSON
// trees and text, over json-c. Values JSON cannot hold travel as marked strings
// ("@@nan$$", "@i64@...$i64$", "@ref type(...)"); a container met again while it is
// being converted (the value-text visiting set) is written as null. Main thread.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include <json-c/json_object.h>

#include "Code/RValue.h"


// Owns a JSON tree while it is built or read (a script error may unwind through).
struct JsonPut {
  void operator()(json_object* node) const { json_object_put(node); }
};
using JsonTree = std::unique_ptr<json_object, JsonPut>;

// The conversion state of the running JSON built-ins; each built-in saves and restores
// it around its call, so nested calls and later conversions see their own.
extern RValue g_JsonStringifyFilter; // unset when none
extern RValue g_JsonParseFilter;     // unset when none
extern bool g_JsonParseKeepStrings;
extern std::string g_JsonParseError;

// Sets a piece of the conversion state for the scope's life.
template <typename T> class JsonStateScope {
public:
  JsonStateScope(T& state, T value) : m_state(state), m_saved(std::move(state)) { m_state = std::move(value); }
  ~JsonStateScope() { m_state = std::move(m_saved); }
  JsonStateScope(const JsonStateScope&) = delete;
  JsonStateScope& operator=(const JsonStateScope&) = delete;

private:
  T& m_state;
  T m_saved;
};

// A new JSON node for value (null for JSON null), owned by the caller. key is the
// member name or element index the value sits under (null for the root).
json_object* Json_FromValue(const char* key, const RValue* value);
// result (already released by the caller) = the value of node (undefined for null).
void Value_FromJson(RValue* result, const char* key, json_object* node);
// result = the value of text; false, with g_JsonParseError set and result undefined,
// when the text is no JSON. Runner code parsing text that is not its own passes
// keepStrings, so texts such as "@ref ds_map(3)" stay texts instead of live handles.
bool Json_ParseToValue(RValue* result, const char* text, bool keepStrings);
// A JSON object of the map's entries (null for a missing map).
json_object* DsMap_ToJson(int32_t index);
// *text (a memory-manager text, freed here) = the spaced JSON text of map index;
// unchanged for a missing map.
void DsMap_ToJsonText(int32_t index, char** text);
// Parses text: a new ds map of its top-level object (its index) when index < 0, else
// its members added to the live map index (-1). -1 for text that is no JSON object.
int32_t Json_DecodeToDsMap(const char* text, int32_t index);
// The ds family's pieces: a new map / list of a JSON object / array (its index), and
// the stored value of a JSON node.
int32_t Json_ObjectToDsMap(json_object* object);
int32_t Json_ArrayToDsList(json_object* array);
void Json_FillDsMap(int32_t index, json_object* object);
void Json_FillDsList(int32_t index, json_object* array);
void Json_ToDsValue(RValue* result, json_object* node);
// result = the reference a "@ref type(...)" text names (undefined when none).
void Json_RefFromText(RValue* result, const char* text);
// Parses the whole text with nesting up to 128 levels; *ok is false, with
// g_JsonParseError set and no tree, when it is no JSON or (strict) when anything but
// white space follows the value. A parsed null is ok with no tree.
JsonTree Json_ParseText(const char* text, bool strict, bool* ok);
