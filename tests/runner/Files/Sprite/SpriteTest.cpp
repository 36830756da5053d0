// The sprite table and the SPRT reader over files built by the data writer: slots and
// names, the two layouts and the versions' payload places, masks and cull radii,
// skeletal records without a skeleton, the name map with names of equal hash, and
// damaged records refused with the chunk and offset named.
#include "Sprite/Sprite.h"

#include <string>
#include <unordered_map>

#include <gtest/gtest.h>

#include "Debug/Console.h"
#include "Graphics/TextureTable.h"
#include "Platform/Hash.h"
#include "Runtime/Runtime.h"
#include "support/SpriteData.h"

namespace {

using namespace spritedata;

class SpriteTest : public ::testing::Test {
protected:
  void SetUp() override {
    Runtime_Reset();
    Console_SetHook([](const char* text) { Lines().push_back(text); });
  }
  void TearDown() override {
    Runtime_Reset();
    Lines().clear();
  }
  static std::vector<std::string>& Lines() {
    static std::vector<std::string> lines;
    return lines;
  }
  static const TexturePageEntry* FrameOf(int32_t sprite, int32_t frame) {
    return reinterpret_cast<const TexturePageEntry*>(Sprite_Get(sprite)->GetTexturePageEntry(frame));
  }
};

TEST_F(SpriteTest, LayoutsAndVersionsPlaceTheirPayloads) {
  SpriteDef first = Sprite("first", {0, 1}), zeroCount = Sprite("zeroCount", {2}), v1 = Sprite("v1", {3}),
            v2 = Sprite("v2", {0, 1, 2}), v3 = Sprite("v3", {1}), odd = Sprite("odd", {});
  first.layout = SpriteLayout::First;
  zeroCount.layout = SpriteLayout::FirstZeroThenCount;
  v1.version = 1;
  v2.version = 2;
  v2.playbackSpeed = 12.5f;
  v2.playbackSpeedType = 1;
  odd.kind = 7; // no payload, but its blocks are read
  odd.nineSlice = NineSliceDef{1, 2, 3, 4, true, {0, 1, 2, 3, 4}};
  SpriteFile data;
  data.Build({first, SpriteDef::Missing(), zeroCount, v1, v2, v3, odd});
  ASSERT_TRUE(data.Load()) << GameData_LastError();

  EXPECT_EQ(Sprite_Count(), 7);
  EXPECT_EQ(Sprite_GameDataCount(), 7);
  EXPECT_EQ(Sprite_CountUsed(), 6);
  EXPECT_FALSE(Sprite_Exists(1));
  EXPECT_STREQ(Sprite_GetName(1), "<undefined>");
  EXPECT_EQ(Sprite_FindByName("<undefined>"), -1);
  struct Expect {
    const char* name;
    int32_t frames;
    int32_t entry0; // TPAG index of frame 0
  } expect[] = {{"first", 2, 0}, {nullptr, 0, 0}, {"zeroCount", 1, 2}, {"v1", 1, 3}, {"v2", 3, 0}, {"v3", 1, 1}};
  for (int32_t i = 0; i < 6; ++i) {
    if (!expect[i].name) continue;
    SCOPED_TRACE(expect[i].name);
    CSprite* s = Sprite_Get(i);
    EXPECT_EQ(Sprite_FindByName(expect[i].name), i);
    EXPECT_EQ(s->m_index, i);
    EXPECT_STREQ(s->m_name, expect[i].name);
    EXPECT_EQ(s->m_frameCount, expect[i].frames);
    EXPECT_EQ(FrameOf(i, 0), data.Entry(uint32_t(expect[i].entry0)));
    EXPECT_TRUE(s->m_fromGameData);
    EXPECT_EQ(Sprite_GameDataSprite(i), s);
  }
  EXPECT_EQ(Sprite_Get(4)->m_playbackSpeed, 12.5f);
  EXPECT_EQ(Sprite_Get(4)->m_playbackSpeedType, 1);
  EXPECT_EQ(Sprite_Get(0)->m_playbackSpeed, 30.0f); // the first layout keeps the made value
  CSprite* o = Sprite_Get(6);
  EXPECT_EQ(o->m_frameCount, 0);
  EXPECT_EQ(o->m_frames, nullptr);
  ASSERT_NE(o->m_nineSlice, nullptr);
  EXPECT_TRUE(o->NineSliceEnabled());
  EXPECT_EQ(o->m_nineSlice->m_bottom, 4);
  EXPECT_EQ(o->m_nineSlice->m_tileModes[4], 4);
}

TEST_F(SpriteTest, FramesWrapEntriesMayBeMissingAndRadiiAndMasksFollowTheRecord) {
  SpriteDef four = Sprite("four", {0, 1, 2, 3}), holes = Sprite("holes", {-1, 0}), tall = Sprite("tall", {0});
  tall.width = 10, tall.height = 20;
  SpriteDef separate = Sprite("separate", {0, 1}), shared = Sprite("shared", {0, 1});
  separate.masks = {std::vector<uint8_t>(8, 0xFF), std::vector<uint8_t>(8, 0x0F)}; // 8 x 8 box: 1 byte a row
  shared.masks = {std::vector<uint8_t>(8, 0xFF)};
  SpriteFile data;
  data.Build({four, holes, tall, separate, shared});
  ASSERT_TRUE(data.Load()) << GameData_LastError();
  EXPECT_EQ(FrameOf(0, -1), data.Entry(3));
  EXPECT_EQ(FrameOf(0, 5), data.Entry(1));
  EXPECT_EQ(FrameOf(1, 0), nullptr);
  EXPECT_EQ(Sprite_Get(2)->m_cullRadius, 23); // ceil(sqrt(10^2 + 20^2))
  EXPECT_EQ(Sprite_Get(0)->m_cullRadius, 12); // ceil(sqrt(128))
  EXPECT_TRUE(Sprite_Get(3)->m_separateMasks);
  EXPECT_EQ(Sprite_Get(3)->m_fileMaskCount, 2);
  ASSERT_NE(Sprite_Get(3)->m_fileMasks, nullptr);
  EXPECT_EQ(Sprite_Get(3)->m_fileMasks[8], 0x0F);
  EXPECT_FALSE(Sprite_Get(4)->m_separateMasks);
  EXPECT_TRUE(Sprite_Get(0)->m_separateMasks); // no masks: as made
  EXPECT_EQ(Sprite_Get(0)->m_fileMasks, nullptr);
}

TEST_F(SpriteTest, SkeletalRecordWithoutItsSkeletonReportsAndKeepsItsSlot) {
  SpriteDef skeletal = Sprite("spr_spine", {2, 3});
  skeletal.kind = SPRITE_KIND_SKELETAL;
  skeletal.formatVersion = 4;
  SpriteFile data;
  data.Build({skeletal});
  ASSERT_TRUE(data.Load()) << GameData_LastError();
  CSprite* s = Sprite_Get(0);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->m_frameCount, 2147483647);
  EXPECT_EQ(s->m_skeleton, nullptr);
  std::string bar(77, '!');
  bar += "\n";
  std::string all;
  for (const std::string& line : Lines())
    all += line;
  EXPECT_NE(all.find(bar + bar + "Spine Error Detected: spr_spine - \n" + bar + bar), std::string::npos) << all;
  EXPECT_STREQ(Sprite_SkeletalError(), "Spine Error Detected: spr_spine - \n");
  EXPECT_EQ(FrameOf(0, 1), data.Entry(3));
  EXPECT_EQ(s->GetTexturePageEntry(2), -1); // past its atlas pages: nothing is read
}

