// Program containers parsed through the bounded reader (every table, name and the
// payload must lie inside the container), the program table, uniform storage with the
// std140 placement rules, and the input layouts cached per format key. A program's
// GL objects and its derived tables are dropped at a device release and rebuilt from
// the kept stage infos; the constant buffers' CPU copies are never dropped.
#include "Graphics/GLProgram.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdio>
#include <cstring>
#include <iterator>
#include <strings.h>

#include "Base/DataReader.h"
#include "Code/Exception.h"
#include "Debug/Console.h"
#include "Graphics/GLDevice.h"
#include "Graphics/VertexBatch.h"
#include "Graphics/VertexFormat.h"
#include "Platform/MemoryManager.h"

namespace {

constexpr int32_t kMaxBufferSize = 65536; // 4096 registers of 16 bytes
constexpr int32_t kTypeFloat = 5;

ShaderProgram** s_programs = nullptr;
int32_t s_programCount = 0;
int32_t s_current = -1, s_currentKind = 0;
int32_t s_baseStage = 0; // the stage the batch binds its texture to

char* CopyName(const char* name) { return MemoryManager_StrDup(name ? name : ""); }

template <typename T> T* AllocArray(int32_t count) {
  return count > 0 ? static_cast<T*>(MEM_ALLOC(sizeof(T) * size_t(count))) : nullptr;
}

// One table of the container: count entries of `size` bytes at `offset`, each read by
// `read` (reader, entry offset, entry). An absent table (offset 0) has no entries.
template <typename T, typename Read>
T* ReadTable(DataReader& r, int32_t& count, uint32_t offset, uint32_t size, Read read) {
  if (offset == 0 || count <= 0) {
    count = 0;
    return nullptr;
  }
  if (uint64_t(uint32_t(count)) * size > 0xFFFFFFFFu || !r.BytesAt(offset, uint32_t(count) * size)) {
    r.Fail("SHDR: a table of %d entries at offset %u leaves the program", count, offset);
    count = 0;
    return nullptr;
  }
  T* table = AllocArray<T>(count);
  for (int32_t i = 0; i < count; ++i)
    read(r, offset + uint32_t(i) * size, table[i]);
  return table;
}

template <typename T> void FreeNames(T* rows, int32_t count, char* T::*name) {
  for (int32_t i = 0; i < count; ++i)
    MEM_FREE(rows[i].*name);
}

void FreeStage(ShaderStageInfo& s) {
  FreeNames(s.buffers, s.bufferCount, &ShaderBufferEntry::name);
  FreeNames(s.uniforms, s.uniformCount, &ShaderUniformEntry::name);
  FreeNames(s.samplers, s.samplerCount, &ShaderSamplerEntry::name);
  FreeNames(s.fourth, s.fourthCount, &ShaderSamplerEntry::name);
  FreeNames(s.inputs, s.inputCount, &ShaderInputEntry::semantic);
  MEM_FREE(s.buffers);
  MEM_FREE(s.uniforms);
  MEM_FREE(s.samplers);
  MEM_FREE(s.fourth);
  MEM_FREE(s.inputs);
  MEM_FREE(s.bytecode);
  s = {};
}

bool ParseStage(const uint8_t* bytes, uint32_t size, ShaderStageInfo& out) {
  out = {};
  if (!bytes) return false;
  GameDataChunk chunk{bytes, size, 0, size, "SHDR"};
  DataReader r(chunk);
  out.header = r.U32At(0);
  out.bufferCount = r.I32At(4);
  out.uniformCount = r.I32At(8);
  out.samplerCount = r.I32At(12);
  out.fourthCount = r.I32At(16);
  out.inputCount = r.I32At(20);
  out.bytecodeSize = r.U32At(24);
  auto name = [](DataReader& rd, uint32_t at) { return CopyName(rd.StringAt(rd.U32At(at))); };
  out.buffers = ReadTable<ShaderBufferEntry>(
      r, out.bufferCount, r.U32At(28), 20, [&](DataReader& rd, uint32_t at, ShaderBufferEntry& e) {
        e = {name(rd, at), rd.I32At(at + 4), {rd.I32At(at + 8), rd.I32At(at + 12)}, rd.I32At(at + 16)};
        if (e.size < 0 || e.size > kMaxBufferSize) rd.Fail("SHDR: constant buffer of %d bytes", e.size);
      });
  out.uniforms = ReadTable<ShaderUniformEntry>(
      r, out.uniformCount, r.U32At(32), 32, [&](DataReader& rd, uint32_t at, ShaderUniformEntry& e) {
        e = {name(rd, at),      rd.I32At(at + 4),  rd.I32At(at + 8),  rd.I32At(at + 12),
             rd.I32At(at + 16), rd.I32At(at + 20), rd.I32At(at + 24), rd.I32At(at + 28)};
      });
  auto sampler = [&](DataReader& rd, uint32_t at, ShaderSamplerEntry& e) {
    e = {name(rd, at), rd.I32At(at + 4), rd.I32At(at + 8)};
  };
  out.samplers = ReadTable<ShaderSamplerEntry>(r, out.samplerCount, r.U32At(36), 12, sampler);
  out.fourth = ReadTable<ShaderSamplerEntry>(r, out.fourthCount, r.U32At(40), 12, sampler);
  out.inputs = ReadTable<ShaderInputEntry>(
      r, out.inputCount, r.U32At(44), 20, [&](DataReader& rd, uint32_t at, ShaderInputEntry& e) {
        e = {name(rd, at), rd.I32At(at + 4), {rd.I32At(at + 8), rd.I32At(at + 12), rd.I32At(at + 16)}};
      });
  const uint8_t* code = out.bytecodeSize ? r.BytesAt(r.U32At(48), out.bytecodeSize) : nullptr;
  if (out.bytecodeSize && !code) r.Fail("SHDR: program of %u bytes leaves the container", out.bytecodeSize);
  if (code) {
    out.bytecode = static_cast<uint8_t*>(MEM_ALLOC(out.bytecodeSize));
    memcpy(out.bytecode, code, out.bytecodeSize);
  }
  if (r.Ok() && out.bytecode) return true;
  DebugConsole->Output("%s\n", r.Ok() ? "SHDR: program without code" : r.Error());
  FreeStage(out);
  return false;
}

// The tables made from the stage infos with the device objects (dropped at release).
void FreeDerivedTables(ShaderProgram& p) {
  FreeNames(p.samplers, p.samplerCount, &ShaderSampler::name);
  FreeNames(p.uniforms, p.uniformCount, &ShaderUniform::name);
  MEM_FREE(p.samplers);
  MEM_FREE(p.uniforms);
  MEM_FREE(p.inputs);
  p.samplers = nullptr;
  p.uniforms = nullptr;
  p.inputs = nullptr;
  p.samplerCount = p.uniformCount = p.inputCount = 0;
  InputLayoutCache_Release(p.layouts);
}

void ReleaseDeviceObjects(ShaderProgram& p) {
  if (p.program) glDeleteProgram(p.program);
  if (p.vertexShader) glDeleteShader(p.vertexShader);
  if (p.pixelShader) glDeleteShader(p.pixelShader);
  p.program = p.vertexShader = p.pixelShader = 0;
  for (int32_t i = 0; i < p.bufferCount; ++i) {
    if (p.buffers[i].buffer) glDeleteBuffers(1, &p.buffers[i].buffer);
    p.buffers[i].buffer = 0;
  }
}

void FreeProgram(ShaderProgram* p) {
  if (!p) return;
  FreeDerivedTables(*p);
  for (int32_t i = 0; i < p->bufferCount; ++i)
    MEM_FREE(p->buffers[i].cpu);
  MEM_FREE(p->buffers);
  FreeStage(p->vertex);
  FreeStage(p->pixel);
  MEM_FREE(p);
}

const ShaderBufferEntry* BufferEntry(const ShaderProgram& p, int32_t index) {
  return index < p.vertex.bufferCount ? &p.vertex.buffers[index]
                                      : &p.pixel.buffers[index - p.vertex.bufferCount];
}

// The stage objects and the program linked over them, with the inputs at their
// locations (input i at location i, named by semantic and index).
int32_t MakeProgramObjects(ShaderProgram& p) {
  p.vertexShader = GLProgram_CompileStage(GL_VERTEX_SHADER, p.vertex.bytecode, p.vertex.bytecodeSize);
  if (!p.vertexShader) return -1;
  p.pixelShader = GLProgram_CompileStage(GL_FRAGMENT_SHADER, p.pixel.bytecode, p.pixel.bytecodeSize);
  if (!p.pixelShader) return -2;
  int32_t count = p.vertex.inputCount < 32 ? p.vertex.inputCount : 32;
  char names[32][64];
  const char* pointers[32];
  for (int32_t i = 0; i < count; ++i) {
    snprintf(names[i], sizeof names[i], "%s%d", p.vertex.inputs[i].semantic, p.vertex.inputs[i].index);
    pointers[i] = names[i];
  }
  p.program = GLProgram_Link(p.vertexShader, p.pixelShader, pointers, count);
  return p.program ? 0 : -2;
}

// Steps after the stage objects: device buffers, samplers, uniforms, vertex inputs.
void MakeDerived(ShaderProgram& p) {
  for (int32_t i = 0; i < p.bufferCount; ++i) {
    ShaderConstantBuffer& b = p.buffers[i];
    glGenBuffers(1, &b.buffer);
    glBindBuffer(GL_UNIFORM_BUFFER, b.buffer);
    glBufferData(GL_UNIFORM_BUFFER, b.size, nullptr, GL_DYNAMIC_DRAW);
    if (GR_GL_CHECK("GR_D3D_Device->CreateBuffer") < 0 && b.buffer) {
      glDeleteBuffers(1, &b.buffer);
      b.buffer = 0;
    }
    b.dirty = 1;
    GLuint block = glGetUniformBlockIndex(p.program, BufferEntry(p, i)->name);
    if (block != GL_INVALID_INDEX)
      glUniformBlockBinding(p.program, block, GLuint(Shader_BlockBinding(b.stage, b.slot)));
  }
  glBindBuffer(GL_UNIFORM_BUFFER, 0);
  p.samplerCount = p.vertex.samplerCount + p.pixel.samplerCount;
  p.samplers = AllocArray<ShaderSampler>(p.samplerCount);
  for (int32_t i = 0; i < p.samplerCount; ++i) {
    bool vertex = i < p.vertex.samplerCount;
    const ShaderSamplerEntry& e = vertex ? p.vertex.samplers[i] : p.pixel.samplers[i - p.vertex.samplerCount];
    p.samplers[i] = {CopyName(e.name), e.slot, vertex ? 0 : 1};
    GLint location = glGetUniformLocation(p.program, e.name);
    if (location >= 0) glProgramUniform1i(p.program, location, e.slot);
  }
  int32_t total = p.vertex.uniformCount + p.pixel.uniformCount;
  p.uniforms = AllocArray<ShaderUniform>(total);
  p.uniformCount = 0;
  for (int32_t i = 0; i < total; ++i) {
    bool vertex = i < p.vertex.uniformCount;
    const ShaderUniformEntry& e = vertex ? p.vertex.uniforms[i] : p.pixel.uniforms[i - p.vertex.uniformCount];
    int32_t buffer = vertex ? e.buffer : e.buffer + p.vertex.bufferCount;
    bool inStage = vertex ? e.buffer >= 0 && e.buffer < p.vertex.bufferCount
                          : e.buffer >= 0 && e.buffer < p.pixel.bufferCount;
    // A uniform outside its buffer (or in none) is dropped: its handle would write
    // past the CPU copy.
    if (!inStage || e.offset < 0 || e.size < 0 || e.size > p.buffers[buffer].size - e.offset) continue;
    p.uniforms[p.uniformCount++] = {CopyName(e.name), p.buffers[buffer].cpu + e.offset,
                                    buffer,           e.offset,
                                    e.size,           e.type,
                                    e.columns,        e.rows,
                                    e.elements};
  }
  p.inputCount = p.vertex.inputCount;
  p.inputs = AllocArray<VertexInput>(p.inputCount);
  for (int32_t i = 0; i < p.inputCount; ++i)
    p.inputs[i] = {Shader_UsageOfSemantic(p.vertex.inputs[i].semantic), p.vertex.inputs[i].index};
}

ShaderUniform* CurrentUniform(int32_t handle, ShaderProgram** program = nullptr) {
  ShaderProgram* p = GR_Shader_Get(s_current);
  if (!p || handle < 0 || handle >= p->uniformCount) return nullptr;
  if (program) *program = p;
  return &p->uniforms[handle];
}

// Stores `count` square matrices of dim x dim floats transposed, each row in a 16-byte
// register with its unused floats 0, never past the uniform's size.
void StoreTransposed(ShaderUniform& u, const float* src, int32_t count, int32_t dim) {
  for (int32_t m = 0; m < count; ++m) {
    for (int32_t r = 0; r < dim; ++r) {
      float row[4] = {0, 0, 0, 0};
      for (int32_t c = 0; c < dim; ++c)
        row[c] = src[m * dim * dim + c * dim + r];
      int32_t at = (m * dim + r) * 16;
      if (at >= u.size) return;
      int32_t bytes = u.size - at < 16 ? u.size - at : 16;
      memcpy(u.data + at, row, size_t(bytes));
    }
  }
}

template <typename T> bool SetArray(const char* name, int32_t handle, int32_t count, const T* values) {
  ShaderUniform* u = CurrentUniform(handle);
  if (!u || count < 0) return false;
  int64_t room = int64_t(u->rows) * u->columns * (u->elements > 1 ? u->elements : 1);
  if (room < count) {
    Error_Report("%s: Array too large for shader", name);
    return false;
  }
  GR_Shader_SetUniformData(s_current, handle, values, count * 4);
  return true;
}

template <typename T> bool SetVector(int32_t handle, int32_t count, const T values[4]) {
  if (!CurrentUniform(handle)) return false;
  if (count < 1) count = 1;
  if (count > 4) count = 4;
  T packed[4] = {};
  for (int32_t i = 0; i < count; ++i)
    packed[i] = values[i];
  GR_Shader_SetUniformData(s_current, handle, packed, count * 4);
  return true;
}

} // namespace

