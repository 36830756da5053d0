// The textured quad writers. Every routine builds the quad's corners around its pivot
// (rotated only when the angle passes the routine's threshold, so sine and cosine are
// computed only then) and writes straight into the batch. Entry routines crop to the
// stored image: a frame's transparent border is skipped in position and texture alike.
#include "Graphics/QuadDraw.h"

#include <algorithm>
#include <cmath>

#include "Debug/Console.h"
#include "Graphics/DrawColour.h"
#include "Graphics/GraphicsFrontEnd.h"
#include "Graphics/TextureTable.h"
#include "Graphics/VertexBatch.h"

namespace {

constexpr float kRotateThreshold = 0.001f;
constexpr float kGeneralRotateThreshold = 0.0001f;

// Page fields are unsigned 16-bit in the file.
float U16(int16_t value) { return float(uint16_t(value)); }

// Texture slots: loaded first (a slot still loading draws nothing), then fetched.
CTexture* FetchTexture(int32_t index) {
  if (!Texture_EnsureLoaded(index, false, false, false, true)) return nullptr;
  CTexture* t = Texture_Get(index, false, false, false, true);
  return t && t->texture ? t : nullptr;
}

// Entries: the page (or its fallback) fetched.
CTexture* FetchEntry(const TexturePageEntry* entry) {
  if (!entry) return nullptr;
  CTexture* t = Texture_Get(entry->texture, false, false, false, true);
  return t && t->texture ? t : nullptr;
}

// A zero target size is repaired in the entry itself, so every later draw agrees.
void RepairTargetSize(TexturePageEntry* entry) {
  if (entry->targetWidth == 0) entry->targetWidth = 1;
  if (entry->targetHeight == 0) entry->targetHeight = 1;
}

// The corners of the box (left, top)-(right, bottom) given relative to (x, y).
QuadCorners Corners(float x, float y, float left, float top, float right, float bottom, float angle,
                    float threshold) {
  const float dx[4] = {left, right, right, left}, dy[4] = {top, top, bottom, bottom};
  QuadCorners q;
  if (std::fabs(angle) < threshold) {
    for (int32_t k = 0; k < 4; ++k)
      q.x[k] = x + dx[k], q.y[k] = y + dy[k];
    return q;
  }
  float s = std::sin(angle), c = std::cos(angle);
  for (int32_t k = 0; k < 4; ++k) {
    q.x[k] = x + c * dx[k] + s * dy[k];
    q.y[k] = y - s * dx[k] + c * dy[k];
  }
  return q;
}

// The texture rectangle of an entry's stored image.
struct UVRect {
  float u0, v0, u1, v1;
};
UVRect PageRect(const TexturePageEntry* e, const CTexture* t) {
  return UVRect{U16(e->x) * t->invGPUWidth, U16(e->y) * t->invGPUHeight, (U16(e->x) + U16(e->width)) * t->invGPUWidth,
                (U16(e->y) + U16(e->height)) * t->invGPUHeight};
}
// The whole image of a texture slot, which may sit in a larger GPU texture.
UVRect SlotRect(const CTexture* t) {
  return UVRect{0.0f, 0.0f, float(t->width) * t->invGPUWidth, float(t->height) * t->invGPUHeight};
}

// Writes one quad (six vertices) or one fan (four) at v.
void WriteQuad(Vertex24* v, const QuadCorners& q, const UVRect& uv, const uint32_t colours[4], bool fan) {
  static const int32_t kListOrder[6] = {0, 1, 2, 2, 3, 0};
  static const int32_t kFanOrder[4] = {0, 1, 2, 3};
  const float us[4] = {uv.u0, uv.u1, uv.u1, uv.u0}, vs[4] = {uv.v0, uv.v0, uv.v1, uv.v1};
  const int32_t* order = fan ? kFanOrder : kListOrder;
  for (int32_t i = 0, n = fan ? 4 : 6; i < n; ++i) {
    int32_t k = order[i];
    v[i] = Vertex24{us[k], vs[k], colours[k], q.x[k], q.y[k], Graphics_DrawDepth};
  }
}

void Emit(GRTexture* texture, const QuadCorners& q, const UVRect& uv, const uint32_t colours[4]) {
  if (auto* v = static_cast<Vertex24*>(VertexBuilder_Alloc(PR_TRIANGLELIST, texture, kFormat24, 6)))
    WriteQuad(v, q, uv, colours, false);
}

// The general routines' corner words: alpha byte truncated (texture) or rounded (entry),
// each corner tagged with its number in corner-id mode.
struct CornerWords {
  uint32_t words[4];
};
CornerWords GeneralColours(const uint32_t colours[4], float alpha, bool round) {
  uint32_t alphaByte = Draw_AlphaByte(alpha, round) << 24;
  CornerWords out;
  for (int32_t k = 0; k < 4; ++k) {
    out.words[k] = (colours[k] & 0xFFFFFFu) | alphaByte;
    if (Draw_CornerIdEnabled()) out.words[k] = Draw_TagCorner(out.words[k], k);
  }
  return out;
}

// A part of an entry's frame, cut to the stored image and drawn from (x, y).
bool DrawEntryPart(TexturePageEntry* e, float left, float top, float width, float height, float x, float y,
                   float xscale, float yscale, float angle, const uint32_t colours[4], float threshold) {
  CTexture* t = FetchEntry(e);
  if (!t) return false;
  RepairTargetSize(e);
  float s = std::sin(angle), c = std::cos(angle);
  float tx = float(e->targetX), ty = float(e->targetY);
  float partLeft, partTop;
  if (left < tx) {
    float d = tx - left;
    width -= d;
    partLeft = 0.0f;
    x += d * c * xscale;
    y -= d * s * yscale;
  } else {
    partLeft = left - tx;
  }
  if (top < ty) {
    float d = ty - top;
    height -= d;
    partTop = 0.0f;
    x += d * s * xscale;
    y += d * c * yscale;
  } else {
    partTop = top - ty;
  }
  float tw = U16(e->targetWidth), th = U16(e->targetHeight);
  if (partLeft + width > tw) width = tw - partLeft;
  if (partTop + height > th) height = th - partTop;
  if (!(width > 0.0f && height > 0.0f)) return true;
  float sx = U16(e->width) / tw, sy = U16(e->height) / th;
  float px = U16(e->x) + partLeft * sx, py = U16(e->y) + partTop * sy;
  UVRect uv{px * t->invGPUWidth, py * t->invGPUHeight, (px + width * sx) * t->invGPUWidth,
            (py + height * sy) * t->invGPUHeight};
  Emit(t->texture, Corners(x, y, 0.0f, 0.0f, width * xscale, height * yscale, angle, threshold), uv, colours);
  return true;
}

bool DrawTexturePart(int32_t index, float left, float top, float width, float height, float x, float y,
                     float xscale, float yscale, float angle, const uint32_t colours[4], float threshold) {
  CTexture* t = FetchTexture(index);
  if (!t) return false;
  UVRect uv{left * t->invGPUWidth, top * t->invGPUHeight, (left + width) * t->invGPUWidth,
            (top + height) * t->invGPUHeight};
  Emit(t->texture, Corners(x, y, 0.0f, 0.0f, width * xscale, height * yscale, angle, threshold), uv, colours);
  return true;
}

// One axis of a tiled entry over the view: tile k covers [start + k size, + size)
// (shifted one tile left when mirrored); only the tiles meeting [viewMin, viewMax]
// are kept. Counted in 64 bits.
struct TileAxis {
  double start;
  int64_t first, count;
};
TileAxis TilesOver(double pos, double size, bool mirrored, bool tiling, double viewMin, double viewMax) {
  TileAxis a{pos, 0, 1};
  if (tiling) {
    a.start = viewMin + std::fmod(pos - viewMin, size) - (mirrored ? 0.0 : size);
    double covered = (std::floor((viewMax - viewMin + size - 1.0) / size) + 2.0) * size;
    double count = std::floor(covered / size);
    if (!(count >= 1.0)) return TileAxis{0, 0, 0};
    double cellShift = mirrored ? -size : 0.0;
    double first = std::max(0.0, std::floor((viewMin - (a.start + cellShift)) / size));
    double last = std::min(count - 1.0, std::floor((viewMax - (a.start + cellShift)) / size));
    if (!(last >= first)) return TileAxis{0, 0, 0};
    double n = last - first + 1.0;
    a.first = int64_t(first);
    a.count = n > double(INT64_MAX / 8) ? INT64_MAX / 8 : int64_t(n);
  }
  return a;
}

} // namespace

