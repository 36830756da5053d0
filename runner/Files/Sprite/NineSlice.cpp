// Nine-slice drawing: a frame cut along four guides into a 3 x 3 grid of textured
// quads. All-stretch definitions go straight into the batch (54 vertices); tiled ones
// build a mesh once per (size, frame, sprite) and only move it on later draws.
// Guides that leave no centre (L + R >= width) draw with centre factor 0; a region of
// more copies than the tiled draw allows is skipped with its note.
#include <algorithm>
#include <cmath>

#include "Debug/Console.h"
#include "Graphics/GraphicsFrontEnd.h"
#include "Graphics/QuadDraw.h"
#include "Graphics/TextureTable.h"
#include "Graphics/Transforms.h"
#include "Graphics/VertexBatch.h"
#include "Platform/MemoryManager.h"
#include "Sprite/Sprite.h"

namespace {

// Where a frame's pixels lie: content offset and size inside the frame, page
// position, content scale and the texture.
struct FrameSource {
  CTexture* texture = nullptr;
  float cx = 0, cy = 0, cw = 0, ch = 0, px = 0, py = 0, kx = 1, ky = 1;

  // Texture coordinates of a content-relative source point.
  float U(float s) const { return (kx * px + s) * texture->invGPUWidth / kx; }
  float V(float t) const { return (ky * py + t) * texture->invGPUHeight / ky; }
};

FrameSource SourceOf(const CSprite& s, int32_t frame) {
  FrameSource src;
  if (s.m_frames) {
    if (frame >= s.m_frameEntryCount || !s.m_frames[frame]) return src;
    const TexturePageEntry* e = s.m_frames[frame];
    src.cx = e->targetX, src.cy = e->targetY;
    src.cw = float(uint16_t(e->targetWidth)), src.ch = float(uint16_t(e->targetHeight));
    src.px = float(uint16_t(e->x)), src.py = float(uint16_t(e->y));
    src.kx = e->width ? src.cw / float(uint16_t(e->width)) : 1.0f;
    src.ky = e->height ? src.ch / float(uint16_t(e->height)) : 1.0f;
    src.texture = Texture_Get(e->texture, false, false, false, true);
  } else if (s.m_textures && frame < s.m_textureCount && s.m_textures[frame] >= 0) {
    src.cw = float(s.m_width), src.ch = float(s.m_height);
    if (Texture_EnsureLoaded(s.m_textures[frame], false, false, false, true))
      src.texture = Texture_Get(s.m_textures[frame], false, false, false, true);
  }
  if (src.texture && !src.texture->texture) src.texture = nullptr;
  if (!(src.kx > 0.0f)) src.kx = 1.0f;
  if (!(src.ky > 0.0f)) src.ky = 1.0f;
  return src;
}

// One direction of the grid: source edges s0..s3, the centre factor, destination
// edges d0..d3 (Destinations, after any cropping of the source edges).
struct Axis {
  float s[4], d[4];
  float factor;

  void Destinations(float sign) {
    d[0] = s[0];
    d[1] = s[1];
    d[2] = s[1] + (s[2] - s[1]) * factor;
    d[3] = d[2] + (s[3] - s[2]);
    for (float& v : d)
      v *= sign;
  }
};

Axis AxisOf(float lo, float hi, float target, float frameSize) {
  float loSize, hiSize, factor = 0.0f;
  if (lo > target) {
    loSize = target, hiSize = 0.0f;
  } else {
    loSize = lo;
    if (lo + hi > target) {
      hiSize = target - lo;
    } else {
      hiSize = hi;
      // Guides meeting or crossing leave no centre to stretch.
      float middle = frameSize - lo - hi;
      factor = middle > 0.0f ? (target - lo - hi) / middle : 0.0f;
    }
  }
  Axis a;
  a.s[0] = 0.0f;
  a.s[1] = loSize;
  a.s[2] = a.s[1] + (frameSize - lo - hi);
  a.s[3] = a.s[2] + hiSize;
  a.factor = factor;
  a.Destinations(1.0f);
  return a;
}

uint32_t ColourWord(uint32_t colour, float alpha) {
  float a = std::trunc(alpha * 255.0f);
  uint32_t byte = a > 255.0f ? 255u : a < 0.0f || std::isnan(a) ? 0u : uint32_t(a);
  return byte << 24 | (colour & 0xFFFFFFu);
}

// A quad's corners (top-left, top-right, bottom-left, bottom-right) in the order of the
// winding rule: mirrored in one direction only reverses the triangles.
const int32_t* QuadOrder(bool sameSigns) {
  static const int32_t kSame[6] = {0, 1, 2, 2, 1, 3};
  static const int32_t kMirrored[6] = {2, 1, 0, 3, 1, 2};
  return sameSigns ? kSame : kMirrored;
}

int32_t EffectiveMode(int32_t mode) { return mode >= 0 && mode <= 4 ? mode : 3; }

// A 2D transform: row vector times the matrix's top-left 2 x 2 plus its translation.
struct Place {
  float m00 = 1, m01 = 0, m10 = 0, m11 = 1, tx = 0, ty = 0;

