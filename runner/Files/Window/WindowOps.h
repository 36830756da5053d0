// The main window's operations behind the window built-ins: caption, colour, cursor,
// mouse lock, full screen and border, size, position and centring. Changes of size,
// style and full screen only mark a display change pending; the next display reset
// applies them, and a position or centring asked for meanwhile waits for that reset.
// Main thread only.
#pragma once

#include <cstdint>

// The window styles the shared runner block keeps (their system values): a captioned,
// sizeable frame, and a bare pop-up.
constexpr int32_t kWindowStyleBordered = 0x00CF0000;
constexpr int32_t kWindowStyleBorderless = int32_t(0x80000000u);

// The block's styles for a window just made, bordered or not.
void Window_InitStyles(bool borderless);

int32_t Window_GetClientWidth();
int32_t Window_GetClientHeight();
// The client area's top-left corner on the screen.
int32_t Window_GetX();
int32_t Window_GetY();
bool Window_GetFullscreen();
bool Window_GetShowBorder();
int32_t Window_GetCursor();
const char* Window_GetCaption();
int32_t Window_GetColour();
int32_t Window_GetMouseX();
int32_t Window_GetMouseY();
int32_t Window_GetMouseDeltaX();
int32_t Window_GetMouseDeltaY();
bool Window_GetMouseLocked();
void Window_EnableBorderlessFullscreen(bool on);
bool Window_GetBorderlessFullscreen();
// Size limits; 0 or less means none.
void Window_SetMinWidth(int32_t width);
void Window_SetMaxWidth(int32_t width);
void Window_SetMinHeight(int32_t height);
void Window_SetMaxHeight(int32_t height);
void Window_SetColour(uint32_t colour);
void Window_Minimise();
void Window_Restore();
// Null or empty clears the title.
void Window_SetCaptionText(const char* text);
// A cursor kind of the script's constants (0, -1 .. -22); kinds outside the table are
// stored and change nothing else. No cursor shows while the mouse is locked.
void Window_SetCursor(int32_t kind);
// The table's cursor for a kind; -1 for kinds outside the table.
int32_t Window_CursorForKind(int32_t kind);
void Window_SetMouseLocked(bool locked);
void Window_SetMousePosition(int32_t x, int32_t y);
void Window_SetFullscreen(bool on);
void Window_SetShowBorder(bool show);
void Window_SetPosition(int32_t x, int32_t y);
// Sizes of 0 or less, the present size, or more than the device's largest texture
// change nothing.
void Window_SetSize(int32_t width, int32_t height);
void Window_SetRectangle(int32_t x, int32_t y, int32_t width, int32_t height);
void Window_Centre();
// One record of eight reals per attached display, in its order: the overlap of the
// rectangle with it (zeros when none), then its desktop rectangle. The caller frees
// the array (MEM_FREE); the count is the result.
int32_t Window_GetVisibleRects(double x1, double y1, double x2, double y2, double** out);
// Brings a window that lies on no display back onto the nearest one.
void Window_KeepOnScreen();

void WindowOps_ResetState();
