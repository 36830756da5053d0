// Layers from the room data and the layer copy. Every offset and count of the layer
// records is checked through the bounded reader before use; names, texts and tilemap
// run data stay in the data image, and only live copies get cell storage of their own.
// The run-length decoder never reads or writes past its bounds.
#include <cstdlib>
#include <cstring>
#include <memory>

#include "Base/DataReader.h"
#include "Code/Arguments.h"
#include "Code/Exception.h"
#include "Debug/Console.h"
#include "Platform/MemoryManager.h"
#include "Room/Layer.h"
#include "Room/LayerHooks.h"
#include "Room/Room.h"

namespace {

constexpr uint32_t kHeadSize = 48;
constexpr uint32_t kPropertySize = 12;
constexpr uint32_t kBackgroundSize = 40;
constexpr uint32_t kLegacyTileSize = 48;
constexpr uint32_t kPlayedItemSize = 44; // sprite and sequence items
constexpr uint32_t kParticleItemSize = 36;
constexpr uint32_t kTextItemSize = 80;

enum LayerDataType : uint32_t {
  kTypeBackground = 1,
  kTypeInstances = 2,
  kTypeAssets = 3,
  kTypeTilemap = 4,
  kTypeEffect = 6,
};

enum PropertyType : uint32_t { kPropertyNumber = 0, kPropertyColour = 1, kPropertyText = 2 };

float Alpha(uint32_t colour) { return float(colour >> 24) / 255.0f; }

// Sprite and sequence items share one record: name, asset, x, y, scales, colour,
// speed, speed type, a position (image index or sequence head) and angle.
struct PlayedItem {
  const char* name;
  int32_t asset;
  float x, y, xscale, yscale;
  uint32_t blend;
  float alpha, speed;
  int32_t speedType;
  float position, angle;
};

PlayedItem ReadPlayedItem(DataReader& r, uint32_t at) {
  uint32_t colour = r.U32At(at + 24);
  return PlayedItem{r.StringAt(r.U32At(at)), r.I32At(at + 4),   float(r.I32At(at + 8)), float(r.I32At(at + 12)),
                    r.F32At(at + 16),          r.F32At(at + 20), colour & 0xFFFFFF,      Alpha(colour),
                    r.F32At(at + 28),          r.I32At(at + 32), r.F32At(at + 36),       r.F32At(at + 40)};
}

// A list block at offset: its count, with count u32 offsets that lie inside the image.
// Offset 0 is an empty list.
bool ReadList(DataReader& reader, uint32_t offset, uint32_t* count) {
  *count = 0;
  if (offset == 0) return reader.Ok();
  uint32_t n = reader.U32At(offset);
  if (!reader.Ok()) return false;
  if (uint64_t(n) * 4 > 0xFFFFFFFFull - 4 - offset) {
    reader.Fail("ROOM chunk: list of %u entries at offset %u runs past the game data", n, offset);
    return false;
  }
  if (!reader.BytesAt(offset + 4, n * 4)) return false;
  *count = n;
  return true;
}

// The items of a list block, each checked to have size bytes; visit(item offset).
template <typename F> bool ForEachItem(DataReader& reader, uint32_t listOffset, uint32_t size, F&& visit) {
  uint32_t count;
  if (!ReadList(reader, listOffset, &count)) return false;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t item = reader.U32At(listOffset + 4 + 4 * i);
    if (item == 0) continue; // an empty slot
    if (!reader.BytesAt(item, size)) return false;
    visit(item);
    if (!reader.Ok()) return false;
  }
  return true;
}

