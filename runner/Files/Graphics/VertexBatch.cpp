// The vertex batch. Staging memory only grows (powers of two) and is kept for the
// process; ring buffers are appended to with unsynchronised mappings and orphaned only
// when not used in the current frame, so the CPU never waits for the GPU. Every
// allocation that sees a change of type, texture, format or render state draws the
// older batch first, with the older states.
#include "Graphics/VertexBatch.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdint>
#include <cstring>

#include "Debug/Console.h"
#include "Graphics/BuiltinPrograms.h"
#include "Graphics/GLDevice.h"
#include "Graphics/GLProgram.h"
#include "Graphics/GLState.h"
#include "Graphics/GLTargets.h"
#include "Graphics/RenderState.h"
#include "Graphics/VertexFormat.h"
#include "Platform/MemoryManager.h"

namespace {

struct Batch {
  int32_t type = -1;
  GRTexture* texture = nullptr;
  uint32_t format = 0;
  int32_t stride = 0;
  int32_t count = 0;
  uint8_t* staging = nullptr;
  uint32_t stagingBytes = 0;
  int32_t capacity = 0;
  bool flushNext = false;
  GRVertexBuffer* first = nullptr;
  GRVertexBuffer* current = nullptr;
  int32_t ringCount = 0;
  uint64_t frame = 0;
  VertexBatchStats stats = {};
};
Batch s_batch;

// What the draw binds, so unchanged bindings are not sent again.
struct Bound {
  uint32_t vao = 0;
  uint32_t program = 0;
  const GRInputLayout* layout = nullptr;
  uint32_t buffer = 0;
  int32_t stride = 0, base = 0;
  uint32_t enabled = 0; // attribute locations enabled
};
Bound s_bound;

// A script program's buffers take the binding points of the built-in blocks, so
// those are filled and bound again at the next draw with the built-in programs.
void ApplyDeviceState(bool builtins) {
  GR_D3D_ApplyState(builtins);
  if (!builtins) GR_D3D_MarkDirty(kStateConstants);
}

GLenum Topology(int32_t type) {
  switch (type) {
  case PR_LINELIST:
    return GL_LINES;
  case PR_LINESTRIP:
    return GL_LINE_STRIP;
  case PR_TRIANGLELIST:
    return GL_TRIANGLES;
  case PR_TRIANGLESTRIP:
    return GL_TRIANGLE_STRIP;
  default:
    return GL_POINTS;
  }
}

// The built-in pair that draws a format while no script program is set; -1 for none.
int32_t BuiltinPairFor(uint32_t format) {
  uint32_t usages = 0;
  if (format & kVertexFormatDeclared) {
    const CVertexFormat* f = VertexFormat_Get(format);
    usages = f ? f->usageMask : 0;
  } else {
    usages = format == 16 ? 0x06 : format == 24 ? 0x16 : format == 36 ? 0x1E : 0;
  }
  switch (usages) {
  case 0x06:
    return BUILTIN_COLOUR;
  case 0x16:
    return BUILTIN_TEXTURED;
  case 0x1E:
    return GR_D3D_StateCache().lighting ? BUILTIN_LIT36 : BUILTIN_UNLIT36;
  default:
    return -1;
  }
}

void BindLayout(const GRInputLayout* layout, uint32_t buffer, int32_t stride, int32_t base) {
  if (layout == s_bound.layout && buffer == s_bound.buffer && stride == s_bound.stride &&
      base == s_bound.base)
    return;
  glBindBuffer(GL_ARRAY_BUFFER, buffer);
  uint32_t enabled = 0;
  for (int32_t i = 0; i < layout->count; ++i) {
    const InputAttribute& a = layout->attributes[i];
    const void* at = reinterpret_cast<const void*>(intptr_t(base + a.offset));
    if (a.integer)
      glVertexAttribIPointer(a.location, a.components, a.glType, stride, at);
    else
      glVertexAttribPointer(a.location, a.components, a.glType, a.normalised ? GL_TRUE : GL_FALSE, stride,
                            at);
    enabled |= 1u << a.location;
  }
  for (uint32_t location = 0; location < 32; ++location) {
    uint32_t bit = 1u << location;
    if ((enabled & bit) && !(s_bound.enabled & bit)) glEnableVertexAttribArray(location);
    if (!(enabled & bit) && (s_bound.enabled & bit)) glDisableVertexAttribArray(location);
  }
  s_bound.layout = layout;
  s_bound.buffer = buffer;
  s_bound.stride = stride;
  s_bound.base = base;
  s_bound.enabled = enabled;
}

// The ring buffer the next bytes go to, with the offset they go at.
GRVertexBuffer* FindRingBuffer(int32_t bytes, int32_t stride, int32_t& offset) {
  GRVertexBuffer* current = s_batch.current;
  if (current) {
    int32_t at = (current->writeOffset + stride - 1) / stride * stride;
    if (int64_t(at) + bytes <= current->size) {
      offset = at;
      return current;
    }
    // The others in ring order after the current one, the current one last.
    GRVertexBuffer* b = current->next ? current->next : s_batch.first;
    for (int32_t i = 0; i < s_batch.ringCount; ++i) {
      ++s_batch.stats.ringSearches;
      if (b->size >= bytes && b->lastFrame < s_batch.frame) {
        offset = 0;
        b->writeOffset = 0;
        return b;
      }
      b = b->next ? b->next : s_batch.first;
    }
  }
  GRVertexBuffer* made = static_cast<GRVertexBuffer*>(MEM_ALLOC(sizeof(GRVertexBuffer)));
  int32_t least = bytes > kVertexBuilderMaxChunkBytes ? bytes : kVertexBuilderMaxChunkBytes;
  if (!made->Create(s_batch.format, least / stride, kVertexBufferDynamic)) {
    MEM_FREE(made);
    return nullptr;
  }
  made->lastFrame = s_batch.frame;
  GRVertexBuffer** tail = &s_batch.first;
  while (*tail)
    tail = &(*tail)->next;
  *tail = made;
  ++s_batch.ringCount;
  s_batch.stats.ringBuffers = s_batch.ringCount;
  offset = 0;
  return made;
}

void EmptyBatch() {
  s_batch.count = 0;
  s_batch.type = -1;
  s_batch.flushNext = true;
}

void DrawBatch() {
  Batch& b = s_batch;
  if (b.count > b.stats.largestBatch) b.stats.largestBatch = b.count;
  bool fan = b.type == PR_TRIANGLEFAN;
  if (fan && b.count < 3) return;
  int64_t wide = (fan ? (int64_t(b.count) - 2) * 3 : b.count) * b.stride;
  if (wide > INT32_MAX) return;
  int32_t drawCount = fan ? (b.count - 2) * 3 : b.count;
  int32_t bytes = int32_t(wide);
  int32_t offset = 0;
  GRVertexBuffer* buffer = FindRingBuffer(bytes, b.stride, offset);
  if (!buffer) return;
  b.current = buffer;
  glBindBuffer(GL_ARRAY_BUFFER, buffer->buffer);
  s_bound.buffer = 0; // the binding above may not be the draw's
  GLbitfield access = GL_MAP_WRITE_BIT | GL_MAP_UNSYNCHRONIZED_BIT |
                      (offset == 0 ? GL_MAP_INVALIDATE_BUFFER_BIT : GL_MAP_INVALIDATE_RANGE_BIT);
  uint8_t* out = static_cast<uint8_t*>(glMapBufferRange(GL_ARRAY_BUFFER, offset, bytes, access));
  if (!out) {
    GR_GL_CHECK("GR_D3D_Context->Map");
    return;
  }
  buffer->lastFrame = b.frame;
  if (fan) {
    size_t s = size_t(b.stride);
    for (int32_t i = 1; i < b.count - 1; ++i) {
      memcpy(out, b.staging, s);
      memcpy(out + s, b.staging + size_t(i) * s, 2 * s);
      out += 3 * s;
    }
  } else {
    memcpy(out, b.staging, size_t(bytes));
  }
  glUnmapBuffer(GL_ARRAY_BUFFER);
  GR_SetTexture(GR_Shader_BaseTextureStage(), b.texture);
  VertexBuilder_Draw(fan ? PR_TRIANGLELIST : b.type, drawCount, offset, b.format, buffer->buffer);
  buffer->writeOffset = offset + bytes;
  b.stats.frameVertices += drawCount;
  if (b.stats.frameVertices > b.stats.largestFrameVertices)
    b.stats.largestFrameVertices = b.stats.frameVertices;
  ++b.stats.batches;
}

} // namespace

