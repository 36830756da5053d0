// Text layout and measuring without a device: line splitting (breaks, wrapping, the
// unable-to-fit report), line widths with kerning and scale, string width and height,
// and the text state. Fonts are the built-in default font (9-pixel advance, 21-pixel
// line) or FONT chunks built by the data writer. Then drawing read back from the GL
// device: glyph quads, the turned and four-colour forms, and alignment.
#include "Graphics/TextDraw.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Debug/Console.h"
#include "Graphics/DrawColour.h"
#include "Runner/GameData.h"
#include "Runtime/Runtime.h"
#include "Sprite/Font.h"
#include "datawriter/DataWriter.h"
#include "datawriter/FontWriter.h"
#include "datawriter/TextureWriter.h"
#include "Sprite/Sprite.h"
#include "support/DrawReadback.h"
#include "support/SpriteData.h"

namespace {

using namespace DataWriter;

std::vector<std::string> g_lines;

std::vector<std::string> Lines(const TextLines& split) {
  std::vector<std::string> out;
  for (const TextLine& line : split.lines) {
    std::string text;
    for (const uint32_t* c = line.text; *c; ++c)
      text += char(*c);
    out.push_back(text);
  }
  return out;
}

std::vector<uint32_t> CodePoints(const std::string& text) {
  std::vector<uint32_t> out(text.begin(), text.end());
  out.push_back(0);
  return out;
}

GlyphDef Glyph(uint16_t ch, int16_t shift, std::vector<std::pair<int16_t, int16_t>> kerning = {}) {
  GlyphDef g;
  g.ch = ch;
  g.w = 4;
  g.h = 10;
  g.shift = shift;
  g.kerning = std::move(kerning);
  return g;
}

class TextMeasureTest : public ::testing::Test {
protected:
  void SetUp() override {
    Runtime_Reset();
    g_lines.clear();
    Console_SetHook([](const char* text) { g_lines.push_back(text); });
  }
  void TearDown() override {
    Console_SetHook(nullptr);
    Runtime_Reset();
  }
  // One FONT-chunk font in slot 0: 'a' 5 wide, 'b' 6 wide with kerning -2 after 'a',
  // a space 3 wide.
  CFontHM* LoadFont(float scaleX) {
    FormWriter file;
    BuildGEN8(file, Gen8Def{});
    FontDef def;
    def.scaleX = scaleX;
    def.glyphs = {Glyph(' ', 3), Glyph('a', 5), Glyph('b', 6, {{'a', -2}})};
    BuildFONT(file, {def}, 17);
    m_image = file.Build();
    LoadGameDataHeader(m_image.data(), uint32_t(m_image.size()));
    EXPECT_TRUE(ProcessGameDataChunks(m_image.data(), uint32_t(m_image.size()))) << GameData_LastError();
    return Font_Get(0);
  }
  std::vector<uint8_t> m_image;
  TextLines m_split;
};

TEST_F(TextMeasureTest, LineBreaks) {
  CFontHM* font = Font_ResolveCurrent();
  struct Case {
    const char* text;
    std::vector<std::string> lines;
  } cases[] = {
      {"a\r\nb", {"a", "b"}},          {"a\n\rb", {"a", "b"}},      {"a\nb", {"a", "b"}},
      {"a\r\n\nb", {"a", "", "b"}},    {"a\n\nb", {"a", "", "b"}},  {"a\r\rb", {"a", "", "b"}},
      {"a\r\n\r\nb", {"a", "", "b"}},  {"ab\n", {"ab"}},            {"", {}},
      {"\n", {""}},                    {"a b  ", {"a b  "}},
  };
  for (const Case& c : cases) {
    TextLines_Split(font, c.text, -1, &m_split);
    EXPECT_EQ(Lines(m_split), c.lines) << c.text;
  }
}

TEST_F(TextMeasureTest, WrappingBreaksAtSpacesAndKeepsLongWordsWhole) {
  CFontHM* font = Font_ResolveCurrent(); // every character 9 wide
  struct Case {
    const char* text;
    int32_t width;
    std::vector<std::string> lines;
  } cases[] = {
      {"hello world", 63, {"hello", "world"}},       // "hello w" fits exactly
      {"hello world", 200, {"hello world"}},
      {"hello    world", 63, {"hello", " world"}},  // trailing spaces go; the next line keeps the rest
      {"extraordinary word", 40, {"extraordinary", "word"}},
      {"a\nhello world", 63, {"a", "hello", "world"}},
      {"ab  ", 100, {"ab"}},                         // trailing spaces at the end of the text go too
  };
  for (const Case& c : cases) {
    TextLines_Split(font, c.text, c.width, &m_split);
    EXPECT_EQ(Lines(m_split), c.lines) << c.text << " at " << c.width;
  }
  EXPECT_TRUE(g_lines.empty());
}

TEST_F(TextMeasureTest, NothingFitsReportsAndKeepsTheLinesBefore) {
  CFontHM* font = Font_ResolveCurrent();
  TextLines_Split(font, "abc", 0, &m_split);
  EXPECT_TRUE(m_split.lines.empty());
  ASSERT_EQ(g_lines.size(), 1u);
  EXPECT_EQ(g_lines[0], "string \"abc\" with width 0 - unable to fit\ncallstack - \n");
  EXPECT_EQ(Text_GetHeight("abc", -1, 0), 0);

  g_lines.clear();
  // 'a' is taken while the sum is below the width, then given back: nothing fits.
  TextLines_Split(font, "a\nbc", 5, &m_split);
  EXPECT_EQ(Lines(m_split), (std::vector<std::string>{}));
  EXPECT_EQ(g_lines.size(), 1u);
}

TEST_F(TextMeasureTest, LineWidthKerningScaleAndTruncation) {
  CFontHM* font = LoadFont(1.0f);
  EXPECT_EQ(font->TextWidth(CodePoints("ab").data(), 0), 9); // 5 + 6 - 2
  EXPECT_EQ(font->TextWidth(CodePoints("ba").data(), 0), 11);
  EXPECT_EQ(font->TextWidth(CodePoints("ab").data(), 4), 13); // spacing between code points only
  EXPECT_EQ(font->TextWidth(CodePoints("").data(), 4), 0);
  // A character without a glyph (and no U+25AF) measures 0 but still precedes for kerning.
  EXPECT_EQ(font->TextWidth(CodePoints("aqb").data(), 0), 11);
  EXPECT_EQ(font->TextWidthN(CodePoints("ab").data(), 1, 4), 9.0f);
  EXPECT_EQ(font->TextWidthN(CodePoints("ab").data(), 99, 0), 9.0f); // stops at the line's end
  EXPECT_EQ(font->TextWidthN(CodePoints("ab").data(), 0, 0), 0.0f);

  font = LoadFont(1.5f);
  EXPECT_EQ(font->TextWidth(CodePoints("aaa").data(), 0), 21); // 7.5 truncated each step: 7, 14, 21
  EXPECT_EQ(font->TextWidthN(CodePoints("aaa").data(), 3, 0), 22.5f);

  // Wrapping compares unscaled advances: "aa" is 10 unscaled, 20 drawn.
  font = LoadFont(2.0f);
  TextLines_Split(font, "aa aa", 10, &m_split);
  EXPECT_EQ(Lines(m_split), (std::vector<std::string>{"aa", "aa"}));
  ASSERT_TRUE(Font_SetCurrent(0));
  EXPECT_EQ(Text_GetWidth("aa aa", -1, 10), 20);
}

TEST_F(TextMeasureTest, StringWidthAndHeight) {
  EXPECT_EQ(Text_GetWidth("hello", -1, -1), 45);
  EXPECT_EQ(Text_GetWidth("hi\nhello", -1, -1), 45);
  EXPECT_EQ(Text_GetWidth("", -1, -1), 0);
  EXPECT_EQ(Text_GetWidth(nullptr, -1, -1), 0);
  EXPECT_EQ(Text_GetHeight("", -1, -1), 0);
  EXPECT_EQ(Text_GetHeight("a", -1, -1), 21);
  EXPECT_EQ(Text_GetHeight("a\nb\nc", -1, -1), 63);
  EXPECT_EQ(Text_GetHeight("a\nb\nc", 30, -1), 81);
  EXPECT_EQ(Text_GetHeight("hello world", 30, 63), 51);
}

TEST_F(TextMeasureTest, TextState) {
  LoadFont(1.0f);
  EXPECT_EQ(Draw_GetFont(), -1);
  EXPECT_STREQ(Font_ResolveCurrent()->GetName(), "Roboto Mono");
  EXPECT_EQ(Font_ResolveCurrent()->lineHeight, 21);
  EXPECT_TRUE(Font_SetCurrent(0));
  EXPECT_EQ(Font_ResolveCurrent(), Font_Get(0));
  // A font deleted while current: drawing falls back, the index stays reported.
  Font_Delete(0);
  EXPECT_EQ(Draw_GetFont(), 0);
  EXPECT_STREQ(Font_ResolveCurrent()->GetName(), "Roboto Mono");
  EXPECT_FALSE(Font_SetCurrent(7));
  EXPECT_EQ(Draw_GetFont(), -1);

  for (int32_t value : {0, 1, 2, 3, -1}) {
    Text_SetHAlign(value);
    Text_SetVAlign(value);
    int32_t stored = value == 1 || value == 2 ? value : 0;
    EXPECT_EQ(Text_GetHAlign(), stored);
    EXPECT_EQ(Text_GetVAlign(), stored);
  }
  Text_SetHAlign(2);
  Text_ResetDrawState();
  EXPECT_EQ(Text_GetHAlign(), 0);
}

TEST_F(TextMeasureTest, BreakCharacters) {
  for (uint32_t c : {0x0u, 0x9u, 0xDu, 0x20u, 0x85u, 0x1680u, 0x180Eu, 0x2000u, 0x2006u, 0x2008u, 0x200Du,
                     0x2028u, 0x2029u, 0x205Fu, 0x3000u})
    EXPECT_TRUE(Text_IsSpace(c)) << c;
  for (uint32_t c : {0x8u, 0xEu, 0xA0u, 0x2007u, 0x202Fu, 0x200Eu, uint32_t('a')})
    EXPECT_FALSE(Text_IsSpace(c)) << c;
}

// Drawing, read back from the GL device. The test font's glyphs are the fixture page's
// 8 x 8 frames less their one-pixel rim (the quad adds it back): 'R' red, 'G' green,
// 'B' blue, 'Y' yellow, each advancing 8; 'Z' is yellow with no advance.
class TextDrawTest : public headlessgl::DrawReadback {
protected:
  void SetUp() override {
    DrawReadback::SetUp();
    m_sheet = TexturePageEntry{0, 0, 32, 8, 0, 0, 32, 8, 32, 8, int16_t(m_page)};
    m_font.frame = &m_sheet;
    const char chars[] = "RGBY";
    for (int16_t k = 0; k < 4; ++k)
      m_font.AppendGlyph(FontGlyph{uint16_t(chars[k]), int16_t(8 * k + 1), 1, 6, 6, 8, 0, 0, 0}, nullptr, 0);
    m_font.AppendGlyph(FontGlyph{'Z', 25, 1, 6, 6, 0, 0, 0, 0}, nullptr, 0);
    m_font.IndexOwnedGlyphs();
    m_font.lineHeight = 21;
    Draw_SetColour(0xFFFFFF);
  }
  // Draws one line of the test font through a draw_text form: the font sits in a
  // font-table slot of its own only for the text state, so the lines are drawn here.
  void Line(float x, float y, const char* text) {
    TextLines_Split(&m_font, text, -1, &m_split);
    for (const TextLine& line : m_split.lines)
      m_font.DrawLine(x, y, line.text, 0xFFFFFF, 1.0f), y += 21;
  }
  // The code points of a one-line text, for the font's line operations.
  const uint32_t* Codes(const char* text) {
    TextLines_Split(&m_font, text, -1, &m_split);
    return m_split.lines.at(0).text;
  }
  TextLines m_split;
  TexturePageEntry m_sheet{};
  CFontHM m_font;
};

TEST_F(TextDrawTest, GlyphQuadsSitAtThePenWithTheirBorder) {
  using namespace headlessgl;
  Line(10, 10, "RG");
  // Each quad spans (pen - 1, y - 1) to (pen + 7, y + 7).
  EXPECT_EQ(Row(12, 8, 10), (std::vector<uint32_t>{kBlack, kRed, kRed}));
  EXPECT_EQ(Row(12, 16, 17), (std::vector<uint32_t>{kRed, kGreen}));
  EXPECT_EQ(Row(12, 24, 25), (std::vector<uint32_t>{kGreen, kBlack}));
  EXPECT_EQ(Pixel(12, 8), kBlack);
  EXPECT_EQ(Pixel(12, 9), kRed);
  EXPECT_EQ(Pixel(12, 16), kRed);
  EXPECT_EQ(Pixel(12, 17), kBlack);
}

TEST_F(TextDrawTest, MissingGlyphDrawsNothingAndDoesNotAdvance) {
  using namespace headlessgl;
  Line(10, 10, "RqG");
  EXPECT_EQ(Row(12, 16, 17), (std::vector<uint32_t>{kRed, kGreen}));
}

TEST_F(TextDrawTest, ScaleAndAscenderOffset) {
  using namespace headlessgl;
  m_font.scaleX = 2.0f;
  m_font.ascenderOffset = 2;
  Line(10, 10, "R");
  // x from 10 - 1 over 16 pixels; y from 10 - 2 - 1 over 8.
  EXPECT_EQ(Row(10, 8, 9), (std::vector<uint32_t>{kBlack, kRed}));
  EXPECT_EQ(Row(10, 24, 25), (std::vector<uint32_t>{kRed, kBlack}));
  EXPECT_EQ(Pixel(12, 6), kBlack);
  EXPECT_EQ(Pixel(12, 7), kRed);
  EXPECT_EQ(Pixel(12, 15), kBlack);
}

TEST_F(TextDrawTest, SpacedLinesAddSpacingAfterEveryCodePointAndMoreAfterSpaces) {
  using namespace headlessgl;
  m_font.AppendGlyph(FontGlyph{' ', 0, 0, 0, 0, 4, 0, 0, 0}, nullptr, 0);
  m_font.IndexOwnedGlyphs();
  m_font.ascenderOffset = 5; // not applied in this form
  // R at 10, q (no glyph) moves 2, G at 10 + 8 + 2 + 2 = 22, space 4 + 2 + 3 after G's
  // 8 + 2, B at 41 (each quad starts one pixel left of its pen).
  m_font.DrawLineSpaced(10, 10, Codes("RqG B"), 0xFFFFFF, 1, 2, 3);
  EXPECT_EQ(Row(12, 20, 21), (std::vector<uint32_t>{kBlack, kGreen}));
  EXPECT_EQ(Row(12, 39, 40), (std::vector<uint32_t>{kBlack, kBlue}));
  EXPECT_EQ(Pixel(12, 9), kRed);
}

TEST_F(TextDrawTest, TurnedLinesRunUpTheScreenAtNinetyDegrees) {
  using namespace headlessgl;
  m_font.DrawLineTransformed(32, 32, Codes("RG"), 1, 1, 90, 0xFFFFFF, 1);
  // Local x runs along (0, -1), local y along (1, 0): 'R' covers x 31..38, y 26..33.
  EXPECT_EQ(Pixel(35, 29), kRed);
  EXPECT_EQ(Pixel(35, 21), kGreen);
  EXPECT_EQ(Pixel(29, 29), kBlack);
}

TEST_F(TextDrawTest, FourColourLinesBlendAcrossTheLineAndSurviveAZeroWidth) {
  using namespace headlessgl;
  m_font.DrawLineColour(10, 10, Codes("Y"), 0x0000FF, 0x00FF00, 0x00FF00, 0x0000FF, 1);
  uint32_t left = Pixel(9, 12), right = Pixel(16, 12);
  EXPECT_GT(left & 0xFF, 0xC0u); // red on the left
  EXPECT_LT(left >> 8 & 0xFF, 0x40u);
  EXPECT_GT(right >> 8 & 0xFF, 0xC0u); // green on the right
  EXPECT_LT(right & 0xFF, 0x40u);

  // A line of width 0: every corner takes the left colours, nothing turns black.
  Clear();
  m_font.DrawLineColour(10, 10, Codes("Z"), 0x0000FF, 0x00FF00, 0x00FF00, 0x0000FF, 1);
  EXPECT_EQ(Pixel(9, 12), kRed);
  EXPECT_EQ(Pixel(16, 12), kRed);
}

TEST_F(TextDrawTest, DrawTextAlignsWithTheDefaultFont) {
  using namespace headlessgl;
  // '|' is one 3-pixel column (offset 3) whose ink starts 6 rows below the line's top;
  // with vertical middle and three lines the first line starts 31 higher.
  Text_SetVAlign(1);
  Text_Draw(20, 40, "|\n|\n|", -1, -1);
  auto lit = [](int32_t x, int32_t y) { return (Pixel(x, y) & 0xFFFFFF) != 0; };
  EXPECT_TRUE(lit(24, 15));
  EXPECT_FALSE(lit(24, 14));
  EXPECT_FALSE(lit(21, 20));
  // Right alignment: the line ends at x.
  Clear();
  Text_SetVAlign(0);
  Text_SetHAlign(2);
  Text_Draw(29, 5, "|", -1, -1);
  EXPECT_TRUE(lit(24, 12));
  // Nothing fits in a wrap width of 0: nothing is drawn.
  Clear();
  Text_Draw(29, 5, "|", -1, 0);
  EXPECT_FALSE(lit(24, 12));
}

TEST_F(TextDrawTest, PlainAndColourFormsCentreLinesDifferently) {
  using namespace headlessgl;
  // Separation 10, three lines, vertical middle: draw_text moves up 21/2 + 10*2/2 = 20,
  // the colour form 10*3/2 = 15. '|' ink starts 6 rows below its line's top (12 at
  // twice the height).
  auto firstLit = [](int32_t x) {
    for (int32_t y = 0; y < kHeight; ++y)
      if (Pixel(x, y) & 0xFFFFFF) return y;
    return -1;
  };
  Text_SetVAlign(1);
  Text_Draw(20, 40, "|\n|\n|", 10, -1);
  EXPECT_EQ(firstLit(24), 26);
  Clear();
  Text_DrawColour(20, 40, "|\n|\n|", 10, -1, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 1);
  EXPECT_EQ(firstLit(24), 31);
  // The transformed forms move the origin by n s yscale / 2 as well: 3 x 10 x 2 / 2.
  Clear();
  Text_DrawTransformed(20, 40, "|\n|\n|", 10, -1, 1, 2, 0);
  EXPECT_EQ(firstLit(24), 10 + 12);
}

TEST_F(TextDrawTest, DrawTextTakesTheDrawColour) {
  using namespace headlessgl;
  Draw_SetColour(0x0000FF);
  Text_Draw(20, 5, "|", -1, -1);
  EXPECT_EQ(Pixel(24, 15), kRed);
}

// A FONT-chunk font end to end: its page comes from TXTR, its entry from TPAG.
TEST_F(TextDrawTest, FontFromTheGameDataDrawsFromItsPage) {
  using namespace headlessgl;
  TexturePageDef page;
  page.width = 32;
  page.height = 8;
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 32; ++x)
      for (int32_t c = 0; c < 4; ++c)
        page.rgba.push_back(uint8_t(kFrameColours[x / 8] >> (8 * c)));
  FormWriter file;
  BuildGEN8(file, Gen8Def{});
  BuildTXTR(file, {page});
  TexturePageEntryDef entry;
  entry.width = entry.targetWidth = entry.boundingWidth = 32;
  entry.height = entry.targetHeight = entry.boundingHeight = 8;
  Chunk& tpag = BuildTPAG(file, {entry});
  FontDef def;
  def.entry = tpag.At(TPAGEntryOffset(1, 0));
  GlyphDef g = Glyph('G', 8);
  g.x = 9, g.y = 1, g.w = 6, g.h = 6;
  def.glyphs = {g};
  BuildFONT(file, {def}, 17);
  std::vector<uint8_t> image = file.Build();
  LoadGameDataHeader(image.data(), uint32_t(image.size()));
  ASSERT_TRUE(ProcessGameDataChunks(image.data(), uint32_t(image.size()))) << GameData_LastError();
  ASSERT_TRUE(Font_SetCurrent(0));
  Text_Draw(10, 10, "GG", -1, -1);
  EXPECT_EQ(Row(12, 8, 9), (std::vector<uint32_t>{kBlack, kGreen}));
  EXPECT_EQ(Row(12, 24, 25), (std::vector<uint32_t>{kGreen, kBlack}));
}

