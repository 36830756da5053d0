// Program containers for shader entries: one per stage, the tables of constant
// buffers, uniforms, samplers and vertex inputs in front of the program text (GLSL
// 330: inputs named by semantic and index, constant buffers as `std140, row_major`
// uniform blocks of the buffer's name, uniform offsets in std140). All words are
// little-endian; offsets count from the container's start; names are NUL-terminated.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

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

} // namespace DataWriter