bool GRVertexBuffer::Create(uint32_t formatId, int32_t vertexCount, uint32_t createFlags) {
  next = nullptr;
  flags = createFlags;
  format = formatId;
  stride = VertexBuilder_Stride(formatId);
  writeOffset = 0;
  lastFrame = 0;
  buffer = 0;
  int64_t bytes = int64_t(vertexCount) * stride;
  size = bytes > 0 && bytes <= INT32_MAX ? int32_t(bytes) : 0;
  if (size == 0) return false;
  glGenBuffers(1, &buffer);
  glBindBuffer(GL_ARRAY_BUFFER, buffer);
  glBufferData(GL_ARRAY_BUFFER, size, nullptr,
               (flags & kVertexBufferDynamic) ? GL_STREAM_DRAW : GL_STATIC_DRAW);
  s_bound.buffer = 0;
  int32_t result = GR_GL_CHECK("GR_D3D_Device->CreateBuffer");
  if (result >= 0) return true;
  Release();
  return false;
}

void GRVertexBuffer::Update(const void* bytes, int32_t length) {
  if (!buffer || !bytes || length <= 0) return;
  glBindBuffer(GL_ARRAY_BUFFER, buffer);
  glBufferSubData(GL_ARRAY_BUFFER, 0, length < size ? length : size, bytes);
  s_bound.buffer = 0;
}

