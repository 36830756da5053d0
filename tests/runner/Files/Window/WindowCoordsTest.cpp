// Window points in room, port and GUI terms: the application surface's letterbox, the
// search through overlapping view ports, the plain scale without qualifying views, a
// camera's inverse matrix, the guards for a minimised window, a zero port scale and a
// singular camera matrix, and the display chosen for a window rectangle.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "IO/Display.h"
#include "IO/Input.h"
#include "Room/Room.h"
#include "Runtime/Runtime.h"
#include "Window/WindowCoords.h"

namespace {

class WindowCoordsTest : public ::testing::Test {
protected:
  void SetUp() override {
    Runtime_Reset();
    SetDisplay(640, 480, 640, 480, false);
  }
  void TearDown() override {
    Room_SetCurrent(nullptr);
    Runtime_Reset();
  }
  static void SetDisplay(int32_t windowW, int32_t windowH, int32_t surfaceW, int32_t surfaceH, bool keepAspect) {
    g_Display.clientWidth = g_Display.backBufferWidth = windowW;
    g_Display.clientHeight = g_Display.backBufferHeight = windowH;
    g_Display.surfaceWidth = surfaceW;
    g_Display.surfaceHeight = surfaceH;
    g_Display.keepAspect = keepAspect;
  }
  // Views 0 and 1 visible, drawing to the screen, with their ports registered.
  void TwoViews() {
    m_room.m_enableViews = true;
    for (int32_t i = 0; i < 2; ++i) {
      m_room.m_views[i]->visible = true;
      m_room.m_views[i]->cameraId = 10 + i;
    }
    Port_Register(0, 0, 0, 320, 240, 0, 0, 320, 240, 0, -1, 10);
    Port_Register(1, 200, 100, 200, 200, 0, 0, 200, 200, 0, -1, 11);
    Room_SetCurrent(&m_room);
  }
  static std::pair<int32_t, int32_t> ToRoom(int32_t x, int32_t y, bool camera = true) {
    int32_t rx = -999, ry = -999;
    IO_WindowToRoom(x, y, &rx, &ry, camera);
    return {rx, ry};
  }