TEST_F(SpriteTest, AddedSpritesTakeNewSlotsAndDeletedOnesLeaveTheirsEmpty) {
  for (int32_t i = 0; i < 42; ++i)
    Sprite_AddEmpty(("s" + std::to_string(i)).c_str());
  EXPECT_EQ(Sprite_AddEmpty(nullptr), 42);
  EXPECT_STREQ(Sprite_GetName(42), "__newsprite42");
  EXPECT_EQ(Sprite_FindByName("__newsprite42"), 42);
  CSprite* made = Sprite_Get(42);
  EXPECT_EQ((std::vector<int32_t>{made->m_width, made->m_height, made->m_collisionKind, made->m_index}),
            (std::vector<int32_t>{1, 1, SPRITE_COLLISION_PRECISE, 42}));
  EXPECT_EQ(made->m_playbackSpeed, 30.0f);
  EXPECT_TRUE(Sprite_Delete(5));
  EXPECT_FALSE(Sprite_Exists(5));
  EXPECT_FALSE(Sprite_Delete(5));
  EXPECT_EQ(Sprite_FindByName("s5"), -1);
  EXPECT_EQ(Sprite_AddEmpty("again"), 43);
  EXPECT_EQ(Sprite_CountUsed(), 43);
  std::vector<int32_t> used;
  Sprite_ListIndices(&used);
  EXPECT_EQ(used[4], 4);
  EXPECT_EQ(used[5], 6);
}

