// The "Interaction.." family: keyboard and mouse queries, simulated keys, Num Lock and
// the on-screen keyboard. Rows keep the family's registration order; the dialog,
// key-map and clear built-ins of the family take their places when they arrive.
#include "Code/Builtins.h"
#include "Function/Function_Init.h"
#include "Function/Function_Interaction.h"
#include "IO/Input.h"
#include "Window/Keyboard.h"

namespace {

constexpr int32_t kNoButton = 0, kAnyButton = -1;

// Button 0: no button of the device passes the test; -1: some button does; 1-5 that
// button; anything else false.
template <bool (*Test)(int32_t, int32_t)> double CheckButton(int32_t button, int32_t device) {
  if (button == kNoButton || button == kAnyButton) {
    bool any = false;
    for (int32_t b = 1; b <= kMouseButtons; ++b)
      any = any || Test(b, device);
    return button == kAnyButton ? any : !any;
  }
  return Test(button, device) ? 1.0 : 0.0;
}

template <bool (*Test)(int32_t, int32_t)> double MouseCheck(int32_t button) { return CheckButton<Test>(button, 0); }

double KeyboardCheckDirect(int32_t key) { return Keyboard_CheckDirect(key) ? 1.0 : 0.0; }
bool KeyboardGetNumlock() { return Keyboard_GetNumLock(); }
void KeyboardSetNumlock(bool on) { Keyboard_SetNumLock(on); }
void KeyboardKeyPress(int32_t key) { Keyboard_KeyPress(key); }
void KeyboardKeyRelease(int32_t key) { Keyboard_KeyRelease(key); }
void KeyboardVirtualShow() { Keyboard_VirtualShow(); }
void KeyboardVirtualHide() { Keyboard_VirtualHide(); }
bool KeyboardVirtualStatus() { return Keyboard_VirtualStatus(); }
double KeyboardVirtualHeight() { return 0.0; }

const BuiltinReg kInteractionBuiltins[] = {
    {"keyboard_get_numlock", 0, Builtin<&KeyboardGetNumlock>},
    {"keyboard_set_numlock", 1, Builtin<&KeyboardSetNumlock>},
    {"keyboard_key_press", 1, Builtin<&KeyboardKeyPress>},
    {"keyboard_key_release", 1, Builtin<&KeyboardKeyRelease>},
    {"keyboard_check_direct", 1, Builtin<&KeyboardCheckDirect>},
    {"mouse_check_button", 1, Builtin<&MouseCheck<IO_MouseButtonDown>>},
    {"mouse_check_button_pressed", 1, Builtin<&MouseCheck<IO_MouseButtonPressed>>},
    {"mouse_check_button_released", 1, Builtin<&MouseCheck<IO_MouseButtonReleased>>},
    {"keyboard_virtual_show", 4, Builtin<&KeyboardVirtualShow>},
    {"keyboard_virtual_hide", 0, Builtin<&KeyboardVirtualHide>},
    {"keyboard_virtual_status", 0, Builtin<&KeyboardVirtualStatus>},
    {"keyboard_virtual_height", 0, Builtin<&KeyboardVirtualHeight>},
};

} // namespace

double Mouse_CheckButton(int32_t button, int32_t device) { return CheckButton<IO_MouseButtonDown>(button, device); }
double Mouse_CheckButtonPressed(int32_t button, int32_t device) {
  return CheckButton<IO_MouseButtonPressed>(button, device);
}
double Mouse_CheckButtonReleased(int32_t button, int32_t device) {
  return CheckButton<IO_MouseButtonReleased>(button, device);
}

void Function_Interaction_Init() { Function_AddTable(kInteractionBuiltins); }
