// Plain structs for native code: making them and reading and writing their
// variables by id or name. Writes go through the object's typed setters, so object
// and array values always pass the write barrier with the struct as container;
// native code never writes a struct's slots directly. Also the callable test of values.
#pragma once

#include <cstdint>

#include "Code/RValue.h"

class KXObjectBase;

// The shared prototype of plain structs (kind 29, class "struct", extensible, kept
// alive by the object container), null until made. Its "toString" (flags 6) is a
// function object running Struct_ToString.
extern KXObjectBase* g_StructPrototype;
KXObjectBase* Object_CreateStructPrototype();
// The default text of a struct (built-in form): "{ name : value, ... }" over its set
// members, then the native properties of its prototype chain; "{  }" when empty.
void Struct_ToString(RValue* result, KXObjectBase* self, KXObjectBase* other, int32_t argc, RValue* args);

// Default value flags of struct members: enumerable, configurable, writable.
constexpr uint32_t kStructMemberFlags = 7;

// Makes a freshly allocated object a plain struct: class "Object", the shared
// struct prototype (made on first use).
void Struct_InitPlain(KXObjectBase* object);
// A new plain struct in the collector's table.
KXObjectBase* Struct_Create();
// out = an object value holding a new plain struct.
void Struct_CreateValue(RValue* out);

// Writes a member (a copy of the value); false when the struct is not extensible.
bool Struct_SetById(KXObjectBase* object, int32_t id, const RValue* value,
                    uint32_t flags = kStructMemberFlags);
bool Struct_Set(KXObjectBase* object, const char* name, const RValue* value,
                uint32_t flags = kStructMemberFlags);
// Reads a member (own, else along the prototype chain; a property runs its getter)
// into out; false, with out unset, when no object in the chain has it.
bool Struct_GetById(KXObjectBase* object, int32_t id, RValue* out);
bool Struct_Get(KXObjectBase* object, const char* name, RValue* out);

// Whether a value can be called: an object value holding a method or function
// object (kind 3). Arrays, pointers, vectors, accessors and iterators report
// "unhandled type for JS_IsCallable %d"; every other kind is simply not callable.
bool JS_IsCallable(const RValue* value);
