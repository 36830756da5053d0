// The string building built-ins through the registered table: conversion and the
// placeholder rule with and without brace escapes (whole placeholders past {999}),
// fixed-point text of any width, joins over array ranges, splitting with its limits,
// trimming by white space and by lists, and '#' line breaks.
#include <clocale>
#include <string>
#include <vector>

#include "Code/Array.h"
#include "Function/StringBuild.h"
#include "support/BuiltinFixture.h"

namespace {

using testvalues::BuiltinFixture;
using testvalues::ConsoleLines;

RValue Array(std::vector<RValue> items) {
  RValue a;
  Value_MakeArray(&a);
  for (size_t i = 0; i < items.size(); ++i)
    Array_SetElement(&a, &items[i], int32_t(i));
  return a;
}

// The elements of an array result as texts (numbers by their value text).
std::vector<std::string> Texts(const RValue& v) {
  std::vector<std::string> out;
  EXPECT_EQ(v.Kind(), uint32_t(VALUE_ARRAY));
  if (v.Kind() != VALUE_ARRAY) return out;
  for (int32_t i = 0; i < v.arr->length; ++i)
    out.push_back(Arg_GetString(v.arr->items, i));
  return out;
}
using Strings = std::vector<std::string>;

class StringBuild : public BuiltinFixture {};

TEST_F(StringBuild, ConversionAndPlaceholders) {
  EXPECT_EQ(CallText("string", {5}), "5");
  EXPECT_EQ(CallText("string", {0.5}), "0.50");
  EXPECT_EQ(CallText("string", {"{0} and {1}", "a", "b"}), "a and b");
  EXPECT_EQ(CallText("string", {"{{0}}", "a"}), "{0}");
  EXPECT_EQ(CallText("@@string@@", {"{{0}}", "a"}), "{a}");
  EXPECT_EQ(CallText("string", {"{2} {0}", "a", "b"}), "{2} a");
  EXPECT_EQ(CallText("string", {"{0}{", "\xC3\xA9"}), "\xC3\xA9{");
  EXPECT_EQ(CallText("string", {"{00} {1x} {}", "a", "b"}), "{00} {1x} {}");
  // A lone string comes back as the same record.
  RValue s("same");
  RValue r = Call("string", {s});
  EXPECT_EQ(r.str, s.str);
  EXPECT_EQ(CallText("string_ext", {"{1}-{0}", Array({"x", 2})}), "2-x");
  EXPECT_EQ(Error("string_ext", {5, Array({})}), "string_ext :: argument 0 is not a string");
  EXPECT_EQ(Error("string_ext", {"{0}", 5}), "string_ext :: argument 1 is not an array");
}

TEST_F(StringBuild, PlaceholdersPastAThousandAreWholeTexts) {
  std::vector<std::string> values;
  std::vector<const char*> texts;
  for (int i = 0; i < 1200; ++i)
    values.push_back("v" + std::to_string(i));
  for (auto& v : values)
    texts.push_back(v.c_str());
  EXPECT_EQ(String_FormatPlaceholders("{999}{1000}{1199}{1200}{100}", 1200, texts.data(), true),
            "v999v1000v1199{1200}v100");
  EXPECT_EQ(String_FormatPlaceholders("{1000}", 1000, texts.data(), true), "{1000}");
}

TEST_F(StringBuild, FormatPrintsAnyWidthWithoutAFixedBuffer) {
  std::string saved = std::setlocale(LC_NUMERIC, nullptr);
  std::setlocale(LC_NUMERIC, "C");
  EXPECT_EQ(CallText("string_format", {3.14159, 4, 2}), "   3.14");
  EXPECT_EQ(CallText("string_format", {3.7, 3, 0}), "  4");
  EXPECT_EQ(CallText("string_format", {-2.5, -3, -1}), "-2");
  EXPECT_EQ(CallText("string_format", {"text", 9, 9}), "text");
  // These overran a 256-byte buffer.
  std::string wide = CallText("string_format", {1, 1000, 0});
  EXPECT_EQ(wide.size(), 1000u);
  EXPECT_EQ(wide.back(), '1');
  std::string huge = CallText("string_format", {1e300, 0, 2});
  EXPECT_EQ(huge.size(), 304u);
  EXPECT_EQ(huge.substr(0, 2), "10");
  EXPECT_EQ(CallText("string_format", {0.5, 0, 300}).size(), 302u);
  std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST_F(StringBuild, ConcatAndJoinOverArgumentsAndArrayRanges) {
  EXPECT_EQ(CallText("string_concat", {"a", 1, "c"}), "a1c");
  EXPECT_EQ(Error("string_concat", {}), "string_concat :: needs at least 1 argument to operate on");
  RValue abc = Array({"a", "b", "c"});
  EXPECT_EQ(CallText("string_concat_ext", {abc, -1, -2}), "cb");
  EXPECT_EQ(CallText("string_concat_ext", {abc, 1}), "bc");
  EXPECT_EQ(CallText("string_concat_ext", {Array({})}), "");
  EXPECT_TRUE(Call("string_concat_ext", {abc, 5}).IsUnset() ||
              Call("string_concat_ext", {abc, 5}).IsUndefined());
  ASSERT_FALSE(ConsoleLines().empty());
  EXPECT_EQ(ConsoleLines()[0], "string_concat_ext :: index is not within the array bounds.\n");
  EXPECT_EQ(Error("string_concat_ext", {5}), "string_concat_ext :: argument 0 is not an array");
  EXPECT_EQ(CallText("string_join", {", ", "a", 2}), "a, 2");
  EXPECT_EQ(CallText("string_join", {", ", "a"}), "a");
  EXPECT_EQ(CallText("string_join", {", "}), "");
  EXPECT_EQ(CallText("string_join_ext", {"-", abc, 2, -3}), "c-b-a");
  EXPECT_EQ(Error("string_join_ext", {"-", 1}), "string_join_ext :: argument 1 is not an array");
  ConsoleLines().clear();
  Call("string_join_ext", {"-", abc, -4});
  ASSERT_EQ(ConsoleLines().size(), 1u);
  EXPECT_EQ(ConsoleLines()[0], "string_join_ext :: index is not within the array bounds.\n");
}

TEST_F(StringBuild, SplitByOneOrSeveralDelimiters) {
  EXPECT_EQ(Texts(Call("string_split", {"a,,b", ","})), (Strings{"a", "", "b"}));
  EXPECT_EQ(Texts(Call("string_split", {"a,,b", ",", true})), (Strings{"a", "b"}));
  EXPECT_EQ(Texts(Call("string_split", {"a,,b", ",", false, 1})), (Strings{"a", ",b"}));
  EXPECT_EQ(Texts(Call("string_split", {"", ","})), (Strings{""}));
  EXPECT_EQ(Texts(Call("string_split", {"", ",", true})), (Strings{}));
  EXPECT_EQ(Texts(Call("string_split", {"a\xC3\xA9"
                                        "b",
                                        "\xC3\xA9"})),
            (Strings{"a", "b"}));
  EXPECT_EQ(Texts(Call("string_split", {"abc", ""})), (Strings{"abc"}));
  RValue kept = Call("string_split", {123, ",", false, 0});
  ASSERT_EQ(kept.Kind(), uint32_t(VALUE_ARRAY));
  ASSERT_EQ(kept.arr->length, 1);
  EXPECT_EQ(kept.arr->items[0].Kind(), uint32_t(VALUE_REAL));
  EXPECT_EQ(kept.arr->items[0].real, 123);
  EXPECT_EQ(Texts(Call("string_split_ext", {"a-b_c", Array({"-", "_"})})), (Strings{"a", "b", "c"}));
  EXPECT_EQ(Texts(Call("string_split_ext", {"a-b_c", Array({})})), (Strings{"a-b_c"}));
  EXPECT_EQ(Texts(Call("string_split_ext", {"", Array({}), true})), (Strings{}));
  EXPECT_EQ(Texts(Call("string_split_ext", {"a--b", Array({"", "--", "-"})})), (Strings{"a", "b"}));
  EXPECT_EQ(Error("string_split_ext", {"a", "-"}), "string_split_ext :: argument 1 is not an array");
}

TEST_F(StringBuild, TrimByWhiteSpaceAndByLists) {
  EXPECT_EQ(CallText("string_trim", {"\xE3\x80\x80 in ner\t\xEF\xBB\xBF"}), "in ner");
  EXPECT_EQ(CallText("string_trim_start", {"  x  "}), "x  ");
  EXPECT_EQ(CallText("string_trim_end", {"  x  "}), "  x");
  EXPECT_EQ(CallText("string_trim", {" \t "}), "");
  EXPECT_EQ(CallText("string_trim_end", {"xxabab", Array({"ab"})}), "xx");
  EXPECT_EQ(CallText("string_trim_start", {"aaab", Array({"", "a"})}), "b");
  EXPECT_EQ(CallText("string_trim", {"-=x=-", Array({"=", "-"})}), "x");
  EXPECT_TRUE(Call("string_trim", {testvalues::NoText()}).IsUnset() ||
              Call("string_trim", {testvalues::NoText()}).IsUndefined());
  EXPECT_EQ(Error("string_trim", {"a", Array({"a", 1})}),
            "string_trim :: argument1 should be an array of strings");
  EXPECT_EQ(Error("string_trim_start", {"a", Array({1})}),
            "string_trim_start :: argument1 should be an array of strings");
  EXPECT_EQ(Error("string_trim_start", {}), "string_trim_start:: function expects either 1 or 2 arguments");
  EXPECT_EQ(Error("string_trim_end", {"a", Array({}), 1}),
            "string_trim_end :: function expects either 1 or 2 arguments");
}

TEST_F(StringBuild, HashToNewline) {
  EXPECT_EQ(CallText("string_hash_to_newline", {"a#b\\#c"}), "a\r\nb#c");
  EXPECT_EQ(CallText("string_hash_to_newline", {"#\\\xC3\xA9#"}), "\r\n\\\xC3\xA9\r\n");
}

} // namespace
