// Tile collisions. Each test visits only the cells under its shape's box, column by
// column, and stops at the first hit. Per-pixel tests map a room point inside a cell
// to the tile's image through the tile corners (which carry mirror, flip and rotate)
// and read the mask sprite's frame-0 mask, bounded by the tile's own rectangle and by
// the mask's size, so a bad tile index or frame can never read outside them.
#include "Room/TilemapCollision.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "Code/Conversions.h"
#include "Code/Exception.h"
#include "Object/Instance.h"
#include "Room/Layer.h"
#include "Room/Room.h"
#include "Sprite/Sprite.h"

uint32_t g_TileGlobalMask = 0x7FFFFFFF;

namespace {

// Sample spacing along a line, in pixels.
constexpr float kLineStep = 0.25f;
// Line samples per cell at most (a cell is a few hundred pixels wide at most; this only
// keeps absurd tile sizes finite).
constexpr double kMaxLineSamples = 1 << 20;

struct Cell {
  float left, top, right, bottom;
};

Cell CellAt(const TilemapView& v, int32_t i, int32_t j) {
  float w = v.CellWidth(), h = v.CellHeight();
  float left = v.originX + float(i) * w, top = v.originY + float(j) * h;
  return Cell{left, top, left + w, top + h};
}

// The first cell index of a range starting at room coordinate lo, and the last one
// (as a float, compared as the range test does); an empty range when first > last.
struct CellRange {
  int32_t first;
  float last;
};
CellRange RangeOf(float lo, float hi, float origin, float size, int32_t count) {
  float start = std::trunc(std::max(0.0f, (lo - origin) / size));
  float last = std::min((hi - origin) / size, float(count - 1));
  if (!(start <= last)) return CellRange{1, 0.0f}; // also NaN
  return CellRange{int32_t(start), last};
}

// Calls visit(i, j, image, data) for each non-empty tile of the ranges, column by
// column; true at the first visit that answers true.
template <typename F> bool ForEachTile(const TilemapView& v, CellRange ri, CellRange rj, F visit) {
  for (int32_t i = ri.first; float(i) <= ri.last; ++i)
    for (int32_t j = rj.first; float(j) <= rj.last; ++j) {
      uint32_t data = 0;
      int32_t image = v.TileImage(i, j, &data);
      if (image != 0 && visit(i, j, image, data)) return true;
    }
  return false;
}

// A tile image placed on a cell: room points to mask pixels.
struct TileImageMap {
  const TilemapView& view;
  TileCorners c;
  Cell cell;
  double minX, minY, maxX, maxY; // the tile's own pixels in the mask image

  TileImageMap(const TilemapView& v, const Cell& target, int32_t image, uint32_t data)
      : view(v), cell(target) {
    v.Corners(image, data, &c);
    float x0 = std::min({c.x[0], c.x[1], c.x[2], c.x[3]}), x1 = std::max({c.x[0], c.x[1], c.x[2], c.x[3]});
    float y0 = std::min({c.y[0], c.y[1], c.y[2], c.y[3]}), y1 = std::max({c.y[0], c.y[1], c.y[2], c.y[3]});
    minX = x0;
    maxX = double(x1) - 1.0;
    minY = y0;
    maxY = double(y1) - 1.0;
  }

