// The vertex batch on the OpenGL device: what splits a batch (texture, type, strips and
// fans), fan conversion, refused formats, staging growth and the ring's choice of
// buffers within and across frames.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <functional>
#include <tuple>
#include <utility>

#include "Graphics/BuiltinPrograms.h"
#include "Graphics/GLDevice.h"
#include "Graphics/GLTexture.h"
#include "Graphics/VertexBatch.h"
#include "Graphics/VertexFormat.h"
#include "Object/GC.h"
#include "Platform/MemoryManager.h"
#include "support/HeadlessGL.h"

using headlessgl::HeadlessGL;

namespace {

class VertexBatchTest : public HeadlessGL {
protected:
  void SetUp() override {
    HeadlessGL::SetUp();
    GC_InitGlobalObject();
    ASSERT_TRUE(GR_D3D_InitDisplay(m_window, kWidth, kHeight, 0));
    // Staging that grows draws what it held first: grow it before counting.
    VertexBuilder_Alloc(PR_TRIANGLELIST, nullptr, 16, kVertexBuilderMaxVerts);
    VertexBuilder_Unalloc(kVertexBuilderMaxVerts);
    VertexBuilder_Flush();
    m_batches = VertexBuilder_Stats().batches;
  }
  // Batches drawn since the last call.
  uint64_t Drawn() {
    VertexBuilder_Flush();
    uint64_t now = VertexBuilder_Stats().batches, drawn = now - m_batches;
    m_batches = now;
    return drawn;
  }
  static void Quad(GRTexture* texture) {
    ASSERT_NE(VertexBuilder_Alloc(PR_TRIANGLELIST, texture, 24, 6), nullptr);
  }
  uint64_t m_batches = 0;
};

TEST_F(VertexBatchTest, BuiltinProgramsAreMade) {
  for (int32_t pair = 0; pair < kBuiltinPairs; ++pair)
    EXPECT_NE(BuiltinPrograms_Program(pair), 0u) << pair;
}

TEST_F(VertexBatchTest, OnlyChangesOfTextureTypeOrFormatSplitTheBatch) {
  GRTexture* other = GR_Texture_Create(8, 8, 0, 0, kTexFormatRGBA8);
  Quad(GR_Texture_White());
  Quad(GR_Texture_White());
  EXPECT_EQ(Drawn(), 1u);
  Quad(GR_Texture_White());
  Quad(other);
  Quad(GR_Texture_White());
  EXPECT_EQ(Drawn(), 3u);
  VertexBuilder_Alloc(PR_TRIANGLELIST, nullptr, 16, 3);
  VertexBuilder_Alloc(PR_LINELIST, nullptr, 16, 2);
  VertexBuilder_Alloc(PR_LINELIST, nullptr, 16, 2);
  EXPECT_EQ(Drawn(), 2u);
  // A strip or fan is never merged, even with everything equal.
  VertexBuilder_Alloc(PR_TRIANGLESTRIP, nullptr, 16, 4);
  VertexBuilder_Alloc(PR_TRIANGLESTRIP, nullptr, 16, 4);
  EXPECT_EQ(Drawn(), 2u);
}

TEST_F(VertexBatchTest, FreeingTheBatchesTextureDrawsItFirstAndLetsItGo) {
  GRTexture* texture = GR_Texture_Create(8, 8, 0, 0, kTexFormatRGBA8);
  Quad(texture);
  GR_Texture_Free(texture);
  EXPECT_EQ(VertexBuilder_Count(), 0);
  Quad(GR_Texture_White()); // nothing reads the freed record
  EXPECT_EQ(Drawn(), 2u);
}

TEST_F(VertexBatchTest, FansBecomeTriangleListsAndShortFansDrawNothing) {
  struct Case {
    int32_t fan, vertices, batches;
  };
  const Case cases[] = {{5, 9, 1}, {3, 3, 1}, {2, 0, 0}, {0, 0, 0}};
  for (const Case& c : cases) {
    VertexBuilder_EndFrame();
    VertexBuilder_Alloc(PR_TRIANGLEFAN, nullptr, 16, c.fan);
    EXPECT_EQ(Drawn(), uint64_t(c.batches)) << c.fan;
    EXPECT_EQ(VertexBuilder_Stats().frameVertices, c.vertices) << c.fan;
    EXPECT_EQ(VertexBuilder_Count(), 0);
  }
}

TEST_F(VertexBatchTest, FormatsThatCannotBeSizedAreRefused) {
  VertexFormat_Begin();
  uint32_t empty = uint32_t(VertexFormat_End());
  Quad(GR_Texture_White());
  struct Case {
    uint32_t format;
    const char* line;
  };
  const Case cases[] = {{empty, "Invalid vertex format: 0x1000000\n"},
                        {0x1000077, "Invalid vertex format: 0x1000077\n"},
                        {0, "Invalid vertex format: 0x0\n"}};
  for (const Case& c : cases) {
    Collect();
    EXPECT_EQ(VertexBuilder_Alloc(PR_TRIANGLELIST, nullptr, c.format, 3), nullptr);
    EXPECT_TRUE(Printed(c.line)) << c.line;
  }
  EXPECT_EQ(VertexBuilder_Count(), 6); // the batch before them is untouched
  EXPECT_EQ(Drawn(), 1u);
}

TEST_F(VertexBatchTest, DeclaredFormatsDrawWithTheMatchingBuiltinsOrNotAtAll) {
  VertexFormat_Begin();
  VertexFormat_Add("add", VERTEX_TYPE_FLOAT3, VERTEX_USAGE_POSITION);
  VertexFormat_Add("add", VERTEX_TYPE_COLOUR, VERTEX_USAGE_COLOUR);
  VertexFormat_Add("add", VERTEX_TYPE_FLOAT2, VERTEX_USAGE_TEXCOORD);
  uint32_t textured = uint32_t(VertexFormat_End());
  VertexFormat_Begin();
  VertexFormat_Add("add", VERTEX_TYPE_FLOAT3, VERTEX_USAGE_POSITION);
  uint32_t bare = uint32_t(VertexFormat_End());
  EXPECT_NE(BuiltinPrograms_Layout(BUILTIN_TEXTURED, textured), nullptr);
  Collect();
  VertexBuilder_Alloc(PR_TRIANGLELIST, GR_Texture_White(), textured, 3);
  VertexBuilder_Flush();
  EXPECT_FALSE(Printed("Draw failed due to invalid input layout\n"));
  VertexBuilder_Alloc(PR_TRIANGLELIST, nullptr, bare, 3);
  VertexBuilder_Flush();
  EXPECT_TRUE(Printed("Draw failed due to invalid input layout\n"));
}

TEST_F(VertexBatchTest, StagingThatMustGrowDrawsTheOlderBatchFirst) {
  VertexBuilder_Alloc(PR_TRIANGLELIST, nullptr, 16, 15000);
  auto* more = static_cast<uint8_t*>(VertexBuilder_Alloc(PR_TRIANGLELIST, nullptr, 16, 3000));
  ASSERT_NE(more, nullptr);
  EXPECT_EQ(VertexBuilder_Count(), 3000);
  VertexBuilder_Unalloc(1000);
  EXPECT_EQ(VertexBuilder_Count(), 2000);
  EXPECT_EQ(Drawn(), 2u);
  EXPECT_EQ(VertexBuilder_Stats().largestBatch, 15000);
  // Now it holds both at once.
  VertexBuilder_Alloc(PR_TRIANGLELIST, nullptr, 16, 15000);
  VertexBuilder_Alloc(PR_TRIANGLELIST, nullptr, 16, 3000);
  EXPECT_EQ(Drawn(), 1u);
}

TEST_F(VertexBatchTest, RingBuffersUsedThisFrameAreNeverOrphaned) {
  const int32_t chunk = kVertexBuilderMaxChunkBytes / 24; // vertices of one standard buffer
  VertexBuilder_EndFrame();
  VertexBuilder_Alloc(PR_TRIANGLELIST, nullptr, 24, 3 * 1000);
  VertexBuilder_Flush();
  ASSERT_NE(VertexBuilder_Ring(), nullptr);
  EXPECT_EQ(VertexBuilder_Ring()->size, chunk * 24);
  // Does not fit behind the first batch: the first buffer was used this frame.
  VertexBuilder_Alloc(PR_TRIANGLELIST, nullptr, 24, 3 * 8000);
  VertexBuilder_Flush();
  EXPECT_EQ(VertexBuilder_Stats().ringBuffers, 2);
  // Larger than a standard buffer: one of its own size in whole vertices.
  for (int32_t i = 0; i < 3; ++i)
    VertexBuilder_Alloc(PR_TRIANGLELIST, nullptr, 24, 9000);
  VertexBuilder_Flush();
  ASSERT_EQ(VertexBuilder_Stats().ringBuffers, 3);
  EXPECT_EQ(VertexBuilder_Ring()->next->next->size, 27000 * 24);
  // Next frame the first buffer qualifies again and is taken at offset 0.
  VertexBuilder_EndFrame();
  VertexBuilder_Alloc(PR_TRIANGLELIST, nullptr, 24, 3 * 8000);
  VertexBuilder_Flush();
  EXPECT_EQ(VertexBuilder_Stats().ringBuffers, 3);
  EXPECT_EQ(VertexBuilder_Ring()->writeOffset, 24000 * 24);
}

} // namespace