void Graphics_EmitQuad(GRTexture* texture, const QuadCorners& corners, float u0, float v0, float u1, float v1,
                       const uint32_t colours[4]) {
  Emit(texture, corners, UVRect{u0, v0, u1, v1}, colours);
}

bool Graphics_DrawTexture(int32_t index, float xorig, float yorig, float x, float y, float xscale,
                          float yscale, float angle, uint32_t colour, float alpha) {
  CTexture* t = FetchTexture(index);
  if (!t) return false;
  if (t->width == 0 || t->height == 0) {
    t->width = t->height = t->gpuWidth = t->gpuHeight = 8;
    t->invGPUWidth = t->invGPUHeight = 0.125f;
  }
  float left = -xorig * xscale, top = -yorig * yscale;
  Emit(t->texture,
       Corners(x, y, left, top, left + float(t->width) * xscale, top + float(t->height) * yscale, angle,
               kRotateThreshold),
       SlotRect(t), Draw_GetQuadColours(colour, alpha));
  return true;
}

bool Graphics_DrawTPE(TexturePageEntry* e, float xorig, float yorig, float x, float y, float xscale,
                      float yscale, float angle, uint32_t colour, float alpha) {
  CTexture* t = FetchEntry(e);
  if (!t) return false;
  RepairTargetSize(e);
  float left = -(xorig - float(e->targetX)) * xscale, top = -(yorig - float(e->targetY)) * yscale;
  Emit(t->texture,
       Corners(x, y, left, top, left + U16(e->targetWidth) * xscale, top + U16(e->targetHeight) * yscale, angle,
               kRotateThreshold),
       PageRect(e, t), Draw_GetQuadColours(colour, alpha));
  return true;
}

