// Colour helpers: HSV both ways at the primaries and the wrap of hue 255, grey, merge
// with its rounding and extrapolation, multiply and the byte record.
#include <gtest/gtest.h>

#include <cmath>

#include "Graphics/Colour.h"

namespace {

TEST(Colour, ToHSVOfPrimariesAndBlack) {
  struct Case {
    uint32_t colour;
    float h, s, v;
  } cases[] = {{0x0000FF, 0, 255, 255}, {0x00FF00, 85, 255, 255}, {0xFF0000, 170, 255, 255}, {0, 0, 0, 0},
               {0x808080, 0, 0, 128}};
  for (const Case& c : cases) {
    HSVColour hsv;
    Colour_ToHSV(&hsv, c.colour | 0xAB000000u); // the top byte is ignored
    EXPECT_FLOAT_EQ(hsv.h, c.h) << std::hex << c.colour;
    EXPECT_FLOAT_EQ(hsv.s, c.s) << std::hex << c.colour;
    EXPECT_FLOAT_EQ(hsv.v, c.v) << std::hex << c.colour;
  }
}

TEST(Colour, HSVToColourWrapsHue255AndMakesGreys) {
  HSVColour hsv;
  HSVColour_Set(&hsv, 255, 255, 255);
  EXPECT_EQ(HSVColour_ToColour(hsv), 0x0000FFu);
  HSVColour_Set(&hsv, 85, 255, 255);
  EXPECT_EQ(HSVColour_ToColour(hsv), 0x00FF00u);
  HSVColour_Set(&hsv, 40, 0, 127.6f);
  EXPECT_EQ(HSVColour_ToColour(hsv), 0x808080u);
  HSVColour_Set(&hsv, -5, 300, 1000); // clamped on the way in
  EXPECT_EQ(hsv.h, 0.0f);
  EXPECT_EQ(hsv.s, 255.0f);
  EXPECT_EQ(hsv.v, 255.0f);
  // A round trip through HSV keeps a colour.
  for (uint32_t c : {0x123456u, 0xFEDCBAu, 0x00C0FFu}) {
    Colour_ToHSV(&hsv, c);
    EXPECT_EQ(HSVColour_ToColour(hsv), c) << std::hex << c;
  }
}

TEST(Colour, MergeRoundsToEvenAndWrapsOutsideTheRange) {
  EXPECT_EQ(Colour_Merge(0, 0xFFFFFF, 0.5f), 0x808080u);
  EXPECT_EQ(Colour_Merge(0x000001, 0x000002, 0.5f), 0x000002u); // 1.5 rounds to 2
  EXPECT_EQ(Colour_Merge(0x000003, 0x000002, 0.5f), 0x000002u); // 2.5 rounds to 2
  EXPECT_EQ(Colour_Merge(0x0000FF, 0x00FF00, 0.0f), 0x0000FFu);
  EXPECT_EQ(Colour_Merge(0, 0x000080, 2.0f), 0x000000u);   // 256 wraps to 0
  EXPECT_EQ(Colour_Merge(0x000010, 0, 2.0f), 0x0000F0u);   // -16 wraps to 240
  EXPECT_EQ(Colour_Merge(0, 0x0000FF, NAN), 0u);           // no number, no byte
  EXPECT_EQ(Colour_Merge(0, 0x0000FF, 1e30f), 0u);
}

TEST(Colour, MultiplyAndBytes) {
  EXPECT_EQ(Colour_Multiply(0xFFFFFF, 0x123456), 0x123456u);
  EXPECT_EQ(Colour_Multiply(0x808080, 0x808080), 0x404040u);
  RGBBytes rgb;
  RGBBytes_Set(&rgb, 0x1FF, 2, 3);
  EXPECT_EQ(RGBBytes_ToColour(rgb), 0x0302FFu);
}

} // namespace
