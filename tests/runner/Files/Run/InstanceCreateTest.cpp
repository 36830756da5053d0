// Creating, destroying and counting instances: pre-create, variables and create in
// that order, destroy events once, destruction inside the create event, counting
// through parents and pending relinks, and nearest/furthest ties.
#include <string>

#include "Code/Exception.h"
#include "FrameFixture.h"
#include "Object/Struct.h"

RIL_EVENT(obj_fr_kill, Destroy, 0) { frametest::NoteSelf(self, "destroy"); }
RIL_EVENT(obj_fr_kill, CleanUp, 0) { frametest::NoteSelf(self, "cleanup"); }
RIL_EVENT(obj_fr_selfkill, Create, 0) {
  Instance_DestroyWithEvents(self);
  frametest::NoteSelf(self, "after destroy");
}
RIL_EVENT(obj_fr_vars, PreCreate, 0) {
  frametest::NoteSelf(self, self->FindVarByName("fr_hp") ? "pre: hp" : "pre: none");
}
RIL_EVENT(obj_fr_vars, Create, 0) {
  frametest::NoteSelf(self, self->FindVarByName("fr_hp") ? "create: hp" : "create: none");
}

namespace {

using namespace frametest;

using InstanceCreate = FrameFixture;

TEST_F(InstanceCreate, DestroyRunsItsEventsOnce) {
  Load({Obj("obj_fr_kill", {Ev(EVENT_DESTROY, 0, "ril_Object_obj_fr_kill_Destroy_0"),
                            Ev(EVENT_CLEANUP, 0, "ril_Object_obj_fr_kill_CleanUp_0")})});
  Enter({RoomOf({0})});
  CInstance* instance = First(0);
  ASSERT_NE(instance, nullptr);
  Instance_DestroyWithEvents(instance);
  Instance_DestroyWithEvents(instance);
  EXPECT_EQ(Log(), (std::vector<std::string>{"100000:destroy", "100000:cleanup"}));
  EXPECT_TRUE(instance->m_instanceFlags & INSTANCE_DESTROYED);
  EXPECT_EQ(g_DestroyedInstanceCount, 1);
  EXPECT_EQ(Run_Room->m_active.count, 1); // removed only at the end of the step
  Instance_RemoveDestroyed();
  EXPECT_EQ(Run_Room->m_active.count, 0);
  EXPECT_EQ(g_DestroyedInstanceCount, 0);

  EXPECT_THROW(Instance_DestroyWithEvents(g_GlobalObject), KXRILException);
}

TEST_F(InstanceCreate, DestroyedInItsOwnCreateEventFinishesIt) {
  Load({Obj("obj_fr_selfkill", {Ev(EVENT_CREATE, 0, "ril_Object_obj_fr_selfkill_Create_0")})});
  Enter({RoomOf({})});
  CInstance* instance = Instance_CreateDepth(0, 1.0f, 2.0f, 0, nullptr, nullptr);
  ASSERT_NE(instance, nullptr);
  EXPECT_EQ(Log(), std::vector<std::string>{"100000:after destroy"});
  EXPECT_EQ(Instance_Count(0), 0);
  EXPECT_EQ(Run_Room->m_active.count, 1);
  Instance_RemoveDestroyed();
  EXPECT_EQ(Run_Room->m_active.count, 0);
}

TEST_F(InstanceCreate, VariablesArriveBetweenPreCreateAndCreate) {
  Load({Obj("obj_fr_vars", {Ev(EVENT_PRE_CREATE, 0, "ril_Object_obj_fr_vars_PreCreate_0"),
                            Ev(EVENT_CREATE, 0, "ril_Object_obj_fr_vars_Create_0")})});
  Enter({RoomOf({})});
  KXObjectBase* variables = Struct_Create();
  variables->AddReal("fr_hp", 5.0, 0);
  CInstance* instance = Instance_CreateDepth(0, 0.0f, 0.0f, -10, nullptr, variables);
  ASSERT_NE(instance, nullptr);
  EXPECT_EQ(Log(), (std::vector<std::string>{"100000:pre: none", "100000:create: hp"}));
  EXPECT_TRUE(instance->m_instanceFlags & INSTANCE_CREATED);
  EXPECT_EQ(instance->m_depth, -10.0f);
  ASSERT_NE(instance->FindVarByName("fr_hp"), nullptr);
  EXPECT_EQ(instance->FindVarByName("fr_hp")->real, 5.0);
}

TEST_F(InstanceCreate, CreatingWithoutRoomOrObject) {
  Load({Obj("obj_fr_plain", {})});
  EXPECT_EQ(Instance_CreateDepth(0, 0.0f, 0.0f, 0, nullptr, nullptr), nullptr); // no room: nothing, quietly
  Enter({RoomOf({})});
  try {
    Instance_CreateDepth(42, 0.0f, 0.0f, 0, nullptr, nullptr);
    ADD_FAILURE() << "no report";
  } catch (const KXRILException& e) {
    EXPECT_STREQ(e.Message(), "Creating instance for non-existing object: 42");
  }
  EXPECT_EQ(Run_Room->m_active.count, 0);
}

TEST_F(InstanceCreate, CountThroughParentsAndPendingChanges) {
  Load({Obj("obj_fr_base", {}), Obj("obj_fr_derived", {}, 0), Obj("obj_fr_other", {})});
  Enter({RoomOf({1, 1, 0, 2})});
  EXPECT_EQ(Instance_Count(0), 3);
  EXPECT_EQ(Instance_Count(1), 2);
  EXPECT_EQ(Instance_Count(2), 1);
  EXPECT_EQ(Instance_Count(kTargetAll), 4);
  EXPECT_EQ(Instance_Count(99), 0);

  // Changed into a child of the base this step: counted before the relink.
  CInstance* changed = First(2);
  changed->ReplaceObject(1);
  EXPECT_EQ(Instance_Count(0), 4);
  EXPECT_EQ(Instance_Count(2), 0);

  CInstance* child = First(1);
  child->Deactivate();
  EXPECT_EQ(Instance_Count(0), 3);
  EXPECT_EQ(Instance_Count(child->m_id), 0);
  ProcessDeferredChanges();
  EXPECT_EQ(Instance_Count(0), 3);
  // Activated again this step: still in the deactivated list, but counted.
  child->Activate();
  EXPECT_EQ(Instance_Count(0), 4);
  EXPECT_EQ(Instance_Count(child->m_id), 1);
}

TEST_F(InstanceCreate, NearestAndFurthestKeepTheFirstOfEquals) {
  Load({Obj("obj_fr_a", {}), Obj("obj_fr_b", {})});
  Enter({RoomOf({0, 1, 0, 1})});
  CInstance* a1 = Instance_FindById(100000);
  CInstance* b1 = Instance_FindById(100001);
  CInstance* a2 = Instance_FindById(100002);
  CInstance* b2 = Instance_FindById(100003);
  a1->SetPosition(10.0f, 0.0f);
  b1->SetPosition(-10.0f, 0.0f);
  a2->SetPosition(0.0f, 30.0f);
  b2->SetPosition(0.0f, -30.0f);
  EXPECT_EQ(Instance_Nearest(0.0f, 0.0f, kTargetAll), a1);
  EXPECT_EQ(Instance_Furthest(0.0f, 0.0f, kTargetAll), a2);
  EXPECT_EQ(Instance_Nearest(0.0f, 0.0f, 1), b1);
  EXPECT_EQ(Instance_Furthest(0.0f, 0.0f, 1), b2);
  EXPECT_EQ(Instance_Nearest(0.0f, 0.0f, a1->m_id), nullptr);
  a1->m_instanceFlags |= INSTANCE_DESTROYED;
  EXPECT_EQ(Instance_Nearest(0.0f, 0.0f, kTargetAll), b1);
  EXPECT_EQ(Instance_Nearest(0.0f, 0.0f, 77), nullptr);
}

} // namespace
