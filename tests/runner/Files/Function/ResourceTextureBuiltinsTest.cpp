// The texture and texture-group built-ins over game data built by the writer on the
// headless device: residency of textures and groups, flush and prefetch, the texture
// value rule (only entries the runner knows), group lists and names, the console lines
// for unknown groups and sprites, modes and the multi-sprite walk that stops early.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Code/Array.h"
#include "Code/Conversions.h"
#include "Graphics/GLDevice.h"
#include "Graphics/GLTexture.h"
#include "Graphics/TextureGroups.h"
#include "Graphics/TextureTable.h"
#include "Platform/JobManager.h"
#include "Runner/GameData.h"
#include "Sprite/Sprite.h"
#include "datawriter/DataWriter.h"
#include "datawriter/TextureWriter.h"
#include "support/CallBuiltin.h"
#include "support/HeadlessGL.h"

namespace {

using namespace DataWriter;
using headlessgl::HeadlessGLBuiltins;
using headlessgl::Lines;
using testvalues::ArrayOf;
using testvalues::CallBuiltin;
using testvalues::CallBuiltinError;
using testvalues::Num;
using testvalues::Str;

std::vector<uint8_t> Fill(int32_t width, int32_t height, uint32_t rgba) {
  std::vector<uint8_t> pixels;
  for (int32_t i = 0; i < width * height; ++i)
    for (int shift : {24, 16, 8, 0})
      pixels.push_back(uint8_t(rgba >> shift));
  return pixels;
}

class ResourceTextureBuiltinsTest : public HeadlessGLBuiltins {
protected:
  // Two RAW pages in the data; "pages" (default) lists both and sprites 4, 7, fonts 2;
  // "empty" lists nothing.
  void SetUp() override {
    HeadlessGLBuiltins::SetUp();
    JobManager_Create();
    TextureLoadManager_Create();
    FormWriter file;
    BuildGEN8(file, Gen8Def{});
    TexturePageDef page;
    page.image = PageImage::Raw;
    page.width = page.height = 2;
    page.rgba = Fill(2, 2, 0xFF0000FF);
    BuildTXTR(file, {page, page});
    BuildTGIN(file, {{"pages", "", "", kGroupDefault, {0, 1}, {4, 7}, {2}, {}},
                     {"empty", "", "", kGroupDefault, {}, {}, {}, {}}});
    m_image = file.Build();
    LoadGameDataHeader(m_image.data(), uint32_t(m_image.size()));
    ASSERT_TRUE(ProcessGameDataChunks(m_image.data(), uint32_t(m_image.size())));
    Collect();
  }
  static double Real(const char* name, std::vector<RValue> args) {
    RValue v = CallBuiltin(name, std::move(args));
    return Value_GetReal(&v);
  }
  std::vector<uint8_t> m_image;
};

TEST_F(ResourceTextureBuiltinsTest, ResidencyFollowsFlushAndPrefetch) {
  ASSERT_GE(Texture_Count(), 2);
  EXPECT_EQ(Real("texture_prefetch", {Str("pages")}), -1);
  EXPECT_EQ(Real("texture_is_ready", {Num(0)}), 1);
  EXPECT_EQ(Real("texture_is_ready", {Str("pages")}), 1);
  EXPECT_EQ(Real("texture_is_ready", {Str("empty")}), 1); // lists no texture
  CallBuiltin("texture_flush", {Num(1)});
  EXPECT_EQ(Real("texture_is_ready", {Num(1)}), 0);
  EXPECT_EQ(Real("texture_is_ready", {Num(0)}), 1);
  EXPECT_EQ(Real("texture_is_ready", {Str("PAGES")}), 0); // names ignore case
  CallBuiltin("texture_prefetch", {Num(1)});
  EXPECT_EQ(Real("texture_is_ready", {Num(1)}), 1);
  CallBuiltin("texture_flush", {Str("pages")});
  EXPECT_EQ(Real("texture_is_ready", {Num(0)}), 0);

  EXPECT_EQ(Real("texture_is_ready", {Str("nope")}), 0);
  EXPECT_TRUE(Printed("texture_is_ready(): Texture group nope not found\n"));
  CallBuiltin("texture_flush", {Str("nope")});
  EXPECT_TRUE(Printed("texture_flush(): Texture group nope not found\n"));
}

TEST_F(ResourceTextureBuiltinsTest, TextureValuesNameOnlySlotsOrKnownEntries) {
  CallBuiltin("texture_prefetch", {Str("pages")});
  // A number at or above the texture count is no entry the runner made: no texture,
  // never read as an address.
  for (double value : {double(Texture_Count()), 123456789.0, -1.0})
    EXPECT_EQ(Real("texture_is_ready", {Num(value)}), 0) << value;
  RValue pointer;
  pointer.kind = VALUE_PTR;
  pointer.ptr = reinterpret_cast<void*>(intptr_t(0x1000));
  EXPECT_EQ(Real("texture_is_ready", {pointer}), 0);
  EXPECT_EQ(Real("texture_flush", {Num(987654321.0)}), -1);
}

TEST_F(ResourceTextureBuiltinsTest, GroupListsAndNames) {
  RValue sprites = CallBuiltin("texturegroup_get_sprites", {Str("pages")});
  ASSERT_EQ(sprites.Kind(), VALUE_ARRAY);
  ASSERT_EQ(sprites.arr->length, 2);
  EXPECT_EQ(Value_RefType(&sprites.arr->items[1]), REFTYPE_SPRITE);
  EXPECT_EQ(Value_RefIndex(&sprites.arr->items[1]), 7);
  RValue fonts = CallBuiltin("texturegroup_get_fonts", {Str("pages")});
  ASSERT_EQ(fonts.arr->length, 1);
  EXPECT_EQ(Value_RefType(&fonts.arr->items[0]), REFTYPE_FONT);
  RValue textures = CallBuiltin("texturegroup_get_textures", {Str("pages")});
  ASSERT_EQ(textures.arr->length, 2);
  EXPECT_EQ(textures.arr->items[1].Kind(), VALUE_PTR);
  EXPECT_EQ(textures.arr->items[1].ptr, reinterpret_cast<void*>(intptr_t(1)));
  EXPECT_EQ(CallBuiltin("texturegroup_get_tilesets", {Str("nope")}).arr->length, 0);
  EXPECT_EQ(CallBuiltinError("texturegroup_get_sprites", {}),
            "texturegroup_get_sprites() - needs the name of the texture group");
  RValue names = CallBuiltin("texturegroup_get_names", {});
  ASSERT_EQ(names.arr->length, 2);
  EXPECT_STREQ(Value_CStringOrEmpty(&names.arr->items[0]), "pages");
  RValue exists = CallBuiltin("texturegroup_exists", {Str("empty")});
  EXPECT_EQ(exists.Kind(), VALUE_BOOL);
  EXPECT_TRUE(Value_GetBool(&exists));
  RValue number = CallBuiltin("texturegroup_exists", {Num(1)});
  EXPECT_FALSE(Value_GetBool(&number));
}

TEST_F(ResourceTextureBuiltinsTest, LoadsStatusAndModes) {
  size_t lines = Lines().size();
  EXPECT_EQ(Real("texturegroup_load", {Num(123)}), -1);
  EXPECT_EQ(Lines().size(), lines); // silently
  EXPECT_EQ(Real("texturegroup_load", {Str("nope")}), -1);
  EXPECT_TRUE(Printed("texturegroup_load(): Texture group \"nope\" not found\n"));
  EXPECT_EQ(Real("texturegroup_get_status", {Str("nope")}), -1);
  EXPECT_TRUE(Printed("texturegroup_load(): Texture group nope not found\n"));
  EXPECT_GE(Real("texturegroup_get_status", {Str("pages")}), 0);

  CallBuiltin("texturegroup_set_mode", {RValue(false), RValue(false), Num(99999)});
  EXPECT_TRUE(Printed("texturegroup_mode: Specified sprite 99999 does not exist, switching back to default\n"));
  EXPECT_EQ(TextureLoadManager_Get()->fallbackSprite, -1);
  EXPECT_TRUE(TextureLoadManager_Get()->implicitLoading);
  CallBuiltin("texturegroup_set_mode", {RValue(true)});
  EXPECT_FALSE(TextureLoadManager_Get()->implicitLoading);
  EXPECT_EQ(Real("texture_debug_messages", {Num(2)}), -1);
  EXPECT_EQ(GR_Texture_DebugLevel(), 2);
}

TEST_F(ResourceTextureBuiltinsTest, MultiSpriteWalksStopAtTheFirstSpriteTheyCannotHandle) {
  int32_t plain = Sprite_AddEmpty("spr_plain");
  int32_t skeletal = Sprite_AddEmpty("spr_skeleton");
  Sprite_Get(skeletal)->m_kind = SPRITE_KIND_SKELETAL;
  int32_t vector = Sprite_AddEmpty("spr_vector");
  Sprite_Get(vector)->m_kind = SPRITE_KIND_SVG;
  EXPECT_EQ(Real("sprite_prefetch", {Num(plain)}), 0);
  EXPECT_EQ(Real("sprite_flush", {Num(vector)}), -1);
  EXPECT_TRUE(Printed("sprite_flush: not supported for vector sprites (sprite id 2)\n"));
  EXPECT_EQ(Real("sprite_prefetch_multi", {ArrayOf({Num(plain), Num(skeletal), Num(vector)})}), -1);
  EXPECT_TRUE(Printed("sprite_prefetch_multi: spine sprite does not have skeleton (sprite id 1)\n"));
  EXPECT_FALSE(Printed("sprite_prefetch_multi: not supported for vector sprites (sprite id 2)\n"));
  EXPECT_EQ(Real("sprite_flush_multi", {ArrayOf({Num(plain), Num(plain)})}), 0);
  EXPECT_EQ(Real("sprite_flush_multi", {Num(plain)}), -1);
  EXPECT_TRUE(Printed("sprite_flush_multi: parameter should be array of sprite indices\n"));
}

} // namespace
