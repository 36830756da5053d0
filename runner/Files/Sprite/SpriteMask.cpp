// Sprite collision masks: one bit per pixel of the bounding box, most significant bit
// first, (W + 7) / 8 bytes per row. Masks of the game data are read in place; masks
// made at run time are owned entries, one per frame. Also the box and cull radius
// recomputations and the instance-scaled box.
#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <vector>

#include "Code/Exception.h"
#include "Debug/Console.h"
#include "Graphics/TextureTable.h"
#include "Object/Instance.h"
#include "Platform/MemoryManager.h"
#include "Sprite/Bitmap.h"
#include "Sprite/Sprite.h"

namespace {

// Largest mask a generation makes: a manual ellipse or diamond box is kept as the
// script gives it, so its size is bounded here before anything is allocated or scanned.
constexpr uint64_t kMaxMaskBytes = uint64_t(1) << 24;

struct BoxSize {
  int64_t w, h;
  uint64_t rowBytes;
};

// W and H truncated toward zero, as the mask layout takes them; 0 for empty boxes.
BoxSize SizeOf(float left, float top, float right, float bottom) {
  double w = std::trunc(double(right) - left + 1.0), h = std::trunc(double(bottom) - top + 1.0);
  if (!(w > 0.0 && h > 0.0)) return {0, 0, 0};
  // Whole-number floats: beyond 2^40 no mask could exist anyway.
  w = std::min(w, 1099511627776.0);
  h = std::min(h, 1099511627776.0);
  return {int64_t(w), int64_t(h), (uint64_t(w) + 7) >> 3};
}

uint32_t AlphaOf(uint32_t pixel) { return pixel & 0xFF000000u; }

// Crops a frame's entry to its opaque rectangle (inclusive; max < min for none).
void CropFrameEntry(TexturePageEntry* e, int32_t minX, int32_t minY, int32_t maxX, int32_t maxY) {
  if (maxX < minX || maxY < minY) {
    e->targetX = e->targetY = 0;
    e->targetWidth = e->targetHeight = 1;
    return;
  }
  e->x = int16_t(e->x + minX);
  e->y = int16_t(e->y + minY);
  e->targetX = int16_t(minX);
  e->targetY = int16_t(minY);
  e->width = e->targetWidth = int16_t(maxX - minX + 1);
  e->height = e->targetHeight = int16_t(maxY - minY + 1);
}

// Whether masks can be rebuilt from the frames' pixels: a bitmap sprite keeping its
// bitmaps in frames it owns (or whole textures). The game data's frames cannot be read
// back here.
bool PixelsAtHand(const CSprite& s) {
  return s.m_kind == SPRITE_KIND_BITMAP && s.m_bitmaps && s.m_bitmapCount > 0 && (!s.m_frames || s.m_ownsFrames);
}

// Masks are laid out over the box they were built for: a box change must leave no mask
// of the old layout, so it is refused (and reported) while masks that cannot be
// rebuilt exist.
bool MasksPinTheBox(const CSprite& s, const char* what) {
  bool fileMasks = s.m_fileMasks && s.m_fileMaskCount > 0;
  if (!fileMasks && (s.m_runtimeMaskCount == 0 || PixelsAtHand(s))) return false;
  DebugConsole->Output("%s: the box of a sprite whose collision masks cannot be rebuilt does not change\n", what);
  return true;
}

struct Box {
  float left, top, right, bottom;
  bool operator==(const Box&) const = default;
};

Box BoxOf(const CSprite& s) { return Box{s.m_bboxLeft, s.m_bboxTop, s.m_bboxRight, s.m_bboxBottom}; }

void SetBox(CSprite& s, const Box& b) {
  s.m_bboxLeft = b.left, s.m_bboxTop = b.top, s.m_bboxRight = b.right, s.m_bboxBottom = b.bottom;
}

} // namespace

void CSprite::SetBoundingBox(float left, float top, float right, float bottom) {
  if (m_bboxMode != 2) return;
  Box box{left, top, right, bottom};
  if (box == BoxOf(*this) || MasksPinTheBox(*this, "sprite_set_bbox")) return;
  SetBox(*this, box);
  BuildRuntimeMasks();
}