void GRVertexBuffer::Release() {
  if (buffer) glDeleteBuffers(1, &buffer);
  if (s_bound.buffer == buffer) s_bound.buffer = 0;
  buffer = 0;
}

int32_t VertexBuilder_Stride(uint32_t format) {
  int32_t stride = int32_t(format);
  if (format & kVertexFormatDeclared) {
    const CVertexFormat* f = VertexFormat_Get(format);
    stride = f ? f->stride : 0;
  }
  if (stride > 0) return stride;
  // An unknown format, or one declared without elements: nothing can be sized by it.
  DebugConsole->Output("Invalid vertex format: 0x%x\n", format);
  return 0;
}

void* VertexBuilder_Alloc(int32_t type, GRTexture* texture, uint32_t format, int32_t n) {
  Batch& b = s_batch;
  ++b.stats.allocCalls;
  if (n < 0) n = 0;
  int32_t keep = b.count;
  if (texture != b.texture || type != b.type || format != b.format || RenderStateManager::AnyDirty() != 0 ||
      b.flushNext || int64_t(b.count) + n > b.capacity) {
    int32_t stride = VertexBuilder_Stride(format);
    if (stride <= 0) return nullptr;
    bool grew = int64_t(b.count) + n > b.capacity && b.count <= kVertexBuilderMaxVerts;
    keep = grew ? b.count : 0;
    VertexBuilder_Flush();
    b.type = type;
    b.texture = texture;
    b.format = format;
    b.stride = stride;
    b.flushNext = type == PR_LINESTRIP || type == PR_TRIANGLESTRIP || type == PR_TRIANGLEFAN;
  }
  uint64_t needed = (uint64_t(keep) + uint64_t(n)) * uint64_t(b.stride);
  if (needed > uint64_t(INT32_MAX)) return nullptr; // no caller asks for 2 GB of vertices
  if (needed > b.stagingBytes) {
    uint64_t bytes = 1;
    while (bytes < needed)
      bytes <<= 1;
    b.staging = static_cast<uint8_t*>(MEM_REALLOC(b.staging, bytes));
    b.stagingBytes = uint32_t(bytes);
  }
  b.capacity = int32_t(b.stagingBytes / uint32_t(b.stride));
  uint8_t* room = b.staging + size_t(b.count) * size_t(b.stride);
  b.count += n;
  return room;
}

