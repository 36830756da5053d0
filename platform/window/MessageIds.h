// Window message ids and their parameter constants. The runner's window procedure,
// its input intake and its tables are written in these numbers; the platform's
// event source translates what the system reports into them.
#pragma once

#include <cstdint>

constexpr uint32_t WM_NULL = 0x0000;
constexpr uint32_t WM_DESTROY = 0x0002;
constexpr uint32_t WM_SIZE = 0x0005;
constexpr uint32_t WM_ACTIVATE = 0x0006;
constexpr uint32_t WM_SETFOCUS = 0x0007;
constexpr uint32_t WM_KILLFOCUS = 0x0008;
constexpr uint32_t WM_CLOSE = 0x0010;
constexpr uint32_t WM_QUIT = 0x0012;
constexpr uint32_t WM_ERASEBKGND = 0x0014;
constexpr uint32_t WM_WININICHANGE = 0x001A;
constexpr uint32_t WM_ACTIVATEAPP = 0x001C;
constexpr uint32_t WM_SETCURSOR = 0x0020;
constexpr uint32_t WM_GETMINMAXINFO = 0x0024;
constexpr uint32_t WM_SETICON = 0x0080;
constexpr uint32_t WM_NCACTIVATE = 0x0086;
constexpr uint32_t WM_NCLBUTTONUP = 0x00A2;
constexpr uint32_t WM_NCRBUTTONUP = 0x00A5;
constexpr uint32_t WM_NCMBUTTONUP = 0x00A8;
constexpr uint32_t WM_NCXBUTTONUP = 0x00AC;
constexpr uint32_t WM_KEYDOWN = 0x0100;
constexpr uint32_t WM_KEYUP = 0x0101;
constexpr uint32_t WM_CHAR = 0x0102;
constexpr uint32_t WM_SYSKEYDOWN = 0x0104;
constexpr uint32_t WM_SYSKEYUP = 0x0105;
constexpr uint32_t WM_SYSCOMMAND = 0x0112;
constexpr uint32_t WM_MENUCHAR = 0x0120;
constexpr uint32_t WM_MOUSEMOVE = 0x0200;
constexpr uint32_t WM_LBUTTONDOWN = 0x0201;
constexpr uint32_t WM_LBUTTONUP = 0x0202;
constexpr uint32_t WM_RBUTTONDOWN = 0x0204;
constexpr uint32_t WM_RBUTTONUP = 0x0205;
constexpr uint32_t WM_MBUTTONDOWN = 0x0207;
constexpr uint32_t WM_MBUTTONUP = 0x0208;
constexpr uint32_t WM_MOUSEWHEEL = 0x020A;
constexpr uint32_t WM_XBUTTONDOWN = 0x020B;
constexpr uint32_t WM_XBUTTONUP = 0x020C;
constexpr uint32_t WM_SIZING = 0x0214;
constexpr uint32_t WM_CAPTURECHANGED = 0x0215;
constexpr uint32_t WM_DEVICECHANGE = 0x0219;
constexpr uint32_t WM_EXITSIZEMOVE = 0x0232;
constexpr uint32_t WM_POINTERUPDATE = 0x0245;
constexpr uint32_t WM_POINTERDOWN = 0x0246;
constexpr uint32_t WM_POINTERUP = 0x0247;
constexpr uint32_t WM_IME_NOTIFY = 0x0282;
constexpr uint32_t WM_DPICHANGED = 0x02E0;
constexpr uint32_t WM_USER = 0x0400;

// WM_SIZE kinds (wParam).
constexpr uint64_t SIZE_RESTORED = 0;
constexpr uint64_t SIZE_MINIMIZED = 1;
constexpr uint64_t SIZE_MAXIMIZED = 2;
// WM_ACTIVATE states (low word of wParam).
constexpr uint64_t WA_INACTIVE = 0;
constexpr uint64_t WA_ACTIVE = 1;
// WM_SYSCOMMAND commands (wParam).
constexpr uint64_t SC_KEYMENU = 0xF100;
// WM_DEVICECHANGE events (wParam).
constexpr uint64_t DBT_DEVNODES_CHANGED = 0x0007;
// Mouse messages: buttons and keys held (low word of wParam), extra button (high word).
constexpr uint64_t MK_LBUTTON = 0x0001;
constexpr uint64_t MK_RBUTTON = 0x0002;
constexpr uint64_t MK_SHIFT = 0x0004;
constexpr uint64_t MK_CONTROL = 0x0008;
constexpr uint64_t MK_MBUTTON = 0x0010;
constexpr uint64_t MK_XBUTTON1 = 0x0020;
constexpr uint64_t MK_XBUTTON2 = 0x0040;
constexpr uint64_t XBUTTON1 = 0x0001;
constexpr uint64_t XBUTTON2 = 0x0002;
// One notch of the wheel in WM_MOUSEWHEEL's delta (high word of wParam).
constexpr int32_t WHEEL_DELTA = 120;

// Key message lParam bits: repeat count in bits 0-15, then these.
constexpr int64_t KF_EXTENDED_BIT = int64_t(1) << 24; // right Ctrl/Alt, keypad Enter and /, the arrows
constexpr int64_t KF_ALTDOWN_BIT = int64_t(1) << 29;
constexpr int64_t KF_REPEAT_BIT = int64_t(1) << 30; // the key was already down
constexpr int64_t KF_UP_BIT = int64_t(1) << 31;     // key released

// Packs a client position (or size) into lParam as two signed 16-bit halves.
constexpr int64_t Message_MakeLParam(int32_t low, int32_t high) {
  return int64_t(uint32_t(uint16_t(low)) | (uint32_t(uint16_t(high)) << 16));
}
constexpr int32_t Message_LowWord(int64_t value) { return int16_t(uint16_t(value & 0xFFFF)); }
constexpr int32_t Message_HighWord(int64_t value) { return int16_t(uint16_t((value >> 16) & 0xFFFF)); }
