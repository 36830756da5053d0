// Creating, destroying and counting instances: pre-create, variables and create in
// that order, a struct's methods copied onto each new instance while the struct keeps
// its own, creation on a layer by id and by name, destroy events once, destruction
// inside the create event, counting through parents and pending relinks, and
// nearest/furthest ties.
#include <functional>
#include <string>
#include <utility>

#include "Code/Exception.h"
#include "Code/Method.h"
#include "FrameFixture.h"
#include "Object/ScriptRef.h"
#include "Object/Struct.h"
#include "Room/EventDispatch.h"
#include "Room/Layer.h"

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

// The self the last method call ran with, for a native script function and a built-in.
KXObjectBase* g_ranAs = nullptr;
RValue* RecordSelfScript(KXObjectBase* self, KXObjectBase*, RValue* result, int32_t, RValue**) {
  g_ranAs = self;
  return result;
}
void RecordSelfBuiltin(RValue*, KXObjectBase* self, KXObjectBase*, int32_t, RValue*) { g_ranAs = self; }

// The self the method in the holder's variable runs with when called.
KXObjectBase* SelfOfCall(KXObjectBase* holder, const char* name) {
  g_ranAs = nullptr;
  RValue result;
  const RValue* method = holder->FindVarByName(name);
  EXPECT_NE(method, nullptr) << name;
  if (!method || Method_CallValue(nullptr, nullptr, &result, method, 0, nullptr) != 0) return nullptr;
  return g_ranAs;
}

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

TEST_F(InstanceCreate, StructOfVariablesKeepsItsOwnMethods) {
  Load({Obj("obj_fr_plain", {})});
  Enter({RoomOf({})});
  KXObjectBase* variables = Struct_Create();
  RValue script;
  Method_Make(&script, RecordSelfScript, variables);
  variables->AddRValue("fr_script", &script, 0);
  CScriptRef* builtin = JS_NewFunction(RecordSelfBuiltin, 0, false);
  RValue boundToStruct(variables);
  Object_StoreValue(builtin, &builtin->m_boundSelf, &boundToStruct);
  variables->AddObject("fr_builtin", builtin, 0);
  RValue elsewhere;
  Method_Make(&elsewhere, RecordSelfScript, g_GlobalObject);
  variables->AddRValue("fr_elsewhere", &elsewhere, 0);

  CInstance* a = Instance_CreateDepth(0, 0.0f, 0.0f, 0, nullptr, variables);
  CInstance* b = Instance_CreateDepth(0, 0.0f, 0.0f, 0, nullptr, variables);
  ASSERT_TRUE(a && b);
  for (const char* name : {"fr_script", "fr_builtin"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(SelfOfCall(a, name), a);
    EXPECT_EQ(SelfOfCall(b, name), b);
    EXPECT_EQ(SelfOfCall(variables, name), variables);
    EXPECT_NE(a->FindVarByName(name)->obj, variables->FindVarByName(name)->obj);
    EXPECT_NE(a->FindVarByName(name)->obj, b->FindVarByName(name)->obj);
  }
  EXPECT_EQ(variables->FindVarByName("fr_builtin")->obj, builtin);
  // A method bound to something else is shared as it is.
  EXPECT_EQ(a->FindVarByName("fr_elsewhere")->obj, elsewhere.obj);
  EXPECT_EQ(SelfOfCall(b, "fr_elsewhere"), g_GlobalObject);
}

TEST_F(InstanceCreate, OnALayerByIdAndByName) {
  Load({Obj("obj_fr_vars", {Ev(EVENT_PRE_CREATE, 0, "ril_Object_obj_fr_vars_PreCreate_0"),
                            Ev(EVENT_CREATE, 0, "ril_Object_obj_fr_vars_Create_0")})});
  // Without a room no layer is found: the layer is what is reported.
  EXPECT_THROW(Instance_CreateLayer(0, 0.0f, 0.0f, 1, nullptr, nullptr), KXRILException);
  Enter({RoomOf({})});
  CLayer* low = Layer_Create(Run_Room, 300, "fr_low", kLayerKindRoom);
  CLayer* high = Layer_Create(Run_Room, -200, "fr_high", kLayerKindRoom);
  KXObjectBase* variables = Struct_Create();
  variables->AddReal("fr_hp", 5.0, 0);

  CInstance* byId = Instance_CreateLayer(0, 4.0f, 5.0f, high->m_id, nullptr, variables);
  CInstance* byName = Instance_CreateLayerByName(0, 6.0f, 7.0f, "fr_low", nullptr, nullptr);
  ASSERT_TRUE(byId && byName);
  EXPECT_EQ(Log(), (std::vector<std::string>{"100000:pre: none", "100000:create: hp", "100001:pre: none",
                                             "100001:create: none"}));
  for (auto [instance, layer] : {std::pair{byId, high}, std::pair{byName, low}}) {
    ASSERT_NE(LayerInstanceMap_Find(Run_Room, instance->m_id), nullptr);
    EXPECT_EQ(LayerInstanceMap_Find(Run_Room, instance->m_id)->m_layer, layer);
    EXPECT_EQ(instance->m_layer, layer->m_id);
    EXPECT_EQ(instance->m_depth, float(layer->m_depth));
    EXPECT_TRUE(instance->m_instanceFlags & INSTANCE_CREATED);
  }
  EXPECT_EQ(byId->m_x, 4.0f);
  EXPECT_EQ(byName->m_y, 7.0f);
}

TEST_F(InstanceCreate, OnAMissingLayerOrOfAMissingObject) {
  Load({Obj("obj_fr_plain", {})});
  Enter({RoomOf({})});
  Layer_Create(Run_Room, 0, "fr_there", kLayerKindRoom);
  struct Case {
    std::function<CInstance*()> create;
    const char* message;
  } cases[] = {
      {[] { return Instance_CreateLayer(0, 0.0f, 0.0f, 987654, nullptr, nullptr); },
       "instance_create_layer :: specified layer (987654) does not exist"},
      {[] { return Instance_CreateLayerByName(0, 0.0f, 0.0f, "fr_nowhere", nullptr, nullptr); },
       "instance_create_layer :: specified layer \"fr_nowhere\" does not exist"},
      // The object is checked before the layer.
      {[] { return Instance_CreateLayerByName(42, 0.0f, 0.0f, "fr_nowhere", nullptr, nullptr); },
       "Creating instance for non-existing object: 42"},
      {[] { return Instance_CreateLayerByName(42, 0.0f, 0.0f, "fr_there", nullptr, nullptr); },
       "Creating instance for non-existing object: 42"},
  };
  for (const Case& c : cases) {
    try {
      c.create();
      ADD_FAILURE() << "no report for " << c.message;
    } catch (const KXRILException& e) {
      EXPECT_STREQ(e.Message(), c.message);
    }
    // A report that returns gives null.
    g_ErrorSuppress = true;
    EXPECT_EQ(c.create(), nullptr) << c.message;
    g_ErrorSuppress = false;
    g_ErrorSeen = false;
  }
  EXPECT_EQ(Run_Room->m_active.count, 0);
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
