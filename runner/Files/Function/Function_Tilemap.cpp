// Tilemaps and tile data words: tilemap elements on the target room's layers (create,
// destroy, find) and their cells, size, position, tile set and masks, and the tile_*
// built-ins that read and build tile words; tile sets as scripts see them and the
// draw_tile / draw_tilemap drawing built-ins. Cells still in the game data's run-length
// form are decoded into owned cells before any read or write. Sizes are computed in
// 64 bits: a map is refused when its cells would not fit, never made too small.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "Code/Builtins.h"
#include "Code/Conversions.h"
#include "Code/Exception.h"
#include "Function/Function_Init.h"
#include "Graphics/BuiltinHelpers.h"
#include "Graphics/GraphicsFrontEnd.h"
#include "Graphics/TextureTable.h"
#include "Object/Instance.h"
#include "Object/Struct.h"
#include "Platform/MemoryManager.h"
#include "Room/Layer.h"
#include "Room/LayerDraw.h"
#include "Room/Room.h"
#include "Room/TilemapCollision.h"
#include "Sprite/Sprite.h"

namespace {

// The most cells a map may have: its bytes must fit a signed 32-bit size.
constexpr int64_t kMaxCells = INT32_MAX / 4;

CLayer* LayerArg(CRoom* room, const RValue* args, int32_t i) { return Layer_FromArg(room, args, i); }

bool CountIs(const BuiltinCall& c, int32_t argc, const char* name, const char* tail = "") {
  if (c.argc == argc) return true;
  Error_Report("%s() - wrong number of arguments%s", name, tail);
  return false;
}

enum class Missing { Warn, Silent };

// The tilemap element of argument 0 in the target room: its whole type word must be 5,
// so one waiting for removal is not found. A missing one warns as "<warnName>() -
// couldn't find specified tilemap" when asked.
CLayerTilemapElement* FindTilemap(const BuiltinCall& c, Missing missing, const char* warnName,
                                  bool needLayer = false) {
  CRoom* room = Layer_GetTargetRoom();
  CLayerElementBase* e = room ? Layer_GetElementFromId(room, Arg_GetInt32(c.args, 0), nullptr) : nullptr;
  if (e && e->m_type == LAYER_ELEMENT_TILEMAP && (!needLayer || e->m_layer))
    return static_cast<CLayerTilemapElement*>(e);
  if (missing == Missing::Warn) Error_ShowWarning("%s() - couldn't find specified tilemap\n", warnName);
  return nullptr;
}

// Owned cells, decoded from the data when needed; null when the map has none.
uint32_t* CellsOf(CLayerTilemapElement* t) { return Tilemap_EnsureOwnedCells(t) ? t->m_cells : nullptr; }

uint32_t IndexMask(const CLayerTilemapElement* t) { return t->m_dataMask & g_TileGlobalMask & kTileIndexMask; }

// Whether the tile set takes the word's index (after the masks); a missing tile set takes any.
bool IndexFits(const CLayerTilemapElement* t, uint32_t data) {
  const CBackground* tileset = Background_Get(t->m_tilesetIndex);
  return !tileset || int64_t(data & IndexMask(t)) < tileset->m_tileCount;
}

// The cell under a room position. False when the position is outside the map (NaN and
// infinities included), with no message, or after reporting missing cells or tile set
// (the texts end with tail).
bool CellAt(CLayerTilemapElement* t, const char* name, const char* tail, float px, float py, int32_t* cx,
            int32_t* cy) {
  if (!CellsOf(t)) {
    Error_Report("%s() - tilemap element corrupted%s", name, tail);
    return false;
  }
  const CBackground* tileset = Background_Get(t->m_tilesetIndex);
  if (!tileset) {
    Error_Report("%s() - could not find tileset for this map%s", name, tail);
    return false;
  }
  float ox = t->m_x + (t->m_layer ? t->m_layer->m_xoffset : 0.0f);
  float oy = t->m_y + (t->m_layer ? t->m_layer->m_yoffset : 0.0f);
  float pw = float(int64_t(tileset->m_tileWidth) * t->m_width);
  float ph = float(int64_t(tileset->m_tileHeight) * t->m_height);
  float dx = px - ox, dy = py - oy;
  if (!(dx >= 0.0f && dx < pw && dy >= 0.0f && dy < ph)) return false;
  *cx = int32_t(std::floor((1.0f / float(tileset->m_tileWidth)) * dx));
  *cy = int32_t(std::floor((1.0f / float(tileset->m_tileHeight)) * dy));
  return true;
}

int32_t Clamp(int32_t v, int32_t size) { return v < 0 ? 0 : v >= size ? size - 1 : v; }
uint32_t& CellRef(CLayerTilemapElement* t, int32_t cx, int32_t cy) {
  return t->m_cells[int64_t(Clamp(cy, t->m_height)) * t->m_width + Clamp(cx, t->m_width)];
}

// Zeroed cells for a map of that size; null (nothing made) for a negative size or one
// too large. An empty map has no cells.
bool MakeCells(int32_t width, int32_t height, uint32_t** cells) {
  int64_t count = int64_t(width) * height;
  if (width < 0 || height < 0 || count > kMaxCells) return false;
  *cells = count > 0 ? static_cast<uint32_t*>(MemoryManager::Alloc(uint64_t(count) * 4, __FILE__, __LINE__, true))
                     : nullptr;
  return true;
}

// --- tilemap elements on layers

void SetTilemapRef(RValue* result, int32_t id) { Value_AssignRef(result, REFTYPE_TILEMAP, id); }

void LayerTilemapCreate(const BuiltinCall& c) {
  SetTilemapRef(c.result, -1);
  if (!CountIs(c, 6, "layer_tilemap_create")) return;
  CRoom* room = Layer_GetTargetRoom();
  CLayer* layer = room ? LayerArg(room, c.args, 0) : nullptr;
  if (!layer) {
    Error_Report("layer_tilemap_create() - could not find specified layer in current room\n");
    return;
  }
  float x = Arg_GetFloat(c.args, 1), y = Arg_GetFloat(c.args, 2);
  int32_t tileset = Arg_GetInt32(c.args, 3);
  int32_t width = Arg_GetInt32(c.args, 4), height = Arg_GetInt32(c.args, 5);
  uint32_t* cells = nullptr;
  if (!MakeCells(width, height, &cells)) {
    Error_ShowWarning("layer_tilemap_create() - tilemap of %d by %d cells cannot be made\n", width, height);
    return;
  }
  CLayerTilemapElement* t = LayerElement_AllocTilemap();
  t->m_tilesetIndex = tileset;
  t->m_x = x;
  t->m_y = y;
  t->m_width = width;
  t->m_height = height;
  t->m_cells = cells;
  t->m_id = LayerElement_NewId();
  Layer_InsertElement(room, layer, t, false);
  if (Layer_TargetIsCurrent(room)) t->m_runtimeMade = true;
  SetTilemapRef(c.result, t->m_id);
}

void LayerTilemapDestroy(const BuiltinCall& c) {
  Value_AssignReal(c.result, -1.0);
  if (CountIs(c, 1, "layer_tilemap_destroy")) Layer_DestroyElementById(Layer_GetTargetRoom(), Arg_GetInt32(c.args, 0));
}

void LayerTilemapExists(const BuiltinCall& c) {
  Value_AssignReal(c.result, 0.0);
  if (!CountIs(c, 2, "layer_tilemap_exists")) return;
  CRoom* room = Layer_GetTargetRoom();
  CLayer* layer = room ? LayerArg(room, c.args, 0) : nullptr;
  if (!layer) {
    Error_ShowWarning("layer_tilemap_exists() - specified tilemap not found\n");
    return;
  }
  int32_t id = Arg_GetInt32(c.args, 1);
  for (CLayerElementBase* e = layer->m_elements.head; e; e = e->m_next) {
    if (e->m_id != id) continue;
    Value_AssignReal(c.result, e->m_type == LAYER_ELEMENT_TILEMAP ? 1.0 : 0.0);
    return;
  }
}

void LayerTilemapGetId(const BuiltinCall& c) {
  SetTilemapRef(c.result, -1);
  if (!CountIs(c, 1, "layer_tilemap_get_id")) return;
  CRoom* room = Layer_GetTargetRoom();
  CLayer* layer = room ? LayerArg(room, c.args, 0) : nullptr;
  if (!layer) {
    Error_ShowWarning("layer_tilemap_get_id() - specified tilemap not found\n");
    return;
  }
  // By the layer's name first (data tilemaps carry it); a named element of another kind
  // ends that search. Then the last tilemap of the list.
  CLayerElementBase* found = nullptr;
  for (CLayerElementBase* e = layer->m_name ? layer->m_elements.head : nullptr; e; e = e->m_next) {
    if (!e->m_name || strcasecmp(e->m_name, layer->m_name) != 0) continue;
    if (e->m_type == LAYER_ELEMENT_TILEMAP) found = e;
    break;
  }
  for (CLayerElementBase* e = layer->m_elements.tail; e && !found; e = e->m_prev)
    if (e->m_type == LAYER_ELEMENT_TILEMAP) found = e;
  if (!found) return;
  Tilemap_EnsureOwnedCells(static_cast<CLayerTilemapElement*>(found));
  SetTilemapRef(c.result, found->m_id);
}

// The tilemap of argument 0 as the collision-mask built-ins take it: a 64-bit argument
// cut to its low 32 bits, on a layer and with cells.
CLayerTilemapElement* ColmaskTilemap(const BuiltinCall& c) {
  CRoom* room = Layer_GetTargetRoom();
  int32_t id = int32_t(Arg_GetInt64(c.args, 0));
  CLayerElementBase* e = room ? Layer_GetElementFromId(room, id, nullptr) : nullptr;
  if (!e || e->m_type != LAYER_ELEMENT_TILEMAP || !e->m_layer) return nullptr;
  auto* t = static_cast<CLayerTilemapElement*>(e);
  return t->m_cells ? t : nullptr;
}

// The sprite of the tile set's own image, null when the tile set or its sprite is missing.
CSprite* TilesetSprite(const CLayerTilemapElement* t) {
  const CBackground* tileset = Background_Get(t->m_tilesetIndex);
  return tileset ? Sprite_Get(tileset->m_spriteIndex) : nullptr;
}

void LayerTilemapGetColmask(const BuiltinCall& c) {
  Value_AssignRef(c.result, REFTYPE_SPRITE, -1);
  CLayerTilemapElement* t = ColmaskTilemap(c);
  if (!t) return;
  if (t->m_colmask >= 0) {
    Value_AssignRef(c.result, REFTYPE_SPRITE, t->m_colmask);
  } else if (const CBackground* tileset = Background_Get(t->m_tilesetIndex)) {
    Value_AssignRef(c.result, REFTYPE_SPRITE, tileset->m_spriteIndex);
  }
}

// The new mask must have the tile set image's size, so a tile's place in it is the same.
void LayerTilemapSetColmask(const BuiltinCall& c) {
  Value_AssignReal(c.result, -1.0);
  CLayerTilemapElement* t = ColmaskTilemap(c);
  if (!t) return;
  int32_t index = Arg_GetRefIndex(c.args, 1, REFTYPE_SPRITE, Sprite_Count(), static_cast<const void* const*>(nullptr),
                                  false, false);
  const CSprite* sprite = Sprite_Get(index);
  const CSprite* own = TilesetSprite(t);
  if (!sprite || !own) return;
  if (sprite->m_width != own->m_width || sprite->m_height != own->m_height)
    Error_Report("layer_tilemap_set_colmask size mismatch, expecting %d by %d and received %d by %d\n",
                 own->m_width, own->m_height, sprite->m_width, sprite->m_height);
  t->m_colmask = index;
  Value_AssignReal(c.result, 0.0);
}

// --- cells

// What tilemap_get and draw_tilemap start with: result -1, the count, the tilemap (a
// warning when missing) and its cells ("tilemap element corrupted" without them).
CLayerTilemapElement* TilemapWithCells(const BuiltinCall& c, int32_t argc, const char* name) {
  Value_AssignReal(c.result, -1.0);
  if (!CountIs(c, argc, name)) return nullptr;
  CLayerTilemapElement* t = FindTilemap(c, Missing::Warn, name);
  if (t && !CellsOf(t)) {
    Error_Report("%s() - tilemap element corrupted", name);
    return nullptr;
  }
  return t;
}

void TilemapGet(const BuiltinCall& c) {
  CLayerTilemapElement* t = TilemapWithCells(c, 3, "tilemap_get");
  if (!t) return;
  int32_t cx = Arg_GetInt32(c.args, 1), cy = Arg_GetInt32(c.args, 2);
  if (cx >= 0 && cx < t->m_width && cy >= 0 && cy < t->m_height)
    Value_AssignReal(c.result, double(t->m_cells[int64_t(cy) * t->m_width + cx]));
}

// The pixel readers: the cell's word, its column or its row.
enum class PixelRead { Cell, Column, Row };
template <PixelRead kRead> void TilemapAtPixel(const BuiltinCall& c) {
  static const char* const kNames[] = {"tilemap_get_at_pixel", "tilemap_get_cell_x_at_pixel",
                                       "tilemap_get_cell_y_at_pixel"};
  const char* name = kNames[int(kRead)];
  Value_AssignReal(c.result, -1.0);
  if (!CountIs(c, 3, name)) return;
  CLayerTilemapElement* t = FindTilemap(c, Missing::Warn, name, true);
  int32_t cx, cy;
  if (!t || !CellAt(t, name, "", Arg_GetFloat(c.args, 1), Arg_GetFloat(c.args, 2), &cx, &cy)) return;
  if (kRead == PixelRead::Cell) Value_AssignReal(c.result, double(CellRef(t, cx, cy)));
  if (kRead == PixelRead::Column) Value_AssignReal(c.result, cx);
  if (kRead == PixelRead::Row) Value_AssignReal(c.result, cy);
}

void TilemapSet(const BuiltinCall& c) {
  Value_AssignBool(c.result, false);
  if (!CountIs(c, 4, "tilemap_set", "\n")) return;
  CLayerTilemapElement* t = FindTilemap(c, Missing::Warn, "tilemap_set");
  if (!t) return;
  if (!CellsOf(t)) {
    Error_ShowWarning("tilemap_set() - tilemap is 0 by 0, not setting anything\n");
    return;
  }
  int32_t cx = Arg_GetInt32(c.args, 2), cy = Arg_GetInt32(c.args, 3);
  if (cx < 0 || cx >= t->m_width || cy < 0 || cy >= t->m_height) return;
  uint32_t data = uint32_t(Arg_GetInt32(c.args, 1));
  if (!IndexFits(t, data)) {
    Error_ShowWarning("tilemap_set() - tile index outside tile set size\n");
    return;
  }
  t->m_cells[int64_t(cy) * t->m_width + cx] = data;
  Value_AssignBool(c.result, true);
}

void TilemapSetAtPixel(const BuiltinCall& c) {
  Value_AssignBool(c.result, false);
  if (!CountIs(c, 4, "tilemap_set_at_pixel")) return;
  CLayerTilemapElement* t = FindTilemap(c, Missing::Warn, "tilemap_set_at_pixel", true);
  int32_t cx, cy;
  if (!t || !CellAt(t, "tilemap_set_at_pixel", "\n", Arg_GetFloat(c.args, 2), Arg_GetFloat(c.args, 3), &cx, &cy))
    return;
  uint32_t data = uint32_t(Arg_GetInt32(c.args, 1));
  if (!IndexFits(t, data)) {
    Error_ShowWarning("tilemap_set_at_pixel() - tile index outside tile set count\n");
    return;
  }
  CellRef(t, cx, cy) = data;
  Value_AssignBool(c.result, true);
}

void TilemapClear(const BuiltinCall& c) {
  Value_AssignReal(c.result, -1.0);
  if (!CountIs(c, 2, "tilemap_clear")) return;
  CLayerTilemapElement* t = FindTilemap(c, Missing::Silent, "tilemap_clear", true);
  if (!t) return;
  if (!CellsOf(t)) {
    Error_Report("tilemap_clear() - tilemap element corrupted");
    return;
  }
  uint32_t data = uint32_t(Arg_GetInt32(c.args, 1));
  int64_t count = int64_t(t->m_width) * t->m_height;
  for (int64_t i = 0; i < count; ++i)
    t->m_cells[i] = data;
}

// Resizes, keeping the cells that both sizes share. A request below 1 becomes 1; one
// whose cells would not fit changes nothing.
void Tilemap_Resize(CLayerTilemapElement* t, int32_t width, int32_t height) {
  if (width == t->m_width && height == t->m_height) return;
  width = width < 1 ? 1 : width;
  height = height < 1 ? 1 : height;
  uint32_t* cells = nullptr;
  if (!MakeCells(width, height, &cells)) {
    Error_ShowWarning("tilemap resize - tilemap of %d by %d cells cannot be made\n", width, height);
    return;
  }
  uint32_t* old = CellsOf(t);
  if (old) {
    int32_t rows = height < t->m_height ? height : t->m_height;
    int32_t columns = width < t->m_width ? width : t->m_width;
    for (int32_t row = 0; row < rows; ++row)
      std::memcpy(cells + int64_t(row) * width, old + int64_t(row) * t->m_width, size_t(columns) * 4);
    MemoryManager::Free(old);
  }
  t->m_cells = cells;
  t->m_width = width;
  t->m_height = height;
}

template <bool kHeight> void TilemapSetSize(const BuiltinCall& c) {
  const char* name = kHeight ? "tilemap_set_height" : "tilemap_set_width";
  Value_AssignReal(c.result, -1.0);
  if (!CountIs(c, 2, name)) return;
  CLayerTilemapElement* t = FindTilemap(c, Missing::Silent, name);
  if (!t) return;
  int32_t size = Arg_GetInt32(c.args, 1);
  Tilemap_Resize(t, kHeight ? t->m_width : size, kHeight ? size : t->m_height);
}

// --- plain fields

// A field getter: the count, the tilemap (warning or silent), then the value.
template <auto kRead> void TilemapGetField(const BuiltinCall& c, const char* name, Missing missing,
                                           const char* warnName = nullptr) {
  Value_AssignReal(c.result, -1.0);
  if (!CountIs(c, 1, name)) return;
  if (CLayerTilemapElement* t = FindTilemap(c, missing, warnName ? warnName : name)) kRead(c, t);
}

void ReadFrame(const BuiltinCall& c, CLayerTilemapElement* t) { Value_AssignReal(c.result, t->m_animationTime); }
void ReadMask(const BuiltinCall& c, CLayerTilemapElement* t) { Value_AssignReal(c.result, double(t->m_dataMask)); }
void ReadWidth(const BuiltinCall& c, CLayerTilemapElement* t) { Value_AssignReal(c.result, t->m_width); }
void ReadHeight(const BuiltinCall& c, CLayerTilemapElement* t) { Value_AssignReal(c.result, t->m_height); }
void ReadX(const BuiltinCall& c, CLayerTilemapElement* t) { Value_AssignReal(c.result, t->m_x); }
void ReadY(const BuiltinCall& c, CLayerTilemapElement* t) { Value_AssignReal(c.result, t->m_y); }
template <bool kHeight> void ReadTileSize(const BuiltinCall& c, CLayerTilemapElement* t) {
  const CBackground* tileset = Background_Get(t->m_tilesetIndex);
  if (!tileset) {
    Error_Report("%s() - could not find tileset for this map",
                 kHeight ? "tilemap_get_tile_height" : "tilemap_get_tile_width");
    return;
  }
  Value_AssignReal(c.result, kHeight ? tileset->m_tileHeight : tileset->m_tileWidth);
}

void TilemapGetFrame(const BuiltinCall& c) { TilemapGetField<ReadFrame>(c, "tilemap_get_frame", Missing::Warn); }
void TilemapGetMask(const BuiltinCall& c) {
  TilemapGetField<ReadMask>(c, "tilemap_get_mask", Missing::Warn, "tilemap_set_mask");
}
void TilemapGetWidth(const BuiltinCall& c) { TilemapGetField<ReadWidth>(c, "tilemap_get_width", Missing::Silent); }
void TilemapGetHeight(const BuiltinCall& c) {
  TilemapGetField<ReadHeight>(c, "tilemap_get_height", Missing::Silent);
}
void TilemapGetX(const BuiltinCall& c) { TilemapGetField<ReadX>(c, "tilemap_get_x", Missing::Silent); }
void TilemapGetY(const BuiltinCall& c) { TilemapGetField<ReadY>(c, "tilemap_get_y", Missing::Silent); }
void TilemapGetTileWidth(const BuiltinCall& c) {
  TilemapGetField<ReadTileSize<false>>(c, "tilemap_get_tile_width", Missing::Silent);
}
void TilemapGetTileHeight(const BuiltinCall& c) {
  TilemapGetField<ReadTileSize<true>>(c, "tilemap_get_tile_height", Missing::Silent);
}

void TilemapGetTileset(const BuiltinCall& c) {
  if (!CountIs(c, 1, "tilemap_get_tileset")) return;
  Value_AssignRef(c.result, REFTYPE_TILESET, -1);
  if (CLayerTilemapElement* t = FindTilemap(c, Missing::Silent, "tilemap_get_tileset"))
    Value_AssignRef(c.result, REFTYPE_TILESET, t->m_tilesetIndex);
}

// A field setter: the count, the tilemap, then the value of argument 1.
template <auto kWrite> void TilemapSetField(const BuiltinCall& c, const char* name, Missing missing) {
  Value_AssignReal(c.result, -1.0);
  if (!CountIs(c, 2, name)) return;
  if (CLayerTilemapElement* t = FindTilemap(c, missing, name)) kWrite(c, t);
}
void WriteTileset(const BuiltinCall& c, CLayerTilemapElement* t) { t->m_tilesetIndex = Arg_GetInt32(c.args, 1); }
void WriteX(const BuiltinCall& c, CLayerTilemapElement* t) { t->m_x = Arg_GetFloat(c.args, 1); }
void WriteY(const BuiltinCall& c, CLayerTilemapElement* t) { t->m_y = Arg_GetFloat(c.args, 1); }
void WriteMask(const BuiltinCall& c, CLayerTilemapElement* t) { t->m_dataMask = Arg_GetUint32(c.args, 1); }

void TilemapTileset(const BuiltinCall& c) { TilemapSetField<WriteTileset>(c, "tilemap_tileset", Missing::Silent); }
void TilemapX(const BuiltinCall& c) { TilemapSetField<WriteX>(c, "tilemap_x", Missing::Silent); }
void TilemapY(const BuiltinCall& c) { TilemapSetField<WriteY>(c, "tilemap_y", Missing::Silent); }
void TilemapSetMask(const BuiltinCall& c) { TilemapSetField<WriteMask>(c, "tilemap_set_mask", Missing::Warn); }

double TilemapGetGlobalMask() { return double(g_TileGlobalMask); }
void TilemapSetGlobalMask(const BuiltinCall& c) {
  Value_AssignReal(c.result, -1.0);
  if (CountIs(c, 1, "tilemap_set_global_mask")) g_TileGlobalMask = Arg_GetUint32(c.args, 0);
}

// --- tile sets and tile drawing

// The depth draw_tile and draw_tilemap draw at: the forced one while forcing is on,
// else the calling instance's (draw_tile only), else the current draw depth.
float TileDrawDepth(KXObjectBase* self, bool fromInstance) {
  if (g_LayerForceDrawDepth) return g_LayerForcedDepth;
  if (fromInstance && self && self->m_kind == OBJECT_KIND_INSTANCE)
    return Graphics_ClampDepth(static_cast<CInstance*>(self)->m_depth);
  return Graphics_DrawDepth;
}

void DrawTile(const BuiltinCall& c) {
  Value_AssignReal(c.result, -1.0);
  if (!CountIs(c, 5, "draw_tile")) return;
  CBackground* tileset = Background_Get(Arg_GetInt32(c.args, 0));
  if (!tileset) {
    Error_ShowWarning("draw_tile() - couldn't find specified tilemap\n");
    return;
  }
  int32_t data = Arg_GetInt32(c.args, 1);
  if (int32_t(data & kTileIndexMask) >= tileset->m_tileCount) {
    Error_ShowWarning("draw_tile() - tile index outside tile set count\n");
    return;
  }
  float frame = float(Arg_GetInt32(c.args, 2));
  Tile_Draw(tileset, uint32_t(data), frame, Arg_GetFloat(c.args, 3), Arg_GetFloat(c.args, 4),
            TileDrawDepth(c.self, true));
}

void DrawTilemap(const BuiltinCall& c) {
  CLayerTilemapElement* t = TilemapWithCells(c, 3, "draw_tilemap");
  if (!t) return;
  TilemapElement_Draw(Graphics_CullRect, nullptr, t, Arg_GetFloat(c.args, 1), Arg_GetFloat(c.args, 2),
                      TileDrawDepth(c.self, false));
}

// A tile set's image: until tile sets carry their own, the first frame of their sprite,
// the image tile drawing cuts tiles from. Null when the sprite has no frame.
const TexturePageEntry* TilesetEntry(const CBackground* tileset) {
  if (tileset->m_frame) return tileset->m_frame;
  const CSprite* sprite = Sprite_Get(tileset->m_spriteIndex);
  if (!sprite || sprite->m_frameCount < 1) return nullptr;
  return reinterpret_cast<const TexturePageEntry*>(sprite->GetTexturePageEntry(0));
}

// The tile set of argument 0 for the texture built-ins; a missing one is an error.
const CBackground* TextureTileset(const BuiltinCall& c) {
  const CBackground* tileset = Background_Get(Arg_GetInt32(c.args, 0));
  if (!tileset) Error_Report("Trying to get texture from non-existing tileset.");
  return tileset;
}

void TilesetGetTexture(const BuiltinCall& c) {
  const CBackground* tileset = TextureTileset(c);
  if (!tileset) return;
  RValue texture;
  texture.kind = VALUE_PTR;
  texture.ptr = const_cast<TexturePageEntry*>(TilesetEntry(tileset));
  *c.result = std::move(texture);
}

void TilesetGetUvs(const BuiltinCall& c) {
  const CBackground* tileset = TextureTileset(c);
  if (!tileset) return;
  double uvs[8] = {0, 0, 1, 1, 0, 0, 1, 1};
  const TexturePageEntry* e = TilesetEntry(tileset);
  const CTexture* page = e ? Texture_GetIfValid(e->texture) : nullptr;
  if (page && page->width > 0 && page->height > 0 && e->boundingWidth > 0 && e->boundingHeight > 0) {
    double w = page->width, h = page->height;
    double from[8] = {e->x / w,        e->y / h,       (e->x + e->width) / w, (e->y + e->height) / h,
                      double(e->targetX), double(e->targetY), double(e->targetWidth) / e->boundingWidth,
                      double(e->targetHeight) / e->boundingHeight};
    std::copy(std::begin(from), std::end(from), uvs);
  }
  Array_MakeReals(c.result, 8, uvs);
}

std::string TilesetGetName(int32_t index) {
  const char* name = Background_GetName(index);
  return *name ? name : "<undefined>";
}

// Tiles whose animation shows other tiles: the frames of each, up to the first 0, under
// the tile's number; a tile starting with 0 or showing only itself is left out.
KXObjectBase* AnimatedTiles(const CBackground* t) {
  KXObjectBase* frames = Struct_Create();
  int64_t perTile = std::max(t->m_frameCount, 0);
  for (int32_t i = 0; i < t->m_tileCount; ++i) {
    std::vector<double> shown;
    for (int64_t f = 0; f < perTile; ++f) {
      size_t slot = size_t(int64_t(i) * perTile + f);
      int32_t tile = slot < t->m_frames.size() ? t->m_frames[slot] : 0;
      if (tile == 0) break;
      shown.push_back(tile);
    }
    if (shown.empty() || std::all_of(shown.begin(), shown.end(), [&](double s) { return s == i; })) continue;
    RValue array;
    Array_MakeReals(&array, int32_t(shown.size()), shown.data());
    frames->AddRValue(std::to_string(i).c_str(), &array, 0);
  }
  return frames;
}

void TilesetGetInfo(const BuiltinCall& c) {
  const CBackground* t = Background_Get(Arg_GetInt32(c.args, 0));
  if (!t) return;
  const CSprite* sprite = Sprite_Get(t->m_spriteIndex);
  const TexturePageEntry* entry = TilesetEntry(t);
  // A tile set's own image, else (made at run time) its sprite's.
  int32_t width = t->m_frame ? t->m_width : sprite ? sprite->m_width : 0;
  int32_t height = t->m_frame ? t->m_height : sprite ? sprite->m_height : 0;
  KXObjectBase* info = Struct_Create();
  Value_AssignObject(c.result, info);
  const std::pair<const char*, double> head[] = {
      {"width", width},
      {"height", height},
      {"texture", entry ? entry->texture : -1},
      {"tile_width", t->m_tileWidth},
      {"tile_height", t->m_tileHeight},
      {"tile_horizontal_separator", t->m_tileHorizontalSeparator},
      {"tile_vertical_separator", t->m_tileVerticalSeparator},
      {"tile_border_x", t->m_tileBorderX},
      {"tile_border_y", t->m_tileBorderY},
      {"tile_columns", t->Columns(width)},
      {"tile_count", t->m_tileCount},
      {"frame_count", t->m_frameCount},
      {"frame_length_ms", double(t->m_frameLength) / 1000.0},
  };
  for (const auto& [key, value] : head)
    info->AddReal(key, value, 0);
  info->AddObject("frames", AnimatedTiles(t), 0);
  info->AddReal("sprite_index", t->m_spriteIndex, 0);
}

// --- tile data words

constexpr uint32_t kTileKeptBits = 0xFFF80000; // all but the index

// One body for the setters and getters of the word's parts.
enum class TilePart { Empty, Index, Mirror, Flip, Rotate };
constexpr uint32_t kPartBits[] = {0, 0, kTileMirror, kTileFlip, kTileRotate};
constexpr const char* kPartNames[] = {"empty", "index", "mirror", "flip", "rotate"};

template <TilePart kPart> void TileSet(const BuiltinCall& c) {
  Value_AssignReal(c.result, -1.0);
  int32_t argc = kPart == TilePart::Empty ? 1 : 2;
  if (c.argc != argc) {
    Error_Report("tile_set_%s() - wrong number of arguments", kPartNames[int(kPart)]);
    return;
  }
  uint32_t data = uint32_t(Arg_GetInt32(c.args, 0));
  if (kPart == TilePart::Empty) data &= kTileKeptBits;
  if (kPart == TilePart::Index) data = (data & kTileKeptBits) | uint32_t(Arg_GetInt32(c.args, 1));
  if (kPart >= TilePart::Mirror) {
    uint32_t bit = kPartBits[int(kPart)];
    data = Arg_GetFloat(c.args, 1) > 0.5f ? data | bit : data & ~bit;
  }
  Value_AssignReal(c.result, double(int32_t(data)));
}

template <TilePart kPart> void TileGet(const BuiltinCall& c) {
  Value_AssignReal(c.result, -1.0);
  if (c.argc != 1) {
    Error_Report("tilemap_tile_get_%s() - wrong number of arguments", kPartNames[int(kPart)]);
    return;
  }
  uint32_t data = uint32_t(Arg_GetInt32(c.args, 0));
  uint32_t index = data & kTileIndexMask;
  double value = kPart == TilePart::Empty   ? (index == 0 ? 1.0 : 0.0)
                 : kPart == TilePart::Index ? double(index)
                                            : ((data & kPartBits[int(kPart)]) ? 1.0 : 0.0);
  Value_AssignReal(c.result, value);
}

// Rows in the family's registration order.
const BuiltinReg kTilemapElementBuiltins[] = {
    {"layer_tilemap_get_id", 1, Builtin<&LayerTilemapGetId>},
    {"layer_tilemap_exists", 2, Builtin<&LayerTilemapExists>},
    {"layer_tilemap_get_colmask", 1, Builtin<&LayerTilemapGetColmask>},
    {"layer_tilemap_set_colmask", 2, Builtin<&LayerTilemapSetColmask>},
    {"layer_tilemap_create", 6, Builtin<&LayerTilemapCreate>},
    {"layer_tilemap_destroy", 1, Builtin<&LayerTilemapDestroy>},
};

const BuiltinReg kTilemapBuiltins[] = {
    {"tilemap_tileset", 2, Builtin<&TilemapTileset>},
    {"tilemap_x", 2, Builtin<&TilemapX>},
    {"tilemap_y", 2, Builtin<&TilemapY>},
    {"tilemap_set", 4, Builtin<&TilemapSet>},
    {"tilemap_set_at_pixel", 4, Builtin<&TilemapSetAtPixel>},
    {"tileset_get_texture", 1, Builtin<&TilesetGetTexture>},
    {"tileset_get_uvs", 1, Builtin<&TilesetGetUvs>},
    {"tileset_get_name", 1, Builtin<&TilesetGetName>},
    {"tileset_get_info", 1, Builtin<&TilesetGetInfo>},
    {"tilemap_get_tileset", 1, Builtin<&TilemapGetTileset>},
    {"tilemap_get_tile_width", 1, Builtin<&TilemapGetTileWidth>},
    {"tilemap_get_tile_height", 1, Builtin<&TilemapGetTileHeight>},
    {"tilemap_get_width", 1, Builtin<&TilemapGetWidth>},
    {"tilemap_get_height", 1, Builtin<&TilemapGetHeight>},
    {"tilemap_set_width", 1, Builtin<&TilemapSetSize<false>>},
    {"tilemap_set_height", 1, Builtin<&TilemapSetSize<true>>},
    {"tilemap_get_x", 1, Builtin<&TilemapGetX>},
    {"tilemap_get_y", 1, Builtin<&TilemapGetY>},
    {"tilemap_get", 3, Builtin<&TilemapGet>},
    {"tilemap_get_at_pixel", 3, Builtin<&TilemapAtPixel<PixelRead::Cell>>},
    {"tilemap_get_cell_x_at_pixel", 3, Builtin<&TilemapAtPixel<PixelRead::Column>>},
    {"tilemap_get_cell_y_at_pixel", 3, Builtin<&TilemapAtPixel<PixelRead::Row>>},
    {"tilemap_clear", 2, Builtin<&TilemapClear>},
    {"draw_tilemap", 3, Builtin<&DrawTilemap>},
    {"draw_tile", 5, Builtin<&DrawTile>},
    {"tilemap_set_global_mask", 1, Builtin<&TilemapSetGlobalMask>},
    {"tilemap_get_global_mask", 0, Builtin<&TilemapGetGlobalMask>},
    {"tilemap_set_mask", 2, Builtin<&TilemapSetMask>},
    {"tilemap_get_mask", 1, Builtin<&TilemapGetMask>},
    {"tilemap_get_frame", 1, Builtin<&TilemapGetFrame>},
    {"tile_set_empty", 1, Builtin<&TileSet<TilePart::Empty>>},
    {"tile_set_index", 2, Builtin<&TileSet<TilePart::Index>>},
    {"tile_set_flip", 2, Builtin<&TileSet<TilePart::Flip>>},
    {"tile_set_mirror", 2, Builtin<&TileSet<TilePart::Mirror>>},
    {"tile_set_rotate", 2, Builtin<&TileSet<TilePart::Rotate>>},
    {"tile_get_empty", 1, Builtin<&TileGet<TilePart::Empty>>},
    {"tile_get_index", 1, Builtin<&TileGet<TilePart::Index>>},
    {"tile_get_flip", 1, Builtin<&TileGet<TilePart::Flip>>},
    {"tile_get_mirror", 1, Builtin<&TileGet<TilePart::Mirror>>},
    {"tile_get_rotate", 1, Builtin<&TileGet<TilePart::Rotate>>},
};

} // namespace

void Function_Tilemap_Register() {
  Function_AddTable(kTilemapElementBuiltins);
  Function_AddTable(kTilemapBuiltins);
}
