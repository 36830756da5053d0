// The SPRT reader: slot offsets, then per sprite its record of fifteen words and the
// first (bitmap) or versioned layout with its kind's payload. SPRT is outside input:
// records, names and 22-byte frame entries must lie inside the file; counts, masks,
// the sequence and the nine-slice block must fit the chunk. Frame entries are used in
// place; an entry offset of 0 is a frame whose page is not loaded.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Base/DataReader.h"
#include "Code/Exception.h"
#include "Debug/Console.h"
#include "Graphics/TextureTable.h"
#include "Platform/MemoryManager.h"
#include "Sprite/Sprite.h"

namespace {

constexpr uint32_t kEntrySize = sizeof(TexturePageEntry);
constexpr uint32_t kNineSliceSize = 40;

// A count of 4-byte offsets at the cursor, which must fit what is left of the chunk.
int32_t ReadCount(DataReader& r, const char* what, int32_t count) {
  if (!r.Ok()) return 0;
  if (count < 0 || uint32_t(count) > r.Remaining() / 4) {
    r.Fail("SPRT chunk: %s count %d at offset %u does not fit the chunk", what, count, r.Position() - 4);
    return 0;
  }
  return count;
}

// count entry offsets at the cursor into a new frames array (null entries for 0).
TexturePageEntry** ReadEntries(DataReader& r, int32_t count) {
  auto** frames = static_cast<TexturePageEntry**>(MEM_ALLOC(sizeof(TexturePageEntry*) * size_t(count ? count : 1)));
  for (int32_t i = 0; i < count; ++i) {
    uint32_t offset = r.U32();
    const uint8_t* bytes = offset ? r.BytesAt(offset, kEntrySize) : nullptr;
    if (offset && !bytes && r.Ok())
      r.Fail("SPRT chunk: frame entry at offset %u runs past the end of the game data", offset);
    // The image is the runner's own writable copy; entries are repaired in place.
    frames[i] = reinterpret_cast<TexturePageEntry*>(const_cast<uint8_t*>(bytes));
  }
  return frames;
}

// The largest distance from the origin to a frame corner, rounded up; squares in 64 bits.
int32_t BoundingRadius(int32_t width, int32_t height, int32_t originX, int32_t originY) {
  float radius = 0.0f;
  for (int64_t dx : {int64_t(originX), int64_t(width) - originX})
    for (int64_t dy : {int64_t(originY), int64_t(height) - originY})
      radius = std::max(radius, std::ceil(std::sqrt(float(dx * dx + dy * dy))));
  return radius >= 2147483647.0f ? 2147483647 : int32_t(radius);
}

// Mask bytes: one row of (box width + 7) / 8 bytes per box row, in 64 bits.
uint64_t MaskSize(const CSprite& s) {
  double w = std::trunc(double(s.m_bboxRight) - s.m_bboxLeft + 1.0), h = std::trunc(double(s.m_bboxBottom) - s.m_bboxTop + 1.0);
  if (!(w > 0.0 && h > 0.0)) return 0;
  return ((uint64_t(w) + 7) >> 3) * uint64_t(h);
}

// The bitmap payload after its frame count: entries, mask count, masks.
void ReadBitmapPayload(DataReader& r, CSprite& s, int32_t count) {
  count = ReadCount(r, "frame", count);
  s.m_frameCount = count;
  s.m_frames = ReadEntries(r, count);
  s.m_frameEntryCount = count;
  int32_t masks = r.I32();
  if (r.Ok() && (masks < 0 || (masks > 0 && MaskSize(s) * uint64_t(masks) > r.Remaining()))) {
    r.Fail("SPRT chunk: %d masks at offset %u do not fit the chunk", masks, r.Position() - 4);
    masks = 0;
  }
  s.m_fileMaskCount = masks;
  if (masks > 0) {
    s.m_separateMasks = masks == count;
    s.m_fileMasks = r.BytesAt(r.Position(), uint32_t(MaskSize(s) * uint64_t(masks)));
  } else {
    s.m_fileMasks = nullptr;
  }
  s.m_cullRadius = BoundingRadius(s.m_width, s.m_height, s.m_originX, s.m_originY);
}

// A vector payload's entries: a format version, and from minVersion on a count and
// that many entry offsets. The shapes themselves are not read yet.
void ReadVectorEntries(DataReader& r, CSprite& s, int32_t minVersion) {
  int32_t version = r.I32();
  if (version < minVersion) return;
  int32_t count = ReadCount(r, "entry", r.I32());
  if (count < 1) return;
  s.m_frames = ReadEntries(r, count);
  s.m_frameEntryCount = count;
}

void SpineError(const CSprite& s) {
  static const char kBar[] = "!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!\n";
  static_assert(sizeof kBar == 79, "77 marks and the line end");
  char text[1024];
  std::snprintf(text, sizeof text, "Spine Error Detected: %s - %s\n", s.m_name ? s.m_name : "",
                Sprite_SkeletalError());
  DebugConsole->Output("%s%s%s%s%s", kBar, kBar, text, kBar, kBar);
  Sprite_SetSkeletalError(text);
}

// The skeletal payload: atlas page entries, then the skeleton's words. Skeletons are
// not made yet, so every skeletal sprite reports the framed error and keeps its slot.
void ReadSkeletal(DataReader& r, CSprite& s) {
  int32_t count = ReadCount(r, "entry", r.I32());
  s.m_frames = ReadEntries(r, count);
  s.m_frameEntryCount = count;
  r.I32(); // the skeletal format version: no version is read yet
  s.m_frameCount = 2147483647;
  if (r.Ok()) SpineError(s);
}

// The sequence block (one unread word, then the record) and the nine-slice block.
void ReadBlocks(DataReader& r, CSprite& s, uint32_t sequenceAt, uint32_t nineSliceAt) {
  if (sequenceAt) {
    r.Seek(sequenceAt);
    if (r.Ok() && r.Remaining() < 4) r.Fail("SPRT chunk: sequence block at offset %u does not fit the chunk", sequenceAt);
    // Sequence records are read once sequences are built.
  }
  if (nineSliceAt) {
    r.Seek(nineSliceAt);
    if (r.Ok() && r.Remaining() < kNineSliceSize)
      r.Fail("SPRT chunk: nine-slice block at offset %u does not fit the chunk", nineSliceAt);
    if (!r.Ok()) return;
    auto* nine = new CNineSliceData();
    nine->m_left = r.I32();
    nine->m_top = r.I32();
    nine->m_right = r.I32();
    nine->m_bottom = r.I32();
    nine->m_enabled = r.I32() != 0;
    for (int32_t& mode : nine->m_tileModes)
      mode = r.I32();
    nine->m_mesh.dirty = true;
    s.m_nineSlice = nine;
  }
}

} // namespace

