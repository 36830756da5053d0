// One view's pass over the current room: its culling rectangle, the depth and stencil
// clear the room asks for, then draw begin, the layers' elements (with the instances'
// draw events) and draw end, deferred changes applied after each pass.
#pragma once

struct GraphicsCullRectangle;

void Room_DrawView(const GraphicsCullRectangle& r, float viewWidth, float viewHeight);
