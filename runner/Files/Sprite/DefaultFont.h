// The built-in default font's description: face, size, style, range and scale, and the
// data tools/fontsheet writes (the sheet image as PNG and one glyph row per character
// from 32 to 127, each advancing 9 pixels; the tallest glyph is 21 pixels).
#pragma once

#include <cstdint>

struct DefaultFontGlyphRow {
  int16_t ch, x, y, w, h, shift, offset, kerningCount;
};

struct DefaultFontDescription {
  const char* faceName;
  float size;
  bool bold, italic;
  uint16_t first;
  uint8_t charset;
  uint8_t antialiasPlusOne;
  int32_t last;
  float scaleX, scaleY;
};

constexpr DefaultFontDescription DefaultFontDesc = {"Roboto Mono", 11.0f, true, false, 32, 1, 3, 127, 1.0f, 1.0f};
constexpr int32_t kDefaultFontGlyphCount = 96;

extern const uint8_t kDefaultFontImage[];
extern const uint32_t kDefaultFontImageSize;
extern const DefaultFontGlyphRow kDefaultFontGlyphs[kDefaultFontGlyphCount];
