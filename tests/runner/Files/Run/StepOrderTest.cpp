// The step's event-group order seen through a logging fixture: native event functions
// and the step hooks append to one log. Also: instances made in a group miss that
// group's events, a room change in begin step ends the step and the frame, alarms
// count down, outside-room events latch and animation end fires on wrap.
#include "FrameFixture.h"

namespace {

// What the logging events do besides logging.
struct Behaviour {
  int32_t spawnObject = -1; // begin step makes one instance of it (once)
  int32_t gotoRoom = -1;    // begin step asks for this room
  int32_t alarmFromCreate = 1;
};
Behaviour g_behaviour;

} // namespace

RIL_EVENT(obj_fr_log, Create, 0) {
  frametest::NoteSelf(self, "create");
  Object_AsInstance(self)->SetAlarm(0, g_behaviour.alarmFromCreate);
}
RIL_EVENT(obj_fr_log, Step, 1) {
  frametest::NoteSelf(self, "begin");
  if (g_behaviour.spawnObject >= 0) {
    int32_t object = g_behaviour.spawnObject;
    g_behaviour.spawnObject = -1;
    Instance_CreateDepth(object, 0.0f, 0.0f, 0, nullptr, nullptr);
  }
  if (g_behaviour.gotoRoom >= 0) Room_RequestChange(g_behaviour.gotoRoom);
}
RIL_EVENT(obj_fr_log, Alarm, 0) { frametest::NoteSelf(self, "alarm0"); }
RIL_EVENT(obj_fr_log, Step, 0) { frametest::NoteSelf(self, "step"); }
RIL_EVENT(obj_fr_log, Step, 2) { frametest::NoteSelf(self, "end"); }
RIL_EVENT(obj_fr_log, Other, 0) { frametest::NoteSelf(self, "outside"); }
RIL_EVENT(obj_fr_log, Other, 7) { frametest::NoteSelf(self, "animation end"); }
RIL_EVENT(obj_fr_log, Other, 4) { frametest::NoteSelf(self, "room start"); }
RIL_EVENT(obj_fr_log, Other, 40) { frametest::Note("outside view 0"); }
RIL_EVENT(obj_fr_log, Other, 41) { frametest::Note("outside view 1"); }
RIL_EVENT(obj_fr_log, Other, 50) { frametest::Note("boundary view 0"); }
RIL_EVENT(obj_fr_log, Draw, 64) { frametest::NoteSelf(self, "draw"); }

