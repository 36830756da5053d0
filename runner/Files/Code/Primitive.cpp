// The primitive conversions. The NaN that unreadable text gives has the bit pattern
// 0x7FFFFFFFFFFFFFFF; an object asked for its number without a working valueOf gives
// the quiet NaN 0x7FF8000000000000. Both read as NaN.
#include "Code/Primitive.h"

#include <cassert>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <utility>

#include "Code/Conversions.h"
#include "Code/Exception.h"
#include "Code/Method.h"
#include "Code/NumberText.h"
#include "Object/Instance.h"
#include "Object/ObjectBase.h"
#include "Object/Struct.h"
#include "Variable/VariableAccess.h"
#include "Variable/VariableRegistry.h"

namespace {

constexpr int64_t kToNumberNaNBits = 0x7FFFFFFFFFFFFFFF;
constexpr int64_t kDefaultValueNaNBits = 0x7FF8000000000000;

// One code point of UTF-8 text; a malformed sequence yields its first byte alone.
uint32_t DecodeUtf8(const unsigned char* p, int* length) {
  uint32_t c = p[0];
  auto cont = [p](int i) { return (p[i] & 0xC0) == 0x80; };
  if (c >= 0xC0 && c < 0xE0 && cont(1)) {
    *length = 2;
    return ((c & 0x1F) << 6) | (p[1] & 0x3F);
  }
  if (c >= 0xE0 && c < 0xF0 && cont(1) && cont(2)) {
    *length = 3;
    return ((c & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F);
  }
  if (c >= 0xF0 && c < 0xF8 && cont(1) && cont(2) && cont(3)) {
    *length = 4;
    return ((c & 0x07) << 18) | ((p[1] & 0x3F) << 12) | ((p[2] & 0x3F) << 6) | (p[3] & 0x3F);
  }
  *length = 1;
  return c;
}

const char* SkipWhiteSpace(const char* text) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  while (*p) {
    int length;
    if (!Text_IsWhiteSpace(DecodeUtf8(p, &length))) break;
    p += length;
  }
  return reinterpret_cast<const char*>(p);
}

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}

struct NumberBits {
  uint32_t kind;
  int64_t bits;
};

NumberBits RealBits(double d) {
  NumberBits n{VALUE_REAL, 0};
  std::memcpy(&n.bits, &d, sizeof d);
  return n;
}

NumberBits TextToNumber(const char* text, bool wantInt64) {
  const NumberBits nan{VALUE_REAL, kToNumberNaNBits};
  const char* p = SkipWhiteSpace(text);
  if (!*p) return RealBits(0.0);
  NumberBits result;
  const char* end = p;
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
    const char* q = p + 2;
    if (!Text_IsRadixDigit(static_cast<unsigned char>(*q), 16)) return nan;
    uint64_t accumulator = 0;
    for (; Text_IsRadixDigit(static_cast<unsigned char>(*q), 16); ++q)
      accumulator = accumulator * 16 + uint64_t(HexDigitValue(*q));
    int64_t value = int64_t(accumulator);
    if (wantInt64 || value > INT32_MAX || value < INT32_MIN)
      result = NumberBits{VALUE_INT64, value};
    else
      result = RealBits(double(value));
    end = q;
  } else if (std::strncmp(p, "Infinity", 8) == 0) {
    result = RealBits(std::numeric_limits<double>::infinity());
    end = p + 8;
  } else if ((p[0] == '+' || p[0] == '-') && std::strncmp(p + 1, "Infinity", 8) == 0) {
    double inf = std::numeric_limits<double>::infinity();
    result = RealBits(p[0] == '-' ? -inf : inf);
    end = p + 9;
  } else if (p[0] == '+' || p[0] == '-' || p[0] == '.' || (p[0] >= '0' && p[0] <= '9')) {
    char* stop;
    result = RealBits(Text_StrtodC(p, &stop));
    end = stop;
  } else {
    return nan; // nothing read, and something is left
  }
  return *SkipWhiteSpace(end) ? nan : result;
}

