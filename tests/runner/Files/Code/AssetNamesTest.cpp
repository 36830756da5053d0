// Asset names: lookups by kind and index, the two script ranges, removal and reset.
#include "Code/AssetNames.h"

#include <string>

#include <gtest/gtest.h>

namespace {
class AssetNames : public ::testing::Test {
protected:
  void TearDown() override { Asset_ClearNames(); }
};
} // namespace

TEST_F(AssetNames, NamesByKindAndIndex) {
  std::string name = "spr_card";
  Asset_SetName(3, ASSET_SPRITE, name.c_str());
  name = "changed"; // the table keeps its own copy
  Asset_SetName(2, ASSET_SCRIPT, "show_debug_message");
  Asset_SetName(100002, ASSET_SCRIPT, "scr_deal");
  struct Case {
    int32_t index;
    int32_t kind;
    const char* name; // null: no name
  };
  const Case cases[] = {
      {3, ASSET_SPRITE, "spr_card"},
      {3, ASSET_SOUND, nullptr}, // same index, other kind
      {2, ASSET_SPRITE, nullptr},
      {4, ASSET_SPRITE, nullptr}, // past the table
      {-1, ASSET_SPRITE, nullptr},
      {2, ASSET_SCRIPT, "show_debug_message"}, // a built-in function index
      {100002, ASSET_SCRIPT, "scr_deal"},      // a script id
      {100003, ASSET_SCRIPT, nullptr},
      {3, ASSET_TILEMAP, nullptr},
      {3, 99, nullptr},
  };
  for (const Case& c : cases) {
    const char* got = Asset_GetName(c.index, c.kind);
    if (c.name)
      EXPECT_STREQ(got, c.name) << c.index << " of kind " << c.kind;
    else
      EXPECT_EQ(got, nullptr) << c.index << " of kind " << c.kind;
  }
}

TEST_F(AssetNames, RenameRemoveAndClear) {
  Asset_SetName(0, ASSET_ROOM, "rm_title");
  Asset_SetName(0, ASSET_ROOM, "rm_menu");
  EXPECT_STREQ(Asset_GetName(0, ASSET_ROOM), "rm_menu");
  Asset_SetName(0, ASSET_ROOM, nullptr);
  EXPECT_EQ(Asset_GetName(0, ASSET_ROOM), nullptr);
  Asset_SetName(9, ASSET_ROOM, nullptr); // removing past the table adds nothing
  EXPECT_EQ(Asset_GetName(9, ASSET_ROOM), nullptr);
  Asset_SetName(1, ASSET_FONT, "fnt_main");
  Asset_ClearNames();
  EXPECT_EQ(Asset_GetName(1, ASSET_FONT), nullptr);
}
