// The built-in image table, drawn by the program itself on first use: white shapes
// whose alpha is the drawing (particle shapes 1 to 14: pixel, disk, square, line, star,
// circle, ring, sphere, flare, spark, explosion, cloud, smoke, snow), a grid sheet for
// the debug overlay, and a soft disk stored as an uncompressed PNG padded with a private
// chunk to its fixed size. The table's layout and sizes are fixed; its pictures are ours.
#include "Graphics/BuiltinImages.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Base/CRC32.h"
#include "Graphics/GLTexture.h"

namespace {

constexpr uint32_t kFirstImage = 256;
constexpr uint32_t kShapeSide = 64, kSheetWidth = 256, kSheetHeight = 128, kPngSize = 3018, kPngSide = 24;

const uint8_t* g_table = nullptr;
uint32_t g_imagesEnd = 0; // the sum of the images' sizes

void PutU32(std::vector<uint8_t>& out, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i)
    out[at + size_t(i)] = uint8_t(value >> (8 * i));
}
void AppendBE(std::vector<uint8_t>& out, uint32_t value) {
  for (int i = 3; i >= 0; --i)
    out.push_back(uint8_t(value >> (8 * i)));
}
uint32_t ReadLE(const uint8_t* at) {
  return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

// Where pixel i's centre lies across a side of the given length, from -1 to 1.
double Across(uint32_t i, uint32_t side) { return (i + 0.5) / side * 2 - 1; }

// Alpha of shape s at (x, y), both -1..1 across the image.
double ShapeAlpha(int32_t s, double x, double y) {
  double r = std::sqrt(x * x + y * y), angle = std::atan2(y, x);
  auto clamp = [](double v) { return std::clamp(v, 0.0, 1.0); };
  switch (s) {
  case 1:
    return r < 0.08 ? 1 : 0; // pixel
  case 2:
    return r < 0.95 ? 1 : 0; // disk
  case 3:
    return std::fabs(x) < 0.9 && std::fabs(y) < 0.9 ? 1 : 0; // square
  case 4:
    return std::fabs(y) < 0.1 ? clamp(1 - std::fabs(x)) * 2 : 0; // line
  case 5:
    return r < 0.35 + 0.55 * std::pow(std::fabs(std::cos(2.5 * angle)), 3) ? 1 : 0; // star
  case 6:
    return std::fabs(r - 0.85) < 0.08 ? 1 : 0; // circle
  case 7:
    return clamp(1 - std::fabs(r - 0.6) * 3); // ring
  case 8:
    return clamp(1 - r * r); // sphere
  case 9:
    return clamp(1 - r) * clamp(1 - r); // flare
  case 10:
    return clamp(1 - std::min(std::fabs(x), std::fabs(y)) * 12) * clamp(1 - r); // spark
  case 11:
    return clamp(0.8 - r + 0.2 * std::sin(7 * angle)); // explosion
  case 12:
    return clamp(1 - r) * (0.6 + 0.4 * std::sin(5 * x) * std::cos(4 * y)); // cloud
  case 13:
    return clamp(0.9 - r) * (0.5 + 0.5 * std::cos(6 * x + 3 * y)); // smoke
  case 14:
    return clamp(1 - std::fabs(std::sin(3 * angle)) * r * 3) * (r < 0.9); // snow
  default:
    return std::fabs(x) < 1 ? 1 : 0; // image 0: opaque
  }
}

// A "RAW " image (format word 0: 32-bit pixels) at out[at].
template <typename Alpha>
void DrawRaw(std::vector<uint8_t>& out, size_t at, uint32_t w, uint32_t h, Alpha alpha) {
  std::memcpy(&out[at], "RAW ", 4);
  PutU32(out, at + 4, w);
  PutU32(out, at + 8, h);
  PutU32(out, at + 12, 0);
  uint8_t* pixel = &out[at + 16];
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x, pixel += 4) {
      pixel[0] = pixel[1] = pixel[2] = 0xFF;
      pixel[3] = uint8_t(std::lround(255 * alpha(x, y)));
    }
}

void AppendChunk(std::vector<uint8_t>& png, const char* type, const std::vector<uint8_t>& data) {
  AppendBE(png, uint32_t(data.size()));
  size_t start = png.size();
  png.insert(png.end(), type, type + 4);
  png.insert(png.end(), data.begin(), data.end());
  AppendBE(png, ~CRC32(&png[start], int64_t(png.size() - start)));
}

