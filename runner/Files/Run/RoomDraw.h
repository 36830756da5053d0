// The draw of one frame: the application surface kept alive and sized, pre-draw, the
// room once per visible view (or once for the whole room) into the application surface,
// post-draw, the surface into the window (letter-boxed when the aspect is kept), then
// the GUI in a space of its own and the custom cursor. The passes never run inside a
// layer walk of another, so deferred changes are applied between passes. Main thread only.
#pragma once

#include <cstdint>

struct GraphicsCullRectangle;

// The whole frame's draw (the frame driver calls it once a frame while drawing is on).
void Room_Draw();
// One view's pass over the current room: its culling rectangle, the depth and stencil
// clear the room asks for, then draw begin, the layers' elements (with the instances'
// draw events) and draw end.
void Room_DrawView(const GraphicsCullRectangle& r, float viewWidth, float viewHeight);
// At room start and game load: the drawing area (the visible views' ports, or the room)
// becomes the display size and the application surface's size.
void Room_SizeDisplay();

// Draws the surface stretched over (x, y, w, h) of the current target, fitted and
// centred when the aspect is kept; with reset, culling, depth test, lighting, fog,
// blending, alpha test and stencil are off and no shader is used for the copy.
void AppSurface_DrawToWindow(int32_t surface, float x, float y, float w, float h, bool keepAspect, bool reset);

// The GUI space of the window: its matrix (the GUI's view), the inverse (window pixels
// to GUI units), its scales and offsets; and its bounds as the visible rectangle.
struct GuiSpace {
  float matrix[16], inverse[16];
  float scaleX, scaleY, offsetX, offsetY;
};
GuiSpace GUI_BuildMatrix(int32_t windowWidth, int32_t windowHeight);
GraphicsCullRectangle GUI_Bounds(const GuiSpace& gui, int32_t windowWidth, int32_t windowHeight);
// The GUI matrix as the view and its bounds as the visible rectangle; with the viewport
// and GUI projection first (when the surface stack empties during the GUI stage).
void GUI_ApplyMatrix();
void GUI_SetupProjection();

// The custom cursor's frame counter (advanced after every draw).
int64_t RoomDraw_CursorFrame();

void RoomDraw_ResetState();