void CSprite::SetBoundingBoxMode(int32_t mode) {
  if (uint32_t(mode) > 2 || mode == m_bboxMode) return;
  Box before = BoxOf(*this);
  int32_t modeBefore = m_bboxMode;
  m_bboxMode = mode;
  ComputeBoundingBox();
  if (BoxOf(*this) == before) return;
  if (MasksPinTheBox(*this, "sprite_set_bbox_mode")) {
    SetBox(*this, before);
    m_bboxMode = modeBefore;
    return;
  }
  BuildRuntimeMasks();
}

void CSprite::BuildRuntimeMasks() {
  FreeRuntimeMasks();
  if (m_collisionKind != SPRITE_COLLISION_PRECISE || !m_transparent || m_frameCount <= 0 || !PixelsAtHand(*this))
    return;
  // A manual box is kept as the script gives it: its mask size is bounded first.
  uint64_t size = MaskByteSize();
  if (size > kMaxMaskBytes) {
    DebugConsole->Output("collision mask of %.0f bytes is too large: the sprite collides by its box\n", double(size));
    return;
  }
  BoxSize box = SizeOf(m_bboxLeft, m_bboxTop, m_bboxRight, m_bboxBottom);
  auto left = int64_t(m_bboxLeft), top = int64_t(m_bboxTop);
  m_runtimeMasks = static_cast<MaskEntry*>(MEM_ALLOC(sizeof(MaskEntry) * size_t(m_frameCount)));
  for (int32_t f = 0; f < m_frameCount; ++f) {
    auto* bits = static_cast<uint8_t*>(MEM_ALLOC(size_t(size ? size : 1)));
    std::memset(bits, 0, size_t(size ? size : 1));
    m_runtimeMasks[f] = MaskEntry{int32_t(size), bits};
    const CBitmap32* bm = f < m_bitmapCount ? m_bitmaps[f] : nullptr;
    if (!bm || !bm->valid) continue; // a frame without pixels collides nowhere
    // Pixels are taken by their place in the bitmap, so a box reaching past an edge
    // never wraps into the neighbouring row.
    for (int64_t r = 0; r < box.h; ++r) {
      int64_t y = top + r;
      if (y < 0 || y >= bm->height) continue;
      for (int64_t c = 0; c < int64_t(box.rowBytes) * 8; ++c) {
        int64_t x = left + c;
        if (x >= 0 && x < bm->width && AlphaOf(bm->pixels[y * bm->width + x]))
          bits[uint64_t(c >> 3) + uint64_t(r) * box.rowBytes] |= uint8_t(0x80u >> (c & 7));
      }
    }
  }
  m_runtimeMaskCount = m_frameCount;
  m_runtimeMasksBuilt = true;
}

uint64_t CSprite::MaskByteSize() const {
  BoxSize s = SizeOf(m_bboxLeft, m_bboxTop, m_bboxRight, m_bboxBottom);
  return s.rowBytes * uint64_t(s.h);
}

bool CSprite::MaskBitAt(int32_t x, int32_t y, const uint8_t* bits) const {
  if (float(x) < m_bboxLeft || float(x) > m_bboxRight || float(y) < m_bboxTop || float(y) > m_bboxBottom)
    return false;
  BoxSize s = SizeOf(m_bboxLeft, m_bboxTop, m_bboxRight, m_bboxBottom);
  int64_t dx = int64_t(std::trunc(double(x) - m_bboxLeft)), dy = int64_t(std::trunc(double(y) - m_bboxTop));
  return (bits[uint64_t(dx >> 3) + uint64_t(dy) * s.rowBytes] >> (7 - (dx & 7))) & 1;
}

const uint8_t* CSprite::GetMaskData(const CSprite* sprite, int32_t frame) {
  if (!sprite) return nullptr;
  if (sprite->m_runtimeMasks && sprite->m_runtimeMaskCount > 0) {
    if (!sprite->m_separateMasks) return sprite->m_runtimeMasks[0].bits;
    int32_t n = sprite->m_runtimeMaskCount;
    return sprite->m_runtimeMasks[((frame % n) + n) % n].bits;
  }
  if (!sprite->m_fileMasks || sprite->m_fileMaskCount <= 0) return nullptr;
  if (!sprite->m_separateMasks) return sprite->m_fileMasks;
  int32_t n = sprite->m_fileMaskCount;
  return sprite->m_fileMasks + uint64_t((frame % n) + n) % uint64_t(n) * sprite->MaskByteSize();
}

void CSprite::FreeRuntimeMasks() {
  for (int32_t i = 0; i < m_runtimeMaskCount; ++i)
    MEM_FREE(m_runtimeMasks[i].bits);
  MEM_FREE(m_runtimeMasks);
  m_runtimeMasks = nullptr;
  m_runtimeMaskCount = 0;
  m_runtimeMasksBuilt = false;
}

