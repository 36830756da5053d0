// Value_Compare picks its rule with one lookup in a table indexed by the two kinds
// (kinds 0..15, the unset marker, and one column for every other kind). The table is
// built at compile time from the readable grid of the ten comparable kinds below;
// every pair the grid does not name falls to the "other" rule. Rules take the two
// operands in their real order, so no rule needs to know which side was which.
#include "Support/ValueCompare.h"

#include <array>
#include <cassert>
#include <cmath>
#include <cstring>

#include "Code/Conversions.h"
#include "Code/Exception.h"

namespace {
constexpr double kStartMathEpsilon = 0.00001;
constexpr double kStartDsPrecision = 0.00000001;
} // namespace

double g_MathEpsilon = kStartMathEpsilon;
double Ds_Precision = kStartDsPrecision;

void ValueCompare_ResetState() {
  g_MathEpsilon = kStartMathEpsilon;
  Ds_Precision = kStartDsPrecision;
}

bool Math_SetEpsilon(double value) {
  if (!(value >= 0.0 && value < 1.0)) return false;
  g_MathEpsilon = value == 0.0 ? 0.00000000001 : value;
  return true;
}

double Ds_SetPrecision(double precision) {
  Ds_Precision = std::fabs(precision);
  return Ds_Precision;
}

// ---------------------------------------------------------------------------
// Parsers

namespace {

const char* ReportableText(const char* text) { return text ? text : ""; }

void SetFailed(bool* failed, bool value) {
  if (failed) *failed = value;
}

} // namespace

bool String_ParseBool(const char* text, bool report, bool* failed) {
  bool result = false;
  bool ok = String_ToBool(text, &result);
  SetFailed(failed, !ok);
  if (!ok) {
    if (report) Error_Report("unable to convert string \"%s\" to bool", ReportableText(text));
    return false;
  }
  return result;
}

double String_ParseReal(const char* text, bool report, bool* failed) {
  double result = 0.0;
  bool ok = String_ToNumber(text, &result);
  SetFailed(failed, !ok);
  if (!ok && report) Error_Report("unable to convert string \"%s\" to float", ReportableText(text));
  return result;
}

int64_t String_ParseInt64(const char* text, bool report, bool* failed) {
  int64_t result = 0;
  bool ok = String_ToInt64(text, &result);
  SetFailed(failed, !ok);
  if (!ok && report) Error_Report("unable to convert string \"%s\" to int64", ReportableText(text));
  return result;
}

// ---------------------------------------------------------------------------
// Rules