namespace {

using namespace frametest;

class StepOrder : public FrameFixture {
protected:
  void SetUp() override {
    FrameFixture::SetUp();
    g_behaviour = Behaviour{};
  }
  // An object with the logging step, alarm and create events.
  static ObjectDef Logger(const char* name) {
    return Obj(name, {Ev(EVENT_CREATE, 0, "ril_Object_obj_fr_log_Create_0"),
                      Ev(EVENT_STEP, 1, "ril_Object_obj_fr_log_Step_1"),
                      Ev(EVENT_ALARM, 0, "ril_Object_obj_fr_log_Alarm_0"),
                      Ev(EVENT_STEP, 0, "ril_Object_obj_fr_log_Step_0"),
                      Ev(EVENT_STEP, 2, "ril_Object_obj_fr_log_Step_2")});
  }
  // Every hook logs its name.
  static void LogHooks() {
    StepHooks h;
#define FR_HOOK(field, text) h.field = [] { Note(text); };
    FR_HOOK(layersUpdate, "layers")
    FR_HOOK(networkingAsync, "networking")
    FR_HOOK(timelines, "timelines")
    FR_HOOK(keyboardEvents, "keyboard")
    FR_HOOK(joystickEvents, "joystick")
    FR_HOOK(mouseEvents, "mouse")
    FR_HOOK(sequencesUpkeep, "motion")
    FR_HOOK(asyncRequests, "async")
    FR_HOOK(collisionEvents, "collisions")
#undef FR_HOOK
    Step_SetHooks(h);
  }
};

TEST_F(StepOrder, GroupsRunInOrder) {
  ObjectDef logger = Logger("obj_fr_a");
  logger.events.push_back(Ev(EVENT_DRAW, 64, "ril_Object_obj_fr_log_Draw_64")); // the room draw comes last
  Load({logger});
  Enter({RoomOf({0})});
  LogHooks();
  Log().clear();
  Run_Frame();
  // No instance runs a timeline, so that group stays out; outside-room has no object.
  // The time sources run between networking and the alarms (TimeSourceTest).
  std::vector<std::string> expected = {"layers",        "100000:begin", "networking",
                                       "100000:alarm0", "keyboard",     "joystick",   "mouse",
                                       "100000:step",  "motion",     "async",
                                       "collisions",    "100000:end",   "100000:draw"};
  EXPECT_EQ(Log(), expected);
}

TEST_F(StepOrder, InstanceMadeInBeginStepGetsStepAndEndStepThatFrame) {
  Load({Logger("obj_fr_spawner"), Logger("obj_fr_spawned")});
  g_behaviour.alarmFromCreate = -1;
  Enter({RoomOf({0})});
  g_behaviour.spawnObject = 1;
  Log().clear();
  Run_Frame();
  std::vector<std::string> first = {"100000:begin", "100001:create", "100000:step",
                                    "100001:step",  "100000:end",    "100001:end"};
  EXPECT_EQ(Log(), first);
  Log().clear();
  Run_Frame();
  std::vector<std::string> second = {"100000:begin", "100001:begin", "100000:step",
                                     "100001:step",  "100000:end",   "100001:end"};
  EXPECT_EQ(Log(), second);
}

TEST_F(StepOrder, RoomChangeInBeginStepSkipsTheRestOfTheFrame) {
  Load({Logger("obj_fr_goer")});
  Enter({RoomOf({0}, "rm_a"), RoomOf({0}, "rm_b")});
  LogHooks();
  g_behaviour.gotoRoom = 1;
  Log().clear();
  Run_Frame();
  std::vector<std::string> expected = {"layers", "100000:begin"};
  EXPECT_EQ(Log(), expected);
  EXPECT_EQ(g_PendingRoomChange, 1);

  g_behaviour.gotoRoom = -1;
  Log().clear();
  EXPECT_FALSE(HandleRoomChangeRequest());
  EXPECT_EQ(g_CurrentRoomIndex, 1);
  EXPECT_EQ(g_PendingRoomChange, kRoomChangeNone);
  ASSERT_NE(First(0), nullptr);
  EXPECT_EQ(First(0)->m_id, 100001); // the new room's own instance
  EXPECT_EQ(Log(), std::vector<std::string>{"100001:create"});
}

TEST_F(StepOrder, AlarmsCountDownAndFireAtZero) {
  Load({Logger("obj_fr_alarm")});
  g_behaviour.alarmFromCreate = 3;
  Enter({RoomOf({0})});
  CInstance* instance = First(0);
  ASSERT_NE(instance, nullptr);
  instance->SetAlarm(1, 0); // 0 becomes -1 without firing (no alarm 1 event here anyway)
  std::vector<int32_t> fired;
  for (int32_t frame = 1; frame <= 5; ++frame) {
    Log().clear();
    AlarmEvents_Perform();
    if (!Log().empty()) fired.push_back(frame);
  }
  EXPECT_EQ(fired, std::vector<int32_t>{3});
  EXPECT_EQ(instance->GetAlarm(0), -1);
}

TEST_F(StepOrder, OutsideRoomFiresOncePerExit) {
  Load({Obj("obj_fr_out", {Ev(EVENT_OTHER, 0, "ril_Object_obj_fr_log_Other_0")})});
  Enter({RoomOf({0})});
  CInstance* instance = First(0);
  ASSERT_NE(instance, nullptr);
  const float positions[] = {640.0f, 700.0f, 800.0f, 100.0f, -1.0f};
  std::vector<int32_t> events;
  for (float x : positions) {
    instance->SetPosition(x, 10.0f);
    Log().clear();
    OutsideEvents_Perform();
    events.push_back(int32_t(Log().size()));
  }
  // x = room width exactly is still inside; leaving fires once; coming back re-arms it.
  EXPECT_EQ(events, (std::vector<int32_t>{0, 1, 0, 0, 1}));
}

TEST_F(StepOrder, ViewEventsFollowTheRoomsVisibleViews) {
  Load({Obj("obj_fr_view", {Ev(EVENT_OTHER, 40, "ril_Object_obj_fr_log_Other_40"),
                            Ev(EVENT_OTHER, 41, "ril_Object_obj_fr_log_Other_41"),
                            Ev(EVENT_OTHER, 50, "ril_Object_obj_fr_log_Other_50")})});
  Enter({RoomOf({0})});
  CInstance* instance = First(0);
  ASSERT_NE(instance, nullptr);
  int32_t sprite = Sprite_AddEmpty(nullptr);
  CSprite* s = Sprite_Get(sprite);
  s->m_width = s->m_height = 16;
  s->m_bboxRight = s->m_bboxBottom = 15.0f;
  s->m_frameCount = 1;
  CView& view = *Run_Room->m_views[0];
  view.visible = true;
  view.viewX = view.viewY = 100.0f;
  view.viewW = 200.0f;
  view.viewH = 100.0f;
  Run_Room->m_views[1]->visible = false;

  struct Case {
    bool enabled;
    float angle;
    bool sprite;
    float x, y;
    const char* events;
  } cases[] = {
      {false, 0, true, 0, 0, ""}, // views off: no view events
      {true, 0, true, 0, 0, "outside view 0;"},
      {true, 0, true, 150, 150, ""},                // wholly inside
      {true, 0, true, 95, 150, "boundary view 0;"}, // across the left edge
      {true, 0, true, 290, 150, "boundary view 0;"},
      {true, 0, true, 150, 300, "outside view 0;"},
      {true, 0, false, 100, 100, ""}, // a position on the edge is inside
      {true, 0, false, 99, 150, "outside view 0;"},
      // Turned by 45 degrees, a 100 x 100 view at (100, 100) is a diamond round
      // (150, 150) reaching 70.7 along each axis.
      {true, 45, true, 85, 85, "outside view 0;"}, // inside the bounds, outside the diamond
      {true, 45, true, 142, 142, ""},
      {true, 45, true, 140, 80, "boundary view 0;"}, // one corner in
      {true, 45, false, 90, 90, "outside view 0;"},
      {true, 45, false, 150, 205, ""},
  };
  for (const Case& c : cases) {
    Run_Room->m_enableViews = c.enabled;
    view.angle = c.angle;
    view.viewW = c.angle != 0 ? 100.0f : 200.0f;
    instance->SetSpriteIndex(c.sprite ? sprite : -1);
    instance->SetPosition(c.x, c.y);
    Log().clear();
    OutsideEvents_Perform();
    std::string events;
    for (const std::string& line : Log())
      events += line + ";";
    EXPECT_EQ(events, c.events) << "angle " << c.angle << " at " << c.x << "," << c.y << " sprite "
                                << c.sprite;
  }

  // Instances on a UI layer are in no view.
  Run_Room->m_enableViews = true;
  view.angle = 0;
  view.viewW = 200.0f;
  instance->SetPosition(0, 0);
  instance->m_instanceFlags |= INSTANCE_SPACE_UI;
  Log().clear();
  OutsideEvents_Perform();
  EXPECT_TRUE(Log().empty());
  instance->m_instanceFlags &= ~uint32_t(INSTANCE_SPACE_UI);
}

TEST_F(StepOrder, AnimationEnd) {
  Load({Obj("obj_fr_anim", {Ev(EVENT_OTHER, 7, "ril_Object_obj_fr_log_Other_7")})});
  Enter({RoomOf({0})});
  CInstance* instance = First(0);
  ASSERT_NE(instance, nullptr);

  // Without a sprite there are no frames to wrap round: it ends every step.
  Log().clear();
  Instance_AdvanceImage(instance);
  Instance_AdvanceImage(instance);
  EXPECT_EQ(Log().size(), 2u);

  int32_t sprite = Sprite_AddEmpty(nullptr);
  Sprite_Get(sprite)->m_frameCount = 5;
  Sprite_Get(sprite)->m_playbackSpeed = 1.0f;
  Sprite_Get(sprite)->m_playbackSpeedType = 1;
  instance->SetSpriteIndex(sprite);
  instance->SetImageIndex(4.0f);
  Log().clear();
  Instance_AdvanceImage(instance);
  EXPECT_EQ(instance->m_imageIndex, 0.0f);
  EXPECT_EQ(Log().size(), 1u);
  Instance_AdvanceImage(instance);
  EXPECT_EQ(instance->m_imageIndex, 1.0f);
  EXPECT_EQ(Log().size(), 1u);
}

TEST_F(StepOrder, DeferredCallsRunInTheAsyncGroup) {
  Load({Logger("obj_fr_async")});
  Enter({RoomOf({0})});
  static RValue s_seen;
  s_seen = RValue();
  RValue callable;
  Method_Make(
      &callable,
      [](KXObjectBase*, KXObjectBase*, RValue* result, int32_t argc, RValue** args) -> RValue* {
        if (argc > 0) s_seen = *args[0];
        return result;
      },
      nullptr);
  DeferredCall_Queue(callable, RValue(7.0));
  EXPECT_TRUE(s_seen.kind == VALUE_UNSET);
  AsyncEvents_Perform();
  EXPECT_EQ(s_seen.real, 7.0);
  s_seen = RValue();
  AsyncEvents_Perform(); // the queue was emptied
  EXPECT_TRUE(s_seen.kind == VALUE_UNSET);
}

} // namespace