void CSprite::AddMask(const uint8_t* pixels) {
  uint64_t size = MaskByteSize();
  assert(size <= kMaxMaskBytes);
  auto* bits = static_cast<uint8_t*>(MEM_ALLOC(size_t(size ? size : 1)));
  std::memset(bits, 0, size_t(size ? size : 1));
  BoxSize s = SizeOf(m_bboxLeft, m_bboxTop, m_bboxRight, m_bboxBottom);
  auto left = int64_t(m_bboxLeft), top = int64_t(m_bboxTop);
  for (int64_t r = 0; r < s.h; ++r)
    for (int64_t c = 0; c < s.w; ++c) {
      int64_t x = left + c, y = top + r;
      if (x >= 0 && y >= 0 && x < m_width && y < m_height && pixels[y * m_width + x])
        bits[uint64_t(c >> 3) + uint64_t(r) * s.rowBytes] |= uint8_t(0x80u >> (c & 7));
    }
  MemoryManager::ReAllocVar(m_runtimeMasks, uint64_t(m_runtimeMaskCount + 1) * sizeof(MaskEntry), __FILE__,
                            __LINE__);
  m_runtimeMasks[m_runtimeMaskCount++] = MaskEntry{int32_t(size), bits};
  m_runtimeMasksBuilt = true;
}

void CSprite::BuildMask(const MaskEntry* first, MaskEntry* entry, const CBitmap32* frameBitmap, int32_t maskKind,
                        uint32_t threshold) {
  BoxSize s = SizeOf(m_bboxLeft, m_bboxTop, m_bboxRight, m_bboxBottom);
  auto left = int64_t(std::trunc(m_bboxLeft)), top = int64_t(std::trunc(m_bboxTop));
  uint64_t size = uint64_t(std::max(entry->size, 0));
  if (maskKind == 0) {
    const uint32_t* px = frameBitmap && frameBitmap->valid ? frameBitmap->pixels : nullptr;
    int64_t bw = px ? frameBitmap->width : 0, count = px ? bw * frameBitmap->height : 0;
    for (int64_t r = 0; r < s.h; ++r)
      for (uint64_t b = 0; b < s.rowBytes; ++b) {
        uint8_t byte = 0;
        int64_t base = left + (r + top) * bw + int64_t(8 * b);
        for (int64_t k = 0; k < 8; ++k) {
          int64_t index = base + k;
          if (index >= 0 && index < count && AlphaOf(px[index]) > threshold) byte |= uint8_t(0x80u >> k);
        }
        uint64_t at = b + uint64_t(r) * s.rowBytes;
        if (at < size) entry->bits[at] = byte;
      }
  } else {
    std::memset(entry->bits, 0, size_t(size));
    double cx = (double(m_bboxLeft) + m_bboxRight) / 2.0, cy = (double(m_bboxTop) + m_bboxBottom) / 2.0;
    double rx = cx - m_bboxLeft + 0.5, ry = cy - m_bboxTop + 0.5;
    if ((maskKind == 2 || maskKind == 3) && rx > 0.0 && ry > 0.0)
      for (int64_t y = top; y <= int64_t(std::trunc(m_bboxBottom)); ++y)
        for (int64_t x = left; x <= int64_t(std::trunc(m_bboxRight)); ++x) {
          double nx = (double(x) - cx) / rx, ny = (double(y) - cy) / ry;
          bool inside = maskKind == 2 ? nx * nx + ny * ny < 1.0 : std::fabs(nx) + std::fabs(ny) < 1.0;
          if (!inside) continue;
          int64_t dx = x - left, dy = y - top;
          uint64_t at = uint64_t(dx >> 3) + uint64_t(dy) * s.rowBytes;
          if (at < size) entry->bits[at] |= uint8_t(0x80u >> (dx & 7));
        }
  }
  if (first)
    for (uint64_t i = 0; i < size && i < uint64_t(std::max(first->size, 0)); ++i)
      entry->bits[i] |= first->bits[i];
}

