// Line tables and source lines: "#line" directives, the first line's directive, code
// points rather than bytes, and the cut of long lines.
#include <cstring>
#include <gtest/gtest.h>
#include <string>

#include "Debug/SourceLines.h"
#include "Platform/MemoryManager.h"

namespace {

TEST(LineTable, FindTakesTheLastEntryNotPastTheOffset) {
  const LineTableEntry entries[] = {{4, 0}, {10, 5}, {10, 6}, {20, 9}};
  const LineTable table{entries, 4};
  EXPECT_EQ(LineTable_Find(&table, 3), nullptr);
  EXPECT_EQ(LineTable_Find(&table, 4), &entries[0]);
  EXPECT_EQ(LineTable_Find(&table, 9), &entries[0]);
  EXPECT_EQ(LineTable_Find(&table, 10), &entries[2]);
  EXPECT_EQ(LineTable_Find(&table, 1000), &entries[3]);
  const LineTable empty{entries, 0};
  EXPECT_EQ(LineTable_Find(&empty, 10), nullptr);
  EXPECT_EQ(LineTable_Find(nullptr, 10), nullptr);
}

// The character position of the first occurrence of a marker, in code points.
int32_t PositionOf(const char* text, const char* marker) {
  const char* at = std::strstr(text, marker);
  int32_t codePoints = 0;
  for (const char* p = text; p < at; ++p)
    codePoints += (static_cast<unsigned char>(*p) & 0xC0) != 0x80;
  return codePoints;
}

TEST(SourceLines, LinesCountFromOneAndDirectivesNameScriptAndLine) {
  static const char text[] = "a = 1;\n"
                             "b = \"\xC3\xA9\xC3\xA9\";\n" // two-byte characters: positions are code points
                             "c = 3;\n"
                             " #line foo 10\n"
                             "d = 4;\n"
                             "e = 5;";
  struct Case {
    const char* marker;
    int32_t line;
    const char* script; // null: none from the map
  } cases[] = {
      {"a =", 1, nullptr},  {"b =", 2, nullptr}, {"c =", 3, nullptr},
      {"#line", 10, "foo"}, {"d =", 11, "foo"},  {"e =", 12, "foo"},
  };
  for (const Case& c : cases) {
    LineTableEntry entry{0, PositionOf(text, c.marker)};
    char* script = nullptr;
    EXPECT_EQ(Source_GetLine(&entry, text, &script), c.line) << c.marker;
    if (c.script) {
      ASSERT_NE(script, nullptr) << c.marker;
      EXPECT_STREQ(script, c.script);
      MemoryManager::Free(script);
    } else {
      EXPECT_EQ(script, nullptr) << c.marker;
    }
  }
  LineTableEntry past{0, PositionOf(text, "e =") + 100};
  EXPECT_EQ(Source_GetLine(&past, text, nullptr), -1);
  EXPECT_EQ(Source_GetLine(nullptr, text, nullptr), -1);
  EXPECT_EQ(Source_GetLine(&past, nullptr, nullptr), -1);
}

TEST(SourceLines, DirectivesOnTheFirstLineOrWithoutANumberAreOrdinaryLines) {
  static const char first[] = " #line foo 10\nx = 1;";
  LineTableEntry x{0, PositionOf(first, "x =")};
  char* script = nullptr;
  EXPECT_EQ(Source_GetLine(&x, first, &script), 2);
  EXPECT_EQ(script, nullptr);

  static const char noNumber[] = "a;\n #line foo\nb;";
  LineTableEntry b{0, PositionOf(noNumber, "b;")};
  EXPECT_EQ(Source_GetLine(&b, noNumber, &script), 3);
  EXPECT_EQ(script, nullptr);
}

TEST(SourceLines, TheLineMapIsBuiltOncePerText) {
  static const char text[] = "one\ntwo\n";
  LineTableEntry entry{0, 4};
  EXPECT_EQ(Source_GetLine(&entry, text, nullptr), 2);
  int32_t cached = Source_CachedLineMaps();
  EXPECT_EQ(Source_GetLine(&entry, text, nullptr), 2);
  EXPECT_EQ(Source_CachedLineMaps(), cached);
}

TEST(SourceLines, LineTextOfThePosition) {
  static const char text[] = "first line\n  second \xC3\xA9 line\nlast";
  struct Case {
    int32_t position;
    const char* line;
  } cases[] = {
      {0, "first line"},
      {5, "first line"},
      {PositionOf(text, "second"), "  second \xC3\xA9 line"},
      {PositionOf(text, "last"), "last"},
      {1000, "last"}, // past the end: the last line
  };
  for (const Case& c : cases) {
    LineTableEntry entry{0, c.position};
    EXPECT_STREQ(Source_GetLineText(&entry, text), c.line) << c.position;
  }
  EXPECT_STREQ(Source_GetLineText(nullptr, text), "<unknown source line>");
}

TEST(SourceLines, LongLinesAreCutAt255BytesOnACodePointBoundary) {
  std::string ascii(300, 'x');
  LineTableEntry entry{0, 3};
  EXPECT_EQ(std::string(Source_GetLineText(&entry, ascii.c_str())), std::string(255, 'x'));

  // 254 ASCII bytes, then a two-byte character that would end at byte 256: left out.
  std::string wide = std::string(254, 'y') + "\xC3\xA9" + "tail";
  EXPECT_EQ(std::string(Source_GetLineText(&entry, wide.c_str())), std::string(254, 'y'));
}

} // namespace
