// The arithmetic and comparison operators that the game's native script code applies
// to values: in-place operators (the language's type rules live there), binary forms
// that build a new value from a copy of the left operand, forms with a native number
// as one operand, and comparisons through Value_Compare with g_MathEpsilon.
// Main thread only. A bool left operand of an in-place operator becomes a real first.
#pragma once

#include <cstdint>

#include "Code/RValue.h"

// ---------------------------------------------------------------------------
// In-place operators: the left operand is changed and returned. A reported error
// that returns (off the main thread) leaves the left operand as it was.

RValue* Value_Increment(RValue* v); // ++v
RValue* Value_Decrement(RValue* v); // --v
// out (uninitialised storage) receives a copy of v, then v is incremented; when the
// increment throws, out is released again.
RValue* Value_PostIncrement(RValue* out, RValue* v);

RValue* Value_AddAssign(RValue* l, const RValue* r); // +=
RValue* Value_SubAssign(RValue* l, const RValue* r); // -=
RValue* Value_MulAssign(RValue* l, const RValue* r); // *=
RValue* Value_DivAssign(RValue* l, const RValue* r); // /=
RValue* Value_ModAssign(RValue* l, const RValue* r); // %=

RValue* Value_AddAssignInt(RValue* l, int32_t n);
RValue* Value_AddAssignReal(RValue* l, double x);
RValue* Value_OrAssignInt(RValue* l, int32_t n);
// Integer division of v by a constant of the native code (never 0) into out, which is
// uninitialised storage distinct from v.
RValue* Value_IntDivConst(RValue* out, const RValue* v, int64_t n);

// ---------------------------------------------------------------------------
// Binary forms: out is uninitialised storage distinct from the operands. out becomes
// a copy of the left operand and the in-place operator applies the right one; when
// that throws, out is released and left unset before the exception goes on.

RValue* Value_Add(RValue* out, const RValue* a, const RValue* b);
RValue* Value_Sub(RValue* out, const RValue* a, const RValue* b);
RValue* Value_Mul(RValue* out, const RValue* a, const RValue* b);
RValue* Value_Div(RValue* out, const RValue* a, const RValue* b);

// The right operand is the int32 value n.
RValue* Value_AddInt(RValue* out, const RValue* a, int32_t n);
RValue* Value_SubInt(RValue* out, const RValue* a, int32_t n);
RValue* Value_MulInt(RValue* out, const RValue* a, int32_t n);
RValue* Value_ModInt(RValue* out, const RValue* a, int32_t n);

// The right operand is the real value x.
RValue* Value_AddReal(RValue* out, const RValue* a, double x);
RValue* Value_MinusReal(RValue* out, const RValue* a, double x);
RValue* Value_MulReal(RValue* out, const RValue* a, double x);
RValue* Value_DivReal(RValue* out, const RValue* a, double x);
RValue* Value_AddFloat(RValue* out, const RValue* a, float x);

// The left operand is the real value of the native number.
RValue* Value_IntPlus(RValue* out, int32_t n, const RValue* b);
RValue* Value_RealMinus(RValue* out, int32_t n, const RValue* b);
RValue* Value_IntTimes(RValue* out, int32_t n, const RValue* b);
RValue* Value_RealTimes(RValue* out, double x, const RValue* b);
RValue* Value_RealDivide(RValue* out, double x, const RValue* b);

// ---------------------------------------------------------------------------
// Comparisons. Equality does not report errors and takes only 0 as equal; the
// orderings report errors and are all false for values that cannot be ordered.
// A native number is compared as a real value (an int64 loses bits beyond 2^53).

bool Value_Equal(const RValue* a, const RValue* b);
bool Value_EqualInt(const RValue* a, int32_t n);
bool Value_EqualInt64(const RValue* a, int64_t n);
bool Value_NotEqual(const RValue* a, const RValue* b);
bool Value_NotEqualInt(const RValue* a, int32_t n);
bool Value_NotEqualInt64(const RValue* a, int64_t n);
bool Value_LessThan(const RValue* a, const RValue* b);
bool Value_LessThanInt(const RValue* a, int32_t n);
bool Value_LessThanReal(const RValue* a, double x);
bool Value_RealLessThan(double x, const RValue* b); // x < b
bool Value_LessEqual(const RValue* a, const RValue* b);
bool Value_LessEqualInt(const RValue* a, int32_t n);
bool Value_GreaterThan(const RValue* a, const RValue* b);
bool Value_GreaterThanInt(const RValue* a, int32_t n);
bool Value_GreaterThanReal(const RValue* a, double x);
bool Value_RealGreaterThan(double x, const RValue* b); // x > b
bool Value_GreaterEqual(const RValue* a, const RValue* b);
bool Value_GreaterEqualInt(const RValue* a, int32_t n);

// Reports "invalid type for <op> lhs=<text> (type=<kind>), rhs=<text> (type=<kind>)"
// with the printable text of both operands. Throws on the main thread.
void Error_InvalidOperands(const char* op, const RValue* l, const RValue* r);
