// The keyboard as the system sees it, beside the frame's input state: keys down at
// this instant, key presses the game simulates (they come back as ordinary key
// messages of the main window), Num Lock, the input method's on-screen status, and
// the display's DPI. Simulated keys still held are released at shut-down. Main thread only.
#pragma once

#include <cstdint>

// Whether the system has the key down now (no key map, no frame state); key 1 is any
// key from 8 to 254, key 0 never.
bool Keyboard_CheckDirect(int32_t key);
// Queue a key-down or key-up message for codes 1 to 254; other codes do nothing.
void Keyboard_KeyPress(int32_t key);
void Keyboard_KeyRelease(int32_t key);
// Key-up for every key the game still holds down.
void Keyboard_ReleaseSimulatedKeys();
// Num Lock on and its key not held.
bool Keyboard_GetNumLock();
void Keyboard_SetNumLock(bool on);

// The input method: hiding detaches it from the window (the first detached one is
// kept), showing attaches the kept one again.
void Keyboard_VirtualShow();
void Keyboard_VirtualHide();
bool Keyboard_VirtualStatus();
// Places the kept input method's composition window; nothing before a hide.
void Keyboard_SetIMEPosition(int32_t x, int32_t y);
// Whether the input method is attached to the main window.
bool Keyboard_IMEAttached();

float OS_GetDpiX();
float OS_GetDpiY();

void Keyboard_ResetState();