bool Graphics_DrawTexturePart(int32_t index, float left, float top, float width, float height, float x,
                              float y, float xscale, float yscale, float angle, uint32_t colour, float alpha) {
  return DrawTexturePart(index, left, top, width, height, x, y, xscale, yscale, angle,
                         Draw_GetQuadColours(colour, alpha), kRotateThreshold);
}

bool Graphics_DrawTPEPart(TexturePageEntry* entry, float left, float top, float width, float height, float x,
                          float y, float xscale, float yscale, float angle, uint32_t colour, float alpha) {
  return DrawEntryPart(entry, left, top, width, height, x, y, xscale, yscale, angle,
                       Draw_GetQuadColours(colour, alpha), kRotateThreshold);
}

bool Graphics_DrawTextureGeneral(int32_t index, float left, float top, float width, float height, float x,
                                 float y, float xscale, float yscale, float angle, uint32_t colour0,
                                 uint32_t colour1, uint32_t colour2, uint32_t colour3, float alpha) {
  const uint32_t colours[4] = {colour0, colour1, colour2, colour3};
  return DrawTexturePart(index, left, top, width, height, x, y, xscale, yscale, angle,
                         GeneralColours(colours, alpha, false).words, kGeneralRotateThreshold);
}

bool Graphics_DrawTPEGeneral(TexturePageEntry* entry, float left, float top, float width, float height,
                             float x, float y, float xscale, float yscale, float angle, uint32_t colour0,
                             uint32_t colour1, uint32_t colour2, uint32_t colour3, float alpha) {
  const uint32_t colours[4] = {colour0, colour1, colour2, colour3};
  return DrawEntryPart(entry, left, top, width, height, x, y, xscale, yscale, angle,
                       GeneralColours(colours, alpha, true).words, kGeneralRotateThreshold);
}

bool Graphics_DrawTPEPos(TexturePageEntry* e, float x1, float y1, float x2, float y2, float x3, float y3,
                         float x4, float y4, uint32_t colour, float alpha) {
  CTexture* t = FetchEntry(e);
  if (!t) return false;
  Emit(t->texture, QuadCorners{{x1, x2, x3, x4}, {y1, y2, y3, y4}}, PageRect(e, t),
       Draw_GetQuadColours(colour, alpha));
  return true;
}

bool Graphics_DrawTextureSimple(int32_t index, float x, float y) {
  CTexture* t = FetchTexture(index);
  if (!t) return false;
  float w = float(t->width), h = float(t->height);
  Emit(t->texture, Corners(x, y, 0.0f, 0.0f, w, h, 0.0f, kRotateThreshold),
       SlotRect(t), Draw_GetQuadColours(0xFFFFFF, Draw_GetAlpha()));
  return true;
}

bool Graphics_DrawTPESimple(TexturePageEntry* e, float x, float y) {
  CTexture* t = FetchEntry(e);
  if (!t) return false;
  RepairTargetSize(e);
  float left = x + float(e->targetX), top = y + float(e->targetY);
  Emit(t->texture,
       Corners(0.0f, 0.0f, left, top, left + U16(e->targetWidth), top + U16(e->targetHeight), 0.0f,
               kRotateThreshold),
       PageRect(e, t), Draw_GetQuadColours(0xFFFFFF, Draw_GetAlpha()));
  return true;
}

