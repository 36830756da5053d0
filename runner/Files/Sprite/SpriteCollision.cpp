// Precise collision tests: a point, line, rectangle, ellipse or another instance's mask
// against a posed sprite's mask. Every shape is sampled over the overlap of the boxes
// only; each sample maps back to an image pixel (through the nine-slice layout when
// enabled) and reads one mask bit. Integer forms sample whole pixels of rounded
// positions, exact forms pixel centres at real positions.
#include <algorithm>
#include <cmath>

#include "Sprite/Sprite.h"
#include "Support/ValueCompare.h"

namespace {

constexpr float kPi = 3.1415927f;
// Unrotated, for the point, line, rectangle and ellipse tests.
constexpr float kAngleEpsilon = 0.0001f;

enum TileMode { kStretch = 0, kRepeat = 1, kMirror = 2, kBlank = 3, kHide = 4 };

// Room offsets from an instance to its sprite's image pixels.
struct LocalMap {
  const CSprite* sprite;
  float xscale, yscale, c, s;
  bool rotated;

  LocalMap(const CSprite* sp, const SpritePose& p, bool rot) : sprite(sp), xscale(p.xscale), yscale(p.yscale), rotated(rot) {
    float theta = -p.angle * kPi / 180.0f;
    c = std::cos(theta);
    s = std::sin(theta);
  }
  void Local(float dx, float dy, float* lx, float* ly) const {
    if (rotated) {
      *lx = (dx * c + dy * s) / xscale + float(sprite->m_originX);
      *ly = (dy * c - dx * s) / yscale + float(sprite->m_originY);
    } else {
      *lx = dx / xscale + float(sprite->m_originX);
      *ly = dy / yscale + float(sprite->m_originY);
    }
  }
};

// The image area a sample must fall in before its lookup: [left, right + 1) x
// [top, bottom + 1) of the box, or the whole image for nine-slice sprites.
struct RejectBox {
  float left, top, right, bottom;
  explicit RejectBox(const CSprite* s) {
    if (s->NineSliceEnabled()) {
      left = top = 0.0f, right = float(s->m_width), bottom = float(s->m_height);
    } else {
      left = s->m_bboxLeft, top = s->m_bboxTop, right = s->m_bboxRight + 1.0f, bottom = s->m_bboxBottom + 1.0f;
    }
  }
  bool InX(float x) const { return x >= left && x < right; }
  bool InY(float y) const { return y >= top && y < bottom; }
};

// The overlap of the pose's box and a shape's box.
struct Overlap {
  float left, top, right, bottom;
  Overlap(const SpriteRect& a, float l, float t, float r, float b)
      : left(std::max(a.left, l)), top(std::max(a.top, t)), right(std::min(a.right, r)), bottom(std::min(a.bottom, b)) {}
};

bool Unrotated(const SpritePose& p) { return std::fabs(p.angle) < kAngleEpsilon; }

// One axis of the nine-slice mapping from the drawn image back to the source. *keep
// becomes false when the sample falls on a blank repeat.
float NineSliceAxis(float v, int32_t column, float a, float size, float lo, float hi, float scale, float span,
                    int32_t mode, bool* keep) {
  if (column == 0) return v * scale;
  if (column == 2) return span < 0.0f ? size - (size - v - span) * scale : size - (size - v) * scale;
  float middle = size - hi - lo;
  if (mode == kStretch) return (span > 0.0f ? (v - a) / span * middle : 0.0f) + lo;
  float d = (v - a) * scale;
  if (scale > 1.0f && middle > 0.0f) {
    float n = std::trunc(d / middle);
    if (n > 0.0f) {
      if (mode == kBlank) *keep = false;
      float within = d - n * middle;
      d = mode == kMirror && std::fmod(n, 2.0f) != 0.0f ? middle - within : within;
    }
  }
  return d + lo;
}

} // namespace

bool CSprite::MaskPointTest(float x, float y, const uint8_t* bits, float xscale, float yscale,
                            bool floorFlag) const {
  if (!bits) return true;
  if (NineSliceEnabled()) {
    const CNineSliceData& n = *m_nineSlice;
    float ax = std::fabs(xscale), ay = std::fabs(yscale);
    float w = float(m_width), h = float(m_height);
    float l = float(n.m_left), t = float(n.m_top), r = float(n.m_right), b = float(n.m_bottom);
    float a = l / ax, bx = w - r / ax, at = t / ay, by = h - b / ay;
    int32_t col = x < a ? 0 : x >= bx ? 2 : 1;
    int32_t row = y < at ? 0 : y >= by ? 2 : 1;
    int32_t mode = kStretch;
    if (row == 1)
      mode = n.m_tileModes[col == 0 ? 0 : col == 2 ? 2 : 4];
    else if (col == 1)
      mode = n.m_tileModes[row == 0 ? 1 : 3];
    if (mode == kHide) return false;
    bool keep = true;
    x = NineSliceAxis(x, col, a, w, l, r, ax, bx - a, mode, &keep);
    y = NineSliceAxis(y, row, at, h, t, b, ay, by - at, mode, &keep);
    if (!keep) return false;
  }
  if (floorFlag) {
    x = std::floor(x);
    y = std::floor(y);
  }
  float tx = std::trunc(x), ty = std::trunc(y);
  if (!(tx >= m_bboxLeft && tx <= m_bboxRight && ty >= m_bboxTop && ty <= m_bboxBottom)) return false;
  return MaskBitAt(int32_t(tx), int32_t(ty), bits);
}

