// The "Math.." built-ins that need the call itself (variable argument counts, the
// argument count deciding the seeder) or whose built-in form differs from the native
// function of the same name. The family table registers them with the rest.
#pragma once

#include "Code/Builtins.h"

void Math_MaxBuiltin(const BuiltinCall& call);
void Math_MinBuiltin(const BuiltinCall& call);
void Math_MeanBuiltin(const BuiltinCall& call);
void Math_MedianBuiltin(const BuiltinCall& call);
void Math_ChooseBuiltin(const BuiltinCall& call);
// irandom with its bound formed in 64-bit integers.
double Math_IRandomBuiltin(int64_t n);
// Refused while the seed lock is set; one argument seeds narrow, any other count wide.
void Math_RandomSetSeedBuiltin(const BuiltinCall& call, const RValue& seed);
double Math_RandomGetSeed();
// Seeds wide from the clock and returns the seed; refused while the seed lock is set.
double Math_Randomize();
