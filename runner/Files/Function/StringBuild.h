// The string built-ins that build strings from several values and take them apart:
// conversion with {n} placeholders, fixed-point number text, concatenation and
// joining over argument lists or array ranges, splitting into arrays, trimming, and
// the old '#' line breaks. Registered in the "Math.." family.
#pragma once

#include <cstdint>
#include <string>

#include "Code/Builtins.h"

// The placeholder rule: {0} to {n-1} (whole texts at any index) are replaced by the
// value texts; with escapes "{{" and "}}" give one brace. n = 0 returns the format.
std::string String_FormatPlaceholders(const char* format, int32_t n, const char* const* texts, bool escapes);

void F_String(RValue* result, KXObjectBase* self, KXObjectBase* other, int32_t argc, RValue* args);
void F_StringNoEscapes(RValue* result, KXObjectBase* self, KXObjectBase* other, int32_t argc, RValue* args);
void F_StringExt(RValue* result, KXObjectBase* self, KXObjectBase* other, int32_t argc, RValue* args);
void F_StringFormat(RValue* result, KXObjectBase* self, KXObjectBase* other, int32_t argc, RValue* args);
void F_StringConcat(RValue* result, KXObjectBase* self, KXObjectBase* other, int32_t argc, RValue* args);
void F_StringConcatExt(RValue* result, KXObjectBase* self, KXObjectBase* other, int32_t argc, RValue* args);
void F_StringJoin(RValue* result, KXObjectBase* self, KXObjectBase* other, int32_t argc, RValue* args);
void F_StringJoinExt(RValue* result, KXObjectBase* self, KXObjectBase* other, int32_t argc, RValue* args);
void F_StringSplit(RValue* result, KXObjectBase* self, KXObjectBase* other, int32_t argc, RValue* args);
void F_StringSplitExt(RValue* result, KXObjectBase* self, KXObjectBase* other, int32_t argc, RValue* args);
void F_StringTrim(RValue* result, KXObjectBase* self, KXObjectBase* other, int32_t argc, RValue* args);
void F_StringTrimStart(RValue* result, KXObjectBase* self, KXObjectBase* other, int32_t argc, RValue* args);
void F_StringTrimEnd(RValue* result, KXObjectBase* self, KXObjectBase* other, int32_t argc, RValue* args);
std::string String_HashToNewline(const char* s);