void CSprite::GenerateMasks(bool separate, int32_t bboxMode, const SpriteRect& box, int32_t maskKind,
                            uint32_t tolerance) {
  if (m_kind != SPRITE_KIND_BITMAP) return;
  if (m_runtimeMasksBuilt) FreeRuntimeMasks();
  if (m_frames && !m_ownsFrames) return; // the game data's sprites keep their masks and box
  bool rectangular = maskKind == 1;
  bool ownBitmaps = m_bitmaps && m_bitmapCount > 0;
  // Frames the sprite keeps no bitmap of cannot be read back here: they add nothing.
  std::vector<const CBitmap32*> source(size_t(std::max(m_frameCount, 0)), nullptr);
  if (ownBitmaps && !(bboxMode != 0 && rectangular))
    for (int32_t i = 0; i < m_frameCount && i < m_bitmapCount; ++i)
      source[size_t(i)] = m_bitmaps[i];

  m_bboxMode = bboxMode;
  if (bboxMode == 1) {
    m_bboxLeft = m_bboxTop = 0.0f;
    m_bboxRight = float(m_width - 1);
    m_bboxBottom = float(m_height - 1);
  } else if (bboxMode == 2) {
    if (maskKind == 2 || maskKind == 3) {
      m_bboxLeft = box.left, m_bboxTop = box.top, m_bboxRight = box.right, m_bboxBottom = box.bottom;
    } else {
      m_bboxLeft = std::clamp(box.left, 0.0f, float(m_width - 1));
      m_bboxRight = std::clamp(box.right, 0.0f, float(m_width - 1));
      m_bboxTop = std::clamp(box.top, 0.0f, float(m_height - 1));
      m_bboxBottom = std::clamp(box.bottom, 0.0f, float(m_height - 1));
    }
  } else {
    float l = 3.4028235e38f, t = 3.4028235e38f, r = -3.4028235e38f, b = -3.4028235e38f;
    for (size_t f = 0; f < source.size(); ++f) {
      const CBitmap32* bm = source[f];
      if (!bm || !bm->valid) continue;
      int32_t minX = bm->width, minY = bm->height, maxX = -1, maxY = -1;
      for (int32_t y = 0; y < bm->height; ++y)
        for (int32_t x = 0; x < bm->width; ++x) {
          uint32_t a = AlphaOf(bm->pixels[int64_t(y) * bm->width + x]);
          if (a > tolerance) {
            l = std::min(l, float(x)), r = std::max(r, float(x));
            t = std::min(t, float(y)), b = std::max(b, float(y));
          }
          if (a) {
            minX = std::min(minX, x), maxX = std::max(maxX, x);
            minY = std::min(minY, y), maxY = std::max(maxY, y);
          }
        }
      // The frame's entry shrinks to its opaque rectangle, so drawing skips the margin.
      if (ownBitmaps && m_ownsFrames && m_frames && int32_t(f) < m_frameEntryCount && m_frames[f]) {
        CropFrameEntry(m_frames[f], minX, minY, maxX, maxY);
      }
    }
    if (r < l || b < t) l = t = r = b = 0.0f;
    m_bboxLeft = l, m_bboxTop = t, m_bboxRight = r, m_bboxBottom = b;
  }

  if (!rectangular && m_frameCount > 0) {
    uint64_t size = MaskByteSize();
    if (size > kMaxMaskBytes) {
      Error_Report("sprite_collision_mask: a mask of %.0f bytes is too large\n", double(size));
      return;
    }
    m_runtimeMasks = static_cast<MaskEntry*>(MEM_ALLOC(sizeof(MaskEntry) * size_t(m_frameCount)));
    for (int32_t i = 0; i < m_frameCount; ++i)
      m_runtimeMasks[i] = MaskEntry{int32_t(size), static_cast<uint8_t*>(MEM_ALLOC(size_t(size ? size : 1)))};
    m_runtimeMaskCount = m_frameCount;
    for (int32_t i = 0; i < m_frameCount; ++i)
      BuildMask(separate || i == 0 ? nullptr : &m_runtimeMasks[0], &m_runtimeMasks[i], source[size_t(i)], maskKind,
                tolerance);
    m_runtimeMasksBuilt = true;
  }
}

void CSprite::ComputeBoundingRadius() {
  float radius = 0.0f;
  for (int64_t dx : {int64_t(m_originX), int64_t(m_width) - m_originX})
    for (int64_t dy : {int64_t(m_originY), int64_t(m_height) - m_originY})
      radius = std::max(radius, std::ceil(std::sqrt(float(dx * dx + dy * dy))));
  m_cullRadius = radius >= 2147483647.0f ? 2147483647 : int32_t(radius);
}

