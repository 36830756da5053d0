// Font assets over FONT chunks built by the data writer: both record layouts, the font
// table's queries, glyph lookup with its U+25AF fallback and kerning, and damaged
// records (offsets, glyph and kerning counts) refused with the chunk named.
#include "Sprite/Font.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Code/AssetNames.h"
#include "Runner/GameData.h"
#include "Runtime/Runtime.h"
#include "datawriter/DataWriter.h"
#include "datawriter/FontWriter.h"
#include "Sprite/Sprite.h"
#include "support/SpriteData.h"

namespace {

using namespace DataWriter;

GlyphDef Glyph(uint16_t ch, int16_t w, int16_t h, int16_t shift,
               std::vector<std::pair<int16_t, int16_t>> kerning = {}) {
  GlyphDef g;
  g.ch = ch;
  g.w = w;
  g.h = h;
  g.shift = shift;
  g.kerning = std::move(kerning);
  return g;
}

FontDef Font(std::string name, std::vector<GlyphDef> glyphs) {
  FontDef def;
  def.name = std::move(name);
  def.glyphs = std::move(glyphs);
  return def;
}

class FontTest : public ::testing::Test {
protected:
  void SetUp() override { Runtime_Reset(); }
  void TearDown() override { Runtime_Reset(); }

  bool Load(const std::vector<FontDef>& fonts, int32_t version = 17) {
    FormWriter file;
    Gen8Def gen;
    gen.version = uint8_t(version);
    BuildGEN8(file, gen);
    BuildFONT(file, fonts, version);
    m_image = file.Build();
    LoadGameDataHeader(m_image.data(), uint32_t(m_image.size()));
    return ProcessGameDataChunks(m_image.data(), uint32_t(m_image.size()));
  }
  std::vector<uint8_t> m_image;
};

TEST_F(FontTest, RecordFieldsOfBothLayouts) {
  FontDef def = Font("fnt_a", {Glyph('A', 5, 9, 6), Glyph('B', 5, 14, 7)});
  def.faceName = "Sans";
  def.size = -14.0f;
  def.bold = true;
  def.first = 65;
  def.charset = 3;
  def.antialiasPlusOne = 2;
  def.last = 90;
  def.scaleX = 2.0f;
  def.ascenderOffset = 4;
  def.ascender = 11;
  def.sdfSpread = 6;
  ASSERT_TRUE(Load({def}, 17)) << GameData_LastError();
  CFontHM* font = Font_Get(0);
  ASSERT_NE(font, nullptr);
  EXPECT_STREQ(font->GetName(), "Sans");
  EXPECT_EQ(font->GetSize(), 14.0f); // a negative size reads as its magnitude
  EXPECT_TRUE(font->IsBold());
  EXPECT_FALSE(font->IsItalic());
  EXPECT_EQ(font->GetFirst(), 65);
  EXPECT_EQ(font->GetLast(), 90);
  EXPECT_EQ(font->charset, 3);
  EXPECT_EQ(font->antialias, 1);
  EXPECT_EQ(font->scaleX, 2.0f);
  EXPECT_EQ(font->ascenderOffset, 4);
  EXPECT_EQ(font->ascender, 11);
  EXPECT_TRUE(font->IsSDF());
  EXPECT_EQ(font->lineHeight, 14); // 0 in the record: the tallest glyph
  EXPECT_EQ(font->glyphCount, 2);

  def.size = 10.0f;
  ASSERT_TRUE(Load({def}, 16)) << GameData_LastError();
  font = Font_Get(0);
  EXPECT_EQ(font->GetSize(), 10.0f);
  EXPECT_EQ(font->ascenderOffset, 0);
  EXPECT_FALSE(font->IsSDF());
  EXPECT_EQ(font->lineHeight, 14);
  EXPECT_EQ(font->CharAdvance('B'), 7);
}

TEST_F(FontTest, AFileWithoutFontsLeavesNoneOfTheLastOne) {
  ASSERT_TRUE(Load({Font("fnt", {Glyph('A', 5, 9, 6)})})) << GameData_LastError();
  ASSERT_TRUE(Load({}));
  FormWriter file;
  BuildGEN8(file, Gen8Def{});
  std::vector<uint8_t> image = file.Build();
  LoadGameDataHeader(image.data(), uint32_t(image.size()));
  ASSERT_TRUE(ProcessGameDataChunks(image.data(), uint32_t(image.size())));
  EXPECT_EQ(Font_GetCount(), 0);
  EXPECT_EQ(Font_Find("fnt"), -1);
}

TEST_F(FontTest, StoredLineHeightIsKeptEvenBelowTheTallestGlyph) {
  FontDef def = Font("fnt", {Glyph('A', 5, 40, 6)});
  def.lineHeight = 30;
  ASSERT_TRUE(Load({def})) << GameData_LastError();
  EXPECT_EQ(Font_Get(0)->lineHeight, 30);
}

TEST_F(FontTest, TableQueries) {
  ASSERT_TRUE(Load({Font("fnt_x", {}), FontDef::Missing(), Font("fnt_y", {}), Font("fnt_x", {})}))
      << GameData_LastError();
  EXPECT_EQ(Font_GetCount(), 4);
  EXPECT_EQ(Font_GetGameDataCount(), 4);
  EXPECT_FALSE(Font_Exists(1));
  EXPECT_EQ(Font_Get(-1), nullptr);
  EXPECT_EQ(Font_Get(4), nullptr);
  EXPECT_STREQ(Font_GetName(1), "<undefined>");
  EXPECT_STREQ(Font_GetName(9), "<undefined>");
  EXPECT_EQ(Font_Find("fnt_x"), 0); // the lower index wins
  EXPECT_EQ(Font_Find("fnt_y"), 2);
  EXPECT_EQ(Font_Find(""), -1);
  EXPECT_EQ(Asset_FindIndex(ASSET_FONT, "fnt_y"), 2);
  std::vector<int32_t> ids;
  Font_ListIndices(&ids);
  EXPECT_EQ(ids, (std::vector<int32_t>{0, 2, 3}));

  EXPECT_TRUE(Font_Delete(0));
  EXPECT_FALSE(Font_Delete(0));
  EXPECT_FALSE(Font_Delete(1));
  EXPECT_EQ(Font_Find("fnt_x"), 3);
  EXPECT_EQ(Font_GetCount(), 4); // the slot stays
  // A deleted game-data font is gone for good: restoring its slot brings back nothing.
  Font_Restore(0);
  EXPECT_FALSE(Font_Exists(0));
}

TEST_F(FontTest, GlyphLookupFallsBackToTheRectangleGlyphOnly) {
  ASSERT_TRUE(Load({Font("with", {Glyph('A', 5, 9, 6), Glyph('B', 5, 9, 7, {{'A', -2}, {'C', 3}}),
                                  Glyph(0x25AF, 4, 9, 8)}),
                    Font("without", {Glyph('A', 5, 9, 6)})}))
      << GameData_LastError();
  CFontHM* with = Font_Get(0);
  CFontHM* without = Font_Get(1);
  EXPECT_EQ(with->GetGlyph('B')->ch, 'B');
  EXPECT_EQ(with->GetGlyph('Z')->ch, 0x25AF);
  EXPECT_EQ(with->GetGlyph(0x10041)->ch, 0x25AF); // above U+FFFF never matches
  EXPECT_EQ(without->GetGlyph('Z'), nullptr);
  EXPECT_EQ(without->GetGlyph(0x25AF), nullptr);
  EXPECT_EQ(without->CharAdvance('Z'), 0);
  EXPECT_EQ(with->CharAdvance('Z'), 8);

  struct Case {
    int32_t preceding;
    uint32_t ch;
    int32_t width;
  } cases[] = {{'A', 'B', 5}, {'C', 'B', 10}, {'D', 'B', 7}, {-1, 'B', 7}, {'A', 'A', 6}, {'A', 'Q', 8}};
  for (const Case& c : cases)
    EXPECT_EQ(with->CharWidth(c.preceding, c.ch), c.width) << c.preceding << " " << c.ch;
}

TEST_F(FontTest, DamagedRecordsAreRefusedWithTheChunkNamed) {
  struct Case {
    const char* what;
    FontFaults faults;
    const char* expected;
  } cases[] = {
      {"glyph count", {.glyphCount = 1000}, "more than the chunk holds"},
      {"glyph offset", {.glyphOffset = 4}, "lies outside the chunk"},
      {"glyph offset past the end", {.glyphOffset = 0xFFFFFFF0u}, "lies outside the chunk"},
      {"kerning count", {.kerningCount = 3000}, "kerning pairs"},
      {"negative kerning count", {.kerningCount = -1}, "kerning pairs"},
  };
  for (const Case& c : cases) {
    FontDef def = Font("fnt", {Glyph('A', 5, 9, 6, {{'B', 1}}), Glyph('B', 5, 9, 6)});
    def.faults = c.faults;
    EXPECT_FALSE(Load({def})) << c.what;
    EXPECT_NE(std::string(GameData_LastError()).find("FONT chunk"), std::string::npos) << c.what;
    EXPECT_NE(std::string(GameData_LastError()).find(c.expected), std::string::npos)
        << c.what << ": " << GameData_LastError();
    EXPECT_FALSE(Font_Exists(0)) << c.what;
  }
}

// Sprite fonts over sprites from the game data: "spr" has two cropped 8 x 8 frames (the
// first shows columns 1 to 5, the second 0 to 6), "spr3" three whole frames, "spr4" four.
class SpriteFontTest : public ::testing::Test {
protected:
  void SetUp() override {
    Runtime_Reset();
    TexturePageEntryDef a = spritedata::Frame(0), b = spritedata::Frame(1);
    a.targetX = 1, a.targetWidth = 5;
    b.targetWidth = 7;
    m_file.Build({spritedata::Sprite("spr", {4, 5}), spritedata::Sprite("spr3", {0, 1, 2}),
                  spritedata::Sprite("spr4", {0, 1, 2, 3})},
                 {a, b});
    ASSERT_TRUE(m_file.Load()) << GameData_LastError();
  }
  void TearDown() override { Runtime_Reset(); }

