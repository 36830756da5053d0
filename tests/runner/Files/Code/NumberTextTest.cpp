// Number text: shortest round-trip digits, the fixed/exponential layout and its
// thresholds, the fixed texts of zeros and non-finite values, and bounded buffers.
#include "Code/NumberText.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include <gtest/gtest.h>

namespace {

std::string Shortest(double value, int32_t ndigits = 0, size_t size = 256) {
  char buffer[1024];
  std::memset(buffer, '#', sizeof buffer);
  char* end = Number_ToShortestText(buffer, value, ndigits, size);
  if (!end) return "<fail>";
  EXPECT_EQ(*end, '\0');
  EXPECT_LT(size_t(end - buffer), size);
  return std::string(buffer, end);
}

double FromBits(uint64_t bits) {
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

} // namespace

TEST(NumberText, ShortestRoundTripTexts) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double value;
    const char* text;
  };
  const Case cases[] = {
      {0.5, "0.5"},
      {-1.5, "-1.5"},
      {0.1 + 0.2, "0.30000000000000004"},
      {0.1, "0.1"},
      {1.0 / 3.0, "0.3333333333333333"},
      {2.0 / 3.0, "0.6666666666666666"},
      {100, "100"},
      {123.456, "123.456"},
      // Fixed form down to five zeros after the point, exponential below.
      {0.000001, "0.000001"},
      {0.000001234, "0.000001234"},
      {0.0000001, "1e-7"},
      {9.5367431640625e-7, "9.5367431640625e-7"}, // 2^-20
      // Fixed form while the point is at most 20 places past the last digit.
      {1e20, "100000000000000000000"},
      {1e21, "1e+21"},
      {1.23e22, "12300000000000000000000"},
      {1.23e23, "1.23e+23"},
      {1e23, "1e+23"}, // the nearest double lies below 1e23
      {123456789012345680000.0, "123456789012345680000"},
      {9223372036854775808.0, "9223372036854776000"}, // 2^63
      {9007199254740993.0, "9007199254740992"},       // 2^53 + 1 reads as 2^53
      {9007199254740991.0, "9007199254740991"},
      // Extremes: subnormals, the normal boundary, the largest double.
      {5e-324, "5e-324"},
      {FromBits(2), "1e-323"},
      {FromBits(3), "1.5e-323"},
      {FromBits(0x000FFFFFFFFFFFFF), "2.225073858507201e-308"},
      {DBL_MIN, "2.2250738585072014e-308"},
      {DBL_MAX, "1.7976931348623157e+308"},
      {-DBL_MAX, "-1.7976931348623157e+308"},
      {std::ldexp(1.0, 1023), "8.98846567431158e+307"},
      // Zeros and non-finite values.
      {0.0, "0"},
      {-0.0, "-0"},
      {inf, "Infinity"},
      {-inf, "-Infinity"},
      {std::nan(""), "NaN"},
      {-std::nan(""), "NaN"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Shortest(c.value), c.text) << c.text;
}

// Powers of two and ten are where shortest generators go wrong (the uneven gap
// below a power of two); every one must read back and be the expected decimal.
TEST(NumberText, PowersOfTwoAndTenReadBack) {
  for (int e = -1074; e <= 1023; ++e) {
    double d = std::ldexp(1.0, e);
    std::string text = Shortest(d);
    EXPECT_EQ(std::strtod(text.c_str(), nullptr), d) << e << " " << text;
  }
  for (int e = -323; e <= 308; ++e) {
    std::string decimal = "1e" + std::to_string(e);
    double d = std::strtod(decimal.c_str(), nullptr);
    std::string text = Shortest(d);
    std::string expected = e > 20 ? "1e+" + std::to_string(e)
                                  : (e >= 0 ? "1" + std::string(e, '0')
                                            : (e >= -6 ? "0." + std::string(-e - 1, '0') + "1" : decimal));
    EXPECT_EQ(text, expected) << e;
  }
}

// Random bit patterns: the text reads back to the same double, and no shorter digit
// string does (the same value rounded to one digit fewer no longer reads back).
TEST(NumberText, RandomValuesAreShortestAndReadBack) {
  std::mt19937_64 random(20240611);
  for (int i = 0; i < 20000; ++i) {
    double d = FromBits(random());
    if (Double_IsNonFinite(d) || d == 0.0) continue;
    std::string text = Shortest(d);
    ASSERT_EQ(std::strtod(text.c_str(), nullptr), d) << text;
    size_t digits = 0;
    bool leading = true;
    for (char c : text.substr(0, text.find('e'))) {
      if (c < '0' || c > '9') continue;
      if (c == '0' && leading) continue;
      leading = false;
      ++digits;
    }
    // Fixed texts may end in zeros that are not significant.
    std::string mantissa = text.substr(0, text.find('e'));
    if (mantissa.find('.') == std::string::npos)
      for (size_t k = mantissa.size(); k > 0 && mantissa[k - 1] == '0'; --k)
        --digits;
    if (digits > 1) {
      std::string shorter = Shortest(d, int32_t(digits - 1));
      EXPECT_NE(std::strtod(shorter.c_str(), nullptr), d) << text << " vs " << shorter;
    }
  }
}

