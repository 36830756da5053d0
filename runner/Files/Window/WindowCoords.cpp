// The port table and the coordinate conversions. Arithmetic is single precision and
// truncates toward zero as the drawing does; a scale whose divisor is 0 (a minimised
// window, a zero port scale) counts as 1, and a camera result that is not finite (a
// matrix with no inverse) leaves the point as the port gave it.
#include "Window/WindowCoords.h"

#include <cmath>
#include <limits>

#include "IO/Display.h"
#include "IO/Input.h"
#include "Room/Room.h"

namespace {

PortEntry s_ports[kPortCount];
bool (*s_findCamera)(int32_t, PortCamera*) = nullptr;

bool ValidPort(int32_t index) { return uint32_t(index) < uint32_t(kPortCount); }

// Toward zero, with non-finite values as 0 and the rest held in range.
int32_t TruncToInt(float value) {
  if (!std::isfinite(value)) return 0;
  constexpr float kMax = 2147483520.0f; // the largest float below 2^31
  if (value >= kMax) return std::numeric_limits<int32_t>::max();
  if (value <= -kMax) return std::numeric_limits<int32_t>::min();
  return int32_t(value);
}

float Ratio(float numerator, float denominator) {
  float r = numerator / denominator;
  return std::isfinite(r) ? r : 1.0f;
}

// The surface's offsets in the back buffer; tall when the window is taller than the
// surface's aspect (bars above and below).
struct Letterbox {
  bool active = false, tall = false;
  float left = 0, top = 0;
};

Letterbox LetterboxOffsets() {
  Letterbox box;
  const DisplayState& d = g_Display;
  float appW, appH;
  Display_SurfaceSize(&appW, &appH);
  if (!d.keepAspect || !d.surfaceInUse || appW <= 0 || appH <= 0) return box;
  float w = float(d.backBufferWidth), h = float(d.backBufferHeight);
  float a = appW / appH;
  box.active = true;
  box.tall = h > w / a;
  if (box.tall)
    box.top = std::nearbyint((h - w * appH / appW) * 0.5f);
  else
    box.left = std::nearbyint((w - a * h) * 0.5f);
  return box;
}

// A window point in application-surface pixels of the port space.
void WindowToPortSpace(const Letterbox& box, int32_t x, int32_t y, int32_t* px, int32_t* py) {
  float appW, appH;
  Display_SurfaceSize(&appW, &appH);
  float cw = float(g_Display.clientWidth), ch = float(g_Display.clientHeight);
  float sx = Ratio(Ratio(appW, cw - 2 * box.left), g_Display.portScaleX);
  float sy = Ratio(Ratio(appH, ch - 2 * box.top), g_Display.portScaleY);
  *px = TruncToInt((float(x) - box.left) * sx);
  *py = TruncToInt((float(y) - box.top) * sy);
}

bool Qualifies(const CRoom* room, int32_t index) {
  if (index >= CRoom::kViewCount || !s_ports[index].registered) return false;
  const CView* view = room->m_views[index];
  return view && view->visible && view->surfaceId == -1;
}

bool AnyQualifies(const CRoom* room) {
  for (int32_t i = 0; i < CRoom::kViewCount; ++i)
    if (Qualifies(room, i)) return true;
  return false;
}

bool PortHolds(const PortEntry& p, int32_t px, int32_t py) {
  return p.portX <= float(px) && float(px) < p.portX + p.portW && p.portY <= float(py) &&
         float(py) < p.portY + p.portH;
}

// The search of the room conversion: from the highest qualifying view down, each
// converted into the outputs, the first whose port holds the point. -1 when none does
// (the outputs then hold the lowest qualifying view's conversion).
int32_t SearchPorts(const CRoom* room, int32_t x, int32_t y, int32_t* outX, int32_t* outY, bool camera) {
  Letterbox box = LetterboxOffsets();
  for (int32_t i = kPortCount - 1; i >= 0; --i) {
    if (!Qualifies(room, i)) continue;
    IO_WindowToPort(i, x, y, outX, outY, camera);
    int32_t px, py;
    WindowToPortSpace(box, x, y, &px, &py);
    if (PortHolds(s_ports[i], px, py)) return i;
  }
  return -1;
}

} // namespace

