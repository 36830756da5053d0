// The layer built-ins called through the registered table on rooms written by the data
// writer: created ids, names and kinds, depth moves, lookups, the target room (running
// copy or template), forced depth, and the instances and elements on layers (adding,
// moving, activation walks, element lists and types, destroy walks whose Destroy
// events change the layer under them).
#include <string>
#include <vector>

#include "LayerBuiltinFixture.h"
#include "Code/Array.h"
#include "Room/Layer.h"

RIL_EVENT(obj_lb_boom, Destroy, 0) {
  frametest::NoteSelf(self, "destroy");
  testvalues::CallBuiltin("layer_destroy", {RValue("Inst")});
}

namespace {

using namespace frametest;
using testvalues::Ref;
using testvalues::Str;

class LayerBuiltins : public LayerBuiltinFixture {
protected:
  static double Real(const RValue& v) { return Value_GetReal(&v); }
  using LayerBuiltinFixture::Real;
  static int32_t LayerIndex(const RValue& v) {
    EXPECT_EQ(v.Kind(), uint32_t(VALUE_REF));
    EXPECT_EQ(Value_RefType(&v), REFTYPE_LAYER);
    return Value_RefIndex(&v);
  }
  static std::vector<double> Reals(const RValue& array) {
    std::vector<double> out;
    EXPECT_EQ(array.Kind(), uint32_t(VALUE_ARRAY));
    if (array.Kind() != VALUE_ARRAY) return out;
    for (int32_t i = 0; i < array.arr->length; ++i) {
      const RValue& e = array.arr->items[i];
      out.push_back(e.Kind() == VALUE_REF ? double(Value_RefIndex(&e)) : Value_GetReal(&e));
    }
    return out;
  }
  static std::string Name(const RValue& layer) {
    RValue name = Call("layer_get_name", {layer});
    return Value_CStringOrEmpty(&name);
  }
  // A room with an instance layer "Inst" (id 5) holding the room's instances and a
  // background layer "Back" (id 7).
  static TestRoom LayeredRoom(std::vector<int32_t> objects, const char* name = "rm_a") {
    TestRoom room = RoomOf(std::move(objects), name);
    DataWriter::LayerDef inst;
    inst.name = "Inst";
    inst.id = 5;
    inst.depth = 0;
    for (size_t i = 0; i < room.instances.size(); ++i)
      inst.instances.push_back(kInstanceIdBase + int32_t(i));
    DataWriter::LayerDef back;
    back.name = "Back";
    back.id = 7;
    back.type = DataWriter::kLayerTypeBackground;
    back.depth = 100;
    room.layers = {inst, back};
    return room;
  }
};

TEST_F(LayerBuiltins, CreatedIdsNamesAndKinds) {
  Enter({LayeredRoom({})});
  RValue first = Call("layer_create", {RValue(100)});
  EXPECT_EQ(LayerIndex(first), 8);
  EXPECT_EQ(Name(first), std::string("_layer_8"));
  EXPECT_EQ(LayerIndex(Call("layer_create", {RValue(100)})), 9);
  // Unnamed layers take their id in hexadecimal.
  Layer_NoteDataId(25);
  EXPECT_EQ(Name(Call("layer_create", {RValue(0)})),
            std::string("_layer_1a"));

  struct Case {
    const char* name;
    double kind;
  } cases[] = {{"HUD_gui_layer", 2}, {"HUD_gui_gui_layer", 4}, {"GUI_LAYER", 1}, {"plain", 1}};
  for (const Case& c : cases) {
    RValue layer = Call("layer_create", {RValue(0), Str(c.name)});
    EXPECT_EQ(Real(Call("layer_get_type", {layer})), c.kind) << c.name;
  }
  EXPECT_EQ(ErrorOf("layer_depth", {Str("HUD_gui_layer"), RValue(3)}), "Can't set depth on a UI layer");
  EXPECT_EQ(ErrorOf("layer_create", {}), "layer_create() - must have at least 1 argument");
  EXPECT_EQ(Real(Call("layer_get_type", {Str("missing")})), -1.0);
  EXPECT_TRUE(Output().empty());
}

TEST_F(LayerBuiltins, DepthMovesAndLookups) {
  Enter({LayeredRoom({})});
  int32_t a = LayerIndex(Call("layer_create", {RValue(0), Str("a")}));
  int32_t b = LayerIndex(Call("layer_create", {RValue(0), Str("b")}));
  int32_t up = LayerIndex(Call("layer_create", {RValue(100), Str("up")}));
  int32_t down = LayerIndex(Call("layer_create", {RValue(-100), Str("down")}));
  Call("layer_depth", {Ref(REFTYPE_LAYER, up), RValue(0)});
  Call("layer_depth", {Ref(REFTYPE_LAYER, down), RValue(0)});
  // Coming from above it goes before every layer of depth 0 ("Inst", id 5, among
  // them), from below after them; created ones keep their order.
  EXPECT_EQ(Reals(Call("layer_get_id_at_depth", {RValue(0)})),
            (std::vector<double>{double(up), 5, double(a), double(b), double(down)}));
  EXPECT_EQ(Reals(Call("layer_get_id_at_depth", {RValue(55)})), (std::vector<double>{-1}));
  EXPECT_EQ(Real(Call("layer_get_depth", {Str("UP")})), 0.0);

  // A managed layer made for an instance's depth is left out of both lists.
  Load({Obj("obj_lb_plain", {})});
  Call("instance_create_depth", {RValue(0), RValue(0), RValue(100), RValue(0)});
  EXPECT_EQ(Reals(Call("layer_get_id_at_depth", {RValue(100)})), (std::vector<double>{7}));
  EXPECT_EQ(Reals(Call("layer_get_all", {})).size(), 6u);

  EXPECT_EQ(LayerIndex(Call("layer_get_id", {Str("bACK")})), 7);
  // A handle is taken as its text, which names no layer.
  EXPECT_EQ(LayerIndex(Call("layer_get_id", {Ref(REFTYPE_LAYER, 7)})), -1);

  EXPECT_EQ(Real(Call("layer_get_depth", {Str("nothing")})), -1.0);
  EXPECT_TRUE(Printed("layer_get_depth() - layer not found in current room\n"));
  EXPECT_EQ(ErrorOf("layer_get_all", {RValue(1)}), "layer_get_all() - doesn't take any arguments");

  Call("layer_force_draw_depth", {RValue(true), RValue(20000)});
  EXPECT_EQ(Real(Call("layer_get_forced_depth", {})), 16000.0);
  EXPECT_EQ(Real(Call("layer_is_draw_depth_forced", {})), 1.0);
}

TEST_F(LayerBuiltins, SettersScriptsAndShader) {
  Enter({LayeredRoom({})});
  RValue back = Ref(REFTYPE_LAYER, 7);
  Call("layer_hspeed", {back, RValue(2.5)});
  Call("layer_vspeed", {back, RValue(-1.5)});
  Call("layer_x", {back, RValue(12)});
  EXPECT_EQ(Real(Call("layer_get_hspeed", {back})), 2.5);
  EXPECT_EQ(Real(Call("layer_get_vspeed", {back})), -1.5);
  EXPECT_EQ(Real(Call("layer_get_x", {back})), 12.0);
  Call("layer_set_visible", {back, RValue(false)});
  EXPECT_EQ(Real(Call("layer_get_visible", {back})), 0.0);

  RValue fresh = Call("layer_get_script_begin", {back});
  EXPECT_EQ(fresh.Kind(), uint32_t(VALUE_REAL));
  EXPECT_EQ(Real(fresh), -1.0);
  EXPECT_EQ(Layer_ScriptSelf(), nullptr);
  Call("layer_script_end", {back, RValue(0)});
  EXPECT_EQ(Real(Call("layer_get_script_end", {back})), 0.0);
  EXPECT_NE(Layer_ScriptSelf(), nullptr);

  RValue shader = Call("layer_get_shader", {back});
  EXPECT_EQ(Value_RefType(&shader), REFTYPE_SHADER);
  EXPECT_EQ(Value_RefIndex(&shader), -1);
  Call("layer_shader", {back, RValue(3)});
  shader = Call("layer_get_shader", {back});
  EXPECT_EQ(Value_RefIndex(&shader), 3);
  EXPECT_EQ(ErrorOf("layer_shader", {back}), "layer_shader() - wrong number of arguments");
  EXPECT_NE(ErrorOf("layer_exists", {Ref(REFTYPE_INSTANCE, 7)}), "");
}

TEST_F(LayerBuiltins, TargetRoomIsTheTemplateUnlessThePersistentCopyRuns) {
  TestRoom second = LayeredRoom({}, "rm_b");
  Enter({LayeredRoom({}), second});
  CRoom* running = Run_Room;
  CRoom* record = Room_GetFromIndex(0);
  ASSERT_NE(running, record);

  Call("layer_set_target_room", {RValue(0)});
  EXPECT_EQ(Real(Call("layer_get_target_room", {})), 0.0);
  int32_t id = LayerIndex(Call("layer_create", {RValue(3), Str("made")}));
  EXPECT_EQ(Layer_GetFromId(record, id), Layer_GetFromName(record, "made"));
  EXPECT_NE(Layer_GetFromId(record, id), nullptr);
  EXPECT_EQ(Layer_GetFromId(running, id), nullptr);

  running->m_persistent = true;
  int32_t live = LayerIndex(Call("layer_create", {RValue(3), Str("live")}));
  EXPECT_NE(Layer_GetFromId(running, live), nullptr);
  running->m_persistent = false;

  // An index that names no room: the current room.
  Call("layer_set_target_room", {RValue(40)});
  int32_t current = LayerIndex(Call("layer_create", {RValue(3)}));
  EXPECT_NE(Layer_GetFromId(running, current), nullptr);
  Call("layer_reset_target_room", {});
  EXPECT_EQ(Real(Call("layer_get_target_room", {})), -1.0);
}

TEST_F(LayerBuiltins, AddingAndMovingInstances) {
  Load({Obj("obj_lb_parent", {}), Obj("obj_lb_child", {}, 0)});
  Enter({LayeredRoom({1, 1})});
  RValue inst = Str("Inst");
  EXPECT_EQ(ErrorOf("layer_add_instance", {inst, RValue(123456)}),
            "layer_add_instance() - could not find specified instance");
  EXPECT_EQ(ErrorOf("layer_add_instance", {Str("none"), RValue(100000)}),
            "layer_add_instance() - could not find specified layer in current room");
  EXPECT_TRUE(Bool("layer_has_instance", {inst, RValue(0)})); // the parent's index

  // Out of a managed layer: add_instance removes the emptied layer, element_move keeps it.
  RValue made = Call("instance_create_depth", {RValue(0), RValue(0), RValue(500), RValue(0)});
  int32_t madeId = Value_RefIndex(&made);
  CInstance* instance = Instance_FindById(madeId);
  int32_t managed = instance->m_layer;
  EXPECT_FALSE(Bool("layer_has_instance", {inst, RValue(madeId)}));
  Call("layer_add_instance", {inst, RValue(madeId)});
  EXPECT_EQ(Layer_GetFromId(Run_Room, managed), nullptr);
  EXPECT_EQ(instance->m_layer, 5);
  EXPECT_EQ(instance->m_depth, 0.0f);

  made = Call("instance_create_depth", {RValue(0), RValue(0), RValue(600), RValue(0)});
  instance = Instance_FindById(Value_RefIndex(&made));
  managed = instance->m_layer;
  CLayerInstanceElement* element = LayerInstanceMap_Find(Run_Room, instance->m_id);
  ASSERT_NE(element, nullptr);
  Call("layer_element_move", {RValue(element->m_id), Str("Back")});
  EXPECT_NE(Layer_GetFromId(Run_Room, managed), nullptr);
  EXPECT_EQ(instance->m_layer, 7);
  EXPECT_EQ(instance->m_depth, 600.0f);
  EXPECT_EQ(Real(Call("layer_get_element_layer", {RValue(element->m_id)})), 7.0);
  Call("layer_element_move", {RValue(element->m_id), Str("Back")}); // its own layer: nothing
  EXPECT_EQ(Real(Call("layer_get_element_layer", {RValue(element->m_id)})), 7.0);
  EXPECT_EQ(Real(Call("layer_get_element_type", {RValue(9999)})), -1.0);
  EXPECT_TRUE(Printed("layer_get_element_type() - can't find specified element\n"));
  RValue holder = Call("layer_instance_get_instance", {RValue(element->m_id)});
  EXPECT_EQ(Value_RefIndex(&holder), instance->m_id);
}

TEST_F(LayerBuiltins, ActivationWalksAndElementLists) {
  Load({Obj("obj_lb_plain", {})});
  Enter({LayeredRoom({0, 0, 0})});
  RValue inst = Str("Inst");
  Call("instance_deactivate_layer", {inst});
  for (int32_t id = 100000; id < 100003; ++id)
    EXPECT_TRUE(Instance_FindById(id)->m_instanceFlags & INSTANCE_DEACTIVATED) << id;
  Call("instance_activate_layer", {inst});
  for (int32_t id = 100000; id < 100003; ++id)
    EXPECT_FALSE(Instance_FindById(id)->m_instanceFlags & INSTANCE_DEACTIVATED) << id;

  // The deactivated tail is activated; the walk stops at the first active instance.
  Instance_FindById(100000)->Deactivate();
  Instance_FindById(100002)->Deactivate();
  Call("instance_activate_layer", {inst});
  EXPECT_TRUE(Instance_FindById(100000)->m_instanceFlags & INSTANCE_DEACTIVATED);
  EXPECT_FALSE(Instance_FindById(100002)->m_instanceFlags & INSTANCE_DEACTIVATED);

  EXPECT_EQ(Reals(Call("layer_get_all_elements", {inst})).size(), 3u);
  Instance_FindById(100001)->m_instanceFlags |= INSTANCE_DESTROYED;
  EXPECT_EQ(Reals(Call("layer_get_all_elements", {inst})).size(), 2u);

  // A removal waiting for the end of the event group shows in the type word.
  CLayer* back = Layer_GetFromName(Run_Room, "Back");
  ASSERT_NE(back->m_elements.head, nullptr);
  CLayerElementBase* background = back->m_elements.head;
  LayerElement_QueueRemoval(background);
  EXPECT_EQ(Real(Call("layer_get_element_type", {RValue(background->m_id)})), 65537.0);
  EXPECT_EQ(Reals(Call("layer_get_all_elements", {Str("Back")})).size(), 1u);
  EXPECT_EQ(ErrorOf("layer_get_all_elements", {}), "layer_get_all_elements() - takes one argument");
}

TEST_F(LayerBuiltins, DestroyWalkSurvivesDestroyEventsThatRemoveTheLayer) {
  Load({Obj("obj_lb_boom", {Ev(EVENT_DESTROY, 0, "ril_Object_obj_lb_boom_Destroy_0")})});
  Enter({LayeredRoom({0, 0, 0})});
  Call("layer_destroy_instances", {Str("Inst")});
  EXPECT_EQ(Layer_GetFromName(Run_Room, "Inst"), nullptr);
  // Each instance ran its Destroy event once.
  EXPECT_EQ(Log().size(), 3u);
  for (int32_t id = 100000; id < 100003; ++id)
    EXPECT_TRUE(Instance_FindById(id)->m_instanceFlags & INSTANCE_DESTROYED) << id;
}

TEST_F(LayerBuiltins, AddingToARoomNotRunningRecordsTheId) {
  Load({Obj("obj_lb_plain", {})});
  Enter({LayeredRoom({0}), LayeredRoom({}, "rm_b")});
  Call("layer_set_target_room", {RValue(1)});
  Call("layer_add_instance", {Str("Back"), RValue(100000)});
  CRoom* record = Room_GetFromIndex(1);
  CLayerInstanceElement* element = LayerInstanceMap_Find(record, 100000);
  ASSERT_NE(element, nullptr);
  EXPECT_EQ(element->m_layer, Layer_GetFromName(record, "Back"));
  EXPECT_EQ(element->m_instance, nullptr);
  // Again onto another layer: the first element goes.
  Call("layer_add_instance", {Str("Inst"), RValue(100000)});
  EXPECT_EQ(LayerInstanceMap_Find(record, 100000)->m_layer, Layer_GetFromName(record, "Inst"));
  EXPECT_EQ(Layer_GetFromName(record, "Back")->m_elements.count, 1); // its background only
}

} // namespace
