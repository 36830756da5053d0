// The BGND chunk of the data-file writer: background records with their texture-page
// entry and, from tile-set version 2, the tile geometry, sprite, frame length and the
// tile frames (tile count x frame count words, written as given).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "datawriter/DataWriter.h"

namespace DataWriter {

struct BackgroundDef {
  std::string name = "bg";
  bool transparent = false, smooth = false, preload = false;
  int32_t frame = -1; // TPAG entry index; -1 for an offset of 0
  uint32_t tileSetVersion = 2;
  int32_t tileWidth = 0, tileHeight = 0, separatorX = 0, separatorY = 0;
  int32_t borderX = 0, borderY = 0, columns = 0;
  uint32_t frameCount = 1, tileCount = 0;
  int32_t spriteIndex = -1;
  int64_t frameLength = 0; // microseconds
  std::vector<uint32_t> tileFrames;
  bool present = true;
};

// BGND: u32 n, n u32 offsets of records (0 for an empty slot); records follow inside
// the chunk. Frames name entries of tpag (tpagCount entries laid out by BuildTPAG).
Chunk& BuildBGND(FormWriter& file, const std::vector<BackgroundDef>& backgrounds, const Chunk* tpag = nullptr,
                 uint32_t tpagCount = 0);

} // namespace DataWriter
