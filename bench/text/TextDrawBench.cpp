// Text drawing under load: Text_Draw of 200 lines of 40 characters a frame with a font
// from a FONT chunk (its page from TXTR, its entry from TPAG) into a 1024 x 768 offscreen
// target, against the same 8,000 quads drawn one page-entry quad at a time (how single
// -frame sprites reach the batch). Each frame ends with glFinish, so real time covers
// the GPU's share. Counters: batches a frame.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "BenchGL.h"
#include "Graphics/DrawColour.h"
#include "Graphics/GLDevice.h"
#include "Graphics/GLTargets.h"
#include "Graphics/GLTexture.h"
#include "Graphics/GraphicsFrontEnd.h"
#include "Graphics/QuadDraw.h"
#include "Graphics/TextDraw.h"
#include "Graphics/TextureTable.h"
#include "Graphics/VertexBatch.h"
#include "Runner/GameData.h"
#include "Sprite/Font.h"
#include "datawriter/DataWriter.h"
#include "datawriter/FontWriter.h"
#include "datawriter/TextureWriter.h"

namespace {

using namespace DataWriter;

constexpr int32_t kTargetWidth = 1024, kTargetHeight = 768;
constexpr int32_t kLines = 200, kColumns = 40;
constexpr int32_t kCell = 12; // glyph cells on the page: 16 x 6 of them, characters 32 to 127

struct Scene {
  WindowHandle window = nullptr;
  GRTexture* target = nullptr;
  std::vector<uint8_t> image; // the game data the font points into
  std::vector<std::string> lines;
};
Scene s_scene;

// A 192 x 72 page of 96 glyph cells, each a solid 8 x 10 block, and a font over it.
std::vector<uint8_t> BuildGame() {
  TexturePageDef page;
  page.width = 16 * kCell;
  page.height = 6 * kCell;
  page.rgba.assign(size_t(page.width * page.height * 4), 0);
  FontDef font;
  for (int32_t c = 32; c < 128; ++c) {
    int32_t cx = (c - 32) % 16 * kCell + 1, cy = (c - 32) / 16 * kCell + 1;
    for (int32_t y = cy; y < cy + 10; ++y)
      for (int32_t x = cx; x < cx + 8; ++x)
        for (int32_t k = 0; k < 4; ++k)
          page.rgba[size_t((y * page.width + x) * 4 + k)] = 0xFF;
    GlyphDef g;
    g.ch = uint16_t(c);
    g.x = int16_t(cx), g.y = int16_t(cy), g.w = 8, g.h = 10, g.shift = 9;
    font.glyphs.push_back(g);
  }
  FormWriter file;
  BuildGEN8(file, Gen8Def{});
  BuildTXTR(file, {page});
  TexturePageEntryDef entry;
  entry.width = entry.targetWidth = entry.boundingWidth = int16_t(page.width);
  entry.height = entry.targetHeight = entry.boundingHeight = int16_t(page.height);
  Chunk& tpag = BuildTPAG(file, {entry});
  font.entry = tpag.At(TPAGEntryOffset(1, 0));
  BuildFONT(file, {font}, 17);
  return file.Build();
}

void TextFrame();
void QuadFrame();
void Present();

bool OpenScene() {
  s_scene.window = BenchGL_Open("bench_text_draw");
  if (!s_scene.window) return false;
  s_scene.image = BuildGame();
  LoadGameDataHeader(s_scene.image.data(), uint32_t(s_scene.image.size()));
  if (!ProcessGameDataChunks(s_scene.image.data(), uint32_t(s_scene.image.size())) || !Font_SetCurrent(0))
    return false;
  s_scene.target = GR_Texture_Create(kTargetWidth, kTargetHeight, 0, kTexCreateTarget, kTexFormatRGBA8);
  GR_PushRenderTargets();
  GR_SetRenderTarget(0, s_scene.target, nullptr);
  GR_D3D_SetViewport(0, 0, kTargetWidth, kTargetHeight);
  Graphics_SetView(0, 0, float(kTargetWidth), float(kTargetHeight), 0);
  Draw_SetColour(0xFFFFFF);
  for (int32_t i = 0; i < kLines; ++i) {
    std::string line;
    for (int32_t k = 0; k < kColumns; ++k)
      line += char(33 + (i * 7 + k * 13) % 94);
    s_scene.lines.push_back(line);
  }
  // The first frames decode the page and compile the rasteriser's code: not measured.
  for (int32_t i = 0; i < 3; ++i) {
    TextFrame();
    QuadFrame();
    Present();
  }
  return true;
}

void CloseScene() { BenchGL_Close(s_scene.window); }

void EndFrame(benchmark::State& state, uint64_t start) {
  state.counters["batches"] =
      benchmark::Counter(double(VertexBuilder_Stats().batches - start), benchmark::Counter::kAvgIterations);
  state.SetItemsProcessed(int64_t(state.iterations()) * kLines * kColumns);
}

void TextFrame() {
  for (int32_t i = 0; i < kLines; ++i)
    Text_Draw(float(i % 4 * 256), float(i / 4 * 15 % kTargetHeight), s_scene.lines[size_t(i)].c_str(), -1, -1);
}

// The same number of quads, one 8 x 10 page-entry quad per call.
void QuadFrame() {
  TexturePageEntry glyph = *Font_Get(0)->frame;
  glyph.width = glyph.targetWidth = glyph.boundingWidth = 8;
  glyph.height = glyph.targetHeight = glyph.boundingHeight = 10;
  for (int32_t i = 0; i < kLines * kColumns; ++i)
    Graphics_DrawTPE(&glyph, 0, 0, float(i % 112 * 9), float(i / 112 * 10 % kTargetHeight), 1, 1, 0, 0xFFFFFF, 1);
}

void Present() {
  VertexBuilder_Flush();
  glFinish();
  VertexBuilder_EndFrame();
}

void Run(benchmark::State& state, void (*frame)()) {
  uint64_t start = VertexBuilder_Stats().batches;
  for (auto _ : state) {
    frame();
    Present();
  }
  EndFrame(state, start);
}

void BM_TextDraw(benchmark::State& state) { Run(state, TextFrame); }
void BM_SingleQuadDraws(benchmark::State& state) { Run(state, QuadFrame); }

BENCHMARK(BM_TextDraw)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SingleQuadDraws)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) { return BenchGL_Main(argc, argv, "bench_text_draw", OpenScene, CloseScene); }
