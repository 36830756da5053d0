// Room drawing for one view. The passes never run inside a layer walk of another, so
// instances made or destroyed by a draw event are applied between passes.
#include "Run/RoomDraw.h"

#include "Graphics/GraphicsFrontEnd.h"
#include "Graphics/Transforms.h"
#include "Object/ObjectResource.h"
#include "Room/LayerDraw.h"
#include "Room/Room.h"
#include "Run/StepOrder.h"

namespace {

constexpr int32_t kDrawBegin = 72, kDrawEnd = 73;

} // namespace

void Room_DrawView(const GraphicsCullRectangle& r, float, float) {
  Graphics_CullRect = r;
  // Only depth and stencil: the colour belongs to the view background's own clear.
  if (Run_Room && Run_Room->m_clearDisplayBuffer) GR_D3D_Clear(0, 1.0f, 0, kClearDepth | kClearStencil);
  Layers_PerformDrawEvent(r, EVENT_DRAW, kDrawBegin, kLayerPassRoom);
  ProcessDeferredChanges();
  Layers_Draw(r, kLayerPassRoom);
  ProcessDeferredChanges();
  Layers_PerformDrawEvent(r, EVENT_DRAW, kDrawEnd, kLayerPassRoom);
  ProcessDeferredChanges();
}