  // Whether the mask pixel at the mapped image position (mx, my) is set, the position
  // clamped into the tile's pixels.
  bool PixelAt(double mx, double my) const {
    double px = std::min(std::max(mx, minX), maxX), py = std::min(std::max(my, minY), maxY);
    const CSprite* s = view.maskSprite;
    if (!view.maskData || !(px >= 0.0 && py >= 0.0 && px < s->m_width && py < s->m_height)) return false;
    return s->MaskBitAt(int32_t(px), int32_t(py), view.maskData);
  }
  // Image position of the fractions (fx, fy) of the cell.
  void Map(double fx, double fy, double* mx, double* my) const {
    *mx = c.x[0] + (c.x[1] - c.x[0]) * fx + (c.x[3] - c.x[0]) * fy;
    *my = c.y[0] + (c.y[1] - c.y[0]) * fx + (c.y[3] - c.y[0]) * fy;
  }
  // Whether the room point lies on a set pixel of the tile (floor of the mapped position).
  bool Solid(double rx, double ry) const {
    double fx = (rx - cell.left) / (cell.right - cell.left), fy = (ry - cell.top) / (cell.bottom - cell.top);
    if (!(fx >= 0.0 && fx <= 1.0 && fy >= 0.0 && fy <= 1.0)) return false;
    double mx, my;
    Map(fx, fy, &mx, &my);
    return PixelAt(std::floor(mx), std::floor(my));
  }
};

// The cell's whole pixels (as offsets from its corner) meeting the closed room box
// [x1, x2] x [y1, y2]: pixel u spans [left + u, left + u + 1).
bool PixelSpan(float lo, float hi, float cellLo, int32_t size, int32_t* first, int32_t* last) {
  double a = std::floor(double(lo) - cellLo), b = std::floor(double(hi) - cellLo);
  a = std::max(a, 0.0);
  b = std::min(b, double(size - 1));
  if (!(a <= b)) return false;
  *first = int32_t(a);
  *last = int32_t(b);
  return true;
}

// Calls test(room centre x, y) for the cell's pixels meeting the box; true at the first true.
template <typename F>
bool AnyCellPixel(const TilemapView& v, const Cell& cell, float x1, float y1, float x2, float y2, F test) {
  int32_t u0, u1, v0, v1;
  if (!PixelSpan(x1, x2, cell.left, int32_t(v.CellWidth()), &u0, &u1)) return false;
  if (!PixelSpan(y1, y2, cell.top, int32_t(v.CellHeight()), &v0, &v1)) return false;
  for (int32_t pv = v0; pv <= v1; ++pv)
    for (int32_t pu = u0; pu <= u1; ++pu)
      if (test(double(cell.left) + pu + 0.5, double(cell.top) + pv + 0.5)) return true;
  return false;
}

// The ellipse covering the whole pixels of the box (x1, y1)-(x2, y2), ordered.
struct Ellipse {
  double cx, cy, rx, ry;
  Ellipse(float x1, float y1, float x2, float y2)
      : cx((double(x1) + x2 + 1.0) / 2.0), cy((double(y1) + y2 + 1.0) / 2.0),
        rx((double(x2) - x1 + 1.0) / 2.0), ry((double(y2) - y1 + 1.0) / 2.0) {}
  bool Contains(double x, double y) const {
    double nx = (x - cx) / rx, ny = (y - cy) / ry;
    return nx * nx + ny * ny <= 1.0;
  }
};

// Whether the ellipse covers a pixel centre of the cell.
bool EllipseTileRect(const TilemapView& v, const Cell& cell, const Ellipse& e, float x1, float y1, float x2,
                     float y2) {
  return AnyCellPixel(v, cell, x1, y1, x2, y2, [&](double x, double y) { return e.Contains(x, y); });
}

// Whether the segment meets the closed cell rectangle (Liang-Barsky clipping).
bool LineTileRect(const Cell& cell, float x1, float y1, float x2, float y2) {
  double t0 = 0.0, t1 = 1.0;
  double dx = double(x2) - x1, dy = double(y2) - y1;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {double(x1) - cell.left, double(cell.right) - x1, double(y1) - cell.top,
                       double(cell.bottom) - y1};
  for (int k = 0; k < 4; ++k) {
    if (p[k] == 0.0) {
      if (q[k] < 0.0) return false;
      continue;
    }
    double t = q[k] / p[k];
    if (p[k] < 0.0)
      t0 = std::max(t0, t);
    else
      t1 = std::min(t1, t);
    if (t0 > t1) return false;
  }
  return true;
}

// Whether the segment, sampled every quarter pixel, meets a set pixel of the tile.
bool LineTileMask(const TileImageMap& map, float x1, float y1, float x2, float y2) {
  double dx = double(x2) - x1, dy = double(y2) - y1;
  double length = std::sqrt(dx * dx + dy * dy);
  if (!std::isfinite(length)) return false;
  double steps = std::min(std::ceil(length / kLineStep), kMaxLineSamples);
  for (double k = 0; k <= steps; ++k) {
    double t = steps > 0 ? k / steps : 0.0;
    if (map.Solid(x1 + dx * t, y1 + dy * t)) return true;
  }
  return false;
}

// The instance's collision sprite: mask_index, else sprite_index.
const CSprite* InstanceSprite(const CInstance* self) {
  return Sprite_Get(self->m_maskIndex >= 0 ? self->m_maskIndex : self->m_spriteIndex);
}

// Whether a room point lies in the instance's shape: its mask when the sprite is
// precise, else its bounding box.
bool InstanceCovers(const CInstance* self, const CSprite* sprite, double x, double y) {
  const BBox& b = self->m_bbox;
  if (sprite->m_collisionKind != SPRITE_COLLISION_PRECISE)
    return x >= b.left && x < b.right && y >= b.top && y < b.bottom;
  SpritePose pose{Real_TruncateInt32(self->m_imageIndex),
                  SpriteRect{b.left, b.top, b.right, b.bottom},
                  self->m_x,
                  self->m_y,
                  self->m_imageXScale,
                  self->m_imageYScale,
                  self->m_imageAngle};
  return sprite->CollidePoint(pose, float(x), float(y));
}

// The element behind a tilemap id, as the tests need it.
struct TilemapElementInfo {
  float x, y;           // the element's own position
  float layerX, layerY; // its layer's offset
  int32_t tilesetIndex;
  int32_t maskSprite; // -1: the tile set's
  int32_t width, height;
  const uint32_t* cells;
  uint32_t mask;
  float frame;
};

bool FindTilemapElement(int32_t elementId, TilemapElementInfo* out);

void AppendRef(CollisionResultList* list, const RValue& tilemap) {
  if (!list) return;
  RValue value;
  Value_InitRef(&value, Value_RefType(&tilemap), Value_RefIndex(&tilemap));
  value.flags = 0;
  list->push_back(value);
}

} // namespace

