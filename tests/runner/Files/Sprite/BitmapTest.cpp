// Bitmaps: CBitmap32's constructors and operations, background removal with bleeding
// and smoothing, TBitmap's block and header checks, and the one-frame loader.
#include "Sprite/Bitmap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "Platform/MemoryManager.h"

namespace {

uint32_t Px(uint8_t c0, uint8_t c1, uint8_t c2, uint8_t a) {
  uint8_t bytes[4] = {c0, c1, c2, a};
  uint32_t v;
  std::memcpy(&v, bytes, 4);
  return v;
}
uint8_t AlphaOf(uint32_t pixel) { return uint8_t(pixel >> 24); }

// A 32-bit TBitmap of the given pixels.
std::unique_ptr<TBitmap> Source(int32_t w, int32_t h, const std::vector<uint32_t>& pixels,
                                int32_t format = 7) {
  auto bitmap = std::unique_ptr<TBitmap>(TBitmap_New());
  bitmap->SetWidth(w);
  bitmap->SetHeight(h);
  bitmap->SetFormat(format);
  uint8_t* base = bitmap->Lock(0, nullptr, nullptr);
  if (format == 7) std::memcpy(base, pixels.data(), pixels.size() * 4);
  return bitmap;
}

std::vector<uint32_t> PixelsOf(const CBitmap32& b) {
  return std::vector<uint32_t>(b.pixels, b.pixels + b.width * b.height);
}

TEST(Bitmap32, ColourAndCopiesAndCrops) {
  CBitmap32 tiny(0, 0, 0x0000FF); // red in the low byte
  EXPECT_TRUE(tiny.valid);
  EXPECT_EQ(tiny.GetWidth(), 1);
  EXPECT_EQ(tiny.size, 4);
  EXPECT_EQ(tiny.pixels[0], Px(0, 0, 255, 255));

  std::vector<uint32_t> pixels;
  for (uint8_t i = 0; i < 12; ++i)
    pixels.push_back(Px(i, 0, 0, 255));
  CBitmap32 image(Source(4, 3, pixels).get(), false, false, 1);
  CBitmap32 copy(image);
  EXPECT_EQ(PixelsOf(copy), pixels);
  CBitmap32 whole(&image, 0, 0, 4, 3);
  EXPECT_EQ(PixelsOf(whole), pixels);
  CBitmap32 inner(&image, 1, 1, 2, 2);
  EXPECT_EQ(PixelsOf(inner), (std::vector<uint32_t>{pixels[5], pixels[6], pixels[9], pixels[10]}));
  const int32_t outside[][4] = {{0, 0, 5, 3}, {0, 0, 4, 4}, {-1, 0, 2, 2}, {3, 2, 2, 1}, {0, 0, 0, 1}};
  for (const auto& r : outside) {
    CBitmap32 crop(&image, r[0], r[1], r[2], r[3]);
    EXPECT_FALSE(crop.valid) << r[0] << "," << r[1] << " " << r[2] << "x" << r[3];
    EXPECT_EQ(crop.pixels, nullptr);
  }
}

TEST(Bitmap32, ConversionsByFormatAndMethod) {
  // 24-bit rows: the first three bytes of each pixel, made opaque.
  auto rgb = Source(2, 1, {}, 6);
  uint8_t* row = nullptr;
  int32_t rowSize = 0;
  rgb->Lock(0, &row, &rowSize);
  ASSERT_EQ(rowSize, 6);
  const uint8_t bytes[6] = {1, 2, 3, 4, 5, 6};
  std::memcpy(row, bytes, 6);
  CBitmap32 opaque(rgb.get(), false, false);
  EXPECT_EQ(PixelsOf(opaque), (std::vector<uint32_t>{Px(1, 2, 3, 255), Px(4, 5, 6, 255)}));
  CBitmap32 keep24(rgb.get(), false, false, 1);
  EXPECT_FALSE(keep24.valid); // keeping alpha needs 32 bits

  auto rgba = Source(1, 1, {Px(9, 8, 7, 6)});
  EXPECT_EQ(CBitmap32(rgba.get(), false, false, 0).pixels[0], Px(9, 8, 7, 255));
  EXPECT_EQ(CBitmap32(rgba.get(), false, false, 1).pixels[0], Px(9, 8, 7, 6));
  auto sixteen = Source(2, 2, {}, 5);
  EXPECT_FALSE(CBitmap32(sixteen.get(), false, false).valid);
  EXPECT_FALSE(CBitmap32(sixteen.get(), false, false, 1).valid);

  // Back to a TBitmap and through it again: the same bytes.
  std::unique_ptr<TBitmap> back(CBitmap32(rgba.get(), false, false, 1).ToTBitmap());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->GetFormat(), 7);
  EXPECT_EQ(CBitmap32(back.get(), false, false, 1).pixels[0], Px(9, 8, 7, 6));
  CBitmap32 invalid(sixteen.get(), false, false);
  EXPECT_EQ(invalid.ToTBitmap(), nullptr);
}