// Two names whose 31-bit hashes are equal: each finds its own sprite, and deleting one
// keeps the other's map entry.
TEST_F(SpriteTest, NamesOfEqualHashAreToldApart) {
  std::unordered_map<uint32_t, std::string> seen;
  std::string a, b;
  for (uint32_t i = 0; a.empty(); ++i) {
    std::string name = "n" + std::to_string(i);
    auto [it, added] = seen.emplace(Hash_String(name.c_str()) & 0x7FFFFFFFu, name);
    if (!added) a = it->second, b = name;
  }
  int32_t first = Sprite_AddEmpty(a.c_str()), second = Sprite_AddEmpty(b.c_str());
  EXPECT_EQ(Sprite_FindByName(a.c_str()), first);
  EXPECT_EQ(Sprite_FindByName(b.c_str()), second);
  EXPECT_TRUE(Sprite_Delete(second));
  EXPECT_EQ(Sprite_FindByName(a.c_str()), first);
  EXPECT_EQ(Sprite_FindByName(b.c_str()), -1);
}

TEST_F(SpriteTest, DamagedRecordsFailTheLoadNamingTheChunk) {
  struct Case {
    const char* what;
    void (*damage)(SpriteFile& d);
  } cases[] = {
      {"slot count past the chunk", [](SpriteFile& d) { d.Patch(d.Sprt(), 100000); }},
      {"record past the file", [](SpriteFile& d) { d.Patch(d.Sprt() + 4, 0x7FFFFFF0u); }},
      {"name past the file", [](SpriteFile& d) { d.Patch(d.Record(0), 0x7FFFFFF0u); }},
      {"no name", [](SpriteFile& d) { d.Patch(d.Record(0), 0); }},
      {"frame count past the chunk", [](SpriteFile& d) { d.Patch(d.Record(0) + 84, 0x40000000u); }},
      {"negative frame count", [](SpriteFile& d) { d.Patch(d.Record(0) + 84, 0xFFFFFFFEu); }},
      {"entry past the file", [](SpriteFile& d) { d.Patch(d.Record(0) + 88, 0x7FFFFFF0u); }},
      {"masks past the chunk", [](SpriteFile& d) { d.Patch(d.Record(0) + 92, 5000); }},
      {"nine-slice block past the chunk", [](SpriteFile& d) { d.Patch(d.Record(0) + 80, uint32_t(d.image.size() - 8)); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Runtime_Reset();
    SpriteFile data;
    data.Build({Sprite("victim", {0})});
    c.damage(data);
    EXPECT_FALSE(data.Load());
    EXPECT_NE(std::string(GameData_LastError()).find("SPRT"), std::string::npos) << GameData_LastError();
  }
}

} // namespace
