// Precise collision: 1,000 instances of a 32 x 32 sprite with a round mask, every other
// one scaled by 1.5 and turned, each tested against the 20 instances that follow it
// (all overlapping) per frame through the instance-against-instance tests, integer and
// exact forms; the box-only test of the same pairs is the baseline.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "Sprite/Sprite.h"

namespace {

constexpr int32_t kInstances = 1000, kNeighbours = 20;

struct Scene {
  CSprite* sprite = nullptr;
  std::vector<SpritePose> poses;
};

Scene& TheScene() {
  static Scene scene;
  if (scene.sprite) return scene;
  scene.sprite = Sprite_Get(Sprite_AddEmpty("spr_bench_precise"));
  CSprite* s = scene.sprite;
  s->m_width = s->m_height = 32;
  s->m_originX = s->m_originY = 16;
  s->m_bboxRight = s->m_bboxBottom = 31;
  s->m_frameCount = 1;
  s->m_collisionKind = SPRITE_COLLISION_PRECISE;
  std::vector<uint8_t> pixels(32 * 32);
  for (int32_t y = 0; y < 32; ++y)
    for (int32_t x = 0; x < 32; ++x)
      pixels[size_t(y * 32 + x)] = (x - 15.5f) * (x - 15.5f) + (y - 15.5f) * (y - 15.5f) < 225.0f;
  s->AddMask(pixels.data());
  // Rows of 50, 3 pixels apart: the next 20 in order lie within 60 pixels.
  for (int32_t i = 0; i < kInstances; ++i) {
    float x = float(100 + (i % 50) * 3), y = float(100 + (i / 50) * 3);
    bool turned = i & 1;
    float half = turned ? 34.0f : 16.0f;
    scene.poses.push_back(SpritePose{0, {x - half, y - half, x + half, y + half}, x, y, turned ? 1.5f : 1.0f,
                                     turned ? 1.5f : 1.0f, turned ? float(i % 360) : 0.0f});
  }
  return scene;
}

template <typename Test> void Run(benchmark::State& state, Test test) {
  Scene& scene = TheScene();
  int64_t hits = 0;
  for (auto _ : state) {
    for (int32_t i = 0; i < kInstances; ++i)
      for (int32_t k = 1; k <= kNeighbours; ++k)
        hits += test(scene, scene.poses[size_t(i)], scene.poses[size_t((i + k) % kInstances)]);
  }
  benchmark::DoNotOptimize(hits);
  state.SetItemsProcessed(int64_t(state.iterations()) * kInstances * kNeighbours);
}

void BM_PreciseInteger(benchmark::State& state) {
  Run(state, [](Scene& s, const SpritePose& a, const SpritePose& b) {
    return s.sprite->CollideMasksInteger(a, s.sprite, b);
  });
}
void BM_PreciseExact(benchmark::State& state) {
  Run(state,
      [](Scene& s, const SpritePose& a, const SpritePose& b) { return s.sprite->CollideMasks(a, s.sprite, b); });
}
void BM_BoxOnly(benchmark::State& state) {
  Run(state, [](Scene&, const SpritePose& a, const SpritePose& b) {
    return a.box.left < b.box.right && b.box.left < a.box.right && a.box.top < b.box.bottom &&
           b.box.top < a.box.bottom;
  });
}

BENCHMARK(BM_PreciseInteger)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PreciseExact)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BoxOnly)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