int32_t Shader_UsageOfSemantic(const char* name) {
  for (int32_t usage = 1; usage <= 12; ++usage)
    if (name && strcasecmp(name, VertexUsage_SemanticName(usage)) == 0) return usage;
  return VERTEX_USAGE_TEXCOORD;
}

namespace {

// Whether a shader or program object reached its status; its log goes to the debug
// console when not.
bool Succeeded(GLuint object, GLenum status, void (*getiv)(GLuint, GLenum, GLint*),
               void (*getLog)(GLuint, GLsizei, GLsizei*, GLchar*), const char* what) {
  GLint ok = 0;
  getiv(object, status, &ok);
  if (ok) return true;
  char log[1024] = "";
  getLog(object, sizeof log, nullptr, log);
  DebugConsole->Output("GLSL %s: %s\n", what, log);
  return false;
}

} // namespace

uint32_t GLProgram_CompileStage(uint32_t glStage, const uint8_t* source, uint32_t size) {
  // GLSL text only: a NUL inside it (compiled Direct3D code has many) is refused.
  if (!source) return 0;
  while (size > 0 && source[size - 1] == 0)
    --size;
  if (size == 0 || memchr(source, 0, size)) return 0;
  GLuint shader = glCreateShader(glStage);
  const GLchar* text = reinterpret_cast<const GLchar*>(source);
  GLint length = GLint(size);
  glShaderSource(shader, 1, &text, &length);
  glCompileShader(shader);
  if (Succeeded(shader, GL_COMPILE_STATUS, glGetShaderiv, glGetShaderInfoLog,
                glStage == GL_VERTEX_SHADER ? "vertex stage" : "pixel stage"))
    return shader;
  glDeleteShader(shader);
  return 0;
}

