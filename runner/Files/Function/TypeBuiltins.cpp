// Kind tests, conversions, handle parsing and checks, character codes and weak
// references. Conversions that must not raise (is_nan, is_infinity) run with error
// reports suppressed and put the previous error mode back afterwards.
#include "Function/TypeBuiltins.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "Buffer/BufferTable.h"
#include "Code/Arguments.h"
#include "Code/Array.h"
#include "Code/Conversions.h"
#include "Code/Exception.h"
#include "Code/HandleTables.h"
#include "Code/Method.h"
#include "Code/Script.h"
#include "DataStructures/DsTables.h"
#include "Graphics/VertexFormat.h"
#include "Object/GC.h"
#include "Object/Instance.h"
#include "Object/ObjectBase.h"
#include "Object/ObjectResource.h"
#include "Object/ScriptRef.h"
#include "Code/AssetNames.h"
#include "Room/Room.h"
#include "Time/TimeSource.h"

namespace {

KXObjectBase* ObjectOf(const RValue& value) { return value.Kind() == VALUE_OBJECT ? value.obj : nullptr; }

// value converted to a real with every conversion error suppressed (0 then).
double QuietReal(const RValue& value) {
  bool suppress = g_ErrorSuppress, seen = g_ErrorSeen;
  g_ErrorSuppress = true;
  double d = Value_GetReal(&value);
  g_ErrorSuppress = suppress;
  g_ErrorSeen = seen;
  return d;
}

constexpr int32_t kAssetTypeFirst = REFTYPE_OBJECT;
constexpr int32_t kAssetTypeLast = REFTYPE_TILESET;
constexpr int32_t kFirstInstanceId = 100000;

bool IsAssetType(int32_t refType) { return refType >= kAssetTypeFirst && refType <= kAssetTypeLast; }

const char* StripScriptPrefix(const char* name) {
  constexpr const char kPrefix[] = "ril_Script_";
  return std::strncmp(name, kPrefix, sizeof kPrefix - 1) == 0 ? name + sizeof kPrefix - 1 : name;
}

// The script record of a method value (bytecode or native), null for other functions.
CScript* ScriptOfMethod(const CScriptRef* method) {
  if (method->m_script) return method->m_script;
  return method->m_scriptFn ? Script_FindByFunction(method->m_scriptFn) : nullptr;
}

// The name is_instanceof compares with: a method's script, or what a function index
// names; null when it names nothing that can construct.
const char* ConstructorName(const RValue& constructor) {
  if (constructor.Kind() == VALUE_OBJECT) {
    const CScriptRef* method = Method_FromValue(&constructor);
    const CScript* script = method ? ScriptOfMethod(method) : nullptr;
    return script ? script->m_name : nullptr;
  }
  int32_t i = Arg_GetInt32(&constructor, 0);
  if (i == -1) return nullptr;
  if ((i & 0xFFFFFF) < Function_Count()) return Function_GetEntry(i & 0xFFFFFF)->name;
  if (i & 0x1000000) return nullptr;
  const CScript* script = i < kScriptIdBase ? Script_FindByCodeIndex(i) : Script_Get(i - kScriptIdBase);
  return script ? script->m_name : nullptr;
}

} // namespace

// ---------------------------------------------------------------------------
// Kind tests

bool F_IsStruct(const RValue& value) {
  KXObjectBase* object = ObjectOf(value);
  return object && object->m_kind != OBJECT_KIND_INSTANCE;
}

bool F_IsMethod(const RValue& value) { return Method_FromValue(&value) != nullptr; }

bool F_IsCallable(const RValue& value) { return Value_IsCallable(&value); }

bool F_IsNan(const RValue& value) {
  switch (value.Kind()) {
  case VALUE_ARRAY:
  case VALUE_UNDEFINED:
  case VALUE_OBJECT:
    return true;
  case VALUE_STRING: {
    double d;
    const char* text = Value_CStringOrNull(&value);
    return !text || !String_ToNumber(text, &d) || std::isnan(d);
  }
  default:
    return std::isnan(QuietReal(value));
  }
}

bool F_IsInfinity(const RValue& value) { return std::isinf(QuietReal(value)); }

// ---------------------------------------------------------------------------
// Kind names

const char* F_Typeof(const RValue& value) {
  if (value.IsUnset()) {
    Error_Report("typeof : argument is unset");
    return "unknown";
  }
  return Value_KindName(&value);
}

