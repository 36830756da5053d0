// "Graphic..": the drawing built-ins, registered in the runner's fixed order. Families
// that don't exist yet are marked where they go, so each later one is appended at its
// place. Shapes take script colours; outline switches read as bools unless the row's
// function says a number above 0.
#include <cmath>

#include "Code/Builtins.h"
#include "Code/Conversions.h"
#include "Code/Exception.h"
#include "Function/Function_Init.h"
#include "Graphics/Colour.h"
#include "Graphics/DrawColour.h"
#include "Graphics/DrawFastPaths.h"
#include "Graphics/Shapes.h"
#include "Graphics/Surface.h"
#include "Graphics/TextDraw.h"
#include "Object/Instance.h"
#include "Path/Path.h"
#include "Room/Room.h"
#include "Sprite/Sprite.h"

namespace {

// --- Draw colour and alpha

void SetColour(uint32_t colour) { Draw_SetColour(colour); }
void SetAlpha(float alpha) { Draw_SetAlpha(alpha); }
double GetColour() { return double(Draw_GetColour() & 0xFFFFFF); }
double GetAlpha() { return double(Draw_GetAlpha()); }

// --- Clears

void Clear(uint32_t colour) { Draw_Clear(colour | 0xFF000000u); }
void ClearAlpha(uint32_t colour, float alpha) { Draw_ClearAlpha(colour, alpha); }

// Clears that take exactly one argument say so by name.
template <const char* kName, void (*F)(const RValue&)>
void ClearOne(const BuiltinCall& call) {
  if (call.argc != 1) {
    Error_Report("%s() - should be passed a single parameter", kName);
    return;
  }
  F(call.args[0]);
}
constexpr char kClearDepthName[] = "draw_clear_depth", kClearStencilName[] = "draw_clear_stencil";
void ClearDepthOf(const RValue& v) { Draw_ClearDepth(float(Value_GetReal(&v))); }
void ClearStencilOf(const RValue& v) { Draw_ClearStencil(Value_GetInt32(&v)); }

void ClearExt(const BuiltinCall& call) {
  auto given = [&](int32_t i) { return i < call.argc && !call.args[i].IsUndefined(); };
  bool colour = given(0), alpha = given(1), depth = given(2), stencil = given(3);
  if (colour && !alpha) {
    Error_Report("draw_clear_ext() - argument alpha must be specified if argument col is not undefined");
    return;
  }
  if (alpha && !colour) {
    Error_Report("draw_clear_ext() - argument col must be specified if argument alpha is not undefined");
    return;
  }
  uint32_t word = colour ? (uint32_t(Value_GetInt64(&call.args[0])) & 0xFFFFFF) |
                               Draw_AlphaByte(float(Value_GetReal(&call.args[1]))) << 24
                         : 0;
  Draw_ClearExt(colour, word, depth, depth ? float(Value_GetReal(&call.args[2])) : 1.0f, stencil,
                stencil ? Value_GetInt32(&call.args[3]) : 0);
}

// --- Shapes

void Point(float x, float y) { Draw_Point(x, y); }
void Line(float x1, float y1, float x2, float y2) { Draw_Line(x1, y1, x2, y2); }
void LineWidth(float x1, float y1, float x2, float y2, float w) { Draw_LineWidth(x1, y1, x2, y2, w); }
void Rectangle(float x1, float y1, float x2, float y2, bool outline) { Draw_Rectangle(x1, y1, x2, y2, outline); }
void RoundRect(float x1, float y1, float x2, float y2, bool outline) {
  Draw_RoundRect(x1, y1, x2, y2, 10, 10, outline);
}
void RoundRectExt(float x1, float y1, float x2, float y2, float rx, float ry, float outline) {
  Draw_RoundRect(x1, y1, x2, y2, rx, ry, outline > 0);
}
void Triangle(float x1, float y1, float x2, float y2, float x3, float y3, float outline) {
  Draw_Triangle(x1, y1, x2, y2, x3, y3, outline > 0);
}
void Circle(float x, float y, float r, bool outline) { Draw_Circle(x, y, r, outline); }
void Ellipse(float x1, float y1, float x2, float y2, bool outline) { Draw_Ellipse(x1, y1, x2, y2, outline); }
void Arrow(float x1, float y1, float x2, float y2, float size) { Draw_Arrow(x1, y1, x2, y2, size); }
void Button(float x1, float y1, float x2, float y2, bool up) { Draw_Button(x1, y1, x2, y2, up); }
void Healthbar(float x1, float y1, float x2, float y2, float amount, uint32_t back, uint32_t minColour,
               uint32_t maxColour, int32_t direction, bool showBack, bool showBorder) {
  Draw_Healthbar(x1, y1, x2, y2, amount, back, minColour, Colour_Merge(minColour, maxColour, 0.5f), maxColour,
                 direction, showBack, showBorder);
}
void DrawPath(int32_t index, float x, float y, bool absolute) {
  CPath* path = Path_Find(index);
  if (!path) {
    Error_Report("Trying to drawn non-existing path.");
    return;
  }
  if (absolute)
    path->Draw(0, 0, true);
  else
    path->Draw(x, y, false);
}
void PointColour(float x, float y, uint32_t c) { Draw_PointColour(x, y, c); }
void LineColour(float x1, float y1, float x2, float y2, uint32_t c1, uint32_t c2) {
  Draw_LineColour(x1, y1, x2, y2, c1, c2);
}
void LineWidthColour(float x1, float y1, float x2, float y2, float w, uint32_t c1, uint32_t c2) {
  Draw_LineWidthColour(x1, y1, x2, y2, w, c1, c2);
}
void RectangleColour(float x1, float y1, float x2, float y2, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                     bool outline) {
  Draw_RectangleColour(x1, y1, x2, y2, c1, c2, c3, c4, outline);
}
void RoundRectColour(float x1, float y1, float x2, float y2, uint32_t centre, uint32_t edge, bool outline) {
  Draw_RoundRectColour(x1, y1, x2, y2, 10, 10, centre, edge, outline);
}
void RoundRectColourExt(float x1, float y1, float x2, float y2, float rx, float ry, uint32_t centre, uint32_t edge,
                        bool outline) {
  Draw_RoundRectColour(x1, y1, x2, y2, rx, ry, centre, edge, outline);
}
void TriangleColour(float x1, float y1, float x2, float y2, float x3, float y3, uint32_t c1, uint32_t c2,
                    uint32_t c3, bool outline) {
  Draw_TriangleColour(x1, y1, x2, y2, x3, y3, c1, c2, c3, outline);
}
void CircleColour(float x, float y, float r, uint32_t centre, uint32_t edge, bool outline) {
  Draw_CircleColour(x, y, r, centre, edge, outline);
}
void EllipseColour(float x1, float y1, float x2, float y2, uint32_t centre, uint32_t edge, bool outline) {
  Draw_EllipseColour(x1, y1, x2, y2, centre, edge, outline);
}
double GetCirclePrecision() { return Draw_GetCirclePrecision(); }
void SetCirclePrecision(int32_t n) { Draw_SetCirclePrecision(n); }

// --- Primitives

void PrimitiveBegin(int32_t kind) { Draw_PrimitiveBegin(kind, -1); }
// A texture is a slot index or a page entry's pointer value.
void PrimitiveBeginTexture(int32_t kind, const RValue& texture) {
  int64_t value = texture.Kind() == VALUE_PTR ? int64_t(intptr_t(texture.ptr)) : Value_GetInt64(&texture);
  Draw_PrimitiveBegin(kind, value);
}
void PrimitiveEnd() { Draw_PrimitiveEnd(); }
void Vertex(float x, float y) { Draw_Vertex(x, y); }
void VertexColour(float x, float y, uint32_t colour, float alpha) { Draw_VertexColour(x, y, colour, alpha); }
void VertexTexture(float x, float y, float u, float v) { Draw_VertexTexture(x, y, u, v); }
void VertexTextureColour(float x, float y, float u, float v, uint32_t colour, float alpha) {
  Draw_VertexTextureColour(x, y, u, v, colour, alpha);
}

void EnableCornerId(bool on) { Draw_EnableCornerId(on); }

// --- Vector anti-aliasing switches

template <bool DrawSwitches::*Flag>
void EnableSwitch(bool on) {
  g_DrawSwitches.*Flag = on;
}
template <float DrawSwitches::*Level>
void SetLevel(float level) {
  g_DrawSwitches.*Level = std::isnan(level) ? 0.0f : std::fmin(1.0f, std::fmax(0.0f, level));
}
template <float DrawSwitches::*Level>
double GetLevel() {
  return g_DrawSwitches.*Level;
}


// --- Text state

// Anything that names no font (a reference of another kind too) selects the default.
void SetFont(const BuiltinCall& call) {
  Font_SetCurrent(int32_t(Arg_GetRefOfType(call.args, 0, REFTYPE_FONT, true)));
}
RValue GetFont() { return Value_MakeRef(REFTYPE_FONT, Draw_GetFont()); }
void SetHAlign(int32_t h) { Text_SetHAlign(h); }
void SetVAlign(int32_t v) { Text_SetVAlign(v); }
double GetHAlign() { return Text_GetHAlign(); }
double GetVAlign() { return Text_GetVAlign(); }

// --- Text drawing: one body for the twelve names. With `kExt` arguments 3 and 4 are
// the separation and wrapping width; then the scale and angle with `kTransformed`;
// then four colours and an alpha with `kColoured`.
enum TextForm : uint8_t { kExt = 1, kTransformed = 2, kColoured = 4 };

template <uint8_t kForm>
void DrawTextForm(const BuiltinCall& call) {
  const RValue* a = call.args;
  float x = Arg_GetFloat(a, 0), y = Arg_GetFloat(a, 1);
  const char* text = Arg_GetString(a, 2);
  int32_t i = 3, sep = -1, wrap = -1;
  if (kForm & kExt) {
    sep = Arg_GetInt32(a, i++);
    wrap = Arg_GetInt32(a, i++);
  }
  float xscale = 1, yscale = 1, angle = 0;
  if (kForm & kTransformed) {
    xscale = Arg_GetFloat(a, i++);
    yscale = Arg_GetFloat(a, i++);
    angle = Arg_GetFloat(a, i++);
  }
  if (!(kForm & kColoured)) {
    if (kForm & kTransformed) return Text_DrawTransformed(x, y, text, sep, wrap, xscale, yscale, angle);
    return Text_Draw(x, y, text, sep, wrap);
  }
  uint32_t c[4];
  for (uint32_t& colour : c)
    colour = uint32_t(Arg_GetInt32(a, i++));
  float alpha = Arg_GetFloat(a, i);
  if (kForm & kTransformed)
    return Text_DrawTransformedColour(x, y, text, sep, wrap, xscale, yscale, angle, c[0], c[1], c[2], c[3], alpha);
  Text_DrawColour(x, y, text, sep, wrap, c[0], c[1], c[2], c[3], alpha);
}

// --- Sprite drawing

enum SpriteRefusal : uint8_t { kAnyKind = 0, kNoSkeletal = 1, kNoVector = 2 };

// The frame (argument 1; a negative one from an instance is its image index) and the
// sprite (argument 0), its kind checked; null after a report.
CSprite* SpriteArgs(const BuiltinCall& call, const char* name, uint8_t refused, float* frame,
                    const char* missing = "Unable to render sprite %d\n") {
  *frame = Arg_GetFloat(call.args, 1);
  CInstance* self = Object_AsInstance(call.self);
  if (*frame < 0 && self) *frame = self->GetImageIndex();
  int32_t index = Arg_GetRefIndex(call.args, 0, REFTYPE_SPRITE, Sprite_Count(), static_cast<const void* const*>(nullptr),
                                  false, false);
  CSprite* sprite = Sprite_Get(index);
  if (!sprite) {
    Error_Report(missing, index);
    return nullptr;
  }
  bool vector = sprite->m_kind == SPRITE_KIND_SWF || sprite->m_kind == SPRITE_KIND_SVG;
  if ((refused & kNoVector) && vector) {
    Error_Report("%s: not supported for vector sprites", name);
    return nullptr;
  }
  if ((refused & kNoSkeletal) && sprite->m_kind == SPRITE_KIND_SKELETAL) {
    Error_Report("%s: not supported for skeleton based sprites", name);
    return nullptr;
  }
  return sprite;
}

float F(const BuiltinCall& call, int32_t i) { return Arg_GetFloat(call.args, i); }
uint32_t C(const BuiltinCall& call, int32_t i) { return uint32_t(Arg_GetInt32(call.args, i)); }
constexpr uint32_t kWhite = 0xFFFFFF;

void DrawSprite(const BuiltinCall& call) {
  float frame;
  if (CSprite* s = SpriteArgs(call, "draw_sprite", kAnyKind, &frame)) s->DrawSimple(frame, F(call, 2), F(call, 3));
}

void DrawSpriteExt(const BuiltinCall& call) {
  float frame;
  CSprite* s = SpriteArgs(call, "draw_sprite_ext", kAnyKind, &frame);
  if (!s) return;
  float alpha = F(call, 8);
  uint32_t colour = C(call, 7);
  float rot = F(call, 6), yscale = F(call, 5), xscale = F(call, 4), y = F(call, 3), x = F(call, 2);
  CInstance* self = Object_AsInstance(call.self);
  DrawingInstanceScope scope(self && Sprite_Get(self->m_spriteIndex) == s ? self : nullptr);
  s->Draw(frame, x, y, xscale, yscale, rot, colour, alpha);
}

template <bool kExt>
void DrawSpritePart(const BuiltinCall& call) {
  float frame;
  CSprite* s = SpriteArgs(call, kExt ? "draw_sprite_part_ext" : "draw_sprite_part", kNoVector | kNoSkeletal, &frame);
  if (!s) return;
  float alpha = kExt ? F(call, 11) : Draw_GetAlpha();
  uint32_t colour = kExt ? C(call, 10) : kWhite;
  float yscale = kExt ? F(call, 9) : 1, xscale = kExt ? F(call, 8) : 1;
  s->DrawPart(frame, F(call, 2), F(call, 3), F(call, 4), F(call, 5), F(call, 6), F(call, 7), xscale, yscale, colour,
              alpha);
}

void DrawSpriteGeneral(const BuiltinCall& call) {
  float frame;
  CSprite* s = SpriteArgs(call, "draw_sprite_general", kNoVector | kNoSkeletal, &frame);
  if (!s) return;
  s->DrawGeneral(frame, F(call, 2), F(call, 3), F(call, 4), F(call, 5), F(call, 6), F(call, 7), F(call, 8),
                 F(call, 9), F(call, 10), C(call, 11), C(call, 12), C(call, 13), C(call, 14), F(call, 15));
}

void DrawSpritePos(const BuiltinCall& call) {
  float frame;
  CSprite* s =
      SpriteArgs(call, "draw_sprite_pos", kNoVector | kNoSkeletal, &frame, "Trying to draw non-existing sprite.");
  if (!s) return;
  s->DrawPos(frame, F(call, 2), F(call, 3), F(call, 4), F(call, 5), F(call, 6), F(call, 7), F(call, 8), F(call, 9),
             kWhite, F(call, 10));
}

template <bool kExt>
void DrawSpriteStretched(const BuiltinCall& call) {
  float frame;
  CSprite* s = SpriteArgs(call, kExt ? "draw_sprite_stretched_ext" : "draw_sprite_stretched", kNoSkeletal, &frame);
  if (!s) return;
  float alpha = kExt ? F(call, 7) : Draw_GetAlpha();
  uint32_t colour = kExt ? C(call, 6) : kWhite;
  s->DrawStretched(frame, F(call, 2), F(call, 3), F(call, 4), F(call, 5), colour, alpha);
}

// Tiling covers the current room; between rooms there is nothing to tile, and the
// arguments are not even looked at.
template <bool kExt>
void DrawSpriteTiled(const BuiltinCall& call) {
  if (!Run_Room) return;
  float frame;
  CSprite* s = SpriteArgs(call, kExt ? "draw_sprite_tiled_ext" : "draw_sprite_tiled", kNoSkeletal, &frame);
  if (!s) return;
  float alpha = kExt ? F(call, 7) : Draw_GetAlpha();
  uint32_t colour = kExt ? C(call, 6) : kWhite;
  float yscale = kExt ? F(call, 5) : 1, xscale = kExt ? F(call, 4) : 1;
  s->DrawTiled(frame, F(call, 2), F(call, 3), xscale, yscale, true, true, 0, 0, float(Run_Room->m_width),
               float(Run_Room->m_height), colour, alpha);
}

void DrawSelf(const BuiltinCall& call) { Draw_Self(call.self); }

// --- Surface drawing

// The surface of argument 0; -1 after "Trying to use non-existing surface.".
int32_t SurfaceArg(const BuiltinCall& call) {
  int32_t id = Arg_GetRefChecked(call.args, 0, REFTYPE_SURFACE, nullptr, true, false);
  if (!Surface_Exists(id)) {
    Error_Report("Trying to use non-existing surface.");
    return -1;
  }
  return id;
}

void DrawSurface(const BuiltinCall& call) {
  if (int32_t id = SurfaceArg(call); id >= 0) Surface_Draw(id, F(call, 1), F(call, 2));
}

void DrawSurfaceExt(const BuiltinCall& call) {
  if (int32_t id = SurfaceArg(call); id >= 0)
    Surface_DrawExt(id, F(call, 1), F(call, 2), F(call, 3), F(call, 4), F(call, 5), C(call, 6), F(call, 7));
}

void DrawSurfaceGeneral(const BuiltinCall& call) {
  if (int32_t id = SurfaceArg(call); id >= 0)
    Surface_DrawGeneral(id, F(call, 1), F(call, 2), F(call, 3), F(call, 4), F(call, 5), F(call, 6), F(call, 7),
                        F(call, 8), F(call, 9), C(call, 10), C(call, 11), C(call, 12), C(call, 13), F(call, 14));
}

// The part forms hear of a missing surface from Surface_DrawPart itself.
template <bool kExt>
void DrawSurfacePart(const BuiltinCall& call) {
  int32_t id = Arg_GetRefChecked(call.args, 0, REFTYPE_SURFACE, nullptr, true, false);
  float alpha = kExt ? F(call, 10) : Draw_GetAlpha();
  uint32_t colour = kExt ? C(call, 9) : kWhite;
  float yscale = kExt ? F(call, 8) : 1, xscale = kExt ? F(call, 7) : 1;
  Surface_DrawPart(id, F(call, 1), F(call, 2), F(call, 3), F(call, 4), F(call, 5), F(call, 6), xscale, yscale, colour,
                   alpha);
}

template <bool kExt>
void DrawSurfaceStretched(const BuiltinCall& call) {
  int32_t id = SurfaceArg(call);
  if (id < 0) return;
  float alpha = kExt ? F(call, 6) : Draw_GetAlpha();
  uint32_t colour = kExt ? C(call, 5) : kWhite;
  Surface_DrawStretched(id, F(call, 1), F(call, 2), F(call, 3), F(call, 4), colour, alpha);
}

template <bool kExt>
void DrawSurfaceTiled(const BuiltinCall& call) {
  if (!Run_Room) return;
  int32_t id = SurfaceArg(call);
  if (id < 0) return;
  float alpha = kExt ? F(call, 6) : Draw_GetAlpha();
  uint32_t colour = kExt ? C(call, 5) : kWhite;
  float yscale = kExt ? F(call, 4) : 1, xscale = kExt ? F(call, 3) : 1;
  float x = F(call, 1), y = F(call, 2);
  Surface_DrawTiled(id, 0, 0, x, y, xscale, yscale, true, true, 0, 0, float(Run_Room->m_width),
                    float(Run_Room->m_height), colour, alpha);
}

const BuiltinReg kGraphicsBuiltins[] = {
    // Display state and queries, the window, screenshots and reading pixels come
    // first once they exist.
    {"draw_set_color", 1, Builtin<&SetColour>},
    {"draw_set_colour", 1, Builtin<&SetColour>},
    {"draw_set_alpha", 1, Builtin<&SetAlpha>},
    {"draw_get_color", 0, Builtin<&GetColour>},
    {"draw_get_colour", 0, Builtin<&GetColour>},
    {"draw_get_alpha", 0, Builtin<&GetAlpha>},
    // The colour built-ins come here once they exist.
    {"draw_clear", 1, Builtin<&Clear>},
    {"draw_clear_alpha", 2, Builtin<&ClearAlpha>},
    {"draw_clear_depth", 1, Builtin<&ClearOne<kClearDepthName, ClearDepthOf>>},
    {"draw_clear_stencil", 1, Builtin<&ClearOne<kClearStencilName, ClearStencilOf>>},
    {"draw_clear_ext", -1, Builtin<&ClearExt>},
    {"draw_point", 2, Builtin<&Point>},
    {"draw_line", 4, Builtin<&Line>},
    {"draw_line_width", 5, Builtin<&LineWidth>},
    {"draw_rectangle", 5, Builtin<&Rectangle>},
    {"draw_roundrect", 5, Builtin<&RoundRect>},
    {"draw_roundrect_ext", 5, Builtin<&RoundRectExt>},
    {"draw_triangle", 7, Builtin<&Triangle>},
    {"draw_circle", 4, Builtin<&Circle>},
    {"draw_ellipse", 5, Builtin<&Ellipse>},
    {"draw_arrow", 5, Builtin<&Arrow>},
    {"draw_button", 5, Builtin<&Button>},
    {"draw_healthbar", 11, Builtin<&Healthbar>},
    {"draw_path", 4, Builtin<&DrawPath>},
    {"draw_point_color", 3, Builtin<&PointColour>},
    {"draw_point_colour", 3, Builtin<&PointColour>},
    {"draw_line_color", 6, Builtin<&LineColour>},
    {"draw_line_colour", 6, Builtin<&LineColour>},
    {"draw_line_width_color", 7, Builtin<&LineWidthColour>},
    {"draw_line_width_colour", 7, Builtin<&LineWidthColour>},
    {"draw_rectangle_color", 9, Builtin<&RectangleColour>},
    {"draw_rectangle_colour", 9, Builtin<&RectangleColour>},
    {"draw_roundrect_color", 7, Builtin<&RoundRectColour>},
    {"draw_roundrect_colour", 7, Builtin<&RoundRectColour>},
    {"draw_roundrect_color_ext", 7, Builtin<&RoundRectColourExt>},
    {"draw_roundrect_colour_ext", 7, Builtin<&RoundRectColourExt>},
    {"draw_triangle_color", 10, Builtin<&TriangleColour>},
    {"draw_triangle_colour", 10, Builtin<&TriangleColour>},
    {"draw_circle_color", 6, Builtin<&CircleColour>},
    {"draw_circle_colour", 6, Builtin<&CircleColour>},
    {"draw_ellipse_color", 7, Builtin<&EllipseColour>},
    {"draw_ellipse_colour", 7, Builtin<&EllipseColour>},
    {"draw_get_circle_precision", 0, Builtin<&GetCirclePrecision>},
    {"draw_set_circle_precision", 1, Builtin<&SetCirclePrecision>},
    {"draw_primitive_begin", 1, Builtin<&PrimitiveBegin>},
    {"draw_primitive_begin_texture", 2, Builtin<&PrimitiveBeginTexture>},
    {"draw_primitive_end", 0, Builtin<&PrimitiveEnd>},
    {"draw_vertex", 2, Builtin<&Vertex>},
    {"draw_vertex_color", 4, Builtin<&VertexColour>},
    {"draw_vertex_colour", 4, Builtin<&VertexColour>},
    {"draw_vertex_texture", 4, Builtin<&VertexTexture>},
    {"draw_vertex_texture_color", 6, Builtin<&VertexTextureColour>},
    {"draw_vertex_texture_colour", 6, Builtin<&VertexTextureColour>},
    // Sprite and font information and textures come here once they exist.
    {"draw_get_font", 0, Builtin<&GetFont>},
    {"draw_set_font", 1, Builtin<&SetFont>},
    {"draw_get_halign", 0, Builtin<&GetHAlign>},
    {"draw_set_halign", 1, Builtin<&SetHAlign>},
    {"draw_get_valign", 0, Builtin<&GetVAlign>},
    {"draw_set_valign", 1, Builtin<&SetVAlign>},
    // Text measuring comes here once it exists.
    {"draw_text", 3, Builtin<&DrawTextForm<0>>},
    {"draw_text_ext", 5, Builtin<&DrawTextForm<kExt>>},
    {"draw_text_transformed", 6, Builtin<&DrawTextForm<kTransformed>>},
    {"draw_text_ext_transformed", 8, Builtin<&DrawTextForm<kExt | kTransformed>>},
    {"draw_text_color", 8, Builtin<&DrawTextForm<kColoured>>},
    {"draw_text_colour", 8, Builtin<&DrawTextForm<kColoured>>},
    {"draw_text_transformed_color", 11, Builtin<&DrawTextForm<kTransformed | kColoured>>},
    {"draw_text_transformed_colour", 11, Builtin<&DrawTextForm<kTransformed | kColoured>>},
    {"draw_text_ext_color", 10, Builtin<&DrawTextForm<kExt | kColoured>>},
    {"draw_text_ext_colour", 10, Builtin<&DrawTextForm<kExt | kColoured>>},
    {"draw_text_ext_transformed_color", 13, Builtin<&DrawTextForm<kExt | kTransformed | kColoured>>},
    {"draw_text_ext_transformed_colour", 13, Builtin<&DrawTextForm<kExt | kTransformed | kColoured>>},
    {"draw_self", 0, Builtin<&DrawSelf>},
    {"draw_sprite", 4, Builtin<&DrawSprite>},
    {"draw_sprite_ext", 9, Builtin<&DrawSpriteExt>},
    {"draw_sprite_pos", 11, Builtin<&DrawSpritePos>},
    {"draw_sprite_stretched", 6, Builtin<&DrawSpriteStretched<false>>},
    {"draw_sprite_stretched_ext", 8, Builtin<&DrawSpriteStretched<true>>},
    {"draw_sprite_part", 8, Builtin<&DrawSpritePart<false>>},
    {"draw_sprite_part_ext", 12, Builtin<&DrawSpritePart<true>>},
    {"draw_sprite_general", 16, Builtin<&DrawSpriteGeneral>},
    {"draw_sprite_tiled", 4, Builtin<&DrawSpriteTiled<false>>},
    {"draw_sprite_tiled_ext", 8, Builtin<&DrawSpriteTiled<true>>},
    {"shader_enable_corner_id", 1, Builtin<&EnableCornerId>},
    // Surfaces come here once they exist.
    {"draw_surface", 3, Builtin<&DrawSurface>},
    {"draw_surface_ext", 8, Builtin<&DrawSurfaceExt>},
    {"draw_surface_stretched", 5, Builtin<&DrawSurfaceStretched<false>>},
    {"draw_surface_stretched_ext", 7, Builtin<&DrawSurfaceStretched<true>>},
    {"draw_surface_part", 7, Builtin<&DrawSurfacePart<false>>},
    {"draw_surface_part_ext", 11, Builtin<&DrawSurfacePart<true>>},
    {"draw_surface_general", 15, Builtin<&DrawSurfaceGeneral>},
    {"draw_surface_tiled", 3, Builtin<&DrawSurfaceTiled<false>>},
    {"draw_surface_tiled_ext", 7, Builtin<&DrawSurfaceTiled<true>>},
    // Surface contents and skeletal animation come here once they exist.
    {"draw_enable_swf_aa", 1, Builtin<&EnableSwitch<&DrawSwitches::swfAA>>},
    {"draw_set_swf_aa_level", 1, Builtin<&SetLevel<&DrawSwitches::swfLevel>>},
    {"draw_get_swf_aa_level", 0, Builtin<&GetLevel<&DrawSwitches::swfLevel>>},
    {"draw_enable_svg_aa", 1, Builtin<&EnableSwitch<&DrawSwitches::svgAA>>},
    {"draw_set_svg_aa_level", 1, Builtin<&SetLevel<&DrawSwitches::svgLevel>>},
    {"draw_get_svg_aa_level", 0, Builtin<&GetLevel<&DrawSwitches::svgLevel>>},
    // The vector sprite cache, references and debug views come here once they exist.
};

} // namespace

void Function_Graphics_Init() { Function_AddTable(kGraphicsBuiltins); }