  // p x translation(-ox, -oy) x rotation(angle) x translation(x, y), or the plain move
  // when the angle is 0.
  Place(float x, float y, float ox, float oy, float angle) {
    if (angle == 0.0f) {
      tx = x - ox, ty = y - oy;
      return;
    }
    float r[16];
    Matrix_BuildRotationZ(r, angle);
    m00 = r[0], m01 = r[1], m10 = r[4], m11 = r[5];
    tx = -ox * m00 - oy * m10 + x;
    ty = -ox * m01 - oy * m11 + y;
  }
  void Apply(float px, float py, float* x, float* y) const {
    *x = px * m00 + py * m10 + tx;
    *y = px * m01 + py * m11 + ty;
  }
};

} // namespace

CNineSliceData::~CNineSliceData() {
  MEM_FREE(m_mesh.positions);
  MEM_FREE(m_mesh.uvs);
}

void NineSliceMesh::AddVertex(float x, float y, float u, float v) {
  if (count == capacity) {
    capacity = capacity ? capacity * 2 : 1;
    MemoryManager::ReAllocVar(positions, uint64_t(capacity) * 2 * sizeof(float), __FILE__, __LINE__);
    MemoryManager::ReAllocVar(uvs, uint64_t(capacity) * 2 * sizeof(float), __FILE__, __LINE__);
  }
  positions[2 * count] = x, positions[2 * count + 1] = y;
  uvs[2 * count] = u, uvs[2 * count + 1] = v;
  ++count;
}

void CNineSliceData::Draw(float x, float y, float width, float height, float angle, uint32_t colour, float alpha,
                          int32_t frame, CSprite* sprite, bool ignoreOrigin) {
  if (!sprite || sprite->m_kind != SPRITE_KIND_BITMAP || sprite->m_frameCount < 1) return;
  frame %= sprite->m_frameCount;
  if (frame < 0) frame += sprite->m_frameCount;
  if (std::any_of(std::begin(m_tileModes), std::end(m_tileModes), [](int32_t m) { return m != 0; })) {
    if (m_mesh.dirty || m_mesh.width != width || m_mesh.height != height || m_mesh.frame != frame ||
        m_mesh.spriteIndex != sprite->m_index)
      BuildMesh(width, height, frame, sprite);
    DrawCachedMesh(x, y, angle, colour, alpha, sprite, ignoreOrigin);
    return;
  }
  FrameSource src = SourceOf(*sprite, frame);
  if (!src.texture) return;
  float fw = float(sprite->m_width), fh = float(sprite->m_height);
  float tw = std::fabs(width), th = std::fabs(height);
  float sx = width < 0.0f ? -1.0f : 1.0f, sy = height < 0.0f ? -1.0f : 1.0f;
  Axis ax = AxisOf(float(m_left), float(m_right), tw, fw), ay = AxisOf(float(m_top), float(m_bottom), th, fh);
  // Crop the source edges to the stored content.
  for (float& e : ax.s) {
    if (src.cx > 0.0f && e < src.cx) e = src.cx;
    if (fw > src.cx + src.cw && e > src.cx + src.cw) e = src.cx + src.cw;
  }
  for (float& e : ay.s) {
    if (src.cy > 0.0f && e < src.cy) e = src.cy;
    if (fh > src.cy + src.ch && e > src.cy + src.ch) e = src.cy + src.ch;
  }
  ax.Destinations(sx);
  ay.Destinations(sy);
  float ox = ignoreOrigin ? 0.0f : tw / fw * float(sprite->m_originX) * sx;
  float oy = ignoreOrigin ? 0.0f : th / fh * float(sprite->m_originY) * sy;
  Place place(x, y, ox, oy, angle);
  float gx[4][4], gy[4][4];
  for (int32_t j = 0; j < 4; ++j)
    for (int32_t i = 0; i < 4; ++i)
      place.Apply(ax.d[i], ay.d[j], &gx[j][i], &gy[j][i]);
  auto* v = static_cast<Vertex24*>(VertexBuilder_Alloc(PR_TRIANGLELIST, src.texture->texture, kFormat24, 54));
  if (!v) return;
  uint32_t word = ColourWord(colour, alpha);
  const int32_t* order = QuadOrder(sx == sy);
  for (int32_t j = 0; j < 3; ++j)
    for (int32_t i = 0; i < 3; ++i) {
      const int32_t ci[4] = {i, i + 1, i, i + 1}, cj[4] = {j, j, j + 1, j + 1};
      for (int32_t k = 0; k < 6; ++k) {
        int32_t c = order[k];
        *v++ = Vertex24{src.U(ax.s[ci[c]] - src.cx), src.V(ay.s[cj[c]] - src.cy), word, gx[cj[c]][ci[c]],
                        gy[cj[c]][ci[c]], Graphics_DrawDepth};
      }
    }
}

