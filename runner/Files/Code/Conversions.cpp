// Value conversions, text parsers and reference types. Every conversion switches once
// on the kind with reals first; error paths report and return the neutral value
// without allocating.
#include "Code/Conversions.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <strings.h>

#include "Base/CRC32.h"
#include "Code/Array.h"
#include "Code/Exception.h"
#include "Debug/Console.h"
#include "Object/Instance.h"

bool g_StrictNumberParse = true;

// ---------------------------------------------------------------------------
// Reference types

const RefTypeInfoRow RefTypeInfo[kRefTypeCount] = {
    {"instance", REFTYPE_INSTANCE},
    {"ds_list", REFTYPE_DS_LIST},
    {"ds_map", REFTYPE_DS_MAP},
    {"ds_grid", REFTYPE_DS_GRID},
    {"ds_queue", REFTYPE_DS_QUEUE},
    {"ds_stack", REFTYPE_DS_STACK},
    {"ds_priority", REFTYPE_DS_PRIORITY},
    {"object", REFTYPE_OBJECT},
    {"sprite", REFTYPE_SPRITE},
    {"sound", REFTYPE_SOUND},
    {"room", REFTYPE_ROOM},
    {"path", REFTYPE_PATH},
    {"script", REFTYPE_SCRIPT},
    {"font", REFTYPE_FONT},
    {"timeline", REFTYPE_TIMELINE},
    {"shader", REFTYPE_SHADER},
    {"sequence", REFTYPE_SEQUENCE},
    {"animcurve", REFTYPE_ANIMCURVE},
    {"particle_system_resource", REFTYPE_PARTICLE_SYSTEM_RESOURCE},
    {"dbgref", REFTYPE_DBGREF},
    {"particle_system_instance", REFTYPE_PARTICLE_SYSTEM_INSTANCE},
    {"particle_emitter", REFTYPE_PARTICLE_EMITTER},
    {"particle_type", REFTYPE_PARTICLE_TYPE},
    {"buffer", REFTYPE_BUFFER},
    {"vertex_buffer", REFTYPE_VERTEX_BUFFER},
    {"vertex_format", REFTYPE_VERTEX_FORMAT},
    {"surface", REFTYPE_SURFACE},
    {"time_source", REFTYPE_TIME_SOURCE},
    {"layer", REFTYPE_LAYER},
    {"flexpanel", REFTYPE_FLEXPANEL},
    {"tilemap", REFTYPE_TILEMAP},
    {"tileset", REFTYPE_TILESET},
};

int32_t RefType_FromName(const char* name) {
  if (!name) return -1;
  for (const RefTypeInfoRow& row : RefTypeInfo)
    if (std::strcmp(row.name, name) == 0) return row.code;
  return -1;
}

const char* RefType_Name(int32_t code) {
  for (const RefTypeInfoRow& row : RefTypeInfo)
    if (row.code == code) return row.name;
  return "unknown";
}

void Value_InitAssetRef(RValue* v, int32_t assetConstant) {
  uint32_t assetType = uint32_t(assetConstant) >> 24;
  int32_t index = int32_t(uint32_t(assetConstant) & 0xFFFFFF);
  int32_t refType;
  if (assetType == 14)
    refType = REFTYPE_INSTANCE;
  else if (assetType == 15)
    refType = REFTYPE_PARTICLE_SYSTEM_INSTANCE;
  else
    refType = REFTYPE_FAMILY_ASSET + int32_t(assetType);
  Value_InitRef(v, refType, index);
}

// ---------------------------------------------------------------------------
// Text parsers

double Text_StrtodC(const char* text, char** end) {
  static locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(0));
  return cLocale ? strtod_l(text, end, cLocale) : std::strtod(text, end);
}

