// The layer records of a room entry: the layer list block (u32 count, u32 offsets of
// layer records) with every record's head, effect properties and type data. Tilemap
// cells are written run-length encoded, using both run forms (repeats and literal
// runs); a raw byte stream may stand in for them so that tests can feed a reader
// streams of their own making.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "datawriter/DataWriter.h"

namespace DataWriter {

// Layer types of the record head.
constexpr uint32_t kLayerTypeBackground = 1;
constexpr uint32_t kLayerTypeInstances = 2;
constexpr uint32_t kLayerTypeAssets = 3;
constexpr uint32_t kLayerTypeTilemap = 4;
constexpr uint32_t kLayerTypeEffect = 6;

// One effect property: value type 0 number, 1 colour, 2 text.
struct EffectPropertyDef {
  uint32_t valueType = 0;
  std::string name;
  std::string value;
};

// Type 1 data (40 bytes).
struct LayerBackgroundDef {
  uint32_t visible = 1;
  uint32_t foreground = 0;
  int32_t spriteIndex = -1;
  uint32_t htiled = 0, vtiled = 0, stretch = 0;
  uint32_t colour = 0xFFFFFFFF; // low 24 bits blend, high 8 bits alpha x 255
  float imageIndex = 0.0f;
  float imageSpeed = 1.0f;
  int32_t speedType = 0;
};

// Items of an assets layer, each written in its record's field order.
struct LegacyTileDef { // 48 bytes
  int32_t x = 0, y = 0;
  int32_t spriteIndex = -1;
  int32_t sourceX = 0, sourceY = 0, width = 0, height = 0;
  int32_t depth = 0, id = 0; // written, never read
  float xscale = 1.0f, yscale = 1.0f;
  uint32_t colour = 0xFFFFFFFF;
};
struct SpriteItemDef { // 44 bytes
  std::optional<std::string> name;
  int32_t spriteIndex = -1;
  int32_t x = 0, y = 0;
  float xscale = 1.0f, yscale = 1.0f;
  uint32_t colour = 0xFFFFFFFF;
  float imageSpeed = 1.0f;
  int32_t speedType = 0;
  float imageIndex = 0.0f;
  float angle = 0.0f;
};
struct SequenceItemDef { // 44 bytes
  std::optional<std::string> name;
  int32_t sequenceIndex = -1;
  int32_t x = 0, y = 0;
  float xscale = 1.0f, yscale = 1.0f;
  uint32_t colour = 0xFFFFFFFF;
  float speed = 1.0f;
  int32_t speedType = 0;
  float headPosition = 0.0f;
  float angle = 0.0f;
};
struct ParticleSystemItemDef { // 36 bytes
  std::optional<std::string> name;
  int32_t systemId = -1;
  int32_t asset = -1;
  int32_t x = 0, y = 0;
  float xscale = 1.0f, yscale = 1.0f;
  uint32_t colour = 0xFFFFFFFF;
  float angle = 0.0f;
};
struct TextItemDef { // 80 bytes
  std::optional<std::string> name;
  int32_t x = 0, y = 0;
  int32_t font = -1;
  float xscale = 1.0f, yscale = 1.0f;
  float angle = 0.0f;
  uint32_t colour = 0xFFFFFFFF;
  float xorigin = 0.0f, yorigin = 0.0f;
  std::optional<std::string> text;
  uint32_t alignment = 0; // horizontal in the low byte, vertical in the next
  float charSpacing = 0.0f, lineSpacing = 0.0f, paragraphSpacing = 0.0f;
  float frameWidth = -1.0f, frameHeight = -1.0f;
  uint32_t wrap = 0;
  int32_t wrapMode = 0;
  int32_t origin = 0;
};

// Type 3 data: five list blocks. An empty list is written as offset 0 when
// emptyListsAsZero is set, else as a block with a count of 0.
struct LayerAssetsDef {
  std::vector<LegacyTileDef> legacyTiles;
  std::vector<SpriteItemDef> sprites;
  std::vector<SequenceItemDef> sequences;
  std::vector<ParticleSystemItemDef> particleSystems;
  std::vector<TextItemDef> texts;
  bool emptyListsAsZero = false;
};

// Type 4 data: the cells in row order (width x height of them), run-length encoded
// when written; rawCells, when set, is written in place of the encoding as it stands.
struct LayerTilemapDef {
  int32_t tilesetIndex = 0;
  int32_t width = 0, height = 0;
  std::vector<uint32_t> cells;
  std::optional<std::vector<uint8_t>> rawCells;
};

struct LayerDef {
  std::optional<std::string> name;
  int32_t id = 0;
  uint32_t type = kLayerTypeInstances;
  int32_t depth = 0;
  float xoffset = 0.0f, yoffset = 0.0f;
  float hspeed = 0.0f, vspeed = 0.0f;
  uint32_t visible = 1;
  uint32_t effectEnabled = 1;
  std::optional<std::string> effectType;
  std::vector<EffectPropertyDef> effectProperties; // written with or without a type

  // Type data; only the part of the layer's type is written.
  LayerBackgroundDef background;
  std::vector<int32_t> instances;
  LayerAssetsDef assets;
  LayerTilemapDef tilemap;
};

// Run-length encodes cells: a run of two or more equal values becomes a repeat run
// (header 0x80 | (n - 1), then the value; at most 128 cells), the rest literal runs
// (header n, then n values; at most 127 cells).
std::vector<uint8_t> EncodeTileRuns(const std::vector<uint32_t>& cells);

// Appends the layer list block of a room and its layer records to the chunk and
// returns the block's label (for the room entry's offset 92).
Label AppendLayerList(Chunk& chunk, const std::vector<LayerDef>& layers);

} // namespace DataWriter
