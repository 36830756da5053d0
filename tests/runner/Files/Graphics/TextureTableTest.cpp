// The texture table without a display: slot reuse and unloading by kind of slot, the
// creation calls' sizes, and script texture values (indices, the entries the runner
// knows, and numbers that name nothing and must never be read through).
#include "Graphics/TextureTable.h"

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Runtime.h"

namespace {

class TextureTableTest : public ::testing::Test {
protected:
  void SetUp() override { Runtime_Reset(); }
  void TearDown() override { Runtime_Reset(); }
};

int32_t MakeRaw(int32_t width, int32_t height) {
  std::vector<uint8_t> pixels(size_t(width * height * 4), 0x7F);
  return Texture_CreateFromPixels(width, height, pixels.data(), uint32_t(pixels.size()), kTexFormatRGBA8, 0);
}

TEST_F(TextureTableTest, FreedRunTimeSlotsAreReusedLowestFirstAndGameDataSlotsStay) {
  int32_t a = MakeRaw(2, 2), b = MakeRaw(2, 2), page = Texture_CreateFromData(nullptr, 0, false);
  Texture_GetIfValid(page)->fileNumber = 0; // as the TXTR loader marks its pages
  int32_t c = MakeRaw(2, 2);
  EXPECT_EQ((std::vector<int32_t>{a, b, page, c}), (std::vector<int32_t>{0, 1, 2, 3}));
  Texture_Unload(c);
  Texture_Unload(a);
  Texture_Unload(page);
  EXPECT_EQ(Texture_GetIfValid(a), nullptr);
  ASSERT_NE(Texture_GetIfValid(page), nullptr); // unloaded but keeps its index
  EXPECT_EQ(Texture_GetIfValid(page)->texture, nullptr);
  EXPECT_EQ(MakeRaw(1, 1), a);
  EXPECT_EQ(MakeRaw(1, 1), c);
  EXPECT_EQ(Texture_Count(), 4);
  Texture_Unload(-1); // out of range: nothing
  Texture_Unload(99);
}

TEST_F(TextureTableTest, CreationSizesTheSlot) {
  int32_t raw = MakeRaw(3, 5);
  CTexture* slot = Texture_GetIfValid(raw);
  ASSERT_NE(slot, nullptr);
  EXPECT_TRUE(slot->HasOwnTexture());
  EXPECT_EQ(slot->width, 3);
  EXPECT_EQ(slot->gpuHeight, 5);
  EXPECT_FLOAT_EQ(slot->invGPUWidth, 1.0f / 3);
  EXPECT_EQ(slot->fileNumber, -1);
  EXPECT_EQ(slot->groupIndex, -1);

  int32_t external = Texture_CreateFromData(nullptr, 0, false);
  slot = Texture_GetIfValid(external);
  EXPECT_EQ(slot->texture, nullptr);
  EXPECT_EQ(slot->width, 1);
  EXPECT_FLOAT_EQ(slot->invGPUHeight, 1.0f);
  // Not drawable: no GPU texture and no load manager to make one.
  EXPECT_EQ(Texture_Get(external, false, false, false, true), nullptr);
  EXPECT_EQ(Texture_GetGPUTexture(external), nullptr);
  EXPECT_EQ(Texture_Get(external, true, false, false, true), slot);

  // Bytes that are neither raw pixels of that size nor an image make nothing.
  uint8_t junk[7] = {1, 2, 3, 4, 5, 6, 7};
  int32_t before = Texture_Count();
  EXPECT_EQ(Texture_CreateFromPixels(2, 2, junk, sizeof junk, kTexFormatRGBA8, 0), -1);
  EXPECT_EQ(Texture_CreateFromImage(junk, sizeof junk), -1);
  EXPECT_EQ(Texture_Count(), before);

  int32_t target = Texture_CreateBlank(16, 8, true, false, kTexFormatRGBA8);
  EXPECT_EQ(Texture_GetIfValid(target)->gpuWidth, 16);
}

TEST_F(TextureTableTest, Alpha8SheetsAreWhiteWithTheirAlpha) {
  const uint8_t alpha[6] = {0, 10, 20, 30, 40, 255};
  int32_t index = Texture_CreateFromAlpha8(3, 2, alpha);
  ASSERT_GE(index, 0);
  GRTexture* texture = Texture_GetGPUTexture(index);
  ASSERT_NE(texture, nullptr);
  ASSERT_NE(texture->pixels, nullptr);
  for (int i = 0; i < 6; ++i) {
    const uint8_t* p = texture->pixels + 4 * i;
    EXPECT_EQ((std::vector<int>{p[0], p[1], p[2], p[3]}), (std::vector<int>{255, 255, 255, alpha[i]})) << i;
  }
  EXPECT_EQ(Texture_CreateFromAlpha8(0, 2, alpha), -1);
}

TEST_F(TextureTableTest, ScriptValuesNameSlotsOrKnownEntriesOnly) {
  int32_t wide = MakeRaw(4, 4);
  int32_t gone = MakeRaw(4, 4);
  MakeRaw(4, 4);
  Texture_Unload(gone);
  CTexture* slot = Texture_GetIfValid(wide);
  slot->width = 30; // a padded texture: the image covers 30 x 12 of 64 x 16
  slot->height = 12;
  slot->invGPUWidth = 1.0f / 64;
  slot->invGPUHeight = 1.0f / 16;

  TexturePageEntry entries[2] = {};
  entries[0].texture = int16_t(wide);
  entries[1].texture = int16_t(wide);
  TexturePageEntry_Register(&entries[0]);
  auto address = [](const void* p) { return int64_t(uintptr_t(p)); };

  const struct {
    const char* what;
    int64_t value;
    int32_t index;
    float width;
  } kCases[] = {
      {"none", -1, -1, 1.0f},
      {"a slot", wide, wide, 30.0f / 64},
      {"a free slot", gone, -1, 1.0f},
      {"a known entry", address(&entries[0]), wide, 30.0f / 64},
      {"an entry never made known", address(&entries[1]), -1, 1.0f},
      {"inside a known entry", address(&entries[0]) + 2, -1, 1.0f},
      {"a number past the slots", 1000, -1, 1.0f},
      {"a negative number", -5, -1, 1.0f},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(Texture_FromValue(c.value), c.index) << c.what;
    EXPECT_FLOAT_EQ(Texture_GetUsedWidth(c.value), c.width) << c.what;
  }
  EXPECT_FLOAT_EQ(Texture_GetUsedHeight(wide), 12.0f / 16);
  TexturePageEntry_Unregister(&entries[0]);
  EXPECT_EQ(Texture_FromValue(address(&entries[0])), -1);
}

} // namespace
