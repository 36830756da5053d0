// Single-tile elements on the target room's layers (create, destroy, find, a setter and
// getter per field) and the sprite element's position, scale and speed setters. Every
// accessor finds its element by id and sees it only while its whole type word is its
// kind, so an element waiting for removal is gone to them.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "Code/Arguments.h"
#include "Code/Builtins.h"
#include "Code/Conversions.h"
#include "Code/Exception.h"
#include "Function/Function_Init.h"
#include "Function/Function_LayerElement.h"
#include "Graphics/BuiltinHelpers.h"
#include "Room/Layer.h"
#include "Room/Room.h"

namespace {

using Tile = CLayerTileElement;
using Sprite = CLayerSpriteElement;

Tile* FindTile(const BuiltinCall& c, const char* name, int32_t argc) {
  return LayerBuiltin_FindElement<Tile, LAYER_ELEMENT_TILE>(c, name, true, argc);
}

template <typename T> T Convert(const RValue* args, int32_t i) {
  if constexpr (std::is_same_v<T, float>)
    return Arg_GetFloat(args, i);
  else if constexpr (std::is_same_v<T, bool>)
    return Arg_GetReal(args, i) != 0.0; // any non-zero value, NaN too, shows the tile
  else
    return T(Arg_GetInt32(args, i)); // all 32 bits, also for the blend colour
}

template <auto kField, LayerBuiltinName kName> void TileSet(const BuiltinCall& c) {
  Value_AssignReal(c.result, -1.0);
  if (Tile* e = FindTile(c, kName.text, 2)) e->*kField = Convert<std::remove_reference_t<decltype(e->*kField)>>(c.args, 1);
}

template <auto kField, LayerBuiltinName kName> void TileGet(const BuiltinCall& c) {
  Value_AssignReal(c.result, -1.0);
  if (Tile* e = FindTile(c, kName.text, 1)) {
    using T = std::remove_reference_t<decltype(e->*kField)>;
    if constexpr (std::is_same_v<T, bool>)
      Value_AssignReal(c.result, e->*kField ? 1.0 : 0.0);
    else
      Value_AssignReal(c.result, double(e->*kField));
  }
}

void TileRegion(const BuiltinCall& c) {
  Value_AssignReal(c.result, -1.0);
  if (Tile* e = FindTile(c, "layer_tile_region", 5)) {
    e->m_xo = Arg_GetInt32(c.args, 1);
    e->m_yo = Arg_GetInt32(c.args, 2);
    e->m_width = Arg_GetInt32(c.args, 3);
    e->m_height = Arg_GetInt32(c.args, 4);
  }
}

void TileGetRegion(const BuiltinCall& c) {
  Value_AssignReal(c.result, -1.0);
  if (Tile* e = FindTile(c, "layer_tile_get_region", 1)) {
    const double region[4] = {double(e->m_xo), double(e->m_yo), double(e->m_width), double(e->m_height)};
    Array_MakeReals(c.result, 4, region);
  }
}

void TileCreate(const BuiltinCall& c) {
  Value_AssignReal(c.result, -1.0);
  if (c.argc != 8) {
    Error_Report("layer_tile_create() - wrong number of arguments");
    return;
  }
  CRoom* room = Layer_GetTargetRoom();
  CLayer* layer = room ? Layer_FromArg(room, c.args, 0) : nullptr;
  if (!layer) {
    Error_ShowWarning("layer_tile_create() - could not find specified layer in current room\n");
    return;
  }
  // Nothing is checked: a sprite that does not exist makes a tile that never draws.
  int32_t sprite = Arg_GetInt32(c.args, 3);
  float x = Arg_GetFloat(c.args, 1), y = Arg_GetFloat(c.args, 2);
  int32_t region[4];
  for (int32_t i = 0; i < 4; ++i) region[i] = Arg_GetInt32(c.args, 4 + i);
  Tile* e = LayerElement_AllocTile();
  e->m_spriteIndex = sprite;
  e->m_x = x;
  e->m_y = y;
  e->m_xo = region[0];
  e->m_yo = region[1];
  e->m_width = region[2];
  e->m_height = region[3];
  e->m_visible = true;
  e->m_id = LayerElement_NewId();
  Layer_InsertElement(room, layer, e, false);
  if (Layer_TargetIsCurrent(room)) e->m_runtimeMade = true;
  Value_AssignReal(c.result, e->m_id);
}

void TileDestroy(const BuiltinCall& c) { LayerBuiltin_DestroyElement(c, "layer_tile_destroy"); }

// One argument: any element of the id in the room's map, whatever its kind. Two: the
// first element of the id on the layer, when it is a tile.
void TileExists(const BuiltinCall& c) {
  Value_AssignReal(c.result, 0.0);
  if (c.argc != 1 && c.argc != 2) {
    Error_Report("layer_tile_exists() - takes one or two parameters");
    return;
  }
  CRoom* room = Layer_GetTargetRoom();
  if (!room) return;
  if (c.argc == 1) {
    if (Layer_GetElementFromId(room, Arg_GetInt32(c.args, 0), nullptr)) Value_AssignReal(c.result, 1.0);
    return;
  }
  CLayer* layer = Layer_FromArg(room, c.args, 0);
  int32_t id = Arg_GetInt32(c.args, 1);
  for (CLayerElementBase* e = layer ? layer->m_elements.head : nullptr; e; e = e->m_next) {
    if (e->m_id != id) continue;
    if (e->m_type == LAYER_ELEMENT_TILE) Value_AssignReal(c.result, 1.0);
    return;
  }
}

// --- sprite elements

template <auto kField, LayerBuiltinName kName, int kDefault, bool kCount> void SpriteSet(const BuiltinCall& c) {
  Value_AssignReal(c.result, kDefault);
  if (Sprite* e = LayerBuiltin_FindElement<Sprite, LAYER_ELEMENT_SPRITE>(c, kName.text, kCount, 2))
    e->*kField = Arg_GetFloat(c.args, 1);
}

#define TILE_SET(field, member)                                                                               \
  {"layer_tile_" field, 2, Builtin<&TileSet<&Tile::member, LayerBuiltinName{"\"layer_tile_" field "\""}>>}
#define TILE_GET(field, member)                                                                               \
  {"layer_tile_get_" field, 1, Builtin<&TileGet<&Tile::member, LayerBuiltinName{"\"layer_tile_get_" field "\""}>>}

const BuiltinReg kSpriteBuiltins[] = {
    {"layer_sprite_speed", 2, Builtin<&SpriteSet<&Sprite::m_imageSpeed, LayerBuiltinName{"layer_sprite_speed"}, -1, true>>},
    {"layer_sprite_xscale", 2, Builtin<&SpriteSet<&Sprite::m_imageXScale, LayerBuiltinName{"layer_sprite_xscale"}, -1, true>>},
    {"layer_sprite_yscale", 2, Builtin<&SpriteSet<&Sprite::m_imageYScale, LayerBuiltinName{"layer_sprite_yscale"}, -1, true>>},
    {"layer_sprite_x", 2, Builtin<&LayerBuiltin_SetPosition<Sprite, LAYER_ELEMENT_SPRITE, &Sprite::m_x, LayerBuiltinName{"layer_sprite_x"}>>},
    {"layer_sprite_y", 2, Builtin<&LayerBuiltin_SetPosition<Sprite, LAYER_ELEMENT_SPRITE, &Sprite::m_y, LayerBuiltinName{"layer_sprite_y"}>>},
};

const BuiltinReg kTileBuiltins[] = {
    {"layer_tile_exists", 2, Builtin<&TileExists>},
    {"layer_tile_create", 8, Builtin<&TileCreate>},
    {"layer_tile_destroy", 1, Builtin<&TileDestroy>},
    TILE_SET("change", m_spriteIndex),
    TILE_SET("xscale", m_xscale),
    TILE_SET("yscale", m_yscale),
    TILE_SET("blend", m_blend),
    TILE_SET("alpha", m_alpha),
    TILE_SET("x", m_x),
    TILE_SET("y", m_y),
    {"layer_tile_region", 5, Builtin<&TileRegion>},
    TILE_SET("visible", m_visible),
    TILE_GET("sprite", m_spriteIndex),
    TILE_GET("xscale", m_xscale),
    TILE_GET("yscale", m_yscale),
    TILE_GET("blend", m_blend),
    TILE_GET("alpha", m_alpha),
    TILE_GET("x", m_x),
    TILE_GET("y", m_y),
    {"layer_tile_get_region", 1, Builtin<&TileGetRegion>},
    TILE_GET("visible", m_visible),
};

#undef TILE_SET
#undef TILE_GET

} // namespace

void Function_LayerSprite_Register() { Function_AddTable(kSpriteBuiltins); }
void Function_LayerTile_Register() { Function_AddTable(kTileBuiltins); }
