// BGND builder: records are written back to back after the offset table.
#include "datawriter/BackgroundWriter.h"

#include "datawriter/TextureWriter.h"

namespace DataWriter {

Chunk& BuildBGND(FormWriter& file, const std::vector<BackgroundDef>& backgrounds, const Chunk* tpag,
                 uint32_t tpagCount) {
  Chunk& chunk = file.AddChunk("BGND");
  chunk.U32(uint32_t(backgrounds.size()));
  uint32_t table = chunk.Size();
  chunk.Zeros(4 * backgrounds.size());
  for (size_t i = 0; i < backgrounds.size(); ++i) {
    const BackgroundDef& b = backgrounds[i];
    if (!b.present) continue;
    chunk.PatchRef(table + 4 * uint32_t(i), chunk.Here());
    chunk.String(b.name);
    for (bool flag : {b.transparent, b.smooth, b.preload})
      chunk.U32(flag ? 1 : 0);
    if (b.frame < 0 || !tpag)
      chunk.NullRef();
    else
      chunk.Ref(tpag->At(TPAGEntryOffset(tpagCount, uint32_t(b.frame))));
    chunk.U32(b.tileSetVersion);
    if (b.tileSetVersion < 2) continue;
    for (int32_t word :
         {b.tileWidth, b.tileHeight, b.separatorX, b.separatorY, b.borderX, b.borderY, b.columns})
      chunk.I32(word);
    chunk.U32(b.frameCount);
    chunk.U32(b.tileCount);
    chunk.I32(b.spriteIndex);
    chunk.U64(uint64_t(b.frameLength));
    for (uint32_t word : b.tileFrames)
      chunk.U32(word);
  }
  return chunk;
}

} // namespace DataWriter
