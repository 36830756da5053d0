// The argument getters. Every error goes through Arg_Report, which puts the current
// built-in's name and the argument number in front of the getter's own text; the
// number getters share one body per family and re-read a converted digit string
// through that same body.
#include "Code/Arguments.h"

#include <cctype>
#include <cstring>

#include "Code/Array.h"
#include "Code/Conversions.h"
#include "Code/Exception.h"
#include "Code/Function.h"
#include "Code/Method.h"
#include "Code/Primitive.h"
#include "Code/ValueText.h"
#include "Object/Instance.h"

namespace {

// Reports format, whose first two conversions are the built-in's name and the
// argument number, followed by the text's own arguments.
template <typename... Rest> void Arg_Report(const char* format, int32_t argNumber, Rest... rest) {
  Error_Report(format, Function_GetName(g_CurrentBuiltin), argNumber, rest...);
}

void Arg_ReportIncorrectType(int32_t i, const char* actual, const char* expected) {
  Arg_Report("%s argument %d incorrect type (%s) expecting a %s", i + 1, actual, expected);
}

CInstance* InstanceOf(const RValue* v) {
  return (v->kind & KIND_MASK) == VALUE_OBJECT ? Object_AsInstance(v->obj) : nullptr;
}

// A string that starts with a digit (or, with allowMinus, "-" and a digit) becomes
// a script number in out; false for any other value.
bool NumberFromDigitString(const RValue* v, bool allowMinus, bool wantInt64, RValue* out) {
  const char* text = Value_CStringOrNull(v);
  if (!text) return false;
  auto digit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
  if (!digit(text[0]) && !(allowMinus && text[0] == '-' && digit(text[1]))) return false;
  Value_ToNumber(out, v, wantInt64);
  return true;
}

double NumberOf(const RValue* v, int32_t i, bool floatForm) {
  switch (v->kind & KIND_MASK) {
  case VALUE_REAL:
  case VALUE_BOOL:
    return v->real;
  case VALUE_INT32:
  case VALUE_REF:
    return double(v->v32);
  case VALUE_INT64:
    return double(v->v64);
  case VALUE_STRING: {
    RValue number;
    if (NumberFromDigitString(v, floatForm, false, &number)) return NumberOf(&number, i, floatForm);
    break;
  }
  case VALUE_OBJECT:
    if (CInstance* instance = InstanceOf(v); instance && floatForm) return double(instance->m_id);
    break;
  default:
    break;
  }
  Arg_ReportIncorrectType(i, Value_KindName(v), floatForm ? "Number (KXGF)" : "Number (KXGR)");
  return 0;
}

enum class IntForm { Int32, Uint32, Int64 };

// The integer of an argument as 64 bits; the 32-bit forms keep the low half.
int64_t IntegerOf(const RValue* v, int32_t i, IntForm form) {
  switch (v->kind & KIND_MASK) {
  case VALUE_REAL:
  case VALUE_BOOL:
    if (form == IntForm::Uint32 && v->real < 0) return Real_TruncateInt32(v->real);
    return Real_TruncateInt64(v->real);
  case VALUE_INT32:
  case VALUE_REF:
    return v->v32;
  case VALUE_INT64:
    return v->v64;
  case VALUE_STRING: {
    RValue number;
    if (NumberFromDigitString(v, false, form == IntForm::Int64, &number)) return IntegerOf(&number, i, form);
    break;
  }
  case VALUE_OBJECT:
    if (CInstance* instance = InstanceOf(v)) return instance->m_id;
    break;
  default:
    break;
  }
  static const char* const kExpected[] = {"Number (KXGI32)", "Number (KXGU32)", "Number"};
  Arg_ReportIncorrectType(i, Value_KindName(v), kExpected[int(form)]);
  return 0;
}

// The printable text of v copied into nursery memory.
const char* TextInNursery(const RValue* v) {
  struct Buffer {
    size_t capacity = 16;
    char* start = static_cast<char*>(Runtime_Alloc(16));
    char* cursor = start;
    ~Buffer() { Runtime_Free(start); }
  } buffer;
  *buffer.cursor = '\0';
  Value_AppendText(&buffer.cursor, &buffer.start, &buffer.capacity, v);
  size_t n = size_t(buffer.cursor - buffer.start);
  char* copy = static_cast<char*>(Nursery_Alloc(n + 1));
  if (!copy) return Text_Empty();
  std::memcpy(copy, buffer.start, n + 1);
  return copy;
}

// Arg_GetRefOfType with a success flag, so that a reported type error is not
// followed by a second, range error about the -1 it yields.
bool RefOfType(const RValue* args, int32_t i, int32_t type, bool quiet, int64_t* payload) {
  const RValue* v = &args[i];
  const char* actual;
  switch (v->kind & KIND_MASK) {
  case VALUE_REF:
    if (Value_RefType(v) == type) {
      *payload = v->v64;
      return true;
    }
    actual = RefType_Name(Value_RefType(v));
    break;
  case VALUE_UNDEFINED:
  case VALUE_OBJECT:
    actual = Value_KindName(v);
    break;
  default:
    *payload = Arg_GetInt32(args, i);
    return true;
  }
  if (!quiet) Arg_ReportIncorrectType(i, actual, RefType_Name(type));
  *payload = -1;
  return false;
}

} // namespace

