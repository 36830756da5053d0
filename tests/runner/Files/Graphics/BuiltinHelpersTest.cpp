// Script-result helpers: pushes share strings and leave non-arrays alone, lengths,
// one-call arrays, surface pixels as values, and numbers appended to text.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "Code/Array.h"
#include "Code/ValueText.h"
#include "Graphics/BuiltinHelpers.h"
#include "Graphics/GLTexture.h"
#include "Object/GC.h"
#include "Runtime/Runtime.h"

namespace {

class BuiltinHelpers : public ::testing::Test {
protected:
  void SetUp() override {
    Runtime_Reset();
    GC_InitGlobalObject();
  }
  void TearDown() override { Runtime_Reset(); }
};

TEST_F(BuiltinHelpers, PushAppendsToArraysOnlyAndSharesStrings) {
  RValue array, text("shared");
  Value_MakeArray(&array);
  RValue one(1.0);
  Array_PushValue(&array, &one);
  Array_PushValue(&array, &text);
  ASSERT_EQ(Array_LengthOf(&array), 2);
  EXPECT_EQ(array.arr->items[0].real, 1.0);
  EXPECT_EQ(array.arr->items[1].str, text.str); // the same text, one more reference
  ValueArray_Push(array.arr, &one);
  EXPECT_EQ(Array_LengthOf(&array), 3);
  Array_PushValue(&text, &one);
  EXPECT_TRUE(text.IsString());
  EXPECT_EQ(Array_LengthOf(&text), -1);
}

TEST_F(BuiltinHelpers, MakeRealsAndMixed) {
  RValue result;
  const double reals[3] = {1.5, -2, 0};
  Array_MakeReals(&result, 3, reals);
  ASSERT_EQ(Array_LengthOf(&result), 3);
  EXPECT_EQ(result.arr->items[1].real, -2.0);
  const MixedItem items[2] = {{7, nullptr}, {0, "seven"}};
  Array_MakeMixed(&result, 2, items);
  ASSERT_EQ(Array_LengthOf(&result), 2);
  EXPECT_EQ(result.arr->items[0].real, 7.0);
  ASSERT_TRUE(result.arr->items[1].IsString());
}

TEST_F(BuiltinHelpers, SurfacePixelsBecomeValues) {
  RValue result;
  uint32_t rgba = 0x80FF4020;
  EXPECT_EQ(Surface_PixelToValue(&result, &rgba, kTexFormatRGBA8), 1);
  EXPECT_EQ(result.real, double(0x80FF4020u));
  uint16_t rgba4 = 0xFFFF;
  EXPECT_EQ(Surface_PixelToValue(&result, &rgba4, kTexFormatRGBA4), 1);
  EXPECT_EQ(result.real, double(0xFFFFFFFFu));
  rgba4 = 0x8F00; // alpha 8, red 15
  Surface_PixelToValue(&result, &rgba4, kTexFormatRGBA4);
  EXPECT_EQ(result.real, double(0x880000FFu));
  float half = 0.5f;
  EXPECT_EQ(Surface_PixelToValue(&result, &half, kTexFormatR32F), 1);
  ASSERT_EQ(Array_LengthOf(&result), 4);
  EXPECT_EQ(result.arr->items[0].real, 0.5);
  EXPECT_EQ(result.arr->items[3].real, 0.0);
  const uint16_t halves[4] = {0x3C00, 0xC000, 0x3800, 0x0001}; // 1, -2, 0.5, the smallest
  EXPECT_EQ(Surface_PixelToValue(&result, halves, kTexFormatRGBA16F), 1);
  EXPECT_EQ(result.arr->items[1].real, -2.0);
  EXPECT_EQ(result.arr->items[3].real, double(std::ldexp(1.0f, -24)));
  uint16_t rg = 0x1234;
  Surface_PixelToValue(&result, &rg, kTexFormatRG8);
  EXPECT_EQ(result.real, double(0x1234));
  EXPECT_EQ(Surface_PixelToValue(&result, nullptr, kTexFormatRGBA8), 0);
  EXPECT_EQ(result.real, 0.0);
  EXPECT_EQ(Surface_PixelToValue(&result, &rgba, kTexFormatBC1), -1);
  EXPECT_EQ(result.real, 0.0);
}

TEST_F(BuiltinHelpers, AppendIntKeepsTheTerminator) {
  TextBuffer buffer;
  StringBuilder_AppendInt(&buffer, 5);
  StringBuilder_AppendInt(&buffer, -12);
  EXPECT_STREQ(TextBuffer_Text(&buffer), "5-12");
  EXPECT_EQ(buffer.length, 4);
  EXPECT_EQ(buffer.data[4], '\0');
}

} // namespace
