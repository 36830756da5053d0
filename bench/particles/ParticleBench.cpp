// Particles under load: 10,000 and 50,000 live shape particles (wiggling, colour mode 1)
// stepped and drawn each frame into a 1024 x 768 offscreen target under a view of the
// same size, each frame ended by glFinish so real time covers the GPU's share. Beside
// it the step alone, and as the baseline the same number of textured quads written
// straight into the vertex batch (the vertex-batch benchmark's shape of work).
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>

#include <benchmark/benchmark.h>

#include "Base/Random.h"
#include "BenchGL.h"
#include "Graphics/BuiltinImages.h"
#include "Graphics/GLTargets.h"
#include "Graphics/GLTexture.h"
#include "Graphics/GraphicsFrontEnd.h"
#include "Graphics/RenderState.h"
#include "Graphics/VertexBatch.h"
#include "Particle/ParticleSystem.h"
#include "Particle/ParticleType.h"

namespace {

constexpr int32_t kTargetWidth = 1024, kTargetHeight = 768;

struct Scene {
  WindowHandle window = nullptr;
  GRTexture* target = nullptr;
  GRTexture* shape = nullptr; // the baseline's texture
  int32_t type = -1;
};
Scene s_scene;

bool OpenScene() {
  s_scene.window = BenchGL_Open("bench_particles");
  if (!s_scene.window) return false;
  BuiltinImages_Register(BuiltinImages_Table());
  s_scene.target = GR_Texture_Create(kTargetWidth, kTargetHeight, 0, kTexCreateTarget, kTexFormatRGBA8);
  s_scene.shape = BuiltinImages_CreateTexture(2);
  GR_PushRenderTargets();
  GR_SetRenderTarget(0, s_scene.target, nullptr);
  GR_D3D_SetViewport(0, 0, kTargetWidth, kTargetHeight);
  Graphics_SetView(0, 0, kTargetWidth, kTargetHeight, 0);
  RenderStateManager::SetRenderState(RS_ALPHABLENDENABLE, 1);
  int32_t t = s_scene.type = ParticleType_Create();
  ParticleType_SetShape(t, 1);
  ParticleType_SetSize(t, 0.1f, 0.25f, 0, 0.05f);
  ParticleType_SetLife(t, 1 << 30, 1 << 30); // the count stays as made
  ParticleType_SetSpeed(t, 0.2f, 1.0f, 0, 0.5f);
  ParticleType_SetDirection(t, 0, 360, 0, 20);
  ParticleType_SetOrientation(t, 0, 360, 1, 10, false);
  ParticleType_SetColour2(t, 0x2080FF, 0xFF4010);
  ParticleType_SetAlpha2(t, 1, 0.5f);
  return true;
}

void EndFrame() {
  VertexBuilder_Flush();
  glFinish();
  VertexBuilder_EndFrame();
}

// A system of n particles spread over the target.
int32_t MakeSystem(int32_t n) {
  Random_SetSeed(7);
  int32_t ps = ParticleSystem_Create(-1, true, nullptr, -1);
  for (int32_t i = 0; i < n; ++i)
    Particles_Create(ps, float(Random_Real(kTargetWidth)), float(Random_Real(kTargetHeight)), s_scene.type,
                     1);
  return ps;
}

void RunParticles(benchmark::State& state, bool draw) {
  const int32_t n = int32_t(state.range(0));
  int32_t ps = MakeSystem(n);
  for (auto _ : state) {
    ParticleSystem_Update(ps);
    if (draw) {
      ParticleSystem_Draw(ps, 0xFFFFFF, 1.0f);
      EndFrame();
    }
  }
  state.counters["live"] = double(ParticleSystem_CountParticles(ps));
  ParticleSystem_Destroy(ps);
  state.SetItemsProcessed(int64_t(state.iterations()) * n);
}

void BM_ParticlesStepDraw(benchmark::State& state) { RunParticles(state, true); }
void BM_ParticlesStep(benchmark::State& state) { RunParticles(state, false); }

struct Vertex24 {
  float u, v;
  uint32_t colour;
  float x, y, z;
};

// The baseline: n quads of the shape's size straight into the batch.
void BM_BatchQuads(benchmark::State& state) {
  const int32_t n = int32_t(state.range(0));
  for (auto _ : state) {
    for (int32_t i = 0; i < n; ++i) {
      auto* v = static_cast<Vertex24*>(VertexBuilder_Alloc(PR_TRIANGLELIST, s_scene.shape, 24, 6));
      float x = float((i * 37) % kTargetWidth), y = float((i * 91) % kTargetHeight), h = 8.0f;
      const float cx[6] = {-h, h, h, h, -h, -h}, cy[6] = {-h, -h, h, h, h, -h};
      const float u[6] = {0, 1, 1, 1, 0, 0}, w[6] = {0, 0, 1, 1, 1, 0};
      for (int32_t k = 0; k < 6; ++k)
        v[k] = {u[k], w[k], 0xFF80C0FFu, x + cx[k], y + cy[k], 0.0f};
    }
    EndFrame();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * n);
}

#define PARTICLE_COUNTS                                                                                      \
  ->Arg(10000)->Arg(50000)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond)
BENCHMARK(BM_ParticlesStepDraw) PARTICLE_COUNTS;
BENCHMARK(BM_ParticlesStep) PARTICLE_COUNTS;
BENCHMARK(BM_BatchQuads) PARTICLE_COUNTS;

void CloseScene() {
  GR_Texture_Free(s_scene.shape);
  BenchGL_Close(s_scene.window);
}

} // namespace

int main(int argc, char** argv) { return BenchGL_Main(argc, argv, "bench_particles", OpenScene, CloseScene); }
