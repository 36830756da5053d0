// The collision tests of one instance: a bounding-box reject first, then the
// refinement its mask sprite's collision kind asks for. Without the collision-
// compatibility option boxes are exclusive at right and bottom and overlaps are
// measured to the pixel centre; with it boxes have whole-pixel, inclusive edges.
#include "Object/Collision.h"

#include <algorithm>
#include <cmath>

#include "Sprite/Sprite.h"

namespace {

constexpr float kPi = 3.1415927f;

float Round(float v) { return std::nearbyint(v); }

CSprite* MaskSprite(const CInstance* instance) {
  return Sprite_Get(instance->m_maskIndex >= 0 ? instance->m_maskIndex : instance->m_spriteIndex);
}

// The mask sprite when it exists and has frames: an instance without one collides
// with nothing.
CSprite* UsableMaskSprite(const CInstance* instance) {
  CSprite* sprite = MaskSprite(instance);
  return sprite && sprite->m_frameCount > 0 ? sprite : nullptr;
}

bool Dead(const CInstance* instance) { return instance->m_instanceFlags & INSTANCE_NOT_LIVE; }

SpritePose Pose(const CInstance* instance, float x, float y) {
  const BBox& b = instance->m_bbox;
  return SpritePose{int32_t(std::trunc(instance->m_imageIndex)),
                    SpriteRect{b.left, b.top, b.right, b.bottom},
                    x,
                    y,
                    instance->m_imageXScale,
                    instance->m_imageYScale,
                    instance->m_imageAngle};
}

// The interval of points projected on an axis.
void Project(const float* xs, const float* ys, int32_t n, float ax, float ay, float* lo, float* hi) {
  *lo = *hi = xs[0] * ax + ys[0] * ay;
  for (int32_t i = 1; i < n; ++i) {
    float p = xs[i] * ax + ys[i] * ay;
    *lo = std::min(*lo, p);
    *hi = std::max(*hi, p);
  }
}

// The unit normal of the edge (x0, y0)-(x1, y1); false for an edge of no length,
// which gives no axis.
bool EdgeAxis(float x0, float y0, float x1, float y1, float* ax, float* ay) {
  float dx = x1 - x0, dy = y1 - y0;
  float l = std::sqrt(dx * dx + dy * dy);
  if (!(l > 0.0f)) return false;
  *ax = -dy / l;
  *ay = dx / l;
  return true;
}

// Whether the two point sets are apart along one of the box's two edge normals.
bool SeparatedOnBoxAxes(const OrientedBox& box, const float* xs, const float* ys, int32_t n) {
  for (int32_t e = 0; e < 2; ++e) {
    float ax, ay;
    if (!EdgeAxis(box.x[e], box.y[e], box.x[e + 1], box.y[e + 1], &ax, &ay)) continue;
    float lo, hi, olo, ohi;
    Project(box.x, box.y, 4, ax, ay, &lo, &hi);
    Project(xs, ys, n, ax, ay, &olo, &ohi);
    if (hi < olo || ohi < lo) return true;
  }
  return false;
}

} // namespace

// ---------------------------------------------------------------------------
// Oriented boxes

bool OrientedBox::Overlaps(const OrientedBox& other) const {
  return !SeparatedOnBoxAxes(*this, other.x, other.y, 4) && !SeparatedOnBoxAxes(other, x, y, 4);
}

bool OrientedBox::OverlapsEllipse(float cx, float cy, float rx, float ry) {
  // An ellipse with no width is the vertical line through its centre.
  if (rx == 0.0f) return OverlapsLine(cx, cy - ry, cx, cy + ry);
  float squash = std::fabs(ry / rx);
  for (float& v : x)
    v *= squash;
  cx *= squash;
  float r = std::fabs(ry);
  for (int32_t e = 0; e < 2; ++e) {
    float ax, ay;
    if (!EdgeAxis(x[e], y[e], x[e + 1], y[e + 1], &ax, &ay)) continue;
    float lo, hi;
    Project(x, y, 4, ax, ay, &lo, &hi);
    float c = cx * ax + cy * ay;
    if (hi < c - r || c + r < lo) return false;
  }
  return true;
}

bool OrientedBox::OverlapsLine(float x1, float y1, float x2, float y2) const {
  float xs[2] = {x1, x2}, ys[2] = {y1, y2};
  if (SeparatedOnBoxAxes(*this, xs, ys, 2)) return false;
  float ax, ay;
  if (!EdgeAxis(x1, y1, x2, y2, &ax, &ay)) return true; // a point: the box's axes decide
  float lo, hi, llo, lhi;
  Project(x, y, 4, ax, ay, &lo, &hi);
  Project(xs, ys, 2, ax, ay, &llo, &lhi);
  return !(hi < llo || lhi < lo);
}

bool OrientedBox::ContainsPoint(float px, float py) const { return !SeparatedOnBoxAxes(*this, &px, &py, 1); }