// Measures the run-length data at `at` that yields `cells` cells: the bytes the decoder
// reads before the count is reached. False, with the reader failed, when the runs go
// past the end of the data.
bool MeasureRuns(DataReader& r, uint32_t at, int64_t cells, uint32_t* length) {
  uint32_t p = at;
  int64_t produced = 0;
  while (produced < cells) {
    uint8_t header = r.U8At(p);
    if (!r.Ok()) return false;
    uint32_t n = header & 0x7Fu;
    uint32_t bytes = (header & 0x80) ? 4 : 4 * n;
    if (bytes && !r.BytesAt(p + 1, bytes)) return false;
    p += 1 + bytes;
    produced += (header & 0x80) ? n + 1 : n;
  }
  *length = p - at;
  return true;
}

// --- effect properties

void AppendValues(CLayerEffectParam* param, const void* values, int32_t count, size_t size) {
  uint64_t bytes = uint64_t(param->m_count + count) * size;
  param->m_values = MemoryManager::ReAlloc(param->m_values, bytes, __FILE__, __LINE__, false);
  std::memcpy(static_cast<char*>(param->m_values) + size_t(param->m_count) * size, values,
              size * size_t(count));
  param->m_count += count;
}

void AppendNumber(CLayerEffectParam* param, const char* text) {
  RValue value(text);
  float f = Arg_GetFloat(&value, 0);
  AppendValues(param, &f, 1, sizeof f);
}