// A soft white disk as a PNG of exactly kPngSize bytes: one stored deflate block,
// then a private ancillary chunk ("hmPd", skipped by readers) for the rest.
std::vector<uint8_t> DrawPng() {
  std::vector<uint8_t> raw;
  for (uint32_t y = 0; y < kPngSide; ++y) {
    raw.push_back(0); // no filter
    for (uint32_t x = 0; x < kPngSide; ++x) {
      double alpha = ShapeAlpha(9, Across(x, kPngSide), Across(y, kPngSide));
      raw.insert(raw.end(), {0xFF, 0xFF, 0xFF, uint8_t(std::lround(255 * alpha))});
    }
  }
  std::vector<uint8_t> zlib = {0x78,
                               0x01,
                               0x01,
                               uint8_t(raw.size()),
                               uint8_t(raw.size() >> 8),
                               uint8_t(~raw.size()),
                               uint8_t(~raw.size() >> 8)};
  zlib.insert(zlib.end(), raw.begin(), raw.end());
  uint32_t a = 1, b = 0;
  for (uint8_t byte : raw)
    a = (a + byte) % 65521, b = (b + a) % 65521;
  AppendBE(zlib, b << 16 | a);
  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> header;
  AppendBE(header, kPngSide);
  AppendBE(header, kPngSide);
  header.insert(header.end(), {8, 6, 0, 0, 0}); // 8-bit RGBA
  AppendChunk(png, "IHDR", header);
  AppendChunk(png, "IDAT", zlib);
  AppendChunk(png, "hmPd", std::vector<uint8_t>(kPngSize - png.size() - 24, 0));
  AppendChunk(png, "IEND", {});
  return png;
}

std::vector<uint8_t> BuildTable() {
  uint32_t sizes[kBuiltinImageCount];
  for (int32_t i = 0; i < 15; ++i)
    sizes[i] = 16 + kShapeSide * kShapeSide * 4;
  sizes[15] = 16 + kSheetWidth * kSheetHeight * 4;
  sizes[16] = kPngSize;
  std::vector<uint8_t> table(kFirstImage + kBuiltinImageBytes, 0);
  PutU32(table, 0, kBuiltinImageCount);
  uint32_t at = kFirstImage;
  for (int32_t i = 0; i < kBuiltinImageCount; ++i) {
    PutU32(table, 4 + 8 * size_t(i), sizes[i]);
    PutU32(table, 8 + 8 * size_t(i), at);
    if (i < 15) {
      DrawRaw(table, at, kShapeSide, kShapeSide, [i](uint32_t x, uint32_t y) {
        return ShapeAlpha(i, Across(x, kShapeSide), Across(y, kShapeSide));
      });
    } else if (i == 15) {
      // The overlay's sheet: 8 x 8 cells outlined, so its regions are easy to see.
      DrawRaw(table, at, kSheetWidth, kSheetHeight,
              [](uint32_t x, uint32_t y) { return x % 8 == 0 || y % 8 == 0 ? 1.0 : 0.0; });
    } else {
      std::vector<uint8_t> png = DrawPng();
      std::memcpy(&table[at], png.data(), png.size());
    }
    at += sizes[i];
  }
  return table;
}

} // namespace

const uint8_t* BuiltinImages_Table() {
  static const std::vector<uint8_t> table = BuildTable();
  return table.data();
}

void BuiltinImages_Register(const uint8_t* table) {
  g_table = table;
  g_imagesEnd = 0;
  if (!table) return;
  int32_t count = int32_t(ReadLE(table));
  uint32_t sum = 0;
  for (int32_t i = 0; i < count; ++i)
    sum += ReadLE(table + 4 + 8 * i);
  g_imagesEnd = sum;
}

GRTexture* BuiltinImages_CreateTexture(int32_t n) {
  GRTextureInfo info{};
  if (!g_table || n < 0 || n >= int32_t(ReadLE(g_table)))
    return Texture_DecodeImage(nullptr, 0, &info, 0, true);
  return Texture_DecodeImage(g_table + ReadLE(g_table + 8 + 8 * n), ReadLE(g_table + 4 + 8 * n), &info, 0,
                             true);
}

bool BuiltinImages_Contains(const void* address) {
  auto* byte = static_cast<const uint8_t*>(address);
  // Measured from the table's start: every image's first byte lies below the sum, and
  // only first bytes are asked about (a texture's source image).
  return g_table && byte >= g_table && byte < g_table + g_imagesEnd;
}
