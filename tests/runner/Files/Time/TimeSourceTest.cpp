// Time sources through their built-ins and the step: call_later from a Create event,
// seconds and frames periods, nearest expiry, argument and configuration errors,
// the state operations over a subtree, destruction inside a callback, and the end of
// the game taking the call_later sources.
#include <cmath>

#include "Code/Function.h"
#include "Code/Method.h"
#include "Debug/Console.h"
#include "runner/Files/Run/FrameFixture.h"
#include "Function/Function_Init.h"
#include "Object/Struct.h"
#include "Time/TimeSource.h"
#include "support/CallBuiltin.h"

namespace {
int32_t g_fired = 0;
std::vector<double> g_firedArgs;
RValue* g_selfDestroyHandle = nullptr;
void Fire(RValue* result, KXObjectBase*, KXObjectBase*, int32_t argc, RValue* args) {
  ++g_fired;
  for (int32_t i = 0; i < argc; ++i)
    g_firedArgs.push_back(args[i].real);
  Value_AssignUndefined(result);
}
RValue NoArgs() {
  RValue list;
  Value_MakeArray(&list);
  return list;
}
RValue FireMethod() { return RValue(static_cast<KXObjectBase*>(JS_NewFunction(Fire, 0, false))); }
} // namespace

RIL_EVENT(obj_ts_caller, Create, 0) {
  testvalues::CallBuiltin("call_later", {RValue(3.0), RValue(1.0), FireMethod()});
  frametest::NoteSelf(self, "create");
}

