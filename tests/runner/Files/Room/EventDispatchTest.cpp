// Event dispatch: the nesting limit, handlers inherited through parents with the
// event context naming the parent, a run-time error inside an event becoming a
// script exception that names the event, and the events a pending room change lets
// through.
#include <algorithm>
#include <string>

#include "../Run/FrameFixture.h"
#include "Code/Exception.h"

namespace {

int32_t g_calls = 0;
int32_t g_completed = 0;
int32_t g_maxDepth = 0;
int32_t g_seenObject = -99;

} // namespace

// Performs its own event again, without end.
RIL_EVENT(obj_fr_recurse, Step, 0) {
  ++g_calls;
  g_maxDepth = std::max(g_maxDepth, Event_Depth());
  PerformEvent(self, self, Object_AsInstance(self)->m_objectIndex, EVENT_STEP, 0, false);
  ++g_completed;
}
RIL_EVENT(obj_fr_parent, Step, 0) {
  g_seenObject = Event_CurrentObject();
  frametest::NoteSelf(self, "parent step");
}
RIL_EVENT(obj_fr_kid2, Step, 0) { frametest::NoteSelf(self, "own step"); }
RIL_EVENT(obj_fr_fail, Step, 0) {
  Line(3);
  Error_Report("boom %d", 7);
}
RIL_EVENT(obj_fr_any, Event, 0) { frametest::NoteSelf(self, "ran"); }