bool CSprite::CollidePointInteger(const SpritePose& p, float px, float py) const {
  if (m_frameCount <= 0) return false;
  LocalMap map(this, p, !Unrotated(p));
  float lx, ly;
  map.Local(px - (p.x - 0.5f), py - (p.y - 0.5f), &lx, &ly);
  return MaskPointTest(lx, ly, GetMaskData(this, p.frame), p.xscale, p.yscale, true);
}

bool CSprite::CollidePoint(const SpritePose& p, float px, float py) const {
  if (m_frameCount <= 0) return false;
  LocalMap map(this, p, !Unrotated(p));
  float lx, ly;
  map.Local(px - p.x, py - p.y, &lx, &ly);
  return MaskPointTest(lx, ly, GetMaskData(this, p.frame), p.xscale, p.yscale, true);
}

bool CSprite::CollideRectInteger(const SpritePose& p, float left, float top, float right, float bottom) const {
  const uint8_t* bits = GetMaskData(this, p.frame);
  if (!bits) return true;
  if (m_frameCount <= 0) return false;
  Overlap o(p.box, left, top, right, bottom);
  bool plain = p.xscale == 1.0f && p.yscale == 1.0f && Unrotated(p);
  LocalMap map(this, p, !Unrotated(p));
  for (double x = std::trunc(o.left); x <= std::trunc(o.right); ++x)
    for (double y = std::trunc(o.top); y <= std::trunc(o.bottom); ++y) {
      float dx = float(x) - (p.x - 0.5f), dy = float(y) - (p.y - 0.5f);
      if (plain) {
        if (MaskPointTest(dx + float(m_originX), dy + float(m_originY), bits, 1.0f, 1.0f, false)) return true;
        continue;
      }
      float lx, ly;
      map.Local(dx, dy, &lx, &ly);
      if (MaskPointTest(lx, ly, bits, p.xscale, p.yscale, true)) return true;
    }
  return false;
}

bool CSprite::CollideRect(const SpritePose& p, float left, float top, float right, float bottom) const {
  const uint8_t* bits = GetMaskData(this, p.frame);
  if (!bits) return true;
  if (m_frameCount <= 0) return false;
  Overlap o(p.box, left, top, right, bottom);
  RejectBox reject(this);
  bool rotated = std::fabs(p.angle) > float(g_MathEpsilon);
  LocalMap map(this, p, rotated);
  double x0 = std::floor(o.left) + 0.5, xEnd = std::ceil(o.right);
  double y0 = std::floor(o.top) + 0.5, yEnd = std::ceil(o.bottom);
  for (double x = x0; x < xEnd; ++x) {
    auto fx = float(x);
    if (fx < left || fx > right) continue;
    float columnX = (fx - p.x) / p.xscale + float(m_originX);
    if (!rotated && !reject.InX(columnX)) continue;
    for (double y = y0; y < yEnd; ++y) {
      auto fy = float(y);
      float lx = columnX, ly;
      if (rotated) {
        map.Local(fx - p.x, fy - p.y, &lx, &ly);
        if (!reject.InX(lx)) continue;
      } else {
        ly = (fy - p.y) / p.yscale + float(m_originY);
      }
      if (!reject.InY(ly)) continue;
      if (MaskPointTest(lx, ly, bits, p.xscale, p.yscale, false) && fy >= top && fy <= bottom) return true;
    }
  }
  return false;
}