  struct Shape {
    uint16_t ch;
    int16_t frame, shift, offset;
    bool operator==(const Shape&) const = default;
  };
  static std::vector<Shape> Shapes(const CFontHM* font) {
    std::vector<Shape> out;
    for (const FontGlyph* g : font->glyphTable)
      out.push_back({g->ch, g->w, g->shift, g->offset});
    return out;
  }
  spritedata::SpriteFile m_file;
};

TEST_F(SpriteFontTest, CharactersBeyondTheFramesAreDroppedAndASpaceIsAdded) {
  int32_t index = Font_AddSpriteExt(0, "ABC", 1, 1);
  ASSERT_GE(index, 0);
  CFontHM* font = Font_Get(index);
  // Proportional: the visible width plus the separation; the added space takes the wider.
  EXPECT_EQ(Shapes(font), (std::vector<Shape>{{' ', 2, 8, 0}, {'A', 0, 6, -1}, {'B', 1, 8, 0}}));
  EXPECT_STREQ(font->GetName(), "spr");
  EXPECT_EQ(font->spriteIndex, 0);
  EXPECT_EQ(font->lineHeight, 8);
  EXPECT_EQ(font->GetFirst(), ' ');
  EXPECT_EQ(font->GetLast(), ' ' + 3);
  EXPECT_STREQ(Font_GetName(index), ("__newfont" + std::to_string(index)).c_str());
}

TEST_F(SpriteFontTest, GivenSpaceEmptyStringsAndTheProportionalFlag) {
  // A space of its own takes its frame; nothing is added.
  CFontHM* font = Font_Get(Font_AddSpriteExt(1, "A B", 0, 0));
  EXPECT_EQ(Shapes(font), (std::vector<Shape>{{' ', 1, 8, 0}, {'A', 0, 8, 0}, {'B', 2, 8, 0}}));
  // Only the added space, as wide as no character at all.
  font = Font_Get(Font_AddSpriteExt(1, "", 1, 0));
  EXPECT_EQ(Shapes(font), (std::vector<Shape>{{' ', 0, -999, 0}}));
  // A proportional flag of 2 is not proportional: the sprite's width plus the separation.
  font = Font_Get(Font_AddSpriteExt(0, "AB", 2, 3));
  EXPECT_EQ(Shapes(font), (std::vector<Shape>{{' ', 2, 11, 0}, {'A', 0, 11, 0}, {'B', 1, 11, 0}}));
}

TEST_F(SpriteFontTest, ConsecutiveCharactersOnePerFrame) {
  CFontHM* font = Font_Get(Font_AddSprite(2, 'a', 0, 0));
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->glyphCount, 5); // a to d and the added space
  EXPECT_EQ(font->GetFirst(), ' ');
  EXPECT_EQ(font->GetLast(), ' ' + 5);
  EXPECT_EQ(font->GetGlyph('d')->w, 3);
}