namespace {

// One direction of a tiled region: the visible spans of its copies.
struct Span {
  float d0, d1; // destination
  float t0, t1; // content-relative source, in drawing order
};

// Copies of a tile along one direction, in doubles (a tiny slice over a huge target
// gives counts past any integer).
double CopyCount(int32_t mode, float dst0, float dst1, float tile) {
  if (mode == 3) return 1.0;
  double n = std::ceil((double(dst1) - dst0) / tile);
  return n > 0.0 ? n : 0.0;
}

// The copies along one direction: n copies of size tile from dst0, the visible part
// [a0, a1] of each, cut at dst1; odd copies reversed in mirror mode.
template <typename F>
void ForEachCopy(int32_t mode, float dst0, float dst1, float src0, float tile, float a0, float a1, float content0,
                 F visit) {
  double n = CopyCount(mode, dst0, dst1, tile);
  for (int32_t c = 0; c < int32_t(n); ++c) {
    bool flip = mode == 2 && (c & 1);
    float base = dst0 + float(c) * tile;
    Span s;
    if (flip) {
      s.d0 = base + (tile - a1), s.d1 = base + (tile - a0);
      s.t0 = src0 + a1 - content0, s.t1 = src0 + a0 - content0;
    } else {
      s.d0 = base + a0, s.d1 = base + a1;
      s.t0 = src0 + a0 - content0, s.t1 = src0 + a1 - content0;
    }
    if (s.d0 > dst1) break;
    if (s.d1 > dst1) {
      s.t1 = s.t0 + (s.t1 - s.t0) * (dst1 - s.d0) / (s.d1 - s.d0);
      s.d1 = dst1;
    }
    visit(s);
  }
}

} // namespace

