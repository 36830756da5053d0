// Display resets: requests (a new client size, full screen in or out, centring, a
// window position) only record what is wanted; one reset brings the window, the swap
// chain and the screen texture in line with all of them and clears them. Main thread
// only.
#pragma once

#include <cstdint>

struct DisplayRect {
  int32_t left, top, right, bottom;
};

// The reset itself; the front end's Graphics_ResetDisplay wraps it.
void GraphicsResetM();
// Keeps a windowed game's window at the pending client size while a reset is pending.
void Graphics_ApplyPendingWindowSize();

// The monitor nearest the window; (0, 0, primary width, primary height) when that
// cannot be told.
DisplayRect Display_GetMonitorRect();
void Display_GetMonitorSize(int32_t* width, int32_t* height);

// Requests gathered for the next reset.
void DisplayReset_SetPendingPosition(int32_t x, int32_t y);
void DisplayReset_RequestCentre();
void DisplayReset_MarkSizeChange();
bool DisplayReset_SizeChangePending();
// The client size the window has when not in full screen.
void DisplayReset_GetWindowedSize(int32_t* width, int32_t* height);

void DisplayReset_ResetState();