TEST(Bitmap32, RemovingTheBackgroundBleedsAndSmooths) {
  const uint32_t R = Px(255, 0, 0, 255), G = Px(0, 200, 0, 255), B = Px(0, 0, 200, 255);
  // The bottom-left pixel is red: every red pixel goes transparent and takes the
  // colour of its first opaque neighbour (left, right, above, below).
  const std::vector<uint32_t> image = {G, R, B, //
                                       R, R, R, //
                                       R, B, R};
  auto source = Source(3, 3, image);
  CBitmap32 removed(source.get(), true, false, 1);
  const uint32_t g = G & 0xFFFFFF, b = B & 0xFFFFFF;           // their colours with alpha 0
  EXPECT_EQ(PixelsOf(removed), (std::vector<uint32_t>{G, g, B, //
                                                      g, b, b, //
                                                      b, B, b}));
  // Smoothing alone changes nothing.
  EXPECT_EQ(PixelsOf(CBitmap32(source.get(), false, true, 1)), image);
  // With removal: each opaque pixel loses 32 of alpha once per transparent pixel of
  // its 3 x 3 neighbourhood that the scan reaches; G has 3 such neighbours, B 5.
  CBitmap32 smooth(source.get(), true, true, 1);
  EXPECT_EQ(AlphaOf(smooth.pixels[0]), 255 - 3 * 32);
  EXPECT_EQ(AlphaOf(smooth.pixels[2]), 255 - 3 * 32);
  EXPECT_EQ(AlphaOf(smooth.pixels[7]), 255 - 5 * 32);
  EXPECT_EQ(AlphaOf(smooth.pixels[4]), 0);
  // Alpha that reaches exactly 0 counts as transparent when the scan gets there.
  auto edge = Source(4, 1, {Px(9, 9, 9, 255), Px(5, 5, 5, 32), Px(6, 6, 6, 64), Px(6, 6, 6, 255)});
  CBitmap32 chained(edge.get(), true, true, 1);
  EXPECT_EQ(AlphaOf(chained.pixels[1]), 0);
  EXPECT_EQ(AlphaOf(chained.pixels[2]), 32);
  EXPECT_EQ(AlphaOf(chained.pixels[3]), 255);
}

TEST(Bitmap32, BoundsAlphaAndResize) {
  std::vector<uint32_t> clear(6 * 8, Px(1, 2, 3, 0));
  CBitmap32 none(Source(6, 8, clear).get(), false, false, 1);
  BitmapBounds b = none.GetOpaqueBounds();
  EXPECT_EQ(b.left + b.top + b.right + b.bottom, 0.0f);
  clear[5 * 6 + 3] = Px(0, 0, 0, 1);
  CBitmap32 one(Source(6, 8, clear).get(), false, false, 1);
  b = one.GetOpaqueBounds();
  EXPECT_EQ(b.left, 3.0f);
  EXPECT_EQ(b.top, 5.0f);
  EXPECT_EQ(b.right, 3.0f);
  EXPECT_EQ(b.bottom, 5.0f);

  // Alpha from the other's mean colour where they overlap (2 x 1 of 3 x 1 and 2 x 2).
  CBitmap32 target(Source(3, 1, {Px(0, 0, 0, 200), Px(0, 0, 0, 10), Px(0, 0, 0, 99)}).get(), false, false, 1);
  CBitmap32 mask(Source(2, 2, {Px(30, 60, 91, 0), Px(90, 90, 90, 0), 0, 0}).get(), false, false, 1);
  target.SetAlphaFrom(&mask);
  EXPECT_EQ(AlphaOf(target.pixels[0]), 60);
  EXPECT_EQ(AlphaOf(target.pixels[1]), 10);
  EXPECT_EQ(AlphaOf(target.pixels[2]), 99);
  target.SetAlphaFrom(nullptr);

  std::vector<uint32_t> grid;
  for (uint8_t i = 0; i < 16; ++i)
    grid.push_back(Px(i, 0, 0, 255));
  CBitmap32 big(Source(4, 4, grid).get(), false, false, 1);
  big.Resize(2, 2);
  EXPECT_EQ(PixelsOf(big), (std::vector<uint32_t>{grid[0], grid[2], grid[8], grid[10]}));
  EXPECT_EQ(big.size, 16);
  big.Resize(0, 5); // not a size: nothing happens
  EXPECT_EQ(big.width, 2);
}

