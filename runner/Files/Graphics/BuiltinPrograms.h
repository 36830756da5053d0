// The batch's own programs, drawing whenever no script shader is set: position-colour,
// position-colour-texture, and the 36-byte format unlit and lit. GLSL 330, their
// uniform blocks at the binding points the device state layer fills (transforms,
// vertex material, lights, pixel material), the texture on unit 0.
#pragma once

#include <cstdint>

struct GRInputLayout;

enum BuiltinPair : int32_t {
  BUILTIN_COLOUR,
  BUILTIN_TEXTURED,
  BUILTIN_UNLIT36,
  BUILTIN_LIT36,
  kBuiltinPairs
};

// Releases, then makes the eight stages and four programs; false when any fails.
bool BuiltinPrograms_Create();
void BuiltinPrograms_Release();
// The linked program of a pair (0 when not made).
uint32_t BuiltinPrograms_Program(int32_t pair);
// The pair's layout for a format key (16, 24, 36 or a declared id), cached per pair.
GRInputLayout* BuiltinPrograms_Layout(int32_t pair, uint32_t formatKey);
