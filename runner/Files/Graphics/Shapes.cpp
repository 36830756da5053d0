// Shapes write their vertices straight into the batch (format 16: x, y, z, colour;
// format 24: u, v, colour, x, y, z) at the current drawing depth. The draw offsets
// (1, 1 unless the game turns them off) move shapes onto the pixels the game expects;
// rectangles nudge a whole-numbered far edge by 0.01 x offset so that edge's pixels
// are lit. Each family's forms share one body that takes colour words.
#include "Graphics/Shapes.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "Base/RunnerOptions.h"
#include "Code/Exception.h"
#include "Graphics/Colour.h"
#include "Graphics/DrawColour.h"
#include "Graphics/GraphicsFrontEnd.h"
#include "Graphics/TextureTable.h"
#include "Graphics/Transforms.h"
#include "Graphics/VertexBatch.h"

DrawSwitches g_DrawSwitches;

namespace {

struct Vertex16 {
  float x, y, z;
  uint32_t colour;
};
static_assert(sizeof(Vertex16) == 16);

struct Point {
  float x, y;
};

constexpr int32_t kStartPrecision = 24, kMaxPrecision = 64;
constexpr int32_t kPrimitiveStore = 1001;
constexpr int64_t kLargestTextureIndex = 16384;

int32_t s_precision = kStartPrecision;
float s_cos[kMaxPrecision + 1], s_sin[kMaxPrecision + 1];

struct PrimitiveState {
  int32_t kind = 0;
  int32_t texture = -1;
  const TexturePageEntry* entry = nullptr;
  float gpuWidth = 1, gpuHeight = 1;
  Vertex24 store[kPrimitiveStore];
  int32_t count = 0;
};
PrimitiveState s_primitive;

float OffsetX() { return g_RunnerOptions.drawOffsetX; }
float OffsetY() { return g_RunnerOptions.drawOffsetY; }
uint32_t AlphaByte() { return Draw_GetColour() >> 24; }
// A script colour with the current alpha.
uint32_t Word(uint32_t colour) { return (colour & 0xFFFFFF) | AlphaByte() << 24; }

GRTexture* WhiteTexture() { return Graphics_WhiteGPUTexture(); }

Vertex16* Alloc16(int32_t type, int32_t n) {
  return static_cast<Vertex16*>(VertexBuilder_Alloc(type, WhiteTexture(), 16, n));
}
Vertex24* Alloc24(int32_t type, int32_t n) {
  return static_cast<Vertex24*>(VertexBuilder_Alloc(type, WhiteTexture(), 24, n));
}
Vertex16 V16(float x, float y, uint32_t word) { return {x, y, Graphics_DrawDepth, word}; }
Vertex24 V24(float x, float y, uint32_t word) { return {0, 0, word, x, y, Graphics_DrawDepth}; }

// Puts the corners in order and nudges a whole-numbered far edge onto its pixels.
void SortAndNudge(float& x1, float& y1, float& x2, float& y2) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  if (x2 == std::floor(x2)) x2 += 0.01f * OffsetX();
  if (y2 == std::floor(y2)) y2 += 0.01f * OffsetY();
}

void RectangleWords(float x1, float y1, float x2, float y2, const uint32_t w[4], bool outline) {
  x2 += OffsetX(), y2 += OffsetY();
  SortAndNudge(x1, y1, x2, y2);
  const Point corners[4] = {{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}};
  if (outline) {
    if (Vertex24* v = Alloc24(PR_LINESTRIP, 5))
      for (int32_t i = 0; i < 5; ++i) v[i] = V24(corners[i % 4].x, corners[i % 4].y, w[i % 4]);
    // The strip may leave corner pixels out: they are lit on their own.
    if (Vertex24* v = Alloc24(PR_POINTLIST, 4))
      for (int32_t i = 0; i < 4; ++i) v[i] = V24(corners[i].x, corners[i].y, w[i]);
    return;
  }
  constexpr int32_t kOrder[6] = {0, 1, 2, 2, 3, 0};
  if (Vertex24* v = Alloc24(PR_TRIANGLELIST, 6))
    for (int32_t i = 0; i < 6; ++i) v[i] = V24(corners[kOrder[i]].x, corners[kOrder[i]].y, w[kOrder[i]]);
}

