// The one vertex batch all immediate drawing goes through: callers ask for room for n
// vertices of a primitive type, texture and format, write them, and consecutive
// requests with the same type, texture, format and render states pile up into one
// draw. A flush copies the batch into a ring of GL vertex buffers written without
// synchronisation (a buffer is only orphaned when not used this frame) and draws it
// with the current script program or the built-in ones. Main thread only.
#pragma once

#include <cstdint>

struct GRTexture;

enum PrimitiveType : int32_t {
  PR_POINTLIST = 1,
  PR_LINELIST = 2,
  PR_LINESTRIP = 3,
  PR_TRIANGLELIST = 4,
  PR_TRIANGLESTRIP = 5,
  PR_TRIANGLEFAN = 6,
};

// The textured, coloured vertex of format 24 that quads, shapes and sprites write.
struct Vertex24 {
  float u, v;
  uint32_t colour;
  float x, y, z;
};
static_assert(sizeof(Vertex24) == 24, "the batch's format 24");
constexpr uint32_t kFormat24 = 24;

constexpr uint32_t kVertexBufferDynamic = 0x2;
constexpr int32_t kVertexBuilderMaxVerts = 16384;
constexpr int32_t kVertexBuilderMaxChunkBytes = 0x90000;

// One GL vertex buffer: a ring entry (dynamic) or a frozen vertex buffer's GPU copy.
struct GRVertexBuffer {
  GRVertexBuffer* next;
  uint32_t flags;
  uint32_t buffer; // GL buffer name
  uint32_t format;
  int32_t stride;
  int32_t writeOffset;
  int32_t size;
  uint64_t lastFrame;

  bool Create(uint32_t formatId, int32_t vertexCount, uint32_t createFlags);
  void Update(const void* bytes, int32_t length);
  void Release();
};

struct VertexBatchStats {
  uint64_t allocCalls;
  uint64_t batches; // drawn so far ("vbatches")
  int32_t largestBatch;
  int32_t frameVertices, largestFrameVertices;
  uint64_t ringSearches;
  int32_t ringBuffers;
};

// The stride of a format id; 0 after "Invalid vertex format" for a declared id that
// names no format or a format without elements.
int32_t VertexBuilder_Stride(uint32_t format);

// Room for n vertices, or null (nothing allocated) for a format without a stride.
void* VertexBuilder_Alloc(int32_t type, GRTexture* texture, uint32_t format, int32_t n);
void VertexBuilder_Unalloc(int32_t n);
void VertexBuilder_Flush();
inline int32_t VertexBuilder_GetMaxVerts() { return kVertexBuilderMaxVerts; }
inline int32_t VertexBuilder_MaxChunkBytes() { return kVertexBuilderMaxChunkBytes; }
void VertexBuilder_Draw(int32_t type, int32_t count, int32_t byteOffset, uint32_t format, uint32_t buffer);
void VertexBuilder_DrawBuffer(int32_t type, int32_t count, int32_t byteOffset, uint32_t format,
                              GRTexture* texture, GRVertexBuffer* buffer);
void VertexBuilder_EndFrame();
// A texture about to be freed: a batch drawing from it is drawn now and lets it go.
void VertexBuilder_ForgetTexture(GRTexture* texture);
void VertexBuilder_CreateBuiltins();
void VertexBuilder_ReleaseAll();

const VertexBatchStats& VertexBuilder_Stats();
// The vertices in the batch now, and the first ring buffer (the ring is linked).
int32_t VertexBuilder_Count();
const GRVertexBuffer* VertexBuilder_Ring();

// Frees the staging memory and the ring records and zeroes the statistics (device
// objects go with the device first).
void VertexBatch_ResetState();
