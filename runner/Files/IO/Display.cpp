// The display record, the GUI settings and the application-surface switches. The
// GUI size queries read the window while no surface exists, so they never divide by a
// scale of 0.
#include "IO/Display.h"

#include <cmath>

DisplayState g_Display;
GuiSettings g_GuiSettings;
SurfaceSwitches g_SurfaceSwitches;

namespace {

void (*s_guiUpdate)() = nullptr;

// Back to one of the two modes with scales 1 and both offsets not given.
void ResetGuiPlacement(bool maximise) {
  GuiSettings& g = g_GuiSettings;
  g.maximise = maximise;
  g.offsetX = g.offsetY = kGuiOffsetUnset;
  g.scaleX = g.scaleY = 1.0f;
}

void AfterGuiChange() {
  if (g_GuiSettings.guiPass && s_guiUpdate) s_guiUpdate();
}

// Truncated as a number, never cast: a script's scale may be tiny or not finite.
double GuiExtent(int32_t set, int32_t client, int32_t surface, float scale) {
  int32_t w = set;
  if (w < 0) w = g_GuiSettings.maximise || surface < 0 ? client : surface;
  if (scale == 0.0f) scale = 1.0f;
  return std::trunc(double(float(w) / scale));
}

} // namespace

void Display_SurfaceSize(float* width, float* height) {
  const DisplayState& d = g_Display;
  bool surface = d.surfaceInUse && d.surfaceWidth > 0 && d.surfaceHeight > 0;
  *width = float(surface ? d.surfaceWidth : d.backBufferWidth);
  *height = float(surface ? d.surfaceHeight : d.backBufferHeight);
}

void Display_SetGuiUpdateHook(void (*update)()) { s_guiUpdate = update; }

void Display_SetGuiSize(int32_t width, int32_t height) {
  g_GuiSettings.width = width;
  g_GuiSettings.height = height;
  ResetGuiPlacement(false);
  AfterGuiChange();
}

void Display_SetGuiMaximise(int32_t count, const float* values) {
  GuiSettings& g = g_GuiSettings;
  ResetGuiPlacement(true);
  g.width = g.height = -1;
  if (!(count == 2 && values[0] == -1.0f && values[1] == -1.0f)) {
    float* fields[] = {&g.scaleX, &g.scaleY, &g.offsetX, &g.offsetY};
    for (int32_t i = 0; i < count && i < 4; ++i)
      *fields[i] = values[i];
  }
  AfterGuiChange();
}

double Display_GetGuiWidth() {
  return GuiExtent(g_GuiSettings.width, g_Display.clientWidth, g_Display.surfaceWidth, g_GuiSettings.scaleX);
}
double Display_GetGuiHeight() {
  return GuiExtent(g_GuiSettings.height, g_Display.clientHeight, g_Display.surfaceHeight, g_GuiSettings.scaleY);
}

void Display_SetSurfaceEnabled(bool enabled) {
  SurfaceSwitches& s = g_SurfaceSwitches;
  if (s.enabled) {
    s.restoreWidth = g_Display.surfaceWidth;
    s.restoreHeight = g_Display.surfaceHeight;
  }
  s.enabled = enabled;
}

void Display_ResetAtGameEnd() {
  g_SurfaceSwitches.autoDraw = true;
  g_Display.surfaceWidth = g_Display.surfaceHeight = -1;
}

void Window_ToGui(float x, float y, float* guiX, float* guiY) {
  const float* m = g_GuiSettings.windowToGui;
  *guiX = x * m[0] + y * m[4] + m[12];
  *guiY = x * m[1] + y * m[5] + m[13];
}
float Window_ToGuiX(float x, float y) {
  float gx, gy;
  Window_ToGui(x, y, &gx, &gy);
  return gx;
}
float Window_ToGuiY(float x, float y) {
  float gx, gy;
  Window_ToGui(x, y, &gx, &gy);
  return gy;
}

void Display_ResetState() {
  g_Display = DisplayState{};
  g_GuiSettings = GuiSettings{};
  g_SurfaceSwitches = SurfaceSwitches{};
  s_guiUpdate = nullptr;
}