bool CSprite::LoadFromChunk(DataReader& r, uint32_t recordOffset) {
  const char* name = m_name; // the slot's: Clear lets go of it
  int32_t index = m_index;
  Clear();
  m_name = name;
  m_index = index;
  r.Seek(recordOffset);
  r.U32(); // the name: the table keeps it
  m_width = r.I32();
  m_height = r.I32();
  m_bboxLeft = float(r.I32());
  m_bboxRight = float(r.I32());
  m_bboxBottom = float(r.I32());
  m_bboxTop = float(r.I32());
  m_transparent = r.I32() != 0;
  m_smooth = r.I32() != 0;
  m_preload = r.I32() != 0;
  m_bboxMode = r.I32();
  m_collisionKind = r.I32();
  m_originX = r.I32();
  m_originY = r.I32();
  int32_t first = r.I32();
  m_frameCount = first;
  m_fromGameData = true;
  if (first != -1) {
    m_kind = SPRITE_KIND_BITMAP;
    ReadBitmapPayload(r, *this, first == 0 ? r.I32() : first);
    return r.Ok();
  }
  int32_t version = r.I32();
  m_kind = r.I32();
  m_playbackSpeed = r.F32At(r.Position());
  r.U32();
  m_playbackSpeedType = r.I32();
  uint32_t sequenceAt = version >= 2 ? r.U32() : 0;
  uint32_t nineSliceAt = version >= 3 ? r.U32() : 0;
  m_frameCount = 0;
  switch (m_kind) {
  case SPRITE_KIND_BITMAP: ReadBitmapPayload(r, *this, r.I32()); break;
  case SPRITE_KIND_SWF: ReadVectorEntries(r, *this, 8); break;
  case SPRITE_KIND_SVG: ReadVectorEntries(r, *this, 1); break;
  case SPRITE_KIND_SKELETAL: ReadSkeletal(r, *this); break;
  default: break; // no payload: no frames
  }
  if (r.Ok()) ReadBlocks(r, *this, sequenceAt, nineSliceAt);
  return r.Ok();
}

bool Sprite_Load(const GameDataChunk& chunk) {
  DataReader r(chunk);
  uint32_t count = r.Count(4);
  if (!r.Ok()) {
    Error_ReportText(r.Error());
    return false;
  }
  uint32_t table = r.Position();
  Sprite_SetGameDataCount(int32_t(count));
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t offset = r.U32At(table + 4 * i);
    if (!offset) continue;
    const char* name = r.StringAt(r.U32At(offset));
    if (r.Ok() && !name) r.Fail("SPRT chunk: sprite %u at offset %u has no name", i, offset);
    if (!r.Ok()) break;
    auto* sprite = new CSprite();
    Sprite_SetSlot(int32_t(i), sprite, name);
    // Filled after it has its slot, so a skeletal report names it.
    sprite->LoadFromChunk(r, offset);
    if (!r.Ok()) break;
  }
  if (r.Ok()) return true;
  Error_ReportText(r.Error());
  return false;
}