OrientedBox CInstance::GetOrientedBox() const {
  OrientedBox box{};
  const CSprite* sprite = MaskSprite(this);
  if (!sprite) {
    std::fill(std::begin(box.x), std::end(box.x), m_x);
    std::fill(std::begin(box.y), std::end(box.y), m_y);
    return box;
  }
  SpriteRect r = sprite->GetCollisionRect(m_imageXScale, m_imageYScale);
  float a = m_imageAngle * kPi / 180.0f;
  float c = std::cos(a), s = std::sin(a);
  const float lx[4] = {r.left, r.right, r.right, r.left}, ly[4] = {r.top, r.top, r.bottom, r.bottom};
  for (int32_t i = 0; i < 4; ++i) {
    box.x[i] = m_x + c * lx[i] + s * ly[i];
    box.y[i] = m_y + c * ly[i] - s * lx[i];
  }
  return box;
}

// ---------------------------------------------------------------------------
// Instance tests

void CInstance::RefreshCollisionBounds(bool updateTree) {
  if (m_instanceFlags & INSTANCE_BBOX_DIRTY) ComputeBoundingBox(updateTree);
}

bool CInstance::CollisionInstance(CInstance* other, bool refreshBoxes) {
  if (other == this || Dead(this) || Dead(other)) return false;
  if (refreshBoxes) {
    other->RefreshCollisionBounds(true);
    RefreshCollisionBounds(true);
  }
  float t = g_CollisionCompatibility ? 1.0f : 0.0f;
  const BBox &a = m_bbox, &b = other->m_bbox;
  if (!(b.left < a.right + t && a.left < b.right + t && b.top < a.bottom + t && a.top < b.bottom + t))
    return false;
  CSprite* mine = UsableMaskSprite(this);
  CSprite* theirs = UsableMaskSprite(other);
  if (!mine || !theirs) return false;
  bool precise = mine->m_collisionKind == SPRITE_COLLISION_PRECISE ||
                 theirs->m_collisionKind == SPRITE_COLLISION_PRECISE;
  bool rotated = mine->m_collisionKind == SPRITE_COLLISION_ROTATED_RECTANGLE ||
                 theirs->m_collisionKind == SPRITE_COLLISION_ROTATED_RECTANGLE;
  if (rotated || (precise && (m_imageAngle != 0.0f || other->m_imageAngle != 0.0f))) {
    if (!GetOrientedBox().Overlaps(other->GetOrientedBox())) return false;
  }
  if (precise) {
    SpritePose p = Pose(this, m_x, m_y), q = Pose(other, other->m_x, other->m_y);
    return g_CollisionCompatibility ? mine->CollideMasksInteger(p, theirs, q) : mine->CollideMasks(p, theirs, q);
  }
  if (g_CollisionCompatibility) return true;
  float l = std::max(a.left, b.left), r = std::min(a.right, b.right);
  float top = std::max(a.top, b.top), bottom = std::min(a.bottom, b.bottom);
  // The overlap must cover at least one pixel centre in each direction.
  return std::floor(l + 0.49999f) != std::floor(r + 0.5f) &&
         std::floor(top + 0.49999f) != std::floor(bottom + 0.5f);
}

bool CInstance::CollisionPoint(float px, float py, bool precise) {
  RefreshCollisionBounds(true);
  float t = g_CollisionCompatibility ? 1.0f : 0.0f;
  const BBox& b = m_bbox;
  if (!(b.left <= px && px < b.right + t && b.top <= py && py < b.bottom + t)) return false;
  if (Dead(this)) return false;
  CSprite* sprite = UsableMaskSprite(this);
  if (!sprite) return false;
  if (sprite->m_collisionKind == SPRITE_COLLISION_ROTATED_RECTANGLE &&
      !GetOrientedBox().ContainsPoint(px, py))
    return false;
  if (!precise || sprite->m_collisionKind != SPRITE_COLLISION_PRECISE) return true;
  if (g_CollisionCompatibility)
    return sprite->CollidePointInteger(Pose(this, Round(m_x), Round(m_y)), Round(px), Round(py));
  return sprite->CollidePoint(Pose(this, std::trunc(m_x), std::trunc(m_y)), px, py);
}

bool CInstance::CollisionRectangle(float x1, float y1, float x2, float y2, bool precise) {
  RefreshCollisionBounds(true);
  float t = g_CollisionCompatibility ? 1.0f : 0.0f;
  const BBox& b = m_bbox;
  float minX = std::min(x1, x2), maxX = std::max(x1, x2), minY = std::min(y1, y2), maxY = std::max(y1, y2);
  if (minX >= b.right + t || b.left > maxX || minY >= b.bottom + t || b.top > maxY || Dead(this))
    return false;
  CSprite* sprite = UsableMaskSprite(this);
  if (!sprite) return false;
  if (sprite->m_collisionKind == SPRITE_COLLISION_ROTATED_RECTANGLE) {
    OrientedBox rect{{x1, x2, x2, x1}, {y1, y1, y2, y2}};
    if (!GetOrientedBox().Overlaps(rect)) return false;
  }
  if (precise && (m_instanceFlags & INSTANCE_PRECISE_BBOX)) {
    if (g_CollisionCompatibility)
      return sprite->CollideRectInteger(Pose(this, Round(m_x), Round(m_y)), Round(minX), Round(minY), Round(maxX),
                                        Round(maxY));
    return sprite->CollideRect(Pose(this, m_x, m_y), minX, minY, maxX, maxY);
  }
  if (g_CollisionCompatibility) return true;
  float l = std::floor(std::max(minX, b.left) + 0.5f), r = std::floor(std::min(maxX, b.right) + 0.5f);
  float top = std::floor(std::max(minY, b.top) + 0.5f), bottom = std::floor(std::min(maxY, b.bottom) + 0.5f);
  return l != r && top != bottom;
}

