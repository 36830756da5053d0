// The instance and game-control built-ins called through the registered table:
// creation with a struct of variables (after pre-create, before create) and its
// argument errors, creation on a layer given by id or name, destroy with and without
// the destroy event, find, deactivate-all keeping self, copy with a new id,
// instance_change, the room order and the room and restart requests, the game_end
// line, and game_change starting the new process with an argument vector so that no
// launch text reaches a shell.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "../Run/FrameFixture.h"
#include "Code/Conversions.h"
#include "Code/Exception.h"
#include "Code/Function.h"
#include "Debug/Console.h"
#include "Debug/Error.h"
#include "Function/Function_Init.h"
#include "Object/Struct.h"
#include "Room/EventDispatch.h"
#include "Room/Layer.h"
#include "Run/GameChange.h"
#include "Run/MessagePump.h"
#include "Run/RoomSwitch.h"
#include "Runner/GameData.h"
#include "platform/process/Process.h"
#include "support/CallBuiltin.h"

RIL_EVENT(obj_ib_vars, PreCreate, 0) {
  frametest::NoteSelf(self, self->FindVarByName("ib_hp") ? "pre: hp" : "pre: none");
}
RIL_EVENT(obj_ib_vars, Create, 0) {
  frametest::NoteSelf(self, self->FindVarByName("ib_hp") ? "create: hp" : "create: none");
}
RIL_EVENT(obj_ib_kill, Destroy, 0) { frametest::NoteSelf(self, "destroy"); }
RIL_EVENT(obj_ib_kill, CleanUp, 0) { frametest::NoteSelf(self, "cleanup"); }

namespace {

using namespace frametest;

std::vector<std::string> g_output;
std::vector<int> g_spawned;

class InstanceBuiltins : public FrameFixture {
protected:
  void SetUp() override {
    FrameFixture::SetUp();
    Function_FreeTable();
    Function_Init();
    g_output.clear();
    g_spawned.clear();
    Console_SetHook([](const char* text) { g_output.push_back(text); });
    Game_SetChangeExitHook([](int pid) { g_spawned.push_back(pid); });
  }

