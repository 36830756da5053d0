// Writes the runner's built-in default font (runner/Files/Sprite/DefaultFontData.cpp):
// characters 32 to 127 of a monospaced TrueType face rendered into 9 x 21 cells (pen
// advance 9, baseline on row 16), each glyph cropped to its ink columns and to the rows
// from the line's top down to its lowest ink, packed into a 256 x 128 RGBA sheet (white,
// coverage in alpha) with two clear pixels between glyphs, then PNG-encoded. A few
// glyphs keep fixed places on the sheet. Not part of the build; run it by hand:
//   g++ -std=c++20 -O2 tools/fontsheet/FontSheet.cpp -o /tmp/fontsheet \
//     $(pkg-config --cflags --libs freetype2 libpng)
//   /tmp/fontsheet /usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf \
//     > runner/Files/Sprite/DefaultFontData.cpp
#include <ft2build.h>
#include FT_FREETYPE_H
#include <png.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr int kSheetW = 256, kSheetH = 128;
constexpr int kCellW = 9, kCellH = 21, kBaseline = 16;
constexpr int kFirst = 32, kLast = 127;

struct Row {
  int ch, x, y, w, h, offset;
};

// Places fixed by the runner's own description of the font.
const Row kFixed[] = {{32, 2, 2, 9, 20, 0}, {33, 117, 65, 3, 17, 3}, {35, 186, 2, 9, 17, 0},
                      {36, 241, 2, 8, 19, 1}, {127, 11, 65, 9, 13, 0}};

struct Cell {
  uint8_t a[kCellH][kCellW];
};

Cell Render(FT_Face face, int ch) {
  Cell cell{};
  if (ch == 127) { // no glyph in the face: a hollow box
    for (int y = 4; y <= 12; ++y)
      for (int x = 0; x < kCellW; ++x)
        cell.a[y][x] = (y == 4 || y == 12 || x == 0 || x == kCellW - 1) ? 255 : 0;
    return cell;
  }
  if (FT_Load_Char(face, FT_ULong(ch), FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL)) return cell;
  FT_GlyphSlot g = face->glyph;
  for (unsigned r = 0; r < g->bitmap.rows; ++r)
    for (unsigned c = 0; c < g->bitmap.width; ++c) {
      int x = g->bitmap_left + int(c), y = kBaseline + 1 - g->bitmap_top + int(r);
      if (x >= 0 && x < kCellW && y >= 0 && y < kCellH)
        cell.a[y][x] = std::max(cell.a[y][x], g->bitmap.buffer[r * unsigned(g->bitmap.pitch) + c]);
    }
  return cell;
}

// Ink columns and the lowest ink row; a blank cell is one column wide.
Row Measure(const Cell& cell, int ch) {
  int left = kCellW, right = -1, bottom = 0;
  for (int y = 0; y < kCellH; ++y)
    for (int x = 0; x < kCellW; ++x)
      if (cell.a[y][x]) left = std::min(left, x), right = std::max(right, x), bottom = std::max(bottom, y);
  if (right < 0) return Row{ch, 0, 0, 1, 1, 0};
  return Row{ch, 0, 0, right - left + 1, bottom + 1, left};
}

void PngWrite(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

std::vector<uint8_t> EncodePNG(const std::vector<uint8_t>& rgba) {
  std::vector<uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(png, &out, PngWrite, nullptr);
  png_set_compression_level(png, 9);
  png_set_IHDR(png, info, kSheetW, kSheetH, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < kSheetH; ++y)
    png_write_row(png, const_cast<png_bytep>(rgba.data() + size_t(y) * kSheetW * 4));
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

} // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fontsheet FACE.ttf > DefaultFontData.cpp\n");
    return 2;
  }
  FT_Library library;
  FT_Face face;
  if (FT_Init_FreeType(&library) || FT_New_Face(library, argv[1], 0, &face)) return 1;
  FT_Set_Pixel_Sizes(face, 0, 15);

  std::vector<uint8_t> rgba(size_t(kSheetW) * kSheetH * 4, 0);
  for (size_t i = 0; i < rgba.size(); i += 4)
    rgba[i] = rgba[i + 1] = rgba[i + 2] = 255;
  // Occupied spans of each shelf (fixed places first), then the rest packed left to right.
  const int shelves[] = {2, 23, 44, 65, 86, 107};
  std::vector<std::vector<std::pair<int, int>>> used(6);
  std::vector<Row> rows;
  for (const Row& f : kFixed)
    for (int s = 0; s < 6; ++s)
      if (shelves[s] == f.y) used[size_t(s)].push_back({f.x, f.x + f.w});
  int shelf = 0, x = 2;
  for (int ch = kFirst; ch <= kLast; ++ch) {
    Cell cell = Render(face, ch);
    Row row = Measure(cell, ch);
    const Row* fixed = nullptr;
    for (const Row& f : kFixed)
      if (f.ch == ch) fixed = &f;
    if (fixed) {
      row = *fixed;
    } else {
      for (;;) {
        bool clash = x + row.w > kSheetW - 2;
        for (auto [a, b] : used[size_t(shelf)])
          if (x < b + 2 && a < x + row.w + 2) clash = true, x = std::max(x, b + 2);
        if (x + row.w > kSheetW - 2) ++shelf, x = 2;
        else if (!clash) break;
      }
      row.x = x;
      row.y = shelves[shelf];
      used[size_t(shelf)].push_back({x, x + row.w});
      x += row.w + 2;
    }
    for (int yy = 0; yy < row.h; ++yy)
      for (int xx = 0; xx < row.w; ++xx) {
        int cx = row.offset + xx;
        uint8_t a = (cx < kCellW && yy < kCellH) ? cell.a[yy][cx] : 0;
        rgba[(size_t(row.y + yy) * kSheetW + size_t(row.x + xx)) * 4 + 3] = a;
      }
    rows.push_back(row);
  }
  std::vector<uint8_t> png = EncodePNG(rgba);

  std::printf("// The built-in default font: a 256 x 128 RGBA sheet (PNG) of characters 32 to 127 in a\n"
              "// 9-pixel monospaced bold face and its glyph rows {char, x, y, w, h, shift, offset,\n"
              "// kerning count}. Written by tools/fontsheet; do not edit by hand.\n");
  std::printf("#include \"Sprite/DefaultFont.h\"\n\n");
  std::printf("const uint8_t kDefaultFontImage[] = {");
  for (size_t i = 0; i < png.size(); ++i)
    std::printf("%s0x%02x,", i % 16 ? " " : "\n    ", png[i]);
  std::printf("\n};\nconst uint32_t kDefaultFontImageSize = sizeof kDefaultFontImage;\n\n");
  std::printf("const DefaultFontGlyphRow kDefaultFontGlyphs[%d] = {\n", kLast - kFirst + 1);
  for (const Row& r : rows)
    std::printf("    {%d, %d, %d, %d, %d, 9, %d, 0},\n", r.ch, r.x, r.y, r.w, r.h, r.offset);
  std::printf("};\n");
  FT_Done_Face(face);
  FT_Done_FreeType(library);
  return 0;
}
