// The asset and tag built-ins as scripts call them: reading the asset argument (name,
// handle or number with kind) and its three errors, tag changes and queries, handles
// in the tag table's order, and asset listing, index and type.
#include <algorithm>
#include <string>
#include <vector>

#include "Code/Array.h"
#include "Code/AssetNames.h"
#include "Code/Conversions.h"
#include "Room/RoomTable.h"
#include "Sprite/Sprite.h"
#include "support/BuiltinFixture.h"

using testvalues::ArrayOf;
using testvalues::ConsoleLines;
using testvalues::BuiltinFixture;
using testvalues::Num;
using testvalues::Ref;
using testvalues::Str;

namespace {

class ResourceAssetBuiltinsTest : public BuiltinFixture {
protected:
  void SetUp() override {
    BuiltinFixture::SetUp();
    for (int32_t i = 0; i < 10; ++i)
      Sprite_AddEmpty(("spr_" + std::to_string(i)).c_str());
  }
  // "type:index" of each handle of an array result.
  static std::vector<std::string> Handles(const RValue& array) {
    std::vector<std::string> out;
    if (array.Kind() != VALUE_ARRAY) return {"<not an array>"};
    for (int32_t i = 0; i < array.arr->length; ++i) {
      const RValue& v = array.arr->items[i];
      out.push_back(v.Kind() == VALUE_REF
                        ? std::to_string(Value_RefType(&v) & 0xFF) + ":" + std::to_string(Value_RefIndex(&v))
                        : "<kind " + std::to_string(v.Kind()) + ">");
    }
    return out;
  }
  static std::vector<std::string> Texts(const RValue& array) {
    std::vector<std::string> out;
    for (int32_t i = 0; array.Kind() == VALUE_ARRAY && i < array.arr->length; ++i)
      out.push_back(Text(array.arr->items[i]));
    return out;
  }
};

TEST_F(ResourceAssetBuiltinsTest, AssetArgumentNeedsAKindForNumbersAndMustMatchIt) {
  EXPECT_EQ(Error("asset_add_tags", {Num(5), Str("t")}),
            "asset_add_tags() - asset type argument is required for numeric asset indexes");
  EXPECT_EQ(CallReal("asset_add_tags", {Num(5), Str("t"), Num(ASSET_SPRITE)}), 1);
  EXPECT_EQ(CallReal("asset_has_tags", {Str("spr_5"), Str("t")}), 1);
  EXPECT_EQ(Error("asset_add_tags", {Str("spr_5"), Str("t"), Num(ASSET_OBJECT)}),
            "asset_add_tags() - asset 'spr_5' is a sprite, but optional asset type argument specified a object");
  EXPECT_EQ(Error("asset_has_any_tag", {Num(1)}), "asset_has_any_tag() - wrong number of arguments");
  EXPECT_EQ(Error("asset_get_tags", {Num(1)}),
            "asset_get_tags() - asset type argument is required for numeric asset indexes");
  EXPECT_EQ(Error("asset_clear_tags", {Ref(REFTYPE_SPRITE, 2), Num(ASSET_ROOM)}),
            "asset_clear_tags() - asset 'spr_2' is a sprite, but optional asset type argument specified a room");
  // A handle needs no kind; an unknown name resolves to nothing and creates nothing.
  EXPECT_EQ(CallReal("asset_add_tags", {Ref(REFTYPE_SPRITE, 2), ArrayOf({Str("a"), Str("b")})}), 1);
  EXPECT_EQ(CallReal("asset_add_tags", {Str("no_such_asset"), Str("a")}), 0);
  EXPECT_EQ(Texts(Call("asset_get_tags", {Str("spr_2")})), (std::vector<std::string>{"a", "b"}));
}

TEST_F(ResourceAssetBuiltinsTest, TagChangesAndQueries) {
  Call("asset_add_tags", {Str("spr_1"), ArrayOf({Str("red"), Str("big")})});
  EXPECT_EQ(CallReal("asset_has_tags", {Str("spr_1"), ArrayOf({Str("red"), Str("never_a_tag")})}), 0);
  EXPECT_EQ(CallReal("asset_has_any_tag", {Str("spr_1"), ArrayOf({Str("red"), Str("never_a_tag")})}), 1);
  EXPECT_EQ(CallReal("asset_has_tags", {Str("spr_1"), ArrayOf({Str("red"), Str("big")})}), 1);
  EXPECT_EQ(CallReal("asset_remove_tags", {Str("spr_1"), Str("red")}), 1);
  EXPECT_EQ(CallReal("asset_remove_tags", {Str("spr_1"), Str("red")}), 0);
  EXPECT_EQ(Texts(Call("asset_get_tags", {Str("spr_1")})), (std::vector<std::string>{"big"}));
  EXPECT_EQ(CallReal("asset_clear_tags", {Str("spr_1")}), 1);
  EXPECT_TRUE(Texts(Call("asset_get_tags", {Str("spr_1")})).empty());
  EXPECT_EQ(CallReal("asset_clear_tags", {Str("spr_3")}), 0); // never tagged
  EXPECT_TRUE(Texts(Call("asset_get_tags", {Str("spr_3")})).empty());
  // A list that is neither a string nor an array answers 0 (after its console note).
  EXPECT_EQ(CallReal("asset_add_tags", {Str("spr_1"), Num(3)}), 0);
  EXPECT_FALSE(ConsoleLines().empty());
}

TEST_F(ResourceAssetBuiltinsTest, TagQueriesGiveHandlesOfEachAssetsOwnKind) {
  for (int32_t s : {2, 5, 9})
    Call("asset_add_tags", {Num(s), Str("enemy"), Num(ASSET_SPRITE)});
  Room_SetName(Room_Add(), "rm_arena");
  Call("asset_add_tags", {Str("rm_arena"), Str("enemy")});
  RValue sprites = Call("tag_get_asset_ids", {Str("enemy"), Num(ASSET_SPRITE)});
  std::vector<std::string> got = Handles(sprites);
  ASSERT_EQ(got.size(), 3u);
  for (const std::string& h : got)
    EXPECT_EQ(h.substr(0, 2), "1:");
  // Every kind at once: each handle carries its asset's kind, never 0x01000000 - 1.
  std::vector<std::string> all = Handles(Call("tag_get_asset_ids", {Str("enemy"), Num(-1)}));
  ASSERT_EQ(all.size(), 4u);
  EXPECT_EQ(std::count(all.begin(), all.end(), "3:0"), 1);
  std::vector<std::string> names = Texts(Call("tag_get_assets", {Str("enemy")}));
  EXPECT_EQ(names.size(), 4u);
  EXPECT_TRUE(Handles(Call("tag_get_asset_ids", {Str("nobody"), Num(ASSET_SPRITE)})).empty());
  EXPECT_EQ(Error("tag_get_asset_ids", {Str("enemy")}), "tag_get_asset_ids() - wrong number of arguments");
  EXPECT_EQ(Error("tag_get_assets", {}), "tag_get_assets() - wrong number of arguments");
}

TEST_F(ResourceAssetBuiltinsTest, IndexTypeAndListing) {
  RValue handle = Call("asset_get_index", {Str("spr_4")});
  ASSERT_EQ(handle.Kind(), VALUE_REF);
  EXPECT_EQ(Value_RefType(&handle), REFTYPE_SPRITE);
  EXPECT_EQ(Value_RefIndex(&handle), 4);
  RValue bare = Call("asset_get_index", {Ref(REFTYPE_SPRITE, 7)});
  EXPECT_EQ(bare.Kind(), VALUE_REAL);
  EXPECT_EQ(Value_GetReal(&bare), 7);
  EXPECT_EQ(CallReal("asset_get_index", {Str("no_such")}), -1);
  EXPECT_EQ(CallReal("asset_get_type", {Str("spr_4")}), ASSET_SPRITE);
  EXPECT_EQ(CallReal("asset_get_type", {Ref(REFTYPE_ROOM, 0)}), ASSET_ROOM);
  EXPECT_EQ(CallReal("asset_get_type", {Str("no_such")}), -1);
  EXPECT_EQ(CallReal("asset_get_type", {Ref(REFTYPE_TIME_SOURCE, 1)}), -1);

  Sprite_Delete(3);
  std::vector<std::string> ids = Handles(Call("asset_get_ids", {Num(ASSET_SPRITE)}));
  EXPECT_EQ(ids.size(), 9u);
  EXPECT_EQ(std::count(ids.begin(), ids.end(), "1:3"), 0);
  EXPECT_EQ(ids.front(), "1:0");
  EXPECT_TRUE(Handles(Call("asset_get_ids", {Num(ASSET_TILEMAP)})).empty());
  EXPECT_TRUE(Handles(Call("asset_get_ids", {Num(77)})).empty());
}

} // namespace
