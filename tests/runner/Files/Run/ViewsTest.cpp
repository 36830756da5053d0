// The views at the start of a room draw: visible views' cameras follow with
// view_current naming the view, ports registered for the conversions, the port scale
// over their extent, and nothing registered while views are off.
#include "FrameFixture.h"
#include "IO/Display.h"
#include "Room/Camera.h"
#include "Run/Views.h"
#include "Window/WindowCoords.h"

namespace {

using frametest::FrameFixture;
using frametest::Obj;
using frametest::TestRoom;
using frametest::TestRoomInstance;

class ViewsTest : public FrameFixture {};

TEST_F(ViewsTest, VisibleViewsFollowAndRegisterTheirPorts) {
  Load({Obj("o_target", {})});
  TestRoom room;
  TestRoomInstance at;
  at.x = 300, at.y = 200;
  room.instances.push_back(at);
  Enter({room});
  CCamera* camera = g_CameraManager.CreateCamera();
  camera->SetViewWidth(100);
  camera->SetViewHeight(100);
  camera->m_borderX = camera->m_borderY = 50;
  camera->m_speedX = camera->m_speedY = -1;
  camera->m_target = 0;
  Run_Room->m_enableViews = true;
  for (int32_t i : {0, 2}) {
    CView& v = *Run_Room->m_views[i];
    v.visible = true;
    v.portX = 160 * i, v.portY = 0, v.portW = 160, v.portH = 120;
    v.cameraId = camera->GetID();
  }
  g_Display.surfaceWidth = 640, g_Display.surfaceHeight = 240;
  Views_InstallPortCameras();
  Views_Update();
  EXPECT_EQ(camera->GetViewX(), 250.0f);
  EXPECT_EQ(g_ViewCurrent, 0);
  ASSERT_TRUE(Port_Get(2)->registered);
  EXPECT_FALSE(Port_Get(1)->registered);
  EXPECT_EQ(Port_Get(2)->cameraId, camera->GetID());
  EXPECT_FLOAT_EQ(g_Display.portScaleX, 640.0f / 480.0f);
  EXPECT_FLOAT_EQ(g_Display.portScaleY, 2.0f);
  PortCamera found;
  EXPECT_TRUE(Port_FindCamera(camera->GetID(), &found));
  EXPECT_EQ(found.viewX, 250.0f);

  Run_Room->m_enableViews = false;
  Views_Update();
  EXPECT_FALSE(Port_Get(0)->registered);
}

} // namespace