// ---------------------------------------------------------------------------
// Tile sets.

void Tile_GetCorners(TileCorners* out, int32_t row, int32_t column, int32_t tileWidth, int32_t tileHeight,
                     uint32_t tileData, const CBackground* tileset) {
  // Cells are 2 x border + tile size; the tile sits inside its border.
  int64_t bx = tileset->m_tileBorderX, by = tileset->m_tileBorderY;
  float x0 = float(column * (2 * bx + tileWidth) + bx);
  float y0 = float(row * (2 * by + tileHeight) + by);
  float w = float(tileWidth), h = float(tileHeight);
  enum { TL, TR, BR, BL };
  *out = TileCorners{{x0, x0 + w, x0 + w, x0}, {y0, y0, y0 + h, y0 + h}};
  auto swap = [out](int a, int b) {
    std::swap(out->x[a], out->x[b]);
    std::swap(out->y[a], out->y[b]);
  };
  if (tileData & kTileMirror) {
    swap(TL, TR);
    swap(BL, BR);
  }
  if (tileData & kTileFlip) {
    swap(TL, BL);
    swap(TR, BR);
  }
  if (tileData & kTileRotate) {
    TileCorners old = *out;
    const int from[4] = {BL, TL, TR, BR}; // new TL, TR, BR, BL
    for (int k = 0; k < 4; ++k) {
      out->x[k] = old.x[from[k]];
      out->y[k] = old.y[from[k]];
    }
  }
}

// ---------------------------------------------------------------------------
// The resolved view.

float TilemapView::CellWidth() const { return float(tileset->m_tileWidth); }
float TilemapView::CellHeight() const { return float(tileset->m_tileHeight); }
bool TilemapView::Precise() const {
  return maskSprite && maskSprite->m_collisionKind == SPRITE_COLLISION_PRECISE;
}

