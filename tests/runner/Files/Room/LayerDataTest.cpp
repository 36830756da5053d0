// Layers from the room data (written with the data writer's layer records and loaded
// as the game data image): every layer type, effect properties, empty lists, hostile
// offsets and counts; the run-length cell decoder; the layer copy into a live room.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Base/DataReader.h"
#include "Code/Exception.h"
#include "Debug/Console.h"
#include "Object/GC.h"
#include "Room/Layer.h"
#include "Room/Room.h"
#include "datawriter/LayerWriter.h"

namespace {

using namespace DataWriter;

std::vector<std::string>& Output() {
  static std::vector<std::string> lines;
  return lines;
}

uint32_t Read32(const std::vector<uint8_t>& bytes, uint32_t at) {
  uint32_t v;
  std::memcpy(&v, bytes.data() + at, 4);
  return v;
}
void Write32(std::vector<uint8_t>& bytes, uint32_t at, uint32_t v) { std::memcpy(bytes.data() + at, &v, 4); }

// The elements of a layer of one kind, in list order.
template <typename T> std::vector<T*> Of(const CLayer* layer, uint32_t kind) {
  std::vector<T*> out;
  for (CLayerElementBase* e = layer->m_elements.head; e; e = e->m_next)
    if (e->Kind() == kind) out.push_back(static_cast<T*>(e));
  return out;
}

class LayerData : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    if (!g_GlobalObject) GC_InitGlobalObject();
  }
  void SetUp() override {
    Output().clear();
    Console_SetHook([](const char* text) { Output().push_back(text); });
  }
  void TearDown() override {
    Console_SetHook(nullptr);
    Layer_FreeAll(&m_live);
    Layer_FreeAll(&m_template);
    Layer_FreeDetached();
  }

  // Writes the layer list into a ROOM chunk of a file.
  void Build(const std::vector<LayerDef>& layers) {
    FormWriter file;
    Chunk& chunk = file.AddChunk("ROOM");
    chunk.U32(0);
    Label block = AppendLayerList(chunk, layers);
    m_bytes = file.Build();
    auto placed = file.Find("ROOM");
    ASSERT_TRUE(placed.has_value());
    m_chunk = GameDataChunk{m_bytes.data(), uint32_t(m_bytes.size()), placed->offset, placed->length, "ROOM"};
    m_block = placed->offset + block.offset;
  }
  // Whether a pointer lies in the file (texts and run data are used in place).
  bool InFile(const void* p) const {
    auto* b = static_cast<const uint8_t*>(p);
    return b >= m_bytes.data() && b < m_bytes.data() + m_bytes.size();
  }
  bool Load() {
    DataReader reader(m_chunk);
    bool ok = Layer_BuildFromData(&m_template, reader, m_block);
    m_error = reader.Error();
    return ok;
  }
  // The file offset of layer record i.
  uint32_t Record(uint32_t i) const { return Read32(m_bytes, m_block + 4 + 4 * i); }
  CLayer* Named(CRoom* room, const char* name) { return Layer_GetFromName(room, name); }

  std::vector<uint8_t> m_bytes;
  GameDataChunk m_chunk;
  uint32_t m_block = 0;
  std::string m_error;
  CRoom m_template;
  CRoom m_live;
};

