// The FEDS chunk: the game's effect definitions, each a name and a JSON text (see the
// runner's effect loader for the keys it reads).
#pragma once

#include <string>
#include <vector>

#include "datawriter/DataWriter.h"

namespace DataWriter {

struct EffectDef {
  std::string name;
  std::string json;
};
// FEDS: i32 version 1, u32 n, n u32 offsets of 8-byte records {name, definition text}.
Chunk& BuildFEDS(FormWriter& file, const std::vector<EffectDef>& effects);

} // namespace DataWriter
