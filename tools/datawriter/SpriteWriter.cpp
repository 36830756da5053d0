// SPRT builder. Blocks (sequence, nine-slice) are written after the record's payload
// and reached through offsets patched once their place is known.
#include "datawriter/SpriteWriter.h"

#include "datawriter/TextureWriter.h"

namespace DataWriter {

namespace {

void EntryRefs(Chunk& chunk, const std::vector<int32_t>& frames, const Chunk* tpag, uint32_t tpagCount) {
  for (int32_t frame : frames) {
    if (frame < 0 || !tpag)
      chunk.NullRef();
    else
      chunk.Ref(tpag->At(TPAGEntryOffset(tpagCount, uint32_t(frame))));
  }
}

void BitmapPayload(Chunk& chunk, const SpriteDef& s, const Chunk* tpag, uint32_t tpagCount) {
  EntryRefs(chunk, s.frames, tpag, tpagCount);
  chunk.U32(uint32_t(s.masks.size()));
  for (const std::vector<uint8_t>& mask : s.masks)
    chunk.Bytes(mask.data(), mask.size());
}

void Record(Chunk& chunk, const SpriteDef& s, const Chunk* tpag, uint32_t tpagCount) {
  chunk.String(s.name);
  for (int32_t word : {s.width, s.height, s.bboxLeft, s.bboxRight, s.bboxBottom, s.bboxTop, int32_t(s.transparent),
                       int32_t(s.smooth), int32_t(s.preload), s.bboxMode, s.collisionKind, s.originX, s.originY})
    chunk.I32(word);
  int32_t frames = int32_t(s.frames.size());
  if (s.layout != SpriteLayout::Versioned) {
    if (s.layout == SpriteLayout::FirstZeroThenCount) chunk.I32(0);
    chunk.I32(frames);
    BitmapPayload(chunk, s, tpag, tpagCount);
    return;
  }
  chunk.I32(-1);
  chunk.I32(s.version);
  chunk.I32(s.kind);
  chunk.F32(s.playbackSpeed);
  chunk.I32(s.playbackSpeedType);
  uint32_t sequenceAt = chunk.Size(), nineSliceAt = 0;
  if (s.version >= 2) chunk.NullRef();
  if (s.version >= 3) nineSliceAt = chunk.Size(), chunk.NullRef();
  switch (s.kind) {
  case 0:
    chunk.I32(frames);
    BitmapPayload(chunk, s, tpag, tpagCount);
    break;
  case 1:
  case 3:
    chunk.I32(s.formatVersion);
    if (s.formatVersion >= (s.kind == 1 ? 8 : 1)) {
      chunk.I32(frames);
      EntryRefs(chunk, s.frames, tpag, tpagCount);
    }
    break;
  case 2:
    chunk.I32(frames);
    EntryRefs(chunk, s.frames, tpag, tpagCount);
    for (int32_t word : {s.formatVersion, 0, 0, 0, 0})
      chunk.I32(word); // version, an unread word, JSON and atlas lengths, the texture count
    break;
  default: break;
  }
  if (s.version >= 2 && s.sequence) {
    chunk.PatchRef(sequenceAt, chunk.Here());
    chunk.U32(0);
    chunk.Bytes(s.sequence->data(), s.sequence->size());
  }
  if (s.version >= 3 && s.nineSlice) {
    const NineSliceDef& n = *s.nineSlice;
    chunk.PatchRef(nineSliceAt, chunk.Here());
    for (int32_t word : {n.left, n.top, n.right, n.bottom, int32_t(n.enabled)})
      chunk.I32(word);
    for (int32_t mode : n.tileModes)
      chunk.I32(mode);
  }
}

} // namespace

Chunk& BuildSPRT(FormWriter& file, const std::vector<SpriteDef>& sprites, const Chunk* tpag, uint32_t tpagCount) {
  Chunk& chunk = file.AddChunk("SPRT");
  chunk.U32(uint32_t(sprites.size()));
  uint32_t table = chunk.Size();
  chunk.Zeros(4 * sprites.size());
  for (size_t i = 0; i < sprites.size(); ++i) {
    if (!sprites[i].present) continue;
    chunk.PatchRef(table + 4 * uint32_t(i), chunk.Here());
    Record(chunk, sprites[i], tpag, tpagCount);
  }
  return chunk;
}

} // namespace DataWriter
