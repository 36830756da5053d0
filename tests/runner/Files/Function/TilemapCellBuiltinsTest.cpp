// The tilemap and tile-data built-ins through the registered table: tile words, cells
// read and written by cell and by pixel with the masks and the tile set's count, sizes
// (refused when negative or too large, resized keeping shared cells), tilemaps of a
// room never entered decoded on first use, and removal waiting for the event group;
// tile sets as scripts read them and the checks of the tile drawing built-ins.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Code/ArrayOps.h"
#include "Graphics/BuiltinHelpers.h"
#include "LayerBuiltinFixture.h"
#include "Room/Layer.h"
#include "Room/Room.h"
#include "Room/TilemapCollision.h"
#include "Sprite/Sprite.h"

namespace {

using namespace frametest;
using testvalues::Str;

class TilemapCellBuiltins : public LayerBuiltinFixture {
protected:
  void SetUp() override {
    LayerBuiltinFixture::SetUp();
    auto* tileset = new CBackground;
    tileset->m_tileWidth = 16;
    tileset->m_tileHeight = 8;
    tileset->m_tileCount = 4;
    m_tileset = Background_Add(tileset);
  }

  // A room with an empty layer "Tiles" and a tilemap layer "Map" of 3 x 2 cells 1..6.
  TestRoom TiledRoom(const char* name) const {
    TestRoom room = RoomOf({}, name);
    DataWriter::LayerDef tiles;
    tiles.name = "Tiles";
    tiles.id = 1;
    DataWriter::LayerDef map;
    map.name = "Map";
    map.id = 2;
    map.type = DataWriter::kLayerTypeTilemap;
    map.tilemap.tilesetIndex = m_tileset;
    map.tilemap.width = 3;
    map.tilemap.height = 2;
    map.tilemap.cells = {1, 2, 3, 4, 5, 6};
    room.layers = {tiles, map};
    return room;
  }
  // A 3 x 2 tilemap at (10, 20) on "Tiles" of the current room.
  RValue Made() const {
    return Call("layer_tilemap_create", {Str("Tiles"), RValue(10), RValue(20), RValue(m_tileset), RValue(3),
                                         RValue(2)});
  }

  int32_t m_tileset = -1;
};

TEST_F(TilemapCellBuiltins, TileWords) {
  struct Case {
    const char* name;
    std::vector<RValue> args;
    double expected;
  } cases[] = {
      {"tile_set_rotate", {RValue(0), RValue(0.5)}, 0},
      {"tile_set_rotate", {RValue(0), RValue(0.6)}, 1073741824},
      {"tile_set_index", {RValue(0), RValue(-1)}, -1},
      {"tile_set_index", {RValue(3), RValue(0x80001)}, 0x80001},
      {"tile_set_empty", {RValue(-1)}, -524288},
      {"tile_set_mirror", {RValue(5), RValue(1)}, 5 + (1 << 28)},
      {"tile_set_flip", {RValue((1 << 29) + 2), RValue(0)}, 2},
      {"tile_get_empty", {RValue(1 << 28)}, 1},
      {"tile_get_empty", {RValue(7)}, 0},
      {"tile_get_index", {RValue(2147483651.0)}, 3},
      {"tile_get_rotate", {RValue(1 << 30)}, 1},
      {"tile_get_mirror", {RValue(1 << 30)}, 0},
  };
  for (Case& c : cases)
    EXPECT_EQ(Real(c.name, c.args), c.expected) << c.name;
  EXPECT_EQ(ErrorOf("tile_set_empty", {}), "tile_set_empty() - wrong number of arguments");
  EXPECT_EQ(ErrorOf("tile_get_flip", {}), "tilemap_tile_get_flip() - wrong number of arguments");
}

TEST_F(TilemapCellBuiltins, CellsByCellAndByPixel) {
  Enter({TiledRoom("rm_a")});
  RValue t = Made();
  ASSERT_EQ(Value_RefType(&t), REFTYPE_TILEMAP);
  ASSERT_GE(Value_RefIndex(&t), 0);

  EXPECT_FALSE(Bool("tilemap_set", {t, RValue(4), RValue(0), RValue(0)}));
  EXPECT_TRUE(Printed("tilemap_set() - tile index outside tile set size\n"));
  EXPECT_FALSE(Bool("tilemap_set", {t, RValue(1), RValue(3), RValue(0)}));
  EXPECT_TRUE(Bool("tilemap_set", {t, RValue(2147483651.0), RValue(1), RValue(1)}));
  EXPECT_EQ(Real("tilemap_get", {t, RValue(1), RValue(1)}), 2147483651.0);
  EXPECT_EQ(Real("tilemap_get", {t, RValue(-1), RValue(0)}), -1.0);

  // The index check uses the masked index; the cell takes the word as given.
  Call("tilemap_set_mask", {t, RValue(3)});
  EXPECT_EQ(Real("tilemap_get_mask", {t}), 3.0);
  EXPECT_TRUE(Bool("tilemap_set", {t, RValue(7), RValue(2), RValue(0)}));
  EXPECT_EQ(Real("tilemap_get", {t, RValue(2), RValue(0)}), 7.0);

  // The map spans x 10..58 and y 20..36.
  double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double x, y, cell, column, row;
  } cases[] = {{57.9, 20, 7, 2, 0},  {58, 20, -1, -1, -1}, {9.9, 20, -1, -1, -1}, {26, 28, 2147483651.0, 1, 1},
               {NAN, 20, -1, -1, -1}, {inf, 20, -1, -1, -1}, {10, -inf, -1, -1, -1}};
  for (const Case& c : cases) {
    EXPECT_EQ(Real("tilemap_get_at_pixel", {t, RValue(c.x), RValue(c.y)}), c.cell) << c.x << "," << c.y;
    EXPECT_EQ(Real("tilemap_get_cell_x_at_pixel", {t, RValue(c.x), RValue(c.y)}), c.column) << c.x;
    EXPECT_EQ(Real("tilemap_get_cell_y_at_pixel", {t, RValue(c.x), RValue(c.y)}), c.row) << c.y;
  }
  EXPECT_TRUE(Bool("tilemap_set_at_pixel", {t, RValue(1), RValue(10), RValue(20)}));
  EXPECT_EQ(Real("tilemap_get", {t, RValue(0), RValue(0)}), 1.0);
  EXPECT_EQ(Real("tilemap_get_tile_width", {t}), 16.0);

