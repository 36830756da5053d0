// Sprite arguments of the resource family's sprite built-ins: a sprite handle or a
// number. Checked reads raise the invalid-reference error for an index outside the
// table or naming an empty slot; unchecked reads pass any index on.
#pragma once

#include <cstdint>

#include "Code/Builtins.h"

class CSprite;

int32_t SpriteArg_Index(const RValue* args, int32_t i, bool checked);

// A parameter type for Builtin<&F>: the checked sprite index.
struct CheckedSprite {
  int32_t index;
};
template <> struct BuiltinArg<CheckedSprite> {
  static CheckedSprite Get(const BuiltinArgs& a, int32_t i) { return {SpriteArg_Index(a.values, i, true)}; }
};