uint32_t GLProgram_Link(uint32_t vertexShader, uint32_t pixelShader, const char* const* inputNames,
                        int32_t inputCount) {
  GLuint program = glCreateProgram();
  glAttachShader(program, vertexShader);
  glAttachShader(program, pixelShader);
  for (int32_t i = 0; i < inputCount; ++i)
    glBindAttribLocation(program, GLuint(i), inputNames[i]);
  glLinkProgram(program);
  if (Succeeded(program, GL_LINK_STATUS, glGetProgramiv, glGetProgramInfoLog, "link")) return program;
  glDeleteProgram(program);
  return 0;
}

int32_t GR_Shader_Create(const uint8_t* vertex, uint32_t vertexSize, const uint8_t* pixel,
                         uint32_t pixelSize) {
  ShaderProgram* p = static_cast<ShaderProgram*>(MEM_ALLOC(sizeof(ShaderProgram)));
  p->layouts.lastHit = -1;
  int32_t result = 0;
  if (!ParseStage(vertex, vertexSize, p->vertex))
    result = -1;
  else if (!ParseStage(pixel, pixelSize, p->pixel))
    result = -2;
  if (result == 0) {
    p->bufferCount = p->vertex.bufferCount + p->pixel.bufferCount;
    p->buffers = AllocArray<ShaderConstantBuffer>(p->bufferCount);
    for (int32_t i = 0; i < p->bufferCount; ++i) {
      const ShaderBufferEntry* e = BufferEntry(*p, i);
      int32_t size = e->size;
      p->buffers[i] = {e->slot,
                       size,
                       i < p->vertex.bufferCount ? 0 : 1,
                       static_cast<uint8_t*>(MEM_ALLOC(size_t(size > 0 ? size : 1))),
                       0,
                       1};
    }
    result = MakeProgramObjects(*p);
  }
  if (result < 0) {
    ReleaseDeviceObjects(*p);
    FreeProgram(p);
    return result;
  }
  MakeDerived(*p);
  MemoryManager::ReAllocVar(s_programs, sizeof(ShaderProgram*) * size_t(s_programCount + 1), __FILE__,
                            __LINE__);
  s_programs[s_programCount] = p;
  return s_programCount++;
}

