// The internal built-ins: what bytecode expresses as calls of "@@...@@" functions
// (construction, literals, this/other/global, new, delete, typeof, instanceof, try and
// throw, statics) plus the test outputs ($PRINT, $FAIL and its twins), registered by
// InternalBuiltins_Register after every other family (Function/Function_Init.h).
// Native code uses the same bodies: Array_FromValues for array literals, Value_TypeOf
// and Value_InstanceOf for the operators. The try family and the statics built-ins
// act on the interpreter's call frame; native code has none, so there they do nothing
// (a native try/catch is a C++ one, and `@@throw@@` throws KXRILException). Main thread.
#pragma once

#include <cstdint>

#include "Code/RValue.h"

class KXObjectBase;

// The array literal of native code: result = a new array of the count values (each a
// RValue*, stored in order from element 0) with container as the store container.
// Returns result.
RValue* Array_FromValues(RValue* result, KXObjectBase* container, int32_t count, ...);

// The first object an instance iteration over target yields (self, other, the global
// object, an instance, an object's first instance), or null.
KXObjectBase* Instance_FirstOfTarget(KXObjectBase* self, KXObjectBase* other, int32_t target);

// The typeof text: "number", "string", "undefined", "function", "object", "boolean",
// or "[[unknown]]" for arrays, pointers, vectors, accessors and iterators.
const char* Value_TypeOf(const RValue* value);
// value instanceof constructor, with the reports of `@@instanceof@@`. Never-assigned
// operands report "lhs of instanceof does not exist" / "rhs of instanceof does not
// exist"; a constructor value with no object answers false without a report.
bool Value_InstanceOf(const RValue* value, const RValue* constructor);

// The built-ins (built-in calling convention).
void F_NewRILObject(RValue* result, KXObjectBase* self, KXObjectBase* other, int32_t argc, RValue* args);
void F_NewRILArray(RValue* result, KXObjectBase* self, KXObjectBase* other, int32_t argc, RValue* args);
void F_This(RValue* result, KXObjectBase* self, KXObjectBase* other, int32_t argc, RValue* args);
void F_Other(RValue* result, KXObjectBase* self, KXObjectBase* other, int32_t argc, RValue* args);
void F_Global(RValue* result, KXObjectBase* self, KXObjectBase* other, int32_t argc, RValue* args);
void F_InterpreterFrameOnly(RValue* result, KXObjectBase* self, KXObjectBase* other, int32_t argc,
                            RValue* args);
void F_Throw(RValue* result, KXObjectBase* self, KXObjectBase* other, int32_t argc, RValue* args);
void F_Print(RValue* result, KXObjectBase* self, KXObjectBase* other, int32_t argc, RValue* args);
void F_Fail(RValue* result, KXObjectBase* self, KXObjectBase* other, int32_t argc, RValue* args);
void F_TypeOf(RValue* result, KXObjectBase* self, KXObjectBase* other, int32_t argc, RValue* args);
void F_New(RValue* result, KXObjectBase* self, KXObjectBase* other, int32_t argc, RValue* args);
// Releases the caller's own argument value and leaves it undefined: the caller passes
// its own slot (never a borrowed copy).
void F_Delete(RValue* result, KXObjectBase* self, KXObjectBase* other, int32_t argc, RValue* args);
void F_InstanceOf(RValue* result, KXObjectBase* self, KXObjectBase* other, int32_t argc, RValue* args);
void F_Null(RValue* result, KXObjectBase* self, KXObjectBase* other, int32_t argc, RValue* args);
void F_NullObject(RValue* result, KXObjectBase* self, KXObjectBase* other, int32_t argc, RValue* args);
void F_GetInstance(RValue* result, KXObjectBase* self, KXObjectBase* other, int32_t argc, RValue* args);
void F_NewObject(RValue* result, KXObjectBase* self, KXObjectBase* other, int32_t argc, RValue* args);
void F_NewProperty(RValue* result, KXObjectBase* self, KXObjectBase* other, int32_t argc, RValue* args);
