// The collision and geometry built-ins called through the registered table: the object
// argument as a number, an object or instance reference, an array (first hit in array
// order) and a reference of another type (the handle error); the _list forms adding
// after what the list held, nearest first when ordered, and refusing a missing list;
// notme, self and other in the place and position tests; position_destroy; the
// distances; tilemaps built in code as arguments (alone, in arrays, ordered among
// instances; missing tile sets and gone elements); and the geometry tests' edge cases.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../Object/ObjectFixture.h"
#include "Code/Array.h"
#include "Code/Conversions.h"
#include "Code/Function.h"
#include "DataStructures/DsList.h"
#include "Function/Function_Collision.h"
#include "Function/Function_Init.h"
#include "Object/CollisionTree.h"
#include "Platform/MemoryManager.h"
#include "Room/Layer.h"
#include "Room/TilemapCollision.h"
#include "support/TestValues.h"

namespace {

using objtest::Obj;
using testvalues::ErrorOf;
using testvalues::Ref;

constexpr int32_t kWall = 0, kPlayer = 1, kCrate = 2;

class CollisionBuiltins : public objtest::ObjectFixture {
protected:
  void SetUp() override {
    ObjectFixture::SetUp();
    CollisionTree_Clear();
    Function_FreeTable();
    Function_Init();
    objtest::ObjectDef wall = Obj("obj_wall");
    wall.solid = true;
    ASSERT_TRUE(Load({wall, Obj("obj_player"), Obj("obj_crate")}));
    ASSERT_TRUE(Object_ResolveHierarchy());
    m_sprite = MakeSprite(16, 16, 0, 0);
    m_list = DsList_Create();
  }
  void TearDown() override {
    DsList_Destroy(m_list);
    ObjectFixture::TearDown();
  }

  CInstance* At(int32_t object, float x, float y) { return MakeWithSprite(object, x, y, m_sprite); }

  // Calls a built-in with the arguments in one array, as the interpreter passes its own
  // slots (so a built-in that rewrites an argument is seen doing it).
  static RValue Call(const char* name, std::vector<RValue>& args, KXObjectBase* self = nullptr,
                     KXObjectBase* other = nullptr) {
    int32_t id = -1;
    EXPECT_TRUE(Function_Find(name, &id)) << name;
    const char* found = nullptr;
    BuiltinFunction fn = nullptr;
    int32_t argc = 0;
    EXPECT_TRUE(Function_GetBuiltinInfo(id, &found, &fn, &argc));
    RValue result;
    if (fn) fn(&result, self, other, int32_t(args.size()), args.data());
    return result;
  }
  static RValue Call(const char* name, std::vector<RValue>&& args, KXObjectBase* self = nullptr,
                     KXObjectBase* other = nullptr) {
    return Call(name, args, self, other);
  }
  static double Real(const RValue& v) { return Value_GetReal(&v); }
  // The instance id a handle names (-4 for noone).
  static int32_t Id(const RValue& v) {
    EXPECT_EQ(v.Kind(), uint32_t(VALUE_REF));
    EXPECT_EQ(Value_RefType(&v), REFTYPE_INSTANCE);
    return Value_RefIndex(&v);
  }
  std::vector<int32_t> ListIds() const {
    std::vector<int32_t> ids;
    CDS_List* list = DsList_Get(m_list);
    for (int32_t i = 0; i < list->Size(); ++i) {
      const RValue* item = list->GetItem(i);
      ids.push_back(item->Kind() == VALUE_REF ? Value_RefIndex(item) : -999);
    }
    return ids;
  }
  static RValue Array(std::vector<RValue> items) {
    RValue array;
    Value_MakeArray(&array);
    for (size_t i = 0; i < items.size(); ++i)
      Array_SetElement(&array, &items[i], int32_t(i));
    return array;
  }