// Queued quads draw before a texture's pixels are read, written, copied or its GL
// texture is dropped, so reads see them and they never sample what came after.
TEST_F(VertexBatchTest, PixelReadsWritesCopiesAndTextureFlushesDrawTheQueuedBatchFirst) {
  GRTexture* texture = GR_Texture_Create(4, 4, 1, 0, kTexFormatRGBA8);
  GRTexture* other = GR_Texture_Create(4, 4, 1, 0, kTexFormatRGBA8);
  uint8_t pixels[4 * 4 * 4] = {};
  // The copy is itself a quad: one batch of its own after the queued one.
  const std::tuple<const char*, std::function<void()>, uint64_t> ops[] = {
      {"read", [&] { MEM_FREE(GR_Texture_ReadPixels(texture, 0, 0, 4, 4)); }, 1},
      {"write", [&] { GR_Texture_WritePixels(pixels, texture, 0, 0, 4, 4); }, 1},
      {"copy", [&] { GR_Texture_CopyRegion(other, 0, 0, texture, 0, 0, 4, 4); }, 2},
      {"texture flush", [&] { GR_Texture_Flush(texture); }, 1},
  };
  for (const auto& [name, op, drawn] : ops) {
    Quad(texture);
    op();
    EXPECT_EQ(VertexBuilder_Stats().batches, m_batches + drawn) << name;
    m_batches = VertexBuilder_Stats().batches;
  }
  GR_Texture_Free(other);
  GR_Texture_Free(texture);
}