bool CInstance::CollisionEllipse(float x1, float y1, float x2, float y2, bool precise) {
  RefreshCollisionBounds(true);
  float t = g_CollisionCompatibility ? 1.0f : -1e-5f;
  const BBox& b = m_bbox;
  float minX = std::min(x1, x2), maxX = std::max(x1, x2), minY = std::min(y1, y2), maxY = std::max(y1, y2);
  if (minX >= b.right + t || b.left > maxX || minY >= b.bottom + t || b.top > maxY || Dead(this))
    return false;
  if (Round(x1) == Round(x2) || Round(y1) == Round(y2)) return CollisionRectangle(x1, y1, x2, y2, precise);
  if (g_CollisionCompatibility) {
    minX = Round(minX);
    maxX = Round(maxX);
    minY = Round(minY);
    maxY = Round(maxY);
  }
  float cx = (x1 + x2) / 2.0f, cy = (y1 + y2) / 2.0f;
  bool outsideX = cx < b.left || cx > b.right, outsideY = cy < b.top || cy > b.bottom;
  if (outsideX && outsideY) {
    // The box's nearest region is a corner: one corner must lie in the ellipse.
    float ex = (minX + maxX) / 2.0f, ey = (minY + maxY) / 2.0f;
    float rx = (maxX - minX) / 2.0f, ry = (maxY - minY) / 2.0f;
    const float cornersX[4] = {b.left, b.right, b.left, b.right},
                cornersY[4] = {b.top, b.top, b.bottom, b.bottom};
    bool any = false;
    for (int32_t i = 0; i < 4 && !any; ++i) {
      double nx = (double(cornersX[i]) - ex) / rx, ny = (double(cornersY[i]) - ey) / ry;
      any = nx * nx + ny * ny <= 1.0;
    }
    if (!any) return false;
  }
  CSprite* sprite = UsableMaskSprite(this);
  if (!sprite) return false;
  if (sprite->m_collisionKind == SPRITE_COLLISION_ROTATED_RECTANGLE &&
      !GetOrientedBox().OverlapsEllipse(cx, cy, std::fabs(x1 - x2) / 2.0f, std::fabs(y2 - y1) / 2.0f))
    return false;
  if (!precise || !(m_instanceFlags & INSTANCE_PRECISE_BBOX)) return true;
  return sprite->CollideEllipse(Pose(this, Round(m_x), Round(m_y)), Round(minX), Round(minY), Round(maxX),
                                Round(maxY));
}

bool CInstance::CollisionLine(float x1, float y1, float x2, float y2, bool precise) {
  RefreshCollisionBounds(true);
  bool compat = g_CollisionCompatibility;
  float m = compat ? 1.0f : -1e-5f;
  const BBox& b = m_bbox;
  float minX = std::min(x1, x2), maxX = std::max(x1, x2), minY = std::min(y1, y2), maxY = std::max(y1, y2);
  if (compat ? minX >= b.right + 1.0f : b.right <= minX) return false;
  if (b.left > maxX) return false;
  if (compat ? minY >= b.bottom + 1.0f : b.bottom <= minY) return false;
  if (b.top > maxY || Dead(this)) return false;
  if (x2 < x1) {
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  if (x1 < b.left) {
    y1 += (b.left - x1) * (y2 - y1) / (x2 - x1);
    x1 = b.left;
  }
  float g = b.right + m;
  if (x2 > g && x2 > x1) {
    y2 += (g - x2) * (y2 - y1) / (x2 - x1);
    x2 = g;
  }
  if (b.top > y1 && b.top > y2) return false;
  if (compat ? (y1 >= b.bottom + 1.0f && y2 >= b.bottom + 1.0f) : (b.bottom < y1 && b.bottom < y2))
    return false;
  CSprite* sprite = UsableMaskSprite(this);
  if (!sprite) return false;
  if (sprite->m_collisionKind == SPRITE_COLLISION_ROTATED_RECTANGLE &&
      !GetOrientedBox().OverlapsLine(x1, y1, x2, y2))
    return false;
  if (!precise || !(m_instanceFlags & INSTANCE_PRECISE_BBOX)) return true;
  if (compat)
    return sprite->CollideLineInteger(Pose(this, Round(m_x), Round(m_y)), Round(x1), Round(y1), Round(x2),
                                      Round(y2));
  return sprite->CollideLine(Pose(this, m_x, m_y), x1, y1, x2, y2);
}