namespace {

bool IsGroupDigit(char c, int base) {
  switch (base) {
  case 2:
    return c == '0' || c == '1';
  case 16:
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
  default:
    return c >= '0' && c <= '9';
  }
}

// After the digits: while "_" follows, skip all underscores and, when a digit of the
// base follows, append that group (value = value * base^digits + group, modulo 2^64).
const char* ReadDigitGroups(const char* p, int base, uint64_t* value) {
  while (*p == '_') {
    while (*p == '_')
      ++p;
    if (!IsGroupDigit(*p, base)) break;
    for (; IsGroupDigit(*p, base); ++p)
      *value = *value * uint64_t(base) + uint64_t(*p <= '9' ? *p - '0' : *p - 'A' + 10);
  }
  return p;
}

// The C library's unsigned conversion; the 32-bit form behaves as a 32-bit strtoul:
// a magnitude beyond 32 bits gives 0xFFFFFFFF, a leading "-" negates modulo 2^32.
uint64_t ParseUnsigned(const char* text, int base, bool bits32, char** end) {
  errno = 0;
  uint64_t value = std::strtoull(text, end, base);
  if (!bits32) return value;
  bool overflow = errno == ERANGE;
  const char* p = text;
  while (std::isspace(static_cast<unsigned char>(*p)))
    ++p;
  bool negative = *p == '-';
  uint64_t magnitude = negative ? 0 - value : value;
  if (overflow || magnitude > 0xFFFFFFFFu) return 0xFFFFFFFFu;
  return negative ? uint32_t(0 - uint32_t(magnitude)) : magnitude;
}

bool HasRadixPrefix(const char* text) { return text[0] == '0' && (text[1] == 'b' || text[1] == 'x'); }

// An integer in the base its prefix names (decimal without one), with digit groups.
// Fails when no digit follows the prefix; *end is where the parse stopped.
bool ReadInteger(const char* text, bool bits32, uint64_t* value, const char** end) {
  int base = 10;
  const char* digits = text;
  if (HasRadixPrefix(text)) {
    base = text[1] == 'b' ? 2 : 16;
    digits = text + 2;
  }
  char* stop;
  *value = ParseUnsigned(digits, base, bits32, &stop);
  if (stop == digits) return false;
  *end = ReadDigitGroups(stop, base, value);
  return true;
}

} // namespace

bool String_ToNumber(const char* text, double* out) {
  if (!text) return false;
  const char* end;
  if (HasRadixPrefix(text)) {
    uint64_t value;
    if (!ReadInteger(text, false, &value, &end)) return false;
    *out = double(value);
  } else {
    char* stop;
    double d = Text_StrtodC(text, &stop);
    if (stop == text) {
      if (std::strncmp(text, "ref ", 4) != 0) return false;
      d = Text_StrtodC(text + 4, &stop);
      if (stop == text + 4) return false;
    }
    *out = d;
    end = stop;
  }
  return !g_StrictNumberParse || *end == '\0';
}

bool String_ToInt64(const char* text, int64_t* out) {
  if (!text) return false;
  uint64_t value;
  const char* end;
  if (!ReadInteger(text, false, &value, &end)) return false;
  *out = int64_t(value);
  return !g_StrictNumberParse || *end == '\0';
}

bool String_ToInt32(const char* text, int32_t* out) {
  if (!text) return false;
  uint64_t value;
  const char* end;
  if (!ReadInteger(text, true, &value, &end)) return false;
  *out = int32_t(uint32_t(value));
  return *end == '\0';
}

bool String_ToBool(const char* text, bool* out) {
  double d;
  if (String_ToNumber(text, &d)) {
    *out = d > 0.5;
    return true;
  }
  if (!text) return false;
  if (strcasecmp(text, "true") == 0) {
    *out = true;
    return true;
  }
  if (strcasecmp(text, "false") == 0) {
    *out = false;
    return true;
  }
  return false;
}

// ---------------------------------------------------------------------------
// Truncations

int32_t Real_TruncateInt32(double d) {
  if (!(d > -2147483649.0 && d < 2147483648.0)) return INT32_MIN;
  return int32_t(d);
}

