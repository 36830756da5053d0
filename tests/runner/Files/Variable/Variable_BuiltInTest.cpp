// The built-in variable table as scripts reach it through variable access: ids and
// order, read-only refusal, the global accessors (arguments, room speed, lives,
// views, instance_id, keyboard string) and the instance accessors (direction, alarms,
// path defaults, depth on UI layers, physics without a body).
#include <cmath>

#include "Base/GameClock.h"
#include "Code/CodeRecord.h"
#include "IO/Display.h"
#include "IO/Input.h"
#include "Object/Struct.h"
#include "Object/DeferredChanges.h"
#include "Variable/VariableAccess.h"
#include "Variable/Variable_BuiltIn.h"
#include "runner/Files/Run/FrameFixture.h"
#include "support/TestValues.h"

RIL_EVENT(obj_bv_lives, Other, 6) { frametest::NoteSelf(self, "no more lives"); }
RIL_EVENT(obj_bv_lives, Other, 9) { frametest::NoteSelf(self, "no more health"); }

namespace {

using namespace frametest;
using testvalues::ErrorOf;

class BuiltinVariableAccess : public FrameFixture {
protected:
  void SetUp() override {
    FrameFixture::SetUp();
    Variable_BuiltIn_Init();
    Load({Obj("obj_bv_lives", {Ev(EVENT_OTHER, 6, "ril_Object_obj_bv_lives_Other_6"),
                               Ev(EVENT_OTHER, 9, "ril_Object_obj_bv_lives_Other_9")})});
    Enter({RoomOf({0, 0})});
    self = First(0);
  }
  void TearDown() override {
    FrameFixture::TearDown();
    BuiltinVariables_Clear();
  }
  static int32_t Id(const char* name) {
    int32_t id = Variable_BuiltIn_Find(name);
    EXPECT_GE(id, 0) << name;
    return id;
  }
  RValue Get(const char* name, int32_t index = ARRAY_INDEX_WHOLE) {
    RValue out;
    Object_GetVariable(self, Id(name), index, &out, false, false);
    return out;
  }
  double Real(const char* name, int32_t index = ARRAY_INDEX_WHOLE) {
    RValue v = Get(name, index);
    return Value_GetReal(&v);
  }
  std::string Text(const char* name) {
    RValue v = Get(name);
    return Value_CStringOrEmpty(&v);
  }
  void Set(const char* name, RValue value, int32_t index = ARRAY_INDEX_WHOLE) {
    Object_SetVariable(self, Id(name), index, &value);
  }
  std::string SetError(const char* name, RValue value, int32_t index = ARRAY_INDEX_WHOLE) {
    return ErrorOf([&] { Set(name, value, index); });
  }