void CSprite::ComputeBoundingBox() {
  ComputeBoundingRadius();
  if (m_bboxMode == 2) return;
  if (!m_transparent || m_bboxMode == 1) {
    m_bboxLeft = m_bboxTop = 0.0f;
    m_bboxRight = float(m_width - 1);
    m_bboxBottom = float(m_height - 1);
  }
  if (m_frameCount <= 0) m_bboxLeft = m_bboxTop = m_bboxRight = m_bboxBottom = 0.0f;
  if (m_kind == SPRITE_KIND_SVG && m_frameCount > 0) {
    float out[4], l = 3.4028235e38f, t = 3.4028235e38f, r = -3.4028235e38f, b = -3.4028235e38f;
    for (int32_t i = 0; i < m_frameCount; ++i) {
      GetFrameBounds(i, out);
      l = std::min(l, out[0]), t = std::min(t, out[1]), r = std::max(r, out[2]), b = std::max(b, out[3]);
    }
    m_bboxLeft = l, m_bboxTop = t, m_bboxRight = r, m_bboxBottom = b;
  } else if (m_bboxMode == 0 && m_kind == SPRITE_KIND_BITMAP && m_bitmaps && m_bitmapCount > 0) {
    float l = float(m_width - 1), t = float(m_height - 1), r = 0.0f, b = 0.0f;
    for (int32_t i = 0; i < m_frameCount && i < m_bitmapCount; ++i) {
      if (!m_bitmaps[i]) break;
      BitmapBounds o = m_bitmaps[i]->GetOpaqueBounds();
      l = std::min(l, o.left), t = std::min(t, o.top), r = std::max(r, o.right), b = std::max(b, o.bottom);
    }
    m_bboxLeft = l, m_bboxTop = t, m_bboxRight = r, m_bboxBottom = b;
  }
}

SpriteRect CSprite::GetScaledBoundingBox(float xscale, float yscale) const {
  float e = g_CollisionCompatibility ? 1.0f : 0.0f;
  float ax = std::fabs(xscale), ay = std::fabs(yscale);
  SpriteRect r;
  if (!NineSliceEnabled()) {
    r = SpriteRect{(m_bboxLeft - float(m_originX)) * ax, (m_bboxTop - float(m_originY)) * ay,
                   (m_bboxRight + 1.0f - float(m_originX)) * ax, (m_bboxBottom + 1.0f - float(m_originY)) * ay};
  } else if (m_bboxLeft <= 0.0f && m_bboxTop <= 0.0f && m_bboxRight >= float(m_width - 1) &&
             m_bboxBottom >= float(m_height - 1)) {
    r = SpriteRect{-float(m_originX) * ax, -float(m_originY) * ay, (m_bboxRight + 1.0f - float(m_originX)) * ax,
                   (m_bboxBottom + 1.0f - float(m_originY)) * ay};
  } else {
    // Each edge maps from image space into the drawn, sliced space.
    auto map = [](float v, float size, float lo, float hi, float scale) {
      float drawn = size * scale, f, g;
      if (lo > drawn) {
        f = drawn, g = 0.0f;
      } else {
        f = lo, g = std::max(0.0f, drawn - (hi + lo));
      }
      float out;
      if (v <= lo)
        out = v;
      else if (v >= size - hi)
        out = v - (size - hi) + g + f;
      else
        out = (v - lo) / (size - hi - lo) * g + f;
      return std::min(out, drawn);
    };
    const CNineSliceData& n = *m_nineSlice;
    float w = float(m_width), h = float(m_height);
    r.left = map(m_bboxLeft, w, float(n.m_left), float(n.m_right), ax) - float(m_originX) * ax;
    r.right = map(m_bboxRight + 1.0f, w, float(n.m_left), float(n.m_right), ax) - float(m_originX) * ax;
    r.top = map(m_bboxTop, h, float(n.m_top), float(n.m_bottom), ay) - float(m_originY) * ay;
    r.bottom = map(m_bboxBottom + 1.0f, h, float(n.m_top), float(n.m_bottom), ay) - float(m_originY) * ay;
  }
  if (xscale < 0.0f) r.left = -r.left, r.right = -r.right;
  if (yscale < 0.0f) r.top = -r.top, r.bottom = -r.bottom;
  if (r.left > r.right) std::swap(r.left, r.right);
  if (r.top > r.bottom) std::swap(r.top, r.bottom);
  r.right -= e;
  r.bottom -= e;
  return r;
}
