// Argument getters of the built-in functions: each reads argument i of the argument
// array as one native type, accepting the kinds that convert. A wrong kind reports an
// error that names the current built-in ("Unknown Function" outside one) and the
// argument, then the getter returns its neutral value (shown per getter).
#pragma once

#include <cstdint>

#include "Code/RValue.h"

class KXObjectBase;
struct ValueArray;

// Strings beginning with a digit are read as script numbers by the number getters;
// Arg_GetFloat also takes "-" followed by a digit.
bool Arg_GetBool(const RValue* args, int32_t i);           // false
double Arg_GetReal(const RValue* args, int32_t i);         // 0
float Arg_GetFloat(const RValue* args, int32_t i);         // 0; also instances (their id)
int32_t Arg_GetInt32(const RValue* args, int32_t i);       // 0; reals keep the low 32 bits of int64
uint32_t Arg_GetUint32(const RValue* args, int32_t i);     // 0
int64_t Arg_GetInt64(const RValue* args, int32_t i);       // 0
void* Arg_GetPtr(const RValue* args, int32_t i);           // null; pointer values only
int64_t Arg_GetPtrOrNumber(const RValue* args, int32_t i, bool acceptRef = true); // -1
// The text of a string, or the printable text of most other kinds in nursery memory
// (valid until the next frame); "" on error.
const char* Arg_GetString(const RValue* args, int32_t i);
// A struct: an object value that is not an instance; null on error.
KXObjectBase* Arg_GetStruct(const RValue* args, int32_t i);
// The array of an array value; null on error. These errors name argument i itself.
ValueArray* Arg_GetArray(const RValue* args, int32_t i, bool mustBeMutable);
// A callable value: a method value is returned as it is; null on error (argument i
// itself). Numbers naming functions become callable with the method values' work.
RValue* Arg_GetCallable(RValue* args, int32_t i, KXObjectBase* self, KXObjectBase* other);

// A reference of the given type gives its payload (the index is its low 32 bits);
// any other number kind gives Arg_GetInt32. A reference of another type, undefined
// or an object gives -1, reported unless quiet.
int64_t Arg_GetRefOfType(const RValue* args, int32_t i, int32_t type, bool quiet);
// Arg_GetRefOfType's index, checked (unless noCheck) against [0, max) and, with a
// table of live entries, table[index] non-null. The index is returned either way.
int32_t Arg_GetRefIndex(const RValue* args, int32_t i, int32_t type, int32_t max, const void* const* table,
                        bool noCheck, bool quiet);
template <typename T>
inline int32_t Arg_GetRefIndex(const RValue* args, int32_t i, int32_t type, int32_t max, T* const* table,
                               bool noCheck, bool quiet) {
  return Arg_GetRefIndex(args, i, type, max, reinterpret_cast<const void* const*>(table), noCheck, quiet);
}
// Arg_GetRefOfType's index, checked (unless noCheck or no callback) by isValid.
using RefValidator = bool (*)(int32_t index);
int32_t Arg_GetRefChecked(const RValue* args, int32_t i, int32_t type, RefValidator isValid, bool noCheck,
                          bool quiet);
