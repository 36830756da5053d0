// Operator helpers. The type rules live in the in-place operators, which switch on
// the left kind first; += and -= share one body, as do /= and %=. Integer arithmetic
// wraps (it is done on unsigned types), and the quotient and remainder of the
// smallest integer by -1 are that integer and 0. Operands are read before the left
// value is touched, so a conversion that throws leaves it intact.
#include "Code/Operators.h"

#include <cassert>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "Code/Conversions.h"
#include "Code/Exception.h"
#include "Code/ValueText.h"
#include "Platform/MemoryManager.h"
#include "Support/ValueCompare.h"

namespace {

uint32_t KindOf(const RValue* v) { return v->kind & KIND_MASK; }

void SetInt32(RValue* v, int32_t i) {
  v->v64 = 0;
  v->v32 = i;
  v->kind = VALUE_INT32;
}

RValue Int32Value(int32_t i) {
  RValue v;
  SetInt32(&v, i);
  return v;
}

// A bool left operand takes part as the real with the same payload.
void BoolToReal(RValue* v) {
  if (KindOf(v) == VALUE_BOOL) v->kind = VALUE_REAL | (v->kind & ~KIND_MASK);
}

// real(R): the payload of a real, else the general conversion.
double RealOf(const RValue* v) { return Value_AsReal(v); }

int32_t WrapAdd32(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }
int64_t WrapAdd64(int64_t a, int64_t b) { return int64_t(uint64_t(a) + uint64_t(b)); }
int32_t WrapSub32(int32_t a, int32_t b) { return int32_t(uint32_t(a) - uint32_t(b)); }
int64_t WrapSub64(int64_t a, int64_t b) { return int64_t(uint64_t(a) - uint64_t(b)); }
int32_t WrapMul32(int32_t a, int32_t b) { return int32_t(uint32_t(a) * uint32_t(b)); }
int64_t WrapMul64(int64_t a, int64_t b) { return int64_t(uint64_t(a) * uint64_t(b)); }

// Division and remainder with the one overflowing case defined; b is never 0 here.
template <typename T> T Quotient(T a, T b) { return b == -1 ? T(0 - std::make_unsigned_t<T>(a)) : a / b; }
template <typename T> T Remainder(T a, T b) { return b == -1 ? T(0) : a % b; }

// ---------------------------------------------------------------------------
// String results

const char* RecordText(const SharedString* record) { return record && record->text ? record->text : ""; }
uint64_t RecordLength(const SharedString* record) {
  return record && record->text ? uint64_t(record->Length()) : 0;
}

// A text block of length + 1 bytes for a new string record, or null after the
// failure was reported (a string longer than a record can describe counts as one).
char* AllocText(uint64_t length) {
  if (length > 0x7FFFFFFFu) {
    MemoryManager::ReportExhaustion(length + 1);
    return nullptr;
  }
  return static_cast<char*>(Runtime_Alloc(length + 1));
}

// left text followed by right text; the left record is released after both texts
// were read, so s += s works.
void Concatenate(RValue* l, const RValue* r) {
  SharedString* left = l->str;
  uint64_t leftLength = RecordLength(left);
  uint64_t rightLength = RecordLength(r->str);
  char* text = AllocText(leftLength + rightLength);
  if (!text) return;
  std::memcpy(text, RecordText(left), leftLength);
  std::memcpy(text + leftLength, RecordText(r->str), rightLength);
  text[leftLength + rightLength] = '\0';
  l->str = new SharedString{text, 1, int32_t(leftLength + rightLength)};
  String_Release(left);
}

// number *= string: the string's text Value_GetInt32 (number) times.
void Repeat(RValue* l, const RValue* r) {
  int32_t count = Value_GetInt32(l);
  uint64_t length = RecordLength(r->str);
  uint64_t total = count > 0 ? length * uint64_t(count) : 0;
  char* text = AllocText(total);
  if (!text) return;
  const char* piece = RecordText(r->str);
  for (uint64_t at = 0; at < total; at += length)
    std::memcpy(text + at, piece, length);
  text[total] = '\0';
  Value_SetString(l, text);
  Runtime_Free(text);
}

// ---------------------------------------------------------------------------
// += and -=

struct AddOp {
  static constexpr const char* kText = "+=";
  static int32_t Int32(int32_t a, int32_t b) { return WrapAdd32(a, b); }
  static int64_t Int64(int64_t a, int64_t b) { return WrapAdd64(a, b); }
  static double Real(double a, double b) { return a + b; }
  static void String(RValue* l, const RValue* r) {
    if (KindOf(r) == VALUE_STRING)
      Concatenate(l, r);
    else
      Error_Report("unable to add a number to string");
  }
};

struct SubOp {
  static constexpr const char* kText = "-=";
  static int32_t Int32(int32_t a, int32_t b) { return WrapSub32(a, b); }
  static int64_t Int64(int64_t a, int64_t b) { return WrapSub64(a, b); }
  static double Real(double a, double b) { return a - b; }
  static void String(RValue* l, const RValue* r) {
    double x = Value_GetReal(l);
    double y = RealOf(r);
    Value_AssignReal(l, x - y);
  }
};

template <typename Op> RValue* AdditiveAssign(RValue* l, const RValue* r) {
  BoolToReal(l);
  uint32_t rk = KindOf(r);
  switch (KindOf(l)) {
  case VALUE_STRING:
    Op::String(l, r);
    return l;
  case VALUE_INT32:
    if (rk == VALUE_REAL)
      Value_InitReal(l, Op::Real(double(l->v32), r->real));
    else if (rk == VALUE_INT64)
      Value_InitInt64(l, Op::Int64(l->v32, r->v64));
    else
      SetInt32(l, Op::Int32(l->v32, Value_GetInt32(r)));
    return l;
  case VALUE_INT64:
    if (rk == VALUE_REAL)
      Value_InitReal(l, Op::Real(double(l->v64), r->real));
    else
      l->v64 = Op::Int64(l->v64, Value_GetInt64(r));
    return l;
  case VALUE_REAL:
    l->real = Op::Real(l->real, RealOf(r));
    return l;
  default:
    Error_InvalidOperands(Op::kText, l, r);
    return l;
  }
}

// ---------------------------------------------------------------------------
// /= and %=

struct DivOp {
  static constexpr const char* kText = "/=";
  static constexpr const char* kZeroText = "divide by zero";
  template <typename T> static T Integer(T a, T b) { return Quotient(a, b); }
  // A real division by zero follows floating-point rules.
  static bool RealDivisorOk(double) { return true; }
  static double Real(double a, double b) { return a / b; }
};

struct ModOp {
  static constexpr const char* kText = "%=";
  static constexpr const char* kZeroText = "unable to mod by 0";
  template <typename T> static T Integer(T a, T b) { return Remainder(a, b); }
  static bool RealDivisorOk(double r) { return r != 0.0 && !std::isnan(r); }
  static double Real(double a, double b) { return std::fmod(a, b); }
};

template <typename Op> void RealDivide(RValue* l, double x, const RValue* r) {
  double y = RealOf(r);
  if (!Op::RealDivisorOk(y)) {
    Error_Report("%s", Op::kZeroText);
    return;
  }
  Value_AssignReal(l, Op::Real(x, y));
}

// False (after the report) when the integer divisor is 0.
template <typename Op> bool IntegerDivisorOk(int64_t divisor) {
  if (divisor != 0) return true;
  Error_Report("%s", Op::kZeroText);
  return false;
}

template <typename Op> RValue* DivisionAssign(RValue* l, const RValue* r) {
  BoolToReal(l);
  uint32_t rk = KindOf(r);
  uint32_t lk = KindOf(l);
  if (lk == VALUE_STRING) {
    RealDivide<Op>(l, Value_GetReal(l), r);
    return l;
  }
  if (rk == VALUE_PTR || (lk != VALUE_INT32 && lk != VALUE_INT64 && lk != VALUE_REAL)) {
    Error_InvalidOperands(Op::kText, l, r);
    return l;
  }
  if (lk == VALUE_INT32 && rk == VALUE_INT32) {
    if (IntegerDivisorOk<Op>(r->v32)) SetInt32(l, Op::Integer(l->v32, r->v32));
  } else if (lk != VALUE_REAL && (rk == VALUE_INT32 || rk == VALUE_INT64)) {
    int64_t x = lk == VALUE_INT32 ? int64_t(l->v32) : l->v64;
    int64_t y = rk == VALUE_INT32 ? int64_t(r->v32) : r->v64;
    if (IntegerDivisorOk<Op>(y)) Value_InitInt64(l, Op::Integer(x, y));
  } else {
    double x = lk == VALUE_INT32 ? double(l->v32) : lk == VALUE_INT64 ? double(l->v64) : l->real;
    RealDivide<Op>(l, x, r);
  }
  return l;
}

// ---------------------------------------------------------------------------
// ++ and --

RValue* Step(RValue* v, int32_t delta, const char* opText) {
  BoolToReal(v);
  switch (KindOf(v)) {
  case VALUE_REAL:
    v->real += delta;
    break;
  case VALUE_INT32:
    v->v32 = WrapAdd32(v->v32, delta);
    break;
  case VALUE_INT64:
    v->v64 = WrapAdd64(v->v64, delta);
    break;
  case VALUE_STRING: {
    double x = Value_GetReal(v);
    Value_AssignReal(v, x + delta);
    break;
  }
  default:
    Error_InvalidOperands(opText, v, v);
    break;
  }
  return v;
}

// += with a native number (int32_t or double).
template <typename N> RValue* AddNative(RValue* l, N n) {
  switch (KindOf(l)) {
  case VALUE_STRING:
    Error_Report("unable to add a number to string");
    break;
  case VALUE_INT32:
    if constexpr (std::is_same_v<N, int32_t>)
      SetInt32(l, WrapAdd32(l->v32, n));
    else
      Value_InitReal(l, double(l->v32) + n);
    break;
  case VALUE_INT64:
    if constexpr (std::is_same_v<N, int32_t>)
      l->v64 = WrapAdd64(l->v64, n);
    else
      Value_InitReal(l, double(l->v64) + n);
    break;
  case VALUE_REAL:
  case VALUE_BOOL:
    Value_InitReal(l, l->real + n);
    break;
  default: {
    RValue right{double(n)};
    Error_InvalidOperands("+=", l, &right);
    break;
  }
  }
  return l;
}

// ---------------------------------------------------------------------------
// Binary forms

using InPlaceStep = RValue* (*)(RValue*, const RValue*);

// Runs step, which fills out; when it throws, out is released and left unset before
// the exception goes on, so the caller's storage never holds a half-made value.
template <typename Step> RValue* ReleaseOnThrow(RValue* out, Step step) {
  try {
    step();
  } catch (...) {
    Value_Release(out);
    Value_InitUnset(out);
    throw;
  }
  return out;
}

RValue* Binary(RValue* out, const RValue* a, const RValue* b, InPlaceStep step) {
  assert(out != a && out != b);
  Value_InitCopy(out, a);
  return ReleaseOnThrow(out, [&] { step(out, b); });
}

// The native number as the right operand: an int32 value, or a real value.
RValue* WithInt(RValue* out, const RValue* a, int32_t n, InPlaceStep step) {
  RValue b = Int32Value(n);
  return Binary(out, a, &b, step);
}
RValue* WithReal(RValue* out, const RValue* a, double x, InPlaceStep step) {
  RValue b(x);
  return Binary(out, a, &b, step);
}
// The native number as the left operand, always as a real value.
RValue* FromReal(RValue* out, double x, const RValue* b, InPlaceStep step) {
  RValue a(x);
  return Binary(out, &a, b, step);
}

// ---------------------------------------------------------------------------
// Comparisons: which results pass each test, and whether errors are reported.

struct CompareTest {
  bool reportErrors;
  bool less, equal, greater, unordered;
};

constexpr CompareTest kEqual{false, false, true, false, false};
constexpr CompareTest kNotEqual{false, true, false, true, true};
constexpr CompareTest kLess{true, true, false, false, false};
constexpr CompareTest kLessEqual{true, true, true, false, false};
constexpr CompareTest kGreater{true, false, false, true, false};
constexpr CompareTest kGreaterEqual{true, false, true, true, false};

bool Compare(const RValue* a, const RValue* b, const CompareTest& test) {
  int32_t result = Value_Compare(a, b, g_MathEpsilon, test.reportErrors);
  if (result == COMPARE_UNORDERED) return test.unordered;
  return result < 0 ? test.less : result > 0 ? test.greater : test.equal;
}

bool CompareNumber(const RValue* a, double x, const CompareTest& test) {
  RValue number(x);
  return Compare(a, &number, test);
}

bool NumberCompare(double x, const RValue* b, const CompareTest& test) {
  RValue number(x);
  return Compare(&number, b, test);
}

} // namespace

