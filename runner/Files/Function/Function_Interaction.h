// The mouse button tests the interaction and device built-ins share: button 0 is true
// when no button of the device passes, -1 when some button does, 1-5 that button's
// test, anything else false. Results are the numbers 1 and 0.
#pragma once

#include <cstdint>

double Mouse_CheckButton(int32_t button, int32_t device);
double Mouse_CheckButtonPressed(int32_t button, int32_t device);
double Mouse_CheckButtonReleased(int32_t button, int32_t device);
