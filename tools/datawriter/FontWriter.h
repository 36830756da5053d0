// The FONT chunk of the data-file writer: font records in either layout (format version
// 17 and later, or the older one) with their glyphs and kerning pairs inside the chunk,
// and deliberate faults for the loader's bound checks.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "datawriter/DataWriter.h"

namespace DataWriter {

struct GlyphDef {
  uint16_t ch = 0;
  int16_t x = 0, y = 0, w = 0, h = 0;
  int16_t shift = 0, offset = 0, yoffset = 0;
  std::vector<std::pair<int16_t, int16_t>> kerning; // {preceding character, amount}, ascending
};

// Faults in one record, for loader tests.
struct FontFaults {
  std::optional<uint32_t> glyphCount;   // raw glyph count word
  std::optional<uint32_t> glyphOffset;  // raw offset written for the first glyph
  std::optional<int16_t> kerningCount;  // raw kerning count of the first glyph
};

struct FontDef {
  std::optional<std::string> name = "fnt_main";
  std::string faceName = "Arial";
  float size = 12.0f; // written as an i32 in the older layout
  bool bold = false, italic = false;
  uint16_t first = 32;
  uint8_t charset = 0;
  uint8_t antialiasPlusOne = 0;
  uint32_t last = 127;
  std::optional<Label> entry; // a TPAG entry (label in that chunk)
  float scaleX = 1.0f, scaleY = 1.0f;
  int32_t ascenderOffset = 0, ascender = 0, sdfSpread = 0, lineHeight = 0;
  std::vector<GlyphDef> glyphs; // in character order
  FontFaults faults;
  bool present = true;

  static FontDef Missing() {
    FontDef def;
    def.present = false;
    return def;
  }
};

// FONT: u32 n, n u32 offsets of font records (0 for an empty slot); each record is
// followed by its glyph records. formatVersion picks the layout (17 and later: size as
// f32 and the ascender, SDF and line-height words).
Chunk& BuildFONT(FormWriter& file, const std::vector<FontDef>& fonts, int32_t formatVersion);

} // namespace DataWriter
