// The keyboard and mouse groups. Each group reads the frame side of the input state
// only, so a group sees one picture of the frame however its events change the state.
#include "Run/InputEvents.h"

#include "IO/Display.h"
#include "IO/Input.h"
#include "Object/Instance.h"
#include "Object/ObjectResource.h"
#include "Room/EventDispatch.h"
#include "Room/Room.h"
#include "Run/StepOrder.h"
#include "Window/WindowCoords.h"

// ---- stand-ins for systems still to come: the debug overlay never wants the keyboard
// or the mouse, and there is no gesture recogniser to update.
bool DebugOverlay_WantsKeyboard() { return false; }
bool DebugOverlay_WantsMouse() { return false; }
void Gesture_Update() {}

namespace {

constexpr int32_t kFirstKey = 8, kLastKey = 255;
constexpr int32_t kNoKey = 0, kAnyKey = 1;

constexpr int32_t kMouseButton = 0;    // 0-2: left, right, middle held
constexpr int32_t kMouseNoButton = 3;
constexpr int32_t kMousePressed = 4;   // 4-6
constexpr int32_t kMouseReleased = 7;  // 7-9
constexpr int32_t kMouseEnter = 10;
constexpr int32_t kMouseLeave = 11;
constexpr int32_t kGlobalButton = 50;   // 50-52
constexpr int32_t kGlobalPressed = 53;  // 53-55
constexpr int32_t kGlobalReleased = 56; // 56-58
constexpr int32_t kWheelUp = 60, kWheelDown = 61;
constexpr int32_t kEventButtons = 3;

constexpr uint16_t kInside = 1, kOutside = 2;

void PerformOnAll(int32_t type, int32_t subtype) {
  Step_ForEachListed(type, subtype, EventStamp_Next(),
                     [&](CInstance* instance) { Instance_PerformEvent(instance, instance, type, subtype); });
}

// The room point minus the position of the camera of the view under the mouse, or the
// window point over the room without the camera.
void ViewRelativePoint(float* x, float* y) {
  const MouseDevice& mouse = g_InputState.devices[0];
  const CRoom* room = Run_Room;
  int32_t vx = 0, vy = 0;
  PortCamera camera;
  if (room && room->m_enableViews) {
    CView* view = IO_ViewUnderPoint(mouse.x, mouse.y, &vx, &vy, true);
    if (view && Port_FindCamera(view->cameraId, &camera)) {
      *x = IO_DeviceMouseX(0) - camera.viewX;
      *y = IO_DeviceMouseY(0) - camera.viewY;
      return;
    }
  }
  IO_WindowToRoom(mouse.x, mouse.y, &vx, &vy, false);
  *x = float(vx);
  *y = float(vy);
}

} // namespace

bool Mouse_InstanceUnderMouse(CInstance* instance) {
  const MouseDevice& mouse = g_InputState.devices[0];
  float x, y;
  if (instance->m_instanceFlags & INSTANCE_SPACE_2) {
    Window_ToGui(float(mouse.x), float(mouse.y), &x, &y);
  } else if (instance->m_instanceFlags & INSTANCE_SPACE_UI) {
    ViewRelativePoint(&x, &y);
  } else {
    x = IO_DeviceMouseX(0);
    y = IO_DeviceMouseY(0);
  }
  return instance->CollisionPoint(x, y, true);
}

void Input_PerformKeyboardEvent(int32_t subtype) { PerformOnAll(EVENT_KEYBOARD, subtype); }
void Input_PerformKeyPressEvent(int32_t subtype) { PerformOnAll(EVENT_KEYPRESS, subtype); }
void Input_PerformKeyReleaseEvent(int32_t subtype) { PerformOnAll(EVENT_KEYRELEASE, subtype); }