// ---------------------------------------------------------------------------

RValue* Value_Increment(RValue* v) { return Step(v, 1, "++"); }
RValue* Value_Decrement(RValue* v) { return Step(v, -1, "--"); }

RValue* Value_PostIncrement(RValue* out, RValue* v) {
  assert(out != v);
  Value_InitCopy(out, v);
  return ReleaseOnThrow(out, [&] { Value_Increment(v); });
}

RValue* Value_AddAssign(RValue* l, const RValue* r) { return AdditiveAssign<AddOp>(l, r); }
RValue* Value_SubAssign(RValue* l, const RValue* r) { return AdditiveAssign<SubOp>(l, r); }

RValue* Value_MulAssign(RValue* l, const RValue* r) {
  uint32_t rk = KindOf(r);
  uint32_t word = l->kind;
  if (rk == VALUE_STRING &&
      (word == VALUE_REAL || word == VALUE_INT32 || word == VALUE_INT64 || word == VALUE_BOOL)) {
    Repeat(l, r);
    return l;
  }
  BoolToReal(l);
  switch (KindOf(l)) {
  case VALUE_INT32:
    if (rk == VALUE_INT32)
      SetInt32(l, WrapMul32(l->v32, r->v32));
    else if (rk == VALUE_INT64)
      Value_InitInt64(l, WrapMul64(l->v32, r->v64));
    else
      Value_InitReal(l, double(l->v32) * RealOf(r));
    return l;
  case VALUE_INT64:
    if (rk == VALUE_INT32 || rk == VALUE_INT64)
      l->v64 = WrapMul64(l->v64, rk == VALUE_INT32 ? int64_t(r->v32) : r->v64);
    else
      Value_InitReal(l, double(l->v64) * RealOf(r));
    return l;
  case VALUE_REAL:
    l->real = RealOf(r) * l->real;
    return l;
  default:
    Error_InvalidOperands("*=", l, r);
    return l;
  }
}

