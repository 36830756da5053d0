// Untextured shapes, clears and user-built primitives. Shapes only reserve vertices in
// the batch and write them, so a run of shapes is one draw call. The circle table holds
// N + 1 steps around a circle, N a multiple of 4 from 4 to 64. Colours given to shapes
// are script colours (0xBBGGRR) that take the current alpha byte. Main thread only.
#pragma once

#include <cstdint>

// Circle precision.
void Draw_InitCircleTable();
void Draw_SetCirclePrecision(int32_t n);
int32_t Draw_GetCirclePrecision();

void Draw_Point(float x, float y);
void Draw_PointColour(float x, float y, uint32_t colour);
void Draw_Line(float x1, float y1, float x2, float y2);
void Draw_LineColour(float x1, float y1, float x2, float y2, uint32_t colour1, uint32_t colour2);
void Draw_LineWidth(float x1, float y1, float x2, float y2, float width);
void Draw_LineWidthColour(float x1, float y1, float x2, float y2, float width, uint32_t colour1, uint32_t colour2);
void Draw_Rectangle(float x1, float y1, float x2, float y2, bool outline);
void Draw_RectangleColour(float x1, float y1, float x2, float y2, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                          bool outline);
void Draw_RoundRect(float x1, float y1, float x2, float y2, float rx, float ry, bool outline);
void Draw_RoundRectColour(float x1, float y1, float x2, float y2, float rx, float ry, uint32_t centre, uint32_t edge,
                          bool outline);
void Draw_Triangle(float x1, float y1, float x2, float y2, float x3, float y3, bool outline);
void Draw_TriangleColour(float x1, float y1, float x2, float y2, float x3, float y3, uint32_t c1, uint32_t c2,
                         uint32_t c3, bool outline);
void Draw_Ellipse(float x1, float y1, float x2, float y2, bool outline);
void Draw_EllipseColour(float x1, float y1, float x2, float y2, uint32_t centre, uint32_t edge, bool outline);
// Colour words (with alpha) here.
void Draw_EllipseGeneral(float x1, float y1, float x2, float y2, uint32_t centreWord, uint32_t edgeWord,
                         bool outline);
void Draw_Circle(float x, float y, float r, bool outline);
void Draw_CircleColour(float x, float y, float r, uint32_t centre, uint32_t edge, bool outline);
void Draw_Arrow(float x1, float y1, float x2, float y2, float size);
void Draw_Button(float x1, float y1, float x2, float y2, bool up);
void Draw_Healthbar(float x1, float y1, float x2, float y2, float amount, uint32_t back, uint32_t minColour,
                    uint32_t midColour, uint32_t maxColour, int32_t direction, bool showBack, bool showBorder);

// Clears of the bound targets (the batch is drawn first). Colour words with alpha.
void Draw_Clear(uint32_t colourWord);
void Draw_ClearAlpha(uint32_t colour, float alpha);
void Draw_ClearDepth(float depth);
void Draw_ClearStencil(int32_t stencil);
void Draw_ClearExt(bool clearColour, uint32_t colourWord, bool clearDepth, float depth, bool clearStencil,
                   int32_t stencil);

// Primitives: kinds 1 to 6 as the batch numbers them; at most 1001 vertices.
// The texture value is a slot index, -1, or a page entry the runner made; anything
// else raises "Illegal texture supplied.".
void Draw_PrimitiveBegin(int32_t kind, int64_t texture);
void Draw_Vertex(float x, float y);
void Draw_VertexColour(float x, float y, uint32_t colour, float alpha);
void Draw_VertexTexture(float x, float y, float u, float v);
void Draw_VertexTextureColour(float x, float y, float u, float v, uint32_t colour, float alpha);
void Draw_PrimitiveEnd();

// Switches vector sprite drawing reads.
struct DrawSwitches {
  bool svgAA = false, swfAA = false;
  float svgLevel = 1.0f, swfLevel = 1.0f; // 0..1
};
extern DrawSwitches g_DrawSwitches;

void Shapes_ResetState();
