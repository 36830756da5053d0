// Layer list blocks of room entries: records are written after the block, each list of
// offsets patched as its items land; tilemap cells go out run-length encoded.
#include "datawriter/LayerWriter.h"

#include <algorithm>

namespace DataWriter {

namespace {

void OptionalString(Chunk& chunk, const std::optional<std::string>& text) {
  if (text)
    chunk.String(*text);
  else
    chunk.NullRef();
}

// A list block of items: u32 count, count u32 offsets, then the items, each written
// by write (an empty list is offset 0 when asked). Patches the reference at refAt.
template <typename T, typename Write>
void ItemList(Chunk& chunk, uint32_t refAt, const std::vector<T>& items, bool emptyAsZero, Write write) {
  if (items.empty() && emptyAsZero) return; // the reference stays 0
  chunk.PatchRef(refAt, chunk.Here());
  chunk.U32(uint32_t(items.size()));
  uint32_t table = chunk.Size();
  chunk.Zeros(4 * items.size());
  for (size_t i = 0; i < items.size(); ++i) {
    chunk.PatchRef(table + 4 * uint32_t(i), chunk.Here());
    write(items[i]);
  }
}

// Sprite and sequence items share one record: name, asset, x, y, scales, colour,
// speed, speed type, a position (image index or sequence head) and angle.
void PlayedItem(Chunk& chunk, const std::optional<std::string>& name, int32_t asset, int32_t x, int32_t y,
                float xscale, float yscale, uint32_t colour, float speed, int32_t speedType, float position,
                float angle) {
  OptionalString(chunk, name);
  for (int32_t v : {asset, x, y})
    chunk.I32(v);
  chunk.F32(xscale);
  chunk.F32(yscale);
  chunk.U32(colour);
  chunk.F32(speed);
  chunk.I32(speedType);
  chunk.F32(position);
  chunk.F32(angle);
}

void WriteAssets(Chunk& chunk, const LayerAssetsDef& assets) {
  uint32_t refs = chunk.Size();
  chunk.Zeros(20);
  bool zero = assets.emptyListsAsZero;
  ItemList(chunk, refs, assets.legacyTiles, zero, [&](const LegacyTileDef& t) {
    for (int32_t v : {t.x, t.y, t.spriteIndex, t.sourceX, t.sourceY, t.width, t.height, t.depth, t.id})
      chunk.I32(v);
    chunk.F32(t.xscale);
    chunk.F32(t.yscale);
    chunk.U32(t.colour);
  });
  ItemList(chunk, refs + 4, assets.sprites, zero, [&](const SpriteItemDef& s) {
    PlayedItem(chunk, s.name, s.spriteIndex, s.x, s.y, s.xscale, s.yscale, s.colour, s.imageSpeed, s.speedType,
               s.imageIndex, s.angle);
  });
  ItemList(chunk, refs + 8, assets.sequences, zero, [&](const SequenceItemDef& s) {
    PlayedItem(chunk, s.name, s.sequenceIndex, s.x, s.y, s.xscale, s.yscale, s.colour, s.speed, s.speedType,
               s.headPosition, s.angle);
  });
  ItemList(chunk, refs + 12, assets.particleSystems, zero, [&](const ParticleSystemItemDef& p) {
    OptionalString(chunk, p.name);
    chunk.I32(p.systemId);
    chunk.I32(p.asset);
    chunk.I32(p.x);
    chunk.I32(p.y);
    chunk.F32(p.xscale);
    chunk.F32(p.yscale);
    chunk.U32(p.colour);
    chunk.F32(p.angle);
  });
  ItemList(chunk, refs + 16, assets.texts, zero, [&](const TextItemDef& t) {
    OptionalString(chunk, t.name);
    chunk.I32(t.x);
    chunk.I32(t.y);
    chunk.I32(t.font);
    chunk.F32(t.xscale);
    chunk.F32(t.yscale);
    chunk.F32(t.angle);
    chunk.U32(t.colour);
    chunk.F32(t.xorigin);
    chunk.F32(t.yorigin);
    OptionalString(chunk, t.text);
    chunk.U32(t.alignment);
    for (float v : {t.charSpacing, t.lineSpacing, t.paragraphSpacing, t.frameWidth, t.frameHeight})
      chunk.F32(v);
    chunk.U32(t.wrap);
    chunk.I32(t.wrapMode);
    chunk.I32(t.origin);
  });
}

void WriteLayer(Chunk& chunk, const LayerDef& layer) {
  OptionalString(chunk, layer.name);
  chunk.I32(layer.id);
  chunk.U32(layer.type);
  chunk.I32(layer.depth);
  chunk.F32(layer.xoffset);
  chunk.F32(layer.yoffset);
  chunk.F32(layer.hspeed);
  chunk.F32(layer.vspeed);
  chunk.U32(layer.visible);
  chunk.U32(layer.effectEnabled);
  OptionalString(chunk, layer.effectType);
  chunk.U32(uint32_t(layer.effectProperties.size()));
  for (const EffectPropertyDef& p : layer.effectProperties) {
    chunk.U32(p.valueType);
    chunk.String(p.name);
    chunk.String(p.value);
  }
  switch (layer.type) {
  case kLayerTypeBackground: {
    const LayerBackgroundDef& b = layer.background;
    chunk.U32(b.visible);
    chunk.U32(b.foreground);
    chunk.I32(b.spriteIndex);
    chunk.U32(b.htiled);
    chunk.U32(b.vtiled);
    chunk.U32(b.stretch);
    chunk.U32(b.colour);
    chunk.F32(b.imageIndex);
    chunk.F32(b.imageSpeed);
    chunk.I32(b.speedType);
    break;
  }
  case kLayerTypeInstances:
    chunk.U32(uint32_t(layer.instances.size()));
    for (int32_t id : layer.instances)
      chunk.I32(id);
    break;
  case kLayerTypeAssets:
    WriteAssets(chunk, layer.assets);
    break;
  case kLayerTypeTilemap: {
    const LayerTilemapDef& t = layer.tilemap;
    chunk.I32(t.tilesetIndex);
    chunk.I32(t.width);
    chunk.I32(t.height);
    std::vector<uint8_t> bytes = t.rawCells ? *t.rawCells : EncodeTileRuns(t.cells);
    chunk.Bytes(bytes.data(), bytes.size());
    break;
  }
  default: // effect layers and unknown types carry no type data
    break;
  }
}

} // namespace

std::vector<uint8_t> EncodeTileRuns(const std::vector<uint32_t>& cells) {
  std::vector<uint8_t> out;
  auto value = [&out](uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8)
      out.push_back(uint8_t(v >> shift));
  };
  size_t i = 0;
  const size_t n = cells.size();
  auto repeatLength = [&](size_t at) {
    size_t k = at + 1;
    while (k < n && cells[k] == cells[at] && k - at < 128)
      ++k;
    return k - at;
  };
  while (i < n) {
    size_t run = repeatLength(i);
    if (run >= 2) {
      out.push_back(uint8_t(0x80 | (run - 1)));
      value(cells[i]);
      i += run;
      continue;
    }
    // A literal run up to the next repeat (or 127 cells).
    size_t start = i;
    while (i < n && i - start < 127 && repeatLength(i) < 2)
      ++i;
    out.push_back(uint8_t(i - start));
    for (size_t k = start; k < i; ++k)
      value(cells[k]);
  }
  return out;
}

Label AppendLayerList(Chunk& chunk, const std::vector<LayerDef>& layers) {
  Label block = chunk.Here();
  chunk.U32(uint32_t(layers.size()));
  uint32_t table = chunk.Size();
  chunk.Zeros(4 * layers.size());
  for (size_t i = 0; i < layers.size(); ++i) {
    chunk.PatchRef(table + 4 * uint32_t(i), chunk.Here());
    WriteLayer(chunk, layers[i]);
  }
  return block;
}

} // namespace DataWriter