  CInstance* self = nullptr;
};

TEST_F(BuiltinVariableAccess, TableOrderAndIds) {
  EXPECT_EQ(Variable_BuiltIn_Find("x"), 0);
  EXPECT_EQ(Variable_BuiltIn_Find("drawn_by_sequence"), 92);
  EXPECT_EQ(Variable_BuiltIn_Find("argument_relative"), 93);
  EXPECT_EQ(g_BuiltinGlobalFirst, 93);
  EXPECT_EQ(Variable_BuiltIn_Find("audio_bus_main") + 1, Variable_BuiltIn_Find("os_type"));
  EXPECT_EQ(Variable_BuiltIn_Find("wallpaper_subscription_data"), 207);
  EXPECT_EQ(g_BuiltinVariableCount, 208);
  EXPECT_EQ(SetError("fps", RValue(5.0)), "unable to set built in variable fps\n");
  EXPECT_EQ(SetError("bbox_left", RValue(5.0)), "unable to set built in variable bbox_left\n");
  // A struct keeps its own x; a global built-in answers for any self.
  KXObjectBase* s = Struct_Create();
  RValue seven(7.0), out;
  Object_SetVariable(s, Id("x"), ARRAY_INDEX_WHOLE, &seven);
  Object_GetVariable(s, Id("x"), ARRAY_INDEX_WHOLE, &out, false, false);
  EXPECT_EQ(out.real, 7.0);
  EXPECT_EQ(self->m_x, 0.0f);
  Object_GetVariable(s, Id("room_speed"), ARRAY_INDEX_WHOLE, &out, false, false);
  EXPECT_EQ(out.real, g_GameClock.GetFPS());
}

TEST_F(BuiltinVariableAccess, ArgumentsInsideAndOutsideTheCall) {
  RValue args[3] = {RValue(1.0), RValue(2.0), RValue(3.0)};
  g_VMArgs = args;
  g_VMArgCount = 3;
  EXPECT_TRUE(Get("argument3").IsUndefined());
  EXPECT_EQ(Real("argument2"), 3.0);
  EXPECT_EQ(Real("argument", 1), 2.0);
  EXPECT_EQ(Real("argument_count"), 3.0);
  const char* illegal = "illegal access of argument, argument is not provided to script";
  EXPECT_EQ(ErrorOf([&] { Get("argument", 3); }), illegal);
  // Writes past the call's arguments would land outside its array.
  EXPECT_EQ(SetError("argument3", RValue(9.0)), illegal);
  EXPECT_EQ(SetError("argument", RValue(9.0), 5), illegal);
  Set("argument1", RValue(8.0));
  EXPECT_EQ(args[1].real, 8.0);
  Set("argument", RValue(4.0), 40); // outside 0-15: slot 0
  EXPECT_EQ(args[0].real, 4.0);
  g_VMArgs = nullptr;
  g_VMArgCount = 0;
}

TEST_F(BuiltinVariableAccess, RoomSpeedTransitionsAndLivesEvents) {
  EXPECT_EQ(SetError("room_speed", RValue(0.4)), "Trying to set the room speed to a value <= 0.");
  Set("room_speed", RValue(30.6));
  EXPECT_DOUBLE_EQ(g_GameClock.GetFPS(), 30.6);
  Set("room", Get("room_first")); // a room reference asks for that room
  EXPECT_EQ(g_PendingRoomChange, Room_First());
  g_PendingRoomChange = kRoomChangeNone;
  Set("transition_kind", RValue(5.0));
  EXPECT_EQ(Real("transition_kind"), 0.0);

  Log().clear();
  Set("lives", RValue(1.0));
  Set("lives", RValue(0.0));
  EXPECT_EQ(Log().size(), 2u) << "each instance once";
  Set("lives", RValue(-1.0));
  EXPECT_EQ(Log().size(), 2u);
  Set("health", RValue(0.5));
  Set("health", RValue(0.0));
  EXPECT_EQ(Log().size(), 4u);
  EXPECT_EQ(Log().back().substr(Log().back().find(':') + 1), "no more health");
  Set("score", RValue(2.5)); // ties to even
  EXPECT_EQ(Real("score"), 2.0);
  Set("score", RValue(std::nan(""))); // any value: NaN stores 0
  EXPECT_EQ(Real("score"), 0.0);
}

TEST_F(BuiltinVariableAccess, ViewsAndInstanceList) {
  Set("view_xview", RValue(12.5), 3);
  EXPECT_EQ(Real("view_xview", 3), 12.5);
  Set("view_xview", RValue(7.0), 9); // outside 0-7: view 0
  EXPECT_EQ(Real("view_xview", 0), 7.0);
  RValue last = Get("instance_id", Run_Room->m_active.count);
  EXPECT_EQ(int32_t(last.v64), -4);
  EXPECT_EQ(int32_t(Get("instance_id", 1).v64), Run_Room->m_active.head->m_roomNext->m_id);
  EXPECT_EQ(Real("instance_count"), 2.0);
  Room_SetCurrent(nullptr); // no current room: fallbacks, writes ignored
  EXPECT_EQ(Real("view_camera"), 0.0);
  EXPECT_EQ(Real("view_wport"), -1.0);
  EXPECT_EQ(Real("room_width"), -1.0);
  Set("room_width", RValue(5.0));
  EXPECT_EQ(int32_t(Get("instance_id", 0).v64), -4);
}

TEST_F(BuiltinVariableAccess, InputVariables) {
  Set("keyboard_string", RValue(std::string(2000, 'q').c_str()));
  EXPECT_EQ(g_InputState.keyboardStringLength, 1024);
  Set("keyboard_string", RValue(5.0)); // not a string: empty
  EXPECT_EQ(Text("keyboard_string"), "");
  Set("keyboard_key", RValue(65.0));
  Set("keyboard_key", RValue(300.0));
  EXPECT_EQ(Real("keyboard_key"), 65.0);
  Set("mouse_button", RValue(7.0));
  EXPECT_EQ(Real("mouse_button"), 0.0);
  Set("keyboard_lastchar", RValue("zed"));
  EXPECT_EQ(Text("keyboard_lastchar"), "z");
  // mouse_x: room coordinates, or GUI units for an instance placed in GUI space.
  g_InputState.devices[0].x = 40;
  g_GuiSettings.windowToGui[0] = 0.5f;
  EXPECT_EQ(Real("mouse_x"), 40.0);
  self->m_instanceFlags |= INSTANCE_SPACE_2;
  EXPECT_EQ(Real("mouse_x"), 20.0);
  self->m_instanceFlags &= ~uint32_t(INSTANCE_SPACE_2);
  std::string save = Text("game_save_id");
  EXPECT_EQ(save.back(), '/');
}

TEST_F(BuiltinVariableAccess, InstanceMotionAlarmsAndPathDefaults) {
  Set("speed", RValue(2.0));
  Set("direction", RValue(-90.0));
  EXPECT_EQ(Real("direction"), 270.0);
  EXPECT_NEAR(Real("vspeed"), 2.0, 1e-5);
  Set("direction", RValue(725.0));
  EXPECT_NEAR(Real("direction"), 5.0, 1e-4);
  Set("alarm", RValue(5.0), 12);
  EXPECT_EQ(self->GetAlarm(0), 5);
  Set("alarm", RValue(-2.9), 0);
  EXPECT_EQ(Real("alarm", 0), -2.0);
  EXPECT_EQ(int32_t(Get("path_index").v64), -1);
  EXPECT_EQ(Real("path_scale"), 1.0);
  EXPECT_EQ(Real("timeline_speed"), -1.0);
  EXPECT_EQ(Real("timeline_position"), -1.0);
  Set("timeline_speed", RValue(2.0));
  EXPECT_EQ(Real("timeline_position"), 0.0) << "the state now exists";
  Set("image_single", RValue(3.0));
  EXPECT_EQ(Real("image_index"), 3.0);
  EXPECT_EQ(Real("image_speed"), 0.0);
  EXPECT_EQ(Real("sprite_width"), 0.0) << "no sprite";
  // Sprite and mask values are stored unchecked.
  Set("sprite_index", RValue(12345.0));
  EXPECT_EQ(int32_t(Get("sprite_index").v64), 12345);
  EXPECT_EQ(Real("sprite_height"), 0.0);
}

TEST_F(BuiltinVariableAccess, DepthLayerAndPhysics) {
  g_LayerChangeList.Clear();
  Set("depth", RValue(-10.0));
  Set("depth", RValue(-10.0));
  EXPECT_EQ(g_LayerChangeList.Count(), 1);
  self->m_instanceFlags |= INSTANCE_SPACE_UI;
  EXPECT_EQ(SetError("depth", RValue(3.0)), "Can't set depth on instance on ui layers");
  self->m_instanceFlags &= ~INSTANCE_SPACE_UI;
  EXPECT_TRUE(Get("phy_mass").IsUndefined());
  EXPECT_EQ(SetError("phy_active", RValue(1.0)),
            "Can not set the physics property for object \"obj_bv_lives\", as physics have not been enabled for "
            "this object.");
  EXPECT_EQ(SetError("phy_position_x", RValue(1.0)),
            "Can not set any physics properties as physics has not been in this room.");
  EXPECT_EQ(ErrorOf([&] { Get("phy_col_normal_y", -1); }), "Invalid index passed to phy_col_normal_y -1");
  Set("layer", RValue(424242.0)); // no such layer: stored, reads -1
  EXPECT_EQ(int32_t(Get("layer").v64), -1);
  EXPECT_EQ(self->m_layer, 424242);
}

} // namespace