void F_Instanceof(const BuiltinCall& c) {
  if (c.argc != 1) {
    Error_Report("too many arguments to instanceof");
    return;
  }
  KXObjectBase* object = ObjectOf(c.args[0]);
  if (!object) return;
  const char* name = nullptr;
  switch (object->m_kind) {
  case OBJECT_KIND_STRUCT: {
    name = object->m_prototype ? object->m_prototype->m_className : object->m_className;
    if (!name)
      name = object == g_GlobalObject ? "global" : "<unknown>";
    else if (std::strncmp(name, "___struct___", 12) == 0)
      name = "struct";
    else
      name = StripScriptPrefix(name);
    break;
  }
  case OBJECT_KIND_INSTANCE:
    name = "instance";
    break;
  case OBJECT_KIND_ACCESSOR_PAIR:
    name = "accessor";
    break;
  case OBJECT_KIND_SCRIPTREF:
    name = "function";
    break;
  case OBJECT_KIND_WEAKREF:
    name = "weakref";
    break;
  default:
    return;
  }
  Value_SetString(c.result, name);
}

bool F_IsInstanceof(const RValue& value, const RValue& constructor) {
  const char* name = ConstructorName(constructor);
  KXObjectBase* object = ObjectOf(value);
  if (!name || !object) return false;
  switch (object->m_kind) {
  case OBJECT_KIND_STRUCT:
    for (KXObjectBase* p = object->m_prototype; p; p = p->m_prototype)
      if (p->m_className && std::strcmp(p->m_className, name) == 0) return true;
    return false;
  case OBJECT_KIND_INSTANCE: {
    const char* objectName = Object_GetName(static_cast<CInstance*>(object)->m_objectIndex);
    return objectName && std::strcmp(objectName, name) == 0;
  }
  case OBJECT_KIND_ACCESSOR_PAIR:
    return std::strcmp(name, "accessor") == 0;
  case OBJECT_KIND_SCRIPTREF:
    return std::strcmp(name, "function") == 0;
  case OBJECT_KIND_WEAKREF:
    return std::strcmp(name, "weakref") == 0;
  default:
    return false;
  }
}

// ---------------------------------------------------------------------------
// Conversions

double F_Real(const RValue& value) { return value.Kind() == VALUE_REAL ? value.real : Value_GetReal(&value); }
bool F_Bool(const RValue& value) { return Value_GetBool(&value); }
int64_t F_Int64(const RValue& value) { return Value_GetInt64(&value); }

void F_Ptr(const BuiltinCall& c) {
  void* pointer = c.argc > 0 ? Value_GetPtr(&c.args[0]) : nullptr;
  Value_Release(c.result);
  c.result->kind = VALUE_PTR;
  c.result->flags = 0;
  c.result->ptr = pointer;
}

bool Handle_IsValid(int32_t refType, int32_t index) {
  if (IsAssetType(refType)) return Asset_GetName(index, refType - kAssetTypeFirst) != nullptr;
  switch (refType) {
  case REFTYPE_DS_MAP:
    return g_DsMapTable.At(index) != nullptr;
  case REFTYPE_DS_LIST:
    return g_DsListTable.At(index) != nullptr;
  case REFTYPE_DS_STACK:
    return g_DsStackTable.At(index) != nullptr;
  case REFTYPE_DS_QUEUE:
    return g_DsQueueTable.At(index) != nullptr;
  case REFTYPE_DS_GRID:
    return g_DsGridTable.At(index) != nullptr;
  case REFTYPE_DS_PRIORITY:
    return g_DsPriorityTable.At(index) != nullptr;
  case REFTYPE_INSTANCE:
    return index == -4 || (index >= kFirstInstanceId && index <= g_InstanceCounter);
  case REFTYPE_BUFFER:
    return index < Buffer_TableLength();
  case REFTYPE_TIME_SOURCE:
    return TimeSource_Find(index) != nullptr;
  case REFTYPE_DBGREF:
  case REFTYPE_PARTICLE_SYSTEM_INSTANCE:
  case REFTYPE_PARTICLE_TYPE:
  case REFTYPE_VERTEX_FORMAT:
    return VertexFormat_Get(uint32_t(index)) != nullptr;
  case REFTYPE_VERTEX_BUFFER:
  case REFTYPE_SURFACE:
    return index < HandleTables_Count(refType);
  default:
    return true;
  }
}

// handle_parse("ref <type> <index or asset name>"): undefined for malformed text; a
// handle that is not valid keeps its type with index -1 (-4 for instances).
void F_HandleParse(const BuiltinCall& c, const char* text) {
  constexpr const char kPrefix[] = "ref ";
  if (std::strncmp(text, kPrefix, sizeof kPrefix - 1) != 0) return;
  const char* typeStart = text + sizeof kPrefix - 1;
  const char* typeEnd = std::strchr(typeStart, ' ');
  if (!typeEnd) return;
  std::string typeName(typeStart, typeEnd);
  int32_t refType = RefType_FromName(typeName.c_str());
  if (refType == -1) return;
  const char* wordStart = typeEnd + 1;
  const char* wordEnd = std::strchr(wordStart, ' ');
  std::string word = wordEnd ? std::string(wordStart, wordEnd) : std::string(wordStart);
  int32_t index = int32_t(std::strtol(word.c_str(), nullptr, 10));
  bool numeric = !word.empty() &&
                 (std::isdigit(static_cast<unsigned char>(word[0])) || word[0] == '+' || word[0] == '-');
  if (index == 0 && !numeric && IsAssetType(refType))
    index = Asset_FindIndex(refType - kAssetTypeFirst, word.c_str());
  if (!Handle_IsValid(refType, index)) index = refType == REFTYPE_INSTANCE ? -4 : -1;
  Value_AssignRef(c.result, refType, index);
}

