// The numbers by which scripts name the targets of variable access, `with` and
// instance queries: self, other, every instance, no instance and the global object.
// Object indices lie below 100000 and instance ids from 100000 up.
#pragma once

#include <cstdint>

constexpr int32_t kTargetSelf = -1;
constexpr int32_t kTargetOther = -2;
constexpr int32_t kTargetAll = -3;
constexpr int32_t kTargetNoone = -4;
constexpr int32_t kTargetGlobal = -5;