// A block whose header claims more than the block holds is refused whole.
TEST(TBitmap, HeadersAreCheckedAgainstTheirBlocks) {
  auto* t = TBitmap_New();
  EXPECT_EQ(t->GetFormat(), 7);
  EXPECT_EQ(t->ChangeCount(), -1);
  t->SetWidth(2);
  t->SetHeight(2);
  EXPECT_EQ(t->ChangeCount(), 1);
  EXPECT_EQ(t->RowSize(), 8);
  uint8_t* row = nullptr;
  t->Lock(1, &row, nullptr);
  EXPECT_EQ(row, t->Lock(0, nullptr, nullptr) + 8);
  // Sizes raised after the block was made do not reach past it.
  t->SetHeight(50);
  t->Lock(49, &row, nullptr);
  EXPECT_EQ(row, nullptr);

  struct Case {
    const char* what;
    uint32_t offset;
    int32_t w, h;
    int32_t size;
    bool fits;
  };
  const Case cases[] = {
      {"exact", 52, 2, 2, 52 + 16, true},
      {"one byte short", 52, 2, 2, 52 + 15, false},
      {"offset past block", 900, 1, 1, 100, false},
      {"offset in header", 4, 1, 1, 100, false},
      {"negative height", 52, 1, -1, 100, false},
      {"huge sizes", 52, 0x10000, 0x10000, 100, false},
      {"shorter than a header", 52, 0, 0, 40, false},
  };
  for (const Case& c : cases) {
    auto* block = static_cast<uint8_t*>(MemoryManager::Alloc(uint64_t(c.size), __FILE__, __LINE__, true));
    std::memcpy(block + 8, &c.offset, 4);
    std::memcpy(block + 16, &c.w, 4);
    std::memcpy(block + 20, &c.h, 4);
    EXPECT_EQ(t->Attach(block, c.size), c.fits) << c.what;
    EXPECT_EQ(t->Block() != nullptr, c.fits) << c.what;
    if (c.fits) {
      EXPECT_EQ(t->GetWidth(), c.w);
      EXPECT_EQ(t->RowSize(), c.w * 4);
    }
  }
  delete t;
}

TEST(TBitmap, CopiesAndTheOneFrameLoader) {
  const std::vector<uint32_t> pixels = {Px(1, 2, 3, 4), Px(5, 6, 7, 8)};
  std::unique_ptr<BitmapLoader> loader(
      BitmapLoader_New(reinterpret_cast<const uint8_t*>(pixels.data()), 2, 1));
  ASSERT_NE(loader, nullptr);
  EXPECT_EQ(loader->GetFrameCount(), 1);
  EXPECT_FALSE(loader->Query());
  EXPECT_EQ(loader->GetFrame(1), nullptr);
  EXPECT_EQ(loader->GetFrame(-1), nullptr);
  std::unique_ptr<TBitmap> frame(loader->GetFrame(0));
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->GetWidth(), 2);
  EXPECT_EQ(frame->BlockSize(), 52 + 8);
  EXPECT_EQ(PixelsOf(CBitmap32(frame.get(), false, false, 1)), pixels);
  EXPECT_EQ(BitmapLoader_New(reinterpret_cast<const uint8_t*>(pixels.data()), 0, 1), nullptr);

  // CopyFrom takes the block and reads the format from its bits per pixel.
  auto rgb = Source(3, 2, {}, 6);
  TBitmap copy;
  copy.CopyFrom(rgb.get());
  EXPECT_EQ(copy.GetFormat(), 6);
  EXPECT_EQ(copy.GetWidth(), 3);
  EXPECT_EQ(copy.RowSize(), 9);
  EXPECT_NE(copy.Block(), rgb->Block());
  int32_t count = copy.ChangeCount();
  copy.FreePixels();
  EXPECT_EQ(copy.Block(), nullptr);
  EXPECT_EQ(copy.ChangeCount(), count + 1);
}

} // namespace
