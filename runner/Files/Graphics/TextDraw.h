// Text drawing and measuring with the current font: the text state (font, alignments,
// the built-in default font made on first need), splitting a string into lines with
// optional wrapping, the draw_text family's alignment, and the font's per-line glyph
// quads through the vertex batch. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

class CFontHM;

// A string split into lines: the code points with each line's end overwritten by 0, and
// where each line starts. The layout fields are for text elements; 0 here.
struct TextLine {
  const uint32_t* text;
  float x, y;
  float extraPerSpace;
  float width;
  bool paragraphEnd;
  int32_t words;
};
struct TextLines {
  std::vector<uint32_t> buffer;
  std::vector<TextLine> lines;
};

// The break characters of wrapping (no-break spaces are not among them).
bool Text_IsSpace(uint32_t c);
// Splits text for the font: CR, LF, CR LF and LF CR end lines; with a wrap width of 0 or
// more, lines break at spaces so they fit (a word longer than the width stays whole).
// When not even one character fits, "unable to fit" goes to the debug console and the
// lines made so far stay.
void TextLines_Split(const CFontHM* font, const char* text, int32_t wrapWidth, TextLines* out);
void TextLines_Free(TextLines* lines);

// State.
bool Font_SetCurrent(int32_t index);
int32_t Draw_GetFont();
void Text_SetHAlign(int32_t value);
void Text_SetVAlign(int32_t value);
int32_t Text_GetHAlign();
int32_t Text_GetVAlign();
// The font drawing and measuring use: the current index's font, else the default font.
CFontHM* Font_ResolveCurrent();
// Game end: the default font and alignments, and the draw colour back to its default.
void Text_ResetDrawState();
// Runner shutdown: deletes the default font and resets as above.
void Text_Shutdown();

// The draw_text family. separation < 0: the font's line height; wrap width < 0: no
// wrapping. c1..c4: top-left, top-right, bottom-right, bottom-left; angles in degrees.
void Text_Draw(float x, float y, const char* text, int32_t separation, int32_t wrapWidth);
void Text_DrawColour(float x, float y, const char* text, int32_t separation, int32_t wrapWidth, uint32_t c1,
                     uint32_t c2, uint32_t c3, uint32_t c4, float alpha);
void Text_DrawTransformed(float x, float y, const char* text, int32_t separation, int32_t wrapWidth,
                          float xscale, float yscale, float angle);
void Text_DrawTransformedColour(float x, float y, const char* text, int32_t separation, int32_t wrapWidth,
                                float xscale, float yscale, float angle, uint32_t c1, uint32_t c2,
                                uint32_t c3, uint32_t c4, float alpha);

// string_width / string_height and their _ext forms.
int32_t Text_GetWidth(const char* text, int32_t separation, int32_t wrapWidth);
int32_t Text_GetHeight(const char* text, int32_t separation, int32_t wrapWidth);

// Deletes the default font and puts the text state back to its start.
void TextDraw_ResetState();