bool CSprite::CollideLineInteger(const SpritePose& p, float x1, float y1, float x2, float y2) const {
  if (x1 == x2 || y1 == y2) return CollideRectInteger(p, x1, std::min(y1, y2), x2, std::max(y1, y2));
  const uint8_t* bits = GetMaskData(this, p.frame);
  if (!bits) return true;
  if (m_frameCount <= 0) return false;
  LocalMap map(this, p, !Unrotated(p));
  auto hit = [&](float sx, float sy) {
    float lx, ly;
    map.Local(sx - (p.x - 0.5f), sy - (p.y - 0.5f), &lx, &ly);
    return MaskPointTest(lx, ly, bits, p.xscale, p.yscale, true);
  };
  if (std::fabs(x2 - x1) < std::fabs(y2 - y1)) {
    if (y2 < y1) std::swap(x1, x2), std::swap(y1, y2);
    for (double y = std::trunc(std::max(p.box.top, y1)); y <= std::trunc(std::min(p.box.bottom, y2)); ++y)
      if (hit(x1 + (float(y) - y1) * (x2 - x1) / (y2 - y1), float(y))) return true;
  } else {
    if (x2 < x1) std::swap(x1, x2), std::swap(y1, y2);
    for (double x = std::trunc(std::max(p.box.left, x1)); x <= std::trunc(std::min(p.box.right, x2)); ++x)
      if (hit(float(x), y1 + (float(x) - x1) * (y2 - y1) / (x2 - x1))) return true;
  }
  return false;
}

bool CSprite::CollideLine(const SpritePose& p, float x1, float y1, float x2, float y2) const {
  const uint8_t* bits = GetMaskData(this, p.frame);
  if (!bits) return true;
  if (m_frameCount <= 0) return false;
  if (x1 == x2 && y1 == y2) {
    SpritePose at = p;
    at.x = std::trunc(p.x);
    at.y = std::trunc(p.y);
    return CollidePoint(at, x1, y1);
  }
  LocalMap map(this, p, !Unrotated(p));
  auto hit = [&](double sx, double sy) {
    float lx, ly;
    map.Local(float(sx) - p.x, float(sy) - p.y, &lx, &ly);
    return MaskPointTest(lx, ly, bits, p.xscale, p.yscale, true);
  };
  if (std::fabs(x2 - x1) >= std::fabs(y2 - y1)) {
    if (x2 < x1) std::swap(x1, x2), std::swap(y1, y2);
    for (double x = std::max(p.box.left, x1); x <= std::min(p.box.right, x2); x += 1.0)
      if (hit(x, y1 + (x - x1) * (y2 - y1) / (x2 - x1))) return true;
  } else {
    if (y2 < y1) std::swap(x1, x2), std::swap(y1, y2);
    for (double y = std::max(p.box.top, y1); y <= std::min(p.box.bottom, y2); y += 1.0)
      if (hit(x1 + (y - y1) * (x2 - x1) / (y2 - y1), y)) return true;
  }
  return false;
}

bool CSprite::CollideEllipse(const SpritePose& p, float left, float top, float right, float bottom) const {
  const uint8_t* bits = GetMaskData(this, p.frame);
  if (!bits) return true;
  if (m_frameCount <= 0) return false;
  double cx = (double(left) + right) / 2.0, cy = (double(top) + bottom) / 2.0;
  double rx = (double(right) - left) / 2.0, ry = (double(bottom) - top) / 2.0;
  Overlap o(p.box, left, top, right, bottom);
  bool plain = p.xscale == 1.0f && p.yscale == 1.0f && Unrotated(p);
  LocalMap map(this, p, !Unrotated(p));
  for (double x = std::trunc(o.left); x <= std::trunc(o.right); ++x)
    for (double y = std::trunc(o.top); y <= std::trunc(o.bottom); ++y) {
      double nx = (x - cx) / rx, ny = (y - cy) / ry;
      if (nx * nx + ny * ny > 1.0) continue;
      if (plain) {
        if (MaskPointTest(float(m_originX) + float(x) - p.x, float(m_originY) + float(y) - p.y, bits, 1.0f, 1.0f,
                          false))
          return true;
        continue;
      }
      float lx, ly;
      map.Local(float(x) - (p.x - 0.5f), float(y) - (p.y - 0.5f), &lx, &ly);
      if (MaskPointTest(lx, ly, bits, p.xscale, p.yscale, true)) return true;
    }
  return false;
}

namespace {

bool Near(float v, float target, float eps) { return std::fabs(v - target) <= eps; }

bool MasksUsable(const CSprite* a, const SpritePose& pa, const CSprite* b, const SpritePose& pb) {
  return b && a->m_frameCount > 0 && b->m_frameCount > 0 && pa.xscale != 0.0f && pa.yscale != 0.0f &&
         pb.xscale != 0.0f && pb.yscale != 0.0f;
}

} // namespace