void AppendColour(CLayerEffectParam* param, const char* text) {
  float values[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  if (text[0] == '#') {
    uint32_t v = uint32_t(std::strtoull(text + 1, nullptr, 16));
    values[0] = float(v & 0xFF) / 255.0f;
    values[1] = float((v >> 8) & 0xFF) / 255.0f;
    values[2] = float((v >> 16) & 0xFF) / 255.0f;
    values[3] = float(v >> 24) / 255.0f;
  }
  AppendValues(param, values, 4, sizeof(float));
}

void AppendText(CLayerEffectParam* param, const char* text) {
  char* copy = String_Duplicate(text);
  AppendValues(param, &copy, 1, sizeof copy);
}

bool IsTextureFile(const char* value) { return std::strstr(value, ".png") || std::strstr(value, ".jpg"); }

// The effect info of a layer record whose effect type is at typeOffset, with its P
// properties at propertiesAt (already checked to lie in the image).
std::unique_ptr<CLayerEffectInfo> BuildEffect(DataReader& reader, uint32_t typeOffset, uint32_t propertiesAt,
                                              uint32_t propertyCount) {
  auto info = std::make_unique<CLayerEffectInfo>();
  info->m_name = String_Duplicate(reader.StringAt(typeOffset));
  struct Property {
    uint32_t type;
    uint32_t name;
    const char* value;
  };
  auto propertyAt = [&](uint32_t i) {
    uint32_t at = propertiesAt + kPropertySize * i;
    const char* value = reader.StringAt(reader.U32At(at + 8));
    return Property{reader.U32At(at), reader.U32At(at + 4), value ? value : ""};
  };
  // Parameters are counted by the same rule that makes them (a new one wherever the
  // name changes), so properties of one name that do not follow each other cannot
  // make more parameters than were counted.
  int32_t params = 0;
  uint32_t previous = 0;
  bool any = false;
  for (uint32_t i = 0; i < propertyCount && reader.Ok(); ++i) {
    Property p = propertyAt(i);
    if (IsTextureFile(p.value)) continue;
    if (!any || p.name != previous) ++params;
    previous = p.name;
    any = true;
  }
  if (!reader.Ok()) return nullptr;
  info->m_effectParams = params ? new CLayerEffectParam[size_t(params)] : nullptr;
  CLayerEffectParam* param = nullptr;
  any = false;
  for (uint32_t i = 0; i < propertyCount; ++i) {
    Property p = propertyAt(i);
    if (IsTextureFile(p.value)) continue;
    if (!any || p.name != previous) {
      param = &info->m_effectParams[info->m_paramCount++];
      param->m_name = String_Duplicate(reader.StringAt(p.name));
      param->m_type = p.type == kPropertyText ? 4 : 1;
    }
    previous = p.name;
    any = true;
    if (!reader.Ok()) return nullptr;
    // A parameter holds values of one type: a text parameter keeps every value as
    // text, a number parameter reads a text value as a number.
    if (param->m_type == 4)
      AppendText(param, p.value);
    else if (p.type == kPropertyColour)
      AppendColour(param, p.value);
    else
      AppendNumber(param, p.value);
  }
  info->m_singleLayerOnly = true;
  return info;
}

// --- elements by layer type

void AddElement(CRoom* room, CLayer* layer, CLayerElementBase* element) {
  element->m_id = LayerElement_NewId();
  Layer_InsertElement(room, layer, element, false);
}

void BuildBackground(CRoom* room, CLayer* layer, DataReader& r, uint32_t at) {
  if (!r.BytesAt(at, kBackgroundSize)) return;
  CLayerBackgroundElement* e = LayerElement_AllocBackground();
  e->m_name = layer->m_name;
  auto* b = new CBackGM;
  b->visible = r.U32At(at) != 0;
  b->foreground = r.U32At(at + 4) != 0;
  b->spriteIndex = r.I32At(at + 8);
  b->htiled = r.U32At(at + 12) != 0;
  b->vtiled = r.U32At(at + 16) != 0;
  if (r.U32At(at + 20)) b->stretch = true;
  uint32_t colour = r.U32At(at + 24);
  b->blendColour = int32_t(colour & 0xFFFFFF);
  b->blendAlpha = Alpha(colour);
  b->imageIndex = r.F32At(at + 28);
  b->imageSpeed = r.F32At(at + 32);
  b->speedType = r.I32At(at + 36);
  b->xscale = b->yscale = 1.0f;
  e->m_background = b;
  AddElement(room, layer, e);
}

void BuildInstances(CRoom* room, CLayer* layer, DataReader& r, uint32_t at) {
  uint32_t count;
  if (!ReadList(r, at, &count)) return;
  for (uint32_t i = 0; i < count; ++i) {
    CLayerInstanceElement* e = LayerElement_AllocInstance();
    e->m_instanceId = r.I32At(at + 4 + 4 * i);
    AddElement(room, layer, e);
  }
}

void BuildAssets(CRoom* room, CLayer* layer, DataReader& r, uint32_t at) {
  if (!r.BytesAt(at, 20)) return;
  ForEachItem(r, r.U32At(at), kLegacyTileSize, [&](uint32_t t) {
    CLayerTileElement* e = LayerElement_AllocTile();
    e->m_visible = true;
    e->m_x = float(r.I32At(t));
    e->m_y = float(r.I32At(t + 4));
    e->m_spriteIndex = r.I32At(t + 8);
    e->m_xo = r.I32At(t + 12);
    e->m_yo = r.I32At(t + 16);
    e->m_width = r.I32At(t + 20);
    e->m_height = r.I32At(t + 24);
    e->m_xscale = r.F32At(t + 36);
    e->m_yscale = r.F32At(t + 40);
    uint32_t colour = r.U32At(t + 44);
    e->m_blend = colour & 0xFFFFFF;
    e->m_alpha = Alpha(colour);
    e->m_angle = 0.0f;
    AddElement(room, layer, e);
  });
  ForEachItem(r, r.U32At(at + 4), kPlayedItemSize, [&](uint32_t s) {
    PlayedItem item = ReadPlayedItem(r, s);
    CLayerSpriteElement* e = LayerElement_AllocSprite();
    e->m_name = item.name;
    e->m_spriteIndex = item.asset;
    e->m_x = item.x;
    e->m_y = item.y;
    e->m_imageXScale = item.xscale;
    e->m_imageYScale = item.yscale;
    e->m_imageBlend = item.blend;
    e->m_imageAlpha = item.alpha;
    e->m_imageSpeed = item.speed;
    e->m_speedType = item.speedType;
    e->m_imageIndex = e->m_sequenceHeadPosition = item.position;
    e->m_imageAngle = item.angle;
    AddElement(room, layer, e);
  });
  ForEachItem(r, r.U32At(at + 8), kPlayedItemSize, [&](uint32_t s) {
    PlayedItem item = ReadPlayedItem(r, s);
    CLayerSequenceElement* e = LayerElement_AllocSequence();
    e->m_name = item.name;
    e->m_sequenceIndex = item.asset;
    e->m_x = item.x;
    e->m_y = item.y;
    e->m_xscale = item.xscale;
    e->m_yscale = item.yscale;
    e->m_blend = item.blend;
    e->m_alpha = item.alpha;
    e->m_imageSpeed = item.speed;
    e->m_speedType = item.speedType;
    e->m_headPosition = item.position;
    e->m_angle = item.angle;
    AddElement(room, layer, e);
  });
  ForEachItem(r, r.U32At(at + 12), kParticleItemSize, [&](uint32_t p) {
    CLayerParticleElement* e = LayerElement_AllocParticleSystem();
    e->m_name = r.StringAt(r.U32At(p));
    e->m_systemId = r.I32At(p + 4);
    e->m_asset = r.I32At(p + 8);
    e->m_x = float(r.I32At(p + 12));
    e->m_y = float(r.I32At(p + 16));
    e->m_xscale = r.F32At(p + 20);
    e->m_yscale = r.F32At(p + 24);
    uint32_t colour = r.U32At(p + 28);
    e->m_blend = colour & 0xFFFFFF;
    e->m_alpha = Alpha(colour);
    e->m_angle = r.F32At(p + 32);
    AddElement(room, layer, e);
  });
  ForEachItem(r, r.U32At(at + 16), kTextItemSize, [&](uint32_t t) {
    CLayerTextElement* e = LayerElement_AllocText();
    e->m_name = r.StringAt(r.U32At(t));
    e->m_x = float(r.I32At(t + 4));
    e->m_y = float(r.I32At(t + 8));
    e->m_fontIndex = r.I32At(t + 12);
    e->m_xscale = r.F32At(t + 16);
    e->m_yscale = r.F32At(t + 20);
    e->m_angle = r.F32At(t + 24);
    uint32_t colour = r.U32At(t + 28);
    e->m_blend = colour & 0xFFFFFF;
    e->m_alpha = Alpha(colour);
    e->m_xorigin = r.F32At(t + 32);
    e->m_yorigin = r.F32At(t + 36);
    e->m_text = r.StringAt(r.U32At(t + 40));
    e->m_alignment = r.U32At(t + 44);
    e->m_charSpacing = r.F32At(t + 48);
    e->m_lineSpacing = r.F32At(t + 52);
    e->m_paragraphSpacing = r.F32At(t + 56);
    e->m_frameWidth = r.F32At(t + 60);
    e->m_frameHeight = r.F32At(t + 64);
    e->m_wrap = r.U32At(t + 68) != 0;
    e->m_wrapMode = r.I32At(t + 72);
    e->m_origin = r.I32At(t + 76);
    AddElement(room, layer, e);
  });
}

void BuildTilemap(CRoom* room, CLayer* layer, DataReader& r, uint32_t at) {
  if (!r.BytesAt(at, 12)) return;
  int32_t tileset = r.I32At(at);
  int32_t width = r.I32At(at + 4);
  int32_t height = r.I32At(at + 8);
  if (tileset < 0) return;
  if (width < 0 || height < 0 || int64_t(width) * height > INT32_MAX / 4) {
    r.Fail("ROOM chunk: tilemap of %d x %d cells at offset %u cannot be made", width, height, at);
    return;
  }
  int64_t cells = int64_t(width) * height;
  const uint8_t* runs = nullptr;
  uint32_t runBytes = 0;
  if (cells > 0) {
    if (!MeasureRuns(r, at + 12, cells, &runBytes)) return;
    runs = r.BytesAt(at + 12, runBytes);
    if (!runs) return;
  }
  CLayerTilemapElement* e = LayerElement_AllocTilemap();
  e->m_name = layer->m_name;
  e->m_tilesetIndex = tileset;
  e->m_width = width;
  e->m_height = height;
  e->m_cells = reinterpret_cast<uint32_t*>(const_cast<uint8_t*>(runs));
  e->m_runBytes = runBytes;
  AddElement(room, layer, e);
}

// One layer record at rec.
void BuildLayer(CRoom* room, DataReader& r, uint32_t rec) {
  if (!r.BytesAt(rec, kHeadSize)) return;
  uint32_t propertyCount = r.U32At(rec + 44);
  if (uint64_t(propertyCount) * kPropertySize > 0xFFFFFFFFull - kHeadSize - rec) {
    r.Fail("ROOM chunk: %u effect properties at offset %u run past the game data", propertyCount, rec + 44);
    return;
  }
  if (propertyCount && !r.BytesAt(rec + kHeadSize, propertyCount * kPropertySize)) return;
  uint32_t effectType = r.U32At(rec + 40);
  // The effect first: a property the number reader rejects then leaves nothing half made.
  std::unique_ptr<CLayerEffectInfo> effect;
  if (effectType) {
    effect = BuildEffect(r, effectType, rec + kHeadSize, propertyCount);
    if (!r.Ok()) return;
  }
  CLayer* layer = LayerPool_Take();
  layer->m_name = const_cast<char*>(r.StringAt(r.U32At(rec)));
  layer->m_id = r.I32At(rec + 4);
  uint32_t type = r.U32At(rec + 8);
  layer->m_depth = r.I32At(rec + 12);
  layer->m_xoffset = r.F32At(rec + 16);
  layer->m_yoffset = r.F32At(rec + 20);
  layer->m_hspeed = r.F32At(rec + 24);
  layer->m_vspeed = r.F32At(rec + 28);
  layer->m_visible = r.U32At(rec + 32) != 0;
  layer->m_effectEnabled = layer->m_effectToBeEnabled = r.U32At(rec + 36) != 0;
  layer->m_effectInfo = effect.release();

  uint32_t data = rec + kHeadSize + kPropertySize * propertyCount;
  switch (type) {
  case kTypeBackground:
    BuildBackground(room, layer, r, data);
    break;
  case kTypeInstances:
    BuildInstances(room, layer, r, data);
    break;
  case kTypeAssets:
    BuildAssets(room, layer, r, data);
    break;
  case kTypeTilemap:
    BuildTilemap(room, layer, r, data);
    break;
  case kTypeEffect:
    if (layer->m_effectInfo) layer->m_effectInfo->m_singleLayerOnly = false;
    break;
  default: // the data may name other types: a layer without elements
    break;
  }
  // Linked even after a failure: its elements are in the room's maps, so the room's
  // reset frees them with it.
  Layer_InsertIntoRoom(room, layer);
  Layer_NoteDataId(layer->m_id);
}

// --- the copy

void CopyHead(CLayerElementBase* to, const CLayerElementBase* from) {
  to->m_id = from->m_id;
  to->m_order = from->m_order;
  to->m_name = from->m_name;
}

// A plain copy of every field of an element kind, with its own links and state.
template <typename T> T* CopyPlain(const CLayerElementBase* source, T* (*alloc)()) {
  T* copy = alloc();
  *copy = *static_cast<const T*>(source);
  copy->m_type = source->Kind();
  copy->m_runtimeMade = false;
  copy->m_layer = nullptr;
  copy->m_uiItem = nullptr;
  copy->m_next = copy->m_prev = nullptr;
  return copy;
}

CLayerElementBase* CopyElement(const CLayerElementBase* source) {
  switch (source->Kind()) {
  case LAYER_ELEMENT_BACKGROUND: {
    auto* from = static_cast<const CLayerBackgroundElement*>(source);
    if (!from->m_background) return nullptr;
    CLayerBackgroundElement* e = LayerElement_AllocBackground();
    CopyHead(e, from);
    e->m_background = new CBackGM(*from->m_background);
    return e;
  }
  case LAYER_ELEMENT_INSTANCE: {
    CLayerInstanceElement* e = LayerElement_AllocInstance();
    CopyHead(e, source);
    e->m_instanceId = static_cast<const CLayerInstanceElement*>(source)->m_instanceId;
    return e;
  }
  case LAYER_ELEMENT_OLD_TILEMAP: {
    auto* from = static_cast<const CLayerOldTilemapElement*>(source);
    if (!from->m_tiles && !from->m_blocksHead) return nullptr;
    CLayerOldTilemapElement* e = LayerElement_AllocOldTilemap();
    CopyHead(e, from);
    e->m_tileCount = from->m_tileCount;
    if (from->m_tiles) {
      e->m_tiles = LegacyTileList_Make(from->m_tiles->count);
      std::memcpy(e->m_tiles->records, from->m_tiles->records,
                  sizeof(LegacyTileRecord) * size_t(from->m_tiles->count));
    }
    for (const TileBlock* b = from->m_blocksHead; b; b = b->m_next) {
      TileBlock* block = TileBlockPool_Take();
      std::copy(b->m_tiles, b->m_tiles + TileBlock::kTiles, block->m_tiles);
      block->m_used = b->m_used;
      block->m_prev = e->m_blocksTail;
      if (e->m_blocksTail)
        e->m_blocksTail->m_next = block;
      else
        e->m_blocksHead = block;
      e->m_blocksTail = block;
      ++e->m_blockCount;
    }
    e->m_runtimeMade = true;
    return e;
  }
  case LAYER_ELEMENT_SPRITE:
    return CopyPlain(source, LayerElement_AllocSprite);
  case LAYER_ELEMENT_PARTICLE:
    return CopyPlain(source, LayerElement_AllocParticleSystem);
  case LAYER_ELEMENT_TILE:
    return CopyPlain(source, LayerElement_AllocTile);
  case LAYER_ELEMENT_SEQUENCE: {
    CLayerSequenceElement* e = CopyPlain(source, LayerElement_AllocSequence);
    e->m_instanceIndex = -1; // the source's running instance stays the source's
    return e;
  }
  case LAYER_ELEMENT_TEXT: {
    CLayerTextElement* e = CopyPlain(source, LayerElement_AllocText);
    // A text the source owns is copied: both records free their own.
    if (e->m_ownsText) e->m_text = String_Duplicate(e->m_text);
    return e;
  }
  case LAYER_ELEMENT_TILEMAP: {
    auto* from = static_cast<const CLayerTilemapElement*>(source);
    CLayerTilemapElement* e = CopyPlain(source, LayerElement_AllocTilemap);
    e->m_cells = nullptr;
    e->m_runBytes = 0;
    int64_t cells = int64_t(from->m_width) * from->m_height;
    if (cells > 0) {
      e->m_cells =
          static_cast<uint32_t*>(MemoryManager::Alloc(uint64_t(cells) * 4, __FILE__, __LINE__, true));
      if (from->m_cells && from->m_runBytes > 0)
        Tile_DecodeRuns(reinterpret_cast<const uint8_t*>(from->m_cells), from->m_runBytes, e->m_cells,
                        int32_t(cells));
      else if (from->m_cells)
        std::memcpy(e->m_cells, from->m_cells, size_t(cells) * 4);
    }
    return e;
  }
  default:
    return nullptr;
  }
}


} // namespace

