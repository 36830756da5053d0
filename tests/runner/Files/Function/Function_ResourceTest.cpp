// Asset lookup over every kind (each from its own table, the kind order for shared
// names, the two script ranges), handles, kind names and string-list arguments.
#include <string>

#include "Code/Array.h"
#include "Code/AssetNames.h"
#include "Code/Function.h"
#include "Code/NativeScript.h"
#include "Function/Function_Resource.h"
#include "Path/Path.h"
#include "Platform/MemoryManager.h"
#include "Room/RoomTable.h"
#include "support/NativeScripts.h"
#include "support/TestValues.h"

#include "../Object/ObjectFixture.h"

namespace {
using namespace objtest;
using testvalues::LoadNativeScripts;

RValue* NoScript(KXObjectBase*, KXObjectBase*, RValue* result, int32_t, RValue**) { return result; }
void NoBuiltin(RValue*, KXObjectBase*, KXObjectBase*, int32_t, RValue*) {}
NativeScriptEntry g_entries[] = {{"ril_Script_scr_deal", NoScript, nullptr}, {"ril_Script_rm_shared", NoScript, nullptr}};

class AssetLookupTest : public ObjectFixture {
protected:
  void SetUp() override {
    ObjectFixture::SetUp();
    ASSERT_TRUE(Load({Obj("obj_deck"), Obj("card")}));
    Sprite_AddEmpty("spr_hero");
    Sprite_AddEmpty("card"); // also an object's name
    Room_SetName(Room_Add(), "rm_title");
    Room_SetName(Room_Add(), "rm_shared"); // also a script's name
    ASSERT_TRUE(LoadNativeScripts(g_entries, {{"ril_Script_scr_deal", 0}, {"ril_Script_rm_shared", 1}}, &m_scripts));
    Function_Add("@@hidden", NoBuiltin, 0);
    Function_Add("show_it", NoBuiltin, 1);
  }
  void TearDown() override {
    testvalues::UnloadNativeScripts();
    ObjectFixture::TearDown();
  }
  std::vector<uint8_t> m_scripts;
};

TEST_F(AssetLookupTest, NamesByIndexAndKind) {
  struct Case {
    int32_t index, kind;
    const char* name; // null: none
  };
  const Case cases[] = {
      {0, ASSET_OBJECT, "obj_deck"}, {1, ASSET_SPRITE, "card"},     {2, ASSET_SPRITE, nullptr},
      {0, ASSET_SOUND, nullptr},     {0, ASSET_ROOM, "rm_title"},   {100000, ASSET_SCRIPT, "scr_deal"},
      {100002, ASSET_SCRIPT, nullptr}, {-1, ASSET_SPRITE, nullptr}, {0, ASSET_TILEMAP, nullptr},
      {0, 99, nullptr},
  };
  for (const Case& c : cases) {
    const char* got = Asset_GetName(c.index, c.kind);
    if (c.name)
      EXPECT_STREQ(got, c.name) << c.index << " of kind " << c.kind;
    else
      EXPECT_EQ(got, nullptr) << c.index << " of kind " << c.kind;
  }
  // Below the script ids: the built-in function table.
  EXPECT_STREQ(Asset_GetName(Function_Count() - 1, ASSET_SCRIPT), "show_it");
  EXPECT_EQ(Asset_GetName(Function_Count(), ASSET_SCRIPT), nullptr);
}

TEST_F(AssetLookupTest, NamesResolveInTheKindOrder) {
  struct Case {
    const char* name;
    int32_t index, kind;
  };
  int32_t hidden = -1, shown = -1;
  ASSERT_TRUE(Function_Find("@@hidden", &hidden) && Function_Find("show_it", &shown));
  const Case cases[] = {
      {"card", 1, ASSET_OBJECT},            // an object before a sprite
      {"spr_hero", 0, ASSET_SPRITE},
      {"rm_shared", 100001, ASSET_SCRIPT},  // a script before a room
      {"rm_title", 0, ASSET_ROOM},
      {"scr_deal", 100000, ASSET_SCRIPT},
      {"show_it", shown, ASSET_SCRIPT},
      {"@@hidden", -1, 77},                 // never among the built-ins
      {"Card", -1, 77},                     // case-sensitive
  };
  for (const Case& c : cases) {
    int32_t kind = 77;
    EXPECT_EQ(Asset_GetIndexAndKind(c.name, &kind), c.index) << c.name;
    EXPECT_EQ(kind, c.kind) << c.name;
  }
  EXPECT_EQ(Asset_FindIndex(ASSET_SPRITE, "card"), 1);
}

TEST(AssetKinds, NamesAndHandles) {
  EXPECT_STREQ(AssetKind_GetName(ASSET_ANIMCURVE), "animation curve");
  EXPECT_STREQ(AssetKind_GetName(ASSET_TILESET), "tile set");
  EXPECT_STREQ(AssetKind_GetName(12), "unknown");
  EXPECT_STREQ(AssetKind_GetName(99), "unknown");
  EXPECT_STREQ(AssetKind_GetName(-1), "unknown");

  int32_t kind = -7;
  RValue tilemap = Value_MakeRef(REFTYPE_TILEMAP, 4);
  EXPECT_EQ(int32_t(Asset_FromHandle(&tilemap, &kind)), 4);
  EXPECT_EQ(kind, ASSET_TILEMAP);
  for (RValue other : {Value_MakeRef(REFTYPE_INSTANCE, 4), Value_MakeRef(REFTYPE_DS_LIST, 4), RValue(4.0)}) {
    kind = -7;
    EXPECT_EQ(Asset_FromHandle(&other, &kind), -1);
    EXPECT_EQ(kind, -7);
  }
}

TEST(AssetKinds, StringListArgument) {
  Runtime_Reset();
  RValue args[3] = {testvalues::ArrayOf({testvalues::Str("a"), RValue(2.0), testvalues::Str("b")}),
                    testvalues::Str("solo"), RValue(3.0)};
  int32_t count = -1;
  const char** list = Arg_GetStringList(args, 0, "tag_test", &count);
  ASSERT_EQ(count, 2);
  EXPECT_STREQ(list[0], "a");
  EXPECT_STREQ(list[1], "b");
  MEM_FREE(list);
  list = Arg_GetStringList(args, 1, "tag_test", &count);
  ASSERT_EQ(count, 1);
  EXPECT_STREQ(list[0], "solo");
  MEM_FREE(list);
  EXPECT_EQ(Arg_GetStringList(args, 2, "tag_test", &count), nullptr);
  EXPECT_EQ(count, 0);
  for (RValue& v : args) v = RValue();
  Runtime_Reset();
}

} // namespace