  Call("tilemap_set_width", {t, RValue(0)});
  EXPECT_EQ(Real("tilemap_get_width", {t}), 1.0);
  EXPECT_EQ(Real("tilemap_get", {t, RValue(0), RValue(0)}), 1.0);
  Call("tilemap_clear", {t, RValue(-1)});
  EXPECT_EQ(Real("tilemap_get", {t, RValue(0), RValue(1)}), 4294967295.0);
  EXPECT_EQ(ErrorOf("tilemap_get", {t}), "tilemap_get() - wrong number of arguments");
  EXPECT_EQ(ErrorOf("tilemap_set", {t}), "tilemap_set() - wrong number of arguments\n");
}

TEST_F(TilemapCellBuiltins, NegativeOrOversizedMapsAreRefused) {
  Enter({TiledRoom("rm_a")});
  CLayer* tiles = Layer_GetFromName(Run_Room, "Tiles");
  for (int32_t size : {-1, 65536}) {
    RValue t = Call("layer_tilemap_create", {Str("Tiles"), RValue(0), RValue(0), RValue(m_tileset), RValue(size),
                                             RValue(65536)});
    EXPECT_EQ(Value_RefIndex(&t), -1) << size;
  }
  EXPECT_EQ(tiles->m_elements.count, 0);
  RValue t = Made();
  Call("tilemap_set_height", {t, RValue(1 << 30)});
  EXPECT_EQ(Real("tilemap_get_height", {t}), 2.0);
  EXPECT_EQ(Real("tilemap_get_width", {t}), 3.0);
}

TEST_F(TilemapCellBuiltins, RoomNeverEnteredDecodesOnFirstUse) {
  Enter({TiledRoom("rm_a"), TiledRoom("rm_b")});
  Call("layer_set_target_room", {RValue(1)});
  RValue t = Call("layer_tilemap_get_id", {Str("map")});
  ASSERT_GE(Value_RefIndex(&t), 0);
  EXPECT_EQ(Real("tilemap_get", {t, RValue(2), RValue(1)}), 6.0);
  EXPECT_TRUE(Bool("tilemap_set", {t, RValue(3), RValue(0), RValue(0)}));
  EXPECT_EQ(Real("tilemap_get", {t, RValue(0), RValue(0)}), 3.0);
  // The running room's copy of the same data is its own.
  Call("layer_reset_target_room", {});
  RValue live = Call("layer_tilemap_get_id", {Str("Map")});
  EXPECT_EQ(Real("tilemap_get", {live, RValue(0), RValue(0)}), 1.0);
}

