// Tile sets from BGND chunks built by the data writer: both record forms, the table's
// queries, damaged records (offsets, image entry, tile frames sized in 64 bits) refused
// with the chunk named, and a tilemap cell drawn from a tile set with borders.
#include "Sprite/Background.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Graphics/TextureTable.h"
#include "Platform/MemoryManager.h"
#include "Room/Layer.h"
#include "Room/LayerDraw.h"
#include "Room/Room.h"
#include "Runner/GameData.h"
#include "Runtime/Runtime.h"
#include "datawriter/BackgroundWriter.h"
#include "support/DrawReadback.h"
#include "support/SpriteData.h"

namespace {

using namespace DataWriter;
using namespace spritedata;

// A tile set of 6 x 8 tiles with a 1-pixel border left and right over the four-colour
// page (entry 4, the whole page): tile t sits at x = 8t + 1, inside colour t's column.
BackgroundDef BorderedTiles() {
  BackgroundDef b;
  b.name = "ts_colours";
  b.frame = 4;
  b.tileWidth = 6;
  b.tileHeight = 8;
  b.borderX = 1;
  b.columns = 4;
  b.frameCount = 1;
  b.tileCount = 4;
  b.spriteIndex = 3;
  b.frameLength = 250000;
  b.tileFrames = {0, 1, 2, 3};
  return b;
}

// The sprite fixture's page and entries (plus the whole page as entry 4) with a BGND
// chunk in place of SPRT.
struct BackgroundFile : SpriteFile {
  void Build(const std::vector<BackgroundDef>& backgrounds) {
    BuildGEN8(file, Gen8Def{});
    TexturePageEntryDef whole = Frame(0);
    whole.width = whole.targetWidth = whole.boundingWidth = 32;
    std::vector<TexturePageEntryDef> entries = {Frame(0), Frame(1), Frame(2), Frame(3), whole};
    entryCount = uint32_t(entries.size());
    Chunk& tpag = BuildTPAG(file, entries);
    BuildTXTR(file, {FourColourPage()});
    BuildBGND(file, backgrounds, &tpag, entryCount);
    image = file.Build();
  }
  uint32_t Bgnd() const { return file.Find("BGND")->offset; }
};

class BackgroundTest : public ::testing::Test {
protected:
  void SetUp() override { Runtime_Reset(); }
  void TearDown() override { Runtime_Reset(); }
};

TEST_F(BackgroundTest, RecordsOfBothFormsRoundTripThroughTheWriter) {
  BackgroundDef old;
  old.name = "bg_old";
  old.transparent = old.preload = true;
  old.frame = 2;
  old.tileSetVersion = 1;
  BackgroundDef gone;
  gone.present = false;
  BackgroundDef animated = BorderedTiles();
  animated.name = "bg_old"; // a second slot of the same name
  animated.frameCount = 2;
  animated.tileCount = 2;
  animated.tileFrames = {0, 0, 1, 2};
  animated.separatorX = 3;
  animated.borderY = 2;
  BackgroundFile data;
  data.Build({old, gone, BorderedTiles(), animated});
  ASSERT_TRUE(data.Load()) << GameData_LastError();

  const CBackground* a = Background_Get(0);
  ASSERT_NE(a, nullptr);
  EXPECT_TRUE(a->m_transparent && a->m_preload && !a->m_smooth);
  EXPECT_EQ(a->m_width, 8);
  EXPECT_EQ(a->m_height, 8);
  ASSERT_NE(a->m_frame, nullptr);
  EXPECT_EQ(a->m_frame->x, 16);
  // Version 1: no tile geometry, no frames, no sprite.
  EXPECT_EQ(a->m_tileWidth + a->m_tileHeight + a->m_tileBorderX + a->m_tileColumns + a->m_tileCount, 0);
  EXPECT_EQ(a->m_frameCount, 0);
  EXPECT_TRUE(a->m_frames.empty());
  EXPECT_EQ(a->m_spriteIndex, -1);

  EXPECT_FALSE(Background_Exists(1));
  EXPECT_STREQ(Background_GetName(1), "<undefined>");
  const CBackground* b = Background_Get(3);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->m_width, 32);
  EXPECT_EQ(b->m_tileWidth, 6);
  EXPECT_EQ(b->m_tileHorizontalSeparator, 3);
  EXPECT_EQ(b->m_tileBorderX, 1);
  EXPECT_EQ(b->m_tileBorderY, 2);
  EXPECT_EQ(b->m_tileColumns, 4);
  EXPECT_EQ(b->m_frameCount, 2);
  EXPECT_EQ(b->m_tileCount, 2);
  EXPECT_EQ(b->m_spriteIndex, 3);
  EXPECT_EQ(b->m_maskSprite, 3);
  EXPECT_EQ(b->m_frameLength, 250000);
  EXPECT_EQ(b->m_frames, (std::vector<int32_t>{0, 0, 1, 2}));

