// Lays a stage out as header, tables, names, then the payload; SHDR as the entry
// table, then each entry followed by the bytes its program entries point at.
#include "datawriter/ProgramWriter.h"

#include <cstring>

namespace DataWriter {

namespace {

void Put(std::vector<uint8_t>& out, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i)
    out[at + size_t(i)] = uint8_t(value >> (8 * i));
}

} // namespace

std::vector<uint8_t> BuildProgramContainer(const ProgramStage& stage) {
  constexpr size_t kHeader = 52;
  size_t bufferAt = kHeader;
  size_t uniformAt = bufferAt + 20 * stage.buffers.size();
  size_t samplerAt = uniformAt + 32 * stage.uniforms.size();
  size_t inputAt = samplerAt + 12 * stage.samplers.size();
  size_t namesAt = inputAt + 20 * stage.inputs.size();
  std::vector<uint8_t> out(namesAt, 0);
  auto name = [&out](const std::string& text) {
    uint32_t at = uint32_t(out.size());
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
    return at;
  };
  auto words = [&out](size_t at, std::initializer_list<uint32_t> values) {
    for (uint32_t v : values) {
      Put(out, at, v);
      at += 4;
    }
  };
  auto table = [](size_t count, size_t at) { return count ? uint32_t(at) : 0u; };
  for (size_t i = 0; i < stage.buffers.size(); ++i) {
    const ProgramBuffer& b = stage.buffers[i];
    uint32_t n = name(b.name);
    words(bufferAt + 20 * i, {n, uint32_t(b.slot), 0, 0, uint32_t(b.size)});
  }
  for (size_t i = 0; i < stage.uniforms.size(); ++i) {
    const ProgramUniform& u = stage.uniforms[i];
    uint32_t n = name(u.name);
    words(uniformAt + 32 * i, {n, uint32_t(u.buffer), uint32_t(u.offset), uint32_t(u.size), uint32_t(u.type),
                               uint32_t(u.columns), uint32_t(u.rows), uint32_t(u.elements)});
  }
  for (size_t i = 0; i < stage.samplers.size(); ++i) {
    uint32_t n = name(stage.samplers[i].name);
    words(samplerAt + 12 * i, {n, uint32_t(stage.samplers[i].slot), 0});
  }
  for (size_t i = 0; i < stage.inputs.size(); ++i) {
    uint32_t n = name(stage.inputs[i].semantic);
    words(inputAt + 20 * i, {n, uint32_t(stage.inputs[i].index), 0, 0, 0});
  }
  uint32_t codeAt = uint32_t(out.size());
  out.insert(out.end(), stage.code.begin(), stage.code.end());
  words(0, {0, uint32_t(stage.buffers.size()), uint32_t(stage.uniforms.size()),
            uint32_t(stage.samplers.size()), 0, uint32_t(stage.inputs.size()), uint32_t(stage.code.size()),
            table(stage.buffers.size(), bufferAt), table(stage.uniforms.size(), uniformAt),
            table(stage.samplers.size(), samplerAt), 0, table(stage.inputs.size(), inputAt), codeAt});
  return out;
}

ShaderDef MakeShaderDef(std::string name, const ProgramStage& vertex, const ProgramStage& pixel) {
  ShaderDef def;
  def.name = std::move(name);
  def.vertex = BuildProgramContainer(vertex);
  def.pixel = BuildProgramContainer(pixel);
  return def;
}

Chunk& BuildSHDR(FormWriter& file, const std::vector<ShaderDef>& shaders) {
  Chunk& c = file.AddChunk("SHDR");
  c.U32(uint32_t(shaders.size()));
  uint32_t table = c.Size();
  c.Zeros(4 * shaders.size());
  auto blob = [&c](const std::vector<uint8_t>& bytes) {
    Label at = c.Here();
    c.Bytes(bytes.data(), bytes.size());
    return at;
  };
  for (size_t i = 0; i < shaders.size(); ++i) {
    const ShaderDef& s = shaders[i];
    if (s.empty) continue;
    c.PatchRef(table + 4 * uint32_t(i), c.Here());
    uint32_t at = c.Size();
    c.String(s.name);
    c.U32(uint32_t(s.kind) | (s.extension ? 0x80000000u : 0));
    c.Zeros(32); // eight program entries, patched below
    c.U32(uint32_t(s.attributes.size()));
    for (const std::string& a : s.attributes)
      c.String(a);
    uint32_t blobTable = 0;
    if (s.extension) {
      c.I32(s.version);
      if (s.version > 0) {
        blobTable = c.Size();
        c.Zeros(32);
      }
    }
    if (s.vertex) c.PatchRef(at + 8 + 24, blob(*s.vertex));
    if (s.pixel) c.PatchRef(at + 8 + 28, blob(*s.pixel));
    for (size_t b = 0; blobTable && b < s.blobs.size() && b < 4; ++b) {
      c.PatchRef(blobTable + 8 * uint32_t(b), blob(s.blobs[b]));
      c.PatchU32(blobTable + 8 * uint32_t(b) + 4, uint32_t(s.blobs[b].size()));
    }
  }
  return c;
}

} // namespace DataWriter
