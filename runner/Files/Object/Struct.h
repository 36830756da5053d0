// Structs and the small object model around them: plain structs and their shared
// prototype, native function objects, property operations by name over the property
// hooks and the prototype chain (attribute flags: bit 0 enumerable, bit 1
// configurable, bit 2 writable), the "Arguments" element hooks, the callable test,
// constructor prototype linking and the default text of a struct. Main thread only.
#pragma once

#include <cstdint>

#include "Code/Function.h"
#include "Code/RValue.h"

class KXObjectBase;
class CScriptRef;

// The shared prototype of plain structs (kind 29, class "struct", extensible, the
// plain hooks, kept alive by the object container), null until made. Its "toString"
// (flags 6) is a function object running Struct_ToString.
extern KXObjectBase* g_StructPrototype;
KXObjectBase* Object_CreateStructPrototype();
// The default text of a struct (built-in form): "{ name : value, ... }" over its set
// members, then the native properties of its prototype chain; "{  }" when empty.
// Members named "@@..." and the statics marker are left out; a member that refers to
// a struct being printed further up prints "\"Warning: recursive struct found\"".
void Struct_ToString(RValue* result, KXObjectBase* self, KXObjectBase* other, int32_t argc, RValue* args);

// The variable id the interpreter marks a static struct with once its statics have
// run; never a member of the struct's text.
constexpr int32_t kStaticsInitialisedVarId = 99999;

// Default value flags of struct members: enumerable, configurable, writable.
constexpr uint32_t kStructMemberFlags = 7;

// Makes a freshly allocated object a plain struct: class "Object", extensible, the
// plain hooks, the shared struct prototype (made on first use).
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

// ---------------------------------------------------------------------------
// Objects and functions of the object model

// result = a new plain struct of class "struct" (the struct literal and `new`).
void JS_NewObject(RValue* result);
// A new native function object: class "Function", the method prototype, running fn,
// has-instance JS_OrdinaryHasInstance, constructible (a new plain struct) or not,
// and "length" = length (flags 0).
CScriptRef* JS_NewFunction(BuiltinFunction fn, int32_t length, bool constructible);

// Whether a value can be called: an object value holding a method or function
// object (kind 3). Arrays, pointers, vectors, accessors and iterators report
// "unhandled type for JS_IsCallable %d"; every other kind is simply not callable.
bool JS_IsCallable(const RValue* value);
// The ordinary has-instance operation: 0 when value is no object value or its
// prototype chain never meets the function's "prototype" slot (variable id 0), 1 when
// it does, 2 when that slot holds no object.
int32_t JS_OrdinaryHasInstance(KXObjectBase* function, const RValue* value);
// Inserts object between self and other: object's prototype = other, self's = object.
// Constructors that inherit call it with self, their static struct and the parent's.
void Object_LinkPrototypes(KXObjectBase* self, KXObjectBase* object, KXObjectBase* other);

// ---------------------------------------------------------------------------
// Property operations by name. Hooks are found on the object, else the first one up
// its prototype chain, and are called with the object the operation started from.
// Values read are copies the caller owns (C++ locals release them as usual).

// The plain hooks. JS_GetOwnProperty registers an unknown name as a new variable
// (objects with no variables at all have no properties and register nothing).
void JS_GetOwnProperty(KXObjectBase* object, RValue* out, const char* name);
int32_t JS_DefineOwnProperty(KXObjectBase* object, const char* name, const RValue* descriptor,
                             bool throwFlag);
// out = true when the property is gone (or never was), false when it is not
// configurable (reporting "Trying to delete a non-configurable variable in a strict
// mode script." in strict mode). Index names on an "Arguments" object clear elements.
void JS_DeleteProperty(KXObjectBase* object, RValue* out, const char* name, bool strict);

// Inherited lookup: the first set value from the object up its chain; returns its
// kind (VALUE_UNSET, with out unset, when none).
uint32_t JS_GetProperty(KXObjectBase* object, RValue* out, const char* name);
// One call of the object's get hook (own properties only).
void JS_GetHooked(KXObjectBase* object, RValue* out, const char* name);
bool JS_HasProperty(KXObjectBase* object, const char* name);
// JS_GetProperty, with a property object (kind 2) replaced by its getter's value
// (undefined when it has no getter).
void JS_GetWithAccessor(KXObjectBase* object, RValue* out, const char* name);
// Whether a write of the name may happen: an own data property's writable flag, an
// own property object's setter, an inherited data property's writable flag, else
// whether the object is extensible.
bool JS_CanPut(KXObjectBase* object, const char* name);
// Writes the name: through a property object's setter, as a new property with flags
// 7, or into the existing property keeping its flags. Refused writes report
// "NoMessage" with throwFlag.
void JS_Put(KXObjectBase* object, const RValue* value, const char* name, bool throwFlag);
// The comparison by which a define changes nothing: same kind and same number, text
// or object; undefined and null always; every other kind (bool among them) never.
bool JS_SameValue(const RValue* current, const RValue* descriptor);

// The hooks of an "Arguments" object, whose variable 1 holds the element store (an
// object whose variables 0 .. n-1 are the arguments). Index names below n read and
// write elements; every other name is an ordinary property.
void Arguments_GetOwnProperty(KXObjectBase* object, RValue* out, const char* name);
void Arguments_PutElement(KXObjectBase* object, const RValue* value, const char* name);