int32_t TilemapView::TileImage(int32_t i, int32_t j, uint32_t* data) const {
  if (i < 0 || j < 0 || i >= width || j >= height) return 0;
  uint32_t cell = cells[size_t(j) * size_t(width) + size_t(i)] & mask;
  *data = cell;
  int64_t index = cell & kTileIndexMask;
  if (index == 0) return 0;
  int64_t slot = index * int64_t(tileset->m_frameCount) + int64_t(std::trunc(frame));
  if (slot < 0 || size_t(slot) >= tileset->m_frames.size()) return 0;
  return std::max(tileset->m_frames[size_t(slot)], 0);
}

void TilemapView::Corners(int32_t image, uint32_t data, TileCorners* out) const {
  int32_t perRow = std::max(columns, 1);
  Tile_GetCorners(out, image / perRow, image % perRow, tileset->m_tileWidth, tileset->m_tileHeight, data,
                  tileset);
}

bool TilemapView_Rect(const TilemapView& v, float x1, float y1, float x2, float y2, bool prec) {
  float minX = std::min(x1, x2), maxX = std::max(x1, x2), minY = std::min(y1, y2), maxY = std::max(y1, y2);
  bool precise = prec && v.Precise();
  return ForEachTile(
      v, RangeOf(minX, maxX, v.originX, v.CellWidth(), v.width),
      RangeOf(minY, maxY, v.originY, v.CellHeight(), v.height),
      [&](int32_t i, int32_t j, int32_t image, uint32_t data) {
        if (!precise) return true;
        Cell cell = CellAt(v, i, j);
        if (!(cell.right > minX && cell.left <= maxX && cell.bottom > minY && cell.top <= maxY)) return false;
        TileImageMap map(v, cell, image, data);
        return AnyCellPixel(v, cell, minX, minY, maxX, maxY,
                            [&](double x, double y) { return map.Solid(x, y); });
      });
}

bool TilemapView_Ellipse(const TilemapView& v, float x1, float y1, float x2, float y2, bool prec) {
  float minX = std::min(x1, x2), maxX = std::max(x1, x2), minY = std::min(y1, y2), maxY = std::max(y1, y2);
  bool precise = prec && v.Precise();
  Ellipse e(minX, minY, maxX, maxY);
  return ForEachTile(v, RangeOf(minX, maxX, v.originX, v.CellWidth(), v.width),
                     RangeOf(minY, maxY, v.originY, v.CellHeight(), v.height),
                     [&](int32_t i, int32_t j, int32_t image, uint32_t data) {
                       Cell cell = CellAt(v, i, j);
                       if (!precise) return EllipseTileRect(v, cell, e, minX, minY, maxX, maxY);
                       if (minX >= cell.right || maxX < cell.left || minY >= cell.bottom || maxY < cell.top)
                         return false;
                       TileImageMap map(v, cell, image, data);
                       return AnyCellPixel(v, cell, minX, minY, maxX, maxY, [&](double x, double y) {
                         return e.Contains(x, y) && map.Solid(x, y);
                       });
                     });
}

