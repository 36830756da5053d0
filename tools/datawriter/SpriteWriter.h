// The SPRT chunk of the data-file writer: sprite records in the first layout (bitmap
// only, with or without the zero-then-count form) or the versioned layout (versions 0
// to 3 and later: kind, playback speed, sequence and nine-slice blocks), with frames
// naming TPAG entries, masks, vector entry lists and skeletal payload heads.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "datawriter/DataWriter.h"

namespace DataWriter {

enum class SpriteLayout { First, FirstZeroThenCount, Versioned };

struct NineSliceDef {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  bool enabled = true;
  int32_t tileModes[5] = {};
};

struct SpriteDef {
  std::string name = "spr";
  int32_t width = 1, height = 1;
  int32_t bboxLeft = 0, bboxRight = 0, bboxBottom = 0, bboxTop = 0;
  bool transparent = true, smooth = false, preload = true;
  int32_t bboxMode = 0, collisionKind = 1;
  int32_t originX = 0, originY = 0;
  SpriteLayout layout = SpriteLayout::Versioned;
  int32_t version = 3;
  int32_t kind = 0; // 0 bitmap, 1 SWF, 2 skeletal, 3 SVG, others: no payload
  float playbackSpeed = 30.0f;
  int32_t playbackSpeedType = 0;
  // Frames (bitmap) or texture-page entries (vector, skeletal): TPAG entry indices, -1
  // for an offset of 0.
  std::vector<int32_t> frames;
  // Bitmap masks, each written back to back after the mask count.
  std::vector<std::vector<uint8_t>> masks;
  // SWF, SVG and skeletal format version (entries are written from 8, 1 and always).
  int32_t formatVersion = 0;
  // The sequence record's bytes (after the block's unread word); nullopt: no block.
  std::optional<std::vector<uint8_t>> sequence;
  std::optional<NineSliceDef> nineSlice;
  bool present = true;

  static SpriteDef Missing() {
    SpriteDef def;
    def.present = false;
    return def;
  }
};

// SPRT: u32 n, n u32 offsets of sprite records (0 for an empty slot); records, their
// payloads and blocks follow inside the chunk. Frames name entries of tpag (which holds
// tpagCount entries laid out by BuildTPAG); without it every frame offset is 0.
Chunk& BuildSPRT(FormWriter& file, const std::vector<SpriteDef>& sprites, const Chunk* tpag = nullptr,
                 uint32_t tpagCount = 0);

} // namespace DataWriter