// One layer of every type the data knows, and two that make no elements.
std::vector<LayerDef> AllKinds(int32_t firstId) {
  std::vector<LayerDef> layers;
  LayerDef bg;
  bg.name = "Background";
  bg.id = firstId;
  bg.type = kLayerTypeBackground;
  bg.depth = 100;
  bg.xoffset = 1.5f;
  bg.vspeed = -2.0f;
  bg.visible = 0;
  bg.effectEnabled = 0;
  bg.background.spriteIndex = 4;
  bg.background.htiled = 1;
  bg.background.stretch = 7;
  bg.background.colour = 0x80123456;
  bg.background.imageIndex = 2.0f;
  bg.background.imageSpeed = 0.5f;
  bg.background.speedType = 1;
  layers.push_back(bg);

  LayerDef inst;
  inst.name = "Instances";
  inst.id = firstId + 1;
  inst.type = kLayerTypeInstances;
  inst.instances = {100001, 100002, 100003};
  layers.push_back(inst);

  LayerDef assets;
  assets.name = "Assets";
  assets.id = firstId + 2;
  assets.type = kLayerTypeAssets;
  assets.depth = -50;
  LegacyTileDef tile;
  tile.x = 3;
  tile.y = 4;
  tile.spriteIndex = 9;
  tile.sourceX = 16;
  tile.sourceY = 32;
  tile.width = 8;
  tile.height = 10;
  tile.xscale = 2.0f;
  tile.colour = 0xFF00FF00;
  assets.assets.legacyTiles = {tile};
  SpriteItemDef sprite;
  sprite.name = "graphic_1";
  sprite.spriteIndex = 5;
  sprite.x = -7;
  sprite.y = 12;
  sprite.colour = 0x40FFFFFF;
  sprite.imageSpeed = 2.0f;
  sprite.speedType = 1;
  sprite.imageIndex = 3.0f;
  sprite.angle = 45.0f;
  assets.assets.sprites = {sprite};
  SequenceItemDef seq;
  seq.name = "seq_1";
  seq.sequenceIndex = 2;
  seq.x = 100;
  seq.headPosition = 6.0f;
  seq.speed = 0.5f;
  assets.assets.sequences = {seq};
  ParticleSystemItemDef part;
  part.name = "ps_1";
  part.systemId = 11;
  part.asset = 3;
  part.x = 20;
  part.y = 30;
  part.colour = 0xFF0000FF;
  assets.assets.particleSystems = {part};
  TextItemDef text;
  text.name = "text_1";
  text.text = "Hello";
  text.font = 1;
  text.alignment = 0x0201;
  text.frameWidth = 200.0f;
  text.wrap = 1;
  text.wrapMode = 2;
  text.origin = 4;
  assets.assets.texts = {text};
  layers.push_back(assets);

  LayerDef tiles;
  tiles.name = "Tiles";
  tiles.id = firstId + 3;
  tiles.type = kLayerTypeTilemap;
  tiles.depth = 200;
  tiles.tilemap.tilesetIndex = 2;
  tiles.tilemap.width = 3;
  tiles.tilemap.height = 2;
  tiles.tilemap.cells = {1, 1, 1, 2, 3, 0x80000004};
  layers.push_back(tiles);

  LayerDef noTiles = tiles;
  noTiles.name = "NoTiles";
  noTiles.id = firstId + 4;
  noTiles.tilemap.tilesetIndex = -1;
  layers.push_back(noTiles);

  LayerDef odd;
  odd.name = "Odd";
  odd.id = firstId + 5;
  odd.type = 5;
  odd.depth = 300;
  odd.hspeed = 4.0f;
  layers.push_back(odd);

  LayerDef fx;
  fx.name = "Effect";
  fx.id = firstId + 6;
  fx.type = kLayerTypeEffect;
  fx.depth = 400;
  fx.effectType = "_filter_tint";
  fx.effectProperties = {{1, "g_TintCol", "#FF0000FF"}};
  layers.push_back(fx);
  return layers;
}

