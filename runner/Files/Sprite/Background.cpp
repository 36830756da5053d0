// The background table and the BGND reader. Every record offset, the record's fixed
// fields and its tile frames (tile_count x frame_count words, sized in 64 bits) are
// checked against the chunk before they are read; a refused chunk leaves no table.
#include "Sprite/Background.h"

#include <cstring>
#include <string>

#include "Base/DataReader.h"
#include "Code/Exception.h"
#include "Graphics/TextureTable.h"

namespace {

struct BackgroundTable {
  std::vector<CBackground*> backgrounds; // null = empty slot
  std::vector<std::string> names;
  int32_t gameDataCount = 0;
};
BackgroundTable g_table;

constexpr uint32_t kRecordV1 = 24; // name, three flags, image entry, tile-set version
constexpr uint32_t kRecordV2 = 72; // ... tile geometry, sprite, frame length
constexpr uint32_t kTileSetVersion = 2;

bool InTable(int32_t index) { return index >= 0 && size_t(index) < g_table.backgrounds.size(); }

// Reads record i at `at`; false with the reader's failure kept.
bool LoadRecord(DataReader& reader, const GameDataChunk& chunk, uint32_t i, uint32_t at, CBackground* b) {
  uint64_t chunkEnd = uint64_t(chunk.offset) + chunk.length;
  if (at < chunk.offset || uint64_t(at) + kRecordV1 > chunkEnd) {
    reader.Fail("BGND chunk: background %u at offset %u lies outside the chunk", i, at);
    return false;
  }
  b->m_transparent = reader.U32At(at + 4) != 0;
  b->m_smooth = reader.U32At(at + 8) != 0;
  b->m_preload = reader.U32At(at + 12) != 0;
  if (uint32_t entryAt = reader.U32At(at + 16)) {
    const uint8_t* bytes = reader.BytesAt(entryAt, sizeof(TexturePageEntry));
    if (!bytes) return false;
    b->m_frame = reinterpret_cast<const TexturePageEntry*>(bytes);
    b->m_width = b->m_frame->boundingWidth;
    b->m_height = b->m_frame->boundingHeight;
  }
  // Hand-made tile sets default to one frame per tile; a game-data record without tile
  // geometry has none.
  b->m_frameCount = 0;
  if (reader.U32At(at + 20) < kTileSetVersion) return reader.Ok();
  if (uint64_t(at) + kRecordV2 > chunkEnd) {
    reader.Fail("BGND chunk: background %u at offset %u: its tile set runs past the chunk", i, at);
    return false;
  }
  uint32_t frameCount = reader.U32At(at + 52), tileCount = reader.U32At(at + 56);
  uint64_t frameBytes = uint64_t(tileCount) * frameCount * 4;
  if (frameCount > INT32_MAX || tileCount > INT32_MAX || frameBytes > chunkEnd - (at + kRecordV2)) {
    reader.Fail("BGND chunk: background %u at offset %u: %u tiles of %u frames run past the chunk", i, at,
                tileCount, frameCount);
    return false;
  }
  int32_t* fields[] = {&b->m_tileWidth,
                       &b->m_tileHeight,
                       &b->m_tileHorizontalSeparator,
                       &b->m_tileVerticalSeparator,
                       &b->m_tileBorderX,
                       &b->m_tileBorderY,
                       &b->m_tileColumns};
  for (uint32_t k = 0; k < 7; ++k)
    *fields[k] = reader.I32At(at + 24 + 4 * k);
  b->m_frameCount = int32_t(frameCount);
  b->m_tileCount = int32_t(tileCount);
  b->m_spriteIndex = reader.I32At(at + 60);
  b->m_maskSprite = b->m_spriteIndex;
  b->m_frameLength = int64_t(reader.U64At(at + 64));
  b->m_frames.resize(size_t(frameBytes / 4));
  for (size_t k = 0; k < b->m_frames.size(); ++k)
    b->m_frames[k] = reader.I32At(at + kRecordV2 + uint32_t(4 * k));
  return reader.Ok();
}

} // namespace

int32_t Background_Add(CBackground* tileset, const char* name) {
  g_table.backgrounds.push_back(tileset);
  g_table.names.emplace_back(name ? name : "");
  return int32_t(g_table.backgrounds.size()) - 1;
}

CBackground* Background_Get(int32_t index) {
  return InTable(index) ? g_table.backgrounds[size_t(index)] : nullptr;
}
bool Background_Exists(int32_t index) { return Background_Get(index) != nullptr; }

bool Background_Delete(int32_t index) {
  if (!Background_Exists(index)) return false;
  delete g_table.backgrounds[size_t(index)];
  g_table.backgrounds[size_t(index)] = nullptr;
  g_table.names[size_t(index)].clear();
  return true;
}

int32_t Background_Find(const char* name) {
  for (size_t i = 0; i < g_table.backgrounds.size(); ++i)
    if (g_table.backgrounds[i] && g_table.names[i] == name) return int32_t(i);
  return -1;
}

const char* Background_GetName(int32_t index) {
  return Background_Exists(index) ? g_table.names[size_t(index)].c_str() : "<undefined>";
}

void Background_ListIndices(std::vector<int32_t>* out) {
  for (size_t i = 0; i < g_table.backgrounds.size(); ++i)
    if (g_table.backgrounds[i]) out->push_back(int32_t(i));
}

int32_t Background_GetGameDataCount() { return g_table.gameDataCount; }

void Background_Free() {
  for (CBackground* b : g_table.backgrounds)
    delete b;
  g_table = BackgroundTable{};
}

bool Background_Load(const GameDataChunk& chunk) {
  DataReader reader(chunk);
  uint32_t count = reader.Count(4);
  Background_Free();
  if (reader.Ok()) {
    g_table.backgrounds.assign(count, nullptr);
    g_table.names.assign(count, std::string());
    g_table.gameDataCount = int32_t(count);
  }
  for (uint32_t i = 0; i < count && reader.Ok(); ++i) {
    uint32_t at = reader.U32();
    if (at == 0) continue;
    auto* b = new CBackground();
    g_table.backgrounds[i] = b;
    if (!LoadRecord(reader, chunk, i, at, b)) break;
    const char* name = reader.StringAt(reader.U32At(at));
    g_table.names[i] = name ? name : "";
  }
  if (reader.Ok()) return true;
  Background_Free();
  Error_ReportText(reader.Error());
  return false;
}
