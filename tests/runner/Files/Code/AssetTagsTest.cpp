// Asset tags: the TAGS chunk (version, slot order of queries, bounds), and the tag
// operations (adding, any/all tests, removal order, clearing, case).
#include "Code/AssetTags.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Base/DataReader.h"
#include "Code/AssetNames.h"
#include "Code/Exception.h"
#include "Code/Function.h"
#include "Object/GC.h"
#include "support/NativeScripts.h"
#include "Debug/Console.h"
#include "Platform/MemoryManager.h"
#include "Runtime/Runtime.h"
#include "Sprite/Sprite.h"
#include "datawriter/DataWriter.h"

namespace {

struct TaggedAsset {
  uint32_t key;
  std::vector<std::string> tags;
};

class AssetTagsTest : public ::testing::Test {
protected:
  void SetUp() override { Runtime_Reset(); }
  void TearDown() override { Runtime_Reset(); }

  // A TAGS chunk; entryTagCount overrides the first entry's tag count when set.
  bool Load(uint32_t version, const std::vector<std::string>& tags, const std::vector<TaggedAsset>& assets,
            uint32_t entryTagCount = 0) {
    DataWriter::FormWriter file;
    DataWriter::Chunk& chunk = file.AddChunk("TAGS");
    chunk.U32(version);
    chunk.U32(uint32_t(tags.size()));
    for (const std::string& tag : tags)
      chunk.String(tag);
    chunk.U32(uint32_t(assets.size()));
    uint32_t table = chunk.Size();
    for (size_t i = 0; i < assets.size(); ++i)
      chunk.NullRef();
    for (size_t i = 0; i < assets.size(); ++i) {
      chunk.PatchRef(table + uint32_t(i) * 4, chunk.Here());
      chunk.U32(assets[i].key);
      chunk.U32(i == 0 && entryTagCount ? entryTagCount : uint32_t(assets[i].tags.size()));
      for (const std::string& tag : assets[i].tags)
        chunk.String(tag);
    }
    m_image = file.Build();
    auto placed = file.Find("TAGS");
    return Tags_LoadChunk(GameDataChunk{m_image.data(), uint32_t(m_image.size()), placed->offset, placed->length, "TAGS"});
  }
  std::vector<int32_t> Ids(const char* tag, int32_t kind) {
    const char* names[] = {tag};
    int32_t n = -1;
    int32_t* ids = Tags_GetAssetIds(names, kind, 1, &n);
    std::vector<int32_t> out(ids, ids + (ids ? n : 0));
    MEM_FREE(ids);
    return out;
  }
  std::vector<std::string> TagsOf(int32_t index, int32_t kind) {
    const AssetTagEntry* entry = Tags_GetAssetEntry(index, kind);
    std::vector<std::string> out;
    for (int32_t i = 0; entry && i < entry->count; ++i)
      out.push_back(entry->tags[i]);
    return out;
  }
  bool Has(int32_t index, std::vector<const char*> names, bool all) {
    return Tags_AssetHasTags(index, ASSET_SPRITE, names.data(), int32_t(names.size()), all);
  }
  bool Add(int32_t index, std::vector<const char*> names) {
    return Tags_AddToAsset(index, ASSET_SPRITE, names.data(), int32_t(names.size()));
  }
  std::vector<uint8_t> m_image;
};

uint32_t Sprite(int32_t index) { return Tags_AssetKey(index, ASSET_SPRITE); }

TEST_F(AssetTagsTest, QueriesAnswerInTableOrder) {
  ASSERT_TRUE(Load(1, {"enemy", "boss"},
                   {{Sprite(2), {"enemy"}}, {Sprite(5), {"enemy"}}, {Sprite(9), {"enemy", "boss"}},
                    {Tags_AssetKey(4, ASSET_OBJECT), {"enemy"}}}));
  EXPECT_EQ(Ids("enemy", ASSET_SPRITE), (std::vector<int32_t>{9, 2, 5}));
  EXPECT_EQ(Ids("boss", ASSET_SPRITE), (std::vector<int32_t>{9}));
  EXPECT_EQ(Ids("enemy", -1).size(), 4u);
  EXPECT_TRUE(Ids("nobody", -1).empty());
  EXPECT_EQ(TagsOf(9, ASSET_SPRITE), (std::vector<std::string>{"enemy", "boss"}));

  for (int32_t i = 0; i < 10; ++i)
    Sprite_AddEmpty(("spr_" + std::to_string(i)).c_str());
  const char* names[] = {"boss", "enemy"};
  int32_t n = 0;
  const char** found = Tags_GetAssetNames(names, 2, &n);
  ASSERT_EQ(n, 3); // object 4 has no name
  EXPECT_STREQ(found[0], "spr_9");
  EXPECT_STREQ(found[1], "spr_2");
  MEM_FREE(found);
}

TEST_F(AssetTagsTest, BadChunksLeaveEmptyTables) {
  static std::string console;
  console.clear();
  Console_SetHook([](const char* text) { console += text; }); // the reset removes it
  EXPECT_FALSE(Load(2, {"enemy"}, {{Sprite(2), {"enemy"}}}));
  EXPECT_EQ(console, "unknown TAGS_VERSION:2 expected:1\n");
  EXPECT_TRUE(Ids("enemy", -1).empty());
  // A tag count running past the data is refused before anything is made.
  EXPECT_THROW(Load(1, {"enemy"}, {{Sprite(2), {"enemy"}}}, 0x40000000), KXRILException);
  EXPECT_EQ(Tags_GetAssetEntry(2, ASSET_SPRITE), nullptr);
}

TEST_F(AssetTagsTest, AddTestRemoveAndClear) {
  EXPECT_TRUE(Add(1, {"a", "a", "b"}));
  EXPECT_EQ(TagsOf(1, ASSET_SPRITE), (std::vector<std::string>{"a", "b"}));
  EXPECT_FALSE(Add(1, {"a"}));
  EXPECT_FALSE(Add(-1, {"a"}));
  EXPECT_TRUE(Add(1, {"c", "A"})); // case-sensitive: "A" is a tag of its own
  EXPECT_TRUE(Has(1, {"A"}, true));

  EXPECT_FALSE(Has(1, {"a", "z"}, true));
  EXPECT_TRUE(Has(1, {"a", "z"}, false));
  EXPECT_TRUE(Has(1, {}, true));
  EXPECT_FALSE(Has(1, {}, false));
  EXPECT_FALSE(Has(2, {}, true));

  const char* remove[] = {"a", "A"};
  EXPECT_TRUE(Tags_RemoveFromAsset(1, ASSET_SPRITE, remove, 2));
  EXPECT_EQ(TagsOf(1, ASSET_SPRITE), (std::vector<std::string>{"c", "b"}));

  EXPECT_FALSE(Tags_ClearAsset(2, ASSET_SPRITE));
  EXPECT_TRUE(Tags_ClearAsset(1, ASSET_SPRITE));
  const AssetTagEntry* kept = Tags_GetAssetEntry(1, ASSET_SPRITE);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->count, 0);
  EXPECT_TRUE(Add(1, {"b"}));
  EXPECT_EQ(Tags_GetAssetEntry(1, ASSET_SPRITE), kept); // the same entry again
}