TEST_F(LayerData, EveryLayerTypeFromTheData) {
  int32_t first = Layer_NewId() + 1000;
  Build(AllKinds(first));
  ASSERT_TRUE(Load()) << m_error;
  std::vector<int32_t> depths;
  for (CLayer* l = m_template.m_layersHead; l; l = l->m_next)
    depths.push_back(l->m_depth);
  EXPECT_EQ(depths, (std::vector<int32_t>{-50, 0, 100, 200, 200, 300, 400}));
  // Layers made at run time come after every id of the data.
  EXPECT_EQ(Layer_NewId(), first + 7);

  CLayer* bg = Named(&m_template, "background");
  ASSERT_NE(bg, nullptr);
  EXPECT_TRUE(InFile(bg->m_name)); // used in place
  EXPECT_FALSE(bg->m_ownsName);
  EXPECT_EQ(bg->m_id, first);
  EXPECT_EQ(bg->m_xoffset, 1.5f);
  EXPECT_EQ(bg->m_vspeed, -2.0f);
  EXPECT_FALSE(bg->m_visible);
  EXPECT_FALSE(bg->m_effectEnabled);
  EXPECT_FALSE(bg->m_effectToBeEnabled);
  auto backgrounds = Of<CLayerBackgroundElement>(bg, LAYER_ELEMENT_BACKGROUND);
  ASSERT_EQ(backgrounds.size(), 1u);
  EXPECT_EQ(backgrounds[0]->m_name, bg->m_name);
  const CBackGM& b = *backgrounds[0]->m_background;
  EXPECT_EQ(b.spriteIndex, 4);
  EXPECT_TRUE(b.htiled);
  EXPECT_FALSE(b.vtiled);
  EXPECT_TRUE(b.stretch);
  EXPECT_EQ(b.blendColour, 0x123456);
  EXPECT_FLOAT_EQ(b.blendAlpha, 128.0f / 255.0f);
  EXPECT_EQ(b.imageIndex, 2.0f);
  EXPECT_EQ(b.speedType, 1);
  EXPECT_EQ(b.xscale, 1.0f);

  // Instance elements stand at the head as they come: the template holds them reversed.
  CLayer* inst = Named(&m_template, "Instances");
  std::vector<int32_t> ids;
  for (auto* e : Of<CLayerInstanceElement>(inst, LAYER_ELEMENT_INSTANCE)) {
    ids.push_back(e->m_instanceId);
    EXPECT_EQ(e->m_instance, nullptr);
  }
  EXPECT_EQ(ids, (std::vector<int32_t>{100003, 100002, 100001}));
  EXPECT_EQ(m_template.m_instanceElementMap.Count(), 3);

  CLayer* assets = Named(&m_template, "Assets");
  auto tiles = Of<CLayerTileElement>(assets, LAYER_ELEMENT_TILE);
  ASSERT_EQ(tiles.size(), 1u);
  EXPECT_TRUE(tiles[0]->m_visible);
  EXPECT_EQ(tiles[0]->m_name, nullptr);
  EXPECT_EQ(tiles[0]->m_x, 3.0f);
  EXPECT_EQ(tiles[0]->m_xo, 16);
  EXPECT_EQ(tiles[0]->m_yo, 32);
  EXPECT_EQ(tiles[0]->m_width, 8);
  EXPECT_EQ(tiles[0]->m_height, 10);
  EXPECT_EQ(tiles[0]->m_xscale, 2.0f);
  EXPECT_EQ(tiles[0]->m_blend, 0x00FF00u);
  EXPECT_EQ(tiles[0]->m_alpha, 1.0f);
  auto sprites = Of<CLayerSpriteElement>(assets, LAYER_ELEMENT_SPRITE);
  ASSERT_EQ(sprites.size(), 1u);
  EXPECT_STREQ(sprites[0]->m_name, "graphic_1");
  EXPECT_EQ(sprites[0]->m_x, -7.0f);
  EXPECT_EQ(sprites[0]->m_imageBlend, 0xFFFFFFu);
  EXPECT_FLOAT_EQ(sprites[0]->m_imageAlpha, 64.0f / 255.0f);
  EXPECT_EQ(sprites[0]->m_imageIndex, 3.0f);
  EXPECT_EQ(sprites[0]->m_sequenceHeadPosition, 3.0f);
  EXPECT_EQ(sprites[0]->m_imageAngle, 45.0f);
  EXPECT_EQ(sprites[0]->m_speedType, 1);
  auto seqs = Of<CLayerSequenceElement>(assets, LAYER_ELEMENT_SEQUENCE);
  ASSERT_EQ(seqs.size(), 1u);
  EXPECT_EQ(seqs[0]->m_sequenceIndex, 2);
  EXPECT_EQ(seqs[0]->m_headPosition, 6.0f);
  EXPECT_EQ(seqs[0]->m_imageSpeed, 0.5f);
  EXPECT_EQ(seqs[0]->m_instanceIndex, -1);
  auto parts = Of<CLayerParticleElement>(assets, LAYER_ELEMENT_PARTICLE);
  ASSERT_EQ(parts.size(), 1u);
  EXPECT_EQ(parts[0]->m_systemId, 11);
  EXPECT_EQ(parts[0]->m_asset, 3);
  EXPECT_EQ(parts[0]->m_y, 30.0f);
  EXPECT_EQ(parts[0]->m_blend, 0x0000FFu);
  auto texts = Of<CLayerTextElement>(assets, LAYER_ELEMENT_TEXT);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_STREQ(texts[0]->m_text, "Hello");
  EXPECT_EQ(texts[0]->m_alignment, 0x0201u);
  EXPECT_EQ(texts[0]->m_frameWidth, 200.0f);
  EXPECT_EQ(texts[0]->m_frameHeight, -1.0f);
  EXPECT_TRUE(texts[0]->m_wrap);
  EXPECT_EQ(texts[0]->m_wrapMode, 2);
  EXPECT_EQ(texts[0]->m_origin, 4);
  EXPECT_EQ(assets->m_elements.count, 5);

  CLayer* tilemap = Named(&m_template, "Tiles");
  auto maps = Of<CLayerTilemapElement>(tilemap, LAYER_ELEMENT_TILEMAP);
  ASSERT_EQ(maps.size(), 1u);
  EXPECT_EQ(maps[0]->m_tilesetIndex, 2);
  EXPECT_EQ(maps[0]->m_width, 3);
  EXPECT_EQ(maps[0]->m_name, tilemap->m_name);
  EXPECT_TRUE(InFile(maps[0]->m_cells)); // still run-length encoded
  EXPECT_GT(maps[0]->m_runBytes, 0u);
  EXPECT_EQ(Named(&m_template, "NoTiles")->m_elements.count, 0);
  CLayer* odd = Named(&m_template, "Odd");
  EXPECT_EQ(odd->m_elements.count, 0);
  EXPECT_EQ(odd->m_hspeed, 4.0f);
  CLayer* fx = Named(&m_template, "Effect");
  ASSERT_NE(fx->m_effectInfo, nullptr);
  EXPECT_STREQ(fx->m_effectInfo->m_name, "_filter_tint");
  EXPECT_FALSE(fx->m_effectInfo->m_singleLayerOnly);
}

