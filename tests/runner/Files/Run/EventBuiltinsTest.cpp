// The event and alarm built-ins on instances of a small parent chain: event_inherited
// climbing one level per call and doing nothing at the top, user events as Other
// 10 + n, performing another object's event on self, and alarms with their range and
// instance-only errors.
#include <string>
#include <vector>

#include "Code/Exception.h"
#include "FrameFixture.h"
#include "Function/Function_Init.h"
#include "Object/Struct.h"
#include "Run/EventBuiltins.h"
#include "support/CallBuiltin.h"

namespace {

RValue CallOn(KXObjectBase* self, const char* name, std::vector<RValue> args = {}) {
  return testvalues::CallBuiltin(name, std::move(args), self);
}

} // namespace

RIL_EVENT(obj_evb_grand, Step, 0) {
  frametest::NoteSelf(self, "grand step");
  CallOn(self, "event_inherited");
}
RIL_EVENT(obj_evb_parent, Step, 0) {
  frametest::NoteSelf(self, "parent step");
  CallOn(self, "event_inherited");
}
RIL_EVENT(obj_evb_kid, Step, 0) {
  frametest::NoteSelf(self, "kid step");
  CallOn(self, "event_inherited");
}
RIL_EVENT(obj_evb_kid, User, 3) { frametest::NoteSelf(self, "user 3"); }

namespace {

using namespace frametest;

class EventBuiltins : public FrameFixture {
protected:
  void SetUp() override {
    FrameFixture::SetUp();
    Function_Init();
    Load({Obj("obj_evb_grand", {Ev(EVENT_STEP, 0, "ril_Object_obj_evb_grand_Step_0")}),
          Obj("obj_evb_parent", {Ev(EVENT_STEP, 0, "ril_Object_obj_evb_parent_Step_0")}, 0),
          Obj("obj_evb_kid",
              {Ev(EVENT_STEP, 0, "ril_Object_obj_evb_kid_Step_0"),
               Ev(EVENT_OTHER, 13, "ril_Object_obj_evb_kid_User_3")},
              1)});
    Enter({RoomOf({2})});
    m_kid = First(2);
    ASSERT_NE(m_kid, nullptr);
    Log().clear();
  }
  CInstance* m_kid = nullptr;
};

TEST_F(EventBuiltins, InheritedClimbsOneLevelPerCallAndStopsAtTheTop) {
  EXPECT_TRUE(CallOn(m_kid, "event_perform", {RValue(EVENT_STEP), RValue(0)}).real);
  EXPECT_EQ(Log(), (std::vector<std::string>{"100000:kid step", "100000:parent step", "100000:grand step"}));
  Log().clear();
  EXPECT_TRUE(CallOn(m_kid, "event_perform_object", {RValue(0), RValue(EVENT_STEP), RValue(0)}).real);
  EXPECT_EQ(Log(), (std::vector<std::string>{"100000:grand step"}));
}

TEST_F(EventBuiltins, UserEventsAreOtherTenOnwards) {
  CallOn(m_kid, "event_user", {RValue(3)});
  EXPECT_EQ(Log(), (std::vector<std::string>{"100000:user 3"}));
  Log().clear();
  Event_User(m_kid, m_kid, 4);
  EXPECT_TRUE(Log().empty());
}

TEST_F(EventBuiltins, AlarmsOfSelfOnly) {
  CallOn(m_kid, "alarm_set", {RValue(2), RValue(7)});
  EXPECT_EQ(CallOn(m_kid, "alarm_get", {RValue(2)}).real, 7);
  CallOn(m_kid, "alarm_set", {RValue(12), RValue(5)});
  EXPECT_EQ(CallOn(m_kid, "alarm_get", {RValue(12)}).real, -1);
  EXPECT_EQ(CallOn(m_kid, "alarm_get", {RValue(-1)}).real, -1);
  KXObjectBase* plain = Struct_Create();
  EXPECT_EQ(testvalues::CallBuiltinError("alarm_get", {RValue(0)}, plain),
            "alarm_get() can only be called from an instance\n");
  EXPECT_EQ(testvalues::CallBuiltinError("alarm_set", {RValue(0), RValue(1)}, plain),
            "alarm_set() can only be called from an instance\n");
  EXPECT_EQ(testvalues::CallBuiltinError("event_inherited", {}, plain),
            "Attempt to dispatch event on non-instance object");
}

} // namespace
