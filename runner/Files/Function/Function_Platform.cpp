// The "Kexo.." family: the platform table of built-ins, here the display and GUI size,
// the on-screen keypad, the device mouse and touch queries and the application
// surface switches. Rows keep the table's order; the other services' rows take their
// places when they arrive.
#include <cmath>

#include "Code/Array.h"
#include "Code/Builtins.h"
#include "Function/Function_Init.h"
#include "Function/Function_Interaction.h"
#include "IO/Display.h"
#include "IO/Input.h"
#include "Window/Keyboard.h"
#include "Window/WindowCoords.h"

namespace {

constexpr int32_t kMaximiseValues = 4;

double DisplayGetDpiX() { return OS_GetDpiX(); }
double DisplayGetDpiY() { return OS_GetDpiY(); }
double DisplaySetGuiSize(int32_t width, int32_t height) {
  Display_SetGuiSize(width, height);
  return 0.0;
}

// Registered with two arguments, reads up to four.
void DisplaySetGuiMaximise(const BuiltinCall& call) {
  float values[kMaximiseValues] = {};
  int32_t count = call.argc < kMaximiseValues ? call.argc : kMaximiseValues;
  for (int32_t i = 0; i < count; ++i)
    values[i] = Arg_GetFloat(call.args, i);
  Display_SetGuiMaximise(count, values);
}

double DeviceIsKeypadOpen() { return 0.0; }

double DeviceMouseCheckButton(int32_t device, int32_t button) { return Mouse_CheckButton(button, device); }
double DeviceMouseCheckButtonPressed(int32_t device, int32_t button) {
  return Mouse_CheckButtonPressed(button, device);
}
double DeviceMouseCheckButtonReleased(int32_t device, int32_t button) {
  return Mouse_CheckButtonReleased(button, device);
}
double DeviceMouseX(int32_t device) { return IO_DeviceMouseX(device); }
double DeviceMouseY(int32_t device) { return IO_DeviceMouseY(device); }
double DeviceMouseRawX(int32_t device) { return IO_DeviceRawX(device); }
double DeviceMouseRawY(int32_t device) { return IO_DeviceRawY(device); }

// A device outside 0-9 leaves the result undefined.
template <bool kY> void DeviceMouseToGui(const BuiltinCall& call, int32_t device) {
  if (uint32_t(device) >= uint32_t(kInputDevices)) return;
  float gx, gy;
  Window_ToGui(float(IO_DeviceRawX(device)), float(IO_DeviceRawY(device)), &gx, &gy);
  Value_AssignReal(call.result, std::floor(kY ? gy : gx));
}

void ApplicationSurfaceDrawEnable(double on) { g_SurfaceSwitches.autoDraw = on > 0.5; }
double ApplicationSurfaceIsDrawEnabled() { return g_SurfaceSwitches.autoDraw ? 1.0 : 0.0; }
void ApplicationSurfaceEnable(double on) { Display_SetSurfaceEnabled(on > 0.5); }
double ApplicationSurfaceIsEnabled() { return g_SurfaceSwitches.enabled ? 1.0 : 0.0; }

RValue ApplicationGetPosition() {
  int32_t rect[4];
  Window_GetLetterboxRect(&rect[0], &rect[1], &rect[2], &rect[3]);
  RValue array;
  Value_MakeArray(&array);
  for (int32_t i = 3; i >= 0; --i) {
    RValue value(double(rect[i]));
    Array_SetElement(&array, &value, i);
  }
  return array;
}

const BuiltinReg kPlatformBuiltins[] = {
    {"display_get_dpi_x", 0, Builtin<&DisplayGetDpiX>},
    {"display_get_dpi_y", 0, Builtin<&DisplayGetDpiY>},
    {"display_set_gui_size", 2, Builtin<&DisplaySetGuiSize>},
    {"display_get_gui_width", 0, Builtin<&Display_GetGuiWidth>},
    {"display_get_gui_height", 0, Builtin<&Display_GetGuiHeight>},
    {"display_set_gui_maximise", 2, Builtin<&DisplaySetGuiMaximise>},
    {"display_set_gui_maximize", 2, Builtin<&DisplaySetGuiMaximise>},
    {"Kexo_IsKeypadOpen", 0, Builtin<&DeviceIsKeypadOpen>},
    {"device_is_keypad_open", 0, Builtin<&DeviceIsKeypadOpen>},
    {"device_mouse_check_button", 2, Builtin<&DeviceMouseCheckButton>},
    {"device_mouse_check_button_pressed", 2, Builtin<&DeviceMouseCheckButtonPressed>},
    {"device_mouse_check_button_released", 2, Builtin<&DeviceMouseCheckButtonReleased>},
    {"device_mouse_x", 1, Builtin<&DeviceMouseX>},
    {"device_mouse_y", 1, Builtin<&DeviceMouseY>},
    {"device_mouse_raw_x", 1, Builtin<&DeviceMouseRawX>},
    {"device_mouse_raw_y", 1, Builtin<&DeviceMouseRawY>},
    {"device_mouse_x_to_gui", 1, Builtin<&DeviceMouseToGui<false>>},
    {"device_mouse_y_to_gui", 1, Builtin<&DeviceMouseToGui<true>>},
    {"application_surface_draw_enable", 1, Builtin<&ApplicationSurfaceDrawEnable>},
    {"application_surface_is_draw_enabled", 0, Builtin<&ApplicationSurfaceIsDrawEnabled>},
    {"application_get_position", 0, Builtin<&ApplicationGetPosition>},
    {"application_surface_enable", 1, Builtin<&ApplicationSurfaceEnable>},
    {"application_surface_is_enabled", 0, Builtin<&ApplicationSurfaceIsEnabled>},
};

} // namespace

void Function_Platform_Init() {
  Function_AddTable(kPlatformBuiltins);
  Function_Layer_Init();
}