  // Calls a registered built-in by name.
  static RValue Call(const char* name, std::vector<RValue> args, KXObjectBase* self = nullptr) {
    return testvalues::CallBuiltin(name, std::move(args), self);
  }
  static int32_t HandleIndex(const RValue& v) {
    EXPECT_EQ(v.Kind(), uint32_t(VALUE_REF));
    EXPECT_EQ(Value_RefType(&v), REFTYPE_INSTANCE);
    return Value_RefIndex(&v);
  }
  static std::string ErrorOf(const char* name, std::vector<RValue> args, KXObjectBase* self = nullptr) {
    return testvalues::CallBuiltinError(name, std::move(args), self);
  }
};

TEST_F(InstanceBuiltins, CreateDepthWithStructAndItsErrors) {
  Load({Obj("obj_ib_vars", {Ev(EVENT_PRE_CREATE, 0, "ril_Object_obj_ib_vars_PreCreate_0"),
                            Ev(EVENT_CREATE, 0, "ril_Object_obj_ib_vars_Create_0")})});
  Enter({RoomOf({})});
  KXObjectBase* variables = Struct_Create();
  variables->AddReal("ib_hp", 5.0, 0);
  RValue created = Call("instance_create_depth", {RValue(1.0), RValue(2.0), RValue(-3.0), RValue(0.0),
                                                  RValue(variables)});
  EXPECT_EQ(HandleIndex(created), 100000);
  EXPECT_EQ(Log(), (std::vector<std::string>{"100000:pre: none", "100000:create: hp"}));
  CInstance* instance = Instance_FindById(100000);
  ASSERT_NE(instance, nullptr);
  EXPECT_EQ(instance->m_x, 1.0f);
  EXPECT_EQ(instance->m_depth, -3.0f);

  EXPECT_NE(ErrorOf("instance_create_depth", {RValue(1.0), RValue(2.0), RValue(0.0)})
                .find("Insufficient arguments for instance_create_depth"),
            std::string::npos);
  EXPECT_NE(ErrorOf("instance_create_depth", {RValue(1.0), RValue(2.0), RValue(0.0), RValue(0.0), RValue(3.0)})
                .find("argument 5 needs to be a struct"),
            std::string::npos);
  // Error handling that returns: the result is the handle -1.
  g_ErrorSuppress = true;
  EXPECT_EQ(HandleIndex(Call("instance_create_depth", {RValue(1.0), RValue(2.0), RValue(0.0)})), -1);
  g_ErrorSuppress = false;
  EXPECT_TRUE(g_ErrorSeen);
  g_ErrorSeen = false;
}

TEST_F(InstanceBuiltins, CreateLayerByIdOrNameAndItsErrors) {
  Load({Obj("obj_ib_vars", {Ev(EVENT_PRE_CREATE, 0, "ril_Object_obj_ib_vars_PreCreate_0"),
                            Ev(EVENT_CREATE, 0, "ril_Object_obj_ib_vars_Create_0")})});
  Enter({RoomOf({})});
  CLayer* layer = Layer_Create(Run_Room, 50, "ib_layer", kLayerKindRoom);
  KXObjectBase* variables = Struct_Create();
  variables->AddReal("ib_hp", 5.0, 0);
  int32_t byId =
      HandleIndex(Call("instance_create_layer", {RValue(1.0), RValue(2.0), RValue(double(layer->m_id)),
                                                 RValue(0.0), RValue(variables)}));
  int32_t byName =
      HandleIndex(Call("instance_create_layer", {RValue(3.0), RValue(4.0), RValue("ib_layer"), RValue(0.0)}));
  EXPECT_EQ(Log(), (std::vector<std::string>{"100000:pre: none", "100000:create: hp", "100001:pre: none",
                                             "100001:create: none"}));
  for (int32_t id : {byId, byName}) {
    ASSERT_NE(LayerInstanceMap_Find(Run_Room, id), nullptr);
    EXPECT_EQ(LayerInstanceMap_Find(Run_Room, id)->m_layer, layer);
  }
  EXPECT_EQ(Instance_FindById(byName)->m_x, 3.0f);

  EXPECT_EQ(ErrorOf("instance_create_layer", {RValue(0.0), RValue(0.0), RValue(-7.0), RValue(0.0)}),
            "instance_create_layer :: specified layer (-7) does not exist");
  EXPECT_EQ(ErrorOf("instance_create_layer", {RValue(0.0), RValue(0.0), RValue("ib_none"), RValue(0.0)}),
            "instance_create_layer :: specified layer \"ib_none\" does not exist");
  EXPECT_NE(ErrorOf("instance_create_layer", {RValue(0.0), RValue(0.0), RValue("ib_layer")})
                .find("Insufficient arguments for instance_create_layer"),
            std::string::npos);
  // Error handling that returns: the result is noone.
  g_ErrorSuppress = true;
  EXPECT_EQ(
      HandleIndex(Call("instance_create_layer", {RValue(0.0), RValue(0.0), RValue("ib_none"), RValue(0.0)})),
      kTargetNoone);
  EXPECT_EQ(HandleIndex(Call("instance_create_layer", {RValue(0.0), RValue(0.0), RValue("ib_layer")})),
            kTargetNoone);
  g_ErrorSuppress = false;
  g_ErrorSeen = false;
  EXPECT_EQ(Run_Room->m_active.count, 2);
}

TEST_F(InstanceBuiltins, DestroyWithAndWithoutTheDestroyEvent) {
  Load({Obj("obj_ib_kill", {Ev(EVENT_DESTROY, 0, "ril_Object_obj_ib_kill_Destroy_0"),
                            Ev(EVENT_CLEANUP, 0, "ril_Object_obj_ib_kill_CleanUp_0")})});
  Enter({RoomOf({0, 0})});
  Call("instance_destroy", {RValue(100000.0), RValue(false)});
  EXPECT_EQ(Log(), std::vector<std::string>{"100000:cleanup"});
  EXPECT_TRUE(Instance_FindById(100000)->m_instanceFlags & INSTANCE_DESTROYED);
  Call("instance_destroy", {RValue(100000.0)}); // already destroyed: nothing
  EXPECT_EQ(Log().size(), 1u);

  Log().clear();
  CInstance* self = Instance_FindById(100001);
  Call("instance_destroy", {}, self);
  EXPECT_EQ(Log(), (std::vector<std::string>{"100001:destroy", "100001:cleanup"}));
  EXPECT_EQ(g_DestroyedInstanceCount, 2);
}

TEST_F(InstanceBuiltins, FindSkipsWhatIsNotLive) {
  Load({Obj("obj_ib_plain", {})});
  Enter({RoomOf({0, 0, 0})});
  Instance_FindById(100000)->Deactivate();
  Instance_DestroyWithEvents(Instance_FindById(100001));
  EXPECT_EQ(HandleIndex(Call("instance_find", {RValue(0.0), RValue(0.0)})), 100002);
  EXPECT_EQ(HandleIndex(Call("instance_find", {RValue(0.0), RValue(1.0)})), kTargetNoone);
  EXPECT_EQ(HandleIndex(Call("instance_find", {RValue(0.0), RValue(-1.0)})), kTargetNoone);
  EXPECT_EQ(Call("instance_exists", {RValue(0.0)}).real, 1.0);
  EXPECT_EQ(Call("instance_exists", {RValue(100001.0)}).real, 0.0);
  EXPECT_EQ(Call("instance_number", {RValue(0.0)}).real, 1.0);
}

TEST_F(InstanceBuiltins, DeactivateAllKeepsSelfWhenAsked) {
  Load({Obj("obj_ib_plain", {})});
  Enter({RoomOf({0, 0, 0})});
  CInstance* self = Instance_FindById(100001);
  Call("instance_deactivate_all", {RValue(true)}, self);
  EXPECT_TRUE(Instance_FindById(100000)->m_instanceFlags & INSTANCE_DEACTIVATED);
  EXPECT_FALSE(self->m_instanceFlags & INSTANCE_DEACTIVATED);
  EXPECT_TRUE(Instance_FindById(100002)->m_instanceFlags & INSTANCE_DEACTIVATED);
  EXPECT_EQ(Instance_Count(0), 1);

  Call("instance_activate_all", {}, self);
  EXPECT_EQ(Instance_Count(0), 3);
  Call("instance_deactivate_all", {RValue(false)}, self);
  EXPECT_TRUE(self->m_instanceFlags & INSTANCE_DEACTIVATED);
  Call("instance_activate_object", {RValue(100002.0)}, self);
  EXPECT_FALSE(Instance_FindById(100002)->m_instanceFlags & INSTANCE_DEACTIVATED);
}

TEST_F(InstanceBuiltins, RegionsThenDeactivateAll) {
  Load({Obj("obj_ib_plain", {})});
  Enter({RoomOf({0, 0, 0})});
  CInstance* a = Instance_FindById(100000);
  CInstance* b = Instance_FindById(100001);
  CInstance* c = Instance_FindById(100002);
  b->SetPosition(50.0f, 50.0f);
  c->SetPosition(200.0f, 200.0f);
  auto deactivated = [](CInstance* i) { return bool(i->m_instanceFlags & INSTANCE_DEACTIVATED); };
  Call("instance_deactivate_region", {RValue(0.0), RValue(0.0), RValue(100.0), RValue(100.0), RValue(true),
                                      RValue(false)});
  EXPECT_TRUE(deactivated(a));
  EXPECT_TRUE(deactivated(b));
  EXPECT_FALSE(deactivated(c));
  // No sprite or mask: the position alone decides.
  Call("instance_activate_region", {RValue(40.0), RValue(40.0), RValue(20.0), RValue(20.0), RValue(true)});
  EXPECT_TRUE(deactivated(a));
  EXPECT_FALSE(deactivated(b));
  // In the same step, every remaining live instance goes.
  Call("instance_deactivate_all", {RValue(false)});
  EXPECT_TRUE(deactivated(a) && deactivated(b) && deactivated(c));
  EXPECT_EQ(Instance_Count(0), 0);
}

TEST_F(InstanceBuiltins, CopyMakesANewInstanceWithSelfsState) {
  Load({Obj("obj_ib_vars", {Ev(EVENT_PRE_CREATE, 0, "ril_Object_obj_ib_vars_PreCreate_0"),
                            Ev(EVENT_CREATE, 0, "ril_Object_obj_ib_vars_Create_0")})});
  EXPECT_EQ(Call("instance_copy", {RValue(false)}).real, -1.0); // no room
  Enter({RoomOf({0})});
  CInstance* self = Instance_FindById(100000);
  self->SetPosition(8.0f, 9.0f);
  self->AddReal("ib_hp", 3.0, 0);
  Log().clear();
  RValue copied = Call("instance_copy", {RValue(true)}, self);
  int32_t id = HandleIndex(copied);
  EXPECT_EQ(id, 100001);
  CInstance* copy = Instance_FindById(id);
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(copy, self);
  EXPECT_EQ(copy->m_x, 8.0f);
  EXPECT_EQ(copy->m_y, 9.0f);
  // On a layer through an element of its own, not through self's.
  CLayerInstanceElement* element = LayerInstanceMap_Find(Run_Room, id);
  ASSERT_NE(element, nullptr);
  EXPECT_EQ(element->m_instance, copy);
  EXPECT_EQ(LayerInstanceMap_Find(Run_Room, 100000)->m_instance, self);
  ASSERT_NE(copy->FindVarByName("ib_hp"), nullptr);
  EXPECT_EQ(Log(), (std::vector<std::string>{"100001:pre: hp", "100001:create: hp"}));
  EXPECT_EQ(Instance_Count(0), 2);
  EXPECT_EQ(Instance_FindById(100000), self);

  EXPECT_NE(ErrorOf("instance_copy", {RValue(false)}, g_GlobalObject).find("instance_copy : source is not an "
                                                                             "instance"),
            std::string::npos);
}

TEST_F(InstanceBuiltins, ChangeKeepsTheIdAndTakesTheNewObjectsEvents) {
  Load({Obj("obj_ib_kill", {Ev(EVENT_DESTROY, 0, "ril_Object_obj_ib_kill_Destroy_0"),
                            Ev(EVENT_CLEANUP, 0, "ril_Object_obj_ib_kill_CleanUp_0")}),
        Obj("obj_ib_vars", {Ev(EVENT_PRE_CREATE, 0, "ril_Object_obj_ib_vars_PreCreate_0"),
                            Ev(EVENT_CREATE, 0, "ril_Object_obj_ib_vars_Create_0")})});
  Enter({RoomOf({0})});
  CInstance* self = Instance_FindById(100000);
  self->SetPosition(4.0f, 5.0f);
  Log().clear();
  Call("instance_change", {RValue(1.0), RValue(true)}, self);
  EXPECT_EQ(Log(), (std::vector<std::string>{"100000:destroy", "100000:cleanup", "100000:pre: none",
                                             "100000:create: none"}));
  EXPECT_EQ(Instance_FindById(100000), self);
  EXPECT_EQ(self->m_objectIndex, 1);
  EXPECT_EQ(self->m_x, 4.0f);
  EXPECT_FALSE(self->m_instanceFlags & INSTANCE_DESTROYED);

  // The same object: nothing at all, not even the events. Without events: the object alone.
  Log().clear();
  Call("instance_change", {RValue(1.0), RValue(true)}, self);
  Call("instance_change", {RValue(0.0), RValue(false)}, self);
  EXPECT_TRUE(Log().empty());
  EXPECT_EQ(self->m_objectIndex, 0);

  EXPECT_NE(ErrorOf("instance_change", {RValue(7.0), RValue(true)}, self)
                .find("Asking to change into non-existing object: 7"),
            std::string::npos);
  EXPECT_EQ(self->m_objectIndex, 0);
  EXPECT_NE(ErrorOf("instance_change", {RValue(1.0), RValue(true)}, g_GlobalObject)
                .find("instance_change() can only be called from an instance"),
            std::string::npos);
}

TEST_F(InstanceBuiltins, RoomOrderAndRoomRequests) {
  Load({Obj("obj_ib_plain", {})});
  // Order: room 2, room 0; room 1 is left out and room 3 is an empty slot.
  std::vector<TestRoom> rooms{RoomOf({}, "rm_a"), RoomOf({}, "rm_b"), RoomOf({}, "rm_c"), RoomOf({}, "rm_d")};
  rooms[3].exists = false;
  Enter(rooms, {2, 0});
  ASSERT_EQ(g_CurrentRoomIndex, 2);
  auto roomIndex = [](const RValue& v) {
    EXPECT_EQ(Value_RefType(&v), REFTYPE_ROOM);
    return Value_RefIndex(&v);
  };
  struct Case {
    const char* name;
    double room;
    int32_t expected;
  };
  // -1 for a room that does not exist and past either end of the order.
  for (const Case& c : {Case{"room_next", 2, 0}, Case{"room_next", 0, -1}, Case{"room_next", 3, -1},
                        Case{"room_previous", 0, 2}, Case{"room_previous", 2, -1}, Case{"room_previous", 3, -1}})
    EXPECT_EQ(roomIndex(Call(c.name, {RValue(c.room)})), c.expected) << c.name << " " << c.room;

  EXPECT_NE(ErrorOf("room_goto_previous", {}).find("Moving to previous room before the first room."),
            std::string::npos);
  g_PendingRoomChange = kRoomChangeNone;
  Call("room_goto_next", {});
  EXPECT_EQ(g_PendingRoomChange, 0);
  Call("room_restart", {});
  EXPECT_EQ(g_PendingRoomChange, 2);
  ASSERT_FALSE(HandleRoomChangeRequest());
  EXPECT_EQ(g_CurrentRoomIndex, 2);

  SwitchRoom(0);
  EXPECT_NE(ErrorOf("room_goto_next", {}).find("Moving to next room after the last room."), std::string::npos);
  // An error handler that returns: the game ends.
  g_PendingRoomChange = kRoomChangeNone;
  g_ErrorSuppress = true;
  Call("room_goto_next", {});
  g_ErrorSuppress = false;
  g_ErrorSeen = false;
  EXPECT_EQ(g_PendingRoomChange, kRoomChangeEndAfterError);
  EXPECT_TRUE(HandleRoomChangeRequest());
}

TEST_F(InstanceBuiltins, GameRestartAsksForTheRestart) {
  Load({Obj("obj_ib_plain", {})});
  Enter({RoomOf({})});
  Call("game_restart", {});
  EXPECT_EQ(g_PendingRoomChange, kRoomChangeRestart);
}

TEST_F(InstanceBuiltins, GameEndPrintsItsCode) {
  Load({Obj("obj_ib_plain", {})});
  Enter({RoomOf({})});
  Call("game_end", {RValue(3.0)});
  int lines = 0;
  for (const std::string& line : g_output)
    lines += line == "###game_end###3\n";
  EXPECT_EQ(lines, 1);
  EXPECT_EQ(g_PendingRoomChange, kRoomChangeEndGame);
}

// A fresh empty directory under the temporary folder.
std::string MakeTempDirectory() {
  char pattern[] = "/tmp/ibi_change_XXXXXX";
  const char* made = mkdtemp(pattern);
  EXPECT_NE(made, nullptr);
  return made ? made : "/tmp";
}
bool Exists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

TEST_F(InstanceBuiltins, GameChangeNeverGoesThroughAShell) {
  EXPECT_EQ(GameChange_SplitParameters("  -game \"my file.win\"\t$(x);y "),
            (std::vector<std::string>{"-game", "my file.win", "$(x);y"}));
  std::string dir = MakeTempDirectory();
  // touch in the new working directory: a shell would run `id` and `touch c`.
  ASSERT_TRUE(Game_Change("/usr/bin/touch", "\"$(id)\" b;touch c `id`", dir.c_str()));
  ASSERT_EQ(g_spawned.size(), 1u);
  int exitCode = -1;
  ASSERT_EQ(Process_Wait(g_spawned[0], 10000, &exitCode), 0);
  EXPECT_EQ(exitCode, 0);
  EXPECT_TRUE(Exists(dir + "/$(id)"));
  EXPECT_TRUE(Exists(dir + "/b;touch"));
  EXPECT_TRUE(Exists(dir + "/`id`"));
  EXPECT_FALSE(Exists(dir + "/b"));
  for (const char* name : {"/$(id)", "/b;touch", "/c", "/`id`"})
    unlink((dir + name).c_str());
  rmdir(dir.c_str());

  // A start that fails is reported and the game goes on.
  g_output.clear();
  EXPECT_FALSE(Game_Change("/nonexistent/runner", "", ""));
  EXPECT_EQ(g_spawned.size(), 1u);
  ASSERT_FALSE(g_output.empty());
  EXPECT_EQ(g_output.back(), "CreateProcess() failed with error code: 0x2\n");
}

} // namespace
