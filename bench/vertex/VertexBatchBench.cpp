// The vertex batch under load: N textured quads a frame through VertexBuilder_Alloc
// into a 1024 x 768 offscreen target with alpha blending, each frame ended by
// glFinish, so real time covers the GPU's share (llvmpipe's threads count in the
// process CPU time). Variants: a texture change every 100 quads, 1 x 1 quads, and raw
// GL (one buffer upload and one draw a frame) as the baseline. Counters: batches a frame.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "BenchWindow.h"
#include "Debug/Console.h"
#include "Graphics/GLDevice.h"
#include "Graphics/GLProgram.h"
#include "Graphics/GLState.h"
#include "Graphics/GLTargets.h"
#include "Graphics/GLTexture.h"
#include "Graphics/RenderState.h"
#include "Graphics/Transforms.h"
#include "Graphics/VertexBatch.h"
#include "Platform/MemoryManager.h"
#include "Platform/Thread.h"
#include "Runtime/Runtime.h"

namespace {

constexpr int32_t kTargetWidth = 1024, kTargetHeight = 768;

struct Scene {
  GRTexture* target = nullptr;
  GRTexture* textures[2] = {};
};
Scene s_scene;

bool OpenScene(WindowHandle window) {
  if (!GR_D3D_InitDisplay(window, 64, 48, 0) || !GR_D3D_State().deviceExists)
    return false;
  s_scene.target = GR_Texture_Create(kTargetWidth, kTargetHeight, 0, kTexCreateTarget, kTexFormatRGBA8);
  std::vector<uint32_t> pixels(32 * 32);
  for (int32_t t = 0; t < 2; ++t) {
    for (size_t i = 0; i < pixels.size(); ++i)
      pixels[i] = 0x80000000u | uint32_t(i * 2654435761u >> (8 * t)) >> 8;
    s_scene.textures[t] = GR_Texture_Create(32, 32, 0, 0, kTexFormatRGBA8);
    Graphics::CopySurface(s_scene.textures[t], 32, 32, pixels.data(), pixels.size() * 4, kTexFormatRGBA8);
  }
  GR_PushRenderTargets();
  GR_SetRenderTarget(0, s_scene.target, nullptr);
  GR_D3D_SetViewport(0, 0, kTargetWidth, kTargetHeight);
  // Pixels to clip space: x right, y down.
  float projection[16] = {};
  projection[0] = 2.0f / kTargetWidth;
  projection[5] = -2.0f / kTargetHeight;
  projection[10] = 1.0f;
  projection[12] = -1.0f;
  projection[13] = 1.0f;
  projection[15] = 1.0f;
  Graphics_SetMatrix(kMatrixProjection, projection);
  RenderStateManager::SetRenderState(12, 1); // alpha blending, as sprites draw
  return true;
}

// One quad's six vertices in the 24-byte layout: texture coordinate, colour, position.
struct Vertex24 {
  float u, v;
  uint32_t colour;
  float x, y, z;
};
void WriteQuad(Vertex24* out, int32_t i, float size) {
  float x = float((i * 37) % (kTargetWidth - 32)), y = float((i * 91) % (kTargetHeight - 32));
  const float corners[6][2] = {{0, 0}, {1, 0}, {0, 1}, {0, 1}, {1, 0}, {1, 1}};
  for (int32_t k = 0; k < 6; ++k)
    out[k] = {corners[k][0], corners[k][1], 0xFFFFFFFFu, x + corners[k][0] * size, y + corners[k][1] * size,
              0.0f};
}

void Finish(benchmark::State& state, uint64_t batches) {
  state.counters["batches"] = benchmark::Counter(double(batches), benchmark::Counter::kAvgIterations);
  state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}

void RunBatch(benchmark::State& state, int32_t changeEvery, float size) {
  const int32_t n = int32_t(state.range(0));
  uint64_t start = VertexBuilder_Stats().batches;
  for (auto _ : state) {
    for (int32_t i = 0; i < n; ++i) {
      GRTexture* texture = s_scene.textures[changeEvery ? (i / changeEvery) & 1 : 0];
      auto* v = static_cast<Vertex24*>(VertexBuilder_Alloc(PR_TRIANGLELIST, texture, 24, 6));
      WriteQuad(v, i, size);
    }
    VertexBuilder_Flush();
    glFinish();
    VertexBuilder_EndFrame();
  }
  Finish(state, VertexBuilder_Stats().batches - start);
}

void BM_Batch(benchmark::State& state) { RunBatch(state, 0, 32.0f); }
void BM_BatchTextureEvery100(benchmark::State& state) { RunBatch(state, 100, 32.0f); }
void BM_BatchTinyQuads(benchmark::State& state) { RunBatch(state, 0, 1.0f); }

// The baseline: the same quads and blending straight through GL, one orphaned buffer
// upload and one draw a frame with a program of its own.
void BM_RawGL(benchmark::State& state) {
  const int32_t n = int32_t(state.range(0));
  const char* vs =
      "#version 330\nin vec2 TEXCOORD0; in vec4 COLOR0; in vec3 POSITION0; out vec2 uv; out vec4 c;\n"
      "void main() { gl_Position = vec4(POSITION0.x / 512.0 - 1.0, 1.0 - POSITION0.y / 384.0, 0.0, 1.0);"
      " uv = TEXCOORD0; c = COLOR0; }\n";
  const char* fs = "#version 330\nuniform sampler2D t; in vec2 uv; in vec4 c; out vec4 o;\n"
                   "void main() { o = texture(t, uv) * c; }\n";
  uint32_t v =
      GLProgram_CompileStage(GL_VERTEX_SHADER, reinterpret_cast<const uint8_t*>(vs), uint32_t(strlen(vs)));
  uint32_t f =
      GLProgram_CompileStage(GL_FRAGMENT_SHADER, reinterpret_cast<const uint8_t*>(fs), uint32_t(strlen(fs)));
  const char* names[] = {"TEXCOORD0", "COLOR0", "POSITION0"};
  uint32_t program = GLProgram_Link(v, f, names, 3);
  GLuint vao = 0, buffer = 0;
  glGenVertexArrays(1, &vao);
  glBindVertexArray(vao);
  glGenBuffers(1, &buffer);
  glBindBuffer(GL_ARRAY_BUFFER, buffer);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 24, reinterpret_cast<void*>(0));
  glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, 24, reinterpret_cast<void*>(8));
  glVertexAttribPointer(2, 3, GL_FLOAT, GL_FALSE, 24, reinterpret_cast<void*>(12));
  for (GLuint i = 0; i < 3; ++i)
    glEnableVertexAttribArray(i);
  glUseProgram(program);
  GR_Texture_Prepare(s_scene.textures[0], false, -1);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, s_scene.textures[0]->resources->texture);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  std::vector<Vertex24> vertices(size_t(n) * 6);
  for (auto _ : state) {
    for (int32_t i = 0; i < n; ++i)
      WriteQuad(&vertices[size_t(i) * 6], i, 32.0f);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof(Vertex24)), nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(vertices.size() * sizeof(Vertex24)), vertices.data());
    glDrawArrays(GL_TRIANGLES, 0, GLsizei(vertices.size()));
    glFinish();
  }
  Finish(state, state.iterations());
  glDeleteBuffers(1, &buffer);
  glDeleteVertexArrays(1, &vao);
  glDeleteProgram(program);
  glDeleteShader(v);
  glDeleteShader(f);
  // The batch's own bindings are sent again from scratch.
  VertexBuilder_ReleaseAll();
  VertexBuilder_CreateBuiltins();
  GR_D3D_MarkDirty(kStateAll);
}

#define QUAD_COUNTS                                                                                          \
  ->Arg(1000)->Arg(10000)->Arg(50000)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond)
BENCHMARK(BM_Batch) QUAD_COUNTS;
BENCHMARK(BM_BatchTextureEvery100) QUAD_COUNTS;
BENCHMARK(BM_BatchTinyQuads) QUAD_COUNTS;
BENCHMARK(BM_RawGL) QUAD_COUNTS;

} // namespace

int main(int argc, char** argv) { return Bench_RunOnGLWindow(argc, argv, "bench_vertex_batch", OpenScene); }