bool Graphics_DrawTextureTiled(int32_t index, float xorig, float yorig, float x, float y, float xscale,
                               float yscale, bool tileX, bool tileY, float areaLeft, float areaTop,
                               float areaWidth, float areaHeight, uint32_t colour, float alpha) {
  CTexture* t = FetchTexture(index);
  if (!t) return false;
  double tw = std::trunc(double(t->width) * xscale), th = std::trunc(double(t->height) * yscale);
  if (!(tw > 0.0 && th > 0.0)) return false;
  // Column (row) starts: the remainder of the rounded position keeps its sign, one tile
  // back when it is 1 or more, then whole tiles forward to the area's first tile.
  auto starts = [](double pos, double size, bool tiling, double areaMin, double areaMax, double* first,
                   double* count) {
    double p = std::nearbyint(pos);
    if (!tiling) {
      *first = p, *count = 1.0;
      return;
    }
    double start = std::fmod(p, size);
    if (start >= 1.0) start -= size;
    if (start + size < areaMin) start += std::ceil((areaMin - start - size) / size) * size;
    *first = start;
    *count = areaMax > start ? std::ceil((areaMax - start) / size) : 0.0;
  };
  double x0, columns, y0, rows;
  starts(x, tw, tileX, areaLeft, double(areaLeft) + areaWidth, &x0, &columns);
  starts(y, th, tileY, areaTop, double(areaTop) + areaHeight, &y0, &rows);
  if (!(columns * rows <= double(kMaxTiledQuads))) {
    DebugConsole->Output("Tiled draw of %.0f tiles skipped\n", columns * rows);
    return true;
  }
  const uint32_t* colours = Draw_GetQuadColours(colour, alpha);
  uint32_t words[4] = {colours[0], colours[1], colours[2], colours[3]};
  float w = float(t->width) * xscale, h = float(t->height) * yscale;
  UVRect uv = SlotRect(t);
  for (double r = 0; r < rows; ++r)
    for (double col = 0; col < columns; ++col) {
      float left = float(x0 + col * tw) - xorig * xscale, top = float(y0 + r * th) - yorig * yscale;
      auto* v = static_cast<Vertex24*>(VertexBuilder_Alloc(PR_TRIANGLEFAN, t->texture, kFormat24, 4));
      if (!v) return true;
      WriteQuad(v, Corners(left, top, 0.0f, 0.0f, w, h, 0.0f, kRotateThreshold), uv, words, true);
    }
  return true;
}

bool Graphics_DrawTPETiled(TexturePageEntry* e, float xorig, float yorig, float x, float y, float xscale,
                           float yscale, bool tileX, bool tileY, float, float, float, float, uint32_t colour,
                           float alpha) {
  if (!(std::fabs(xscale) >= 0.0001f && std::fabs(yscale) >= 0.0001f)) return true;
  if (!tileX && !tileY) return Graphics_DrawTPE(e, xorig, yorig, x, y, xscale, yscale, 0.0f, colour, alpha);
  CTexture* t = FetchEntry(e);
  if (!t) return false;
  RepairTargetSize(e);
  double tw = double(U16(e->boundingWidth)) * std::fabs(xscale);
  double th = double(U16(e->boundingHeight)) * std::fabs(yscale);
  if (!(tw > 0.0 && th > 0.0)) return true;
  const GraphicsCullRectangle& view = Graphics_CullRect;
  TileAxis cols = TilesOver(x, tw, xscale < 0.0f, tileX, view.left, view.right);
  TileAxis rows = TilesOver(y, th, yscale < 0.0f, tileY, view.top, view.bottom);
  if (cols.count < 1 || rows.count < 1) return true;
  if (cols.count > kMaxTiledQuads / rows.count) {
    DebugConsole->Output("Tiled draw of %.0f tiles skipped\n", double(cols.count) * double(rows.count));
    return true;
  }
  const uint32_t* c = Draw_GetQuadColours(colour, alpha);
  uint32_t words[4] = {c[0], c[1], c[2], c[3]};
  UVRect uv = PageRect(e, t);
  float offsetX = float(e->targetX) * std::fabs(xscale), offsetY = float(e->targetY) * std::fabs(yscale);
  float w = U16(e->targetWidth) * xscale, h = U16(e->targetHeight) * yscale;
  // Requests of at most the batch's limit, each a whole number of quads.
  int64_t remaining = cols.count * rows.count * 6, tile = 0;
  while (remaining > 0) {
    int32_t n = int32_t(std::min<int64_t>(remaining, VertexBuilder_GetMaxVerts()));
    if (n > 6) n -= n % 6;
    auto* v = static_cast<Vertex24*>(VertexBuilder_Alloc(PR_TRIANGLELIST, t->texture, kFormat24, n));
    if (!v) return true;
    for (int32_t i = 0; i < n; i += 6, ++tile) {
      double column = double(cols.first + tile % cols.count), row = double(rows.first + tile / cols.count);
      float left = float(cols.start + column * tw) + offsetX, top = float(rows.start + row * th) + offsetY;
      WriteQuad(v + i, Corners(left, top, 0.0f, 0.0f, w, h, 0.0f, kRotateThreshold), uv, words, false);
    }
    remaining -= n;
  }
  return true;
}