namespace {

using namespace frametest;
using testvalues::CallBuiltin;
using testvalues::CallBuiltinError;
using testvalues::Ref;

std::vector<std::string> g_console;

class TimeSourceTest : public FrameFixture {
protected:
  void SetUp() override {
    FrameFixture::SetUp();
    Function_FreeTable();
    Function_Init();
    TimeSources_Init();
    g_fired = 0;
    g_firedArgs.clear();
    g_console.clear();
    Console_SetHook([](const char* text) { g_console.push_back(text); });
  }
  // One step with the given frame delta and wall-clock time.
  static void Step(int64_t micros) {
    g_FrameTiming.deltaTime = micros;
    TimeSources_AdvanceRealTime(micros);
    TimeSources_Step();
  }
  static RValue Create(int32_t parent, double period, int32_t units, std::vector<RValue> extra = {}) {
    std::vector<RValue> args = {Ref(REFTYPE_TIME_SOURCE, parent), RValue(period), RValue(units), FireMethod()};
    for (RValue& v : extra)
      args.push_back(v);
    return CallBuiltin("time_source_create", args);
  }
  static bool Printed(const std::string& text) {
    for (const std::string& line : g_console)
      if (line.find(text) != std::string::npos) return true;
    return false;
  }
};

TEST_F(TimeSourceTest, CallLaterFromACreateEventRunsOnceInTheThirdStep) {
  Load({Obj("obj_ts_caller", {Ev(EVENT_CREATE, 0, "ril_Object_obj_ts_caller_Create_0")})});
  Enter({RoomOf({0})});
  std::vector<int32_t> firedAfter;
  for (int i = 0; i < 5; ++i) {
    Run_Frame();
    firedAfter.push_back(g_fired);
  }
  EXPECT_EQ(firedAfter, std::vector<int32_t>({0, 0, 1, 1, 1}));
  EXPECT_TRUE(TimeSource_CallLaterParent()->children.empty()) << "it destroyed itself";
}

TEST_F(TimeSourceTest, SecondsSourceRepeatsThenStops) {
  RValue s;
  EXPECT_EQ(CallBuiltinError("time_source_create", {Ref(REFTYPE_TIME_SOURCE, 0), RValue(1.0), RValue(0.0), FireMethod(), RValue(1.0)}),
            "Time source callback arguments must be an array");
  g_console.clear();
  s = Create(kTimeSourceGlobalId, 0.5, kTSSeconds);
  int32_t id = int32_t(s.v64);
  CallBuiltin("time_source_start", {s});
  Step(300000);
  EXPECT_EQ(g_fired, 0);
  Step(300000); // 600 ms: expires, 100 ms carried
  EXPECT_EQ(g_fired, 1);
  Step(3000000); // one repetition (the default): stopped
  EXPECT_EQ(g_fired, 1);
  EXPECT_EQ(TimeSource_Find(id)->kind, kTimeSourceConfigurable);
  EXPECT_EQ(CallBuiltin("time_source_get_reps_remaining", {s}).IsUndefined(), false);
  EXPECT_EQ(CallBuiltin("time_source_get_state", {s}).real, kTSStopped) << "one repetition by default";
  EXPECT_EQ(CallBuiltin("time_source_get_reps_remaining", {s}).real, 0.0);
  EXPECT_EQ(CallBuiltin("time_source_get_time_remaining", {s}).real, 0.0);
  CallBuiltin("time_source_stop", {s}); // finished: left as it is
  EXPECT_EQ(CallBuiltin("time_source_get_state", {s}).real, kTSStopped);
  CallBuiltin("time_source_start", {s}); // restarts with all repetitions
  EXPECT_EQ(CallBuiltin("time_source_get_reps_remaining", {s}).real, 1.0);
  EXPECT_TRUE(CallBuiltin("time_source_get_state", {Ref(REFTYPE_TIME_SOURCE, 0)}).IsUndefined());
  EXPECT_EQ(CallBuiltin("time_source_get_state", {Ref(REFTYPE_TIME_SOURCE, 1)}).real, kTSActive);
}

TEST_F(TimeSourceTest, NearestExpiryFiresEarlyOnlyWhenTheDeadlineIsCloser) {
  // 5 ms missing with a 16 ms frame: early, and the next period counts from the deadline.
  RValue a = Create(kTimeSourceGlobalId, 0.1, kTSSeconds, {NoArgs(), RValue(-1.0), RValue(0.0)});
  CallBuiltin("time_source_start", {a});
  for (int64_t d : {16000, 16000, 16000, 16000, 15000})
    Step(d);
  EXPECT_EQ(g_fired, 0) << "21 ms missing";
  Step(16000);
  EXPECT_EQ(g_fired, 1) << "fires with 5 ms still missing";
  EXPECT_EQ(static_cast<CConfigurableTimeSource*>(TimeSource_Find(int32_t(a.v64)))->elapsed, -5000);
  EXPECT_TRUE(CallBuiltin("time_source_get_reps_remaining", {a}).IsUndefined()) << "for ever: -1";
  CallBuiltin("time_source_destroy", {a});

  // 10 ms missing is not nearer than the 6 ms after it: the next update.
  g_fired = 0;
  RValue b = Create(kTimeSourceGlobalId, 0.1, kTSSeconds, {NoArgs(), RValue(1.0), RValue(0.0)});
  CallBuiltin("time_source_start", {b});
  for (int64_t d : {16000, 16000, 16000, 16000, 10000, 16000})
    Step(d);
  EXPECT_EQ(g_fired, 0) << "10 ms missing is not nearer than 6 ms past it";
  Step(16000);
  EXPECT_EQ(g_fired, 1);
}

TEST_F(TimeSourceTest, ALongFrameExpiresASourceOnce) {
  RValue s = Create(kTimeSourceGlobalId, 1.0, kTSSeconds, {NoArgs(), RValue(-1.0)});
  CallBuiltin("time_source_start", {s});
  Step(3000000);
  EXPECT_EQ(g_fired, 1);
}

TEST_F(TimeSourceTest, FramesSourceWithAFractionalPeriodWarnsAndCountsSteps) {
  RValue s = Create(kTimeSourceGameId, 2.7, kTSFrames, {NoArgs(), RValue(-1.0)});
  EXPECT_TRUE(Printed("Warning: Non-integral period for a frame-based time source will be converted to an integer.\n"));
  CallBuiltin("time_source_start", {s});
  for (int i = 0; i < 6; ++i)
    Step(16000);
  EXPECT_EQ(g_fired, 3);
  // Pausing the game source pauses what is under it.
  CallBuiltin("time_source_pause", {Ref(REFTYPE_TIME_SOURCE, kTimeSourceGameId)});
  EXPECT_EQ(CallBuiltin("time_source_get_state", {s}).real, kTSPaused);
  Step(16000);
  Step(16000);
  EXPECT_EQ(g_fired, 3);
  CallBuiltin("time_source_resume", {Ref(REFTYPE_TIME_SOURCE, kTimeSourceGameId)});
  Step(16000);
  Step(16000);
  EXPECT_EQ(g_fired, 4);
}

TEST_F(TimeSourceTest, ArgumentsAndConfigurationErrors) {
  struct Case {
    std::vector<RValue> args;
    const char* error;
  };
  RValue global = Ref(REFTYPE_TIME_SOURCE, 0);
  Case cases[] = {
      {{global, RValue(1.0), RValue(0.0)}, "time_source_create: 4-7 arguments are required"},
      {{global, RValue(1.0), RValue(2.0), FireMethod()}, "Illegal time source unit type: 2"},
      {{global, RValue(1.0), RValue(0.0), RValue("nope")}, "Time source callback must be a method or function"},
      {{global, RValue(1.0), RValue(0.0), FireMethod(), NoArgs(), RValue(0.0)},
       "Illegal time source repetition value: 0"},
      {{global, RValue(1.0), RValue(0.0), FireMethod(), NoArgs(), RValue(-2.0)},
       "Illegal time source repetition value: -2"},
  };
  for (Case& c : cases)
    EXPECT_EQ(CallBuiltinError("time_source_create", c.args), c.error);
  // With 3 arguments the result is -1 (the error is caught by the script).
  EXPECT_EQ(TimeSource_Count(), 0) << "no half-made source is left";
  // call_later checks its count before it reads an argument.
  EXPECT_EQ(CallBuiltinError("call_later", {RValue(1.0)}), "call_later: 3-4 arguments are required");
  EXPECT_EQ(CallBuiltin("time_bpm_to_seconds", {RValue(120.0)}).real, 0.5);
  EXPECT_TRUE(std::isinf(CallBuiltin("time_bpm_to_seconds", {RValue(0.0)}).real));
  // A missing parent: a line on the console and the failed handle.
  RValue failed = Create(77, 1.0, kTSSeconds);
  EXPECT_TRUE(Printed("Error: Index 77 does not correspond to an existing time source\n"));
  EXPECT_EQ(uint32_t(failed.v64), 0xFFFFFFFFu);
}

int32_t g_destroyId = -1;
void DestroySelf(RValue* result, KXObjectBase*, KXObjectBase*, int32_t, RValue*) {
  ++g_fired;
  testvalues::CallBuiltin("time_source_destroy", {testvalues::Ref(REFTYPE_TIME_SOURCE, g_destroyId)});
  EXPECT_FALSE(testvalues::CallBuiltin("time_source_exists", {testvalues::Ref(REFTYPE_TIME_SOURCE, g_destroyId)})
                   .real);
  Value_AssignUndefined(result);
}

TEST_F(TimeSourceTest, CallbackThatDestroysItsSourceFinishesFirst) {
  RValue cb(static_cast<KXObjectBase*>(JS_NewFunction(DestroySelf, 0, false)));
  RValue s = CallBuiltin("time_source_create",
                         {Ref(REFTYPE_TIME_SOURCE, 0), RValue(1.0), RValue(1.0), cb, NoArgs(), RValue(-1.0)});
  g_destroyId = int32_t(s.v64);
  CallBuiltin("time_source_start", {s});
  Step(1000);
  EXPECT_EQ(g_fired, 1);
  EXPECT_TRUE(TimeSource_Find(kTimeSourceGlobalId)->children.empty());
}

TEST_F(TimeSourceTest, TreesStatesAndDestruction) {
  RValue parent = Create(kTimeSourceGameId, 1.0, kTSFrames, {NoArgs(), RValue(-1.0)});
  RValue child = Create(int32_t(parent.v64), 1.0, kTSFrames, {NoArgs(), RValue(-1.0)});
  CallBuiltin("time_source_start", {parent});
  EXPECT_EQ(CallBuiltin("time_source_get_state", {child}).real, kTSActive) << "start acts on the subtree";
  RValue children = CallBuiltin("time_source_get_children", {parent});
  ASSERT_TRUE(children.IsArray());
  EXPECT_EQ(children.arr->items[0].real, double(child.v64 & 0xFFFFFFFF));
  CallBuiltin("time_source_destroy", {parent});
  EXPECT_TRUE(Printed("until its children have been destroyed"));
  CallBuiltin("time_source_destroy", {Ref(REFTYPE_TIME_SOURCE, kTimeSourceGameId)});
  EXPECT_TRUE(Printed("Error: Cannot destroy a built-in time source\n"));
  CallBuiltin("time_source_destroy", {Ref(REFTYPE_TIME_SOURCE, kTimeSourceGameId), RValue(true)});
  EXPECT_TRUE(TimeSource_Find(kTimeSourceGameId)->children.empty()) << "the game source itself stays";
  EXPECT_FALSE(CallBuiltin("time_source_exists", {child}).real);
  EXPECT_EQ(TimeSource_Count(), 0);

  RValue later = CallBuiltin("call_later", {RValue(10.0), RValue(1.0), FireMethod(), RValue(true)});
  EXPECT_FALSE(CallBuiltin("time_source_exists", {later}).real) << "call_later sources are not in the map";
  EXPECT_EQ(TimeSource_Count(), 1);
  CallBuiltin("call_cancel", {later});
  EXPECT_EQ(TimeSource_Count(), 0);
  CallBuiltin("call_later", {RValue(10.0), RValue(1.0), FireMethod(), RValue(true)});
  TimeSources_DestroyCallLater(); // the end of the game
  EXPECT_EQ(TimeSource_Count(), 0);
}

TEST_F(TimeSourceTest, ArgumentsReachTheCallback) {
  RValue list;
  Value_MakeArray(&list);
  for (int i = 0; i < 3; ++i) {
    RValue v(double(10 + i));
    Array_SetElement(&list, &v, i);
  }
  RValue s = Create(kTimeSourceGlobalId, 1.0, kTSFrames, {list});
  CallBuiltin("time_source_start", {s});
  GC_CollectAll(); // the copy of the arguments lives in the proxy
  Step(1000);
  EXPECT_EQ(g_firedArgs, std::vector<double>({10, 11, 12}));
}

} // namespace

