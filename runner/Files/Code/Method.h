// Method values: making them for native functions, calling a value (a method, or a
// number or script reference naming a function), the per-script static structs that
// constructors use, the new/constructor handshake and accessor calls. Native forms
// only: bytecode methods and their "Arguments" objects come with the interpreter,
// extension calls with the extension layer. Main thread only.
#pragma once

#include <cstdint>

#include "Code/Function.h"
#include "Code/RValue.h"
#include "Object/ScriptRef.h"

class KXObjectBase;
struct CScript;

// Object flag bit 3: the class name was given once by Object_SetNameOnce.
constexpr int32_t OBJECT_FLAG_NAMED = 0x8;

// "new" operations announced (Constructor_BeginNew) and not yet taken by a
// constructor's prologue.
extern int32_t g_PendingNew;
// Options chunk: a method called through a method value gets the caller's self as
// other (set unless the game data clears it).
extern bool g_MethodOtherIsCaller;

// out = a new method value for the native script function, bound to self when self
// is given. The function's script (when it has one) gives the constructor flag and
// the static struct, made on first use and named after the script.
void Method_Make(RValue* out, ScriptFunction fn, KXObjectBase* self);
// Method_Make into uninitialised storage.
RValue* Value_InitMethod(RValue* storage, ScriptFunction fn, KXObjectBase* self);

// out = a new method value that copies every part of the method (function, static
// struct, name, flags, prototype, hooks and own variables) but is bound to self. The
// old value keeps its own binding, so a struct's method copied onto an instance never
// changes what `self` names inside the struct's own method.
void Method_CopyBoundTo(RValue* out, const CScriptRef* method, KXObjectBase* self);

// Calls a value: a method, or a function id (a number or a script reference:
// built-in index, 100000 + script index, 500000 + extension function). The result is
// made undefined first. A bound method runs with its bound self; a method value (not
// an id) gets the caller's self as other when g_MethodOtherIsCaller is set.
// Reports "argument is not a method, unable to call" or "attempting to call invalid
// function with script index %d".
RValue* Method_Call(KXObjectBase* self, KXObjectBase* other, RValue* result, int32_t argc,
                    const RValue* callee, RValue** args);
// Calls a method value: 1 when it is not a method object, else Method_Invoke's
// answer. Bound: self = the bound object, other = the caller's self; unbound: self
// and other as given.
int32_t Method_CallValue(KXObjectBase* self, KXObjectBase* other, RValue* result, const RValue* method,
                         int32_t argc, RValue* args);
// The same with the caller's self as other in both cases (unbound: self = the
// caller's self).
int32_t Method_CallValueAsSelf(KXObjectBase* self, RValue* result, const RValue* method, int32_t argc,
                               RValue* args);
// Runs the method's function with self pushed as the store container. 0, or 2 when
// the interpreter is unwinding to a handler afterwards (never in native code, where
// exceptions unwind the native stack).
int32_t Method_Invoke(KXObjectBase* self, KXObjectBase* other, RValue* result, CScriptRef* method,
                      int32_t argc, RValue* args);

// The method object of a value, null when the value holds none.
CScriptRef* Method_FromValue(const RValue* value);
// Whether a function id names a function: a built-in, a script or an extension
// function.
bool Method_IsValidFunctionId(int32_t id);
// Whether a value can be called: a method object; a "script" reference or a real,
// int32, int64 or bool whose integer names a function (Method_IsValidFunctionId).
bool Value_IsCallable(const RValue* value);
// out = the method value the `method` built-in makes for a function id, unbound;
// false (out undefined) when the id names no function. Unbound values are cached:
// the same id gives the same object every time.
bool Method_FromFunctionId(int32_t id, RValue* out);
// Forgets the cached unbound method values and static structs. The runner's reset
// calls it when it lets go of the object container that kept them alive.
void Method_ResetCaches();
// The caches, no constructor pending, and the method "other" rule at its default.
void Method_ResetState();

// The static struct of script id - 100000 (made on first use); null for ids below
// 100000 or when no script or code record has that index.
KXObjectBase* Script_GetStaticStruct(int32_t id);
// The static struct of a script record, made on first use and named after it.
KXObjectBase* Script_StaticStructOf(CScript* script);
// A new static struct: class "[[Method]]", extensible, the struct prototype as its
// prototype, kept alive by the object container.
KXObjectBase* Script_NewStaticStruct();
// Sets the object's class name unless it was set this way before.
void Object_SetNameOnce(KXObjectBase* object, const char* name);

// Announces a "new": native code calls it right before calling a constructor.
void Constructor_BeginNew();
// The first step of a native constructor: takes the announced "new" (reporting
// "calling a constructor directly - constructors should only be called using new\n"
// when there is none) and makes the static struct the new struct's prototype.
void Constructor_Prologue(KXObjectBase* newStruct, KXObjectBase* staticStruct);

// out = a new plain struct (object kind 0, default capacity).
void Struct_New(RValue* out);
// out = a new method object with no function.
void Method_NewEmpty(RValue* out);

// The getter (variable 0) or setter (variable 1) of an accessor object (object kind
// 2), run with self as self and other: a native built-in, or a method whose
// "[[Call_Cpp_Builtin]]" variable holds a CppAccessorFunction. A value that is not an
// accessor does nothing; a missing getter gives undefined, a missing setter does
// nothing.
using CppAccessorFunction = void (*)(KXObjectBase* self, KXObjectBase* other, RValue* value);
void Accessor_Get(KXObjectBase* self, RValue* out, const RValue* accessor);
void Accessor_Set(KXObjectBase* self, const RValue* value, const RValue* accessor);

// The first object a target number names, as `method` and weak_ref_create bind to it:
// -1 self, -2 other, -5 the global object, an instance id, an object index (its first
// active instance) or -3 (the room's first active instance); null when none.
KXObjectBase* Target_FirstInstance(int32_t target, KXObjectBase* self, KXObjectBase* other);

// The method prototype, made on first use: class "[[Method]]", kind 29, no prototype,
// the plain property hooks, a non-enumerable toString; kept alive by the object
// container. Every method object gets it.
KXObjectBase* Method_GetPrototype();

// The index a method's function has: 100000 + the script's position for scripts (the
// list searched from its end), the built-in table index for built-ins; -1 when the
// function is found in neither.
int32_t Method_GetScriptIndex(const CScriptRef* method);

// The `method` built-in: method(self, func). self: undefined (or -16) unbound, an
// object, or an id naming an instance ("Unable to find instance for id %d" when none
// is found). func: a method value (a script's is rebound, a built-in's returned as it
// is), or a function index (undefined when it names nothing).
void F_Method(RValue* result, KXObjectBase* self, KXObjectBase* other, int32_t argc, RValue* args);
// method_call(func, [args], [offset], [count]): calls func with a slice of args. The
// callee gets counted copies of the elements, so it may change the array freely.
void F_MethodCall(RValue* result, KXObjectBase* self, KXObjectBase* other, int32_t argc, RValue* args);
// method_get_index(m): a script handle of Method_GetScriptIndex; undefined for a
// value that is not a method.
void F_MethodGetIndex(RValue* result, KXObjectBase* self, KXObjectBase* other, int32_t argc, RValue* args);
// method_get_self(m): the bound self (an instance as its handle); undefined when
// unbound or not a method.
void F_MethodGetSelf(RValue* result, KXObjectBase* self, KXObjectBase* other, int32_t argc, RValue* args);