void VertexBuilder_Unalloc(int32_t n) {
  if (n <= 0) return;
  s_batch.count = n < s_batch.count ? s_batch.count - n : 0;
}

void VertexBuilder_Flush() {
  if (s_batch.type != -1) {
    if (s_batch.count > 0 && s_batch.stride > 0 && GR_D3D_State().deviceExists) DrawBatch();
    EmptyBatch();
  }
  RenderStateManager::Flush();
}

void VertexBuilder_Draw(int32_t type, int32_t count, int32_t byteOffset, uint32_t format, uint32_t buffer) {
  int32_t stride = VertexBuilder_Stride(format);
  if (stride <= 0 || count <= 0) return;
  const GRInputLayout* layout = nullptr;
  uint32_t program = 0;
  ShaderProgram* shader = GR_Shader_Get(GR_Shader_Current());
  bool builtins = !(shader && shader->program);
  if (!builtins) {
    program = shader->program;
    GR_Shader_ApplyConstantBuffers(GR_Shader_Current());
    layout = GR_Shader_GetInputLayout(GR_Shader_Current(), format);
  } else {
    int32_t pair = BuiltinPairFor(format);
    program = BuiltinPrograms_Program(pair);
    layout = BuiltinPrograms_Layout(pair, format);
  }
  if (!layout || !program) {
    DebugConsole->Output("Draw failed due to invalid input layout\n");
    return;
  }
  if (!s_bound.vao) {
    glGenVertexArrays(1, &s_bound.vao);
    glBindVertexArray(s_bound.vao);
  }
  // A whole number of strides in: start at that vertex, so the attribute pointers
  // stay as they are from one batch to the next in the same buffer.
  int32_t base = byteOffset % stride;
  BindLayout(layout, buffer, stride, base);
  if (program != s_bound.program) {
    glUseProgram(program);
    s_bound.program = program;
  }
  ApplyDeviceState(builtins);
  glDrawArrays(Topology(type), byteOffset / stride, count);
}

void VertexBuilder_DrawBuffer(int32_t type, int32_t count, int32_t byteOffset, uint32_t format,
                              GRTexture* texture, GRVertexBuffer* buffer) {
  if (!buffer) return;
  VertexBuilder_Flush();
  GR_SetTexture(GR_Shader_BaseTextureStage(), texture);
  VertexBuilder_Draw(type, count, byteOffset, format, buffer->buffer);
}

void VertexBuilder_EndFrame() {
  ++s_batch.frame;
  s_batch.count = 0;
  s_batch.type = -1;
  s_batch.stats.frameVertices = 0;
}

void VertexBuilder_ForgetTexture(GRTexture* texture) {
  if (!texture || s_batch.texture != texture) return;
  VertexBuilder_Flush();
  s_batch.texture = nullptr;
}

void VertexBuilder_CreateBuiltins() {
  VertexBuilder_ReleaseAll();
  BuiltinPrograms_Create();
  RenderState_SetBatchFlush(VertexBuilder_Flush);
}

void VertexBuilder_ReleaseAll() {
  for (GRVertexBuffer* b = s_batch.first; b;) {
    GRVertexBuffer* next = b->next;
    b->Release();
    MEM_FREE(b);
    b = next;
  }
  s_batch.first = s_batch.current = nullptr;
  s_batch.ringCount = 0;
  s_batch.stats.ringBuffers = 0;
  BuiltinPrograms_Release();
  if (s_bound.vao) glDeleteVertexArrays(1, &s_bound.vao);
  s_bound = {};
}

const VertexBatchStats& VertexBuilder_Stats() { return s_batch.stats; }
int32_t VertexBuilder_Count() { return s_batch.count; }
const GRVertexBuffer* VertexBuilder_Ring() { return s_batch.first; }

void VertexBatch_ResetState() {
  MEM_FREE(s_batch.staging);
  // Ring records whose device went without a release (no device to release them on).
  for (GRVertexBuffer* b = s_batch.first; b;) {
    GRVertexBuffer* next = b->next;
    MEM_FREE(b);
    b = next;
  }
  s_batch = Batch{};
  s_bound = {};
}