RValue* Value_DivAssign(RValue* l, const RValue* r) { return DivisionAssign<DivOp>(l, r); }
RValue* Value_ModAssign(RValue* l, const RValue* r) { return DivisionAssign<ModOp>(l, r); }

RValue* Value_AddAssignInt(RValue* l, int32_t n) { return AddNative(l, n); }
RValue* Value_AddAssignReal(RValue* l, double x) { return AddNative(l, x); }

RValue* Value_OrAssignInt(RValue* l, int32_t n) {
  switch (KindOf(l)) {
  case VALUE_REAL:
  case VALUE_BOOL:
    Value_InitInt64(l, Real_TruncateInt64(l->real) | int64_t(n));
    break;
  case VALUE_INT32:
    l->v32 |= n;
    break;
  case VALUE_INT64:
    l->v64 |= int64_t(n);
    break;
  default: {
    RValue right{double(n)};
    Error_InvalidOperands("|=", l, &right);
    break;
  }
  }
  return l;
}

RValue* Value_IntDivConst(RValue* out, const RValue* v, int64_t n) {
  assert(n != 0 && out != v);
  switch (KindOf(v)) {
  case VALUE_INT32:
    SetInt32(out, int32_t(Quotient(int64_t(v->v32), n)));
    break;
  case VALUE_INT64:
    Value_InitInt64(out, Quotient(v->v64, n));
    break;
  default: {
    double x = Value_GetReal(v);
    Value_InitReal(out, double(Quotient(Real_TruncateInt64(x), n)));
    break;
  }
  }
  out->flags = 0;
  return out;
}