  CRoom m_room;
};

using Point = std::pair<int32_t, int32_t>;

TEST_F(WindowCoordsTest, AClickInTheLeftBarOfAWiderWindowGivesANegativeRoomX) {
  SetDisplay(1280, 480, 640, 480, true);
  int32_t l, t, r, b;
  Window_GetLetterboxRect(&l, &t, &r, &b);
  EXPECT_EQ(Point(l, t), Point(320, 0));
  EXPECT_EQ(Point(r, b), Point(960, 480));
  EXPECT_EQ(ToRoom(100, 10), Point(-220, 10)) << "no room: window pixels less the bar";
  m_room.m_width = 320;
  m_room.m_height = 240;
  Room_SetCurrent(&m_room);
  EXPECT_EQ(ToRoom(100, 10), Point(-110, 5)) << "scaled over the room";
  EXPECT_EQ(ToRoom(960, 480), Point(320, 240));

  SetDisplay(640, 960, 640, 480, true); // taller: bars above and below
  Window_GetLetterboxRect(&l, &t, &r, &b);
  EXPECT_EQ(Point(l, t), Point(0, 240));
  EXPECT_EQ(Point(r, b), Point(640, 720));
  g_Display.surfaceInUse = false; // drawing straight to the window: no bars
  Window_GetLetterboxRect(&l, &t, &r, &b);
  EXPECT_EQ(Point(l, t), Point(0, 0));
  EXPECT_EQ(Point(r, b), Point(640, 960));
}

TEST_F(WindowCoordsTest, OverlappingPortsMapThroughTheHighestThatHoldsThePoint) {
  TwoViews();
  EXPECT_EQ(ToRoom(250, 150), Point(50, 50)) << "in both ports: view 1";
  EXPECT_EQ(IO_PortUnderPoint(250, 150), 1);
  EXPECT_EQ(ToRoom(100, 50), Point(100, 50)) << "only in port 0";
  EXPECT_EQ(IO_PortUnderPoint(100, 50), 0);
  // Outside every port: the conversion of the lowest qualifying view stays.
  EXPECT_EQ(ToRoom(600, 450), Point(600, 450));
  EXPECT_EQ(IO_PortUnderPoint(600, 450), -1);
  int32_t x = 0, y = 0;
  EXPECT_EQ(IO_ViewUnderPoint(600, 450, &x, &y, true), nullptr);
  EXPECT_EQ(IO_ViewUnderPoint(250, 150, &x, &y, true), m_room.m_views[1]);

  // Views that draw to surfaces don't qualify: the plain scale over the room.
  m_room.m_width = 1280;
  m_room.m_height = 960;
  m_room.m_views[0]->surfaceId = m_room.m_views[1]->surfaceId = 3;
  EXPECT_EQ(ToRoom(100, 300), Point(200, 600));
  EXPECT_EQ(IO_PortUnderPoint(100, 300), -1);
}

// A camera whose inverse maps port space onto a room area offset by 1000; the second
// has an inverse no matrix can have (the view-projection was singular).
bool TestCamera(int32_t id, PortCamera* out) {
  if (id != 10 && id != 11) return false;
  *out = PortCamera{};
  float* m = out->invViewProj;
  m[0] = 160.0f; // half the port's width
  m[5] = 120.0f;
  m[12] = 160.0f + 1000.0f;
  m[13] = 120.0f + 1000.0f;
  m[10] = m[15] = 1.0f;
  if (id == 11) m[0] = m[12] = std::numeric_limits<float>::infinity();
  out->viewProj[0] = out->viewProj[5] = out->viewProj[10] = out->viewProj[15] = 1.0f;
  return true;
}

TEST_F(WindowCoordsTest, CamerasMapThroughTheirInverseAndAMatrixWithoutOneLeavesThePortPoint) {
  TwoViews();
  Port_SetCameraLookup(TestCamera);
  EXPECT_EQ(ToRoom(100, 50), Point(1100, 1050));
  EXPECT_EQ(ToRoom(100, 50, false), Point(100, 50)) << "without the camera";
  EXPECT_EQ(ToRoom(250, 150), Point(50, 50)) << "the singular camera changes nothing";
  EXPECT_FLOAT_EQ(IO_ViewMouseX(0), 1000.0f) << "device 0 at (0, 0)";

  int32_t wx = 0, wy = 0;
  Port_RoomToWindow(0, 0.5f, -0.5f, &wx, &wy);
  EXPECT_EQ(Point(wx, wy), Point(240, 60)) << "identity view-projection: clip space to the port";
  Port_RoomToWindow(5, 2.5f, 3.6f, &wx, &wy);
  EXPECT_EQ(Point(wx, wy), Point(2, 4)) << "no such port: the point rounded";
}

TEST_F(WindowCoordsTest, AMinimisedWindowAndAZeroPortScaleGiveFiniteResults) {
  TwoViews();
  g_Display.clientWidth = g_Display.clientHeight = 0;
  g_Display.portScaleX = 0.0f;
  int32_t x = -999, y = -999;
  ASSERT_TRUE(IO_WindowToPort(0, 100, 50, &x, &y, false));
  EXPECT_EQ(Point(x, y), Point(100, 50)) << "a divisor of 0 counts as a scale of 1";
  Room_SetCurrent(nullptr);
  m_room.m_enableViews = false;
  m_room.m_views[0]->visible = m_room.m_views[1]->visible = false;
  Room_SetCurrent(&m_room);
  EXPECT_EQ(ToRoom(30, 40), Point(30, 40));
  EXPECT_FALSE(IO_WindowToPort(7, 1, 1, &x, &y, false)) << "not registered";
  EXPECT_FALSE(IO_WindowToPort(40, 1, 1, &x, &y, false)) << "beyond the table";
}

TEST_F(WindowCoordsTest, DeviceMouseIsTheWindowPositionWithoutARoom) {
  g_InputState.devices[3].x = 77;
  g_InputState.devices[3].y = 88;
  EXPECT_FLOAT_EQ(IO_DeviceMouseX(3), 77.0f);
  EXPECT_FLOAT_EQ(IO_DeviceMouseY(3), 88.0f);
  EXPECT_FLOAT_EQ(IO_DeviceMouseX(10), 0.0f);
  m_room.m_width = 1280;
  Room_SetCurrent(&m_room);
  EXPECT_FLOAT_EQ(IO_DeviceMouseX(3), 154.0f);
}

TEST_F(WindowCoordsTest, TheDisplayCoveringMostOfTheRectangleWins) {
  // Fields 4 to 7: left, top, right, bottom.
  const double displays[][8] = {{0, 0, 0, 0, 0, 0, 1920, 1080},
                                {0, 0, 0, 0, 1920, 0, 3840, 1080},
                                {0, 0, 0, 0, 0, 2000, 100, 2100}};
  struct Case {
    double x, y, w, h;
    bool nearest;
    int32_t want;
  } cases[] = {
      {1800, 100, 400, 300, false, 1}, // more of it on the second
      {1720, 100, 400, 300, false, 0}, // equal areas: the first
      {1920, 1080, 10, 10, false, 0},  // touching counts; areas of 0 tie: the first
      {0, 1700, 50, 50, false, -1},    // touches none
      {0, 1700, 50, 50, true, 2},      // the nearest
  };
  for (const Case& c : cases)
    EXPECT_EQ(Display_FindForRect(c.x, c.y, c.w, c.h, 3, displays, c.nearest), c.want) << c.x << "," << c.y;
  EXPECT_EQ(Display_FindForRect(0, 0, 1, 1, 0, displays, true), -1);
}

} // namespace
