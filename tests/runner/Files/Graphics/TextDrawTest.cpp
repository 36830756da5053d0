// Text layout and measuring without a device: line splitting (breaks, wrapping, the
// unable-to-fit report), line widths with kerning and scale, string width and height,
// and the text state. Fonts are the built-in default font (9-pixel advance, 21-pixel
// line) or FONT chunks built by the data writer.
#include "Graphics/TextDraw.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Debug/Console.h"
#include "Runner/GameData.h"
#include "Runtime/Runtime.h"
#include "Sprite/Font.h"
#include "datawriter/DataWriter.h"
#include "datawriter/FontWriter.h"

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

} // namespace