RValue* Value_Add(RValue* out, const RValue* a, const RValue* b) {
  return Binary(out, a, b, Value_AddAssign);
}
RValue* Value_Sub(RValue* out, const RValue* a, const RValue* b) {
  return Binary(out, a, b, Value_SubAssign);
}
RValue* Value_Mul(RValue* out, const RValue* a, const RValue* b) {
  return Binary(out, a, b, Value_MulAssign);
}
RValue* Value_Div(RValue* out, const RValue* a, const RValue* b) {
  return Binary(out, a, b, Value_DivAssign);
}

RValue* Value_AddInt(RValue* out, const RValue* a, int32_t n) { return WithInt(out, a, n, Value_AddAssign); }
RValue* Value_SubInt(RValue* out, const RValue* a, int32_t n) { return WithInt(out, a, n, Value_SubAssign); }
RValue* Value_MulInt(RValue* out, const RValue* a, int32_t n) { return WithInt(out, a, n, Value_MulAssign); }
RValue* Value_ModInt(RValue* out, const RValue* a, int32_t n) { return WithInt(out, a, n, Value_ModAssign); }

RValue* Value_AddReal(RValue* out, const RValue* a, double x) { return WithReal(out, a, x, Value_AddAssign); }
RValue* Value_MinusReal(RValue* out, const RValue* a, double x) {
  return WithReal(out, a, x, Value_SubAssign);
}
RValue* Value_MulReal(RValue* out, const RValue* a, double x) { return WithReal(out, a, x, Value_MulAssign); }
RValue* Value_DivReal(RValue* out, const RValue* a, double x) { return WithReal(out, a, x, Value_DivAssign); }
RValue* Value_AddFloat(RValue* out, const RValue* a, float x) { return WithReal(out, a, x, Value_AddAssign); }