// Sprite fonts draw each character as a frame of their sprite, whose origin (4, 4) the
// plain form applies like any sprite draw and the colour form takes back by moving the
// pen start.
TEST_F(TextDrawTest, SpriteFontsDrawTheirFrames) {
  using namespace headlessgl;
  spritedata::SpriteFile file;
  file.Build({spritedata::Sprite("spr", {0, 1, 2}, 4, 4)});
  ASSERT_TRUE(file.Load()) << GameData_LastError();
  ASSERT_TRUE(Font_SetCurrent(Font_AddSpriteExt(0, "RGB", 0, 0)));
  Text_Draw(10, 10, "R GB", -1, -1); // the added space is as wide as a frame
  EXPECT_EQ(Row(8, 5, 6), (std::vector<uint32_t>{kBlack, kRed}));
  EXPECT_EQ(Row(8, 13, 14), (std::vector<uint32_t>{kRed, kBlack}));
  EXPECT_EQ(Row(8, 21, 22), (std::vector<uint32_t>{kBlack, kGreen}));
  EXPECT_EQ(Row(8, 29, 30), (std::vector<uint32_t>{kGreen, kBlue}));
  EXPECT_EQ(Pixel(8, 5), kBlack);
  EXPECT_EQ(Pixel(8, 6), kRed);

  Clear();
  Text_DrawColour(10, 10, "R", -1, -1, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 1);
  EXPECT_EQ(Row(8, 5, 6), (std::vector<uint32_t>{kBlack, kRed}));
  EXPECT_EQ(Row(8, 13, 14), (std::vector<uint32_t>{kRed, kBlack}));

  // A font whose sprite is gone draws nothing.
  Clear();
  ASSERT_TRUE(Sprite_Delete(0));
  Text_Draw(10, 10, "R", -1, -1);
  EXPECT_EQ(Pixel(8, 8), kBlack);
}

} // namespace