bool IsPrimitiveKind(uint32_t kind) {
  switch (kind & KIND_MASK) {
  case VALUE_REAL:
  case VALUE_STRING:
  case VALUE_UNDEFINED:
  case VALUE_INT32:
  case VALUE_INT64:
  case VALUE_NULL:
  case VALUE_BOOL:
  case VALUE_REF:
    return true;
  default:
    return false;
  }
}

// What asking an object's method for a primitive came to.
enum class MethodOutcome { Primitive, NoPrimitive, Failed };

// Looks the method up on the object (own, then along the prototype chain; a property
// gives its getter's value) and calls it with no arguments. Primitive when it
// returned one, which is then copied into result; result is untouched otherwise.
// Failed when the call failed with its error unwinding to an interpreter handler; a
// native failure propagates as its exception instead.
MethodOutcome CallForPrimitive(KXObjectBase* object, const char* name, RValue* result) {
  int32_t id = Variable_Find(name);
  if (id < 0) return MethodOutcome::NoPrimitive;
  RValue method;
  if (!Object_GetVariable(object, id, ARRAY_INDEX_WHOLE, &method, false, false))
    return MethodOutcome::NoPrimitive;
  if (!JS_IsCallable(&method)) return MethodOutcome::NoPrimitive;
  // A method that returns nothing returns undefined, like a script function.
  RValue returned;
  Value_InitUndefined(&returned);
  if (Method_CallValueAsSelf(object, &returned, &method, 0, nullptr) == PRIMITIVE_CALL_FAILED)
    return MethodOutcome::Failed;
  if (!IsPrimitiveKind(returned.kind)) return MethodOutcome::NoPrimitive;
  Value_Copy(result, &returned);
  return MethodOutcome::Primitive;
}

// Tries the methods in order: done at the first primitive, 2 at the first failure,
// else 1.
int32_t CallInOrder(KXObjectBase* object, std::initializer_list<const char*> names, RValue* result) {
  for (const char* name : names) {
    MethodOutcome outcome = CallForPrimitive(object, name, result);
    if (outcome == MethodOutcome::Primitive) return PRIMITIVE_DONE;
    if (outcome == MethodOutcome::Failed) return PRIMITIVE_CALL_FAILED;
  }
  return PRIMITIVE_NO_PRIMITIVE;
}

bool PrefersText(const KXObjectBase* object, int32_t hint) {
  if (hint == PRIMITIVE_HINT_TEXT) return true;
  if (hint == VALUE_REAL || hint == VALUE_INT32 || hint == VALUE_INT64) return false;
  return object->m_className && std::strcmp(object->m_className, "Date") == 0;
}

// The text of a finite or non-finite number; "0" for both zeros.
void NumberText(RValue* out, double d) {
  if (std::isnan(d)) {
    Value_SetString(out, "NaN");
  } else if (std::isinf(d)) {
    Value_SetString(out, d < 0 ? "-Infinity" : "Infinity");
  } else if (d == 0.0) {
    Value_SetString(out, "0");
  } else {
    char buffer[256];
    char* end = Number_ToShortestText(buffer, d, 0, sizeof buffer);
    assert(end); // a double's shortest text is far below 256 bytes
    (void)end;
    Value_SetString(out, buffer);
  }
}

} // namespace

int32_t F_JS_ToPrimitive(RValue* result, const RValue* value, int32_t hint) {
  uint32_t kind = value->kind & KIND_MASK;
  if (IsPrimitiveKind(kind)) {
    if (result != value) Value_Copy(result, value);
    return PRIMITIVE_DONE;
  }
  if (kind == VALUE_OBJECT) return JS_DefaultValue(value->obj, result, hint);
  Error_Report("unhandled type for F_JS_ToPrimitive (%d)", int(kind));
  return PRIMITIVE_NO_PRIMITIVE;
}

