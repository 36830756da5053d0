// The math and random functions of the "Math.." family, shared by the built-ins and
// native game code. Single-precision formulas keep every step in float (multiply
// before divide, as written), so that a built-in and its native twin agree bit for bit.
#include "Support/MathFunctions.h"

#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "Base/MergeSort.h"
#include "Base/Timing.h"
#include "Code/Arguments.h"
#include "Code/Exception.h"
#include "Base/Random.h"
#include "Networking/Rollback.h"
#include "Support/MathBuiltins.h"
#include "Support/ValueCompare.h"

namespace {

constexpr double kPi = 3.141592653589793;
constexpr float kPiSingle = 3.1415927f;
constexpr double kTwoTo63 = 9223372036854775808.0;

// Inside [-1 - epsilon, 1 + epsilon] (NaN is not), clamped into [-1, 1]; else the
// report names the function and the caller gives 0.
bool UnitArgument(double& x, const char* function) {
  if (x >= -1.0 - g_MathEpsilon && x <= 1.0 + g_MathEpsilon) {
    x = x < -1.0 ? -1.0 : (x > 1.0 ? 1.0 : x);
    return true;
  }
  Error_Report("Error in function %s().", function);
  return false;
}

double ArcSine(double x) { return UnitArgument(x, "arcsin") ? std::asin(x) : 0.0; }
double ArcCosine(double x) { return UnitArgument(x, "arccos") ? std::acos(x) : 0.0; }

// Values within 0.0001 past an integer (in magnitude) are that integer.
float Snapped(float v) {
  float whole = std::trunc(v);
  return std::fabs(v - whole) < 0.0001f ? whole : v; // an infinity's NaN keeps v
}

float Radians(float degrees) { return degrees * kPiSingle / 180.0f; }

} // namespace

int32_t Math_CompareReals(double a, double b) {
  double d = a - b;
  if (d < 0) return -1;
  return d == 0 ? 0 : 1;
}

double Math_Abs(double x) { return std::fabs(x); }
double Math_Sign(double x) {
  if (x < 0 || std::isnan(x)) return -1;
  return x == 0 ? 0 : 1;
}
double Math_Round(double x) {
  if (!(std::fabs(x) < kTwoTo63)) return x; // infinities, NaN, already integers
  return double(int64_t(std::nearbyint(x)));
}
double Math_Floor(double x) { return std::floor(x); }
double Math_Ceil(double x) { return std::ceil(x); }
double Math_Frac(double x) { return std::isinf(x) ? 0.0 : x - std::trunc(x); }
double Math_Sqr(double x) { return x * x; }
double Math_Sqrt(double x) {
  if (x >= -g_MathEpsilon) return std::sqrt(x > 0 ? x : 0.0);
  Error_Report(std::isnan(x) ? "Cannot apply sqrt to NaN" : "Cannot apply sqrt to negative number.");
  return 0.0;
}
double Math_Exp(double x) { return std::exp(x); }
double Math_Ln(double x) { return std::log(x); }
double Math_Log2(double x) { return std::log(x) / std::log(2.0); }
double Math_Log10(double x) { return std::log10(x); }
double Math_LogN(double n, double x) { return std::log(x) / std::log(n); }
double Math_Power(double x, double n) { return std::pow(x, n); }

double Math_Sin(double x) { return std::sin(x); }
double Math_Cos(double x) { return std::cos(x); }
double Math_Tan(double x) { return std::tan(x); }
double Math_ArcSin(float x) { return ArcSine(double(x)); }
double Math_ArcCos(double x) { return ArcCosine(x); }
double Math_ArcTan(double x) { return std::atan(x); }
double Math_ArcTan2(double y, double x) { return std::atan2(y, x); }
double Math_DSin(double degrees) { return std::sin(Math_DegToRad(degrees)); }
double Math_DCos(double degrees) { return std::cos(Math_DegToRad(degrees)); }
double Math_DTan(double degrees) { return std::tan(Math_DegToRad(degrees)); }
double Math_DArcSin(double x) { return Math_RadToDeg(ArcSine(x)); }
double Math_DArcCos(double x) { return Math_RadToDeg(ArcCosine(x)); }
double Math_DArcTan(double x) { return Math_RadToDeg(std::atan(x)); }
double Math_DArcTan2(double y, double x) { return Math_RadToDeg(std::atan2(y, x)); }
double Math_DegToRad(double degrees) { return degrees * kPi / 180.0; }
double Math_RadToDeg(double radians) { return radians * 180.0 / kPi; }