void LineWords(float x1, float y1, float x2, float y2, uint32_t w1, uint32_t w2) {
  if (Vertex16* v = Alloc16(PR_LINELIST, 2)) {
    v[0] = V16(x1 + OffsetX(), y1 + OffsetY(), w1);
    v[1] = V16(x2 + OffsetX(), y2 + OffsetY(), w2);
  }
}

void LineWidthWords(float x1, float y1, float x2, float y2, float width, uint32_t w1, uint32_t w2) {
  float length = std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1));
  if (length == 0.0f) return;
  x1 += OffsetX(), x2 += OffsetX(), y1 += OffsetY(), y2 += OffsetY();
  float h = width / 2.0f;
  float dx = (x2 - x1) * h / length, dy = (y2 - y1) * h / length;
  if (Vertex16* v = Alloc16(PR_TRIANGLELIST, 6)) {
    v[0] = V16(x1 - dy, y1 + dx, w1);
    v[1] = V16(x2 - dy, y2 + dx, w2);
    v[2] = V16(x2 + dy, y2 - dx, w2);
    v[3] = V16(x2 + dy, y2 - dx, w2);
    v[4] = V16(x1 + dy, y1 - dx, w1);
    v[5] = V16(x1 - dy, y1 + dx, w1);
  }
}

void TriangleWords(const Point p[3], const uint32_t w[3], bool outline) {
  int32_t n = outline ? 4 : 3;
  if (Vertex24* v = Alloc24(outline ? PR_LINESTRIP : PR_TRIANGLELIST, n))
    for (int32_t i = 0; i < n; ++i) v[i] = V24(p[i % 3].x + OffsetX(), p[i % 3].y + OffsetY(), w[i % 3]);
}

// A fan of points about the centre as a triangle list, or the points as a strip; the
// format is the vertex's size.
template <typename V, V (*Make)(float, float, uint32_t)>
void FanOrStrip(float cx, float cy, const std::vector<Point>& points, uint32_t centre, uint32_t edge, bool outline) {
  int32_t n = int32_t(points.size());
  auto* alloc = static_cast<V*>(
      VertexBuilder_Alloc(outline ? PR_LINESTRIP : PR_TRIANGLELIST, WhiteTexture(), sizeof(V), outline ? n : 3 * (n - 1)));
  if (!alloc) return;
  if (outline) {
    for (int32_t i = 0; i < n; ++i) alloc[i] = Make(points[size_t(i)].x, points[size_t(i)].y, edge);
    return;
  }
  for (int32_t i = 0; i + 1 < n; ++i) {
    alloc[3 * i] = Make(cx, cy, centre);
    alloc[3 * i + 1] = Make(points[size_t(i)].x, points[size_t(i)].y, edge);
    alloc[3 * i + 2] = Make(points[size_t(i + 1)].x, points[size_t(i + 1)].y, edge);
  }
}

void RoundRectGeneral(float x1, float y1, float x2, float y2, float rx, float ry, uint32_t centre, uint32_t edge,
                      bool outline) {
  float w = std::fabs(x2 - x1), h = std::fabs(y2 - y1);
  // The radii act as corner diameters, never wider than the box.
  float dx = std::min(w, rx), dy = std::min(h, ry);
  float cx = (x1 + x2) / 2.0f + OffsetX(), cy = (y1 + y2) / 2.0f + OffsetY();
  float hx = w / 2.0f - dx / 2.0f, hy = h / 2.0f - dy / 2.0f;
  int32_t n = s_precision;
  const float signs[4][2] = {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}};
  std::vector<Point> points;
  points.reserve(size_t(n + 5));
  for (int32_t quarter = 0; quarter < 4; ++quarter)
    for (int32_t j = quarter * n / 4; j <= (quarter + 1) * n / 4; ++j)
      points.push_back({cx + signs[quarter][0] * hx + dx / 2.0f * s_cos[j],
                        cy + signs[quarter][1] * hy + dy / 2.0f * s_sin[j]});
  points.push_back(points.front());
  FanOrStrip<Vertex24, V24>(cx, cy, points, centre, edge, outline);
}

