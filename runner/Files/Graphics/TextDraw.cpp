// Text layout and drawing. Every line operation of a font runs one glyph walk whose
// differences (how offsets scale, the one-texel border, whether a missing glyph keeps
// the preceding one for kerning, per-character spacing, corner colours) are the fields
// of a LineStyle. A glyph quad covers its rectangle grown by one texel on each side, so
// filtering at the edges reads the sheet's clear border rather than a neighbour.
#include "Graphics/TextDraw.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Base/RunnerOptions.h"
#include "Debug/Console.h"
#include "Graphics/Colour.h"
#include "Graphics/DrawColour.h"
#include "Graphics/QuadDraw.h"
#include "Graphics/TextureTable.h"
#include "Sprite/Font.h"
#include "Sprite/Sprite.h"
#include "Support/Utf8.h"

namespace {

struct TextState {
  int32_t current = -1;
  int32_t halign = 0, valign = 0;
  CFontHM* resolved = nullptr;
  CFontHM* defaultFont = nullptr;
};
TextState g_text;

constexpr uint32_t kCR = 13, kLF = 10;
constexpr int32_t kNoWrap = 10000000;
constexpr float kDegToRad = 0.017453292f;

CFontHM* DefaultFont() {
  if (!g_text.defaultFont) g_text.defaultFont = Font_CreateDefault();
  return g_text.defaultFont;
}

// The draw colour and alpha drawing uses when no colours are given.
uint32_t CurrentColour() { return Draw_GetColour() & 0xFFFFFFu; }
float CurrentAlpha() { return Draw_GetAlpha(); }

// ---------------------------------------------------------------------------
// Glyph walk

// How one line operation places and colours its glyphs.
struct LineStyle {
  float sx, sy;             // glyph size and advance scale
  float offsetSX, offsetSY; // scale of the glyph's offsets
  float borderX, borderY;   // the one-texel border in line units
  bool ascender;            // shift the line up by ascenderOffset
  bool keepPreceding;       // a missing glyph keeps the preceding glyph for kerning
  float angle;              // radians; 0 draws axis-aligned
  float charSpacing, extraPerSpace;
  bool fourColour;
  bool spacesCountInColour; // a space's advance counts in the colour sum (sprite fonts)
  uint32_t colours[4];      // top-left, top-right, bottom-right, bottom-left
  float alpha;
  // Sprite fonts: the frame drawn whole with corner colours (else as a plain sprite
  // draw), and the pen start moved by the sprite's origin (-1 back, 1 forward, 0 not).
  bool spriteGeneral;
  int32_t spriteOrigin;
};

// A line's frame: local x runs along ax, local y along ay, from the origin.
struct LineFrame {
  float ox, oy, axx, axy, ayx, ayy;
  void At(float lx, float ly, float* x, float* y) const {
    *x = ox + axx * lx + ayx * ly;
    *y = oy + axy * lx + ayy * ly;
  }
};

// The corner colours (blue-green-red) of a glyph whose advance spans [f0, f1] of the line.
void MergedColours(const LineStyle& style, float f0, float f1, uint32_t out[4]) {
  const uint32_t* c = style.colours;
  if (!style.fourColour) {
    out[0] = out[1] = out[2] = out[3] = c[0];
    return;
  }
  out[0] = Colour_Merge(c[0], c[1], f0);
  out[1] = Colour_Merge(c[0], c[1], f1);
  out[2] = Colour_Merge(c[3], c[2], f1);
  out[3] = Colour_Merge(c[3], c[2], f0);
}

// The vertex words of the corners: the alpha byte on top, tagged in corner-id mode.
void CornerWords(const uint32_t merged[4], float alpha, uint32_t out[4]) {
  uint32_t a = Draw_AlphaByte(alpha) << 24;
  for (int32_t k = 0; k < 4; ++k) {
    out[k] = (merged[k] & 0xFFFFFFu) | a;
    if (Draw_CornerIdEnabled()) out[k] = Draw_TagCorner(out[k], k);
  }
}

// The texture a font's glyphs come from: its page entry's page, else its own texture.
struct GlyphSheet {
  GRTexture* texture = nullptr;
  float invW = 0, invH = 0;
  float baseX = 0, baseY = 0;
};
bool SheetOf(const CFontHM& font, GlyphSheet* sheet) {
  int32_t index = font.frame ? font.frame->texture : font.texture;
  CTexture* slot = Texture_Get(index, false, false, false, true);
  if (!slot || !slot->texture || slot->borrowed) return false;
  sheet->texture = slot->texture;
  sheet->invW = slot->invGPUWidth;
  sheet->invH = slot->invGPUHeight;
  if (font.frame) sheet->baseX = font.frame->x, sheet->baseY = font.frame->y;
  return true;
}

// One glyph quad: the local rectangle in the line's frame, the glyph's rectangle on the
// sheet grown by one texel.
void EmitGlyph(const GlyphSheet& sheet, const LineFrame& frame, float left, float top, float width,
               float height, const FontGlyph& g, const uint32_t colours[4]) {
  float u0 = (sheet.baseX + float(g.x) - 1.0f) * sheet.invW;
  float v0 = (sheet.baseY + float(g.y) - 1.0f) * sheet.invH;
  QuadCorners q;
  frame.At(left, top, &q.x[0], &q.y[0]);
  frame.At(left + width, top, &q.x[1], &q.y[1]);
  frame.At(left + width, top + height, &q.x[2], &q.y[2]);
  frame.At(left, top + height, &q.x[3], &q.y[3]);
  Graphics_EmitQuad(sheet.texture, q, u0, v0, u0 + float(g.w + 2) * sheet.invW, v0 + float(g.h + 2) * sheet.invH,
                    colours);
}

// A sprite font's character: frame w of its sprite at the glyph's offsets from the pen.
void DrawSpriteGlyph(CSprite& sprite, const FontGlyph& g, const LineFrame& frame, float pen,
                     const LineStyle& style, const uint32_t merged[4]) {
  float x, y;
  frame.At(pen + float(g.offset) * style.sx, float(g.yoffset) * style.sy, &x, &y);
  float degrees = style.angle / kDegToRad;
  if (style.spriteGeneral)
    sprite.DrawGeneral(float(g.w), 0, 0, float(sprite.m_width), float(sprite.m_height), x, y, style.sx, style.sy,
                       degrees, merged[0], merged[1], merged[2], merged[3], style.alpha);
  else
    sprite.Draw(float(g.w), x, y, style.sx, style.sy, degrees, merged[0], style.alpha);
}

void DrawGlyphRun(const CFontHM& font, float x, float y, const uint32_t* text, const LineStyle& style) {
  if (!text) return;
  float c = std::cos(style.angle), s = std::sin(style.angle);
  LineFrame frame{x, y, c, -s, s, c};
  if (style.ascender) frame.At(0.0f, -float(font.ascenderOffset) * style.sy, &frame.ox, &frame.oy);
  float lineWidth = style.fourColour ? float(font.TextWidth(text, 0)) : 0.0f;
  CSprite* sprite = nullptr;
  GlyphSheet sheet;
  if (font.spriteIndex >= 0) {
    sprite = Sprite_Get(font.spriteIndex);
    if (!sprite) return; // the font's sprite was deleted
    float dx = float(sprite->m_originX) * style.sx, dy = float(sprite->m_originY) * style.sy;
    float sign = float(style.spriteOrigin);
    frame.At(sign * dx, sign * dy, &frame.ox, &frame.oy);
  } else if (!SheetOf(font, &sheet)) {
    return;
  }
  float spread = font.sdfEnabled ? float(font.sdfSpread) : 0.0f;
  float pen = 0.0f, colourSum = 0.0f;
  const FontGlyph* preceding = nullptr;
  for (const uint32_t* p = text; *p; ++p) {
    const FontGlyph* g = font.GetGlyph(*p, true);
    if (!g) {
      if (!style.keepPreceding) preceding = nullptr;
      pen += style.charSpacing;
      continue;
    }
    if (!sprite && preceding && g->kerningCount > 0) pen += float(g->KerningAfter(preceding->ch)) * style.sx;
    float advance = float(g->shift) * style.sx;
    // A zero-width line (every advance 0) gives every glyph the left colour.
    float f0 = lineWidth != 0.0f ? colourSum / lineWidth : 0.0f;
    float f1 = lineWidth != 0.0f ? (colourSum + advance) / lineWidth : 0.0f;
    uint32_t merged[4];
    MergedColours(style, f0, f1, merged);
    if (sprite) {
      if (*p != ' ') DrawSpriteGlyph(*sprite, *g, frame, pen, style, merged);
    } else if (int32_t(g->w) * int32_t(g->h) > 0) {
      float left = pen + (float(g->offset) - spread) * style.offsetSX - style.borderX;
      float top = (float(g->yoffset) - spread) * style.offsetSY - style.borderY;
      uint32_t words[4];
      CornerWords(merged, style.alpha, words);
      EmitGlyph(sheet, frame, left, top, float(g->w + 2) * style.sx, float(g->h + 2) * style.sy, *g, words);
    }
    if (!sprite || *p != ' ' || style.spacesCountInColour) colourSum += advance;
    pen += advance + style.charSpacing;
    if (*p == ' ') pen += style.extraPerSpace;
    preceding = g;
  }
}

LineStyle PlainStyle(const CFontHM& font, uint32_t colour, float alpha) {
  LineStyle style{};
  style.sx = style.offsetSX = font.scaleX;
  style.sy = style.offsetSY = font.scaleY;
  style.borderX = style.borderY = 1.0f;
  style.ascender = true;
  style.colours[0] = colour;
  style.alpha = alpha;
  return style;
}

LineStyle TransformedStyle(float xscale, float yscale, float angle, uint32_t colour, float alpha) {
  LineStyle style{};
  style.sx = style.offsetSX = style.borderX = xscale;
  style.sy = style.offsetSY = style.borderY = yscale;
  style.ascender = true;
  style.keepPreceding = true;
  style.angle = std::fabs(angle) < 0.001f ? 0.0f : angle * kDegToRad;
  style.colours[0] = colour;
  style.alpha = alpha;
  return style;
}

void SetCorners(LineStyle* style, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4) {
  style->fourColour = true;
  style->colours[0] = c1, style->colours[1] = c2, style->colours[2] = c3, style->colours[3] = c4;
}

// ---------------------------------------------------------------------------
// The draw_text family

struct SplitText {
  CFontHM* font;
  TextLines lines;
  int32_t lineHeight; // M
  int32_t step;       // s: the separation, or M when negative
};

bool Prepare(const char* text, int32_t separation, int32_t wrapWidth, SplitText* out) {
  out->font = Font_ResolveCurrent();
  if (!out->font || !text) return false;
  TextLines_Split(out->font, text, wrapWidth, &out->lines);
  out->lineHeight = out->font->TextHeight(nullptr);
  out->step = separation < 0 ? out->lineHeight : separation;
  return !out->lines.lines.empty();
}

// How far left a line starts for the horizontal alignment (left-aligned lines are not
// measured).
int32_t AlignedStart(const CFontHM& font, const uint32_t* line) {
  if (g_text.halign == 0) return 0;
  int32_t width = font.TextWidth(line, 0);
  return g_text.halign == 1 ? width / 2 : width;
}

// The plain forms: lines one step lower each, x moved by the alignment.
template <typename DrawOne>
void DrawPlainLines(const SplitText& split, float x, float y, DrawOne draw) {
  for (const TextLine& line : split.lines.lines) {
    if (line.text[0] != 0) draw(x - float(AlignedStart(*split.font, line.text)), y, line.text);
    y += float(split.step);
  }
}

// The transformed forms: lines step along (sin a, cos a), x moves along (cos a, -sin a).
template <typename DrawOne>
void DrawTurnedLines(const SplitText& split, float x, float y, float xscale, float yscale, float angle,
                     DrawOne draw) {
  float a = angle * kDegToRad, c = std::cos(a), s = std::sin(a);
  float n = float(split.lines.lines.size()), step = float(split.step) * yscale;
  float back = g_text.valign == 1 ? 0.5f : g_text.valign == 2 ? 1.0f : 0.0f;
  x -= n * step * s * back;
  y -= n * step * c * back;
  for (const TextLine& line : split.lines.lines) {
    if (line.text[0] != 0) {
      float w = float(split.font->TextWidth(line.text, 0)) * xscale;
      float shift = g_text.halign == 1 ? w * 0.5f : g_text.halign == 2 ? w : 0.0f;
      draw(x - shift * c, y + shift * s, line.text);
    }
    x += step * s;
    y += step * c;
  }
}

} // namespace