ShaderProgram* GR_Shader_Get(int32_t program) {
  return program >= 0 && program < s_programCount ? s_programs[program] : nullptr;
}
int32_t GR_Shader_Count() { return s_programCount; }

int32_t GR_Shader_GetUniform(int32_t program, const char* name) {
  ShaderProgram* p = GR_Shader_Get(program);
  if (!p || !name) return -1;
  for (int32_t i = 0; i < p->uniformCount; ++i) {
    const char* n = p->uniforms[i].name;
    if (strcmp(n, name) == 0 || (n[0] == '_' && strcmp(n + 1, name) == 0)) return i;
  }
  return -1;
}

int32_t GR_Shader_GetSampler(int32_t program, const char* name) {
  ShaderProgram* p = GR_Shader_Get(program);
  if (!p || !name) return -1;
  constexpr const char kPrefix[] = "sampler__";
  for (int32_t i = 0; i < p->samplerCount; ++i) {
    const char* n = p->samplers[i].name;
    if (strcmp(n, name) == 0 ||
        (strncmp(n, kPrefix, sizeof kPrefix - 1) == 0 && strcmp(n + sizeof kPrefix - 1, name) == 0))
      return p->samplers[i].slot;
  }
  return -1;
}

void GR_Shader_SetCurrent(int32_t program, int32_t kind) {
  if (program != s_current) VertexBuilder_Flush();
  s_current = program;
  s_currentKind = kind;
  s_baseStage = GR_Shader_Get(program) ? GR_Shader_GetSampler(program, "hm_BaseTexture") : 0;
}
int32_t GR_Shader_BaseTextureStage() { return s_baseStage; }
int32_t GR_Shader_Current() { return s_current; }

