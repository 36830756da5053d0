// Native entry points that compiled game scripts call directly for the drawing built-ins
// that run every frame: plain numbers in, no argument array, no handle checks. Each draws
// what its registered twin draws. g_DrawingInstance is null outside the calls that set it
// and is cleared (or restored) however the draw ends, errors included.
#pragma once

#include <cstdint>

#include "Sprite/Sprite.h"

struct RValue;
class CInstance;
class KXObjectBase;

// Sets the drawing instance for one draw and puts back the earlier value, or the one
// given, on every exit (a script error thrown inside the draw must not leave a pointer
// to an instance that may later be freed).
class DrawingInstanceScope {
public:
  explicit DrawingInstanceScope(CInstance* instance) : DrawingInstanceScope(instance, g_DrawingInstance) {}
  DrawingInstanceScope(CInstance* instance, CInstance* restore) : m_restore(restore) { g_DrawingInstance = instance; }
  ~DrawingInstanceScope() { g_DrawingInstance = m_restore; }
  DrawingInstanceScope(const DrawingInstanceScope&) = delete;
  DrawingInstanceScope& operator=(const DrawingInstanceScope&) = delete;

private:
  CInstance* m_restore;
};

void Draw_Self(KXObjectBase* self);
void Draw_Sprite(KXObjectBase* self, int32_t sprite, float subimg, float x, float y);
void Draw_SpriteExt(KXObjectBase* self, int32_t sprite, float subimg, float x, float y, float xscale, float yscale,
                    float rot, int32_t colour, float alpha);
void Draw_SpritePart(KXObjectBase* self, int32_t sprite, float subimg, float left, float top, float width,
                     float height, float x, float y);
void Draw_SetFont(int32_t font);
void Draw_SetHAlign(int32_t halign);
void Draw_SetVAlign(int32_t valign);
int32_t Colour_GetRed(int32_t colour);
int32_t Colour_GetGreen(int32_t colour);
int32_t Colour_GetBlue(int32_t colour);
int32_t Colour_MakeRGB(int32_t r, int32_t g, int32_t b);
RValue& Sprite_GetTexture(RValue& result, int32_t sprite, int32_t subimg);
bool Surface_SetTarget(int32_t surface, int32_t depthSurface);

// The default drawing of an instance without a draw event: its sprite, posed by the
// instance (the plain form when the instance's simple-draw flag is set), with the
// instance as the drawing instance for the call.
void Instance_DrawDefault(CInstance* instance);