TEST_F(SpriteFontTest, SpritesThatMakeNoFontAreRefused) {
  int32_t count = Font_GetCount();
  EXPECT_EQ(Font_AddSprite(9, 'a', 0, 0), -1);
  EXPECT_EQ(Font_AddSpriteExt(-1, "a", 0, 0), -1);
  // A sprite with as many frames as a skeletal sprite reports: one character per frame
  // cannot be written, so it is refused.
  Sprite_Get(2)->m_frameCount = 2147483647;
  EXPECT_EQ(Font_AddSprite(2, 'a', 0, 0), -1);
  EXPECT_EQ(Font_AddSpriteExt(2, "ab", 0, 0), -1);
  EXPECT_EQ(Font_GetCount(), count);
}

TEST_F(SpriteFontTest, ReplacingAndDeletingSlots) {
  int32_t first = Font_AddSpriteExt(1, "AB", 0, 0);
  ASSERT_TRUE(Font_ReplaceSprite(first, 2, 'a', 0, 0));
  EXPECT_EQ(Font_Get(first)->spriteIndex, 2);
  EXPECT_STREQ(Font_GetName(first), ("__newfont" + std::to_string(first)).c_str());
  EXPECT_FALSE(Font_ReplaceSpriteExt(first, 9, "a", 0, 0)); // the slot is left alone
  EXPECT_EQ(Font_Get(first)->spriteIndex, 2);
  EXPECT_FALSE(Font_ReplaceSpriteExt(Font_GetCount(), 1, "a", 0, 0));
  ASSERT_TRUE(Font_Delete(first));
  int32_t next = Font_AddSpriteExt(1, "AB", 0, 0);
  EXPECT_EQ(next, Font_GetCount() - 1);
  EXPECT_NE(next, first);
}

} // namespace
