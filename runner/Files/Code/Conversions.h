// Conversions from a value of any kind to the native types (bool, int32, int64, real,
// pointer, hash keys), the parsers that read numbers and booleans out of text, and
// reference values (kind 15: payload = reference type << 32 | index). A failed
// conversion reports its error through Error_Report and then yields 0, false or null.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Code/RValue.h"

// ---------------------------------------------------------------------------
// Reference types. The high byte of a code is its family.

enum RefTypeCode : int32_t {
  REFTYPE_FAMILY_ASSET = 0x01000000,
  REFTYPE_FAMILY_DATA_STRUCTURE = 0x02000000,
  REFTYPE_FAMILY_RUNTIME_OBJECT = 0x04000000,
  REFTYPE_FAMILY_HANDLE = 0x08000000,

  REFTYPE_INSTANCE = 0x4000001,
  REFTYPE_DS_LIST = 0x2000001,
  REFTYPE_DS_MAP = 0x2000002,
  REFTYPE_DS_GRID = 0x2000004,
  REFTYPE_DS_QUEUE = 0x2000008,
  REFTYPE_DS_STACK = 0x2000010,
  REFTYPE_DS_PRIORITY = 0x2000020,
  REFTYPE_OBJECT = 0x1000000,
  REFTYPE_SPRITE = 0x1000001,
  REFTYPE_SOUND = 0x1000002,
  REFTYPE_ROOM = 0x1000003,
  REFTYPE_PATH = 0x1000004,
  REFTYPE_SCRIPT = 0x1000005,
  REFTYPE_FONT = 0x1000006,
  REFTYPE_TIMELINE = 0x1000007,
  REFTYPE_SHADER = 0x1000008,
  REFTYPE_SEQUENCE = 0x1000009,
  REFTYPE_ANIMCURVE = 0x100000A,
  REFTYPE_PARTICLE_SYSTEM_RESOURCE = 0x100000B,
  REFTYPE_DBGREF = 0x4000002,
  REFTYPE_PARTICLE_SYSTEM_INSTANCE = 0x4000004,
  REFTYPE_PARTICLE_EMITTER = 0x4000008,
  REFTYPE_PARTICLE_TYPE = 0x4000010,
  REFTYPE_BUFFER = 0x8000001,
  REFTYPE_VERTEX_BUFFER = 0x8000002,
  REFTYPE_VERTEX_FORMAT = 0x8000003,
  REFTYPE_SURFACE = 0x8000004,
  REFTYPE_TIME_SOURCE = 0x8000005,
  REFTYPE_LAYER = 0x8000006,
  REFTYPE_FLEXPANEL = 0x8000007,
  REFTYPE_TILEMAP = 0x100000C,
  REFTYPE_TILESET = 0x100000D,
};

struct RefTypeInfoRow {
  const char* name;
  int32_t code;
};
constexpr int kRefTypeCount = 32;
extern const RefTypeInfoRow RefTypeInfo[kRefTypeCount];

// The code of the first row named exactly name; -1 when none.
int32_t RefType_FromName(const char* name);
// The name of the first row with that code; "unknown" when none.
const char* RefType_Name(int32_t code);

inline int64_t Ref_MakePayload(int32_t type, int32_t index) {
  return int64_t((uint64_t(uint32_t(type)) << 32) | uint32_t(index));
}
// Reference values; like the other Value_Init forms these leave the flags alone.
inline void Value_InitRef(RValue* v, int32_t type, int32_t index) {
  v->kind = VALUE_REF;
  v->v64 = Ref_MakePayload(type, index);
}
inline void Value_AssignRef(RValue* v, int32_t type, int32_t index) {
  Value_Release(v);
  Value_InitRef(v, type, index);
}
inline int32_t Value_RefType(const RValue* v) { return int32_t(uint64_t(v->v64) >> 32); }
inline int32_t Value_RefIndex(const RValue* v) { return int32_t(uint32_t(uint64_t(v->v64))); }
// A reference value made in place, for native code that returns one.
inline RValue Value_MakeRef(int32_t type, int32_t index) {
  RValue value;
  Value_InitRef(&value, type, index);
  return value;
}
// The handle scripts see for an instance id (noone is the handle of kTargetNoone).
inline RValue Value_InstanceHandle(int32_t id) { return Value_MakeRef(REFTYPE_INSTANCE, id); }

// Turns an asset constant of the game's native code (asset type in the top byte,
// index in the low 24 bits) into a reference value.
void Value_InitAssetRef(RValue* v, int32_t assetConstant);

// ---------------------------------------------------------------------------
// Text parsers. Each takes a C text and an out value and returns success. When a
// number was read but text follows it (a strict-mode failure), out still holds it;
// when nothing was read, out is left as it was.

// When true (the default), text with characters after the number does not convert.
extern bool g_StrictNumberParse;

// "0b"/"0x" prefixes read binary/hexadecimal integers with "_" digit groups;
// otherwise strtod, with a "ref " prefix accepted.
bool String_ToNumber(const char* text, double* out);
// Integer forms: 64-bit unsigned conversion in every base, "_" groups in decimal too.
bool String_ToInt64(const char* text, int64_t* out);
// 32-bit form; fails on any trailing character whatever g_StrictNumberParse says.
bool String_ToInt32(const char* text, int32_t* out);
// A number gives > 0.5; otherwise "true"/"false" in any letter case.
bool String_ToBool(const char* text, bool* out);

// strtod in the "C" locale, whatever locale the process has set.
double Text_StrtodC(const char* text, char** end);

// ---------------------------------------------------------------------------
// Real truncations with defined results outside the target range.

// Toward zero; NaN and anything outside the int32 range give -2147483648.
int32_t Real_TruncateInt32(double d);
// Toward zero; NaN gives 0, values beyond the int64 range saturate.
int64_t Real_TruncateInt64(double d);

// ---------------------------------------------------------------------------
// Value conversions.

bool Value_GetBool(const RValue* v);
int32_t Value_GetInt32(const RValue* v);
int64_t Value_GetInt64(const RValue* v);
double Value_GetReal(const RValue* v);
void* Value_GetPtr(const RValue* v);
// 64-bit key for hash tables.
int64_t Value_GetHash(const RValue* v);
// 32-bit key handed to extension libraries.
uint32_t Value_GetHash32(const RValue* v);

inline double Value_AsReal(const RValue* v) {
  return (v->kind & KIND_MASK) == VALUE_REAL ? v->real : Value_GetReal(v);
}
inline bool Value_AsBool(const RValue* v) { return Value_GetBool(v); }
inline int32_t Value_AsInt32(const RValue* v) { return Value_GetInt32(v); }

// ---------------------------------------------------------------------------
// Small text helpers (two of them are entries of the extension callback table).

// Writes value in radix (2 to 36, lower-case digits) into buffer and returns buffer;
// only radix 10 writes a sign, other radixes show the 32-bit pattern.
char* IntToString(int32_t value, char* buffer, int32_t radix);
// Position of the first NUL within max bytes, or max.
size_t Text_LengthBounded(const char* text, size_t max);
// The shared empty text.
const char* Text_Empty();
// Formats into 1024 bytes and prints on the debug console.
void Debug_PrintfForExtension(const char* format, ...) __attribute__((format(printf, 1, 2)));
