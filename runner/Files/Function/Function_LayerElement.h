// What the per-kind layer element built-ins (tiles, sprites, text) share: a built-in's
// name as a template argument, finding the element that argument 0 names, and the
// position setters with their rule for the elements of UI layers.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "Code/Builtins.h"
#include "Code/Conversions.h"
#include "Code/Exception.h"
#include "Room/Layer.h"
#include "Room/Room.h"
#include "UI/UILayer.h"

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

// layer_sprite_x/y and layer_text_x/y (result 0, no count test). The position of an
// element that a UI layer placed belongs to its item: the UI layer is laid out, then
// the item moves by the distance from where the element was placed to the value, so
// the next layout puts it there; the element's own field is not written.
template <typename T, uint32_t kKind, float T::*kField, LayerBuiltinName kName>
void LayerBuiltin_SetPosition(const BuiltinCall& c) {
  Value_AssignReal(c.result, 0.0);
  T* e = LayerBuiltin_FindElement<T, kKind>(c, kName.text, false, 2);
  if (!e) return;
  float value = Arg_GetFloat(c.args, 1);
  if (UILayer_ItemOf(e))
    UILayer_MoveItem(e, e->*kField, value, kField == &T::m_y);
  else
    e->*kField = value;
}