  int32_t m_sprite = -1;
  int32_t m_list = -1;
};

TEST_F(CollisionBuiltins, ObjectArgumentForms) {
  CInstance* wall = At(kWall, 0, 0);
  CInstance* crate = At(kCrate, 4, 4);
  struct Case {
    const char* what;
    RValue obj;
    int32_t expected;
  };
  const std::vector<Case> cases = {
      {"object index", RValue(kCrate), crate->m_id},
      {"object reference", Ref(REFTYPE_OBJECT, kWall), wall->m_id},
      {"instance reference", Ref(REFTYPE_INSTANCE, crate->m_id), crate->m_id},
      {"instance id as a number", RValue(wall->m_id), wall->m_id},
      {"no such object", RValue(kPlayer), -4},
      {"array: first hit in array order", Array({RValue(kPlayer), RValue(kCrate), RValue(kWall)}),
       crate->m_id},
      {"array of references", Array({Ref(REFTYPE_OBJECT, kPlayer), Ref(REFTYPE_INSTANCE, wall->m_id)}),
       wall->m_id},
      {"empty array", Array({}), -4},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Id(Call("collision_rectangle", {6, 6, 8, 8, c.obj, false, false})), c.expected) << c.what;
    EXPECT_EQ(Id(Call("collision_point", {6, 6, c.obj, true, false})), c.expected) << c.what;
    EXPECT_EQ(Id(Call("collision_circle", {7, 7, 1, c.obj, false, false})), c.expected) << c.what;
    EXPECT_EQ(Id(Call("collision_line", {5, 5, 9, 9, c.obj, false, false})), c.expected) << c.what;
    EXPECT_EQ(Id(Call("instance_position", {6, 6, c.obj})), c.expected) << c.what;
  }
}

TEST_F(CollisionBuiltins, ReferenceOfAnotherTypeRaisesTheHandleError) {
  At(kWall, 0, 0);
  RValue map = Ref(REFTYPE_DS_MAP, 0);
  EXPECT_EQ(
      ErrorOf([&] {
        Call("collision_rectangle", {0, 0, 4, 4, map, false, false});
      }),
      "collision_rectangle being called with handle that isn't a tilemap, instance or object 33554434\n");
  EXPECT_EQ(
      ErrorOf([&] {
        Call("collision_point_list", {1, 1, map, false, false, m_list, false});
      }),
      "collision_point_list being called with handle that isn't a tilemap, instance or object 33554434\n");
  EXPECT_EQ(ErrorOf([&] {
              Call("collision_circle", {1, 1, 2, map, false, false});
            }),
            "Collision test being called with handle that isn't a tilemap, instance or object 33554434\n");
  EXPECT_EQ(ErrorOf([&] {
              Call("position_meeting", {1, 1, map});
            }),
            "position_meeting being called with handle that isn't a tilemap, instance or object 33554434\n");
  CInstance* self = At(kPlayer, 100, 100);
  EXPECT_EQ(ErrorOf([&] {
              Call("place_meeting", {0, 0, map}, self);
            }),
            "Collision test being called with handle that isn't a tilemap, instance or object 33554434\n");
}

TEST_F(CollisionBuiltins, ListFormsAppendNearestFirst) {
  CInstance* far = At(kCrate, 40, 0);
  CInstance* near = At(kCrate, 10, 0);
  CInstance* middle = At(kWall, 25, 0);
  DsList_Get(m_list)->Add(RValue(7.0)); // the caller's content stays first
  RValue count = Call("collision_rectangle_list", {0, 0, 60, 10, -3, false, false, m_list, true});
  EXPECT_EQ(Real(count), 3.0);
  // Ordered from the box centre (30, 5): middle (25), far (40), near (10).
  EXPECT_EQ(ListIds(), (std::vector<int32_t>{-999, middle->m_id, far->m_id, near->m_id}));

  DsList_Destroy(m_list);
  m_list = DsList_Create();
  EXPECT_EQ(Real(Call("collision_point_list", {12, 4, -3, false, false, m_list, true})), 1.0);
  EXPECT_EQ(
      Real(Call("collision_line_list", {0, 4, 60, 4, Array({kCrate, kWall}), false, false, m_list, true})),
      3.0);
  // The line's list orders from its first point, whatever the array's order.
  EXPECT_EQ(ListIds(), (std::vector<int32_t>{near->m_id, near->m_id, middle->m_id, far->m_id}));

  DsList_Destroy(m_list);
  m_list = DsList_Create();
  // Unordered: hits in the order met, per element of the array.
  EXPECT_EQ(Real(Call("instance_position_list", {12, 4, Array({kWall, kCrate}), m_list, false})), 1.0);
  EXPECT_EQ(Real(Call("collision_circle_list", {48, 8, 4, kCrate, false, false, m_list, false})), 1.0);
  EXPECT_EQ(Real(Call("collision_ellipse_list", {0, 0, 60, 10, kWall, false, false, m_list, false})), 1.0);
  EXPECT_EQ(ListIds(), (std::vector<int32_t>{near->m_id, far->m_id, middle->m_id}));
}