int32_t Tile_DecodeRuns(const uint8_t* source, uint32_t sourceLength, uint32_t* destination,
                        int32_t cellCount) {
  int64_t produced = 0;
  uint32_t at = 0;
  auto value = [&](uint32_t offset) {
    uint32_t v;
    std::memcpy(&v, source + offset, 4);
    return v;
  };
  while (produced < cellCount && at < sourceLength) {
    uint8_t header = source[at++];
    int32_t n = header & 0x7F;
    if (header & 0x80) {
      if (sourceLength - at < 4) break;
      uint32_t v = value(at);
      at += 4;
      for (int32_t k = 0; k <= n; ++k, ++produced)
        if (produced < cellCount) destination[produced] = v;
    } else {
      for (int32_t k = 0; k < n; ++k, ++produced) {
        // A value cut off by the end of the data ends the decoding; its bytes are
        // no run header.
        if (sourceLength - at < 4) {
          at = sourceLength;
          break;
        }
        if (produced < cellCount) destination[produced] = value(at);
        at += 4;
      }
    }
  }
  if (produced != cellCount)
    DebugConsole->Output("size mismatch got %d expected %d - sz=%d\n", int32_t(produced), cellCount,
                         int32_t(cellCount - produced));
  return int32_t(produced);
}

bool Layer_BuildFromData(CRoom* room, DataReader& reader, uint32_t blockOffset) {
  if (!room || blockOffset == 0) return reader.Ok();
  Layer_InitPools();
  uint32_t count;
  if (!ReadList(reader, blockOffset, &count)) return false;
  for (uint32_t i = 0; i < count && reader.Ok(); ++i) {
    uint32_t rec = reader.U32At(blockOffset + 4 + 4 * i);
    if (rec) BuildLayer(room, reader, rec);
  }
  return reader.Ok();
}

