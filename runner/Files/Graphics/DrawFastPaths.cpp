// The per-frame drawing entry points of compiled scripts. They differ from the
// registered built-ins only where noted: a negative frame from a caller that is not an
// instance is an error here, and the extended draw keeps only the colour's low 24 bits.
#include "Graphics/DrawFastPaths.h"

#include "Code/Exception.h"
#include "Code/RValue.h"
#include "Graphics/DrawColour.h"
#include "Graphics/Surface.h"
#include "Graphics/TextDraw.h"
#include "Object/Instance.h"
#include "Sprite/Sprite.h"

namespace {

// The sub-image a negative frame stands for (the caller's own image index), and the
// sprite to draw; null after reporting (name is the built-in's own name).
CSprite* ResolveDraw(KXObjectBase* self, int32_t sprite, float* subimg, const char* name) {
  if (*subimg < 0.0f) {
    CInstance* in = Object_AsInstance(self);
    if (!in) {
      Error_Report("%s() can only be called with a negative index from an instance\n", name);
      return nullptr;
    }
    *subimg = in->GetImageIndex();
  }
  CSprite* s = Sprite_Get(sprite);
  if (!s) Error_Report("Unable to render sprite %d\n", sprite);
  return s;
}

} // namespace

void Draw_Self(KXObjectBase* self) {
  CInstance* in = Object_AsInstance(self);
  if (!in) {
    Error_Report("draw_self() can only be called from an instance\n");
    return;
  }
  CSprite* sprite = Sprite_Get(in->m_spriteIndex);
  if (!sprite) return;
  float subimg = in->GetImageIndex() + in->m_pendingFrameWrap;
  in->m_pendingFrameWrap = 0.0f;
  DrawingInstanceScope scope(in, nullptr);
  sprite->Draw(subimg, in->m_x, in->m_y, in->m_imageXScale, in->m_imageYScale, in->m_imageAngle, in->m_imageBlend,
               in->m_imageAlpha);
}

void Draw_Sprite(KXObjectBase* self, int32_t sprite, float subimg, float x, float y) {
  if (CSprite* s = ResolveDraw(self, sprite, &subimg, "draw_sprite")) s->DrawSimple(subimg, x, y);
}

void Draw_SpriteExt(KXObjectBase* self, int32_t sprite, float subimg, float x, float y, float xscale, float yscale,
                    float rot, int32_t colour, float alpha) {
  CSprite* s = ResolveDraw(self, sprite, &subimg, "draw_sprite_ext");
  if (!s) return;
  CInstance* in = Object_AsInstance(self);
  DrawingInstanceScope scope(in && in->m_spriteIndex == sprite ? in : nullptr, g_DrawingInstance);
  s->Draw(subimg, x, y, xscale, yscale, rot, uint32_t(colour) & 0xFFFFFFu, alpha);
}

void Draw_SpritePart(KXObjectBase* self, int32_t sprite, float subimg, float left, float top, float width,
                     float height, float x, float y) {
  if (CSprite* s = ResolveDraw(self, sprite, &subimg, "draw_sprite_part"))
    s->DrawPart(subimg, left, top, width, height, x, y, 1, 1, 0xFFFFFF, Draw_GetAlpha());
}

void Draw_SetFont(int32_t font) { Font_SetCurrent(font); }
void Draw_SetHAlign(int32_t halign) { Text_SetHAlign(halign); }
void Draw_SetVAlign(int32_t valign) { Text_SetVAlign(valign); }

int32_t Colour_GetRed(int32_t colour) { return colour & 255; }
int32_t Colour_GetGreen(int32_t colour) { return (colour >> 8) & 255; }
int32_t Colour_GetBlue(int32_t colour) { return (colour >> 16) & 255; }
int32_t Colour_MakeRGB(int32_t r, int32_t g, int32_t b) {
  // Components carry into the next byte, as in make_colour_rgb (wrapping, not UB).
  return int32_t(uint32_t(r) + uint32_t(g) * 256u + uint32_t(b) * 65536u);
}

RValue& Sprite_GetTexture(RValue& result, int32_t sprite, int32_t subimg) {
  CSprite* s = Sprite_Get(sprite);
  if (!s) {
    Error_Report("Trying to get texture from non-existing sprite.");
    return result;
  }
  if (s->m_kind == SPRITE_KIND_SWF || s->m_kind == SPRITE_KIND_SVG) {
    Error_Report("sprite_get_texture: not supported for vector sprites");
    return result;
  }
  if (s->m_kind == SPRITE_KIND_SKELETAL) {
    Error_Report("sprite_get_texture: not supported for skeleton based sprites");
    return result;
  }
  RValue texture;
  texture.kind = VALUE_PTR;
  texture.ptr = reinterpret_cast<void*>(s->GetTexturePageEntry(subimg));
  result = std::move(texture);
  return result;
}

bool Surface_SetTarget(int32_t surface, int32_t depthSurface) {
  return Surface_SetTargetExt(0, surface, depthSurface == -1 ? surface : depthSurface);
}

void Instance_DrawDefault(CInstance* instance) {
  CSprite* sprite = Sprite_Get(instance->m_spriteIndex);
  if (!sprite) return;
  DrawingInstanceScope scope(instance, nullptr);
  if (instance->m_instanceFlags & INSTANCE_SIMPLE_DRAW)
    sprite->DrawSimpleForInstance(instance);
  else
    sprite->DrawForInstance(instance);
}