// A data layer may carry the largest id: the next run-time id starts again at 1
// without overflow, skipping the ids the room holds.
TEST_F(LayerData, IdsWrapPastTheLargestDataIdToAFreeOne) {
  std::vector<LayerDef> layers(3);
  int32_t ids[] = {INT32_MAX, 1, 2};
  for (size_t i = 0; i < layers.size(); ++i) {
    layers[i].name = "L" + std::to_string(i);
    layers[i].id = ids[i];
    layers[i].type = kLayerTypeInstances;
  }
  Build(layers);
  ASSERT_TRUE(Load()) << m_error;
  CLayer* made = Layer_Create(&m_template, 10, "made", 1);
  EXPECT_EQ(made->m_id, 3);
  EXPECT_EQ(Layer_GetFromId(&m_template, 3), made);
  EXPECT_EQ(Layer_NewId(), 4);
}

TEST_F(LayerData, CopyKeepsIdsAndDataOrderAndDecodesCells) {
  int32_t first = Layer_NewId() + 1000;
  Build(AllKinds(first));
  ASSERT_TRUE(Load()) << m_error;
  CLayer* odd = Named(&m_template, "Odd");
  odd->m_name = String_Duplicate("Odd"); // an owned name is copied
  odd->m_ownsName = true;
  Layer_CopyAll(&m_live, &m_template);
  EXPECT_EQ(m_live.m_layerCount, m_template.m_layerCount);
  for (CLayer *s = m_template.m_layersHead, *d = m_live.m_layersHead; s && d; s = s->m_next, d = d->m_next) {
    EXPECT_NE(s, d);
    EXPECT_EQ(d->m_id, s->m_id);
    EXPECT_EQ(d->m_depth, s->m_depth);
    EXPECT_EQ(Layer_GetFromId(&m_live, d->m_id), d);
    EXPECT_EQ(d->m_elements.count, s->m_elements.count);
    EXPECT_EQ(d->m_ownsName, s->m_ownsName);
    if (s->m_ownsName)
      EXPECT_NE(d->m_name, s->m_name);
    else
      EXPECT_EQ(d->m_name, s->m_name);
    EXPECT_STREQ(d->m_name, s->m_name);
  }
  std::vector<int32_t> ids;
  for (auto* e : Of<CLayerInstanceElement>(Named(&m_live, "Instances"), LAYER_ELEMENT_INSTANCE))
    ids.push_back(e->m_instanceId);
  EXPECT_EQ(ids, (std::vector<int32_t>{100001, 100002, 100003}));
  // Element ids are kept.
  CLayerElementBase* sprite = Of<CLayerSpriteElement>(Named(&m_template, "Assets"), LAYER_ELEMENT_SPRITE)[0];
  CLayer* holder = nullptr;
  CLayerElementBase* copy = Layer_GetElementFromId(&m_live, sprite->m_id, &holder);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, sprite);
  EXPECT_EQ(holder, Named(&m_live, "Assets"));

  auto* cells = Of<CLayerTilemapElement>(Named(&m_live, "Tiles"), LAYER_ELEMENT_TILEMAP)[0];
  EXPECT_FALSE(InFile(cells->m_cells));
  EXPECT_EQ(cells->m_runBytes, 0u);
  EXPECT_EQ(std::vector<uint32_t>(cells->m_cells, cells->m_cells + 6),
            (std::vector<uint32_t>{1, 1, 1, 2, 3, 0x80000004}));
  CLayer* fx = Named(&m_live, "Effect");
  ASSERT_NE(fx->m_effectInfo, nullptr);
  EXPECT_NE(fx->m_effectInfo, Named(&m_template, "Effect")->m_effectInfo);
  EXPECT_EQ(fx->m_effectInfo->m_paramCount, 1);
  EXPECT_TRUE(Output().empty());

  // A copy of a live copy copies owned cells as they are.
  CRoom again;
  Layer_CopyAll(&again, &m_live);
  auto* cells2 = Of<CLayerTilemapElement>(Named(&again, "Tiles"), LAYER_ELEMENT_TILEMAP)[0];
  EXPECT_NE(cells2->m_cells, cells->m_cells);
  EXPECT_EQ(cells2->m_cells[5], 0x80000004u);
  Layer_FreeAll(&again);
}

