// Writes the FEDS chunk: the record table first, the records after it.
#include "datawriter/EffectWriter.h"

namespace DataWriter {

Chunk& BuildFEDS(FormWriter& file, const std::vector<EffectDef>& effects) {
  Chunk& chunk = file.AddChunk("FEDS");
  uint32_t count = uint32_t(effects.size());
  chunk.I32(1);
  chunk.U32(count);
  uint32_t table = chunk.Size();
  chunk.Zeros(4 * count);
  for (uint32_t i = 0; i < count; ++i) {
    chunk.PatchRef(table + 4 * i, chunk.Here());
    chunk.String(effects[i].name);
    chunk.String(effects[i].json);
  }
  return chunk;
}

} // namespace DataWriter
