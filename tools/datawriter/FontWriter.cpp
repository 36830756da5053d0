// FONT records: the fixed part, the glyph offset table, then the glyphs (18 bytes each
// and their kerning pairs), all inside the chunk.
#include "datawriter/FontWriter.h"

namespace DataWriter {

namespace {

void WriteRecord(Chunk& chunk, const FontDef& def, int32_t formatVersion) {
  bool modern = formatVersion >= 17;
  if (def.name)
    chunk.String(*def.name);
  else
    chunk.NullRef();
  chunk.String(def.faceName);
  if (modern)
    chunk.F32(def.size);
  else
    chunk.I32(int32_t(def.size));
  chunk.U32(def.bold ? 1 : 0);
  chunk.U32(def.italic ? 1 : 0);
  chunk.U16(def.first);
  chunk.U8(def.charset);
  chunk.U8(def.antialiasPlusOne);
  chunk.U32(def.last);
  if (def.entry)
    chunk.Ref(*def.entry);
  else
    chunk.NullRef();
  chunk.F32(def.scaleX);
  chunk.F32(def.scaleY);
  if (modern) {
    chunk.I32(def.ascenderOffset);
    chunk.I32(def.ascender);
    chunk.I32(def.sdfSpread);
    chunk.I32(def.lineHeight);
  }
  uint32_t count = uint32_t(def.glyphs.size());
  chunk.U32(def.faults.glyphCount.value_or(count));
  uint32_t table = chunk.Size();
  chunk.Zeros(4 * count);
  for (uint32_t i = 0; i < count; ++i) {
    const GlyphDef& g = def.glyphs[i];
    if (i == 0 && def.faults.glyphOffset)
      chunk.PatchU32(table, *def.faults.glyphOffset);
    else
      chunk.PatchRef(table + 4 * i, chunk.Here());
    chunk.U16(g.ch);
    for (int16_t field : {g.x, g.y, g.w, g.h, g.shift, g.offset, g.yoffset})
      chunk.U16(uint16_t(field));
    int16_t pairs = int16_t(g.kerning.size());
    chunk.U16(uint16_t(i == 0 ? def.faults.kerningCount.value_or(pairs) : pairs));
    for (const auto& [preceding, amount] : g.kerning) {
      chunk.U16(uint16_t(preceding));
      chunk.U16(uint16_t(amount));
    }
  }
}

} // namespace

Chunk& BuildFONT(FormWriter& file, const std::vector<FontDef>& fonts, int32_t formatVersion) {
  Chunk& chunk = file.AddChunk("FONT");
  uint32_t count = uint32_t(fonts.size());
  chunk.U32(count);
  chunk.Zeros(4 * count);
  for (uint32_t i = 0; i < count; ++i) {
    if (!fonts[i].present) continue;
    chunk.PatchRef(4 + 4 * i, chunk.Here());
    WriteRecord(chunk, fonts[i], formatVersion);
  }
  return chunk;
}

} // namespace DataWriter