float Math_PointDistance(float x1, float y1, float x2, float y2) {
  float dx = x2 - x1, dy = y2 - y1;
  return std::sqrt(dx * dx + dy * dy);
}
float Math_PointDistance3D(float x1, float y1, float z1, float x2, float y2, float z2) {
  float dx = x2 - x1, dy = y2 - y1, dz = z2 - z1;
  return std::sqrt((dy * dy + dx * dx) + dz * dz);
}
float Math_PointDirection(float x1, float y1, float x2, float y2) {
  float dx = x2 - x1, dy = y2 - y1;
  if (dx == 0.0f) {
    if (dy > 0.0f) return 270.0f;
    return dy < 0.0f ? 90.0f : 0.0f;
  }
  float a = std::atan2(dy, dx) * 180.0f / kPiSingle;
  return a <= 0.0f ? -a : 360.0f - a;
}
float Math_LengthdirX(float len, float dir) { return Snapped(std::cos(Radians(dir)) * len); }
float Math_LengthdirY(float len, float dir) { return Snapped(-(std::sin(Radians(dir)) * len)); }
float Math_AngleDifference(float a, float b) {
  return std::fmod(std::fmod(a - b, 360.0f) + 540.0f, 360.0f) - 180.0f;
}
double Math_DotProduct(double x1, double y1, double x2, double y2) { return x1 * x2 + y1 * y2; }
double Math_DotProduct3D(double x1, double y1, double z1, double x2, double y2, double z2) {
  return (x1 * x2 + y1 * y2) + z1 * z2;
}
namespace {

// The dot product over the two lengths, second times first.
float Normalised(float dot, float squared1, float squared2) {
  return dot / (std::sqrt(squared2) * std::sqrt(squared1));
}

} // namespace

float Math_DotProductNormalised(float x1, float y1, float x2, float y2) {
  return Normalised(x1 * x2 + y1 * y2, x1 * x1 + y1 * y1, x2 * x2 + y2 * y2);
}
float Math_DotProduct3DNormalised(float x1, float y1, float z1, float x2, float y2, float z2) {
  return Normalised((x1 * x2 + y1 * y2) + z1 * z2, (x1 * x1 + y1 * y1) + z1 * z1, (x2 * x2 + y2 * y2) + z2 * z2);
}

double Math_Lerp(double a, double b, double t) { return t * (b - a) + a; }
double Math_Clamp(double x, double lo, double hi) {
  double m = lo > x ? lo : x;
  return hi < m ? hi : m;
}

// ---------------------------------------------------------------------------
// Aggregates. The bodies read a contiguous argument array, as built-ins get it; the
// native forms lend theirs as one (byte copies, never released).

namespace {

enum class Pick { kMax, kMin };

// The winner is copied before the result lets go of what it held, so a result that is
// also one of the arguments (native callers may pass one) is never read after release.
void SetToCopy(RValue* result, const RValue& winner) {
  RValue copy(winner);
  *result = std::move(copy);
}

void PickExtreme(RValue* result, int32_t count, const RValue* args, Pick pick) {
  if (count <= 0) return Value_AssignReal(result, 0.0);
  double best = Arg_GetReal(args, 0);
  int32_t winner = 0;
  for (int32_t i = 1; i < count; ++i) {
    double d = Arg_GetReal(args, i);
    if (pick == Pick::kMax ? d > best : d < best) {
      best = d;
      winner = i;
    }
  }
  SetToCopy(result, args[winner]);
}

void ChooseOne(RValue* result, int32_t count, const RValue* args) {
  if (count <= 0) return Value_AssignReal(result, 0.0);
  SetToCopy(result, args[Random_Int(count)]);
}

template <typename Body> RValue* WithLentArgs(RValue* result, int32_t count, RValue** args, Body body) {
  constexpr int32_t kOnStack = 8;
  alignas(RValue) unsigned char local[kOnStack * sizeof(RValue)];
  std::vector<unsigned char> heap;
  unsigned char* bytes = local;
  if (count > kOnStack) {
    heap.resize(size_t(count) * sizeof(RValue));
    bytes = heap.data();
  }
  RValue* lent = reinterpret_cast<RValue*>(bytes);
  for (int32_t i = 0; i < count; ++i)
    std::memcpy(static_cast<void*>(&lent[i]), args[i], sizeof(RValue));
  body(result, count, lent);
  return result;
}

} // namespace