bool Arg_GetBool(const RValue* args, int32_t i) {
  const RValue* v = &args[i];
  switch (v->kind & KIND_MASK) {
  case VALUE_REAL:
    return v->real > 0.5;
  case VALUE_BOOL:
    return v->real != 0.0; // NaN counts as true
  case VALUE_PTR:
  case VALUE_OBJECT:
    return v->ptr != nullptr;
  case VALUE_INT32:
  case VALUE_REF:
    return v->v32 > 0;
  case VALUE_INT64:
    return v->v64 > 0;
  case VALUE_UNDEFINED:
    return false;
  default:
    Arg_ReportIncorrectType(i, Value_KindName(v), "Boolean (KXGB)");
    return false;
  }
}

double Arg_GetReal(const RValue* args, int32_t i) { return NumberOf(&args[i], i, false); }
float Arg_GetFloat(const RValue* args, int32_t i) { return float(NumberOf(&args[i], i, true)); }
int32_t Arg_GetInt32(const RValue* args, int32_t i) {
  return int32_t(uint32_t(uint64_t(IntegerOf(&args[i], i, IntForm::Int32))));
}
uint32_t Arg_GetUint32(const RValue* args, int32_t i) {
  return uint32_t(uint64_t(IntegerOf(&args[i], i, IntForm::Uint32)));
}
int64_t Arg_GetInt64(const RValue* args, int32_t i) { return IntegerOf(&args[i], i, IntForm::Int64); }

void* Arg_GetPtr(const RValue* args, int32_t i) {
  const RValue* v = &args[i];
  if ((v->kind & KIND_MASK) == VALUE_PTR) return v->ptr;
  Arg_ReportIncorrectType(i, Value_KindName(v), "Pointer");
  return nullptr;
}

int64_t Arg_GetPtrOrNumber(const RValue* args, int32_t i, bool acceptRef) {
  const RValue* v = &args[i];
  switch (v->kind & KIND_MASK) {
  case VALUE_REAL:
    return Real_TruncateInt64(v->real);
  case VALUE_PTR:
  case VALUE_INT64:
    return v->v64;
  case VALUE_REF:
    if (!acceptRef) break;
    return v->v32;
  case VALUE_INT32:
    return v->v32;
  default:
    break;
  }
  Arg_ReportIncorrectType(i, Value_KindName(v), "Number or Pointer");
  return -1;
}