TEST_F(TilemapCellBuiltins, DestroyWaitsForTheEventGroupInTheCurrentRoom) {
  Enter({TiledRoom("rm_a")});
  RValue t = Made();
  int32_t id = Value_RefIndex(&t);
  Call("layer_tilemap_destroy", {t});
  EXPECT_EQ(Real("tilemap_get_width", {t}), -1.0);
  EXPECT_EQ(Real("layer_tilemap_exists", {Str("Tiles"), t}), 0.0);
  EXPECT_NE(Layer_GetElementFromId(Run_Room, id, nullptr), nullptr);
  Layer_ProcessPendingRemovals(Run_Room);
  EXPECT_EQ(Layer_GetElementFromId(Run_Room, id, nullptr), nullptr);
  // A layer made by script stays when emptied.
  EXPECT_NE(Layer_GetFromName(Run_Room, "Tiles"), nullptr);
}

} // namespace

namespace {

using namespace frametest;

// The collision-mask sprite: the tile set's own until set; a sprite of another size is
// refused with the sizes named and the mask kept.
TEST_F(TilemapCellBuiltins, CollisionMaskSprite) {
  int32_t sprites[3];
  const int32_t sizes[3][2] = {{48, 8}, {48, 8}, {32, 8}};
  for (int32_t i = 0; i < 3; ++i) {
    sprites[i] = Sprite_AddEmpty(nullptr);
    Sprite_Get(sprites[i])->m_width = sizes[i][0];
    Sprite_Get(sprites[i])->m_height = sizes[i][1];
  }
  Background_Get(m_tileset)->m_spriteIndex = sprites[0];
  Enter({TiledRoom("rm_a")});
  RValue t = Made();
  RValue mask = Call("layer_tilemap_get_colmask", {t});
  EXPECT_EQ(Value_RefType(&mask), REFTYPE_SPRITE);
  EXPECT_EQ(Value_RefIndex(&mask), sprites[0]);

  RValue same;
  Value_InitRef(&same, REFTYPE_SPRITE, sprites[1]);
  EXPECT_EQ(Real("layer_tilemap_set_colmask", {t, same}), 0.0);
  mask = Call("layer_tilemap_get_colmask", {t});
  EXPECT_EQ(Value_RefIndex(&mask), sprites[1]);

  EXPECT_EQ(ErrorOf("layer_tilemap_set_colmask", {t, RValue(sprites[2])}),
            "layer_tilemap_set_colmask size mismatch, expecting 48 by 8 and received 32 by 8\n");
  mask = Call("layer_tilemap_get_colmask", {t});
  EXPECT_EQ(Value_RefIndex(&mask), sprites[1]);
  EXPECT_NE(ErrorOf("layer_tilemap_set_colmask", {t, RValue(sprites[2] + 1)}), "");

  // No tilemap under the id: the defaults.
  mask = Call("layer_tilemap_get_colmask", {RValue(-2147483643)});
  EXPECT_EQ(Value_RefIndex(&mask), -1);
  EXPECT_EQ(Real("layer_tilemap_set_colmask", {RValue(-2147483643), same}), -1.0);
}

TEST_F(TilemapCellBuiltins, SequenceInstanceExists) {
  Enter({TiledRoom("rm_a")});
  CRoom* room = Layer_GetTargetRoom();
  CLayerSequenceElement* e = LayerElement_AllocSequence();
  e->m_id = LayerElement_NewId();
  e->m_sequenceIndex = 3;
  Layer_InsertElement(room, room->m_layersHead, e, false);
  room->AddSequenceElement(e->m_id);
  EXPECT_TRUE(Bool("sequence_instance_exists", {RValue(3)}));
  EXPECT_FALSE(Bool("sequence_instance_exists", {RValue(4)}));
  // Waiting for removal still counts.
  Call("layer_tilemap_destroy", {RValue(e->m_id)});
  EXPECT_TRUE(Bool("sequence_instance_exists", {RValue(3)}));
  EXPECT_EQ(ErrorOf("sequence_instance_exists", {}), "sequence_instance_exists() - wrong number of arguments");
}

TEST_F(TilemapCellBuiltins, TilesetInfoNameAndTexture) {
  CBackground* t = Background_Get(m_tileset);
  t->m_frameCount = 2;
  t->m_frames = {0, 0, 1, 1, 3, 2, 3, 0};
  t->m_frameLength = 100000;
  t->m_tileHorizontalSeparator = 2;
  RValue info = Call("tileset_get_info", {RValue(m_tileset)});
  ASSERT_EQ(info.Kind(), VALUE_OBJECT);
  KXObjectBase* o = info.obj;
  EXPECT_STREQ(o->m_className, "Object");
  auto number = [](KXObjectBase* in, const char* key) {
    RValue* v = in->FindVarByName(key);
    return v ? Value_GetReal(v) : NAN;
  };
  EXPECT_EQ(number(o, "tile_width"), 16.0);
  EXPECT_EQ(number(o, "tile_horizontal_separator"), 2.0);
  EXPECT_EQ(number(o, "tile_count"), 4.0);
  EXPECT_EQ(number(o, "frame_count"), 2.0);
  EXPECT_EQ(number(o, "frame_length_ms"), 100.0);
  EXPECT_EQ(number(o, "sprite_index"), -1.0);
  EXPECT_EQ(number(o, "tile_columns"), 0.0) << "no image";
  RValue* frames = o->FindVarByName("frames");
  ASSERT_TRUE(frames && frames->Kind() == VALUE_OBJECT);
  // Tile 0 starts with 0, tile 1 shows only itself, tile 3 stops at a 0 after itself.
  for (const char* skipped : {"0", "1", "3"})
    EXPECT_EQ(frames->obj->FindVarByName(skipped), nullptr) << skipped;
  RValue* two = frames->obj->FindVarByName("2");
  ASSERT_NE(two, nullptr);
  EXPECT_EQ(Array_LengthOf(two), 2);
  RValue first, second;
  Array_Get(&first, two, 0);
  Array_Get(&second, two, 1);
  EXPECT_EQ(Value_GetReal(&first), 3.0);
  EXPECT_EQ(Value_GetReal(&second), 2.0);

  RValue untouched(7.0);
  untouched = Call("tileset_get_info", {RValue(99)});
  EXPECT_NE(untouched.Kind(), VALUE_OBJECT) << "no tile set: no struct";

  int32_t named = Background_Add(new CBackground(), "ts_ground");
  RValue name = Call("tileset_get_name", {RValue(named)});
  EXPECT_STREQ(Value_CStringOrNull(&name), "ts_ground");
  name = Call("tileset_get_name", {RValue(-1)});
  EXPECT_STREQ(Value_CStringOrNull(&name), "<undefined>");

  EXPECT_EQ(ErrorOf("tileset_get_texture", {RValue(99)}), "Trying to get texture from non-existing tileset.");
  EXPECT_EQ(ErrorOf("tileset_get_uvs", {RValue(99)}), "Trying to get texture from non-existing tileset.");
  RValue uvs = Call("tileset_get_uvs", {RValue(m_tileset)}); // no image: the whole texture
  ASSERT_EQ(Array_LengthOf(&uvs), 8);
  std::vector<double> got;
  for (int32_t i = 0; i < 8; ++i) {
    RValue v;
    Array_Get(&v, &uvs, i);
    got.push_back(Value_GetReal(&v));
  }
  EXPECT_EQ(got, (std::vector<double>{0, 0, 1, 1, 0, 0, 1, 1}));
}

TEST_F(TilemapCellBuiltins, TileDrawingChecksItsArguments) {
  Enter({TiledRoom("rm_a"), TiledRoom("rm_b")});
  EXPECT_EQ(ErrorOf("draw_tile", {RValue(m_tileset)}), "draw_tile() - wrong number of arguments");
  EXPECT_EQ(ErrorOf("draw_tilemap", {RValue(0)}), "draw_tilemap() - wrong number of arguments");
  struct Case {
    double tileset, data;
    const char* warning; // null: drawn
  } cases[] = {
      {99, 1, "draw_tile() - couldn't find specified tilemap\n"},
      {double(m_tileset), 3 + double(0x7FF80000), nullptr}, // bits above the index don't count
      {double(m_tileset), 4, "draw_tile() - tile index outside tile set count\n"},
  };
  for (const Case& c : cases) {
    Output().clear();
    EXPECT_EQ(Real("draw_tile", {RValue(c.tileset), RValue(c.data), RValue(0), RValue(0), RValue(0)}), -1.0);
    EXPECT_EQ(Output().size(), c.warning ? 1u : 0u) << c.data;
    if (c.warning) EXPECT_TRUE(Printed(c.warning)) << c.warning;
  }

  // A layer element that is no tilemap is not found; in a target room that is not
  // current its tilemap is.
  RValue tile = Call("layer_tile_create", {Str("Tiles"), RValue(0), RValue(0), RValue(-1), RValue(0), RValue(0), RValue(1), RValue(1)});
  Output().clear();
  Call("draw_tilemap", {tile, RValue(0), RValue(0)});
  EXPECT_TRUE(Printed("draw_tilemap() - couldn't find specified tilemap\n"));
  Call("layer_set_target_room", {RValue(1)});
  RValue other = Call("layer_tilemap_get_id", {Str("Map")});
  Output().clear();
  EXPECT_EQ(Real("draw_tilemap", {other, RValue(0), RValue(0)}), -1.0);
  EXPECT_TRUE(Output().empty());
  Call("layer_reset_target_room", {});
  Call("draw_tilemap", {other, RValue(0), RValue(0)});
  EXPECT_TRUE(Printed("draw_tilemap() - couldn't find specified tilemap\n")) << "not in the current room";
}

} // namespace
