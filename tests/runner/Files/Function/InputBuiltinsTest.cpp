// The keyboard, mouse, device, display and application-surface built-ins as scripts
// call them: the pseudo buttons and keys, out-of-range devices, the on-screen
// keyboard's saved input method, the GUI size in both modes and the surface switches.
#include <gtest/gtest.h>

#include <cmath>

#include "Code/Array.h"
#include "Code/Conversions.h"
#include "IO/Display.h"
#include "IO/Input.h"
#include "IO/WindowInput.h"
#include "Window/Keyboard.h"
#include "Window/MainWindow.h"
#include "support/BuiltinFixture.h"

namespace {

using testvalues::Num;

class InputBuiltins : public testvalues::BuiltinFixture {
protected:
  void SetUp() override {
    BuiltinFixture::SetUp();
    IO_Init();
    IO_Update();
  }
  static bool Status() {
    RValue v = Call("keyboard_virtual_status", {});
    return Value_GetBool(&v);
  }
};

TEST_F(InputBuiltins, ButtonTestsTakeNoneAndAnyAndOutOfRangeDevicesHoldNothing) {
  EXPECT_EQ(CallReal("mouse_check_button_pressed", {Num(0)}), 1.0) << "no button went down";
  EXPECT_EQ(CallReal("mouse_check_button", {Num(-1)}), 0.0);
  IO_WindowMouseDown(2, 0, 0);
  IO_Update();
  struct Case {
    const char* name;
    double button;
    double want;
  } cases[] = {
      {"mouse_check_button", 2, 1},         {"mouse_check_button", -1, 1},
      {"mouse_check_button", 0, 0},         {"mouse_check_button", 6, 0},
      {"mouse_check_button_pressed", 2, 1}, {"mouse_check_button_released", 2, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CallReal(c.name, {Num(c.button)}), c.want) << c.name << "(" << c.button << ")";
  EXPECT_EQ(CallReal("device_mouse_check_button", {Num(0), Num(2)}), 1.0);
  EXPECT_EQ(CallReal("device_mouse_check_button", {Num(12), Num(0)}), 1.0) << "no device 12: no button down";
  EXPECT_EQ(CallReal("device_mouse_check_button_pressed", {Num(1), Num(-1)}), 0.0);
}

TEST_F(InputBuiltins, DeviceQueriesAndDirectKeys) {
  g_InputState.devices[1].x = 12;
  g_InputState.devices[1].y = 34;
  EXPECT_EQ(CallReal("device_mouse_raw_x", {Num(1)}), 12.0);
  EXPECT_EQ(CallReal("device_mouse_raw_y", {Num(1)}), 34.0);
  EXPECT_EQ(CallReal("device_mouse_raw_x", {Num(10)}), 0.0);
  EXPECT_EQ(CallReal("device_mouse_x", {Num(1)}), 12.0) << "no room: window pixels";
  g_GuiSettings.windowToGui[0] = 0.5f;
  g_GuiSettings.windowToGui[13] = -0.5f;
  EXPECT_EQ(CallReal("device_mouse_x_to_gui", {Num(1)}), 6.0);
  EXPECT_EQ(CallReal("device_mouse_y_to_gui", {Num(1)}), 33.0) << "rounded down";
  EXPECT_EQ(Call("device_mouse_x_to_gui", {Num(10)}).Kind(), VALUE_UNDEFINED);

  Window_SetBackend(Window_NullBackend()); // a system that cannot tell its DPI
  EXPECT_EQ(CallReal("display_get_dpi_x", {}), 96.0);
  EXPECT_EQ(CallReal("display_get_dpi_y", {}), 96.0);
  EXPECT_EQ(CallReal("keyboard_check_direct", {Num(0)}), 0.0);
  EXPECT_EQ(CallReal("keyboard_check_direct", {Num(1)}), 0.0);
  EXPECT_EQ(CallReal("device_is_keypad_open", {}), 0.0);
  EXPECT_EQ(CallReal("Kexo_IsKeypadOpen", {}), 0.0);
  EXPECT_EQ(CallReal("keyboard_virtual_height", {}), 0.0);
}

TEST_F(InputBuiltins, ShowingTheKeyboardAttachesTheInputMethodFirstSaved) {
  EXPECT_TRUE(Status());
  Call("keyboard_virtual_hide", {});
  Call("keyboard_virtual_hide", {});
  EXPECT_FALSE(Keyboard_IMEAttached());
  EXPECT_FALSE(Status());
  Call("keyboard_virtual_show", {Num(0), Num(0), Num(0), Num(0)});
  EXPECT_TRUE(Keyboard_IMEAttached());
  EXPECT_TRUE(Status());
}

TEST_F(InputBuiltins, GuiSizeInBothModes) {
  g_Display.clientWidth = 1280;
  g_Display.clientHeight = 720;
  EXPECT_EQ(CallReal("display_get_gui_width", {}), 1280.0) << "no surface: the window";
  g_Display.surfaceWidth = 800;
  g_Display.surfaceHeight = 600;
  EXPECT_EQ(CallReal("display_get_gui_width", {}), 800.0) << "the application surface";
  EXPECT_EQ(CallReal("display_set_gui_size", {Num(640), Num(360)}), 0.0);
  EXPECT_EQ(CallReal("display_get_gui_width", {}), 640.0);
  EXPECT_EQ(CallReal("display_get_gui_height", {}), 360.0);

  EXPECT_EQ(Call("display_set_gui_maximise", {Num(2), Num(2)}).Kind(), VALUE_UNDEFINED);
  EXPECT_EQ(CallReal("display_get_gui_width", {}), 640.0) << "1280 window pixels at scale 2";
  Call("display_set_gui_maximize", {Num(0), Num(4), Num(10), Num(20)});
  EXPECT_EQ(CallReal("display_get_gui_width", {}), 1280.0) << "a scale of 0 counts as 1";
  EXPECT_EQ(CallReal("display_get_gui_height", {}), 180.0);
  EXPECT_FLOAT_EQ(g_GuiSettings.offsetY, 20.0f);
  Call("display_set_gui_maximise", {Num(1e-37), Num(1)});
  EXPECT_TRUE(std::isinf(CallReal("display_get_gui_width", {}))) << "a tiny scale overflows as a number";
  Call("display_set_gui_maximise", {Num(-1), Num(-1)});
  EXPECT_FLOAT_EQ(g_GuiSettings.scaleX, 1.0f);
  EXPECT_FLOAT_EQ(g_GuiSettings.offsetX, kGuiOffsetUnset);
  Call("display_set_gui_maximise", {Num(-1), Num(2)});
  EXPECT_FLOAT_EQ(g_GuiSettings.scaleX, -1.0f) << "only two -1s mean scale 1";
  EXPECT_EQ(g_GuiSettings.width, -1);
}

TEST_F(InputBuiltins, SurfaceSwitchesAndThePositionOfTheSurface) {
  g_Display.backBufferWidth = 1000;
  g_Display.backBufferHeight = 500;
  g_Display.surfaceWidth = 400;
  g_Display.surfaceHeight = 400;
  g_Display.keepAspect = true;
  RValue rect = Call("application_get_position", {});
  ASSERT_TRUE(rect.IsArray());
  const double want[] = {250, 0, 750, 500};
  for (int32_t i = 0; i < 4; ++i) {
    RValue* element = Array_ElementOrNull(&rect, i);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(Value_GetReal(element), want[i]) << i;
  }
  Call("application_surface_enable", {Num(0.5)});
  EXPECT_EQ(CallReal("application_surface_is_enabled", {}), 0.0) << "only above 0.5 switches it on";
  EXPECT_EQ(g_SurfaceSwitches.restoreWidth, 400);
  Call("application_surface_enable", {Num(1)});
  EXPECT_EQ(CallReal("application_surface_is_enabled", {}), 1.0);
  Call("application_surface_draw_enable", {Num(0)});
  EXPECT_EQ(CallReal("application_surface_is_draw_enabled", {}), 0.0);
  Display_ResetAtGameEnd(); // a game's end puts the runner's own drawing back
  EXPECT_EQ(CallReal("application_surface_is_draw_enabled", {}), 1.0);
  EXPECT_EQ(g_Display.surfaceWidth, -1);
}

} // namespace