void RoundRectWords(float x1, float y1, float x2, float y2, float rx, float ry, uint32_t centre, uint32_t edge,
                    bool outline) {
  SortAndNudge(x1, y1, x2, y2);
  RoundRectGeneral(x1, y1, x2, y2, rx, ry, centre, edge, outline);
}

void Clear(uint32_t flags, uint32_t colourWord, float depth, int32_t stencil) {
  VertexBuilder_Flush();
  GR_D3D_Clear(colourWord, depth, stencil, flags);
}

void StoreVertex(float x, float y, float u, float v, uint32_t word) {
  if (s_primitive.count > kPrimitiveStore - 1) return; // the 1002nd and later are dropped
  s_primitive.store[s_primitive.count++] = {u, v, word, x, y, Graphics_DrawDepth};
}

// A page entry's 0..1 coordinates cover the frame's stored image on its page.
void MapPrimitiveUV(float* u, float* v) {
  const TexturePageEntry* e = s_primitive.entry;
  if (!e) return;
  *u = (*u * float(e->targetWidth) + float(e->x)) / s_primitive.gpuWidth;
  *v = (*v * float(e->targetHeight) + float(e->y)) / s_primitive.gpuHeight;
}

} // namespace

void Draw_InitCircleTable() { Draw_SetCirclePrecision(kStartPrecision); }

void Draw_SetCirclePrecision(int32_t n) {
  n = std::max(n, 4);
  s_precision = n <= kMaxPrecision ? n & ~3 : kMaxPrecision;
  for (int32_t i = 0; i <= s_precision; ++i) {
    float a = float(i) * 2.0f * 3.1415927f / float(s_precision);
    s_cos[i] = std::cos(a), s_sin[i] = std::sin(a);
  }
}

int32_t Draw_GetCirclePrecision() { return s_precision; }

void Draw_Point(float x, float y) { Draw_PointColour(x, y, Draw_GetColour()); }
void Draw_PointColour(float x, float y, uint32_t colour) {
  if (Vertex16* v = Alloc16(PR_POINTLIST, 1)) *v = V16(x + OffsetX(), y + OffsetY(), Word(colour));
}

void Draw_Line(float x1, float y1, float x2, float y2) {
  LineWords(x1, y1, x2, y2, Draw_GetColour(), Draw_GetColour());
}
void Draw_LineColour(float x1, float y1, float x2, float y2, uint32_t colour1, uint32_t colour2) {
  LineWords(x1, y1, x2, y2, Word(colour1), Word(colour2));
}
void Draw_LineWidth(float x1, float y1, float x2, float y2, float width) {
  LineWidthWords(x1, y1, x2, y2, width, Draw_GetColour(), Draw_GetColour());
}
void Draw_LineWidthColour(float x1, float y1, float x2, float y2, float width, uint32_t colour1, uint32_t colour2) {
  LineWidthWords(x1, y1, x2, y2, width, Word(colour1), Word(colour2));
}

void Draw_Rectangle(float x1, float y1, float x2, float y2, bool outline) {
  uint32_t c = Draw_GetColour();
  Draw_RectangleColour(x1, y1, x2, y2, c, c, c, c, outline);
}
void Draw_RectangleColour(float x1, float y1, float x2, float y2, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                          bool outline) {
  const uint32_t words[4] = {Word(c1), Word(c2), Word(c3), Word(c4)};
  RectangleWords(x1, y1, x2, y2, words, outline);
}

void Draw_RoundRect(float x1, float y1, float x2, float y2, float rx, float ry, bool outline) {
  RoundRectWords(x1, y1, x2, y2, rx, ry, Draw_GetColour(), Draw_GetColour(), outline);
}
void Draw_RoundRectColour(float x1, float y1, float x2, float y2, float rx, float ry, uint32_t centre, uint32_t edge,
                          bool outline) {
  RoundRectWords(x1, y1, x2, y2, rx, ry, Word(centre), Word(edge), outline);
}

