// The keyboard and mouse groups seen through logging events: a held key's events over
// its frames, keyboard event 0 without keys, a click inside one frame giving only the
// released and no-button events, enter under a still mouse, the GUI-space test point
// and the global-only wheel.
#include "FrameFixture.h"

#include "IO/Display.h"
#include "IO/Input.h"
#include "IO/WindowInput.h"
#include "Run/InputEvents.h"

RIL_EVENT(obj_in_log, Keyboard, 65) { frametest::Note("key A"); }
RIL_EVENT(obj_in_log, KeyPress, 65) { frametest::Note("press A"); }
RIL_EVENT(obj_in_log, KeyRelease, 65) { frametest::Note("release A"); }
RIL_EVENT(obj_in_log, Keyboard, 0) { frametest::Note("no key"); }
RIL_EVENT(obj_in_log, Keyboard, 1) { frametest::Note("any key"); }
RIL_EVENT(obj_in_log, Mouse, 0) { frametest::Note("left"); }
RIL_EVENT(obj_in_log, Mouse, 3) { frametest::Note("no button"); }
RIL_EVENT(obj_in_log, Mouse, 4) { frametest::Note("left pressed"); }
RIL_EVENT(obj_in_log, Mouse, 7) { frametest::Note("left released"); }
RIL_EVENT(obj_in_log, Mouse, 10) { frametest::Note("enter"); }
RIL_EVENT(obj_in_log, Mouse, 11) { frametest::Note("leave"); }
RIL_EVENT(obj_in_log, Mouse, 53) { frametest::Note("global left pressed"); }
RIL_EVENT(obj_in_log, Mouse, 56) { frametest::Note("global left released"); }
RIL_EVENT(obj_in_log, Mouse, 60) { frametest::Note("wheel up"); }

namespace {

using namespace frametest;

class InputEvents : public FrameFixture {
protected:
  void SetUp() override {
    FrameFixture::SetUp();
    IO_Init();
    IO_Update();
  }
  // The input of one frame, then the group; what the events logged, joined.
  static std::string Frame(void (*group)()) {
    IO_Update();
    Log().clear();
    group();
    std::string events;
    for (const std::string& line : Log())
      events += (events.empty() ? "" : ", ") + line;
    return events;
  }
  // An instance of a 16 x 16 box sprite at (x, y).
  CInstance* Box(float x, float y) {
    int32_t sprite = Sprite_AddEmpty(nullptr);
    CSprite* s = Sprite_Get(sprite);
    s->m_width = s->m_height = 16;
    s->m_bboxRight = s->m_bboxBottom = 15.0f;
    s->m_frameCount = 1;
    CInstance* instance = First(0);
    instance->SetSpriteIndex(sprite);
    instance->SetPosition(x, y);
    return instance;
  }
  static void MouseAt(int32_t x, int32_t y) {
    g_PendingInput.lastMouseX = x;
    g_PendingInput.lastMouseY = y;
  }
};

TEST_F(InputEvents, AHeldKeyRunsItsKeyboardEventEveryFrameAndItsEdgesOnce) {
  Load({Obj("obj_in_keys", {Ev(EVENT_KEYBOARD, 65, "ril_Object_obj_in_log_Keyboard_65"),
                            Ev(EVENT_KEYPRESS, 65, "ril_Object_obj_in_log_KeyPress_65"),
                            Ev(EVENT_KEYRELEASE, 65, "ril_Object_obj_in_log_KeyRelease_65"),
                            Ev(EVENT_KEYBOARD, 0, "ril_Object_obj_in_log_Keyboard_0"),
                            Ev(EVENT_KEYBOARD, 1, "ril_Object_obj_in_log_Keyboard_1")})});
  Enter({RoomOf({0})});
  EXPECT_EQ(Frame(Input_KeyboardEvents), "no key");
  IO_WindowKeyDown('A', false);
  EXPECT_EQ(Frame(Input_KeyboardEvents), "key A, press A, any key");
  IO_WindowKeyDown('A', true);
  EXPECT_EQ(Frame(Input_KeyboardEvents), "key A, any key");
  IO_WindowKeyUp('A');
  EXPECT_EQ(Frame(Input_KeyboardEvents), "release A, no key");
  EXPECT_EQ(Frame(Input_KeyboardEvents), "no key");
}

TEST_F(InputEvents, AClickInsideOneFrameGivesOnlyTheReleasedAndNoButtonEvents) {
  Load({Obj("obj_in_mouse", {Ev(EVENT_MOUSE, 0, "ril_Object_obj_in_log_Mouse_0"),
                             Ev(EVENT_MOUSE, 3, "ril_Object_obj_in_log_Mouse_3"),
                             Ev(EVENT_MOUSE, 4, "ril_Object_obj_in_log_Mouse_4"),
                             Ev(EVENT_MOUSE, 7, "ril_Object_obj_in_log_Mouse_7"),
                             Ev(EVENT_MOUSE, 53, "ril_Object_obj_in_log_Mouse_53"),
                             Ev(EVENT_MOUSE, 56, "ril_Object_obj_in_log_Mouse_56"),
                             Ev(EVENT_MOUSE, 60, "ril_Object_obj_in_log_Mouse_60")})});
  Enter({RoomOf({0})});
  Box(10, 10);
  MouseAt(12, 12);
  EXPECT_EQ(Frame(Input_MouseEvents), "no button");
  IO_WindowMouseDown(1, 12, 12);
  IO_WindowMouseUp(1, 12, 12);
  EXPECT_EQ(Frame(Input_MouseEvents), "no button, left released, global left released");
  IO_WindowMouseDown(1, 12, 12);
  EXPECT_EQ(Frame(Input_MouseEvents), "left pressed, global left pressed, left");
  MouseAt(100, 100); // off the instance: only the global events
  IO_WindowMouseUp(1, 100, 100);
  IO_WindowWheelUp();
  EXPECT_EQ(Frame(Input_MouseEvents), "global left released, wheel up");
}

TEST_F(InputEvents, EnterAndLeaveFollowTheInstanceUnderAStillMouse) {
  Load({Obj("obj_in_hover", {Ev(EVENT_MOUSE, 10, "ril_Object_obj_in_log_Mouse_10"),
                             Ev(EVENT_MOUSE, 11, "ril_Object_obj_in_log_Mouse_11")})});
  Enter({RoomOf({0})});
  CInstance* box = Box(100, 100);
  MouseAt(20, 20);
  EXPECT_EQ(Frame(Input_MouseEvents), "");
  box->SetPosition(10, 10);
  EXPECT_EQ(Frame(Input_MouseEvents), "enter");
  EXPECT_EQ(Frame(Input_MouseEvents), "") << "enter once";
  box->SetPosition(100, 10);
  EXPECT_EQ(Frame(Input_MouseEvents), "leave");

  // In GUI space the window point goes through the window-to-GUI matrix.
  box->m_instanceFlags |= INSTANCE_SPACE_2;
  g_GuiSettings.windowToGui[12] = 85.0f; // window x 20 is GUI x 105
  EXPECT_EQ(Frame(Input_MouseEvents), "enter");
}

} // namespace