TEST_F(CollisionBuiltins, MissingListIsReportedAndLeavesTheResult) {
  At(kWall, 0, 0);
  std::vector<RValue> args = {0, 0, 8, 8, -3, false, false, 1234, false};
  EXPECT_EQ(ErrorOf([&] { Call("collision_rectangle_list", args); }),
            "Data structure with index does not exist.");
  EXPECT_EQ(ErrorOf([&] {
              Call("instance_place_list", {0, 0, -3, -1, false});
            }),
            "Data structure with index does not exist.");
}

TEST_F(CollisionBuiltins, NotmeAndPlaceTests) {
  CInstance* self = At(kPlayer, 0, 0);
  CInstance* wall = At(kWall, 20, 0);
  CInstance* crate = At(kCrate, 40, 0);
  // notme skips self; from a non-instance it is ignored.
  EXPECT_EQ(Id(Call("collision_point", {5, 5, -3, false, true}, self)), -4);
  EXPECT_EQ(Id(Call("collision_point", {5, 5, -3, false, true}, g_GlobalObject)), self->m_id);

  EXPECT_EQ(Id(Call("instance_place", {10, 0, kWall}, self)), wall->m_id);
  EXPECT_EQ(Id(Call("instance_place", {100, 0, -3}, self)), -4);
  EXPECT_EQ(self->m_x, 0.0f); // put back
  EXPECT_EQ(Real(Call("instance_place_list", {27, 0, -3, m_list, true}, self)), 2.0);
  EXPECT_EQ(ListIds(), (std::vector<int32_t>{wall->m_id, crate->m_id}));

  EXPECT_EQ(Real(Call("place_meeting", {10, 0, kWall}, self)), 1.0);
  EXPECT_EQ(Real(Call("place_meeting", {10, 0, kCrate}, self)), 0.0);
  EXPECT_EQ(Real(Call("place_free", {10, 0}, self)), 0.0); // the wall is solid
  EXPECT_EQ(Real(Call("place_free", {45, 0}, self)), 1.0); // the crate is not
  EXPECT_EQ(Real(Call("place_empty", {45, 0}, self)), 0.0);
  EXPECT_EQ(Real(Call("place_empty", {30, 0, kWall}, self)), 0.0);
  EXPECT_EQ(Real(Call("place_empty", {45, 0, kWall}, self)), 1.0);

  // place_meeting(x, y, self): -1 becomes self's id in the argument itself; self never
  // meets itself.
  std::vector<RValue> args = {0, 0, -1};
  EXPECT_EQ(Real(Call("place_meeting", args, self)), 0.0);
  EXPECT_EQ(args[2].Kind(), uint32_t(VALUE_REAL));
  EXPECT_EQ(Real(args[2]), double(self->m_id));
  // -2 names other.
  std::vector<RValue> otherArgs = {10, 0, -2};
  EXPECT_EQ(Real(Call("place_meeting", otherArgs, self, wall)), 1.0);
  EXPECT_EQ(Real(otherArgs[2]), double(wall->m_id));

  EXPECT_EQ(Real(Call("position_meeting", {25, 5, kWall}, self)), 1.0);
  EXPECT_EQ(Real(Call("position_meeting", {5, 5, -1}, self)), 1.0);
  EXPECT_EQ(Real(Call("position_meeting", {25, 5, -2}, self, crate)), 0.0);
  EXPECT_EQ(Real(Call("position_empty", {25, 5}, self)), 0.0);
  EXPECT_EQ(Real(Call("position_empty", {38, 5}, self)), 1.0);
}

TEST_F(CollisionBuiltins, PositionDestroyTakesOnlyInstancesAtThePoint) {
  CInstance* a = At(kWall, 0, 0);
  CInstance* b = At(kCrate, 8, 8);
  CInstance* c = At(kCrate, 40, 40);
  Call("position_destroy", {10, 10});
  EXPECT_TRUE(a->m_instanceFlags & INSTANCE_DESTROYED);
  EXPECT_TRUE(b->m_instanceFlags & INSTANCE_DESTROYED);
  EXPECT_FALSE(c->m_instanceFlags & INSTANCE_DESTROYED);
  // Destroyed instances are out of the queries from then on.
  EXPECT_EQ(Id(Call("collision_point", {10, 10, -3, false, false})), -4);
}