void Draw_Triangle(float x1, float y1, float x2, float y2, float x3, float y3, bool outline) {
  uint32_t c = Draw_GetColour();
  Draw_TriangleColour(x1, y1, x2, y2, x3, y3, c, c, c, outline);
}
void Draw_TriangleColour(float x1, float y1, float x2, float y2, float x3, float y3, uint32_t c1, uint32_t c2,
                         uint32_t c3, bool outline) {
  const Point p[3] = {{x1, y1}, {x2, y2}, {x3, y3}};
  const uint32_t w[3] = {Word(c1), Word(c2), Word(c3)};
  TriangleWords(p, w, outline);
}

void Draw_EllipseGeneral(float x1, float y1, float x2, float y2, uint32_t centreWord, uint32_t edgeWord,
                         bool outline) {
  float rx = std::fabs(x1 - x2) / 2.0f, ry = std::fabs(y1 - y2) / 2.0f;
  float cx = (x1 + x2) / 2.0f + OffsetX(), cy = (y1 + y2) / 2.0f + OffsetY();
  std::vector<Point> points(size_t(s_precision + 1));
  for (int32_t i = 0; i <= s_precision; ++i) points[size_t(i)] = {cx + rx * s_cos[i], cy + ry * s_sin[i]};
  FanOrStrip<Vertex16, V16>(cx, cy, points, centreWord, edgeWord, outline);
}
void Draw_Ellipse(float x1, float y1, float x2, float y2, bool outline) {
  Draw_EllipseGeneral(x1, y1, x2, y2, Draw_GetColour(), Draw_GetColour(), outline);
}
void Draw_EllipseColour(float x1, float y1, float x2, float y2, uint32_t centre, uint32_t edge, bool outline) {
  Draw_EllipseGeneral(x1, y1, x2, y2, Word(centre), Word(edge), outline);
}
void Draw_Circle(float x, float y, float r, bool outline) { Draw_Ellipse(x - r, y - r, x + r, y + r, outline); }
void Draw_CircleColour(float x, float y, float r, uint32_t centre, uint32_t edge, bool outline) {
  Draw_EllipseColour(x - r, y - r, x + r, y + r, centre, edge, outline);
}

void Draw_Arrow(float x1, float y1, float x2, float y2, float size) {
  float length = std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1));
  if (length == 0.0f) return;
  float h = std::min(length, size);
  float dx = (x2 - x1) * h / length, dy = (y2 - y1) * h / length;
  Draw_Line(x1, y1, x2, y2);
  uint32_t c = Draw_GetColour();
  const Point head[3] = {{x2, y2}, {x2 - dx - dy / 3.0f, y2 - dy + dx / 3.0f}, {x2 - dx + dy / 3.0f, y2 - dy - dx / 3.0f}};
  const uint32_t words[3] = {c, c, c};
  TriangleWords(head, words, false);
}

void Draw_Button(float x1, float y1, float x2, float y2, bool up) {
  constexpr uint32_t kWhite = 0xFFFFFF, kGrey = 0x808080;
  uint32_t light = up ? kWhite : kGrey, dark = up ? kGrey : kWhite;
  Draw_TriangleColour(x1, y1, x2, y1, x1, y2, light, light, light, false);
  Draw_TriangleColour(x1, y2, x2, y1, x2, y2, dark, dark, dark, false);
  Draw_Rectangle(x1 + 2, y1 + 2, x2 - 2, y2 - 2, false);
}

void Draw_Healthbar(float x1, float y1, float x2, float y2, float amount, uint32_t back, uint32_t minColour,
                    uint32_t midColour, uint32_t maxColour, int32_t direction, bool showBack, bool showBorder) {
  if (showBack) {
    Draw_RectangleColour(x1, y1, x2, y2, back, back, back, back, false);
    if (showBorder) Draw_RectangleColour(x1, y1, x2, y2, 0, 0, 0, 0, true);
  }
  amount = std::clamp(amount, 0.0f, 100.0f);
  if (!(amount > 0.0f)) return; // also a NaN amount
  float f = amount / 100.0f;
  switch (direction) {
  case 1: x1 = x2 - (x2 - x1) * f; break;
  case 2: y2 = y1 + (y2 - y1) * f; break;
  case 3: y1 = y2 - (y2 - y1) * f; break;
  default: x2 = x1 + (x2 - x1) * f; break;
  }
  uint32_t c = amount > 50.0f ? Colour_Merge(midColour, maxColour, (amount - 50.0f) / 50.0f)
                              : Colour_Merge(minColour, midColour, amount / 50.0f);
  Draw_RectangleColour(x1, y1, x2, y2, c, c, c, c, false);
  if (showBorder) Draw_RectangleColour(x1, y1, x2, y2, 0, 0, 0, 0, true);
}