int64_t Real_TruncateInt64(double d) {
  if (std::isnan(d)) return 0;
  if (d >= 9223372036854775808.0) return INT64_MAX;
  if (d < -9223372036854775808.0) return INT64_MIN;
  return int64_t(d);
}

// ---------------------------------------------------------------------------
// Value conversions

namespace {

// The text of a string value; null for a null record or null text.
const char* StringText(const RValue* v) { return v->str ? v->str->text : nullptr; }

CInstance* InstanceOf(const RValue* v) { return Object_AsInstance(v->obj); }

} // namespace

bool Value_GetBool(const RValue* v) {
  switch (v->kind & KIND_MASK) {
  case VALUE_REAL:
  case VALUE_BOOL:
    return v->real > 0.5;
  case VALUE_STRING: {
    const char* text = StringText(v);
    bool result = false;
    if (text && !String_ToBool(text, &result)) {
      Error_Report("unable to convert string \"%s\" to bool", text);
      return false;
    }
    return result;
  }
  case VALUE_UNDEFINED:
    return false;
  case VALUE_ARRAY:
    Error_Report("bool argument is array");
    return false;
  case VALUE_PTR:
  case VALUE_OBJECT:
    return v->ptr != nullptr;
  case VALUE_INT32:
  case VALUE_REF:
    return v->v32 > 0;
  case VALUE_INT64:
    return v->v64 > 0;
  case VALUE_UNSET:
    Error_Report("bool argument is unset");
    return false;
  default:
    Error_Report("bool argument incorrect type %d", int(v->kind & KIND_MASK));
    return false;
  }
}

int32_t Value_GetInt32(const RValue* v) {
  switch (v->kind & KIND_MASK) {
  case VALUE_REAL:
  case VALUE_BOOL:
    return Real_TruncateInt32(v->real);
  case VALUE_STRING: {
    const char* text = StringText(v);
    int32_t result = 0;
    if (text && !String_ToInt32(text, &result)) {
      Error_Report("unable to convert string \"%s\" to integer", text);
      return 0;
    }
    return result;
  }
  case VALUE_PTR:
  case VALUE_INT32:
  case VALUE_INT64:
  case VALUE_REF:
    return v->v32;
  case VALUE_OBJECT:
    if (CInstance* instance = InstanceOf(v)) return instance->m_id;
    Error_Report("I32 argument incorrect type %d", int(VALUE_OBJECT));
    return 0;
  case VALUE_ARRAY:
    Error_Report("I32 argument is array");
    return 0;
  case VALUE_UNDEFINED:
    Error_Report("I32 argument is undefined");
    return 0;
  case VALUE_UNSET:
    Error_Report("I32 argument is unset");
    return 0;
  default:
    Error_Report("I32 argument incorrect type %d", int(v->kind & KIND_MASK));
    return 0;
  }
}

int64_t Value_GetInt64(const RValue* v) {
  switch (v->kind & KIND_MASK) {
  case VALUE_REAL:
  case VALUE_BOOL:
    return Real_TruncateInt64(v->real);
  case VALUE_STRING: {
    const char* text = StringText(v);
    int64_t result = 0;
    if (text && !String_ToInt64(text, &result)) {
      Error_Report("unable to convert string \"%s\" to int64", text);
      return 0;
    }
    return result;
  }
  case VALUE_PTR:
  case VALUE_INT64:
    return v->v64;
  case VALUE_INT32:
  case VALUE_REF:
    return v->v32;
  case VALUE_OBJECT:
    if (CInstance* instance = InstanceOf(v)) return instance->m_id;
    Error_Report("I64 argument incorrect type %d", int(VALUE_OBJECT));
    return 0;
  case VALUE_ARRAY:
    Error_Report("INT64 argument is array");
    return 0;
  case VALUE_UNDEFINED:
    Error_Report("I64 argument is undefined");
    return 0;
  case VALUE_UNSET:
    Error_Report("I64 argument is unset");
    return 0;
  default:
    Error_Report("I64 argument incorrect type %d", int(v->kind & KIND_MASK));
    return 0;
  }
}