  EXPECT_EQ(Background_Find("bg_old"), 0); // the lower of two
  EXPECT_EQ(Background_Find("ts_colours"), 2);
  EXPECT_EQ(Background_Find("nothing"), -1);
  EXPECT_EQ(Background_GetGameDataCount(), 4);
  std::vector<int32_t> ids;
  Background_ListIndices(&ids);
  EXPECT_EQ(ids, (std::vector<int32_t>{0, 2, 3}));
  EXPECT_TRUE(Background_Delete(0));
  EXPECT_FALSE(Background_Delete(0));
  EXPECT_EQ(Background_Get(0), nullptr);
  EXPECT_EQ(Background_Find("bg_old"), 3);
}

TEST_F(BackgroundTest, DamagedRecordsAreRefusedWithTheChunkNamed) {
  // Record 0's offset is read from BGND's table; fields are patched relative to it.
  struct Case {
    const char* what;
    uint32_t field; // byte offset in the record; ~0u: the table's offset itself
    uint32_t value;
  };
  const Case cases[] = {
      {"record before the chunk", ~0u, 8},
      {"record past the chunk", ~0u, 0x7FFFFFF0u},
      {"image entry past the image", 16, 0xFFFFFFF0u},
      {"one frame too many", 56, 5},
      // 2^30 tiles of 4 frames: 2^34 bytes, 0 when sized in 32 bits.
      {"frames wrapping 32 bits", 56, 0x40000000u},
      {"tile count above i32", 56, 0x80000000u},
  };
  for (const Case& c : cases) {
    Runtime_Reset();
    BackgroundDef def = BorderedTiles();
    if (c.value == 0x40000000u) def.frameCount = 4, def.tileCount = 1, def.tileFrames = {0, 1, 2, 3};
    BackgroundFile data;
    data.Build({def});
    uint32_t table = data.Bgnd() + 4;
    if (c.field == ~0u)
      data.Patch(table, c.value);
    else
      data.Patch(data.Word(table) + c.field, c.value);
    EXPECT_FALSE(data.Load()) << c.what;
    EXPECT_NE(std::string(GameData_LastError()).find("BGND chunk"), std::string::npos)
        << c.what << ": " << GameData_LastError();
    EXPECT_EQ(Background_Get(0), nullptr) << c.what;
  }
}

class BackgroundDrawTest : public headlessgl::DrawReadback {
protected:
  void TearDown() override {
    Room_SetCurrent(nullptr);
    Layer_FreeAll(&m_room);
    DrawReadback::TearDown();
  }
  CRoom m_room;
};

TEST_F(BackgroundDrawTest, TilemapCellsTakeTheirTileFromInsideItsBorder) {
  BackgroundFile data;
  data.Build({BorderedTiles()});
  ASSERT_TRUE(data.Load()) << GameData_LastError();
  m_room.m_width = 64;
  m_room.m_height = 48;
  Room_SetCurrent(&m_room);
  CLayer* layer = Layer_Create(&m_room, 0, "lay_tiles", kLayerKindRoom);
  CLayerTilemapElement* e = LayerElement_AllocTilemap();
  e->m_tilesetIndex = 0;
  e->m_width = 2;
  e->m_height = 1;
  e->m_cells = static_cast<uint32_t*>(MemoryManager::Alloc(8, __FILE__, __LINE__, true));
  e->m_cells[0] = 1;
  e->m_cells[1] = 2;
  Layer_AddElement(&m_room, layer, e, false);
  Layers_Draw(GraphicsCullRectangle{0, 0, 64, 48}, kLayerPassRoom);
  // Tile 1 is x 9..14 of the page (all green; 6..11 without the border would start red),
  // tile 2 is x 17..22 (all blue).
  EXPECT_EQ(Row(0, 0, 5), std::vector<uint32_t>(6, headlessgl::kGreen));
  EXPECT_EQ(Row(4, 6, 11), std::vector<uint32_t>(6, headlessgl::kBlue));
  EXPECT_EQ(Pixel(12, 4), headlessgl::kBlack);
}

} // namespace