void Port_SetCameraLookup(bool (*find)(int32_t, PortCamera*)) { s_findCamera = find; }
bool Port_FindCamera(int32_t cameraId, PortCamera* out) { return s_findCamera && s_findCamera(cameraId, out); }

void Port_Register(int32_t index, float portX, float portY, float portW, float portH, int32_t viewX, int32_t viewY,
                   int32_t viewW, int32_t viewH, int32_t extra, int32_t surfaceId, int32_t cameraId) {
  if (!ValidPort(index)) return;
  s_ports[index] = PortEntry{true, viewX, viewY, viewW, viewH, portX, portY, portW, portH, extra, surfaceId, cameraId};
}

void Port_Unregister(int32_t index) {
  if (ValidPort(index)) s_ports[index].registered = false;
}

const PortEntry* Port_Get(int32_t index) { return ValidPort(index) ? &s_ports[index] : nullptr; }

void IO_ResetPorts() {
  g_SurfaceSwitches.enabled = true;
  g_Display.surfaceInUse = true;
  for (PortEntry& p : s_ports)
    p.registered = false;
}

void Window_GetLetterboxRect(int32_t* left, int32_t* top, int32_t* right, int32_t* bottom) {
  const DisplayState& d = g_Display;
  *left = *top = 0;
  *right = d.backBufferWidth;
  *bottom = d.backBufferHeight;
  Letterbox box = LetterboxOffsets();
  if (!box.active) return;
  float appW, appH;
  Display_SurfaceSize(&appW, &appH);
  if (box.tall) {
    *top = TruncToInt(box.top);
    *bottom = TruncToInt(std::nearbyint(float(d.backBufferWidth) * appH / appW + box.top));
  } else {
    *left = TruncToInt(box.left);
    *right = TruncToInt(std::nearbyint(appW / appH * float(d.backBufferHeight) + box.left));
  }
}

bool IO_WindowToPort(int32_t port, int32_t x, int32_t y, int32_t* outX, int32_t* outY, bool camera) {
  if (!ValidPort(port)) return false;
  const PortEntry& p = s_ports[port];
  if (!p.registered || p.portW == 0 || p.portH == 0) return false;
  int32_t px, py;
  WindowToPortSpace(LetterboxOffsets(), x, y, &px, &py);
  *outX = px - TruncToInt(p.portX);
  *outY = py - TruncToInt(p.portY);
  PortCamera cam;
  if (!camera || !Port_FindCamera(p.cameraId, &cam)) return true;
  float nx = float(*outX) / p.portW * 2.0f - 1.0f;
  float ny = float(*outY) / p.portH * 2.0f - 1.0f;
  const float* m = cam.invViewProj;
  float rx = m[4] * ny + m[0] * nx + m[12] + 0.5f;
  float ry = m[5] * ny + m[1] * nx + m[13] + 0.5f;
  if (std::isfinite(rx) && std::isfinite(ry)) {
    *outX = TruncToInt(rx);
    *outY = TruncToInt(ry);
  }
  return true;
}

void IO_WindowToRoom(int32_t x, int32_t y, int32_t* outX, int32_t* outY, bool camera) {
  const CRoom* room = Run_Room;
  if (room && AnyQualifies(room)) {
    SearchPorts(room, x, y, outX, outY, camera);
    return;
  }
  Letterbox box = LetterboxOffsets();
  float sx = 1.0f, sy = 1.0f;
  if (room) {
    sx = Ratio(float(room->m_width), float(g_Display.clientWidth) - 2 * box.left);
    sy = Ratio(float(room->m_height), float(g_Display.clientHeight) - 2 * box.top);
  }
  *outX = TruncToInt((float(x) - box.left) * sx);
  *outY = TruncToInt((float(y) - box.top) * sy);
}