void Layer_CopyAll(CRoom* destination, const CRoom* source) {
  if (!destination || !source) return;
  Layer_FreeAll(destination);
  destination->m_effectLayers.clear();
  Layer_InitPools();
  for (const CLayer* from = source->m_layersHead; from; from = from->m_next) {
    // Checked before anything is taken, so a report leaves nothing half made.
    LayerHook_CheckScriptReference(from->m_beginScript, "layer_script_begin");
    LayerHook_CheckScriptReference(from->m_endScript, "layer_script_end");
    CLayer* layer = LayerPool_Take();
    layer->m_id = from->m_id;
    layer->m_depth = from->m_depth;
    layer->m_layerType = from->m_layerType;
    layer->m_xoffset = from->m_xoffset;
    layer->m_yoffset = from->m_yoffset;
    layer->m_hspeed = from->m_hspeed;
    layer->m_vspeed = from->m_vspeed;
    layer->m_visible = from->m_visible;
    Layer_CopyScriptValue(layer, &layer->m_beginScript, &from->m_beginScript);
    Layer_CopyScriptValue(layer, &layer->m_endScript, &from->m_endScript);
    Layer_CopyScriptValue(layer, &layer->m_effect, &from->m_effect);
    layer->m_effectEnabled = from->m_effectEnabled;
    layer->m_effectToBeEnabled = from->m_effectToBeEnabled;
    layer->m_shaderID = from->m_shaderID;
    if (LayerHook_IsKnownEffect(layer->m_effect)) destination->AddEffectLayer(layer->m_id);
    if (from->m_effectInfo) layer->m_effectInfo = new CLayerEffectInfo(*from->m_effectInfo);
    if (layer->HasBeginScript() || layer->HasEndScript())
      Layer_EnsureScriptSelf();
    layer->m_ownsName = from->m_ownsName && from->m_name;
    layer->m_name = layer->m_ownsName ? String_Duplicate(from->m_name) : from->m_name;
    for (const CLayerElementBase* e = from->m_elements.head; e; e = e->m_next)
      if (CLayerElementBase* copy = CopyElement(e)) Layer_InsertElement(destination, layer, copy, false);
    Layer_AppendToRoom(destination, layer);
  }
}
