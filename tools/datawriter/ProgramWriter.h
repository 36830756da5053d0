// Program containers for shader entries: one per stage, the tables of constant
// buffers, uniforms, samplers and vertex inputs in front of the program text (GLSL
// 330: inputs named by semantic and index, constant buffers as `std140, row_major`
// uniform blocks of the buffer's name, uniform offsets in std140). All words are
// little-endian; offsets count from the container's start; names are NUL-terminated.
// The SHDR chunk lists shader entries whose vertex and pixel entries point at such
// containers (or at an error text in place of a program).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "datawriter/DataWriter.h"

namespace DataWriter {

struct ProgramBuffer {
  std::string name;
  int32_t slot = 0;
  int32_t size = 0;
};
struct ProgramUniform {
  std::string name;
  int32_t buffer = 0; // index in the stage's buffers
  int32_t offset = 0, size = 4;
  int32_t type = 5; // floating point
  int32_t columns = 1, rows = 1;
  int32_t elements = 0; // 0: not an array
};
struct ProgramSampler {
  std::string name;
  int32_t slot = 0;
};
struct ProgramInput {
  std::string semantic;
  int32_t index = 0;
};

struct ProgramStage {
  std::vector<ProgramBuffer> buffers;
  std::vector<ProgramUniform> uniforms;
  std::vector<ProgramSampler> samplers;
  std::vector<ProgramInput> inputs;
  std::string code; // the program text, or any payload (stored as given)
};

std::vector<uint8_t> BuildProgramContainer(const ProgramStage& stage);

struct ShaderDef {
  bool empty = false; // an entry offset of 0
  std::string name;
  int32_t kind = 1;
  // The bytes the vertex and pixel entries point at (a container, an error text or
  // any payload); absent: offset 0.
  std::optional<std::vector<uint8_t>> vertex, pixel;
  std::vector<std::string> attributes;
  bool extension = false; // bit 31 of the kind
  int32_t version = 0;
  std::vector<std::vector<uint8_t>> blobs; // up to four, written when version > 0
};
// Containers of the two stages as a shader's entries.
ShaderDef MakeShaderDef(std::string name, const ProgramStage& vertex, const ProgramStage& pixel);
Chunk& BuildSHDR(FormWriter& file, const std::vector<ShaderDef>& shaders);

} // namespace DataWriter