namespace {

using CompareRule = int32_t (*)(const RValue* a, const RValue* b, double epsilon, bool report);

uint32_t KindOf(const RValue* v) { return v->kind & KIND_MASK; }

template <typename T> int32_t Order(T x, T y) { return x < y ? -1 : (x > y ? 1 : 0); }

// A difference within epsilon is equality; otherwise its sign orders.
template <typename T> int32_t OrderByDifference(T d, double epsilon) {
  if (double(std::fabs(d)) <= epsilon) return 0;
  return d < 0 ? -1 : 1;
}

// Real or bool against real or bool: both hold a double payload. Same-signed
// infinities are equal; any other NaN difference cannot be ordered.
int32_t CompareReals(const RValue* a, const RValue* b, double epsilon, bool) {
  double d = a->real - b->real;
  if (std::isnan(d)) {
    if (!(std::isinf(a->real) && std::isinf(b->real))) return COMPARE_UNORDERED;
    d = 0.0;
  }
  return OrderByDifference(d, epsilon);
}

// Real against int32 or a reference's index, in single precision: large integers
// lose their low bits here (16777217 equals 16777216.0), which scripts rely on.
float SingleOf(const RValue* v) { return KindOf(v) == VALUE_REAL ? float(v->real) : float(v->v32); }

// A NaN real against an integer cannot be ordered, as against any other number; the
// plain difference rule would make NaN > 5 true.
int32_t CompareSingle(const RValue* a, const RValue* b, double epsilon, bool) {
  float d = SingleOf(a) - SingleOf(b);
  if (std::isnan(d)) return COMPARE_UNORDERED;
  return OrderByDifference(d, epsilon);
}

// Real against int64, in double precision.
double DoubleOf(const RValue* v) { return KindOf(v) == VALUE_REAL ? v->real : double(v->v64); }

int32_t CompareDouble(const RValue* a, const RValue* b, double epsilon, bool) {
  double d = DoubleOf(a) - DoubleOf(b);
  if (std::isnan(d)) return COMPARE_UNORDERED;
  return OrderByDifference(d, epsilon);
}

// int32 and reference indexes sign-extended, int64 as it is, bool truncated.
int64_t IntegerOf(const RValue* v) {
  switch (KindOf(v)) {
  case VALUE_INT64:
    return v->v64;
  case VALUE_BOOL:
    return Real_TruncateInt64(v->real);
  default:
    return v->v32; // int32, reference index
  }
}

// Two references compare type and index together; any other integer pair by value.
int32_t CompareIntegers(const RValue* a, const RValue* b, double, bool) {
  if (KindOf(a) == VALUE_REF && KindOf(b) == VALUE_REF) return Order(a->v64, b->v64);
  return Order(IntegerOf(a), IntegerOf(b));
}

const char* TextOf(const RValue* v) { return v->str ? v->str->text : nullptr; }

// Byte order of the texts (strcmp compares unsigned bytes). A string without text
// equals an empty one and is unequal (1) to any other, whichever side it is on.
int32_t CompareTexts(const RValue* a, const RValue* b, double, bool) {
  const char* x = TextOf(a);
  const char* y = TextOf(b);
  if (!x || !y) return ((!x || !*x) && (!y || !*y)) ? 0 : 1;
  return Order(std::strcmp(x, y), 0);
}

// String against a number: the text is parsed as the number's kind and the parsed
// value compared in its place, keeping the operands' order. A failed parse is 1.
int32_t CompareParsed(const RValue* a, const RValue* b, double epsilon, bool report) {
  bool stringFirst = KindOf(a) == VALUE_STRING;
  const RValue* number = stringFirst ? b : a;
  const char* text = TextOf(stringFirst ? a : b);
  if (!text) text = "";
  bool failed = false;
  RValue parsed; // only ever a non-owning kind
  switch (KindOf(number)) {
  case VALUE_REAL:
    parsed.kind = VALUE_REAL;
    parsed.real = String_ParseReal(text, report, &failed);
    break;
  case VALUE_BOOL:
    parsed.kind = VALUE_INT64;
    parsed.v64 = String_ParseBool(text, report, &failed) ? 1 : 0;
    break;
  case VALUE_INT64:
    parsed.kind = VALUE_INT64;
    parsed.v64 = String_ParseInt64(text, report, &failed);
    break;
  default: // int32 or reference: the low 32 bits against its 32-bit value
    parsed.kind = VALUE_INT32;
    parsed.v64 = 0;
    parsed.v32 = int32_t(String_ParseInt64(text, report, &failed));
    break;
  }
  if (failed) return 1;
  int32_t result = stringFirst ? Value_Compare(&parsed, number, epsilon, report)
                               : Value_Compare(number, &parsed, epsilon, report);
  return result == COMPARE_UNORDERED ? 1 : result;
}

// Arrays compare by identity only.
int32_t CompareArrays(const RValue* a, const RValue* b, double, bool) {
  return a->arr && a->arr == b->arr ? 0 : 1;
}

// An array value without a record equals undefined.
int32_t CompareArrayUndefined(const RValue* a, const RValue* b, double, bool) {
  const RValue* array = KindOf(a) == VALUE_ARRAY ? a : b;
  return array->arr ? 1 : 0;
}

int32_t CompareArrayIllegal(const RValue*, const RValue*, double, bool report) {
  if (report) Error_Report("Illegal array use");
  return 1;
}

// Pointers and objects: identical payloads are equal; otherwise the order of the
// addresses, inverted (a lower address gives 1).
int32_t CompareIdentity(const RValue* a, const RValue* b, double, bool) {
  uint64_t x = uint64_t(a->v64);
  uint64_t y = uint64_t(b->v64);
  if (x == y) return 0;
  return x < y ? 1 : -1;
}

int32_t CompareEqual(const RValue*, const RValue*, double, bool) { return 0; }

int32_t CompareUnordered(const RValue*, const RValue*, double, bool) { return COMPARE_UNORDERED; }

// Reported whatever the caller asked: an unset operand is always a script fault.
int32_t CompareUnset(const RValue*, const RValue*, double, bool) {
  Error_Report("Cannot compare unset variables");
  return 0;
}

int32_t CompareOther(const RValue* a, const RValue*, double, bool) {
  return KindOf(a) == VALUE_REAL ? -1 : 1;
}

// ---------------------------------------------------------------------------
// Dispatch table

// Columns: kinds 0..15, the unset marker, then every other kind.
constexpr uint32_t kUnsetColumn = 16;
constexpr uint32_t kOtherColumn = 17;
constexpr uint32_t kColumns = 18;

constexpr uint32_t ColumnOf(uint32_t kind) {
  return kind < 16 ? kind : (kind == VALUE_UNSET ? kUnsetColumn : kOtherColumn);
}

// The grid of the comparable kinds (row a, column b), in this order.
constexpr uint32_t kGridKinds[] = {VALUE_REAL,      VALUE_STRING, VALUE_ARRAY, VALUE_PTR,
                                   VALUE_UNDEFINED, VALUE_OBJECT, VALUE_INT32, VALUE_INT64,
                                   VALUE_BOOL,      VALUE_REF,    VALUE_UNSET};
constexpr size_t kGridSize = sizeof kGridKinds / sizeof kGridKinds[0];

// R reals, F single precision, D double, I integers, S texts, P parse, A illegal
// array use, Z array against undefined, Y array identity, X address identity,
// E equal, N unordered, U unset, o other.
// clang-format off
constexpr const char* kGrid[kGridSize] = {
    //    b:   rea str arr ptr und obj i32 i64 bol ref uns
    /* real */ "R" "P" "A" "o" "N" "o" "F" "D" "R" "F" "U",
    /* str  */ "P" "S" "o" "o" "o" "o" "P" "P" "P" "P" "o",
    /* arr  */ "A" "o" "Y" "o" "Z" "A" "A" "A" "A" "A" "U",
    /* ptr  */ "o" "o" "o" "X" "o" "o" "o" "o" "o" "o" "o",
    /* und  */ "N" "o" "Z" "o" "E" "N" "N" "N" "N" "N" "o",
    /* obj  */ "o" "o" "A" "o" "N" "X" "o" "o" "o" "o" "U",
    /* i32  */ "F" "P" "A" "o" "N" "o" "I" "I" "I" "I" "U",
    /* i64  */ "D" "P" "A" "o" "N" "o" "I" "I" "I" "I" "U",
    /* bool */ "R" "P" "A" "o" "N" "o" "I" "I" "R" "I" "U",
    /* ref  */ "F" "P" "A" "o" "N" "o" "I" "I" "I" "I" "U",
    /* unst */ "U" "o" "U" "o" "o" "U" "U" "U" "U" "U" "U",
};
// clang-format on

constexpr CompareRule RuleFor(char letter) {
  switch (letter) {
  case 'R':
    return CompareReals;
  case 'F':
    return CompareSingle;
  case 'D':
    return CompareDouble;
  case 'I':
    return CompareIntegers;
  case 'S':
    return CompareTexts;
  case 'P':
    return CompareParsed;
  case 'A':
    return CompareArrayIllegal;
  case 'Z':
    return CompareArrayUndefined;
  case 'Y':
    return CompareArrays;
  case 'X':
    return CompareIdentity;
  case 'E':
    return CompareEqual;
  case 'N':
    return CompareUnordered;
  case 'U':
    return CompareUnset;
  default:
    return CompareOther;
  }
}

constexpr std::array<CompareRule, kColumns * kColumns> BuildTable() {
  std::array<CompareRule, kColumns * kColumns> table{};
  for (auto& rule : table)
    rule = CompareOther;
  for (size_t row = 0; row < kGridSize; ++row)
    for (size_t column = 0; column < kGridSize; ++column)
      table[ColumnOf(kGridKinds[row]) * kColumns + ColumnOf(kGridKinds[column])] =
          RuleFor(kGrid[row][column]);
  return table;
}

constexpr std::array<CompareRule, kColumns* kColumns> kRules = BuildTable();

} // namespace

int32_t Value_Compare(const RValue* a, const RValue* b, double epsilon, bool reportErrors) {
  assert(a && b);
  CompareRule rule = kRules[ColumnOf(KindOf(a)) * kColumns + ColumnOf(KindOf(b))];
  return rule(a, b, epsilon, reportErrors);
}