TEST_F(LayerData, EffectProperties) {
  struct Case {
    const char* what;
    std::vector<EffectPropertyDef> properties;
    std::vector<std::pair<std::string, std::vector<float>>> numbers; // name, values
    std::vector<std::string> texts;                                  // of a text parameter
  };
  const float a = 128.0f / 255.0f;
  std::vector<Case> cases = {
      {"texture file values are skipped",
       {{0, "a", "1.5"}, {2, "a", "noise.png"}, {0, "b", "-2"}},
       {{"a", {1.5f}}, {"b", {-2.0f}}},
       {}},
      {"colour", {{1, "c", "#80FF0000"}}, {{"c", {0.0f, 0.0f, 1.0f, a}}}, {}},
      {"unreadable colour", {{1, "c", "red"}, {1, "c", ""}}, {{"c", {0, 0, 0, 0, 0, 0, 0, 0}}}, {}},
      {"texts", {{2, "t", "one"}, {2, "t", "two"}, {2, "t", "x.jpg"}}, {}, {"one", "two"}},
      // A name that comes back after another makes a parameter of its own rather than
      // overrunning the counted ones.
      {"names out of order",
       {{0, "a", "1"}, {0, "b", "2"}, {0, "a", "3"}},
       {{"a", {1}}, {"b", {2}}, {"a", {3}}},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LayerDef fx;
    fx.name = "fx";
    fx.id = Layer_NewId();
    fx.type = kLayerTypeEffect;
    fx.effectType = "_effect";
    fx.effectProperties = c.properties;
    Build({fx});
    ASSERT_TRUE(Load()) << m_error;
    const CLayerEffectInfo* info = m_template.m_layersHead->m_effectInfo;
    ASSERT_NE(info, nullptr);
    size_t expectedParams = c.numbers.size() + (c.texts.empty() ? 0 : 1);
    ASSERT_EQ(size_t(info->m_paramCount), expectedParams);
    for (size_t i = 0; i < c.numbers.size(); ++i) {
      const CLayerEffectParam& p = info->m_effectParams[i];
      EXPECT_STREQ(p.m_name, c.numbers[i].first.c_str());
      EXPECT_EQ(p.m_type, 1);
      std::vector<float> values(static_cast<float*>(p.m_values), static_cast<float*>(p.m_values) + p.m_count);
      EXPECT_EQ(values, c.numbers[i].second);
    }
    if (!c.texts.empty()) {
      const CLayerEffectParam& p = info->m_effectParams[c.numbers.size()];
      EXPECT_EQ(p.m_type, 4);
      ASSERT_EQ(size_t(p.m_count), c.texts.size());
      for (size_t k = 0; k < c.texts.size(); ++k)
        EXPECT_STREQ(static_cast<char**>(p.m_values)[k], c.texts[k].c_str());
    }
    Layer_FreeAll(&m_template);
  }
}

TEST_F(LayerData, NumberPropertyThatIsNoNumberIsReportedAndNothingIsMade) {
  LayerDef fx;
  fx.name = "fx";
  fx.id = Layer_NewId();
  fx.type = kLayerTypeEffect;
  fx.effectType = "_effect";
  fx.effectProperties = {{0, "n", "1"}, {0, "n", "abc"}};
  Build({fx});
  Layer_InitPools(); // filled on first use: measured once they exist
  int32_t free = LayerPool_FreeCount(0);
  EXPECT_THROW(Load(), KXRILException);
  EXPECT_EQ(m_template.m_layerCount, 0);
  EXPECT_EQ(LayerPool_FreeCount(0), free);
}

// A list offset of 0 is an empty list, not a list read at offset 0 of the file.
TEST_F(LayerData, ZeroListOffsetsAreEmptyLists) {
  LayerDef assets;
  assets.name = "Assets";
  assets.id = Layer_NewId();
  assets.type = kLayerTypeAssets;
  assets.assets.emptyListsAsZero = true;
  assets.assets.texts = {TextItemDef{}};
  Build({assets});
  ASSERT_EQ(Read32(m_bytes, Record(0) + 48), 0u); // the legacy tile list reference
  ASSERT_TRUE(Load()) << m_error;
  EXPECT_EQ(m_template.m_layersHead->m_elements.count, 1);
  EXPECT_EQ(m_template.m_layersHead->m_elements.head->Kind(), uint32_t(LAYER_ELEMENT_TEXT));
}

TEST_F(LayerData, HostileOffsetsAndCountsFailTheReader) {
  struct Case {
    const char* what;
    // Patches the built file; block and record are file offsets.
    void (*patch)(std::vector<uint8_t>& bytes, uint32_t block, uint32_t record);
  };
  const Case cases[] = {
      {"layer count", [](auto& b, uint32_t block, uint32_t) { Write32(b, block, 0x40000000); }},
      {"layer record offset", [](auto& b, uint32_t block, uint32_t) { Write32(b, block + 4, 0xFFFFFFF0); }},
      {"name offset", [](auto& b, uint32_t, uint32_t rec) { Write32(b, rec, uint32_t(b.size()) + 8); }},
      {"property count", [](auto& b, uint32_t, uint32_t rec) { Write32(b, rec + 44, 0x20000000); }},
      {"instance count", [](auto& b, uint32_t, uint32_t rec) { Write32(b, rec + 48, 0x3FFFFFFF); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LayerDef inst;
    inst.name = "Instances";
    inst.id = Layer_NewId();
    inst.instances = {100001};
    Build({inst});
    c.patch(m_bytes, m_block, Record(0));
    EXPECT_FALSE(Load());
    EXPECT_NE(m_error, "");
    Layer_FreeAll(&m_template);
  }

  const Case assetCases[] = {
      {"sprite list offset",
       [](auto& b, uint32_t, uint32_t rec) { Write32(b, rec + 52, uint32_t(b.size())); }},
      {"text item offset",
       [](auto& b, uint32_t, uint32_t rec) {
         uint32_t list = Read32(b, rec + 64);
         Write32(b, list + 4, uint32_t(b.size()) - 8);
       }},
  };
  for (const Case& c : assetCases) {
    SCOPED_TRACE(c.what);
    LayerDef assets;
    assets.name = "Assets";
    assets.id = Layer_NewId();
    assets.type = kLayerTypeAssets;
    assets.assets.texts = {TextItemDef{}};
    Build({assets});
    c.patch(m_bytes, m_block, Record(0));
    EXPECT_FALSE(Load());
    EXPECT_NE(m_error, "");
    Layer_FreeAll(&m_template);
  }

  struct Size {
    int32_t width, height;
  };
  for (Size s : {Size{-1, 4}, Size{100000, 100000}, Size{4000, 4000}}) {
    SCOPED_TRACE(std::to_string(s.width) + " x " + std::to_string(s.height));
    LayerDef map;
    map.name = "Tiles";
    map.id = Layer_NewId();
    map.type = kLayerTypeTilemap;
    map.tilemap.width = 2;
    map.tilemap.height = 2;
    map.tilemap.cells = {1, 2, 3, 4};
    Build({map});
    Write32(m_bytes, Record(0) + 52, uint32_t(s.width));
    Write32(m_bytes, Record(0) + 56, uint32_t(s.height));
    EXPECT_FALSE(Load());
    EXPECT_NE(m_error, "");
    Layer_FreeAll(&m_template);
  }
}

TEST_F(LayerData, TilemapRunsAreMeasuredAgainstTheData) {
  // No texts: the ROOM chunk ends the file, and so does the cell data.
  LayerDef map;
  map.id = Layer_NewId();
  map.type = kLayerTypeTilemap;
  map.tilemap.width = 2;
  map.tilemap.height = 2;
  map.tilemap.rawCells = std::vector<uint8_t>{0x81, 1, 0, 0, 0, 0x02, 2, 0, 0, 0, 3, 0};
  Build({map});
  ASSERT_EQ(m_bytes.size(), size_t(m_chunk.offset + m_chunk.length));
  EXPECT_FALSE(Load()); // the literal run's second value is cut off by the end of the file
  EXPECT_NE(m_error, "");
  Layer_FreeAll(&m_template);

  // A last run past the cell count loads; the copy keeps the cells and says so.
  map.tilemap.rawCells = std::vector<uint8_t>{0x8F, 7, 0, 0, 0};
  Build({map});
  ASSERT_TRUE(Load()) << m_error;
  Layer_CopyAll(&m_live, &m_template);
  auto* cells = Of<CLayerTilemapElement>(m_live.m_layersHead, LAYER_ELEMENT_TILEMAP)[0];
  EXPECT_EQ(std::vector<uint32_t>(cells->m_cells, cells->m_cells + 4), (std::vector<uint32_t>{7, 7, 7, 7}));
  EXPECT_EQ(Output(), (std::vector<std::string>{"size mismatch got 16 expected 4 - sz=-12\n"}));
}

TEST_F(LayerData, DecodeRunsStaysInsideItsBounds) {
  struct Case {
    const char* what;
    std::vector<uint8_t> stream;
    int32_t cells;
    std::vector<uint32_t> expected; // the cells, then the two guard cells
    const char* message;            // on the debug console, or null
  };
  const uint32_t G = 0xDEADBEEF;
  std::vector<Case> cases = {
      {"repeat run", {0x83, 7, 0, 0, 0}, 4, {7, 7, 7, 7, G, G}, nullptr},
      {"literal run", {0x02, 1, 0, 0, 0, 2, 0, 0, 0}, 2, {1, 2, G, G}, nullptr},
      {"both forms", {0x81, 9, 0, 0, 0, 0x01, 5, 0, 0, 0}, 3, {9, 9, 5, G, G}, nullptr},
      {"empty literal header", {0x00, 0x80, 3, 0, 0, 0}, 1, {3, G, G}, nullptr},
      {"run past the cell count",
       {0x85, 1, 0, 0, 0},
       3,
       {1, 1, 1, G, G},
       "size mismatch got 6 expected 3 - sz=-3\n"},
      {"short stream", {0x81, 4, 0, 0, 0}, 4, {4, 4, 0, 0, G, G}, "size mismatch got 2 expected 4 - sz=2\n"},
      {"value cut off",
       {0x03, 6, 0, 0, 0, 7, 0},
       3,
       {6, 0, 0, G, G},
       "size mismatch got 1 expected 3 - sz=2\n"},
      {"repeat without its value", {0x90, 1, 2}, 2, {0, 0, G, G}, "size mismatch got 0 expected 2 - sz=2\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Output().clear();
    std::vector<uint32_t> cells(size_t(c.cells), 0);
    cells.push_back(G);
    cells.push_back(G);
    // The stream sits at the end of its own block, so a read past it would be caught by
    // the sanitizers.
    std::vector<uint8_t> stream = c.stream;
    Tile_DecodeRuns(stream.data(), uint32_t(stream.size()), cells.data(), c.cells);
    EXPECT_EQ(cells, c.expected);
    if (c.message)
      EXPECT_EQ(Output(), (std::vector<std::string>{c.message}));
    else
      EXPECT_TRUE(Output().empty());
  }
}

TEST(LayerWriterRuns, EncodingUsesBothFormsAndDecodesBack) {
  std::vector<uint32_t> cells;
  for (int32_t i = 0; i < 300; ++i)
    cells.push_back(uint32_t(i % 7 == 0 ? 5 : i));
  cells.insert(cells.end(), 200, 9u); // a run longer than one repeat header holds
  std::vector<uint8_t> runs = EncodeTileRuns(cells);
  std::vector<uint32_t> back(cells.size() + 1, 0xAAAAAAAA);
  EXPECT_EQ(Tile_DecodeRuns(runs.data(), uint32_t(runs.size()), back.data(), int32_t(cells.size())),
            int32_t(cells.size()));
  EXPECT_EQ(back.back(), 0xAAAAAAAAu);
  back.pop_back();
  EXPECT_EQ(back, cells);
  EXPECT_EQ(runs[0], 0x7F); // a literal run of the most cells one header holds
  EXPECT_LT(runs.size(), cells.size() * 4);
}

} // namespace
