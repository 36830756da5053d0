// Sprite drawing: picks the frame (floored, wrapped into the frames; a frame that is not
// finite draws frame 0), culls the frame's sphere against the view frustum before any
// vertex is made, and hands bitmap frames to the textured quad drawers. Vector,
// skeletal and nine-slice frames go to hooks that draw nothing until those kinds are
// built. Failures print the sprite's own message and draw nothing.
#include <cmath>

#include "Code/Exception.h"
#include "Debug/Console.h"
#include "Graphics/GraphicsFrontEnd.h"
#include "Graphics/QuadDraw.h"
#include "Graphics/TextureTable.h"
#include "Graphics/Transforms.h"
#include "Object/Instance.h"
#include "Sprite/Sprite.h"

CInstance* g_DrawingInstance = nullptr;

namespace {

constexpr float kRadiansPerDegree = 3.1415927f / 180.0f;

const char* NameOf(const CSprite& s) { return s.m_name ? s.m_name : ""; }

// The common refusals: no frames, or a negative frame of a sprite its sequence times.
bool Drawable(const CSprite& s, float frame) { return s.m_frameCount >= 1 && !(s.m_sequence && frame < 0.0f); }

// Whether culling skips a sphere: only with culling on, never for skeletal sprites.
bool Culled(const CSprite& s, float x, float y, float radius) {
  return !g_SpriteCullOff && s.m_kind != SPRITE_KIND_SKELETAL &&
         !Graphics_SphereVisible(x, y, Graphics_DrawDepth, radius, true);
}

float ScaledRadius(const CSprite& s, float xscale, float yscale) {
  return std::fmax(std::fabs(float(s.m_cullRadius) * xscale), std::fabs(float(s.m_cullRadius) * yscale));
}

void Failed(const CSprite& s, int32_t number) {
  if (number)
    DebugConsole->Output("Error attempting to draw sprite (%d) %s\n", number, NameOf(s));
  else
    DebugConsole->Output("Error attempting to draw sprite %s\n", NameOf(s));
}

// A bitmap frame through its page entry (byEntry) or its whole texture (byTexture);
// each failure prints its message. Numbers 0 print the unnumbered message.
template <typename ByEntry, typename ByTexture>
void DrawFrame(const CSprite& s, int32_t frame, int32_t entryNumber, int32_t textureNumber, ByEntry byEntry,
               ByTexture byTexture) {
  if (s.m_frames) {
    // A skeletal sprite's frame past its atlas pages reads nothing.
    TexturePageEntry* entry = frame < s.m_frameEntryCount ? s.m_frames[frame] : nullptr;
    if (!entry)
      DebugConsole->Output("Error: Texture page for %s is not loaded\n", NameOf(s));
    else if (!byEntry(entry))
      Failed(s, entryNumber);
    return;
  }
  int32_t texture = s.m_textures && frame < s.m_textureCount ? s.m_textures[frame] : -1;
  if (!byTexture(texture)) Failed(s, textureNumber);
}

void RefuseNineSlice(const CSprite& s) {
  if (s.NineSliceEnabled())
    Error_Report("This function can't be used to draw sprites that have nine-slice drawing enabled");
}

} // namespace

bool Graphics_SphereVisible(float x, float y, float z, float radius, bool transform) {
  if (transform) {
    const float* m = Graphics_GetMatrixPtr(kMatrixWorld);
    float scale = 0.0f;
    for (int32_t c = 0; c < 3; ++c)
      scale = std::fmax(scale, std::sqrt(m[c] * m[c] + m[4 + c] * m[4 + c] + m[8 + c] * m[8 + c]));
    float in[4] = {x, y, z, 1.0f}, out[4];
    Matrix_TransformVertex(m, in, out);
    x = out[0], y = out[1], z = out[2];
    radius *= scale;
  }
  const float(*planes)[4] = Graphics_GetFrustum();
  for (int32_t p = 0; p < 6; ++p)
    if (planes[p][0] * x + planes[p][1] * y + planes[p][2] * z + planes[p][3] < -radius) return false;
  return true;
}

void CSprite::DrawSwf(int32_t, float, float, float, float, float, float, float, uint32_t, float) {}
void CSprite::DrawSvg(int32_t, float, float, float, float, float, float, float, uint32_t, float) {}
void CSprite::DrawSwfTiled(int32_t, float, float, float, float, bool, bool, float, float, float, float, uint32_t,
                           float) {}
void CSprite::DrawSvgTiled(int32_t, float, float, float, float, bool, bool, float, float, float, float, uint32_t,
                           float) {}

