// The string access built-ins through the registered table: character positions over
// multi-byte text, the bounds rules of delete and foreach, searches at character
// starts only, case mapping that changes byte lengths, and byte access at the edges.
#include <clocale>
#include <string>
#include <vector>

#include "Code/Method.h"
#include "Function/StringAccess.h"
#include "Object/Struct.h"
#include "support/BuiltinFixture.h"

namespace {

using testvalues::BuiltinFixture;
using testvalues::ConsoleLines;

class StringAccess : public BuiltinFixture {};

TEST_F(StringAccess, CharacterPositionsOverMultiByteText) {
  const char* hello = "h\xC3\xA9llo";
  EXPECT_EQ(CallReal("string_length", {hello}), 5);
  EXPECT_EQ(CallReal("string_byte_length", {hello}), 6);
  EXPECT_EQ(CallText("string_char_at", {hello, 2}), "\xC3\xA9");
  struct {
    int p;
    double ord;
    const char* ch;
  } cases[] = {{2, 233, "\xC3\xA9"}, {6, 0, ""}, {7, -1, ""}, {0, 'h', "h"}, {-5, 'h', "h"}};
  for (auto& c : cases) {
    EXPECT_EQ(CallReal("string_ord_at", {hello, c.p}), c.ord) << c.p;
    EXPECT_EQ(CallText("string_char_at", {hello, c.p}), c.ch) << c.p;
  }
  EXPECT_EQ(CallText("string_copy", {hello, 2, 3}), "\xC3\xA9ll");
  EXPECT_EQ(CallText("string_copy", {hello, 9, 3}), "");
  EXPECT_EQ(CallText("string_copy", {hello, 4, -1}), "");
  EXPECT_EQ(CallText("string_insert", {"XY", hello, 3}), "h\xC3\xA9XYllo");
  EXPECT_EQ(CallText("string_insert", {"!", hello, 99}), "h\xC3\xA9llo!");
  // A lone lead byte at the end is one character, cut by the terminating zero.
  EXPECT_EQ(CallReal("string_length", {"ab\xC3"}), 3);
  EXPECT_EQ(CallReal("string_ord_at", {"ab\xC3", 3}), 0xC0);
  EXPECT_EQ(CallText("string_char_at", {"ab\xE2\x82", 3}), "\xE2\x82");
}

TEST_F(StringAccess, DeleteCountsFromEitherEndAndReportsOutOfBounds) {
  struct {
    int p, n;
    const char* out;
  } cases[] = {{-1, 2, "abcde"}, {-1, -2, "abcd"}, {1, 2, "cdef"},  {0, 2, "cdef"},
               {3, -5, "def"},   {2, 100, "a"},    {-6, 1, "bcdef"}};
  for (auto& c : cases)
    EXPECT_EQ(CallText("string_delete", {"abcdef", c.p, c.n}), c.out) << c.p << "," << c.n;
  EXPECT_TRUE(ConsoleLines().empty());
  EXPECT_EQ(CallText("string_delete", {"abcdef", 7, 1}), "abcdef");
  EXPECT_EQ(CallText("string_delete", {"", 1, 1}), "");
  EXPECT_EQ(CallText("string_delete", {"abcdef", -7, 1}), "abcdef");
  ASSERT_EQ(ConsoleLines().size(), 3u);
  EXPECT_EQ(ConsoleLines()[0], "string_delete :: index is not within the string bounds.\n");
}

TEST_F(StringAccess, SearchesMatchAtCharacterStarts) {
  EXPECT_EQ(CallReal("string_pos", {"", "abc"}), 1);
  EXPECT_EQ(CallReal("string_last_pos", {"", "abc"}), 3);
  EXPECT_EQ(CallReal("string_count", {"", "abc"}), 3);
  EXPECT_EQ(CallReal("string_count", {"aa", "aaa"}), 2);
  EXPECT_EQ(CallReal("string_pos", {"na", "banana"}), 3);
  EXPECT_EQ(CallReal("string_pos", {"bananas", "banana"}), 0);
  EXPECT_EQ(CallReal("string_last_pos", {"na", "banana"}), 5);
  EXPECT_EQ(CallReal("string_pos_ext", {"a", "banana", 3}), 4);
  EXPECT_EQ(CallReal("string_pos_ext", {"a", "banana", -1}), 0);
  EXPECT_EQ(CallReal("string_pos_ext", {"", "abc", 10}), 10);
  EXPECT_EQ(CallReal("string_last_pos_ext", {"a", "banana", 100}), 6);
  EXPECT_EQ(CallReal("string_last_pos_ext", {"a", "banana", 3}), 2);
  EXPECT_EQ(CallReal("string_last_pos_ext", {"a", "apple", 0}), 1);
  EXPECT_EQ(CallReal("string_last_pos_ext", {"a", "banana", 0}), 0);
  EXPECT_EQ(CallReal("string_last_pos_ext", {"a", "banana", -1}), 0);
  // The continuation byte of é (0xA9) is never a match start.
  EXPECT_EQ(CallReal("string_pos", {"\xA9", "h\xC3\xA9"}), 0);
  EXPECT_EQ(CallReal("string_pos", {"l", "h\xC3\xA9l"}), 3);
  EXPECT_TRUE(Call("string_starts_with", {"abc", ""}).real);
  EXPECT_TRUE(Call("string_starts_with", {"abc", "ab"}).real);
  EXPECT_FALSE(Call("string_starts_with", {"ab", "abc"}).real);
  EXPECT_TRUE(Call("string_ends_with", {"abc", "bc"}).real);
  EXPECT_FALSE(Call("string_ends_with", {"bc", "abc"}).real);
}

TEST_F(StringAccess, ReplaceRepeatAndFilters) {
  EXPECT_EQ(CallText("string_replace_all", {"aaa", "aa", "b"}), "ba");
  EXPECT_EQ(CallText("string_replace_all", {"abc", "", "x"}), "abc");
  EXPECT_EQ(CallText("string_replace", {"a.b.c", ".", "--"}), "a--b.c");
  EXPECT_EQ(CallText("string_replace_all", {"a.b.c", ".", "--"}), "a--b--c");
  EXPECT_EQ(CallText("string_repeat", {"ab", 3}), "ababab");
  EXPECT_EQ(CallText("string_repeat", {"ab", -2}), "");
  EXPECT_EQ(CallText("string_digits", {"a1\xC3\xA9"
                                       "2-3"}),
            "123");
  EXPECT_EQ(CallText("string_letters", {"a1\xC3\xA9Z"}), "aZ");
  EXPECT_EQ(CallText("string_lettersdigits", {"a1\xC3\xA9_Z"}), "a1Z");
  EXPECT_EQ(CallText("string_digits", {testvalues::NoText()}), "");
}

TEST_F(StringAccess, CaseMappingByCodePointChangesByteLengths) {
  std::string saved = std::setlocale(LC_CTYPE, nullptr);
  ASSERT_TRUE(std::setlocale(LC_CTYPE, "C.UTF-8"));
  EXPECT_EQ(CallText("string_upper", {"h\xC3\xA9llo"}), "H\xC3\x89LLO");
  EXPECT_EQ(CallText("string_lower", {"\xC3\x89T\xC3\x89"}), "\xC3\xA9t\xC3\xA9");
  // U+0131 (dotless i, 2 bytes) upper-cases to I (1 byte); U+023A (2 bytes) lower-cases
  // to U+2C65 (3 bytes).
  EXPECT_EQ(CallText("string_upper", {"\xC4\xB1"}), "I");
  EXPECT_EQ(CallText("string_lower", {"\xC8\xBA"}), "\xE2\xB1\xA5");
  // Above U+FFFF nothing is mapped (U+10428 DESERET SMALL LONG I).
  EXPECT_EQ(CallText("string_upper", {"\xF0\x90\x90\xA8"}), "\xF0\x90\x90\xA8");
  std::setlocale(LC_CTYPE, saved.c_str());
}

TEST_F(StringAccess, ByteAccessAtTheEdges) {
  EXPECT_EQ(CallReal("string_byte_at", {"", 1}), 0);
  EXPECT_EQ(CallReal("string_byte_at", {"h\xC3\xA9", 3}), 0xA9);
  EXPECT_EQ(CallReal("string_byte_at", {"abc", 99}), 'c');
  EXPECT_EQ(CallReal("string_byte_at", {"abc", -4}), 'a');
  EXPECT_EQ(String_ByteAt("", 5), 0);
  EXPECT_EQ(CallText("string_set_byte_at", {"abc", 2, 0x158}), "aXc");
  EXPECT_EQ(Error("string_set_byte_at", {"abc", 4, 65}), "string_set_byte_at : index beyond end of string");
  EXPECT_EQ(Error("string_set_byte_at", {"", 1, 65}), "string_set_byte_at : index beyond end of string");
}

std::vector<std::string> g_calls;
RValue* Collect(KXObjectBase*, KXObjectBase*, RValue* result, int32_t argc, RValue** args) {
  g_calls.push_back(std::string(Value_CStringOrEmpty(args[0])) + "@" + std::to_string(int(args[1]->real)));
  (void)argc;
  return result;
}

TEST_F(StringAccess, ForeachWalksEitherWayAndReportsOutOfBounds) {
  RValue method;
  Method_Make(&method, Collect, nullptr);
  g_calls.clear();
  Call("string_foreach", {"abcdef", method, -1, -3});
  EXPECT_EQ(g_calls, (std::vector<std::string>{"f@6", "e@5", "d@4"}));
  g_calls.clear();
  Call("string_foreach", {"h\xC3\xA9l", method});
  EXPECT_EQ(g_calls, (std::vector<std::string>{"h@1", "\xC3\xA9@2", "l@3"}));
  g_calls.clear();
  Call("string_foreach", {"abc", method, 2, 99});
  EXPECT_EQ(g_calls, (std::vector<std::string>{"b@2", "c@3"}));
  g_calls.clear();
  Call("string_foreach", {"", method});
  Call("string_foreach", {"abc", method, 4});
  EXPECT_TRUE(g_calls.empty());
  ASSERT_EQ(ConsoleLines().size(), 2u);
  EXPECT_EQ(ConsoleLines()[0], "string_foreach :: index is not within the string bounds.\n");
  EXPECT_NE(Error("string_foreach", {"abc", "nope"}), "");
}

} // namespace
