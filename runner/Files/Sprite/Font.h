// Font assets: the font record with its glyphs sorted by character, the font table by
// index (slots are appended and never reused; a deleted font leaves an empty slot), the
// FONT chunk reader, sprite fonts and the built-in default font. Game-data fonts point
// their glyphs straight into the loaded image, which the reader checks first; fonts
// built at run time own theirs. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "Base/DataReader.h"

struct TexturePageEntry;

// One kerning pair of a glyph: the character before it and the amount between them.
struct __attribute__((packed)) FontKerningPair {
  int16_t preceding;
  int16_t amount;
};

// One glyph as stored in the game data (18 bytes, little-endian, any alignment),
// followed by its kerning pairs sorted by preceding character. In sprite fonts w holds
// the sprite frame index.
struct __attribute__((packed)) FontGlyph {
  uint16_t ch;
  int16_t x, y, w, h;
  int16_t shift;   // pen advance
  int16_t offset;  // of the rectangle from the pen
  int16_t yoffset; // of the rectangle from the line's top
  int16_t kerningCount;

  const FontKerningPair* Kerning() const {
    return reinterpret_cast<const FontKerningPair*>(reinterpret_cast<const uint8_t*>(this) + sizeof(FontGlyph));
  }
  // The kerning amount after the preceding character (0 when the pair is absent).
  int32_t KerningAfter(int32_t preceding) const;
};
static_assert(sizeof(FontGlyph) == 18, "the game data's glyph layout");

// The glyph a missing character draws as (a white vertical rectangle).
constexpr uint32_t kFontMissingGlyph = 0x25AF;

class CFontHM {
public:
  CFontHM() = default;
  virtual ~CFontHM() { Clear(); }
  CFontHM(const CFontHM&) = delete;
  CFontHM& operator=(const CFontHM&) = delete;

  // Fills the font from a FONT record, checked against the chunk; false (the reader's
  // failure kept) when the record is bad.
  bool LoadFromChunk(DataReader& reader, uint32_t at, const GameDataChunk& chunk, int32_t version);
  // Frees what the font owns and puts the record back to its start state.
  void Clear();

  // The glyph of a character, else the glyph of U+25AF, else null. cache is for fonts
  // rendered at run time; the fonts here keep every glyph ready.
  const FontGlyph* GetGlyph(uint32_t ch, bool cache = false) const;
  // Unscaled advance; 0 without a glyph.
  int32_t CharAdvance(uint32_t ch) const;
  // Unscaled advance plus the kerning after the preceding character (-1: none).
  int32_t CharWidth(int32_t preceding, uint32_t ch) const;
  // The page entry of the font image, else the texture index (-1 for none).
  const TexturePageEntry* GetFrame() const { return frame; }
  int32_t GetTextureIndex() const { return texture; }

  // Measuring one 0-terminated line of code points (text drawing). TextWidth keeps an
  // integer running total; TextWidthN sums the first count code points as a float.
  int32_t TextWidth(const uint32_t* text, int32_t spacing) const;
  float TextWidthN(const uint32_t* text, int32_t count, int32_t spacing) const;
  int32_t TextHeight(const uint32_t* text) const;
  // Drawing one line (Graphics/TextDraw.cpp). Colours are blue-green-red; the
  // transformed forms take scales already multiplied by scaleX and scaleY.
  void DrawLine(float x, float y, const uint32_t* text, uint32_t colour, float alpha) const;
  void DrawLineColour(float x, float y, const uint32_t* text, uint32_t c1, uint32_t c2, uint32_t c3,
                      uint32_t c4, float alpha) const;
  void DrawLineTransformed(float x, float y, const uint32_t* text, float xscale, float yscale, float angle,
                           uint32_t colour, float alpha) const;
  void DrawLineTransformedColour(float x, float y, const uint32_t* text, float xscale, float yscale,
                                 float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                                 float alpha) const;
  void DrawLineSpaced(float x, float y, const uint32_t* text, uint32_t colour, float alpha,
                      float charSpacing, float extraPerSpace) const;

  const char* GetName() const { return name; }
  float GetSize() const { return size; }
  bool IsBold() const { return bold; }
  bool IsItalic() const { return italic; }
  int32_t GetFirst() const { return first; }
  int32_t GetLast() const { return last; }
  int32_t GetSDFSpread() const { return sdfSpread; }
  bool IsSDF() const { return sdfEnabled; }
  bool IsFreeType() const { return false; }

  // Glyphs the font owns (sprite and default fonts): records and their kerning pairs
  // are appended to ownedGlyphs, then IndexOwnedGlyphs points the table at them.
  void AppendGlyph(const FontGlyph& glyph, const FontKerningPair* pairs, int32_t pairCount);
  void IndexOwnedGlyphs();

  char* name = nullptr; // owned
  const TexturePageEntry* frame = nullptr;
  std::vector<const FontGlyph*> glyphTable; // sorted by ch
  std::vector<uint8_t> ownedGlyphs;
  TexturePageEntry* ownedFrame = nullptr; // the default font's entry over its texture
  float size = 12.0f;
  int32_t ascenderOffset = 0;
  int32_t ascender = 0;
  int32_t sdfSpread = 8;
  int32_t charset = 0;
  int32_t antialias = 0;
  int32_t first = 32;
  int32_t last = 128;
  int32_t spriteIndex = -1;
  int32_t textureWidth = 0, textureHeight = 0;
  int32_t lineHeight = 0;
  int32_t texture = -1; // owned texture slot (the default font's image)
  int32_t glyphCount = 0;
  float scaleX = 1.0f, scaleY = 1.0f;
  bool bold = false, italic = false;
  bool valid = true;
  bool sdfEnabled = false;
};

// The FONT chunk: u32 count, count u32 offsets of font records (0: empty slot).
bool Font_Load(const GameDataChunk& chunk);
CFontHM* Font_Get(int32_t index);
bool Font_Exists(int32_t index);
int32_t Font_GetCount();
int32_t Font_GetGameDataCount();
// The asset name; "<undefined>" outside the table or for an empty slot.
const char* Font_GetName(int32_t index);
// The lowest used index with exactly this asset name; -1 when none.
int32_t Font_Find(const char* name);
void Font_ListIndices(std::vector<int32_t>* out);
bool Font_Delete(int32_t index);
// Puts a game-data font back into its slot (after a texture group replaced it).
void Font_Restore(int32_t index);

// Sprite fonts: one glyph per frame. The ...Ext forms take the characters as UTF-8.
// -1 (or false) for a sprite that does not exist or has no frames.
int32_t Font_AddSprite(int32_t sprite, int32_t firstChar, int32_t proportional, int32_t separation);
int32_t Font_AddSpriteExt(int32_t sprite, const char* chars, int32_t proportional, int32_t separation);
bool Font_ReplaceSprite(int32_t index, int32_t sprite, int32_t firstChar, int32_t proportional,
                        int32_t separation);
bool Font_ReplaceSpriteExt(int32_t index, int32_t sprite, const char* chars, int32_t proportional,
                           int32_t separation);

// A new built-in default font, owned by the caller. Without a device its image makes no
// texture: the font then measures but draws nothing.
CFontHM* Font_CreateDefault();

// Deletes every font and frees the table: a fresh process's state.
void Font_ResetState();
