// Single-tile element built-ins through the registered table (creation, region array,
// flags and unsigned blend, quoted count messages, exists with one or two arguments,
// destroy) and the sprite element setters, whose kind test is on the whole type word.
#include <string>
#include <vector>

#include "Code/Exception.h"
#include "LayerBuiltinFixture.h"
#include "Room/Layer.h"

namespace {

using namespace frametest;
using testvalues::Str;

class LayerTileBuiltins : public LayerBuiltinFixture {
protected:
  void SetUp() override {
    LayerBuiltinFixture::SetUp();
    TestRoom room = RoomOf({}, "rm_a");
    DataWriter::LayerDef tiles;
    tiles.name = "Tiles";
    tiles.id = 1;
    room.layers = {tiles};
    Enter({room});
  }

  static RValue Create(RValue layer) {
    return Call("layer_tile_create",
                {std::move(layer), RValue(8), RValue(9), RValue(3), RValue(1), RValue(2), RValue(3), RValue(4)});
  }

  // A sprite element on the room's layer, as the room data would give one.
  static std::vector<double> Region(const RValue& e) {
    RValue array = Call("layer_tile_get_region", {e});
    std::vector<double> out;
    EXPECT_EQ(array.Kind(), uint32_t(VALUE_ARRAY));
    if (array.Kind() != VALUE_ARRAY) return out;
    for (int32_t i = 0; i < array.arr->length; ++i) out.push_back(Value_GetReal(&array.arr->items[i]));
    return out;
  }