RValue* Value_IntPlus(RValue* out, int32_t n, const RValue* b) {
  return FromReal(out, n, b, Value_AddAssign);
}
RValue* Value_RealMinus(RValue* out, int32_t n, const RValue* b) {
  return FromReal(out, n, b, Value_SubAssign);
}
RValue* Value_IntTimes(RValue* out, int32_t n, const RValue* b) {
  return FromReal(out, n, b, Value_MulAssign);
}
RValue* Value_RealTimes(RValue* out, double x, const RValue* b) {
  return FromReal(out, x, b, Value_MulAssign);
}
RValue* Value_RealDivide(RValue* out, double x, const RValue* b) {
  return FromReal(out, x, b, Value_DivAssign);
}

bool Value_Equal(const RValue* a, const RValue* b) { return Compare(a, b, kEqual); }
bool Value_EqualInt(const RValue* a, int32_t n) { return CompareNumber(a, double(n), kEqual); }
bool Value_EqualInt64(const RValue* a, int64_t n) { return CompareNumber(a, double(n), kEqual); }
bool Value_NotEqual(const RValue* a, const RValue* b) { return Compare(a, b, kNotEqual); }
bool Value_NotEqualInt(const RValue* a, int32_t n) { return CompareNumber(a, double(n), kNotEqual); }
bool Value_NotEqualInt64(const RValue* a, int64_t n) { return CompareNumber(a, double(n), kNotEqual); }
bool Value_LessThan(const RValue* a, const RValue* b) { return Compare(a, b, kLess); }
bool Value_LessThanInt(const RValue* a, int32_t n) { return CompareNumber(a, double(n), kLess); }
bool Value_LessThanReal(const RValue* a, double x) { return CompareNumber(a, x, kLess); }
bool Value_RealLessThan(double x, const RValue* b) { return NumberCompare(x, b, kLess); }
bool Value_LessEqual(const RValue* a, const RValue* b) { return Compare(a, b, kLessEqual); }
bool Value_LessEqualInt(const RValue* a, int32_t n) { return CompareNumber(a, double(n), kLessEqual); }
bool Value_GreaterThan(const RValue* a, const RValue* b) { return Compare(a, b, kGreater); }
bool Value_GreaterThanInt(const RValue* a, int32_t n) { return CompareNumber(a, double(n), kGreater); }
bool Value_GreaterThanReal(const RValue* a, double x) { return CompareNumber(a, x, kGreater); }
bool Value_RealGreaterThan(double x, const RValue* b) { return NumberCompare(x, b, kGreater); }
bool Value_GreaterEqual(const RValue* a, const RValue* b) { return Compare(a, b, kGreaterEqual); }
bool Value_GreaterEqualInt(const RValue* a, int32_t n) { return CompareNumber(a, double(n), kGreaterEqual); }

// The operand texts are freed on the way out, also when the report throws.
void Error_InvalidOperands(const char* op, const RValue* l, const RValue* r) {
  TextBuffer left, right;
  TextBuffer_AppendValue(&left, l);
  TextBuffer_AppendValue(&right, r);
  Error_Report("invalid type for %s lhs=%s (type=%d), rhs=%s (type=%d)", op, TextBuffer_Text(&left),
               int(KindOf(l)), TextBuffer_Text(&right), int(KindOf(r)));
}