const char* Arg_GetString(const RValue* args, int32_t i) {
  const RValue* v = &args[i];
  switch (v->kind & KIND_MASK) {
  case VALUE_STRING:
    return v->str && v->str->text ? v->str->text : Text_Empty();
  case VALUE_REAL:
  case VALUE_ARRAY:
  case VALUE_PTR:
  case VALUE_UNDEFINED:
  case VALUE_OBJECT:
  case VALUE_INT32:
  case VALUE_INT64:
  case VALUE_BOOL:
  case VALUE_REF:
    return TextInNursery(v);
  default:
    Arg_ReportIncorrectType(i, Value_KindName(v), "String (KXGS)");
    return Text_Empty();
  }
}

KXObjectBase* Arg_GetStruct(const RValue* args, int32_t i) {
  const RValue* v = &args[i];
  if (v->kind == VALUE_OBJECT && v->obj) {
    if (!Object_AsInstance(v->obj)) return v->obj;
    Arg_Report("%s argument %d cannot be an instance", i + 1);
    return nullptr;
  }
  Arg_Report("%s argument %d incorrect type (%s) needs to be a struct", i + 1, Value_KindName(v));
  return nullptr;
}

ValueArray* Arg_GetArray(const RValue* args, int32_t i, bool mustBeMutable) {
  const RValue* v = &args[i];
  if ((v->kind & KIND_MASK) != VALUE_ARRAY || !v->arr) {
    Arg_Report("%s :: argument %d is not an array", i);
    return nullptr;
  }
  if (mustBeMutable && (v->arr->flags & ARRAY_FLAG_IMMUTABLE)) {
    Arg_Report("%s :: argument %d cannot be an immutable array", i);
    return nullptr;
  }
  return v->arr;
}

RValue* Arg_GetCallable(RValue* args, int32_t i, KXObjectBase* self, KXObjectBase* other) {
  RValue* v = &args[i];
  if (!Value_IsCallable(v)) {
    Arg_Report("%s :: argument %d is neither a method or a function", i);
    return nullptr;
  }
  if ((v->kind & KIND_MASK) == VALUE_OBJECT) return v;
  // A function index: the `method` built-in turns it into a method value, handed
  // back in nursery memory for the rest of the frame.
  RValue methodArgs[2];
  Value_InitUndefined(&methodArgs[0]);
  Value_InitReal(&methodArgs[1], double(Value_GetInt32(v)));
  RValue* block = static_cast<RValue*>(Nursery_Alloc(sizeof(RValue)));
  Value_InitUndefined(block);
  F_Method(block, self, other, 2, methodArgs);
  return block;
}

int64_t Arg_GetRefOfType(const RValue* args, int32_t i, int32_t type, bool quiet) {
  int64_t payload;
  RefOfType(args, i, type, quiet, &payload);
  return payload;
}

int32_t Arg_GetRefIndex(const RValue* args, int32_t i, int32_t type, int32_t max, const void* const* table,
                        bool noCheck, bool quiet) {
  int64_t payload;
  bool typed = RefOfType(args, i, type, quiet, &payload);
  int32_t index = int32_t(uint32_t(uint64_t(payload)));
  if (typed && !noCheck && !quiet && (index < 0 || index >= max || (table && !table[index])))
    Arg_Report("%s argument %d invalid reference to (%s) - requested %d max is %d", i + 1, RefType_Name(type),
               index, max);
  return index;
}

int32_t Arg_GetRefChecked(const RValue* args, int32_t i, int32_t type, RefValidator isValid, bool noCheck,
                          bool quiet) {
  int64_t payload;
  bool typed = RefOfType(args, i, type, quiet, &payload);
  int32_t index = int32_t(uint32_t(uint64_t(payload)));
  if (typed && !noCheck && !quiet && isValid && !isValid(index))
    Arg_Report("%s argument %d invalid reference to (%s) - requested %d", i + 1, RefType_Name(type), index);
  return index;
}