RValue* Math_Max(RValue* result, int32_t count, RValue** args) {
  return WithLentArgs(result, count, args,
                      [](RValue* r, int32_t n, const RValue* a) { PickExtreme(r, n, a, Pick::kMax); });
}
RValue* Math_Min(RValue* result, int32_t count, RValue** args) {
  return WithLentArgs(result, count, args,
                      [](RValue* r, int32_t n, const RValue* a) { PickExtreme(r, n, a, Pick::kMin); });
}
RValue* Math_Choose(RValue* result, int32_t count, RValue** args) {
  return WithLentArgs(result, count, args, ChooseOne);
}

void Math_MaxBuiltin(const BuiltinCall& call) { PickExtreme(call.result, call.argc, call.args, Pick::kMax); }
void Math_MinBuiltin(const BuiltinCall& call) { PickExtreme(call.result, call.argc, call.args, Pick::kMin); }
void Math_ChooseBuiltin(const BuiltinCall& call) { ChooseOne(call.result, call.argc, call.args); }

void Math_MeanBuiltin(const BuiltinCall& call) {
  double sum = 0.0;
  for (int32_t i = 0; i < call.argc; ++i)
    sum += Arg_GetReal(call.args, i);
  Value_AssignReal(call.result, call.argc > 0 ? sum / call.argc : 0.0);
}

void Math_MedianBuiltin(const BuiltinCall& call) {
  Value_AssignReal(call.result, 0.0);
  if (call.argc <= 0) return;
  std::vector<double> values(size_t(call.argc));
  for (int32_t i = 0; i < call.argc; ++i)
    values[size_t(i)] = Arg_GetReal(call.args, i);
  MergeSort(values.data(), values.size(), [](double a, double b) { return Math_CompareReals(a, b) < 0; });
  Value_AssignReal(call.result, values[values.size() / 2]);
}

// ---------------------------------------------------------------------------
// Random numbers

double Math_Random(double n) { return Random_Real(n); }
double Math_RandomRange(double a, double b) {
  double span = b > a ? b - a : a - b;
  double low = b > a ? a : b;
  return Random_Real(1.0) * span + low;
}

double Math_IRandom(int64_t n) {
  // The bound as native code forms it, in double precision; double rounding may put
  // it past |n| + 1 near 2^63, and the result stays within [0, n] all the same.
  double bound = std::fabs(std::trunc(double(n) + (n < 0 ? -1.0 : 1.0)));
  uint64_t exact = (n < 0 ? 0ull - uint64_t(n) : uint64_t(n)) + 1;
  uint64_t size = bound < double(exact) ? uint64_t(bound) : exact;
  return double(Random_Int64Sized(size, n < 0));
}
double Math_IRandomBuiltin(int64_t n) { return double(Random_IRandom(n)); }
double Math_IRandomRange(int64_t a, int64_t b) { return double(Random_Int64Range(a, b)); }

namespace {

bool SeedUnlocked() {
  if (!g_RandomSeedLocked) return true;
  Error_Report("The random number seed is set to be read-only");
  return false;
}

} // namespace

void Math_RandomSetSeedBuiltin(const BuiltinCall& call, const RValue& seed) {
  if (!SeedUnlocked()) return;
  uint32_t value = Arg_GetUint32(&seed, 0);
  if (call.argc == 1)
    Random_SetSeed(value);
  else
    Random_SetSeedMasked(value);
}

double Math_RandomGetSeed() { return double(g_RandomState.seed); }

double Math_Randomize() {
  if (!SeedUnlocked()) return 0.0;
  uint64_t t = uint64_t(Timing_Time()) + uint64_t(g_TimingBase.load(std::memory_order_relaxed));
  uint32_t high = uint32_t(int64_t(t) >> 32);
  uint32_t seed = (high + uint32_t(t)) ^ uint32_t((t >> 16) & 0xFFFF) ^ uint32_t((t & 0xFFFF) << 16);
  Random_SetSeedMasked(seed);
  return double(seed);
}