void GR_Shader_SetUniformData(int32_t program, int32_t handle, const void* bytes, int32_t n) {
  ShaderProgram* p = GR_Shader_Get(program);
  if (!p || handle < 0 || handle >= p->uniformCount || !bytes || n < 0) return;
  // What is drawn so far keeps the values it was drawn with.
  VertexBuilder_Flush();
  ShaderUniform& u = p->uniforms[handle];
  const uint8_t* src = static_cast<const uint8_t*>(bytes);
  if (u.columns != 4 && u.elements != 0 && u.rows == 1) {
    // Each array element takes a 16-byte register. The sizes come from the program's
    // data, so the arithmetic is wide.
    int64_t e = int64_t(u.columns) * 4;
    int64_t k = e > 0 ? n / e : 0;
    if (k == 0) {
      DebugConsole->Output("Trying to set too little data for shader uniform %s...\n", u.name);
      return;
    }
    if (int64_t(u.size) < k * 16 + e - 16) {
      DebugConsole->Output("Trying to set too much data for shader uniform %s...\n", u.name);
      return;
    }
    for (int64_t i = 0; i < k; ++i)
      memcpy(u.data + i * 16, src + i * e, size_t(e));
    int64_t rest = n - k * e, at = k * 16;
    if (rest > 0 && at < u.size)
      memcpy(u.data + at, src + k * e, size_t(rest < u.size - at ? rest : u.size - at));
  } else if (s_currentKind == 1 && u.type == kTypeFloat && u.rows == u.columns && u.rows >= 2 &&
             u.rows <= 4) {
    int32_t dim = u.rows;
    StoreTransposed(u, reinterpret_cast<const float*>(src), n / (dim * dim * 4), dim);
  } else {
    memcpy(u.data, src, size_t(n < u.size ? n : u.size));
  }
  p->buffers[u.buffer].dirty = 1;
}

