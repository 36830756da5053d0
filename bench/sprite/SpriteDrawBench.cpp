// Sprite drawing under load: N CSprite::Draw calls a frame of one 32 x 32 bitmap sprite
// (every other one scaled and rotated) into a 1024 x 768 offscreen target under a view
// of the same size, each frame ended by glFinish, so real time covers the GPU's share.
// Variants: half the sprites off the view (culled before any vertex), and the same quads
// written straight into the batch as the baseline that gives the sprite path's own cost.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "BenchGL.h"
#include "Graphics/GLDevice.h"
#include "Graphics/GLTargets.h"
#include "Graphics/GLTexture.h"
#include "Graphics/GraphicsFrontEnd.h"
#include "Graphics/QuadDraw.h"
#include "Graphics/RenderState.h"
#include "Graphics/TextureTable.h"
#include "Graphics/VertexBatch.h"
#include "Platform/MemoryManager.h"
#include "Sprite/Sprite.h"

namespace {

constexpr int32_t kTargetWidth = 1024, kTargetHeight = 768;

struct Scene {
  WindowHandle window = nullptr;
  GRTexture* target = nullptr;
  TexturePageEntry entry = {};
  CSprite* sprite = nullptr;
};
Scene s_scene;

bool OpenScene() {
  s_scene.window = BenchGL_Open("bench_sprite_draw");
  if (!s_scene.window) return false;
  s_scene.target = GR_Texture_Create(kTargetWidth, kTargetHeight, 0, kTexCreateTarget, kTexFormatRGBA8);
  std::vector<uint32_t> pixels(32 * 32);
  for (size_t i = 0; i < pixels.size(); ++i)
    pixels[i] = 0x80000000u | uint32_t(i * 2654435761u) >> 8;
  int32_t page = Texture_CreateFromPixels(32, 32, pixels.data(), uint32_t(pixels.size() * 4), kTexFormatRGBA8, 0);
  s_scene.entry = TexturePageEntry{0, 0, 32, 32, 0, 0, 32, 32, 32, 32, int16_t(page)};
  s_scene.sprite = Sprite_Get(Sprite_AddEmpty("spr_bench"));
  CSprite* s = s_scene.sprite;
  s->m_width = s->m_height = 32;
  s->m_originX = s->m_originY = 16;
  s->m_cullRadius = 23;
  s->m_frameCount = s->m_frameEntryCount = 1;
  s->m_frames = static_cast<TexturePageEntry**>(MEM_ALLOC(sizeof(TexturePageEntry*)));
  s->m_frames[0] = &s_scene.entry;
  GR_PushRenderTargets();
  GR_SetRenderTarget(0, s_scene.target, nullptr);
  GR_D3D_SetViewport(0, 0, kTargetWidth, kTargetHeight);
  Graphics_SetView(0, 0, kTargetWidth, kTargetHeight, 0);
  RenderStateManager::SetRenderState(12, 1); // alpha blending
  return true;
}

// Sprite i: spread over the target (or, when off is set for it, left of the view);
// every other one scaled by 1.5 and turned.
struct Placement {
  float x, y, scale, angle;
};
Placement Place(int32_t i, bool off) {
  float x = float(16 + (i * 37) % (kTargetWidth - 32)), y = float(16 + (i * 91) % (kTargetHeight - 32));
  if (off) x -= 2 * kTargetWidth;
  return (i & 1) ? Placement{x, y, 1.5f, float(i % 360)} : Placement{x, y, 1.0f, 0.0f};
}

void EndFrame() {
  VertexBuilder_Flush();
  glFinish();
  VertexBuilder_EndFrame();
}

void RunSprites(benchmark::State& state, bool halfCulled) {
  const int32_t n = int32_t(state.range(0));
  for (auto _ : state) {
    for (int32_t i = 0; i < n; ++i) {
      Placement p = Place(i, halfCulled && (i & 2));
      s_scene.sprite->Draw(0, p.x, p.y, p.scale, p.scale, p.angle, 0xFFFFFF, 1.0f);
    }
    EndFrame();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * n);
}

void BM_SpriteDraw(benchmark::State& state) { RunSprites(state, false); }
void BM_SpriteDrawHalfCulled(benchmark::State& state) { RunSprites(state, true); }

// The baseline: the same frames as quads through the quad drawer, without the sprite's
// frame choice and culling.
void BM_QuadDraw(benchmark::State& state) {
  const int32_t n = int32_t(state.range(0));
  for (auto _ : state) {
    for (int32_t i = 0; i < n; ++i) {
      Placement p = Place(i, false);
      Graphics_DrawTPE(&s_scene.entry, 16, 16, p.x, p.y, p.scale, p.scale, p.angle * 0.017453292f, 0xFFFFFF, 1.0f);
    }
    EndFrame();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * n);
}

#define SPRITE_COUNTS                                                                                        \
  ->Arg(1000)->Arg(10000)->Arg(50000)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond)
BENCHMARK(BM_SpriteDraw) SPRITE_COUNTS;
BENCHMARK(BM_SpriteDrawHalfCulled) SPRITE_COUNTS;
BENCHMARK(BM_QuadDraw) SPRITE_COUNTS;

} // namespace

void CloseScene() { BenchGL_Close(s_scene.window); }

int main(int argc, char** argv) { return BenchGL_Main(argc, argv, "bench_sprite_draw", OpenScene, CloseScene); }