// ---------------------------------------------------------------------------
// Character codes

std::string F_Chr(int32_t code) {
  uint32_t u = uint32_t(code);
  std::string out;
  if (u == 0) return out;
  if (u < 0x80) {
    out += char(u);
  } else if (u < 0x800) {
    out += char(0xC0 | (u >> 6));
    out += char(0x80 | (u & 0x3F));
  } else if (u < 0x10000) {
    out += char(0xE0 | (u >> 12));
    out += char(0x80 | ((u >> 6) & 0x3F));
    out += char(0x80 | (u & 0x3F));
  } else {
    out += char(0xF0 | ((u >> 18) & 0x07));
    out += char(0x80 | ((u >> 12) & 0x3F));
    out += char(0x80 | ((u >> 6) & 0x3F));
    out += char(0x80 | (u & 0x3F));
  }
  return out;
}

std::string F_AnsiChar(int32_t code) {
  char byte = char(code & 0xFF);
  return byte ? std::string(1, byte) : std::string();
}

// The code point of the first character by the runner's character-size rule; a
// character cut short by the end of the text reads only the bytes that are there.
int32_t F_Ord(const char* text) {
  const auto* b = reinterpret_cast<const unsigned char*>(text);
  if (!b[0]) return 0;
  if (b[0] < 0x80) return b[0];
  int32_t size = (b[0] & 0xF8) == 0xF0 ? 4 : (b[0] & 0x20) ? 3 : 2;
  static constexpr unsigned char kLeadMask[5] = {0, 0, 0x1F, 0x0F, 0x07};
  int32_t code = b[0] & kLeadMask[size];
  for (int32_t i = 1; i < size; ++i) {
    if (!b[i]) return code << (6 * (size - i)); // nothing is read past the end
    code = (code << 6) | (b[i] & 0x3F);
  }
  return code;
}

// ---------------------------------------------------------------------------
// Weak references

void F_WeakRefCreate(const BuiltinCall& c) {
  if (c.argc != 1) {
    Error_Report("incorrect number of arguments to weak_ref_create");
    return;
  }
  KXObjectBase* target = ObjectOf(c.args[0]);
  if (!target && c.args[0].Kind() != VALUE_OBJECT)
    target = Target_FirstInstance(Arg_GetInt32(c.args, 0), c.self, c.other);
  if (!target) {
    Error_Report("invalid argument passed to weak_ref_create");
    return;
  }
  CWeakRef* weak = new CWeakRef();
  weak->SetTarget(target);
  target->AddWeakRef(weak);
  Value_AssignObject(c.result, weak);
}

void F_WeakRefAlive(const BuiltinCall& c) {
  if (c.argc != 1) {
    Error_Report("incorrect number of arguments to weak_ref_alive");
    return;
  }
  KXObjectBase* object = ObjectOf(c.args[0]);
  if (object && object->m_kind == OBJECT_KIND_WEAKREF)
    Value_AssignBool(c.result, static_cast<CWeakRef*>(object)->Target() != nullptr);
}

void F_WeakRefAnyAlive(const BuiltinCall& c) {
  if (c.argc < 1 || c.argc > 3) {
    Error_Report("incorrect number of arguments to weak_ref_any_alive");
    return;
  }
  if (c.args[0].Kind() != VALUE_ARRAY) {
    Error_Report("first argument to weak_ref_any_alive is not an array");
    return;
  }
  const ValueArray* array = c.args[0].arr;
  if (!array) {
    Error_Report("array passed to weak_ref_any_alive is invalid");
    return;
  }
  int64_t n = array->length;
  int64_t offset = c.argc > 1 ? Arg_GetInt32(c.args, 1) : 0;
  int64_t length = c.argc > 2 ? Arg_GetInt32(c.args, 2) : n;
  int64_t start = std::max<int64_t>(offset, 0);
  if (offset < 0) length += offset;
  int64_t count = std::min(length, n - start);
  if (start >= n || count <= 0) return;
  bool alive = false;
  for (int64_t i = start; i < start + count; ++i) {
    KXObjectBase* object = ObjectOf(array->items[i]);
    if (!object || object->m_kind != OBJECT_KIND_WEAKREF) {
      Value_AssignUndefined(c.result);
      return;
    }
    alive = alive || static_cast<CWeakRef*>(object)->Target() != nullptr;
  }
  Value_AssignBool(c.result, alive);
}