RValue* NoScript(KXObjectBase*, KXObjectBase*, RValue* result, int32_t, RValue**) { return result; }
void NoBuiltin(RValue*, KXObjectBase*, KXObjectBase*, int32_t, RValue*) {}
NativeScriptEntry g_scripts[] = {{"ril_Script_scr_deal", NoScript, nullptr}};

// The game data keys a tagged script by its script index, which the script kind's
// built-in range would misname: names and ids come from the script itself.
TEST_F(AssetTagsTest, TaggedScriptsAnswerAsScripts) {
  GC_InitGlobalObject();
  Function_Add("show_it", NoBuiltin, 1); // built-in 0
  std::vector<uint8_t> scripts;
  ASSERT_TRUE(testvalues::LoadNativeScripts(g_scripts, {{"ril_Script_scr_deal", 0}}, &scripts));
  ASSERT_TRUE(Load(1, {"card"}, {{Tags_AssetKey(0, ASSET_SCRIPT), {"card"}}}));
  EXPECT_EQ(Ids("card", ASSET_SCRIPT), (std::vector<int32_t>{100000}));
  const char* names[] = {"card"};
  int32_t n = 0;
  const char** found = Tags_GetAssetNames(names, 1, &n);
  ASSERT_EQ(n, 1);
  EXPECT_STREQ(found[0], "scr_deal");
  MEM_FREE(found);
  testvalues::UnloadNativeScripts();
}

} // namespace
