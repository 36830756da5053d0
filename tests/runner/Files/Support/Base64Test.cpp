// Base64: padding of 1, 2 and 3 bytes, decoding that stops at characters outside the
// alphabet, output bounded by its size, and the too-small encode buffer report.
#include "Support/Base64.h"

#include <gtest/gtest.h>

#include <string>

#include "support/TestValues.h"

namespace {

std::string Encode(const std::string& bytes) {
  std::string out(size_t(Base64_EncodedSize(int64_t(bytes.size()))), '\0');
  EXPECT_TRUE(Base64_Encode(bytes.data(), int64_t(bytes.size()), out.data(), int64_t(out.size())));
  return out.c_str();
}

std::string Decode(const char* text, int64_t size = 64) {
  std::string out(size_t(size), '\0');
  int64_t n = Base64_Decode(text, reinterpret_cast<uint8_t*>(out.data()), size, false);
  return out.substr(0, size_t(n));
}

TEST(Base64, EncodesAndDecodesWithPadding) {
  struct Case {
    const char* bytes;
    const char* text;
  } cases[] = {{"", ""}, {"a", "YQ=="}, {"ab", "YWI="}, {"abc", "YWJj"}, {"abcd", "YWJjZA=="},
               {"\xff\xfe\xfd", "//79"}};
  for (const Case& c : cases) {
    EXPECT_EQ(Encode(c.bytes), c.text);
    EXPECT_EQ(Decode(c.text), c.bytes);
    EXPECT_EQ(Base64_DecodedLength(c.text), int64_t(std::string(c.bytes).size())) << c.text;
  }
}

TEST(Base64, DecodingStopsQuietlyAndStaysInItsOutput) {
  EXPECT_EQ(Decode("YW Jj"), "a"); // the two characters before the space give one byte
  EXPECT_EQ(Base64_DecodedLength("YW Jj"), 1);
  EXPECT_EQ(Decode("YWJj\nYWJj"), "abc");
  EXPECT_EQ(Decode("YWJjZA==", 2), "ab");
  uint8_t three[3] = {9, 9, 9};
  EXPECT_EQ(Base64_Decode("YWJj", three, 3, true), 2);
  EXPECT_EQ(three[1], 'b');
  EXPECT_EQ(three[2], 0);
  EXPECT_EQ(Base64_DecodedLength(nullptr), 0);
  char small[4];
  EXPECT_EQ(testvalues::ErrorOf([&] { Base64_Encode("abc", 3, small, 4); }),
            "base64_encode:: error too small a buffer passed in to base64_encode, encoded size 5, buffer size 4\n");
}

} // namespace
