// Game data with sprites, built by the data writer: one 32 x 8 page of four 8 x 8 frames
// in red, green, blue and yellow (TPAG entries 0 to 3, then any extra entries), and an
// SPRT chunk of the given sprites. Load() reads the file as the runner does.
#pragma once

#include <cstdint>
#include <vector>

#include "Runner/GameData.h"
#include "datawriter/DataWriter.h"
#include "datawriter/SpriteWriter.h"
#include "datawriter/TextureWriter.h"

namespace spritedata {

using namespace DataWriter;

// The page's pixels as the writer wants them (red first).
inline TexturePageDef FourColourPage() {
  static const uint8_t kColours[4][4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 0, 255}};
  TexturePageDef page;
  page.width = 32;
  page.height = 8;
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 32; ++x)
      page.rgba.insert(page.rgba.end(), kColours[x / 8], kColours[x / 8] + 4);
  return page;
}

inline TexturePageEntryDef Frame(int16_t k) {
  TexturePageEntryDef e;
  e.x = int16_t(8 * k);
  e.width = e.height = e.targetWidth = e.targetHeight = e.boundingWidth = e.boundingHeight = 8;
  return e;
}

// An 8 x 8 bitmap sprite of the given frames (TPAG entry indices).
inline SpriteDef Sprite(const char* name, std::vector<int32_t> frames, int32_t originX = 0, int32_t originY = 0) {
  SpriteDef s;
  s.name = name;
  s.width = s.height = 8;
  s.bboxRight = s.bboxBottom = 7;
  s.frames = std::move(frames);
  s.originX = originX;
  s.originY = originY;
  return s;
}

struct SpriteFile {
  FormWriter file;
  std::vector<uint8_t> image;
  uint32_t entryCount = 0;

  void Build(const std::vector<SpriteDef>& sprites, const std::vector<TexturePageEntryDef>& extra = {}) {
    BuildGEN8(file, Gen8Def{});
    std::vector<TexturePageEntryDef> entries = {Frame(0), Frame(1), Frame(2), Frame(3)};
    entries.insert(entries.end(), extra.begin(), extra.end());
    entryCount = uint32_t(entries.size());
    Chunk& tpag = BuildTPAG(file, entries);
    BuildTXTR(file, {FourColourPage()});
    BuildSPRT(file, sprites, &tpag, entryCount);
    image = file.Build();
  }
  bool Load() {
    LoadGameDataHeader(image.data(), uint32_t(image.size()));
    return ProcessGameDataChunks(image.data(), uint32_t(image.size()));
  }
  // The address of TPAG entry i in the image.
  const void* Entry(uint32_t i) const {
    return image.data() + file.Find("TPAG")->offset + TPAGEntryOffset(entryCount, i);
  }
  // The file offset of SPRT's content, and of sprite record i.
  uint32_t Sprt() const { return file.Find("SPRT")->offset; }
  uint32_t Record(uint32_t i) const { return Word(Sprt() + 4 + 4 * i); }
  uint32_t Word(uint32_t at) const {
    return uint32_t(image[at]) | uint32_t(image[at + 1]) << 8 | uint32_t(image[at + 2]) << 16 |
           uint32_t(image[at + 3]) << 24;
  }
  void Patch(uint32_t at, uint32_t value) {
    for (int32_t i = 0; i < 4; ++i)
      image[at + uint32_t(i)] = uint8_t(value >> (8 * i));
  }
};

} // namespace spritedata
