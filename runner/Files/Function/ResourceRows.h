// The resource family's blocks of rows, each kept by the file that holds its bodies;
// Function_Resource_Init registers them in the family's fixed order.
#pragma once

#include <cstddef>

#include "Code/Builtins.h"

struct ResourceRows {
  const BuiltinReg* rows;
  size_t count;
  template <size_t N> constexpr ResourceRows(const BuiltinReg (&table)[N]) : rows(table), count(N) {}
};

extern const ResourceRows g_ResourceAssetRows;
extern const ResourceRows g_ResourceTagRows;
extern const ResourceRows g_ResourceScriptRows;
extern const ResourceRows g_ResourceSpriteQueryRows;
extern const ResourceRows g_ResourceSpriteSetRows;
extern const ResourceRows g_ResourceSpriteSpeedRows;
extern const ResourceRows g_ResourceSpriteTextureRows;
extern const ResourceRows g_ResourceTextureRows;
extern const ResourceRows g_ResourceSpriteFileRows;
