// Views_Update runs once per room draw with a current room. view_current names the view
// whose camera updates while it does, and is 0 again afterwards.
#include "Run/Views.h"

#include <algorithm>
#include <cstring>

#include "IO/Display.h"
#include "Room/Camera.h"
#include "Room/Room.h"
#include "Window/WindowCoords.h"

namespace {

bool FindPortCamera(int32_t cameraId, PortCamera* out) {
  CCamera* camera = g_CameraManager.GetCamera(cameraId);
  if (!camera) return false;
  if (camera->NeedsUpdate()) camera->Rebuild();
  memcpy(out->viewProj, camera->GetViewProjMatrix(), sizeof out->viewProj);
  memcpy(out->invViewProj, camera->GetInvViewProjMatrix(), sizeof out->invViewProj);
  out->viewX = camera->GetViewX(), out->viewY = camera->GetViewY();
  return true;
}

} // namespace

void Views_InstallPortCameras() { Port_SetCameraLookup(FindPortCamera); }

void Views_Update() {
  CRoom* room = Run_Room;
  if (!room) return;
  if (!room->m_enableViews) {
    for (int32_t i = 0; i < CRoom::kViewCount; ++i) Port_Unregister(i);
    return;
  }
  for (int32_t i = 0; i < CRoom::kViewCount; ++i) {
    const CView& view = *room->m_views[i];
    CCamera* camera = view.visible ? g_CameraManager.GetCamera(view.cameraId) : nullptr;
    if (!camera) continue;
    g_ViewCurrent = i;
    camera->Update();
  }
  g_ViewCurrent = 0;
  // The extent of the visible ports; without one it stays inverted and the scales come
  // out as tiny negative numbers, and no view is drawn.
  float left = 999999.0f, top = 999999.0f, right = -999999.0f, bottom = -999999.0f;
  for (int32_t i = 0; i < CRoom::kViewCount; ++i) {
    const CView& v = *room->m_views[i];
    Port_Unregister(i);
    if (!v.visible) continue;
    Port_Register(i, float(v.portX), float(v.portY), float(v.portW), float(v.portH), int32_t(v.viewX),
                  int32_t(v.viewY), int32_t(v.viewW), int32_t(v.viewH), int32_t(v.angle), v.surfaceId, v.cameraId);
    right = std::max(right, float(v.portX + v.portW));
    bottom = std::max(bottom, float(v.portY + v.portH));
    left = std::min(left, float(v.portX));
    top = std::min(top, float(v.portY));
  }
  float width = 0, height = 0;
  Display_SurfaceSize(&width, &height);
  g_Display.portScaleX = width / (right - left);
  g_Display.portScaleY = height / (bottom - top);
}
