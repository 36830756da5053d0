// The UTF-8 primitives: the character-size rule on stray bytes, encoding at each
// length, backward search of separators, and the two comparisons.
#include "Support/Utf8.h"

#include <clocale>
#include <string>

#include <gtest/gtest.h>

namespace {

TEST(Utf8, SizeRuleDecodeAndEncode) {
  struct {
    uint8_t first;
    int32_t size;
  } sizes[] = {{0x41, 1}, {0x85, 2}, {0xA0, 3}, {0xC3, 2}, {0xE2, 3}, {0xF0, 4}, {0xF8, 3}, {0xFF, 3}};
  for (auto& s : sizes)
    EXPECT_EQ(Utf8_CharSize(s.first), s.size) << int(s.first);
  for (uint32_t cp : {0x41u, 0x7FFu, 0x800u, 0xFFFFu, 0x10000u, 0x10FFFFu}) {
    std::string text;
    Utf8_PutChar(&text, cp);
    const char* p = text.c_str();
    EXPECT_EQ(Utf8_GetChar(&p), cp);
    EXPECT_EQ(*p, '\0');
  }
  const char* cut = "\xF0\x90";
  const char* p = cut;
  Utf8_GetChar(&p);
  EXPECT_EQ(p, cut + 2); // stops at the zero inside the character
}

TEST(Utf8, FindLastAndComparisons) {
  const char* path = "a/b\\c\xC3\xA9.d/e.txt";
  EXPECT_STREQ(Utf8_FindLast(path, '\\', '/'), "/e.txt");
  EXPECT_STREQ(Utf8_FindLast(path, '.', '.'), ".txt");
  EXPECT_EQ(Utf8_FindLast("abc", '/', '\\'), nullptr);
  std::string saved = std::setlocale(LC_CTYPE, nullptr);
  ASSERT_TRUE(std::setlocale(LC_CTYPE, "C.UTF-8"));
  EXPECT_EQ(Utf8_CompareNoCase("H\xC3\xA9llo", "h\xC3\x89LLO"), 0);
  EXPECT_EQ(Utf8_CompareNoCase("abc", "abd"), 'c' - 'd');
  EXPECT_EQ(Utf8_CompareNoCase("ab", "abc"), -'c');
  std::setlocale(LC_CTYPE, saved.c_str());
  EXPECT_EQ(Utf8_CompareN("abcX", "abcY", 3), 0);
  EXPECT_EQ(Utf8_CompareN("\xC3\xA9", "e", 1), 0xE9 - 'e');
  EXPECT_EQ(Utf8_Length("h\xC3\xA9llo\xF0\x9F\x98\x80"), 6);
  EXPECT_TRUE(Utf8_IsSpace(0x3000));
  EXPECT_FALSE(Utf8_IsSpace(0x200E));
}

} // namespace
