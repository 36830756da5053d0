// Texture groups over game data built by the writer, with their files in a temporary
// bundle and save area: where each texture's file is looked for, the status a prefetch
// load walks through on worker jobs, the fallback image drawn meanwhile, unloading,
// failures that end synchronous requests, and the names a group may not use.
#include "Graphics/TextureGroups.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Graphics/GLDevice.h"
#include "Graphics/GLTexture.h"
#include "Graphics/TextureTable.h"
#include "Platform/JobManager.h"
#include "Runner/GameData.h"
#include "datawriter/DataWriter.h"
#include "datawriter/TextureWriter.h"
#include "support/HeadlessGL.h"
#include "support/TempPlaces.h"

namespace {

using namespace DataWriter;
using headlessgl::HeadlessGL;
using headlessgl::Lines;

std::string Bytes(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Opaque pixels of one colour.
std::vector<uint8_t> Fill(int32_t width, int32_t height, uint32_t rgba) {
  std::vector<uint8_t> pixels;
  for (int32_t i = 0; i < width * height; ++i)
    for (int shift : {24, 16, 8, 0})
      pixels.push_back(uint8_t(rgba >> shift));
  return pixels;
}

TexturePageDef External(int32_t width, int32_t height) {
  TexturePageDef page;
  page.image = PageImage::External;
  page.width = width;
  page.height = height;
  return page;
}

class TextureGroupsTest : public HeadlessGL {
protected:
  void SetUp() override {
    HeadlessGL::SetUp();
    m_places.emplace();
    ASSERT_TRUE(GR_D3D_InitDisplay(m_window, kWidth, kHeight, 0));
    JobManager_Create();
    TextureLoadManager_Create();
    Collect();
  }
  void TearDown() override {
    m_places.reset();
    HeadlessGL::TearDown();
  }

  // Pages 0-2 kept in files, page 3 (a green RAW page in the data) with the entry the
  // "fallbacktexture" image names; groups: "level1" (dynamic, folder "tex", ".png",
  // pages 0 and 1 as numbers 0 and 1), "flat" (dynamic, no folder, ".raw", page 2),
  // "__default" (default, page 3), "broken" (naming pages that do not exist).
  bool LoadGame(const std::string& level1Folder = "tex") {
    FormWriter file;
    BuildGEN8(file, Gen8Def{});
    TexturePageEntryDef fallback;
    fallback.page = 3;
    Chunk& tpag = BuildTPAG(file, {fallback});
    TexturePageDef green;
    green.image = PageImage::Raw;
    green.width = green.height = 2;
    green.rgba = Fill(2, 2, 0x00FF00FF);
    BuildTXTR(file, {External(4, 4), External(4, 4), External(4, 4), green});
    BuildTGIN(file, {{"level1", level1Folder, ".png", kGroupDynamic, {0, 1}, {}, {}, {}},
                     {"flat", "", ".raw", kGroupDynamic, {2}, {}, {}, {}},
                     {"__default", "", "", kGroupDefault, {3}, {}, {}, {}},
                     {"broken", "", ".png", kGroupDynamic, {9, -4}, {}, {}, {}}});
    BuildEMBI(file, {{"__kx_fallbacktexture", tpag.At(TPAGEntryOffset(1, 0))}});
    m_image = file.Build();
    LoadGameDataHeader(m_image.data(), uint32_t(m_image.size()));
    bool loaded = ProcessGameDataChunks(m_image.data(), uint32_t(m_image.size()));
    SaveArea_SetGameName("game"); // the places the test made, whatever the header named
    return loaded;
  }
  void WriteBundle(const std::string& name, const std::vector<uint8_t>& bytes) {
    testplaces::TempPlaces::Write(m_places->bundle + name, Bytes(bytes));
  }
  // Frames until the group reaches the status (or a time limit); the statuses seen.
  std::vector<int32_t> RunUntil(int32_t group, int32_t status) {
    std::vector<int32_t> seen{TextureGroup_GetStatus(group)};
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (seen.back() != status && std::chrono::steady_clock::now() < end) {
      TextureLoadManager_Update();
      int32_t now = TextureGroup_GetStatus(group);
      if (now != seen.back()) seen.push_back(now);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return seen;
  }
  uint32_t PixelOf(int32_t texture) {
    CTexture* slot = Texture_GetIfValid(texture);
    uint8_t* back = GR_Texture_ReadPixels(slot->texture, 0, 0, 1, 1);
    uint32_t rgba = back ? uint32_t(back[0]) << 24 | back[1] << 16 | back[2] << 8 | back[3] : 0;
    MEM_FREE(back);
    return rgba;
  }

  std::optional<testplaces::TempPlaces> m_places;
  std::vector<uint8_t> m_image;
};

TEST_F(TextureGroupsTest, GroupsNameTheirPagesAndFiles) {
  ASSERT_TRUE(LoadGame()) << GameData_LastError();
  int32_t level1 = -1;
  ASSERT_NE(TextureGroup_FindByName("LEVEL1", &level1), nullptr);
  EXPECT_EQ(level1, 0);
  EXPECT_EQ(TextureGroup_Get(0)->textures, (std::vector<int32_t>{0, 1}));
  EXPECT_EQ(TextureGroup_FindByTexture(2), TextureGroup_Get(1));
  EXPECT_EQ(TextureGroup_Get(3)->textures, (std::vector<int32_t>{-1, -1})); // no such pages
  EXPECT_EQ(Texture_GetIfValid(1)->groupIndex, 0);
  EXPECT_EQ(Texture_GetIfValid(1)->numberInGroup, 1);
  EXPECT_EQ(TextureGroup_GetStatus(0), kGroupStatusUnloaded);
  EXPECT_EQ(TextureGroup_GetStatus(7), kGroupStatusMissing);
  ASSERT_NE(EmbeddedImage_Find("fallback", true), nullptr);
  EXPECT_EQ(EmbeddedImage_Find("fallback", false), nullptr);
  EXPECT_EQ(EmbeddedImage_Find("__kx_fallbacktexture", false)->entry->texture, 3);

  // A default group loads nothing and says so; it can't be unloaded.
  TextureLoadManager* manager = TextureLoadManager_Get();
  EXPECT_TRUE(manager->LoadGroup(2, true, true));
  EXPECT_TRUE(HeadlessGL::Printed("TextureLoadManager::LoadGroup(): Only dynamic groups can be loaded with "
                                  "texturegroup_load() - \"__default\" is of type Default\n"));
  EXPECT_FALSE(manager->UnloadGroup(2));
  EXPECT_FALSE(manager->LoadGroup(9, true, true));
  EXPECT_TRUE(HeadlessGL::Printed("TextureLoadManager::LoadGroup(): Texture group with index 9 not found\n"));
}

// "level1" number 1 comes from tex/level1_1.png (the save area's copy wins over the
// bundle's), "flat" number 0 from flat_0.raw, and a page without a group from
// texture_<file number>.kxtex.
TEST_F(TextureGroupsTest, SynchronousLoadsReadTheGroupsFiles) {
  ASSERT_TRUE(LoadGame()) << GameData_LastError();
  WriteBundle("tex/level1_0.png", EncodePNG(4, 4, Fill(4, 4, 0xFF0000FF)));
  WriteBundle("tex/level1_1.png", EncodePNG(4, 4, Fill(4, 4, 0xFF0000FF)));
  testplaces::TempPlaces::Write(m_places->saveArea + "tex/level1_1.png",
                                Bytes(EncodePNG(4, 4, Fill(4, 4, 0x0000FFFF))));
  WriteBundle("flat_0.raw", EncodeRaw(4, 4, Fill(4, 4, 0xFFFFFFFF)));
  TextureLoadManager* manager = TextureLoadManager_Get();
  EXPECT_TRUE(manager->LoadGroup(0, true, false));
  EXPECT_EQ(TextureGroup_GetStatus(0), kGroupStatusFetched);
  EXPECT_EQ(PixelOf(0), 0xFF0000FFu);
  EXPECT_EQ(PixelOf(1), 0x0000FFFFu);
  EXPECT_TRUE(manager->LoadGroup(1, false, false));
  EXPECT_EQ(TextureGroup_GetStatus(1), kGroupStatusLoaded);

  // Out of its group, page 2 (file number 2) is looked for as texture_2.kxtex.
  TextureGroup_Get(1)->inUse = 0;
  Texture_Unload(2);
  WriteBundle("texture_2.kxtex", EncodeRaw(4, 4, Fill(4, 4, 0x123456FF)));
  ASSERT_NE(Texture_Get(2, false, false, true, true), nullptr);
  EXPECT_EQ(PixelOf(2), 0x123456FFu);
}

// Asynchronous loads advance one state per frame on worker jobs: status 1 while
// loading, 2 once every page has its texture, 3 once a prefetch uploaded them all, 0
// after unload. A second request for the pending group makes none. Meanwhile drawing a
// page of the group shows the game's fallback image.
TEST_F(TextureGroupsTest, LoadingWalksTheStatusesWhileTheFallbackDraws) {
  ASSERT_TRUE(LoadGame()) << GameData_LastError();
  WriteBundle("tex/level1_0.png", EncodeRaw(4, 4, Fill(4, 4, 0xFF0000FF)));
  WriteBundle("tex/level1_1.png", EncodeRaw(4, 4, Fill(4, 4, 0xFF0000FF)));
  TextureLoadManager* manager = TextureLoadManager_Get();
  EXPECT_EQ(TextureGroup_GetStatus(0), kGroupStatusUnloaded);
  ASSERT_TRUE(manager->LoadGroup(0, false, true));
  EXPECT_FALSE(manager->LoadGroup(0, false, true));
  EXPECT_EQ(RunUntil(0, kGroupStatusLoaded), (std::vector<int32_t>{kGroupStatusLoading, kGroupStatusLoaded}));
  ASSERT_TRUE(manager->UnloadGroup(0));
  EXPECT_EQ(TextureGroup_GetStatus(0), kGroupStatusUnloaded);
  EXPECT_TRUE(Texture_GetIfValid(0) && !Texture_GetIfValid(0)->texture); // the page keeps its slot

  // Drawing a page asks for its group to be fetched, and borrows the fallback meanwhile.
  CTexture* shown = Texture_Get(0, false, false, false, true);
  ASSERT_NE(shown, nullptr);
  EXPECT_TRUE(shown->borrowed);
  EXPECT_EQ(shown->texture, Texture_GetIfValid(3)->texture);
  EXPECT_FALSE(manager->LoadGroup(0, true, true));
  // Pages that end in different frames show "loaded" between; one frame may end both.
  std::vector<int32_t> seen = RunUntil(0, kGroupStatusFetched);
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  EXPECT_EQ(seen.front(), kGroupStatusLoading);
  EXPECT_EQ(seen.back(), kGroupStatusFetched);
  EXPECT_FALSE(Texture_GetIfValid(0)->borrowed);
  EXPECT_EQ(PixelOf(0), 0xFF0000FFu);
}

// A borrowing slot never keeps the lender's texture once the lender lost it.
TEST_F(TextureGroupsTest, ALentTextureIsTakenAfreshAtEveryAccess) {
  ASSERT_TRUE(LoadGame()) << GameData_LastError();
  ASSERT_NE(Texture_Get(0, false, false, false, true), nullptr);
  EXPECT_TRUE(Texture_GetIfValid(0)->borrowed);
  Texture_Unload(3);
  EXPECT_EQ(Texture_Get(0, false, false, false, true), nullptr);
  EXPECT_FALSE(Texture_GetIfValid(0)->borrowed);
  EXPECT_EQ(Texture_GetIfValid(0)->texture, nullptr);
}

// PNG pages decode on a worker; texture debug prints each upload and flush with its
// group.
TEST_F(TextureGroupsTest, DecodedPagesArePrintedWhenUnpacked) {
  ASSERT_TRUE(LoadGame()) << GameData_LastError();
  WriteBundle("tex/level1_0.png", EncodePNG(4, 4, Fill(4, 4, 0x00FF00FF)));
  WriteBundle("tex/level1_1.png", EncodePNG(4, 4, Fill(4, 4, 0x00FF00FF)));
  GR_Texture_SetDebugLevel(1);
  ASSERT_TRUE(TextureLoadManager_Get()->LoadGroup(0, true, true));
  EXPECT_EQ(RunUntil(0, kGroupStatusFetched).back(), kGroupStatusFetched);
  EXPECT_EQ(PixelOf(1), 0x00FF00FFu);
  EXPECT_TRUE(
      HeadlessGL::Printed("Texture unpacked - Group: \"level1\", Texture ID: 1, Width: 4, Height 4\n"));
  ASSERT_TRUE(TextureLoadManager_Get()->UnloadGroup(0));
  EXPECT_TRUE(
      HeadlessGL::Printed("Texture flushed - Group: \"level1\", Texture ID: 1, Width: 4, Height 4\n"));
}

// Failures end synchronous requests with false: a missing file marks the group failed;
// a file no texture can be made of (the 0x5CA1AB13 kind) leaves it neither loaded nor
// failed, which once waited for ever.
TEST_F(TextureGroupsTest, SynchronousRequestsThatLoadNothingEndFalse) {
  ASSERT_TRUE(LoadGame()) << GameData_LastError();
  TextureLoadManager* manager = TextureLoadManager_Get();
  EXPECT_FALSE(manager->LoadGroup(0, false, false));
  EXPECT_EQ(Texture_GetIfValid(0)->loadError, -1);
  EXPECT_TRUE(TextureGroup_Get(0)->failed);

  WriteBundle("flat_0.raw", {0x13, 0xAB, 0xA1, 0x5C, 1, 2, 3, 4});
  EXPECT_FALSE(manager->LoadGroup(1, true, false));
  EXPECT_FALSE(TextureGroup_Get(1)->failed);
  EXPECT_EQ(TextureGroup_GetStatus(1), kGroupStatusUnloaded);
}

TEST_F(TextureGroupsTest, GroupFilesMustStayInTheGamesFolders) {
  struct Case {
    std::string path;
    bool allowed;
  } cases[] = {
      {"tex/level1_0.png", true},
      {"a..b/c", true},
      {"/etc/passwd", false},
      {"\\\\server\\x", false},
      {"C:/x.png", false},
      {"tex/../../x.png", false},
      {"..", false},
      {"a\\..\\b", false},
      {std::string(259, 'a'), true},
      {std::string(260, 'a'), false},
      {std::string("a\0b", 3), false},
      {"", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TextureGroup_PathAllowed(c.path.data(), c.path.size()), c.allowed) << c.path;
  EXPECT_FALSE(LoadGame("../outside"));
  EXPECT_EQ(TextureGroup_Count(), 0);
}

} // namespace