namespace {

TEST_F(TimeSourceTest, ResetAndReconfigureGoBackToTheInitialState) {
  RValue s = Create(kTimeSourceGlobalId, 1.0, kTSFrames, {NoArgs(), RValue(3.0)});
  CallBuiltin("time_source_start", {s});
  Step(1000);
  EXPECT_EQ(CallBuiltin("time_source_get_reps_completed", {s}).real, 1.0);
  CallBuiltin("time_source_reset", {s});
  EXPECT_EQ(CallBuiltin("time_source_get_state", {s}).real, kTSInitial);
  EXPECT_EQ(CallBuiltin("time_source_get_reps_completed", {s}).real, 0.0);
  Step(1000);
  EXPECT_EQ(g_fired, 1) << "an initial source does not run";
  CallBuiltin("time_source_reconfigure", {s, RValue(0.25), RValue(0.0), FireMethod()});
  EXPECT_EQ(CallBuiltin("time_source_get_period", {s}).real, 0.25);
  EXPECT_EQ(CallBuiltin("time_source_get_units", {s}).real, kTSSeconds);
  EXPECT_EQ(CallBuiltinError("time_source_reconfigure", {s, RValue(1.0), RValue(0.0)}),
            "time_source_reconfigure: 4-7 arguments are required");
  CallBuiltin("time_source_reset", {Ref(REFTYPE_TIME_SOURCE, kTimeSourceGlobalId)});
  EXPECT_TRUE(Printed("Error: Cannot reset a built-in time source\n"));
  CallBuiltin("time_source_start", {Ref(REFTYPE_TIME_SOURCE, kTimeSourceGlobalId)});
  EXPECT_TRUE(Printed("Error: Cannot change the state of a stateless built-in time source\n"));
}

} // namespace