namespace {

// The full draws' shared body: the frame index at (x, y), scaled, rotated and coloured.
void DrawTransformed(CSprite& s, int32_t index, float x, float y, float xscale, float yscale, float angle,
                     uint32_t colour, float alpha, int32_t entryNumber, int32_t textureNumber) {
  float ox = float(s.m_originX), oy = float(s.m_originY);
  switch (s.m_kind) {
  case SPRITE_KIND_SWF: return s.DrawSwf(index, ox, oy, x, y, xscale, yscale, angle, colour, alpha);
  case SPRITE_KIND_SVG: return s.DrawSvg(index, ox, oy, x, y, xscale, yscale, angle, colour, alpha);
  case SPRITE_KIND_SKELETAL: return; // skeletons are not drawn yet
  default: break;
  }
  if (s.NineSliceEnabled())
    return s.m_nineSlice->Draw(x, y, float(s.m_width) * xscale, float(s.m_height) * yscale, angle, colour, alpha,
                               index, &s, false);
  float radians = angle * kRadiansPerDegree;
  DrawFrame(
      s, index, entryNumber, textureNumber,
      [&](TexturePageEntry* e) { return Graphics_DrawTPE(e, ox, oy, x, y, xscale, yscale, radians, colour, alpha); },
      [&](int32_t t) { return Graphics_DrawTexture(t, ox, oy, x, y, xscale, yscale, radians, colour, alpha); });
}

} // namespace

void CSprite::Draw(float frame, float x, float y, float xscale, float yscale, float angle, uint32_t colour,
                   float alpha) {
  if (!Drawable(*this, frame) || Culled(*this, x, y, ScaledRadius(*this, xscale, yscale))) return;
  DrawTransformed(*this, WrapFrame(frame), x, y, xscale, yscale, angle, colour, alpha, 0, 0);
}

void CSprite::DrawForInstance(CInstance* in) {
  float x = in->m_x, y = in->m_y, xscale = in->m_imageXScale, yscale = in->m_imageYScale;
  if (m_frameCount < 1 || Culled(*this, x, y, ScaledRadius(*this, xscale, yscale))) return;
  DrawTransformed(*this, WrapFrame(in->m_imageIndex), x, y, xscale, yscale, in->m_imageAngle, in->m_imageBlend,
                  in->m_imageAlpha, 3, 4);
}

namespace {

// The simple draws' shared body: the frame index at (x, y), unscaled and white.
void DrawSimpleAt(CSprite& s, int32_t index, float x, float y, int32_t entryNumber, int32_t textureNumber) {
  switch (s.m_kind) {
  case SPRITE_KIND_SWF: return s.DrawSwf(index, s.m_originX, s.m_originY, x, y, 1, 1, 0, 0xFFFFFFFF, 1);
  case SPRITE_KIND_SVG: return s.DrawSvg(index, s.m_originX, s.m_originY, x, y, 1, 1, 0, 0xFFFFFFFF, 1);
  case SPRITE_KIND_SKELETAL: return;
  default: break;
  }
  if (s.NineSliceEnabled())
    return s.m_nineSlice->Draw(x, y, float(s.m_width), float(s.m_height), 0, 0xFFFFFFFF, 1, index, &s, false);
  float left = x - float(s.m_originX), top = y - float(s.m_originY);
  DrawFrame(
      s, index, entryNumber, textureNumber, [&](TexturePageEntry* e) { return Graphics_DrawTPESimple(e, left, top); },
      [&](int32_t t) { return Graphics_DrawTextureSimple(t, left, top); });
}

} // namespace

void CSprite::DrawSimple(float frame, float x, float y) {
  if (!Drawable(*this, frame) || Culled(*this, x, y, float(m_cullRadius))) return;
  DrawSimpleAt(*this, WrapFrame(frame), x, y, 7, 6);
}

void CSprite::DrawSimpleForInstance(CInstance* in) {
  if (Culled(*this, in->m_x, in->m_y, float(m_cullRadius)) || m_frameCount < 1) return;
  DrawSimpleAt(*this, WrapFrame(std::trunc(in->m_imageIndex)), in->m_x, in->m_y, 9, 8);
}