bool Shader_SetUniformF(int32_t handle, int32_t count, const float values[4]) {
  return SetVector(handle, count, values);
}
bool Shader_SetUniformI(int32_t handle, int32_t count, const int32_t values[4]) {
  return SetVector(handle, count, values);
}
bool Shader_SetUniformFArray(int32_t handle, int32_t count, const float* values) {
  return SetArray("shader_set_uniform_f_array", handle, count, values);
}
bool Shader_SetUniformIArray(int32_t handle, int32_t count, const int32_t* values) {
  return SetArray("shader_set_uniform_i_array", handle, count, values);
}
bool Shader_SetUniformMatrix(int32_t handle, int32_t count, const float* values) {
  if (!CurrentUniform(handle) || count < 0) return false;
  GR_Shader_SetUniformData(s_current, handle, values, count * 64);
  return true;
}

void GR_Shader_ApplyConstantBuffers(int32_t program) {
  ShaderProgram* p = GR_Shader_Get(program);
  if (!p) return;
  for (int32_t i = 0; i < p->bufferCount; ++i) {
    ShaderConstantBuffer& b = p->buffers[i];
    if (!b.buffer || b.size == 0) continue;
    if (b.dirty) {
      glBindBuffer(GL_UNIFORM_BUFFER, b.buffer);
      glBufferSubData(GL_UNIFORM_BUFFER, 0, b.size, b.cpu);
      b.dirty = 0;
    }
    glBindBufferBase(GL_UNIFORM_BUFFER, GLuint(Shader_BlockBinding(b.stage, b.slot)), b.buffer);
  }
}

namespace {

struct DeviceFormatRow {
  int32_t components;
  GLenum type;
  uint8_t normalised, integer;
};
constexpr DeviceFormatRow kDeviceFormats[] = {{1, GL_FLOAT, 0, 0},         {2, GL_FLOAT, 0, 0},
                                              {3, GL_FLOAT, 0, 0},         {4, GL_FLOAT, 0, 0},
                                              {4, GL_UNSIGNED_BYTE, 1, 0}, {4, GL_UNSIGNED_BYTE, 0, 1}};

struct FixedElement {
  int32_t usage, deviceFormat, offset;
};
constexpr FixedElement kFixed16[] = {{VERTEX_USAGE_POSITION, VERTEX_DEVICE_R32G32B32_FLOAT, 0},
                                     {VERTEX_USAGE_COLOUR, VERTEX_DEVICE_R8G8B8A8_UNORM, 12}};
constexpr FixedElement kFixed24[] = {{VERTEX_USAGE_TEXCOORD, VERTEX_DEVICE_R32G32_FLOAT, 0},
                                     {VERTEX_USAGE_COLOUR, VERTEX_DEVICE_R8G8B8A8_UNORM, 8},
                                     {VERTEX_USAGE_POSITION, VERTEX_DEVICE_R32G32B32_FLOAT, 12}};
constexpr FixedElement kFixed36[] = {{VERTEX_USAGE_POSITION, VERTEX_DEVICE_R32G32B32_FLOAT, 0},
                                     {VERTEX_USAGE_NORMAL, VERTEX_DEVICE_R32G32B32_FLOAT, 12},
                                     {VERTEX_USAGE_COLOUR, VERTEX_DEVICE_R8G8B8A8_UNORM, 24},
                                     {VERTEX_USAGE_TEXCOORD, VERTEX_DEVICE_R32G32_FLOAT, 28}};

void AddAttribute(GRInputLayout& layout, int32_t location, int32_t deviceFormat, int32_t offset) {
  if (layout.count >= 32 || deviceFormat < 0 || deviceFormat > VERTEX_DEVICE_R8G8B8A8_UINT) return;
  const DeviceFormatRow& f = kDeviceFormats[deviceFormat];
  layout.attributes[layout.count++] = {uint32_t(location), f.components, f.type,
                                       f.normalised,       f.integer,    offset};
}

// The fixed layout's element for an input (index unused: each usage appears once).
const FixedElement* FindFixed(uint32_t key, int32_t usage) {
  auto find = [usage](const FixedElement* rows, size_t n) -> const FixedElement* {
    for (size_t i = 0; i < n; ++i)
      if (rows[i].usage == usage) return &rows[i];
    return nullptr;
  };
  switch (key) {
  case 16:
    return find(kFixed16, std::size(kFixed16));
  case 24:
    return find(kFixed24, std::size(kFixed24));
  case 36:
    return find(kFixed36, std::size(kFixed36));
  default:
    return nullptr;
  }
}

} // namespace