void CNineSliceData::BuildMesh(float width, float height, int32_t frame, const CSprite* sprite) {
  NineSliceMesh& mesh = m_mesh;
  float fw = float(sprite->m_width), fh = float(sprite->m_height);
  float tw = std::fabs(width), th = std::fabs(height);
  float sx = width < 0.0f ? -1.0f : 1.0f, sy = height < 0.0f ? -1.0f : 1.0f;
  mesh.width = width, mesh.height = height, mesh.frame = frame, mesh.spriteIndex = sprite->m_index;
  mesh.count = 0;
  mesh.dirty = false;
  mesh.originX = tw / fw * float(sprite->m_originX) * sx;
  mesh.originY = th / fh * float(sprite->m_originY) * sy;
  FrameSource src = SourceOf(*sprite, frame);
  if (!src.texture) return;
  Axis ax = AxisOf(float(m_left), float(m_right), tw, fw), ay = AxisOf(float(m_top), float(m_bottom), th, fh);
  const int32_t* order = QuadOrder(sx == sy);
  auto quad = [&](float l, float t, float r, float b, float u0, float v0, float u1, float v1) {
    const float qx[4] = {l * sx, r * sx, l * sx, r * sx}, qy[4] = {t * sy, t * sy, b * sy, b * sy};
    const float qu[4] = {src.U(u0), src.U(u1), src.U(u0), src.U(u1)};
    const float qv[4] = {src.V(v0), src.V(v0), src.V(v1), src.V(v1)};
    for (int32_t k = 0; k < 6; ++k)
      mesh.AddVertex(qx[order[k]], qy[order[k]], qu[order[k]], qv[order[k]]);
  };
  for (int32_t j = 0; j < 3; ++j)
    for (int32_t i = 0; i < 3; ++i) {
      int32_t mode = 0;
      if (i == 1 && j == 0) mode = m_tileModes[1];
      if (i == 1 && j == 2) mode = m_tileModes[3];
      if (j == 1) mode = m_tileModes[i == 0 ? 0 : i == 1 ? 4 : 2];
      mode = EffectiveMode(mode);
      float sl = ax.s[i], sr = ax.s[i + 1], st = ay.s[j], sb = ay.s[j + 1];
      float dl = ax.d[i], dr = ax.d[i + 1], dt = ay.d[j], db = ay.d[j + 1];
      if (mode == 4 || !(sr > sl) || !(sb > st) || src.cx > sr || src.cy > sb) continue;
      if (mode == 0) {
        if (src.cx > sl) {
          dl += (src.cx - sl) / (sr - sl) * (dr - dl);
          sl = src.cx;
          if (!(dr > dl)) continue;
        }
        if (src.cy > st) {
          dt += (src.cy - st) / (sb - st) * (db - dt);
          st = src.cy;
          if (!(db > dt)) continue;
        }
        sl -= src.cx, sr -= src.cx, st -= src.cy, sb -= src.cy;
        if (sl > src.cw || st > src.ch) continue;
        if (sr > src.cw) {
          dr -= (sr - src.cw) / (sr - sl) * (dr - dl);
          sr = src.cw;
          if (!(dr > dl)) continue;
        }
        if (sb > src.ch) {
          db -= (sb - src.ch) / (sb - st) * (db - dt);
          sb = src.ch;
          if (!(db > dt)) continue;
        }
        quad(dl, dt, dr, db, sl, st, sr, sb);
        continue;
      }
      float sw = sr - sl, sh = sb - st;
      float a0 = std::max(0.0f, src.cx - sl), a1 = sw - std::max(0.0f, sr - (src.cx + src.cw));
      float b0 = std::max(0.0f, src.cy - st), b1 = sh - std::max(0.0f, sb - (src.cy + src.ch));
      if (!(a1 > a0) || !(b1 > b0)) continue;
      double across = CopyCount(mode, dl, dr, sw), down = CopyCount(mode, dt, db, sh), copies = across * down;
      auto cap = double(kMaxTiledQuads);
      if (!(across <= cap && down <= cap && copies <= cap)) {
        DebugConsole->Output("Tiled draw of %.0f tiles skipped\n", copies);
        continue;
      }
      ForEachCopy(mode, dt, db, st, sh, b0, b1, src.cy, [&](const Span& row) {
        ForEachCopy(mode, dl, dr, sl, sw, a0, a1, src.cx,
                    [&](const Span& col) { quad(col.d0, row.d0, col.d1, row.d1, col.t0, row.t0, col.t1, row.t1); });
      });
    }
}

void CNineSliceData::DrawCachedMesh(float x, float y, float angle, uint32_t colour, float alpha,
                                    const CSprite* sprite, bool ignoreOrigin) {
  FrameSource src = SourceOf(*sprite, m_mesh.frame);
  if (!src.texture || m_mesh.count == 0) return;
  uint32_t word = ColourWord(colour, alpha);
  Place place(x, y, ignoreOrigin ? 0.0f : m_mesh.originX, ignoreOrigin ? 0.0f : m_mesh.originY, angle);
  int32_t perAlloc = VertexBuilder_GetMaxVerts() / 3 * 3;
  for (int32_t at = 0; at < m_mesh.count;) {
    int32_t n = std::min(perAlloc, m_mesh.count - at);
    auto* v = static_cast<Vertex24*>(VertexBuilder_Alloc(PR_TRIANGLELIST, src.texture->texture, kFormat24, n));
    if (!v) return;
    for (int32_t k = 0; k < n; ++k, ++at) {
      float px, py;
      place.Apply(m_mesh.positions[2 * at], m_mesh.positions[2 * at + 1], &px, &py);
      v[k] = Vertex24{m_mesh.uvs[2 * at], m_mesh.uvs[2 * at + 1], word, px, py, Graphics_DrawDepth};
    }
  }
}
