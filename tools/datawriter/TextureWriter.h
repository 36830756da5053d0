// The texture chunks of the data-file writer: TXTR page records with their images (PNG
// through libpng, "RAW " pixels, or none for a page kept outside the file) and TPAG
// texture-page entries, TGIN texture groups and EMBI embedded images.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "datawriter/DataWriter.h"

namespace DataWriter {

enum class PageImage { PNG, Raw, External };

// One TXTR page: its pixels (width x height RGBA bytes, red first) and record fields.
struct TexturePageDef {
  int32_t width = 1, height = 1;
  std::vector<uint8_t> rgba;
  PageImage image = PageImage::PNG;
  uint32_t flags = 0;
  int32_t mipCount = 0;
  uint32_t groupId = 0;
};

// A PNG file of width x height RGBA bytes (8 bits per channel, colour type RGBA).
std::vector<uint8_t> EncodePNG(int32_t width, int32_t height, const std::vector<uint8_t>& rgba);
// A "RAW " image: magic, u32 width, u32 height, u32 format word 0 (RGBA8), the pixels.
std::vector<uint8_t> EncodeRaw(int32_t width, int32_t height, const std::vector<uint8_t>& rgba);

// TXTR: u32 n, n u32 offsets of 28-byte records {flags, mip count, data size, width,
// height, group id, data offset (0 for an external page)}; records and images follow
// inside the chunk.
Chunk& BuildTXTR(FormWriter& file, const std::vector<TexturePageDef>& pages);

// One TPAG entry (22 bytes of i16); page is the index of a TXTR record.
struct TexturePageEntryDef {
  int16_t x = 0, y = 0, width = 1, height = 1;
  int16_t targetX = 0, targetY = 0, targetWidth = 1, targetHeight = 1;
  int16_t boundingWidth = 1, boundingHeight = 1;
  int16_t page = 0;
};

// One TGIN group: strings, kind (0 default, 1 dynamic) and its lists (TXTR page
// numbers for textures).
struct TextureGroupDef {
  std::string name, directory, extension;
  int32_t kind = 0;
  std::vector<int32_t> textures, sprites, fonts, tilesets;
};
// TGIN: i32 version 1, u32 n, n u32 offsets of 32-byte records {name, directory,
// extension, kind, offsets of the texture, sprite, font and tileset lists (i32 count
// then the indices)}.
Chunk& BuildTGIN(FormWriter& file, const std::vector<TextureGroupDef>& groups);

// One EMBI image: its name and where its TPAG entry lies (a label in the TPAG chunk).
struct EmbeddedImageDef {
  std::string name;
  Label entry;
};
// EMBI: i32 version 1, u32 n, n pairs {name, entry offset}.
Chunk& BuildEMBI(FormWriter& file, const std::vector<EmbeddedImageDef>& images);

// TPAG: u32 n, n u32 offsets of the entries, which follow back to back.
Chunk& BuildTPAG(FormWriter& file, const std::vector<TexturePageEntryDef>& entries);
// Where BuildTPAG put entry i of count inside the chunk's content.
inline uint32_t TPAGEntryOffset(uint32_t count, uint32_t i) { return 4 + 4 * count + 22 * i; }

} // namespace DataWriter
