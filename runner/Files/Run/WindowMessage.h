// The part of window message handling that changes the runner's state, shared by the
// window procedure and the pump's thread messages. Main thread only.
#pragma once

#include <cstdint>

// Handles one message; messages it has no use for change nothing.
void ProcessWindowMessage(uint32_t message, uint64_t wParam, int64_t lParam);

// The window's size notification ("HM_Size"), sent on by the window procedure.
constexpr uint32_t kWindowSizeMessage = 0x0400 + 4;

// Marks a pause event for the next frame; taken (and cleared) once by the frame.
void OS_RequestPause();
bool OS_TakePauseRequest();
void WindowMessage_ResetState();
