// The math and random-number functions behind the "Math.." built-ins, callable by
// native game code directly (no argument array, no dispatch). Each computes exactly
// what its built-in computes: the geometry runs in single precision in both, and the
// random ones draw from the one process-wide generator in the same order.
#pragma once

#include <cstdint>

#include "Code/RValue.h"

// -1 when a - b < 0, 0 when it is 0, else 1 (a NaN difference gives 1). Not a strict
// weak order: sort with MergeSort, never std::sort.
int32_t Math_CompareReals(double a, double b);

// Plain numbers. Math_Round: ties to even through a 64-bit integer; infinities, NaN
// and magnitudes of 2^63 and above come back unchanged.
double Math_Abs(double x);
double Math_Sign(double x); // NaN gives -1, either zero 0
double Math_Round(double x);
double Math_Floor(double x);
double Math_Ceil(double x);
double Math_Frac(double x); // sign of x; infinities give 0
double Math_Sqr(double x);
// Small negatives within the comparison epsilon give 0; below that (or NaN) reports.
double Math_Sqrt(double x);
double Math_Exp(double x);
double Math_Ln(double x);
double Math_Log2(double x);
double Math_Log10(double x);
double Math_LogN(double n, double x); // the base first
double Math_Power(double x, double n);

// Trigonometry. The inverse sine and cosine accept [-1 - epsilon, 1 + epsilon],
// clamped into [-1, 1]; outside it they report and give 0. ArcSin reads single
// precision, as its built-in does.
double Math_Sin(double x);
double Math_Cos(double x);
double Math_Tan(double x);
double Math_ArcSin(float x);
double Math_ArcCos(double x);
double Math_ArcTan(double x);
double Math_ArcTan2(double y, double x);
double Math_DSin(double degrees);
double Math_DCos(double degrees);
double Math_DTan(double degrees);
double Math_DArcSin(double x);
double Math_DArcCos(double x);
double Math_DArcTan(double x);
double Math_DArcTan2(double y, double x);
double Math_DegToRad(double degrees);
double Math_RadToDeg(double radians);

// Geometry, y growing down, degrees counter-clockwise on screen; single precision.
float Math_PointDistance(float x1, float y1, float x2, float y2);
float Math_PointDistance3D(float x1, float y1, float z1, float x2, float y2, float z2);
float Math_PointDirection(float x1, float y1, float x2, float y2); // in [0, 360)
// Results just past an integer in magnitude (fraction below 0.0001) snap to it.
float Math_LengthdirX(float len, float dir);
float Math_LengthdirY(float len, float dir);
float Math_AngleDifference(float a, float b); // from b to a, in [-180, 180)
double Math_DotProduct(double x1, double y1, double x2, double y2);
double Math_DotProduct3D(double x1, double y1, double z1, double x2, double y2, double z2);
float Math_DotProductNormalised(float x1, float y1, float x2, float y2);
float Math_DotProduct3DNormalised(float x1, float y1, float z1, float x2, float y2, float z2);

double Math_Lerp(double a, double b, double t);
// hi wins when the bounds cross; a NaN x passes through.
double Math_Clamp(double x, double lo, double hi);

// Aggregates over argument values; no arguments give the number 0. Max, Min and
// Choose give a copy of the winning argument in its own kind (ties keep the earlier
// one). Arguments that do not convert to a number report as the built-ins do.
RValue* Math_Max(RValue* result, int32_t count, RValue** args);
RValue* Math_Min(RValue* result, int32_t count, RValue** args);
RValue* Math_Choose(RValue* result, int32_t count, RValue** args);

// Random numbers from the process-wide generator.
double Math_Random(double n);               // [0, n)
double Math_RandomRange(double a, double b); // [min, max)
// An integer from 0 to n (n to 0 when negative), the bound formed in double
// precision; never outside that range, even near +-2^63.
double Math_IRandom(int64_t n);
double Math_IRandomRange(int64_t a, int64_t b); // min(a, b) to max(a, b) inclusive
