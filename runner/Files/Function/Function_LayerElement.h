// What the per-kind layer element built-ins (tiles, sprites, text) share: a built-in's
// name as a template argument, and finding the element that argument 0 names.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "Code/Builtins.h"
#include "Code/Conversions.h"
#include "Code/Exception.h"
#include "Room/Layer.h"
#include "Room/Room.h"

// A built-in's message name as a template argument.
template <size_t N> struct LayerBuiltinName {
  constexpr LayerBuiltinName(const char (&s)[N]) { std::copy_n(s, N, text); }
  char text[N];
};

// The count test (when asked), then the element of argument 0 in the target room when
// its whole type word is exactly the kind, so one waiting for removal is not found.
template <typename T, uint32_t kKind>
T* LayerBuiltin_FindElement(const BuiltinCall& c, const char* name, bool countTest, int32_t argc) {
  if (countTest && c.argc != argc) {
    Error_Report("%s() - wrong number of arguments", name);
    return nullptr;
  }
  CRoom* room = Layer_GetTargetRoom();
  CLayerElementBase* e = room ? Layer_GetElementFromId(room, Arg_GetInt32(c.args, 0), nullptr) : nullptr;
  return e && e->m_type == kKind ? static_cast<T*>(e) : nullptr;
}

// Removes the element of argument 0 from the target room, whatever its kind; the result
// stays -1.
inline void LayerBuiltin_DestroyElement(const BuiltinCall& c, const char* name) {
  Value_AssignReal(c.result, -1.0);
  if (c.argc != 1) {
    Error_Report("%s() - wrong number of arguments", name);
    return;
  }
  Layer_DestroyElementById(Layer_GetTargetRoom(), Arg_GetInt32(c.args, 0));
}