TEST_F(CollisionBuiltins, Distances) {
  CInstance* self = At(kPlayer, 0, 0); // box (0, 0)-(16, 16)
  EXPECT_EQ(Real(Call("distance_to_point", {8, 8}, self)), 0.0);
  EXPECT_EQ(Real(Call("distance_to_point", {19, 20}, self)), 5.0);
  EXPECT_EQ(Real(Call("distance_to_point", {-3, 8}, self)), 3.0);
  EXPECT_EQ(ErrorOf([&] {
              Call("distance_to_point", {0, 0}, g_GlobalObject);
            }),
            "distance_to_point() can only be called from an instance\n");

  EXPECT_EQ(Real(Call("distance_to_object", {-4}, self)), 1000000.0);
  EXPECT_EQ(Real(Call("distance_to_object", {kCrate}, self)), 1000000.0);
  At(kCrate, 100, 0);
  At(kCrate, 19, 20); // gaps 3 and 4
  EXPECT_EQ(Real(Call("distance_to_object", {kCrate}, self)), 5.0);
  EXPECT_EQ(Real(Call("distance_to_object", {-3}, self)), 5.0); // self is not counted
  EXPECT_EQ(ErrorOf([&] {
              Call("distance_to_object", {-3}, g_GlobalObject);
            }),
            "distance_to_object() can only be called from an instance\n");
}

TEST_F(CollisionBuiltins, GeometryTests) {
  struct Case {
    const char* name;
    std::vector<RValue> args;
    double expected;
  };
  const std::vector<Case> cases = {
      {"point_in_rectangle", {5, 5, 0, 0, 10, 10}, 1},
      {"point_in_rectangle", {10, 10, 0, 0, 10, 10}, 1},
      {"point_in_rectangle", {5, 5, 10, 0, 0, 10}, 0}, // corners not reordered
      {"point_in_triangle", {1, 1, 0, 0, 10, 0, 0, 10}, 1},
      {"point_in_triangle", {5, 5, 0, 0, 10, 0, 0, 10}, 0}, // edge opposite the first vertex
      {"point_in_triangle", {5, 0, 0, 0, 10, 0, 0, 10}, 1}, // the other two edges
      {"point_in_triangle", {0, 5, 0, 0, 10, 0, 0, 10}, 1},
      {"point_in_triangle", {-1, 1, 0, 0, 10, 0, 0, 10}, 0},
      {"point_in_circle", {3, 4, 0, 0, 5}, 1},
      {"point_in_circle", {3, 4.1, 0, 0, 5}, 0},
      {"rectangle_in_rectangle", {2, 2, 4, 4, 0, 0, 10, 10}, 1},
      {"rectangle_in_rectangle", {4, 4, 2, 2, 10, 10, 0, 0}, 1}, // corners ordered first
      {"rectangle_in_rectangle", {5, 5, 15, 15, 0, 0, 10, 10}, 2},
      {"rectangle_in_rectangle", {0, 0, 10, 10, 2, 2, 4, 4}, 2},
      {"rectangle_in_rectangle", {4, -5, 6, 15, 0, 0, 10, 10}, 2}, // a cross: no corner inside
      {"rectangle_in_rectangle", {-5, 4, 15, 6, 0, 0, 10, 10}, 2},
      {"rectangle_in_rectangle", {20, 20, 30, 30, 0, 0, 10, 10}, 0},
      {"rectangle_in_circle", {-1, -1, 1, 1, 0, 0, 5}, 1},
      {"rectangle_in_circle", {-100, -100, 100, 100, 0, 0, 5}, 2},
      {"rectangle_in_circle", {4, 4, 10, 10, 0, 0, 5}, 0},
      {"rectangle_in_circle", {3, -1, 10, 1, 0, 0, 5}, 2},
      {"rectangle_in_triangle", {1, 1, 2, 2, 0, 0, 10, 0, 0, 10}, 1},
      {"rectangle_in_triangle", {-10, -10, 20, 20, 1, 1, 3, 1, 1, 3}, 2}, // triangle inside
      {"rectangle_in_triangle", {4, 4, 8, 8, 0, 0, 10, 0, 0, 10}, 2},
      {"rectangle_in_triangle", {10, 0, 12, 5, 0, 0, 10, 0, 0, 10}, 0}, // touching along x
      {"rectangle_in_triangle", {20, 20, 30, 30, 0, 0, 10, 0, 0, 10}, 0},
  };
  for (const Case& c : cases) {
    std::vector<RValue> args = c.args;
    EXPECT_EQ(Real(Call(c.name, args)), c.expected) << c.name << " case " << (&c - cases.data());
  }
}

} // namespace