void Port_RoomToWindow(int32_t port, float x, float y, int32_t* outX, int32_t* outY) {
  *outX = TruncToInt(std::nearbyint(x));
  *outY = TruncToInt(std::nearbyint(y));
  if (!ValidPort(port)) return;
  const PortEntry& p = s_ports[port];
  PortCamera cam;
  if (!p.registered || p.viewW == 0 || p.viewH == 0 || !Port_FindCamera(p.cameraId, &cam)) return;
  const float* m = cam.viewProj;
  float w = m[3] * x + m[7] * y + m[15];
  float wx = ((m[0] * x + m[4] * y + m[12]) / w * 0.5f + 0.5f) * p.portW + p.portX;
  float wy = ((m[1] * x + m[5] * y + m[13]) / w * 0.5f + 0.5f) * p.portH + p.portY;
  if (std::isfinite(wx) && std::isfinite(wy)) {
    *outX = TruncToInt(wx);
    *outY = TruncToInt(wy);
  }
}

int32_t IO_PortUnderPoint(int32_t x, int32_t y) {
  const CRoom* room = Run_Room;
  if (!room || !AnyQualifies(room)) return -1;
  int32_t rx = 0, ry = 0;
  return SearchPorts(room, x, y, &rx, &ry, true);
}

CView* IO_ViewUnderPoint(int32_t x, int32_t y, int32_t* outX, int32_t* outY, bool camera) {
  const CRoom* room = Run_Room;
  if (!room || !AnyQualifies(room)) return nullptr;
  int32_t index = SearchPorts(room, x, y, outX, outY, camera);
  return index >= 0 ? room->m_views[index] : nullptr;
}

namespace {
// A device's window position in room coordinates, or as it is without a room.
void DeviceInRoom(int32_t device, int32_t* x, int32_t* y) {
  const MouseDevice& d = g_InputState.devices[device];
  *x = d.x;
  *y = d.y;
  if (Run_Room) IO_WindowToRoom(d.x, d.y, x, y, true);
}
// Device 0 through one view's port (0 through a port not registered).
void MouseInView(int32_t view, int32_t* x, int32_t* y) {
  *x = *y = 0;
  IO_WindowToPort(view, g_InputState.devices[0].x, g_InputState.devices[0].y, x, y, true);
}
} // namespace

float IO_DeviceMouseX(int32_t device) {
  if (uint32_t(device) >= uint32_t(kInputDevices)) return 0.0f;
  int32_t x, y;
  DeviceInRoom(device, &x, &y);
  return float(x);
}
float IO_DeviceMouseY(int32_t device) {
  if (uint32_t(device) >= uint32_t(kInputDevices)) return 0.0f;
  int32_t x, y;
  DeviceInRoom(device, &x, &y);
  return float(y);
}
float IO_ViewMouseX(int32_t view) {
  int32_t x, y;
  MouseInView(view, &x, &y);
  return float(x);
}
float IO_ViewMouseY(int32_t view) {
  int32_t x, y;
  MouseInView(view, &x, &y);
  return float(y);
}

int32_t Display_FindForRect(double x, double y, double w, double h, int32_t count, const double (*displays)[8],
                            bool nearest) {
  double right = x + w, bottom = y + h;
  int32_t best = -1, closest = -1;
  double bestArea = -1.0, closestDistance = 0.0;
  for (int32_t i = 0; i < count; ++i) {
    double dl = displays[i][4], dt = displays[i][5], dr = displays[i][6], db = displays[i][7];
    double overlapW = std::fmin(right, dr) - std::fmax(x, dl);
    double overlapH = std::fmin(bottom, db) - std::fmax(y, dt);
    if (overlapW >= 0 && overlapH >= 0) {
      double area = overlapW * overlapH;
      if (area > bestArea) {
        bestArea = area;
        best = i;
      }
      continue;
    }
    double dx = std::fmax(0.0, std::fmax(dl - right, x - dr));
    double dy = std::fmax(0.0, std::fmax(dt - bottom, y - db));
    double distance = std::sqrt(dx * dx + dy * dy);
    if (closest < 0 || distance < closestDistance) {
      closest = i;
      closestDistance = distance;
    }
  }
  if (best >= 0) return best;
  return nearest ? closest : -1;
}

void WindowCoords_ResetState() {
  for (PortEntry& p : s_ports)
    p = PortEntry{};
  s_findCamera = nullptr;
}
