// What the coordinate conversions and the GUI queries know of the display: the window's
// client size, the back buffer, the application surface and the port scale of the last
// room draw (written by the window and the drawing), and the GUI settings and
// application-surface switches the game sets (read by the drawing). A client size of 0
// (a minimised window) is valid here; every reader guards its divisions. Main thread only.
#pragma once

#include <cstdint>

struct DisplayState {
  int32_t clientWidth = 0, clientHeight = 0; // 0 while minimised
  int32_t backBufferWidth = 0, backBufferHeight = 0;
  int32_t surfaceWidth = -1, surfaceHeight = -1; // the application surface; -1 while none exists
  bool keepAspect = false;                      // the surface keeps its aspect ratio in the window
  bool surfaceInUse = true;                     // this frame draws through the application surface
  // The application surface over the bounding box of the visible view ports.
  float portScaleX = 1.0f, portScaleY = 1.0f;
};
extern DisplayState g_Display;

// The GUI offset that was not given (the GUI drawing counts it as 0).
constexpr float kGuiOffsetUnset = 2147483648.0f;

struct GuiSettings {
  int32_t width = -1, height = -1; // below 0 the GUI follows the application surface
  float scaleX = 1.0f, scaleY = 1.0f;
  float offsetX = -1.0f, offsetY = -1.0f;
  bool maximise = false;
  bool guiPass = false; // the GUI events are being drawn: a change recomputes at once
  // Window pixels to GUI units, kept by the GUI drawing (identity until it runs).
  float windowToGui[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};
extern GuiSettings g_GuiSettings;

struct SurfaceSwitches {
  bool enabled = true;  // the room is drawn into the application surface
  bool autoDraw = true; // the runner draws the surface to the window itself
  int32_t restoreWidth = -1, restoreHeight = -1; // the size saved when switched off
};
extern SurfaceSwitches g_SurfaceSwitches;

// The application surface's size, or the back buffer's while the surface is not used.
void Display_SurfaceSize(float* width, float* height);

// The GUI drawing's immediate recompute, called when the settings change during the
// GUI pass (null until the GUI drawing installs it).
void Display_SetGuiUpdateHook(void (*update)());
void Display_SetGuiSize(int32_t width, int32_t height);
// Maximise mode from up to four values: x scale, y scale, x offset, y offset. Two
// values of -1 mean scale 1.
void Display_SetGuiMaximise(int32_t count, const float* values);
// The GUI size in GUI units: the set size, else the window's (maximise mode, or no
// surface) or the surface's, over the scale (a scale of 0 counts as 1).
double Display_GetGuiWidth();
double Display_GetGuiHeight();
void Display_SetSurfaceEnabled(bool enabled);
// The end (or restart) of a game: the runner draws the surface itself again, and the
// surface's size is unknown until the drawing makes it anew.
void Display_ResetAtGameEnd();

// A window point in GUI units through the window-to-GUI matrix.
void Window_ToGui(float x, float y, float* guiX, float* guiY);
float Window_ToGuiX(float x, float y);
float Window_ToGuiY(float x, float y);

void Display_ResetState();