namespace {

// A 4 x 2 map of 16 x 16 tiles at (100, 0) on a room layer: cells (0, 0) and (3, 1)
// hold tile 1, whose image is solid; the rest are empty.
class TilemapBuiltins : public CollisionBuiltins {
protected:
  void SetUp() override {
    CollisionBuiltins::SetUp();
    Make(kPlayer, -500, -500); // makes the room
    int32_t maskSprite = MakeSprite(32, 16, 0, 0);
    std::vector<uint8_t> pixels(32 * 16, 0);
    for (int y = 0; y < 16; ++y)
      for (int x = 16; x < 32; ++x)
        pixels[size_t(y * 32 + x)] = 1;
    Sprite_Get(maskSprite)->AddMask(pixels.data());
    auto* tileset = new CBackground();
    tileset->m_tileWidth = 16;
    tileset->m_tileHeight = 16;
    tileset->m_tileCount = 2;
    tileset->m_frames = {0, 1};
    tileset->m_maskSprite = maskSprite;
    m_tileset = Background_Add(tileset);
    m_layer = Layer_Create(m_room, 0, "Tiles", kLayerKindRoom);
    m_tilemap = Ref(REFTYPE_TILEMAP, AddTilemap(m_tileset));
    // The instances wear a sprite with a mask: a placed instance needs one.
    std::vector<uint8_t> solid(16 * 16, 1);
    Sprite_Get(m_sprite)->AddMask(solid.data());
  }
  int32_t AddTilemap(int32_t tileset) {
    CLayerTilemapElement* e = LayerElement_AllocTilemap();
    e->m_tilesetIndex = tileset;
    e->m_x = 100.0f;
    e->m_width = 4;
    e->m_height = 2;
    e->m_cells = static_cast<uint32_t*>(MemoryManager::Alloc(8 * 4, __FILE__, __LINE__, true));
    e->m_cells[0] = 1;
    e->m_cells[7] = 1;
    return Layer_AddElement(m_room, m_layer, e, false);
  }
  static bool IsRef(const RValue& v, const RValue& expected) {
    return v.Kind() == VALUE_REF && v.v64 == expected.v64;
  }

