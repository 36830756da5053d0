// Calling method values. First form: native functions (script functions and
// built-ins) of method objects; bytecode and extension calls come with the
// interpreter and the extension layer.
#pragma once

#include <cstdint>

#include "Code/RValue.h"

class KXObjectBase;

// Calls a method value with the caller's self as other: a bound method runs with
// self = its bound object, an unbound one with the caller's self. 1 when the value
// is not a method object, else 0.
int32_t Method_CallValueAsSelf(KXObjectBase* self, RValue* result, const RValue* method, int32_t argc,
                               RValue* args);
