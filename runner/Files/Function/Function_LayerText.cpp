// Text elements on the target room's layers: create, destroy, find, and one setter and
// getter per field. Every accessor finds its element by id (the room's last-hit cache
// makes runs of calls on one element cheap) and sees only elements whose whole type
// word is 9, so one waiting for removal is gone to them. Setters return their default.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <strings.h>
#include <type_traits>

#include "Code/Builtins.h"
#include "Code/Conversions.h"
#include "Code/Exception.h"
#include "Code/ValueText.h"
#include "Function/Function_Init.h"
#include "Function/Function_LayerElement.h"
#include "Platform/MemoryManager.h"
#include "Room/Layer.h"
#include "Room/LayerHooks.h"
#include "Room/Room.h"

namespace {

using Text = CLayerTextElement;

// The count test (when asked), then the text element of argument 0 in the target room.
Text* FindText(const BuiltinCall& c, const char* name, bool countTest, int32_t argc) {
  return LayerBuiltin_FindElement<Text, LAYER_ELEMENT_TEXT>(c, name, countTest, argc);
}

// A font argument: a font handle or index of an existing font slot, else an argument error.
int32_t FontArg(const RValue* args, int32_t i) {
  return Arg_GetRefIndex(args, i, REFTYPE_FONT, LayerHook_FontCount(), static_cast<const void* const*>(nullptr),
                         false, false);
}

template <typename T> T Convert(const RValue* args, int32_t i) {
  if constexpr (std::is_same_v<T, float>)
    return Arg_GetFloat(args, i);
  else if constexpr (std::is_same_v<T, bool>)
    return Arg_GetBool(args, i);
  else
    return T(Arg_GetInt32(args, i)); // all 32 bits, also for the blend colour
}

template <auto kField, LayerBuiltinName kName, int kDefault, bool kCount> void TextSet(const BuiltinCall& c) {
  Value_AssignReal(c.result, kDefault);
  if (Text* e = FindText(c, kName.text, kCount, 2)) {
    using T = std::remove_reference_t<decltype(e->*kField)>;
    e->*kField = Convert<T>(c.args, 1);
  }
}

// The scale of a text that a UI layer placed is its item's: the next layout writes it
// to the element (no layout here).
template <float Text::*kField, LayerBuiltinName kName> void TextScale(const BuiltinCall& c) {
  Value_AssignReal(c.result, 0.0);
  Text* e = FindText(c, kName.text, false, 2);
  if (!e) return;
  float value = Arg_GetFloat(c.args, 1);
  if (auto* item = dynamic_cast<hm::uilayer::UILayerTextItem*>(UILayer_ItemOf(e)))
    (kField == &Text::m_yscale ? item->m_yscale : item->m_xscale) = value;
  else
    e->*kField = value;
}

template <auto kField, LayerBuiltinName kName, int kDefault, bool kCount> void TextGet(const BuiltinCall& c) {
  Value_AssignReal(c.result, kDefault);
  if (Text* e = FindText(c, kName.text, kCount, 1)) {
    using T = std::remove_reference_t<decltype(e->*kField)>;
    if constexpr (std::is_same_v<T, bool>)
      Value_AssignReal(c.result, e->*kField ? 1.0 : 0.0);
    else
      Value_AssignReal(c.result, double(e->*kField));
  }
}

void TextFont(const BuiltinCall& c) {
  Value_AssignReal(c.result, 0.0);
  if (Text* e = FindText(c, "layer_text_font", true, 2)) e->m_fontIndex = FontArg(c.args, 1);
}
void TextGetFont(const BuiltinCall& c) {
  Value_AssignReal(c.result, 0.0);
  if (Text* e = FindText(c, "layer_text_get_font", true, 1)) Value_AssignRef(c.result, REFTYPE_FONT, e->m_fontIndex);
}

// A copy of the value's text form, owned by the caller.
char* TextOf(const RValue* value) {
  TextBuffer text;
  TextBuffer_AppendValue(&text, value);
  return String_Duplicate(TextBuffer_Text(&text));
}

void SetText(Text* e, char* text) {
  if (e->m_ownsText) MemoryManager::Free(const_cast<char*>(e->m_text));
  e->m_text = text;
  e->m_ownsText = true;
}

void TextText(const BuiltinCall& c) {
  Value_AssignReal(c.result, 0.0);
  if (Text* e = FindText(c, "layer_text_text", true, 2)) SetText(e, TextOf(&c.args[1]));
}
void TextGetText(const BuiltinCall& c) {
  Value_AssignReal(c.result, 0.0);
  if (Text* e = FindText(c, "layer_text_get_text", true, 1)) Value_SetString(c.result, e->m_text ? e->m_text : "");
}

// The alignment word: halign in bits 0-7 (the rest kept), valign in bits 8-15 (bits
// 16-31 cleared).
template <bool kVertical> void TextAlign(const BuiltinCall& c) {
  Value_AssignReal(c.result, 0.0);
  Text* e = FindText(c, kVertical ? "layer_text_valign" : "layer_text_halign", true, 2);
  if (!e) return;
  uint32_t value = uint32_t(Arg_GetInt32(c.args, 1)) & 0xFF;
  e->m_alignment = kVertical ? (e->m_alignment & 0xFF) | (value << 8) : (e->m_alignment & ~0xFFu) | value;
}
template <bool kVertical> void TextGetAlign(const BuiltinCall& c) {
  Value_AssignReal(c.result, 0.0);
  if (Text* e = FindText(c, kVertical ? "layer_text_get_valign" : "layer_text_get_halign", true, 1)) {
    Value_Release(c.result);
    Value_InitInt32(c.result, int32_t((e->m_alignment >> (kVertical ? 8 : 0)) & 0xFF));
  }
}

void TextCreate(const BuiltinCall& c) {
  Value_AssignReal(c.result, -1.0);
  if (c.argc != 5) {
    Error_Report("layer_textitem_create() - wrong number of arguments");
    return;
  }
  CRoom* room = Layer_GetTargetRoom();
  CLayer* layer = room ? Layer_FromArg(room, c.args, 0) : nullptr;
  if (!layer) {
    Error_Report("layer_textitem_create() - could not find specified layer in current room\n");
    return;
  }
  int32_t font = FontArg(c.args, 3);
  float x = Arg_GetFloat(c.args, 1), y = Arg_GetFloat(c.args, 2);
  char* text = TextOf(&c.args[4]);
  Text* e = LayerElement_AllocText();
  e->m_fontIndex = font;
  e->m_x = x;
  e->m_y = y;
  SetText(e, text);
  e->m_id = LayerElement_NewId();
  Layer_InsertElement(room, layer, e, false);
  if (Layer_TargetIsCurrent(room)) e->m_runtimeMade = true;
  Value_AssignReal(c.result, e->m_id);
}

void TextDestroy(const BuiltinCall& c) { LayerBuiltin_DestroyElement(c, "layer_text_destroy"); }

// The first element of the layer that match accepts, when it is a text element.
template <typename Match> void FirstTextOf(const BuiltinCall& c, const char* name, Match match, double found) {
  if (c.argc != 2) {
    Error_Report("%s() - wrong number of arguments", name);
    return;
  }
  CRoom* room = Layer_GetTargetRoom();
  CLayer* layer = room ? Layer_FromArg(room, c.args, 0) : nullptr;
  for (CLayerElementBase* e = layer ? layer->m_elements.head : nullptr; e; e = e->m_next) {
    if (!match(e)) continue;
    if (e->m_type == LAYER_ELEMENT_TEXT) Value_AssignReal(c.result, found < 0 ? double(e->m_id) : found);
    return;
  }
}

void TextExists(const BuiltinCall& c) {
  Value_AssignReal(c.result, 0.0);
  int32_t id = c.argc == 2 ? Arg_GetInt32(c.args, 1) : -1;
  FirstTextOf(c, "layer_text_exists", [id](CLayerElementBase* e) { return e->m_id == id; }, 1.0);
}

void TextGetId(const BuiltinCall& c) {
  Value_AssignReal(c.result, -1.0);
  const char* name = c.argc == 2 ? Arg_GetString(c.args, 1) : "";
  FirstTextOf(
      c, "layer_text_get_id", [name](CLayerElementBase* e) { return e->m_name && strcasecmp(e->m_name, name) == 0; },
      -1.0);
}

#define TEXT_SET(field, member, def, count)                                                                   \
  {"layer_text_" field, 2, Builtin<&TextSet<&Text::member, LayerBuiltinName{"layer_text_" field}, def, count>>}
#define TEXT_GET(field, member, def, count)                                                                   \
  {"layer_text_get_" field, 1, Builtin<&TextGet<&Text::member, LayerBuiltinName{"layer_text_get_" field}, def, count>>}

const BuiltinReg kTextBuiltins[] = {
    {"layer_text_get_id", 2, Builtin<&TextGetId>},
    {"layer_text_exists", 2, Builtin<&TextExists>},
    {"layer_text_create", 5, Builtin<&TextCreate>},
    {"layer_text_destroy", 1, Builtin<&TextDestroy>},
    {"layer_text_x", 2, Builtin<&LayerBuiltin_SetPosition<Text, LAYER_ELEMENT_TEXT, &Text::m_x, LayerBuiltinName{"layer_text_x"}>>},
    {"layer_text_y", 2, Builtin<&LayerBuiltin_SetPosition<Text, LAYER_ELEMENT_TEXT, &Text::m_y, LayerBuiltinName{"layer_text_y"}>>},
    TEXT_SET("angle", m_angle, -1, true),
    {"layer_text_xscale", 2, Builtin<&TextScale<&Text::m_xscale, LayerBuiltinName{"layer_text_xscale"}>>},
    {"layer_text_yscale", 2, Builtin<&TextScale<&Text::m_yscale, LayerBuiltinName{"layer_text_yscale"}>>},
    TEXT_SET("blend", m_blend, -1, true),
    TEXT_SET("alpha", m_alpha, -1, true),
    {"layer_text_font", 2, Builtin<&TextFont>},
    TEXT_SET("xorigin", m_xorigin, -1, true),
    TEXT_SET("yorigin", m_yorigin, -1, true),
    TEXT_SET("origin", m_origin, -1, true),
    {"layer_text_text", 2, Builtin<&TextText>},
    {"layer_text_halign", 2, Builtin<&TextAlign<false>>},
    {"layer_text_valign", 2, Builtin<&TextAlign<true>>},
    TEXT_SET("charspacing", m_charSpacing, -1, true),
    TEXT_SET("linespacing", m_lineSpacing, -1, true),
    TEXT_SET("paragraphspacing", m_paragraphSpacing, -1, true),
    TEXT_SET("framew", m_frameWidth, -1, true),
    TEXT_SET("frameh", m_frameHeight, -1, true),
    TEXT_SET("wrap", m_wrap, -1, true),
    TEXT_SET("wrapmode", m_wrapMode, -1, true),
    TEXT_GET("x", m_x, 0, false),
    TEXT_GET("y", m_y, 0, false),
    TEXT_GET("xscale", m_xscale, -1, true),
    TEXT_GET("yscale", m_yscale, -1, true),
    TEXT_GET("angle", m_angle, -1, true),
    TEXT_GET("blend", m_blend, -1, true),
    TEXT_GET("alpha", m_alpha, -1, true),
    {"layer_text_get_font", 1, Builtin<&TextGetFont>},
    TEXT_GET("xorigin", m_xorigin, -1, true),
    TEXT_GET("yorigin", m_yorigin, -1, true),
    TEXT_GET("origin", m_origin, -1, true),
    {"layer_text_get_text", 1, Builtin<&TextGetText>},
    {"layer_text_get_halign", 1, Builtin<&TextGetAlign<false>>},
    {"layer_text_get_valign", 1, Builtin<&TextGetAlign<true>>},
    TEXT_GET("charspacing", m_charSpacing, -1, true),
    TEXT_GET("linespacing", m_lineSpacing, -1, true),
    TEXT_GET("paragraphspacing", m_paragraphSpacing, -1, true),
    TEXT_GET("framew", m_frameWidth, -1, true),
    TEXT_GET("frameh", m_frameHeight, -1, true),
    TEXT_GET("wrap", m_wrap, -1, true),
    TEXT_GET("wrapmode", m_wrapMode, -1, true),
};

#undef TEXT_SET
#undef TEXT_GET

} // namespace

void Function_LayerText_Register() { Function_AddTable(kTextBuiltins); }
