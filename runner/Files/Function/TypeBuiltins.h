// The built-ins that look at a value's kind or convert it (is_*, typeof, instanceof,
// is_instanceof, real, bool, int64, ptr, handle_parse, chr, ansi_char, ord), the
// handle check the JSON reader shares, and the weak-reference built-ins. Main thread.
#pragma once

#include <cstdint>
#include <string>

#include "Code/Builtins.h"

// Whether index names a live entry of the handle type (RefType code): asset types by
// their name, data structures by their tables, instances up to the last id issued,
// the tables of other modules through HandleTables; other types are always valid.
bool Handle_IsValid(int32_t refType, int32_t index);

// One kind test per value-kind set: is_real, is_string, ... (see the table).
template <uint32_t kKindBits> bool F_IsKind(const RValue& value) {
  uint32_t kind = value.Kind();
  return kind < 32 && ((kKindBits >> kind) & 1u);
}
constexpr uint32_t KindBit(uint32_t kind) { return 1u << kind; }

bool F_IsStruct(const RValue& value);
bool F_IsMethod(const RValue& value);
bool F_IsCallable(const RValue& value);
bool F_IsNan(const RValue& value);
bool F_IsInfinity(const RValue& value);

const char* F_Typeof(const RValue& value);
void F_Instanceof(const BuiltinCall& c);
bool F_IsInstanceof(const RValue& value, const RValue& constructor);

double F_Real(const RValue& value);
bool F_Bool(const RValue& value);
int64_t F_Int64(const RValue& value);
void F_Ptr(const BuiltinCall& c);
void F_HandleParse(const BuiltinCall& c, const char* text);

std::string F_Chr(int32_t code);
std::string F_AnsiChar(int32_t code);
int32_t F_Ord(const char* text);

void F_WeakRefCreate(const BuiltinCall& c);
void F_WeakRefAlive(const BuiltinCall& c);
void F_WeakRefAnyAlive(const BuiltinCall& c);
