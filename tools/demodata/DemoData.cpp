// demodata: writes the demo game data file (until the game's own exists) that
// scripts/run.sh shows: a colour background, a floor of tiles, static and animated
// sprites, gem instances drawn by default, and two views (the room's left half and a
// doubled close-up) into a 400 x 240 application surface, letter-boxed in a 640 x 480
// window. Usage: "demodata out.win". The pictures are drawn here, pixel by pixel.
#include <cstdint>
#include <cstdio>
#include <vector>

#include "datawriter/DataWriter.h"
#include "datawriter/LayerWriter.h"
#include "datawriter/SpriteWriter.h"
#include "datawriter/TextureWriter.h"

using namespace DataWriter;

namespace {

constexpr int32_t kPageW = 64, kPageH = 32;
struct Rgba {
  uint8_t r, g, b, a;
};

// The page: four 16 x 16 gem frames in the top row, four 16 x 16 floor tiles below.
TexturePageDef Page() {
  TexturePageDef page;
  page.width = kPageW;
  page.height = kPageH;
  page.rgba.assign(size_t(kPageW * kPageH * 4), 0);
  auto put = [&page](int32_t x, int32_t y, Rgba c) {
    uint8_t* p = &page.rgba[size_t((y * kPageW + x) * 4)];
    p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
  };
  const Rgba gems[4] = {{230, 60, 60, 255}, {60, 200, 90, 255}, {70, 110, 240, 255}, {240, 210, 60, 255}};
  for (int32_t f = 0; f < 4; ++f)
    for (int32_t y = 0; y < 16; ++y)
      for (int32_t x = 0; x < 16; ++x) {
        int32_t d = (x < 8 ? 7 - x : x - 8) + (y < 8 ? 7 - y : y - 8); // a diamond
        if (d > 8) continue;
        Rgba c = gems[f];
        if (d <= 2) c = {255, 255, 255, 255}; // the glint
        else if (d == 8) c = {uint8_t(c.r / 2), uint8_t(c.g / 2), uint8_t(c.b / 2), 255};
        put(16 * f + x, y, c);
      }
  const Rgba tiles[4][2] = {{{70, 170, 60, 255}, {50, 130, 45, 255}},    // grass
                            {{140, 95, 55, 255}, {110, 70, 40, 255}},    // dirt
                            {{130, 130, 140, 255}, {100, 100, 110, 255}}, // stone
                            {{60, 120, 210, 255}, {40, 90, 180, 255}}};   // water
  for (int32_t t = 0; t < 4; ++t)
    for (int32_t y = 0; y < 16; ++y)
      for (int32_t x = 0; x < 16; ++x) put(16 * t + x, 16 + y, tiles[t][(x / 4 + y / 4) % 2]);
  return page;
}

TexturePageEntryDef Entry(int16_t x, int16_t y, int16_t w, int16_t h) {
  TexturePageEntryDef e;
  e.x = x, e.y = y;
  e.width = e.targetWidth = e.boundingWidth = w;
  e.height = e.targetHeight = e.boundingHeight = h;
  return e;
}

SpriteDef Sprite(const char* name, int32_t w, int32_t h, std::vector<int32_t> frames, int32_t ox, int32_t oy) {
  SpriteDef s;
  s.name = name;
  s.width = w, s.height = h;
  s.bboxRight = w - 1, s.bboxBottom = h - 1;
  s.frames = std::move(frames);
  s.originX = ox, s.originY = oy;
  s.playbackSpeed = 8.0f;
  return s;
}

RoomDef Room() {
  RoomDef room;
  room.name = "rm_demo";
  room.width = 400, room.height = 240;
  room.flags = 1; // views on, the display buffer cleared
  RoomViewDef whole, closeUp;
  whole.visible = closeUp.visible = true;
  whole.viewW = 200, whole.viewH = 240, whole.portW = 200, whole.portH = 240;
  closeUp.viewX = 40, closeUp.viewY = 120, closeUp.viewW = 100, closeUp.viewH = 120;
  closeUp.portX = 200, closeUp.portW = 200, closeUp.portH = 240;
  room.views = {whole, closeUp};

  LayerDef background;
  background.name = "Background";
  background.type = kLayerTypeBackground;
  background.depth = 300;
  background.background.colour = 0xFF5A3018; // a dusk blue (BGR)

  LayerDef floor;
  floor.name = "Floor";
  floor.type = kLayerTypeAssets;
  floor.depth = 200;
  for (int32_t x = 0; x < 400; x += 16)
    for (int32_t row = 0; row < 3; ++row) {
      LegacyTileDef t;
      t.x = x, t.y = 192 + 16 * row;
      t.spriteIndex = 1;
      t.sourceX = row == 0 ? 0 : (row == 1 ? 16 : 32);
      if (row == 0 && x >= 120 && x < 168) t.sourceX = 48; // a pond
      t.width = t.height = 16;
      floor.assets.legacyTiles.push_back(t);
    }

  LayerDef decor;
  decor.name = "Decor";
  decor.type = kLayerTypeAssets;
  decor.depth = 100;
  for (int32_t i = 0; i < 4; ++i) {
    SpriteItemDef gem;
    gem.spriteIndex = 0;
    gem.x = 30 + 45 * i, gem.y = 40;
    gem.imageIndex = float(i);
    gem.imageSpeed = 0;
    gem.xscale = gem.yscale = 0.75f;
    decor.assets.sprites.push_back(gem);
  }

  LayerDef instances;
  instances.name = "Instances";
  instances.depth = 0;
  for (int32_t i = 0; i < 6; ++i) {
    RoomInstanceDef r;
    r.objectIndex = 0;
    r.id = 100001 + i;
    r.x = 24 + 32 * i, r.y = 170 - 12 * (i % 3);
    r.imageIndex = i % 4;
    room.instances.push_back(r);
    instances.instances.push_back(r.id);
  }
  room.layers = {background, floor, decor, instances};
  return room;
}

} // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s out.win\n", argv[0]);
    return 2;
  }
  FormWriter file;
  Gen8Def gen8;
  gen8.gameName = gen8.displayName = "Hearthmill demo";
  gen8.windowWidth = 640, gen8.windowHeight = 480;
  gen8.optionFlags = 1u << 4; // keep the aspect ratio
  gen8.roomOrder = {0};
  gen8.lastInstanceId = 100006;
  BuildGEN8(file, gen8);
  OptnDef optn;
  optn.windowColour = 0; // black bars
  BuildOPTN(file, optn);
  std::vector<TexturePageEntryDef> entries = {Entry(0, 0, 16, 16), Entry(16, 0, 16, 16), Entry(32, 0, 16, 16),
                                              Entry(48, 0, 16, 16), Entry(0, 16, 64, 16)};
  Chunk& tpag = BuildTPAG(file, entries);
  BuildTXTR(file, {Page()});
  BuildSPRT(file, {Sprite("spr_gem", 16, 16, {0, 1, 2, 3}, 8, 8), Sprite("spr_tiles", 64, 16, {4}, 0, 0)}, &tpag,
            uint32_t(entries.size()));
  ObjectDef gem;
  gem.name = "obj_gem";
  gem.spriteIndex = 0;
  BuildOBJT(file, {gem}, 17);
  BuildROOM(file, {Room()});
  std::vector<uint8_t> bytes = file.Build();
  FILE* out = std::fopen(argv[1], "wb");
  if (!out || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size() || std::fclose(out) != 0) {
    std::fprintf(stderr, "demodata: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
