// PATH chunk builder: the offset table first, then the records in slot order.
#include "datawriter/PathWriter.h"

namespace DataWriter {

Chunk& BuildPATH(FormWriter& file, const std::vector<PathDef>& paths) {
  Chunk& chunk = file.AddChunk("PATH");
  chunk.U32(uint32_t(paths.size()));
  uint32_t table = chunk.Size();
  chunk.Zeros(4 * paths.size());
  for (size_t i = 0; i < paths.size(); ++i) {
    const PathDef& path = paths[i];
    if (!path.present) continue;
    chunk.PatchRef(table + 4 * uint32_t(i), chunk.Here());
    if (path.name)
      chunk.String(*path.name);
    else
      chunk.NullRef();
    chunk.I32(path.kind);
    chunk.I32(path.closed ? 1 : 0);
    chunk.I32(path.precision);
    chunk.U32(uint32_t(path.points.size()));
    for (const PathPointDef& point : path.points) {
      chunk.F32(point.x);
      chunk.F32(point.y);
      chunk.F32(point.speed);
    }
  }
  return chunk;
}

} // namespace DataWriter