namespace {

using namespace frametest;

class EventDispatch : public FrameFixture {
protected:
  void SetUp() override {
    FrameFixture::SetUp();
    g_calls = g_completed = g_maxDepth = 0;
    g_seenObject = -99;
  }
};

std::string LongMessage(const KXRILException& e) {
  const RValue& value = e.Value();
  const RValue* text = value.IsObject() ? value.obj->FindVarByName("longMessage") : nullptr;
  return text ? Value_CStringOrEmpty(text) : "";
}

TEST_F(EventDispatch, NestingStopsAtTheLimitAndTheOuterLevelsFinish) {
  Load({Obj("obj_fr_recurse", {Ev(EVENT_STEP, 0, "ril_Object_obj_fr_recurse_Step_0")})});
  Enter({RoomOf({0})});
  CInstance* instance = First(0);
  ASSERT_NE(instance, nullptr);
  EXPECT_TRUE(PerformEvent(instance, instance, 0, EVENT_STEP, 0, false));
  EXPECT_EQ(g_calls, kEventNestingLimit);
  EXPECT_EQ(g_completed, kEventNestingLimit);
  EXPECT_EQ(g_maxDepth, kEventNestingLimit);
  EXPECT_EQ(Event_Depth(), 0);
  EXPECT_NE(std::string(Error_LastText()).find("PerformEvent recursion depth failure"), std::string::npos);
}

TEST_F(EventDispatch, HandlersInheritThroughParents) {
  Load({Obj("obj_fr_parent", {Ev(EVENT_STEP, 0, "ril_Object_obj_fr_parent_Step_0")}),
        Obj("obj_fr_kid", {}, 0),
        Obj("obj_fr_kid2", {Ev(EVENT_STEP, 0, "ril_Object_obj_fr_kid2_Step_0")}, 0)});
  Enter({RoomOf({1, 2})});
  EXPECT_EQ(ObjectLists_Count(EVENT_STEP, 0), 3);
  int32_t before = Event_CurrentObject();
  Log().clear();
  StepEvents_Perform(0);
  // The kid runs its parent's handler, and inside it the event object is the parent.
  EXPECT_EQ(Log(), (std::vector<std::string>{"100000:parent step", "100001:own step"}));
  EXPECT_EQ(g_seenObject, 0);
  EXPECT_EQ(Event_CurrentObject(), before);
}

TEST_F(EventDispatch, ErrorInsideAnEventNamesTheEvent) {
  Load({Obj("obj_fr_fail", {Ev(EVENT_STEP, 0, "ril_Object_obj_fr_fail_Step_0")})});
  Enter({RoomOf({0})});
  CInstance* instance = First(0);
  ASSERT_NE(instance, nullptr);
  int32_t typeBefore = Event_CurrentType();
  try {
    PerformEvent(instance, instance, 0, EVENT_STEP, 0, false);
    ADD_FAILURE() << "no exception";
  } catch (const KXRILException& e) {
    std::string text = LongMessage(e);
    EXPECT_NE(text.find("of  Step Event0 for object obj_fr_fail:"), std::string::npos) << text;
    EXPECT_NE(text.find("boom 7"), std::string::npos) << text;
    EXPECT_STREQ(e.Message(), "boom 7");
  }
  // The exception left the context and the depth as they were.
  EXPECT_EQ(Event_Depth(), 0);
  EXPECT_EQ(Event_CurrentType(), typeBefore);

  // Through Instance_PerformEvent it is an uncaught error: the exit path with code 1.
  static int32_t s_exitCode = -1;
  ExitHook previous = Exception_SetExitHook([](int32_t code) { s_exitCode = code; });
  EXPECT_TRUE(Instance_PerformEvent(instance, instance, EVENT_STEP, 0));
  Exception_SetExitHook(previous);
  EXPECT_EQ(s_exitCode, 1);
  EXPECT_FALSE(Event_HandlingError());
  g_ExitCode = 0;
}

TEST_F(EventDispatch, PendingRoomChangeLetsOnlySomeEventsThrough) {
  const int32_t types[] = {EVENT_CREATE, EVENT_DESTROY, EVENT_ALARM,
                           EVENT_STEP,   EVENT_OTHER,   EVENT_PRE_CREATE};
  std::vector<EventDef> events;
  for (int32_t type : types)
    events.push_back(Ev(type, 0, "ril_Object_obj_fr_any_Event_0"));
  Load({Obj("obj_fr_any", events)});
  struct Case {
    const char* name;
    bool persistentRoom;
    uint32_t instanceFlags;
    bool force;
    bool expectAll;  // every type runs
    bool expectSome; // create, destroy, alarm, other and pre-create run
  } cases[] = {
      {"plain", false, 0, false, false, false},
      {"persistent instance", false, INSTANCE_PERSISTENT, false, false, true},
      {"persistent room", true, 0, false, false, true},
      {"UI layer", false, INSTANCE_SPACE_UI, false, true, true},
      {"forced", false, 0, true, true, true},
  };
  for (const Case& c : cases) {
    TestRoom room = RoomOf({0});
    room.persistent = c.persistentRoom;
    Enter({room});
    CInstance* instance = First(0);
    ASSERT_NE(instance, nullptr);
    instance->m_instanceFlags |= c.instanceFlags;
    g_PendingRoomChange = 0;
    for (int32_t type : types) {
      Log().clear();
      bool expected = type == EVENT_STEP ? c.expectAll : c.expectSome;
      EXPECT_EQ(PerformEvent(instance, instance, 0, type, 0, c.force), expected)
          << c.name << " type " << type;
      EXPECT_EQ(Log().size(), expected ? 1u : 0u) << c.name << " type " << type;
    }
    Log().clear();
    PerformEventAll(EVENT_STEP, 0); // nothing at all while a change is pending
    EXPECT_TRUE(Log().empty()) << c.name;
    g_PendingRoomChange = kRoomChangeNone;
    EndRoom(false);
  }
}

TEST_F(EventDispatch, CleanUpOnlyAfterCreateAndOnlyOnInstances) {
  Load({Obj("obj_fr_any", {Ev(EVENT_CLEANUP, 0, "ril_Object_obj_fr_any_Event_0")})});
  Enter({RoomOf({0})});
  CInstance* instance = First(0);
  ASSERT_NE(instance, nullptr);
  instance->m_instanceFlags &= ~uint32_t(INSTANCE_CREATED);
  EXPECT_FALSE(PerformEvent(instance, instance, 0, EVENT_CLEANUP, 0, false));
  EXPECT_TRUE(Log().empty());
  instance->m_instanceFlags |= INSTANCE_CREATED;
  EXPECT_TRUE(PerformEvent(instance, instance, 0, EVENT_CLEANUP, 0, false));
  EXPECT_EQ(Log().size(), 1u);

  EXPECT_THROW(PerformEvent(g_GlobalObject, instance, 0, EVENT_STEP, 0, false), KXRILException);
  CRoom* room = Run_Room;
  Room_SetCurrent(nullptr);
  EXPECT_FALSE(PerformEvent(instance, instance, 0, EVENT_CLEANUP, 0, false));
  Room_SetCurrent(room);
}

} // namespace