bool CSprite::CollideMasksInteger(const SpritePose& p, const CSprite* other, const SpritePose& q) const {
  if (!MasksUsable(this, p, other, q)) return false;
  const uint8_t* bits1 = GetMaskData(this, p.frame);
  const uint8_t* bits2 = GetMaskData(other, q.frame);
  auto eps = float(g_MathEpsilon);
  double x0 = std::trunc(std::max(p.box.left, q.box.left)), x1 = std::trunc(std::min(p.box.right, q.box.right));
  double y0 = std::trunc(std::max(p.box.top, q.box.top)), y1 = std::trunc(std::min(p.box.bottom, q.box.bottom));
  bool unit = Near(p.xscale, 1.0f, eps) && Near(p.yscale, 1.0f, eps) && Near(q.xscale, 1.0f, eps) &&
              Near(q.yscale, 1.0f, eps) && std::fabs(p.angle) <= eps && std::fabs(q.angle) <= eps;
  if (unit) {
    float px = std::nearbyint(p.x), py = std::nearbyint(p.y), qx = std::nearbyint(q.x), qy = std::nearbyint(q.y);
    for (double x = x0; x <= x1; ++x)
      for (double y = y0; y <= y1; ++y)
        if (MaskPointTest(float(m_originX) + float(x) - px, float(m_originY) + float(y) - py, bits1, 1.0f, 1.0f,
                          false) &&
            other->MaskPointTest(float(other->m_originX) + float(x) - qx, float(other->m_originY) + float(y) - qy,
                                 bits2, 1.0f, 1.0f, false))
          return true;
    return false;
  }
  // A mirrored instance's pixels lie one to the left of (or above) its position.
  float prx = p.xscale < 0.0f ? p.x - 1.0f : p.x, pry = p.yscale < 0.0f ? p.y - 1.0f : p.y;
  float qrx = q.xscale < 0.0f ? q.x - 1.0f : q.x, qry = q.yscale < 0.0f ? q.y - 1.0f : q.y;
  bool rotated = std::fabs(p.angle) > eps || std::fabs(q.angle) > eps;
  LocalMap mp(this, p, rotated), mq(other, q, rotated);
  auto inside = [](const CSprite* s, float lx, float ly) {
    return lx >= 0.0f && lx < float(s->m_width) && ly >= 0.0f && ly < float(s->m_height);
  };
  for (double x = x0; x <= x1; ++x)
    for (double y = y0; y <= y1; ++y) {
      float ax, ay, bx, by;
      mp.Local(float(x) - prx, float(y) - pry, &ax, &ay);
      mq.Local(float(x) - qrx, float(y) - qry, &bx, &by);
      if (rotated && (!inside(this, ax, ay) || !inside(other, bx, by))) continue;
      if (MaskPointTest(ax, ay, bits1, p.xscale, p.yscale, false) &&
          other->MaskPointTest(bx, by, bits2, q.xscale, q.yscale, false))
        return true;
    }
  return false;
}

bool CSprite::CollideMasks(const SpritePose& p, const CSprite* other, const SpritePose& q) const {
  if (!MasksUsable(this, p, other, q)) return false;
  const uint8_t* bits1 = GetMaskData(this, p.frame);
  const uint8_t* bits2 = GetMaskData(other, q.frame);
  auto eps = float(g_MathEpsilon);
  bool rot1 = std::fabs(p.angle) > eps, rot2 = std::fabs(q.angle) > eps;
  RejectBox r1(this), r2(other);
  LocalMap m1(this, p, rot1), m2(other, q, rot2);
  double x0 = std::floor(std::max(p.box.left, q.box.left)) + 0.5;
  double xEnd = std::ceil(std::min(p.box.right, q.box.right));
  double y0 = std::floor(std::max(p.box.top, q.box.top)) + 0.5;
  double yEnd = std::ceil(std::min(p.box.bottom, q.box.bottom));
  for (double x = x0; x < xEnd; ++x) {
    auto fx = float(x);
    float c1 = (fx - p.x) / p.xscale + float(m_originX);
    float c2 = (fx - q.x) / q.xscale + float(other->m_originX);
    if ((!rot1 && !r1.InX(c1)) || (!rot2 && !r2.InX(c2))) continue;
    for (double y = y0; y < yEnd; ++y) {
      auto fy = float(y);
      float ax = c1, ay, bx = c2, by;
      if (rot1)
        m1.Local(fx - p.x, fy - p.y, &ax, &ay);
      else
        ay = (fy - p.y) / p.yscale + float(m_originY);
      if (!r1.InX(ax) || !r1.InY(ay)) continue;
      if (rot2)
        m2.Local(fx - q.x, fy - q.y, &bx, &by);
      else
        by = (fy - q.y) / q.yscale + float(other->m_originY);
      if (!r2.InX(bx) || !r2.InY(by)) continue;
      if (!rot1 && !rot2) by = std::trunc(by);
      if (MaskPointTest(ax, ay, bits1, p.xscale, p.yscale, false) &&
          other->MaskPointTest(bx, by, bits2, q.xscale, q.yscale, false))
        return true;
    }
  }
  return false;
}
