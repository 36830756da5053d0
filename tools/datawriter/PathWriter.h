// The PATH chunk builder of the data-file writer: the path assets with their names,
// kinds, closed flags, precisions and control points.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "datawriter/DataWriter.h"

namespace DataWriter {

struct PathPointDef {
  float x = 0.0f, y = 0.0f;
  float speed = 100.0f; // percent of the follower's path speed
};

// One PATH entry, or an empty slot (offset 0).
struct PathDef {
  std::optional<std::string> name; // nullopt: the record has no name (reference 0)
  int32_t kind = 0;                // 0 straight, 1 smooth
  bool closed = false;
  int32_t precision = 4;
  std::vector<PathPointDef> points;
  bool present = true;

  static PathDef Missing() {
    PathDef def;
    def.present = false;
    return def;
  }
};

// PATH: u32 n, n u32 offsets of path records (0 for an empty slot); each record is
// {u32 name reference, i32 kind, i32 closed, i32 precision, u32 m, m x (f32 x, f32 y,
// f32 speed)} and follows the table inside the chunk.
Chunk& BuildPATH(FormWriter& file, const std::vector<PathDef>& paths);

} // namespace DataWriter