GRInputLayout* GR_GetInputLayout(uint32_t key, InputLayoutCache& cache, const VertexInput* inputs,
                                 int32_t inputCount, bool haveProgram) {
  if (!inputs || inputCount <= 0 || !haveProgram) return nullptr;
  if (cache.lastHit >= 0 && cache.lastHit < cache.count && cache.entries[cache.lastHit].key == key)
    return cache.entries[cache.lastHit].layout;
  for (int32_t i = 0; i < cache.count; ++i) {
    if (cache.entries[i].key != key) continue;
    cache.lastHit = i;
    return cache.entries[i].layout;
  }
  GRInputLayout layout = {};
  const CVertexFormat* format = (key & kVertexFormatDeclared) ? VertexFormat_Get(key) : nullptr;
  for (int32_t i = 0; i < inputCount && i < 32; ++i) {
    if (format) {
      for (int32_t e = 0; e < format->elementCount; ++e) {
        const VertexLayoutDesc& d = format->layout[e];
        if (d.usage != inputs[i].usage || d.semanticIndex != inputs[i].index) continue;
        AddAttribute(layout, i, d.deviceFormat, d.offset);
        break;
      }
    } else if (const FixedElement* f = FindFixed(key, inputs[i].usage)) {
      AddAttribute(layout, i, f->deviceFormat, f->offset);
    }
  }
  GRInputLayout* made = nullptr;
  if (layout.count > 0) {
    made = static_cast<GRInputLayout*>(MEM_ALLOC(sizeof(GRInputLayout)));
    *made = layout;
  }
  MemoryManager::ReAllocVar(cache.entries, sizeof(*cache.entries) * size_t(cache.count + 1), __FILE__,
                            __LINE__);
  cache.entries[cache.count] = {key, made};
  cache.lastHit = cache.count++;
  return made;
}

GRInputLayout* GR_Shader_GetInputLayout(int32_t program, uint32_t key) {
  ShaderProgram* p = GR_Shader_Get(program);
  if (!p) return nullptr;
  return GR_GetInputLayout(key, p->layouts, p->inputs, p->inputCount, p->program != 0);
}

void InputLayoutCache_Release(InputLayoutCache& cache) {
  for (int32_t i = 0; i < cache.count; ++i)
    MEM_FREE(cache.entries[i].layout);
  MEM_FREE(cache.entries);
  cache = {0, nullptr, -1};
}

void GR_Shader_ReleaseAll() {
  for (int32_t i = 0; i < s_programCount; ++i) {
    ReleaseDeviceObjects(*s_programs[i]);
    FreeDerivedTables(*s_programs[i]);
  }
}

void GR_Shader_RecreateAll() {
  for (int32_t i = 0; i < s_programCount; ++i) {
    ShaderProgram& p = *s_programs[i];
    if (MakeProgramObjects(p) < 0) {
      ReleaseDeviceObjects(p);
      continue;
    }
    MakeDerived(p);
  }
}

void GLProgram_ResetState() {
  for (int32_t i = 0; i < s_programCount; ++i)
    FreeProgram(s_programs[i]);
  MEM_FREE(s_programs);
  s_programs = nullptr;
  s_programCount = 0;
  s_current = -1;
  s_currentKind = 0;
  s_baseStage = 0;
}