void Input_KeyboardEvents() {
  if (DebugOverlay_WantsKeyboard()) return;
  const InputState& s = g_InputState;
  bool anyDown = false, anyPressed = false, anyReleased = false;
  for (int32_t key = kFirstKey; key <= kLastKey; ++key) {
    if (IO_KeyDown(key) || IO_KeyPressed(key)) {
      anyDown = true;
      Input_PerformKeyboardEvent(key);
    }
    if (IO_KeyPressed(key)) {
      anyPressed = true;
      Input_PerformKeyPressEvent(key);
    }
    if (IO_KeyReleased(key)) {
      anyReleased = true;
      Input_PerformKeyReleaseEvent(key);
    }
  }
  Input_PerformKeyboardEvent(anyDown || s.anyKeyHeld || s.anyKeyPressed ? kAnyKey : kNoKey);
  Input_PerformKeyPressEvent(anyPressed || s.anyKeyPressed ? kAnyKey : kNoKey);
  Input_PerformKeyReleaseEvent(anyReleased || s.anyKeyReleased ? kAnyKey : kNoKey);
}

void Mouse_PerformEventUnderMouse(int32_t subtype) {
  Step_ForEachListed(EVENT_MOUSE, subtype, EventStamp_Next(), [&](CInstance* instance) {
    if (Mouse_InstanceUnderMouse(instance)) Instance_PerformEvent(instance, instance, EVENT_MOUSE, subtype);
  });
}

void Mouse_PerformGlobalEvent(int32_t subtype) { PerformOnAll(EVENT_MOUSE, subtype); }

void Mouse_UpdateEnterLeave() {
  int64_t pass = EventStamp_Next();
  for (int32_t subtype : {kMouseEnter, kMouseLeave})
    Step_ForEachListed(EVENT_MOUSE, subtype, pass, [&](CInstance* instance) {
      if (instance->m_mousePassStamp == pass) return;
      instance->m_mousePassStamp = pass;
      uint16_t now = Mouse_InstanceUnderMouse(instance) ? kInside : kOutside;
      instance->m_mouseOverState = uint16_t((((instance->m_mouseOverState & 3) ^ now) << 2) | now);
    });
  struct Change {
    int32_t subtype;
    uint16_t bits;
  };
  for (Change change : {Change{kMouseEnter, 0x5}, Change{kMouseLeave, 0xA}})
    Step_ForEachListed(EVENT_MOUSE, change.subtype, EventStamp_Next(), [&](CInstance* instance) {
      if ((instance->m_mouseOverState & change.bits) == change.bits)
        Instance_PerformEvent(instance, instance, EVENT_MOUSE, change.subtype);
    });
}

void Input_MouseEvents() {
  if (DebugOverlay_WantsMouse()) return;
  Gesture_Update();
  for (int32_t b = 0; b < kEventButtons; ++b)
    if (IO_MouseButtonPressed(b + 1, 0)) {
      Mouse_PerformEventUnderMouse(kMousePressed + b);
      Mouse_PerformGlobalEvent(kGlobalPressed + b);
    }
  bool anyButton = false;
  for (int32_t b = 0; b < kEventButtons; ++b)
    if (IO_MouseButtonDown(b + 1, 0) || IO_MouseButtonPressed(b + 1, 0)) {
      anyButton = true;
      Mouse_PerformEventUnderMouse(kMouseButton + b);
      Mouse_PerformGlobalEvent(kGlobalButton + b);
    }
  if (!anyButton) Mouse_PerformEventUnderMouse(kMouseNoButton);
  for (int32_t b = 0; b < kEventButtons; ++b)
    if (IO_MouseButtonReleased(b + 1, 0)) {
      Mouse_PerformEventUnderMouse(kMouseReleased + b);
      Mouse_PerformGlobalEvent(kGlobalReleased + b);
    }
  Mouse_UpdateEnterLeave();
  if (IO_WheelUp(0)) Mouse_PerformGlobalEvent(kWheelUp);
  if (IO_WheelDown(0)) Mouse_PerformGlobalEvent(kWheelDown);
}

void InputEvents_InstallHooks() {
  StepHooks hooks = Step_GetHooks();
  hooks.keyboardEvents = Input_KeyboardEvents;
  hooks.mouseEvents = Input_MouseEvents;
  Step_SetHooks(hooks);
}