// ---------------------------------------------------------------------------
// Splitting

bool Text_IsSpace(uint32_t c) {
  return c == 0 || (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0x1680 || c == 0x180E ||
         (c >= 0x2000 && c <= 0x2006) || (c >= 0x2008 && c <= 0x200D) || c == 0x2028 || c == 0x2029 ||
         c == 0x205F || c == 0x3000;
}

void TextLines_Free(TextLines* lines) {
  lines->buffer.clear();
  lines->lines.clear();
}

void TextLines_Split(const CFontHM* font, const char* text, int32_t wrapWidth, TextLines* out) {
  TextLines_Free(out);
  if (!text || !font) return;
  int32_t n = Utf8_Length(text);
  out->buffer.resize(size_t(n) + 1);
  const char* cursor = text;
  for (int32_t i = 0; i < n; ++i)
    out->buffer[size_t(i)] = Utf8_GetChar(&cursor);
  out->buffer[size_t(n)] = 0;
  uint32_t* b = out->buffer.data();
  bool wrapping = wrapWidth >= 0;
  float wrap = float(wrapping ? wrapWidth : kNoWrap);
  auto isBreak = [](uint32_t c) { return c == kCR || c == kLF; };
  uint32_t lastBreak = 0; // the break that ended the previous line, 0 for none
  int32_t s = 0;
  while (s < n) {
    // The second half of a CR LF or LF CR pair ends no line of its own.
    if (lastBreak && isBreak(b[s]) && b[s] != lastBreak) {
      lastBreak = 0;
      ++s;
      continue;
    }
    int32_t p = s;
    if (!wrapping) {
      while (p < n && !isBreak(b[p]))
        ++p;
    } else {
      float sum = 0.0f;
      int32_t preceding = -1;
      for (; p < n && b[p] == ' ' && sum < wrap; ++p, preceding = ' ')
        sum += float(font->CharWidth(preceding, ' '));
      preceding = -1;
      for (; p < n && !isBreak(b[p]) && sum < wrap; ++p) {
        sum += float(font->CharWidth(preceding, b[p]));
        preceding = int32_t(b[p]);
      }
      if (sum > wrap) --p;
    }
    int32_t end = p;
    lastBreak = p < n && isBreak(b[p]) ? b[p] : 0;
    if (wrapping && !lastBreak) {
      if (p == s) {
        DebugConsole->Output("string \"%s\" with width %d - unable to fit\ncallstack - %s\n", text, wrapWidth, "");
        return;
      }
      if (p < n && !Text_IsSpace(b[p])) {
        int32_t q = p;
        while (q > s && !Text_IsSpace(b[q]))
          --q;
        if (q > s) {
          p = q;
        } else {
          while (p < n && !Text_IsSpace(b[p]))
            ++p;
        }
      }
      end = p;
      while (end > s && Text_IsSpace(b[end - 1]))
        --end;
    }
    b[end] = 0;
    b[p] = 0;
    out->lines.push_back(TextLine{b + s, 0, 0, 0, 0, false, 0});
    s = p + 1;
  }
}

// ---------------------------------------------------------------------------
// State

bool Font_SetCurrent(int32_t index) {
  if (Font_Exists(index)) {
    g_text.current = index;
    return true;
  }
  DefaultFont();
  g_text.current = -1;
  return false;
}

int32_t Draw_GetFont() { return g_text.current; }
void Text_SetHAlign(int32_t value) { g_text.halign = value == 1 || value == 2 ? value : 0; }
void Text_SetVAlign(int32_t value) { g_text.valign = value == 1 || value == 2 ? value : 0; }
int32_t Text_GetHAlign() { return g_text.halign; }
int32_t Text_GetVAlign() { return g_text.valign; }

CFontHM* Font_ResolveCurrent() {
  CFontHM* font = Font_Get(g_text.current);
  g_text.resolved = font ? font : DefaultFont();
  return g_text.resolved;
}

void Text_ResetDrawState() {
  g_text.current = -1;
  g_text.halign = g_text.valign = 0;
  Draw_SetAlpha(1.0f);
  Draw_SetColour(g_RunnerOptions.defaultDrawColour);
}

void Text_Shutdown() {
  delete g_text.defaultFont;
  g_text.defaultFont = nullptr;
  g_text.resolved = nullptr;
  Text_ResetDrawState();
}

void TextDraw_ResetState() {
  Text_Shutdown();
  g_text = TextState{};
}

// ---------------------------------------------------------------------------
// Line operations of the font

void CFontHM::DrawLine(float x, float y, const uint32_t* text, uint32_t colour, float alpha) const {
  DrawGlyphRun(*this, x, y, text, PlainStyle(*this, colour, alpha));
}

void CFontHM::DrawLineColour(float x, float y, const uint32_t* text, uint32_t c1, uint32_t c2, uint32_t c3,
                             uint32_t c4, float alpha) const {
  LineStyle style = PlainStyle(*this, 0, alpha);
  style.offsetSX = style.offsetSY = 1.0f; // the offsets are not scaled in this form
  style.keepPreceding = true;
  style.spacesCountInColour = true;
  style.spriteGeneral = true;
  style.spriteOrigin = -1;
  SetCorners(&style, c1, c2, c3, c4);
  DrawGlyphRun(*this, x, y, text, style);
}

void CFontHM::DrawLineTransformed(float x, float y, const uint32_t* text, float xscale, float yscale,
                                  float angle, uint32_t colour, float alpha) const {
  LineStyle style = TransformedStyle(xscale, yscale, angle, colour, alpha);
  style.spriteOrigin = style.angle != 0.0f ? 1 : 0; // turned sprite glyphs cancel their origin
  DrawGlyphRun(*this, x, y, text, style);
}

void CFontHM::DrawLineTransformedColour(float x, float y, const uint32_t* text, float xscale, float yscale,
                                        float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                                        float alpha) const {
  LineStyle style = TransformedStyle(xscale, yscale, 0.0f, 0, alpha);
  style.angle = angle * kDegToRad; // turned at every angle, 0 included
  style.spriteGeneral = true;
  style.spriteOrigin = -1;
  SetCorners(&style, c1, c2, c3, c4);
  DrawGlyphRun(*this, x, y, text, style);
}

void CFontHM::DrawLineSpaced(float x, float y, const uint32_t* text, uint32_t colour, float alpha,
                             float charSpacing, float extraPerSpace) const {
  LineStyle style = PlainStyle(*this, colour, alpha);
  style.ascender = false;
  style.offsetSY = 1.0f;
  style.charSpacing = charSpacing;
  style.extraPerSpace = spriteIndex >= 0 ? 0.0f : extraPerSpace;
  style.spriteOrigin = 1;
  DrawGlyphRun(*this, x, y, text, style);
}

// ---------------------------------------------------------------------------
// The draw_text family and measuring

void Text_Draw(float x, float y, const char* text, int32_t separation, int32_t wrapWidth) {
  SplitText split;
  if (!Prepare(text, separation, wrapWidth, &split)) return;
  int32_t m = split.lineHeight, s = split.step, n = int32_t(split.lines.lines.size());
  if (g_text.valign == 1) y -= float(m / 2 + s * (n - 1) / 2);
  if (g_text.valign == 2) y -= float(m + s * (n - 1));
  uint32_t colour = CurrentColour();
  float alpha = CurrentAlpha();
  DrawPlainLines(split, x, y, [&](float lx, float ly, const uint32_t* line) {
    split.font->DrawLine(lx, ly, line, colour, alpha);
  });
}

void Text_DrawColour(float x, float y, const char* text, int32_t separation, int32_t wrapWidth, uint32_t c1,
                     uint32_t c2, uint32_t c3, uint32_t c4, float alpha) {
  SplitText split;
  if (!Prepare(text, separation, wrapWidth, &split)) return;
  int32_t s = split.step, n = int32_t(split.lines.lines.size());
  if (g_text.valign == 1) y -= float(s * n / 2);
  if (g_text.valign == 2) y -= float(s * n);
  DrawPlainLines(split, x, y, [&](float lx, float ly, const uint32_t* line) {
    split.font->DrawLineColour(lx, ly, line, c1, c2, c3, c4, alpha);
  });
}

void Text_DrawTransformed(float x, float y, const char* text, int32_t separation, int32_t wrapWidth,
                          float xscale, float yscale, float angle) {
  SplitText split;
  if (!Prepare(text, separation, wrapWidth, &split)) return;
  const CFontHM& font = *split.font;
  uint32_t colour = CurrentColour();
  float alpha = CurrentAlpha();
  DrawTurnedLines(split, x, y, xscale, yscale, angle, [&](float lx, float ly, const uint32_t* line) {
    font.DrawLineTransformed(lx, ly, line, xscale * font.scaleX, yscale * font.scaleY, angle, colour, alpha);
  });
}

void Text_DrawTransformedColour(float x, float y, const char* text, int32_t separation, int32_t wrapWidth,
                                float xscale, float yscale, float angle, uint32_t c1, uint32_t c2,
                                uint32_t c3, uint32_t c4, float alpha) {
  SplitText split;
  if (!Prepare(text, separation, wrapWidth, &split)) return;
  const CFontHM& font = *split.font;
  DrawTurnedLines(split, x, y, xscale, yscale, angle, [&](float lx, float ly, const uint32_t* line) {
    font.DrawLineTransformedColour(lx, ly, line, xscale * font.scaleX, yscale * font.scaleY, angle, c1, c2, c3,
                                   c4, alpha);
  });
}

int32_t Text_GetWidth(const char* text, int32_t, int32_t wrapWidth) {
  SplitText split;
  if (!Prepare(text, -1, wrapWidth, &split)) return 0;
  int32_t widest = 0;
  for (const TextLine& line : split.lines.lines)
    widest = std::max(widest, split.font->TextWidth(line.text, 0));
  return widest;
}

int32_t Text_GetHeight(const char* text, int32_t separation, int32_t wrapWidth) {
  SplitText split;
  if (!Prepare(text, separation, wrapWidth, &split)) return 0;
  return split.lineHeight + split.step * (int32_t(split.lines.lines.size()) - 1);
}
