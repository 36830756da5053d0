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
#include "Graphics/Shapes.h"
#include "Path/Path.h"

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
    // Sprite and font information, textures, text state, measuring and drawing and
    // sprite drawing come here once they exist.
    {"shader_enable_corner_id", 1, Builtin<&EnableCornerId>},
    // Surfaces, surface drawing and contents, and skeletal animation come here once
    // they exist.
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
