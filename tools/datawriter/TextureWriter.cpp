// TXTR and TPAG builders. Images are written after all the records so that a record's
// data offset is a label resolved at layout like any other reference.
#include "datawriter/TextureWriter.h"

#include <png.h>

#include <stdexcept>

namespace DataWriter {

std::vector<uint8_t> EncodePNG(int32_t width, int32_t height, const std::vector<uint8_t>& rgba) {
  if (width <= 0 || height <= 0 || rgba.size() != size_t(width) * size_t(height) * 4)
    throw std::invalid_argument("EncodePNG: pixel count does not match the size");
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = png_uint_32(width);
  image.height = png_uint_32(height);
  image.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr))
    throw std::runtime_error(image.message);
  std::vector<uint8_t> out(size);
  if (!png_image_write_to_memory(&image, out.data(), &size, 0, rgba.data(), 0, nullptr))
    throw std::runtime_error(image.message);
  out.resize(size);
  return out;
}

std::vector<uint8_t> EncodeRaw(int32_t width, int32_t height, const std::vector<uint8_t>& rgba) {
  std::vector<uint8_t> out = {'R', 'A', 'W', ' '};
  for (uint32_t word : {uint32_t(width), uint32_t(height), 0u})
    for (int i = 0; i < 4; ++i)
      out.push_back(uint8_t(word >> (8 * i)));
  out.insert(out.end(), rgba.begin(), rgba.end());
  return out;
}

Chunk& BuildTXTR(FormWriter& file, const std::vector<TexturePageDef>& pages) {
  Chunk& chunk = file.AddChunk("TXTR");
  uint32_t count = uint32_t(pages.size());
  chunk.U32(count);
  uint32_t table = chunk.Size();
  chunk.Zeros(4 * pages.size());
  std::vector<std::vector<uint8_t>> images;
  std::vector<uint32_t> dataFields;
  for (uint32_t i = 0; i < count; ++i) {
    const TexturePageDef& page = pages[i];
    images.push_back(page.image == PageImage::PNG   ? EncodePNG(page.width, page.height, page.rgba)
                     : page.image == PageImage::Raw ? EncodeRaw(page.width, page.height, page.rgba)
                                                    : std::vector<uint8_t>{});
    chunk.PatchRef(table + 4 * i, chunk.Here());
    chunk.U32(page.flags);
    chunk.I32(page.mipCount);
    chunk.U32(uint32_t(images.back().size()));
    chunk.U32(uint32_t(page.width));
    chunk.U32(uint32_t(page.height));
    chunk.U32(page.groupId);
    dataFields.push_back(chunk.Size());
    chunk.NullRef();
  }
  for (uint32_t i = 0; i < count; ++i) {
    if (images[i].empty()) continue;
    chunk.PatchRef(dataFields[i], chunk.Here());
    chunk.Bytes(images[i].data(), images[i].size());
  }
  return chunk;
}

Chunk& BuildTPAG(FormWriter& file, const std::vector<TexturePageEntryDef>& entries) {
  Chunk& chunk = file.AddChunk("TPAG");
  uint32_t count = uint32_t(entries.size());
  chunk.U32(count);
  for (uint32_t i = 0; i < count; ++i)
    chunk.Ref(chunk.At(TPAGEntryOffset(count, i)));
  for (const TexturePageEntryDef& e : entries)
    for (int16_t field : {e.x, e.y, e.width, e.height, e.targetX, e.targetY, e.targetWidth, e.targetHeight,
                          e.boundingWidth, e.boundingHeight, e.page})
      chunk.U16(uint16_t(field));
  return chunk;
}

Chunk& BuildTGIN(FormWriter& file, const std::vector<TextureGroupDef>& groups) {
  Chunk& chunk = file.AddChunk("TGIN");
  uint32_t count = uint32_t(groups.size());
  chunk.I32(1);
  chunk.U32(count);
  uint32_t table = chunk.Size();
  chunk.Zeros(4 * count);
  for (uint32_t i = 0; i < count; ++i) {
    const TextureGroupDef& g = groups[i];
    chunk.PatchRef(table + 4 * i, chunk.Here());
    chunk.String(g.name);
    chunk.String(g.directory);
    chunk.String(g.extension);
    chunk.I32(g.kind);
    // The lists follow the record: 16 bytes of list offsets, then the lists in order.
    uint32_t lists = chunk.Size();
    chunk.Zeros(16);
    const std::vector<int32_t>* each[] = {&g.textures, &g.sprites, &g.fonts, &g.tilesets};
    for (uint32_t l = 0; l < 4; ++l) {
      chunk.PatchRef(lists + 4 * l, chunk.Here());
      chunk.I32(int32_t(each[l]->size()));
      for (int32_t index : *each[l])
        chunk.I32(index);
    }
  }
  return chunk;
}

Chunk& BuildEMBI(FormWriter& file, const std::vector<EmbeddedImageDef>& images) {
  Chunk& chunk = file.AddChunk("EMBI");
  chunk.I32(1);
  chunk.U32(uint32_t(images.size()));
  for (const EmbeddedImageDef& image : images) {
    chunk.String(image.name);
    chunk.Ref(image.entry);
  }
  return chunk;
}

} // namespace DataWriter
