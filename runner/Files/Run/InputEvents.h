// The keyboard and mouse groups of the step: which Keyboard, Key press, Key release
// and Mouse events run on which instances, from the frame's input state. Mouse tests
// use the point of the instance's space (room, view-relative or GUI); enter and leave
// follow each instance's mouse-over state. Main thread only.
#pragma once

#include <cstdint>

class CInstance;

void Input_KeyboardEvents();
void Input_MouseEvents();
// Event (5, 9 or 10, subtype) on every instance of the objects that have it.
void Input_PerformKeyboardEvent(int32_t subtype);
void Input_PerformKeyPressEvent(int32_t subtype);
void Input_PerformKeyReleaseEvent(int32_t subtype);
// Mouse event subtype on the instances under the mouse, or on all of them.
void Mouse_PerformEventUnderMouse(int32_t subtype);
void Mouse_PerformGlobalEvent(int32_t subtype);
// Tests every instance with an enter or leave event, then performs the changes.
void Mouse_UpdateEnterLeave();
// Whether the mouse point of the instance's space lies on it.
bool Mouse_InstanceUnderMouse(CInstance* instance);

// Installs the two groups in the step.
void InputEvents_InstallHooks();