void Draw_Clear(uint32_t colourWord) { Clear(kClearColour | kClearDepth | kClearStencil, colourWord, 1.0f, 0); }
void Draw_ClearAlpha(uint32_t colour, float alpha) { Draw_Clear((colour & 0xFFFFFF) | Draw_AlphaByte(alpha) << 24); }
void Draw_ClearDepth(float depth) { Clear(kClearDepth, 0, depth, 0); }
void Draw_ClearStencil(int32_t stencil) { Clear(kClearStencil, 0, 0.0f, stencil); }
void Draw_ClearExt(bool clearColour, uint32_t colourWord, bool clearDepth, float depth, bool clearStencil,
                   int32_t stencil) {
  uint32_t flags = (clearColour ? kClearColour : 0) | (clearDepth ? kClearDepth : 0) |
                   (clearStencil ? kClearStencil : 0);
  Clear(flags, colourWord, depth, stencil);
}

void Draw_PrimitiveBegin(int32_t kind, int64_t value) {
  s_primitive.kind = kind;
  s_primitive.texture = int32_t(value);
  s_primitive.count = 0;
  s_primitive.entry = nullptr;
  if (value >= 0 && value <= INT32_MAX && Texture_EnsureLoaded(int32_t(value), false, false, false, true)) return;
  if (value == -1) return;
  // Larger values are page entries, taken only when the runner made them.
  const TexturePageEntry* entry = value > kLargestTextureIndex ? TexturePageEntry_FromValue(value) : nullptr;
  if (!entry) {
    Error_Report("Illegal texture supplied.");
    return;
  }
  s_primitive.entry = entry;
  s_primitive.texture = entry->texture;
  CTexture* slot = Texture_Get(entry->texture, false, false, false, true);
  s_primitive.gpuWidth = slot && slot->gpuWidth > 0 ? float(slot->gpuWidth) : 1.0f;
  s_primitive.gpuHeight = slot && slot->gpuHeight > 0 ? float(slot->gpuHeight) : 1.0f;
}

void Draw_Vertex(float x, float y) { StoreVertex(x, y, 0, 0, Draw_GetColour()); }
void Draw_VertexColour(float x, float y, uint32_t colour, float alpha) {
  StoreVertex(x, y, 0, 0, (colour & 0xFFFFFF) | Draw_AlphaByte(alpha) << 24);
}
void Draw_VertexTexture(float x, float y, float u, float v) {
  MapPrimitiveUV(&u, &v);
  StoreVertex(x, y, u, v, Draw_GetColour());
}
void Draw_VertexTextureColour(float x, float y, float u, float v, uint32_t colour, float alpha) {
  MapPrimitiveUV(&u, &v);
  StoreVertex(x, y, u, v, (colour & 0xFFFFFF) | Draw_AlphaByte(alpha) << 24);
}

void Draw_PrimitiveEnd() {
  int32_t n = s_primitive.count, kind = s_primitive.kind;
  if (kind < 1 || kind > 6) return;
  const int32_t primitives[7] = {0, n, n / 2, n - 1, n / 3, n - 2, n - 2};
  if (primitives[kind] < 1) return;
  GRTexture* texture = Texture_GetGPUTexture(s_primitive.texture);
  if (auto* v = static_cast<Vertex24*>(VertexBuilder_Alloc(kind, texture, 24, n)))
    std::copy(s_primitive.store, s_primitive.store + n, v);
}

void Shapes_ResetState() {
  g_DrawSwitches = {};
  Draw_InitCircleTable();
  s_primitive.kind = 0;
  s_primitive.texture = -1;
  s_primitive.entry = nullptr;
  s_primitive.gpuWidth = s_primitive.gpuHeight = 1;
  s_primitive.count = 0;
}