double Value_GetReal(const RValue* v) {
  switch (v->kind & KIND_MASK) {
  case VALUE_REAL:
  case VALUE_BOOL:
    return v->real;
  case VALUE_STRING: {
    const char* text = StringText(v);
    double result = 0;
    if (text && !String_ToNumber(text, &result)) {
      Error_Report("unable to convert string \"%s\" to number", text);
      return 0;
    }
    return result;
  }
  case VALUE_INT32:
  case VALUE_REF:
    return double(v->v32);
  case VALUE_INT64:
    return double(v->v64);
  case VALUE_OBJECT:
    if (CInstance* instance = InstanceOf(v)) return double(instance->m_id);
    break;
  case VALUE_UNSET:
    Error_Report("REAL argument is unset");
    return 0;
  default:
    break;
  }
  Error_Report("REAL argument incorrect type %s", Value_KindName(v));
  return 0;
}

void* Value_GetPtr(const RValue* v) {
  switch (v->kind & KIND_MASK) {
  case VALUE_REAL:
  case VALUE_BOOL:
    return reinterpret_cast<void*>(intptr_t(Real_TruncateInt64(v->real)));
  case VALUE_STRING: {
    const char* text = StringText(v);
    return text ? reinterpret_cast<void*>(uintptr_t(std::strtoull(text, nullptr, 16))) : nullptr;
  }
  case VALUE_ARRAY:
  case VALUE_PTR:
  case VALUE_OBJECT:
  case VALUE_INT64:
    return v->ptr;
  case VALUE_INT32:
  case VALUE_REF:
    return reinterpret_cast<void*>(intptr_t(v->v32));
  case VALUE_UNDEFINED:
    Error_Report("PTR argument is undefined");
    return nullptr;
  case VALUE_UNSET:
    Error_Report("PTR argument is unset");
    return nullptr;
  default:
    Error_Report("PTR argument incorrect type %d", int(v->kind & KIND_MASK));
    return nullptr;
  }
}

int64_t Value_GetHash(const RValue* v) {
  switch (v->kind & KIND_MASK) {
  case VALUE_STRING:
    return v->str ? int64_t(CRC32_String(v->str->text)) : 0;
  case VALUE_UNDEFINED:
    return 1;
  case VALUE_INT32:
    return v->v32;
  case VALUE_UNSET:
    Error_Report("HASH argument is unset");
    return 0;
  default:
    return v->v64;
  }
}

uint32_t Value_GetHash32(const RValue* v) {
  switch (v->kind & KIND_MASK) {
  case VALUE_REAL:
    return uint32_t(Real_TruncateInt32(v->real));
  case VALUE_STRING:
    return v->str ? CRC32_String(v->str->text) : 0;
  case VALUE_ARRAY:
    return v->arr ? uint32_t(reinterpret_cast<uintptr_t>(v->arr->items)) : 0;
  case VALUE_UNDEFINED:
    return 1;
  case VALUE_UNSET:
    Error_Report("HASH argument is unset");
    return 0;
  default:
    return uint32_t(uint64_t(v->v64));
  }
}

// ---------------------------------------------------------------------------
// Small text helpers

char* IntToString(int32_t value, char* buffer, int32_t radix) {
  if (radix < 2 || radix > 36) {
    buffer[0] = '\0';
    return buffer;
  }
  static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  bool negative = radix == 10 && value < 0;
  uint32_t rest = negative ? 0u - uint32_t(value) : uint32_t(value);
  char digits[33];
  int n = 0;
  do {
    digits[n++] = kDigits[rest % uint32_t(radix)];
    rest /= uint32_t(radix);
  } while (rest);
  char* out = buffer;
  if (negative) *out++ = '-';
  while (n)
    *out++ = digits[--n];
  *out = '\0';
  return buffer;
}

size_t Text_LengthBounded(const char* text, size_t max) { return text ? strnlen(text, max) : 0; }

const char* Text_Empty() { return ""; }

void Debug_PrintfForExtension(const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  DebugConsole->Output("%s", text);
}
