// The part of window message handling that changes the runner's state, shared by the
// window procedure and the pump's thread messages. Main thread only.
#pragma once

#include <cstdint>

// Handles one message; messages it has no use for change nothing.
void ProcessWindowMessage(uint32_t message, uint64_t wParam, int64_t lParam);