void CSprite::DrawGeneral(float frame, float left, float top, float width, float height, float x, float y,
                          float xscale, float yscale, float angle, uint32_t colour0, uint32_t colour1,
                          uint32_t colour2, uint32_t colour3, float alpha) {
  if (!Drawable(*this, frame) || m_kind != SPRITE_KIND_BITMAP) return;
  float radians = angle * kRadiansPerDegree;
  float w = width * xscale, h = height * yscale, c = std::cos(radians), s = std::sin(radians);
  if (Culled(*this, x + (w * c + h * s) / 2.0f, y + (-w * s + h * c) / 2.0f, std::sqrt(w * w + h * h) / 2.0f))
    return;
  RefuseNineSlice(*this);
  DrawFrame(
      *this, WrapFrame(frame), 14, 15,
      [&](TexturePageEntry* e) {
        return Graphics_DrawTPEGeneral(e, left, top, width, height, x, y, xscale, yscale, radians, colour0, colour1,
                                       colour2, colour3, alpha);
      },
      [&](int32_t t) {
        return Graphics_DrawTextureGeneral(t, left, top, width, height, x, y, xscale, yscale, radians, colour0,
                                           colour1, colour2, colour3, alpha);
      });
}

void CSprite::DrawPart(float frame, float left, float top, float width, float height, float x, float y,
                       float xscale, float yscale, uint32_t colour, float alpha) {
  if (!Drawable(*this, frame) || m_kind != SPRITE_KIND_BITMAP) return;
  RefuseNineSlice(*this);
  DrawFrame(
      *this, WrapFrame(frame), 12, 13,
      [&](TexturePageEntry* e) {
        return Graphics_DrawTPEPart(e, left, top, width, height, x, y, xscale, yscale, 0, colour, alpha);
      },
      [&](int32_t t) {
        return Graphics_DrawTexturePart(t, left, top, width, height, x, y, xscale, yscale, 0, colour, alpha);
      });
}

void CSprite::DrawPos(float frame, float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                      uint32_t colour, float alpha) {
  if (!Drawable(*this, frame)) return;
  RefuseNineSlice(*this);
  if (!m_frames) return;
  DrawFrame(
      *this, WrapFrame(frame), 5, 5,
      [&](TexturePageEntry* e) { return Graphics_DrawTPEPos(e, x1, y1, x2, y2, x3, y3, x4, y4, colour, alpha); },
      [](int32_t) { return true; });
}

void CSprite::DrawStretched(float frame, float x, float y, float w, float h, uint32_t colour, float alpha) {
  if (!Drawable(*this, frame) || !(w > 0.0f && h > 0.0f) || m_width <= 0 || m_height <= 0) return;
  float xscale = w / float(m_width), yscale = h / float(m_height);
  int32_t index = WrapFrame(frame);
  switch (m_kind) {
  case SPRITE_KIND_SWF:
    return DrawSwf(std::isfinite(frame) ? int32_t(std::fmax(std::fmin(frame, 2147483520.0f), -2147483520.0f)) : 0,
                   0, 0, x, y, xscale, yscale, 0, colour, alpha);
  case SPRITE_KIND_SVG: return DrawSvg(index, 0, 0, x, y, xscale, yscale, 0, colour, alpha);
  default: break;
  }
  if (NineSliceEnabled()) return m_nineSlice->Draw(x, y, w, h, 0, colour, alpha, index, this, true);
  DrawFrame(
      *this, index, 10, 11,
      [&](TexturePageEntry* e) { return Graphics_DrawTPE(e, 0, 0, x, y, xscale, yscale, 0, colour, alpha); },
      [&](int32_t t) { return Graphics_DrawTexture(t, 0, 0, x, y, xscale, yscale, 0, colour, alpha); });
}

void CSprite::DrawTiled(float frame, float x, float y, float xscale, float yscale, bool tileX, bool tileY,
                        float left, float top, float width, float height, uint32_t colour, float alpha) {
  if (!Drawable(*this, frame)) return;
  int32_t index = WrapFrame(frame);
  switch (m_kind) {
  case SPRITE_KIND_SWF:
    return DrawSwfTiled(std::isfinite(frame) ? int32_t(std::fmax(std::fmin(frame, 2147483520.0f), -2147483520.0f)) : 0,
                        x, y, xscale, yscale, tileX, tileY, left, top, width, height, colour, alpha);
  case SPRITE_KIND_SVG:
    return DrawSvgTiled(index, x, y, xscale, yscale, tileX, tileY, left, top, width, height, colour, alpha);
  default: break;
  }
  RefuseNineSlice(*this);
  float ox = float(m_originX), oy = float(m_originY);
  DrawFrame(
      *this, index, 16, 17,
      [&](TexturePageEntry* e) {
        return Graphics_DrawTPETiled(e, ox, oy, x, y, xscale, yscale, tileX, tileY, left, top, width, height, colour,
                                     alpha);
      },
      [&](int32_t t) {
        return Graphics_DrawTextureTiled(t, ox, oy, x, y, xscale, yscale, tileX, tileY, left, top, width, height,
                                         colour, alpha);
      });
}