  int32_t m_tileset = -1;
  CLayer* m_layer = nullptr;
  RValue m_tilemap;
};

TEST_F(TilemapBuiltins, TilemapArgumentAloneAndInArrays) {
  CInstance* wall = At(kWall, 100, 0); // over cell (0, 0) too
  EXPECT_TRUE(IsRef(Call("collision_rectangle", {102, 2, 110, 10, Array({m_tilemap, kWall}), false, false}),
                    m_tilemap));
  EXPECT_EQ(Id(Call("collision_rectangle", {102, 2, 110, 10, Array({kWall, m_tilemap}), false, false})),
            wall->m_id);
  EXPECT_EQ(Id(Call("collision_rectangle", {120, 2, 130, 10, m_tilemap, false, false})), -4);
  EXPECT_TRUE(IsRef(Call("collision_point", {150, 20, m_tilemap, false, false}), m_tilemap));
  EXPECT_TRUE(IsRef(Call("collision_circle", {150, 20, 3, m_tilemap, false, false}), m_tilemap));
  EXPECT_TRUE(IsRef(Call("collision_ellipse", {145, 14, 150, 20, m_tilemap, false, false}), m_tilemap));
  EXPECT_TRUE(IsRef(Call("collision_line", {120, 20, 160, 20, m_tilemap, false, false}), m_tilemap));
  EXPECT_EQ(Id(Call("collision_line", {120, 20, 140, 20, m_tilemap, false, false})), -4);
  EXPECT_TRUE(IsRef(Call("instance_position", {105, 5, m_tilemap}), m_tilemap));
  EXPECT_EQ(Real(Call("position_meeting", {105, 5, m_tilemap})), 1.0);
  EXPECT_EQ(Real(Call("position_meeting", {125, 5, m_tilemap})), 0.0);

  CInstance* self = At(kPlayer, 0, 0);
  EXPECT_TRUE(IsRef(Call("instance_place", {100, 0, m_tilemap}, self), m_tilemap));
  EXPECT_EQ(self->m_x, 0.0f); // put back
  EXPECT_EQ(Real(Call("place_meeting", {120, 0, m_tilemap}, self)), 0.0);
  EXPECT_EQ(Real(Call("place_meeting", {140, 10, m_tilemap}, self)), 1.0);
  EXPECT_EQ(Real(Call("place_empty", {140, 10, m_tilemap}, self)), 0.0);
  EXPECT_EQ(Place_TestHandle(self, 140, 10, m_tilemap), m_tilemap.v64);
  EXPECT_EQ(Place_TestHandle(self, 120, 0, m_tilemap), -1);

  // The layer's offset moves the map.
  m_layer->m_xoffset = 10.0f;
  EXPECT_EQ(Id(Call("collision_point", {105, 5, m_tilemap, false, false})), -4);
  EXPECT_TRUE(IsRef(Call("collision_point", {115, 5, m_tilemap, false, false}), m_tilemap));
}

TEST_F(TilemapBuiltins, ListsOrderTilemapsAmongInstances) {
  CInstance* wall = At(kWall, 150, 16);
  // From the line's first point (170, 24): the wall is nearer than the map's (100, 0).
  std::vector<RValue> args = {170, 24, 95, 8, Array({m_tilemap, kWall}), false, false, m_list, true};
  EXPECT_EQ(Real(Call("collision_line_list", args)), 2.0);
  args[8] = false;
  EXPECT_EQ(Real(Call("collision_line_list", args)), 2.0);
  std::vector<int32_t> ids = ListIds();
  int32_t map = Value_RefIndex(&m_tilemap);
  EXPECT_EQ(ids, (std::vector<int32_t>{wall->m_id, map, map, wall->m_id}));
  const RValue* first = DsList_Get(m_list)->GetItem(1);
  EXPECT_TRUE(IsRef(*first, m_tilemap));
}

TEST_F(TilemapBuiltins, MissingTilesetIsReportedAndGoneElementsAreSilent) {
  RValue broken = Ref(REFTYPE_TILEMAP, AddTilemap(99));
  EXPECT_EQ(ErrorOf([&] {
              Call("collision_point", {105, 5, broken, false, false});
            }),
            "Tilemap_PointPlace() - could not find tileset for this map");
  EXPECT_EQ(ErrorOf([&] {
              Call("collision_rectangle", {100, 0, 110, 10, broken, false, false});
            }),
            "Tilemap_CollisionRect() - could not find tileset for this map");
  EXPECT_EQ(ErrorOf([&] {
              Call("collision_circle", {105, 5, 2, broken, false, false});
            }),
            "Tilemap_CollisionRect() - could not find tileset for this map");
  EXPECT_EQ(ErrorOf([&] {
              Call("collision_line", {100, 0, 110, 10, broken, false, false});
            }),
            "Tilemap_CollisionLine() - could not find tileset for this map");
  CInstance* self = At(kPlayer, 0, 0);
  EXPECT_EQ(ErrorOf([&] {
              Call("instance_place", {100, 0, broken}, self);
            }),
            "Tilemap_InstancePlace() - could not find tileset for this map");

  RValue gone = Ref(REFTYPE_TILEMAP, 987654);
  EXPECT_EQ(ErrorOf([&] { EXPECT_EQ(Id(Call("collision_point", {105, 5, gone, false, false})), -4); }), "");
  EXPECT_EQ(Real(Call("place_meeting", {100, 0, gone}, self)), 0.0);
  // An element that is no tilemap answers false too.
  CLayerSpriteElement* sprite = LayerElement_AllocSprite();
  RValue notTilemap = Ref(REFTYPE_TILEMAP, Layer_AddElement(m_room, m_layer, sprite, false));
  EXPECT_EQ(Id(Call("collision_point", {105, 5, notTilemap, false, false})), -4);
  // A tile set without a tile size places no cell (and divides by nothing).
  Background_Get(m_tileset)->m_tileWidth = 0;
  Background_Get(m_tileset)->m_tileHorizontalSeparator = 0;
  EXPECT_EQ(Id(Call("collision_rectangle", {0, 0, 400, 400, m_tilemap, true, false})), -4);
}

} // namespace