int32_t JS_DefaultValue(KXObjectBase* object, RValue* result, int32_t hint) {
  // A null object answers like one without methods.
  if (object ? PrefersText(object, hint) : hint == PRIMITIVE_HINT_TEXT)
    return object ? CallInOrder(object, {"toString", "valueOf"}, result) : PRIMITIVE_NO_PRIMITIVE;
  int32_t status = object ? CallInOrder(object, {"valueOf"}, result) : PRIMITIVE_NO_PRIMITIVE;
  if (status == PRIMITIVE_CALL_FAILED) return status;
  if (status == PRIMITIVE_NO_PRIMITIVE) {
    Value_Release(result);
    result->kind = VALUE_REAL;
    result->v64 = kDefaultValueNaNBits;
  }
  return PRIMITIVE_DONE;
}

bool Text_IsRadixDigit(int32_t character, int32_t radix) {
  int32_t digit;
  if (character >= '0' && character <= '9')
    digit = character - '0';
  else if (character >= 'a' && character <= 'z')
    digit = character - 'a' + 10;
  else if (character >= 'A' && character <= 'Z')
    digit = character - 'A' + 10;
  else
    return false;
  return digit < radix;
}

bool Text_IsWhiteSpace(uint32_t c) {
  if (c == 32 || (c >= 9 && c <= 13) || c == 160 || c == 8232) return true;
  if (c < 160) return false;
  // Unicode general categories Zs, Zl and Zp above U+00A0.
  return c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

int32_t Value_ToNumber(RValue* result, const RValue* value, bool wantInt64) {
  NumberBits n;
  switch (value->kind & KIND_MASK) {
  case VALUE_REAL:
  case VALUE_BOOL:
    n = RealBits(value->real);
    break;
  case VALUE_INT32:
  case VALUE_REF:
    n = RealBits(double(value->v32));
    break;
  case VALUE_INT64:
    n = RealBits(double(value->v64));
    break;
  case VALUE_NULL:
  case VALUE_UNDEFINED:
    n = RealBits(0.0);
    break;
  case VALUE_OBJECT: {
    if (CInstance* instance = Object_AsInstance(value->obj)) {
      n = RealBits(double(instance->m_id));
      break;
    }
    RValue primitive;
    int32_t status = F_JS_ToPrimitive(&primitive, value, PRIMITIVE_HINT_NUMBER);
    if (status != PRIMITIVE_DONE) return status;
    return Value_ToNumber(result, &primitive, wantInt64);
  }
  case VALUE_STRING:
    n = TextToNumber(Value_CStringOrEmpty(value), wantInt64);
    break;
  default:
    return PRIMITIVE_DONE;
  }
  Value_Release(result);
  result->kind = n.kind;
  result->v64 = n.bits;
  return PRIMITIVE_DONE;
}

int32_t JS_ToString(RValue* result, const RValue* value) {
  // Built aside and moved in last, so result may be value itself.
  RValue text;
  int32_t status = PRIMITIVE_DONE;
  switch (value->kind & KIND_MASK) {
  case VALUE_REAL:
    NumberText(&text, value->real);
    break;
  case VALUE_INT32:
  case VALUE_REF:
    NumberText(&text, double(value->v32));
    break;
  case VALUE_INT64:
    NumberText(&text, double(value->v64));
    break;
  case VALUE_STRING:
    Value_Copy(&text, value);
    text.flags = 0;
    break;
  case VALUE_UNDEFINED:
    Value_SetString(&text, "undefined");
    break;
  case VALUE_NULL:
    Value_SetString(&text, "null");
    break;
  case VALUE_BOOL:
    Value_SetString(&text, value->real != 0.0 ? "true" : "false");
    break;
  case VALUE_OBJECT: {
    RValue primitive;
    status = F_JS_ToPrimitive(&primitive, value, PRIMITIVE_HINT_TEXT);
    if (status == PRIMITIVE_DONE) status = JS_ToString(&text, &primitive);
    break;
  }
  default:
    Value_SetString(&text, "[[unknown]]");
    break;
  }
  *result = std::move(text);
  return status;
}