bool TilemapView_Line(const TilemapView& v, float x1, float y1, float x2, float y2, bool prec) {
  if (x2 < x1) {
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  float minY = std::min(y1, y2), maxY = std::max(y1, y2);
  bool precise = prec && v.Precise();
  return ForEachTile(v, RangeOf(x1, x2, v.originX, v.CellWidth(), v.width),
                     RangeOf(minY, maxY, v.originY, v.CellHeight(), v.height),
                     [&](int32_t i, int32_t j, int32_t image, uint32_t data) {
                       Cell cell = CellAt(v, i, j);
                       if (!precise) return LineTileRect(cell, x1, y1, x2, y2);
                       if (cell.right <= x1 || cell.left > x2 || cell.bottom <= minY || cell.top > maxY)
                         return false;
                       float sx = x1, sy = y1, ex = x2, ey = y2;
                       if (x1 != x2) {
                         float slope = (y2 - y1) / (x2 - x1);
                         sx = std::max(x1, cell.left);
                         sy = y1 + (sx - x1) * slope;
                         ex = std::min(x2, cell.right);
                         ey = y1 + (ex - x1) * slope;
                         if ((cell.top > sy && cell.top > ey) || (cell.bottom <= sy && cell.bottom <= ey))
                           return false;
                       }
                       return LineTileMask(TileImageMap(v, cell, image, data), sx, sy, ex, ey);
                     });
}

bool TilemapView_Point(const TilemapView& v, float x, float y) {
  float ci = (x - v.originX) / v.CellWidth(), cj = (y - v.originY) / v.CellHeight();
  if (!(ci >= 0.0f && cj >= 0.0f && ci < float(v.width) && cj < float(v.height))) return false;
  int32_t i = int32_t(ci), j = int32_t(cj);
  uint32_t data = 0;
  int32_t image = v.TileImage(i, j, &data);
  if (image == 0) return false;
  if (!v.Precise()) return true;
  TileImageMap map(v, CellAt(v, i, j), image, data);
  double mx, my;
  map.Map(double(ci) - i, double(cj) - j, &mx, &my);
  return map.PixelAt(std::nearbyint(mx), std::nearbyint(my));
}

bool TilemapView_Instance(const TilemapView& v, CInstance* self, bool prec) {
  const CSprite* sprite = InstanceSprite(self);
  if (!sprite || !CSprite::GetMaskData(sprite, 0)) return false;
  const BBox& b = self->m_bbox;
  float w = v.CellWidth(), h = v.CellHeight();
  float extentRight = v.originX + float(v.width) * w, extentBottom = v.originY + float(v.height) * h;
  CellRange ri = RangeOf(std::max(b.left, v.originX), std::min(b.right, extentRight), v.originX, w, v.width);
  CellRange rj =
      RangeOf(std::max(b.top, v.originY), std::min(b.bottom, extentBottom), v.originY, h, v.height);
  bool precise = prec && (v.Precise() || sprite->m_collisionKind == SPRITE_COLLISION_PRECISE);
  return ForEachTile(v, ri, rj, [&](int32_t i, int32_t j, int32_t image, uint32_t data) {
    Cell cell = CellAt(v, i, j);
    if (precise) {
      TileImageMap map(v, cell, image, data);
      bool tileMask = v.Precise();
      return AnyCellPixel(v, cell, b.left, b.top, b.right, b.bottom, [&](double x, double y) {
        return InstanceCovers(self, sprite, x, y) && (!tileMask || map.Solid(x, y));
      });
    }
    bool xMeets = std::floor(std::max(b.left, cell.left) + 0.49999f) !=
                  std::floor(std::min(b.right, cell.right) + 0.5f);
    bool yMeets = !(std::floor(std::max(b.top, cell.top) + 0.49999f) ==
                    std::floor(std::min(b.bottom, cell.bottom) + 0.5f));
    return xMeets && yMeets;
  });
}

// ---------------------------------------------------------------------------
// Tests on tilemap references.

bool Tilemap_GetView(int32_t elementId, const char* testName, TilemapView* out) {
  TilemapElementInfo e;
  if (!FindTilemapElement(elementId, &e)) return false;
  const CBackground* tileset = Background_Get(e.tilesetIndex);
  if (!tileset) {
    Error_Report("%s() - could not find tileset for this map", testName);
    return false;
  }
  // A tile set without a tile size cannot place a cell.
  if (tileset->m_tileWidth <= 0 || tileset->m_tileHeight <= 0) return false;
  const CSprite* sprite = Sprite_Get(e.maskSprite != -1 ? e.maskSprite : tileset->m_maskSprite);
  if (!sprite || !CSprite::GetMaskData(sprite, 0)) return false;
  out->originX = e.x + e.layerX;
  out->originY = e.y + e.layerY;
  out->width = e.width;
  out->height = e.height;
  out->cells = e.cells;
  out->mask = e.mask & g_TileGlobalMask;
  out->frame = e.frame;
  out->tileset = tileset;
  out->maskSprite = sprite;
  out->maskData = CSprite::GetMaskData(sprite, 0);
  out->columns = tileset->Columns(sprite->m_width);
  return true;
}

bool Tilemap_GetElementPosition(int32_t elementId, float* x, float* y) {
  TilemapElementInfo e;
  if (!FindTilemapElement(elementId, &e)) return false;
  *x = e.x;
  *y = e.y;
  return true;
}

namespace {

// Resolves the reference and runs the test on the view; appends the reference on a hit.
template <typename F>
bool TilemapTest(const RValue& tilemap, const char* testName, CollisionResultList* list, F test) {
  TilemapView view;
  if (!Tilemap_GetView(Value_RefIndex(&tilemap), testName, &view)) return false;
  if (!test(view)) return false;
  AppendRef(list, tilemap);
  return true;
}

} // namespace

bool Tilemap_CollisionRect(float x1, float y1, float x2, float y2, const RValue& tilemap,
                           CollisionResultList* list, bool prec) {
  return TilemapTest(tilemap, "Tilemap_CollisionRect", list,
                     [&](const TilemapView& v) { return TilemapView_Rect(v, x1, y1, x2, y2, prec); });
}

bool Tilemap_CollisionEllipse(float x1, float y1, float x2, float y2, const RValue& tilemap,
                              CollisionResultList* list, bool prec) {
  return TilemapTest(tilemap, "Tilemap_CollisionRect", list,
                     [&](const TilemapView& v) { return TilemapView_Ellipse(v, x1, y1, x2, y2, prec); });
}

bool Tilemap_CollisionLine(float x1, float y1, float x2, float y2, const RValue& tilemap,
                           CollisionResultList* list, bool prec) {
  return TilemapTest(tilemap, "Tilemap_CollisionLine", list,
                     [&](const TilemapView& v) { return TilemapView_Line(v, x1, y1, x2, y2, prec); });
}

bool Tilemap_PointPlace(float x, float y, const RValue& tilemap, CollisionResultList* list) {
  return TilemapTest(tilemap, "Tilemap_PointPlace", list,
                     [&](const TilemapView& v) { return TilemapView_Point(v, x, y); });
}

bool Tilemap_InstancePlace(CInstance* self, float x, float y, const RValue& tilemap,
                           CollisionResultList* list, bool prec) {
  return TilemapTest(tilemap, "Tilemap_InstancePlace", list, [&](const TilemapView& v) {
    float oldX = self->m_x, oldY = self->m_y;
    BBox oldBox = self->m_bbox;
    uint32_t oldDirty = self->m_instanceFlags & INSTANCE_BBOX_DIRTY;
    self->SetPosition(x, y);
    self->ComputeBoundingBox(false);
    bool hit = TilemapView_Instance(v, self, prec);
    self->SetPosition(oldX, oldY);
    self->m_bbox = oldBox;
    self->m_instanceFlags = (self->m_instanceFlags & ~uint32_t(INSTANCE_BBOX_DIRTY)) | oldDirty;
    return hit;
  });
}

namespace {

// A live tilemap of the current room with its layer and its own cells
// (a template room's cells are still in their packed form and are not read here).
bool FindTilemapElement(int32_t elementId, TilemapElementInfo* out) {
  CLayer* layer = nullptr;
  CLayerElementBase* element = Layer_GetElementFromId(Run_Room, elementId, &layer);
  if (!element || element->Kind() != LAYER_ELEMENT_TILEMAP || !layer) return false;
  auto* tilemap = static_cast<CLayerTilemapElement*>(element);
  if (!tilemap->m_cells || tilemap->m_runBytes != 0 || tilemap->m_width <= 0 || tilemap->m_height <= 0)
    return false;
  out->x = tilemap->m_x;
  out->y = tilemap->m_y;
  out->layerX = layer->m_xoffset;
  out->layerY = layer->m_yoffset;
  out->tilesetIndex = tilemap->m_tilesetIndex;
  out->maskSprite = tilemap->m_colmask;
  out->width = tilemap->m_width;
  out->height = tilemap->m_height;
  out->cells = tilemap->m_cells;
  out->mask = tilemap->m_dataMask;
  out->frame = tilemap->m_animationTime;
  return true;
}

} // namespace