TEST(NumberText, SignificantDigits) {
  struct Case {
    double value;
    int32_t ndigits;
    const char* text;
  };
  const Case cases[] = {
      {1.0 / 3.0, 5, "0.33333"},
      {123456, 2, "120000"},
      {0.5, 3, "0.5"},
      {2.5, 1, "2"},
      {3.5, 1, "4"},
      {9.99, 2, "10"},
      {1e21, 3, "1e+21"},
      {-0.0001234, 2, "-0.00012"},
      {0.1, 20, "0.10000000000000000555"},
      {5e-324, 3, "4.94e-324"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Shortest(c.value, c.ndigits), c.text) << c.text;
  // Far more digits than a double holds: the exact expansion, without padding.
  EXPECT_EQ(Shortest(0.5, 400, 1024), "0.5");
  EXPECT_EQ(Shortest(5e-324, 1000, 1024).size(), 751u + 6u); // 751 digits, "4.", "e-324"
}

TEST(NumberText, BufferBounds) {
  // Fewer than ndigits + 10 bytes fails for every value.
  for (double d : {0.0, 1.0, -std::numeric_limits<double>::infinity(), std::nan(""), 0.1 + 0.2}) {
    EXPECT_EQ(Shortest(d, 0, 9), "<fail>") << d;
    EXPECT_EQ(Shortest(d, 5, 14), "<fail>") << d;
    EXPECT_EQ(Shortest(d, -3, 9), "<fail>") << d;
  }
  EXPECT_EQ(Shortest(-std::numeric_limits<double>::infinity(), 0, 10), "-Infinity");
  EXPECT_EQ(Shortest(1.5, 0, 10), "1.5");
  // The layout asks for digit count + 6 bytes first...
  EXPECT_EQ(Shortest(0.1 + 0.2, 0, 22), "<fail>");
  EXPECT_EQ(Shortest(0.1 + 0.2, 0, 23), "0.30000000000000004");
  // ...and texts that outgrow a buffer that passed the checks fail rather than spill.
  EXPECT_EQ(Shortest(1e20, 0, 21), "<fail>");
  EXPECT_EQ(Shortest(1e20, 0, 22), "100000000000000000000");
  EXPECT_EQ(Shortest(-1.7976931348623157e308, 0, 24), "<fail>");
  EXPECT_EQ(Shortest(-1.7976931348623157e308, 0, 25), "-1.7976931348623157e+308");
}

TEST(NumberText, FormatDigitsLayout) {
  struct Case {
    const char* digits;
    int32_t decpt;
    bool negative;
    const char* text;
  };
  const Case cases[] = {
      {"123", 23, false, "12300000000000000000000"}, // decpt = n + 20: still fixed
      {"123", 24, false, "1.23e+23"},
      {"5", -5, false, "0.000005"},
      {"5", -6, true, "-5e-7"},
      {"12345", 2, false, "12.345"},
      {"12345", 5, false, "12345"},
      {"1", 1, true, "-1"},
      {"25", 0, false, "0.25"},
      {"1", 1001, false, "1e+1000"},
      {"1", -1000, false, "1e-1001"},
  };
  for (const Case& c : cases) {
    char buffer[64];
    const char* end = c.digits + std::strlen(c.digits);
    char* written = Number_FormatDigits(buffer, c.digits, end, c.decpt, c.negative, sizeof buffer);
    ASSERT_NE(written, nullptr) << c.text;
    EXPECT_EQ(std::string(buffer, written), c.text);
  }
  // The first check asks for n + 6 bytes; the exponent is checked as it is written.
  char buffer[16];
  const char digits[] = "12";
  EXPECT_EQ(Number_FormatDigits(buffer, digits, digits + 2, 1, false, 7), nullptr);
  EXPECT_NE(Number_FormatDigits(buffer, digits, digits + 2, 1, false, 8), nullptr);
  EXPECT_EQ(Number_FormatDigits(buffer, digits, digits + 2, 301, false, 8), nullptr); // 1.2e+300
  EXPECT_NE(Number_FormatDigits(buffer, digits, digits + 2, 301, false, 9), nullptr);
  EXPECT_STREQ(buffer, "1.2e+300");
}

TEST(NumberText, NonFiniteTest) {
  EXPECT_TRUE(Double_IsNonFinite(std::numeric_limits<double>::infinity()));
  EXPECT_TRUE(Double_IsNonFinite(-std::numeric_limits<double>::infinity()));
  EXPECT_TRUE(Double_IsNonFinite(std::nan("")));
  EXPECT_TRUE(Double_IsNonFinite(FromBits(0x7FFFFFFFFFFFFFFF)));
  EXPECT_FALSE(Double_IsNonFinite(DBL_MAX));
  EXPECT_FALSE(Double_IsNonFinite(5e-324));
  EXPECT_FALSE(Double_IsNonFinite(-0.0));
}
