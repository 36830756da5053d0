// Tile collisions: the cells of a tilemap layer element against a point, a box, the
// ellipse inscribed in a box, a line, or an instance placed at a trial position. A cell
// is read through the tilemap's mask and the global tile mask; tile index 0 is empty.
// Precise tests look the tile's image up in the tileset's collision-mask sprite and
// never read outside that mask or the tileset's frames table. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Object/CollisionQuery.h"
#include "Sprite/Background.h"

class CInstance;
class CSprite;

// Tile data word.
constexpr uint32_t kTileIndexMask = 0x7FFFF; // bits 0-18; 0 = empty
constexpr uint32_t kTileMirror = 1u << 28;
constexpr uint32_t kTileFlip = 1u << 29;
constexpr uint32_t kTileRotate = 1u << 30;

// The global tile mask (tilemap_set_global_mask), combined with each tilemap's own;
// 0x7FFFFFFF at start.
extern uint32_t g_TileGlobalMask;

// Where a tile's corners fall in the collision-mask image: top-left, top-right,
// bottom-right, bottom-left.
struct TileCorners {
  float x[4];
  float y[4];
};
void Tile_GetCorners(TileCorners* out, int32_t row, int32_t column, int32_t tileWidth, int32_t tileHeight,
                     uint32_t tileData, const CBackground* tileset);

// A tilemap as the tests read it, resolved from its element, layer and tile set.
struct TilemapView {
  float originX = 0.0f; // element position plus its layer's
  float originY = 0.0f;
  int32_t width = 0; // in cells
  int32_t height = 0;
  const uint32_t* cells = nullptr; // width x height, row by row
  uint32_t mask = 0x7FFFFFFF;      // the element's mask and the global one
  float frame = 0.0f;              // current animation frame
  const CBackground* tileset = nullptr;
  const CSprite* maskSprite = nullptr; // has collision masks
  const uint8_t* maskData = nullptr;   // its frame-0 mask
  int32_t columns = 1;                 // tile images per row of the mask image

  float CellWidth() const;
  float CellHeight() const;
  bool Precise() const;
  // The tile image of cell (i, j), 0 for an empty cell or one outside the tile set.
  int32_t TileImage(int32_t i, int32_t j, uint32_t* data) const;
  // The corners of a tile image in the mask image.
  void Corners(int32_t image, uint32_t data, TileCorners* out) const;
};

// Tests on a resolved tilemap; precise checking as each test's prec asks (point: by the
// mask sprite's collision kind alone).
bool TilemapView_Rect(const TilemapView& view, float x1, float y1, float x2, float y2, bool prec);
bool TilemapView_Ellipse(const TilemapView& view, float x1, float y1, float x2, float y2, bool prec);
bool TilemapView_Line(const TilemapView& view, float x1, float y1, float x2, float y2, bool prec);
bool TilemapView_Point(const TilemapView& view, float x, float y);
// Self at its current position and bounding box.
bool TilemapView_Instance(const TilemapView& view, CInstance* self, bool prec);

// Resolving a tilemap element id in the current room. testName names
// the test in the missing-tile-set error; false (no error) when the element is gone,
// is no tilemap, or has no layer or tile data, or its mask sprite has no masks.
bool Tilemap_GetView(int32_t elementId, const char* testName, TilemapView* out);
// The element's own position, for ordering results; false when it is not a live tilemap.
bool Tilemap_GetElementPosition(int32_t elementId, float* x, float* y);

// The tests on a tilemap reference (RefType tilemap, index = element id): true on a hit,
// the reference then appended to the list when one is given.
bool Tilemap_CollisionRect(float x1, float y1, float x2, float y2, const RValue& tilemap,
                           CollisionResultList* list, bool prec);
bool Tilemap_CollisionEllipse(float x1, float y1, float x2, float y2, const RValue& tilemap,
                              CollisionResultList* list, bool prec);
bool Tilemap_CollisionLine(float x1, float y1, float x2, float y2, const RValue& tilemap,
                           CollisionResultList* list, bool prec);
bool Tilemap_PointPlace(float x, float y, const RValue& tilemap, CollisionResultList* list);
// Self moved to (x, y) for the test; its position and box are put back before return.
bool Tilemap_InstancePlace(CInstance* self, float x, float y, const RValue& tilemap,
                           CollisionResultList* list, bool prec);
