// Window, view-port and room coordinates of mouse and touch points: the table of view
// ports the room drawing registers each frame, the application surface's letterbox in
// the window, the conversions through a port and its camera, and the display under a
// window rectangle. A minimised window, a zero port scale or a camera matrix with no
// inverse never reach an integer as a non-finite number. Main thread only.
#pragma once

#include <cstdint>

struct CView;

constexpr int32_t kPortCount = 32;

struct PortEntry {
  bool registered = false;
  int32_t viewX = 0, viewY = 0, viewW = 0, viewH = 0;
  float portX = 0, portY = 0, portW = 0, portH = 0; // application-surface pixels
  int32_t extra = 0;
  int32_t surfaceId = -1;
  int32_t cameraId = -1;
};

// What the conversions need of a camera: its matrices, brought up to date, and where
// its view lies in the room.
struct PortCamera {
  float viewProj[16];
  float invViewProj[16];
  float viewX, viewY;
};
// The cameras' lookup (installed by the camera module; null: no camera exists).
void Port_SetCameraLookup(bool (*find)(int32_t cameraId, PortCamera* out));
bool Port_FindCamera(int32_t cameraId, PortCamera* out);

// Indices outside 0-31 are ignored.
void Port_Register(int32_t index, float portX, float portY, float portW, float portH, int32_t viewX, int32_t viewY,
                   int32_t viewW, int32_t viewH, int32_t extra, int32_t surfaceId, int32_t cameraId);
void Port_Unregister(int32_t index);
const PortEntry* Port_Get(int32_t index); // null outside 0-31
// At runner start: the application surface enabled and in use, no port registered.
void IO_ResetPorts();

// Where the application surface lies in the back buffer: the whole of it unless the
// surface keeps its aspect ratio.
void Window_GetLetterboxRect(int32_t* left, int32_t* top, int32_t* right, int32_t* bottom);

// A window point in room coordinates through one registered port (and its camera when
// asked); false, outputs untouched, for a port not registered or of zero size.
bool IO_WindowToPort(int32_t port, int32_t x, int32_t y, int32_t* outX, int32_t* outY, bool camera);
// A window point in room coordinates: through the highest qualifying view whose port
// holds it (else the lowest qualifying view), or scaled over the room without views.
void IO_WindowToRoom(int32_t x, int32_t y, int32_t* outX, int32_t* outY, bool camera);
// A room point as a window pixel through a port's camera; rounded when there is none.
void Port_RoomToWindow(int32_t port, float x, float y, int32_t* outX, int32_t* outY);
// The qualifying view whose port holds the window point: its index (-1 none), or the
// room's view with the point in its room coordinates (null none).
int32_t IO_PortUnderPoint(int32_t x, int32_t y);
CView* IO_ViewUnderPoint(int32_t x, int32_t y, int32_t* outX, int32_t* outY, bool camera);

// A device's position in room coordinates (its window position without a room; 0 for
// devices outside 0-9).
float IO_DeviceMouseX(int32_t device);
float IO_DeviceMouseY(int32_t device);
// Device 0 in one view's room coordinates (0 through a port not registered).
float IO_ViewMouseX(int32_t view);
float IO_ViewMouseY(int32_t view);

// The display that covers most of the rectangle (the first on equal areas); when none
// touches it, the nearest when asked, else -1. A record's fields 4-7 are the display's
// left, top, right and bottom.
int32_t Display_FindForRect(double x, double y, double w, double h, int32_t count, const double (*displays)[8],
                            bool nearest);

void WindowCoords_ResetState();
