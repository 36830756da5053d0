// TXTR and TPAG loading. Page records are 28 bytes {flags, mip count, data size, width,
// height, group id, data offset}; entries are 22 bytes with the page at byte 20. The
// image is the loader's own mutable copy, so the page rewrite writes into it. Chunks may
// come in either order: the rewrite runs once, when both have been read.
#include "Runner/TextureData.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "Code/Exception.h"
#include "Debug/Console.h"
#include "Graphics/TextureGroups.h"
#include "Graphics/TextureTable.h"
#include "Particle/ParticleSystem.h"

namespace {

constexpr uint32_t kPageRecordSize = 28;
constexpr uint32_t kEntrySize = sizeof(TexturePageEntry);

struct TextureDataState {
  std::vector<TexturePageEntry*> entries; // TPAG's, each once
  std::vector<int32_t> pages;             // slot of each TXTR record
  bool entriesRead = false, pagesRead = false, rewritten = false;
};
TextureDataState g_tex;

bool Fail(const DataReader& reader) {
  Error_ReportText(reader.Error());
  return false;
}

// Record index -> slot index in every entry; a number naming no record stays and is
// printed.
void RewriteEntries() {
  if (!g_tex.entriesRead || !g_tex.pagesRead || g_tex.rewritten) return;
  g_tex.rewritten = true;
  for (TexturePageEntry* entry : g_tex.entries) {
    int32_t record = entry->texture;
    if (record < 0 || size_t(record) >= g_tex.pages.size())
      DebugConsole->Output("what!!!!\n");
    else
      entry->texture = int16_t(g_tex.pages[size_t(record)]);
  }
}

} // namespace

bool TPAG_Load(const GameDataChunk& chunk) {
  DataReader reader(chunk);
  uint32_t count = reader.Count(4);
  std::vector<TexturePageEntry*> entries;
  entries.reserve(count);
  for (uint32_t i = 0; i < count && reader.Ok(); ++i) {
    uint32_t at = reader.U32();
    const uint8_t* bytes = reader.BytesAt(at, kEntrySize);
    if (reader.Ok() && at == 0)
      reader.Fail("TPAG chunk: entry %u at offset %u has no place", i, chunk.offset + 4 + 4 * i);
    // The loader's image is writable: the const comes from the shared chunk record.
    if (reader.Ok()) entries.push_back(reinterpret_cast<TexturePageEntry*>(const_cast<uint8_t*>(bytes)));
  }
  if (!reader.Ok()) return Fail(reader);
  // A table may name one entry twice; it is rewritten once all the same.
  std::sort(entries.begin(), entries.end());
  entries.erase(std::unique(entries.begin(), entries.end()), entries.end());
  for (TexturePageEntry* entry : entries)
    TexturePageEntry_Register(entry);
  g_tex.entries = std::move(entries);
  g_tex.entriesRead = true;
  RewriteEntries();
  return true;
}

bool TXTR_Load(const GameDataChunk& chunk) {
  DataReader reader(chunk);
  uint32_t count = reader.Count(4);
  struct Record {
    uint32_t flags;
    int32_t mips;
    uint32_t size, width, height, group, data;
  };
  std::vector<Record> records;
  records.reserve(count);
  // Everything is checked before any slot is made, so a bad file makes none.
  for (uint32_t i = 0; i < count && reader.Ok(); ++i) {
    uint32_t at = reader.U32();
    if (!reader.BytesAt(at, kPageRecordSize)) break;
    Record r{reader.U32At(at),      reader.I32At(at + 4),  reader.U32At(at + 8), reader.U32At(at + 12),
             reader.U32At(at + 16), reader.U32At(at + 20), reader.U32At(at + 24)};
    if (r.data != 0 && r.size == 0)
      reader.Fail("TXTR chunk: page %u (record at offset %u) has image data at offset %u of size 0", i, at,
                  r.data);
    else if (r.data != 0 && !reader.BytesAt(r.data, r.size))
      reader.Fail(
          "TXTR chunk: page %u (record at offset %u): image data of %u bytes at offset %u lies outside "
          "the game data",
          i, at, r.size, r.data);
    else if (r.width > 0x7FFF || r.height > 0x7FFF)
      reader.Fail("TXTR chunk: page %u (record at offset %u) is %u x %u, larger than a page can be", i, at,
                  r.width, r.height);
    records.push_back(r);
  }
  if (!reader.Ok()) return Fail(reader);
  g_tex.pages.clear();
  for (uint32_t i = 0; i < count; ++i) {
    const Record& r = records[i];
    const uint8_t* blob = r.data ? chunk.image + r.data : nullptr;
    int32_t index = Texture_CreateFromData(blob, blob ? r.size : 0, (r.flags & 1) != 0);
    if (index < 0) {
      Error_Report("TXTR chunk: page %u: the %u bytes of image data at offset %u are no image", i, r.size,
                   r.data);
      return false;
    }
    CTexture* slot = Texture_GetIfValid(index);
    slot->fileNumber = int32_t(i); // the number in its group comes with the group tables
    slot->groupIndex = int32_t(r.group);
    slot->mipCount = r.mips;
    if (!slot->texture) {
      slot->width = slot->gpuWidth = int16_t(r.width);
      slot->height = slot->gpuHeight = int16_t(r.height);
      slot->invGPUWidth = r.width ? 1.0f / float(r.width) : 1.0f;
      slot->invGPUHeight = r.height ? 1.0f / float(r.height) : 1.0f;
    } else if (r.mips != 0) {
      slot->texture->flags |= kTexMarkedMips;
      slot->texture->mipLimit = r.mips;
    }
    g_tex.pages.push_back(index);
  }
  g_tex.pagesRead = true;
  RewriteEntries();
  return true;
}

void TextureData_Finish() {
  TextureGroups_RemapTextures(g_tex.pages);
  TextureGroups_AssignTextures();
  EmbeddedImages_FindFallback();
  ParticleShapes_FindEmbedded();
}

void TextureData_ResetState() {
  // The pages' images lie in the game data, which is going: their textures and slots go
  // with it, so loading another image reuses the same indices.
  for (int32_t page : g_tex.pages)
    if (CTexture* slot = Texture_GetIfValid(page)) {
      slot->fileNumber = -1;
      Texture_Unload(page);
    }
  for (TexturePageEntry* entry : g_tex.entries)
    TexturePageEntry_Unregister(entry);
  g_tex = TextureDataState{};
  // The group and embedded-image tables point into the game data too.
  TextureGroups_FreeTable();
  EmbeddedImages_Free();
}
