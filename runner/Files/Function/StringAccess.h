// The string built-ins that read, search and edit one string by 1-based character
// position (byte positions for the two byte built-ins). Characters follow the runner's
// UTF-8 rule (Support/Utf8.h); searches compare bytes and match only at character
// starts. Registered in the "Math.." family.
#pragma once

#include <cstdint>
#include <string>

#include "Code/Builtins.h"

int32_t String_Length(const char* s);
int32_t String_ByteLength(const char* s);
// The byte at min(max(p - 1, 0), byte length - 1); 0 for the empty string.
double String_ByteAt(const char* s, int32_t p);
std::string String_SetByteAt(const char* s, int32_t p, int32_t byte);
std::string String_CharAt(const char* s, int32_t p);
int32_t String_OrdAt(const char* s, int32_t p);
std::string String_Copy(const char* s, int32_t p, int32_t n);
std::string String_Delete(const char* s, int32_t p, int32_t n);
std::string String_Insert(const char* t, const char* s, int32_t p);
int32_t String_Count(const char* t, const char* s);
int32_t String_Pos(const char* t, const char* s);
int32_t String_PosExt(const char* t, const char* s, int32_t k);
int32_t String_LastPos(const char* t, const char* s);
int32_t String_LastPosExt(const char* t, const char* s, int32_t k);
bool String_StartsWith(const char* s, const char* t);
bool String_EndsWith(const char* s, const char* t);
std::string String_Repeat(const char* s, int32_t n);
std::string String_Replace(const char* s, const char* t, const char* r);
std::string String_ReplaceAll(const char* s, const char* t, const char* r);
std::string String_Lower(const char* s);
std::string String_Upper(const char* s);
std::string String_Digits(const char* s);
std::string String_Letters(const char* s);
std::string String_LettersDigits(const char* s);
// string_foreach(string, function, [position], [count]).
void F_StringForeach(RValue* result, KXObjectBase* self, KXObjectBase* other, int32_t argc, RValue* args);