  static CLayerSpriteElement* AddSprite() {
    CRoom* room = Layer_GetTargetRoom();
    CLayer* layer = room->m_layersHead;
    CLayerSpriteElement* e = LayerElement_AllocSprite();
    e->m_id = LayerElement_NewId();
    Layer_InsertElement(room, layer, e, false);
    return e;
  }
};

TEST_F(LayerTileBuiltins, CreateSetAndGet) {
  RValue e = Create(Str("tILES"));
  ASSERT_GE(Value_GetReal(&e), 0.0);
  EXPECT_EQ(Real("layer_tile_get_sprite", {e}), 3.0);
  EXPECT_EQ(Real("layer_tile_get_x", {e}), 8.0);
  EXPECT_EQ(Real("layer_tile_get_visible", {e}), 1.0);
  EXPECT_EQ(Real("layer_tile_get_blend", {e}), 4294967295.0);
  EXPECT_EQ(Region(e), (std::vector<double>{1, 2, 3, 4}));

  EXPECT_EQ(Real("layer_tile_visible", {e, RValue(0)}), -1.0);
  EXPECT_EQ(Real("layer_tile_get_visible", {e}), 0.0);
  Call("layer_tile_visible", {e, RValue(0.4)});
  EXPECT_EQ(Real("layer_tile_get_visible", {e}), 1.0);
  Call("layer_tile_blend", {e, RValue(0x00FF00)});
  EXPECT_EQ(Real("layer_tile_get_blend", {e}), double(0x00FF00));
  Call("layer_tile_change", {e, RValue(-7)});
  EXPECT_EQ(Real("layer_tile_get_sprite", {e}), -7.0);
  Call("layer_tile_region", {e, RValue(-1), RValue(0), RValue(16), RValue(32)});
  EXPECT_EQ(Region(e), (std::vector<double>{-1, 0, 16, 32}));
  Call("layer_tile_yscale", {e, RValue(2.5)});
  EXPECT_EQ(Real("layer_tile_get_yscale", {e}), 2.5);
}

TEST_F(LayerTileBuiltins, MessagesAndMissingThings) {
  RValue e = Create(RValue(1));
  EXPECT_EQ(ErrorOf("layer_tile_x", {e}), "\"layer_tile_x\"() - wrong number of arguments");
  EXPECT_EQ(ErrorOf("layer_tile_get_alpha", {}), "\"layer_tile_get_alpha\"() - wrong number of arguments");
  EXPECT_EQ(ErrorOf("layer_tile_region", {e}), "layer_tile_region() - wrong number of arguments");
  EXPECT_EQ(ErrorOf("layer_tile_get_region", {}), "layer_tile_get_region() - wrong number of arguments");
  EXPECT_EQ(ErrorOf("layer_tile_create", {e}), "layer_tile_create() - wrong number of arguments");
  EXPECT_EQ(ErrorOf("layer_tile_exists", {}), "layer_tile_exists() - takes one or two parameters");
  EXPECT_EQ(Real("layer_tile_get_x", {RValue(-2147483643)}), -1.0);

  // A missing layer is a warning, not a script error, until warnings are errors.
  EXPECT_EQ(ErrorOf("layer_tile_create", {Str("none"), RValue(0), RValue(0), RValue(0), RValue(0), RValue(0), RValue(0), RValue(0)}), "");
  RValue missing = Create(Str("none"));
  EXPECT_EQ(Value_GetReal(&missing), -1.0);
  EXPECT_TRUE(Printed("layer_tile_create() - could not find specified layer in current room\n"));
  Error_SetWarningsAreErrors(true);
  EXPECT_NE(ErrorOf("layer_tile_create", {Str("none"), RValue(0), RValue(0), RValue(0), RValue(0), RValue(0), RValue(0), RValue(0)}), "");
  Error_SetWarningsAreErrors(false);
}

TEST_F(LayerTileBuiltins, ExistsAndDestroy) {
  RValue tile = Create(RValue(1));
  RValue sprite(double(AddSprite()->m_id));
  EXPECT_EQ(Real("layer_tile_exists", {sprite}), 1.0);
  EXPECT_EQ(Real("layer_tile_exists", {RValue(1), sprite}), 0.0);
  EXPECT_EQ(Real("layer_tile_exists", {Str("Tiles"), tile}), 1.0);
  EXPECT_EQ(Real("layer_tile_get_alpha", {sprite}), -1.0);

  // In the current room the removal waits: the id still answers, the accessors and the
  // layer's kind test no longer see a tile.
  EXPECT_EQ(Real("layer_tile_destroy", {tile}), -1.0);
  EXPECT_EQ(Real("layer_tile_exists", {tile}), 1.0);
  EXPECT_EQ(Real("layer_tile_exists", {RValue(1), tile}), 0.0);
  EXPECT_EQ(Real("layer_tile_get_x", {tile}), -1.0);
}

TEST_F(LayerTileBuiltins, SpriteSetters) {
  CLayerSpriteElement* s = AddSprite();
  RValue e(double(s->m_id));
  EXPECT_EQ(Real("layer_sprite_speed", {e, RValue(0.5)}), -1.0);
  EXPECT_EQ(Real("layer_sprite_x", {e, RValue(12)}), 0.0);
  Call("layer_sprite_y", {e, RValue(-3)});
  Call("layer_sprite_xscale", {e, RValue(2)});
  Call("layer_sprite_yscale", {e, RValue(4)});
  EXPECT_EQ(s->m_imageSpeed, 0.5f);
  EXPECT_EQ(s->m_x, 12.0f);
  EXPECT_EQ(s->m_y, -3.0f);
  EXPECT_EQ(s->m_imageXScale, 2.0f);
  EXPECT_EQ(s->m_imageYScale, 4.0f);
  EXPECT_EQ(ErrorOf("layer_sprite_xscale", {e}), "layer_sprite_xscale() - wrong number of arguments");

  // A tile id is not a sprite element.
  RValue tile = Create(RValue(1));
  Call("layer_sprite_x", {tile, RValue(50)});
  EXPECT_EQ(Real("layer_tile_get_x", {tile}), 8.0);

  // A sprite of a UI layer moves its item instead (tests of the UI layers).
}

} // namespace
