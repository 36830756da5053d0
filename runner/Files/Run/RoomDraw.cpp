// The frame's room draw. The application surface is the one surface this module owns:
// made on the first frame it is enabled, made again whenever it is gone, resized on
// request and freed when disabled. The active camera is none between views and after
// the frame; view_current is the view index only inside the view loop.
#include "Run/RoomDraw.h"

#include <algorithm>
#include <cmath>

#include "Base/GameHeader.h"
#include "Base/RunnerOptions.h"
#include "Graphics/GLDevice.h"
#include "Graphics/GLState.h"
#include "Graphics/GraphicsFrontEnd.h"
#include "Graphics/RenderState.h"
#include "Graphics/Shader.h"
#include "Graphics/Shapes.h"
#include "Graphics/Surface.h"
#include "Graphics/TextureTable.h"
#include "Graphics/Transforms.h"
#include "Graphics/VertexBatch.h"
#include "IO/Display.h"
#include "IO/Input.h"
#include "Object/ObjectResource.h"
#include "Room/Camera.h"
#include "Room/LayerDraw.h"
#include "Room/Room.h"
#include "Run/StepOrder.h"
#include "Run/Views.h"
#include "Sprite/Sprite.h"
#include "Variable/Variable_BuiltIn.h"
#include "Window/WindowCoords.h"

namespace {

constexpr int32_t kDrawBegin = 72, kDrawEnd = 73, kPreDraw = 76, kPostDraw = 77, kGuiBegin = 74, kGui = 64,
                  kGuiEnd = 75;
constexpr uint32_t kAppSurfaceFormat = 6; // 8-bit RGBA

struct AppSurfaceState {
  bool previousEnabled = true;
  int32_t width = -1, height = -1; // the size to make it at; -1: the display size
  bool resizePending = false;
  int32_t createdWidth = -1, createdHeight = -1;
};
AppSurfaceState s_app;
int64_t s_cursorFrame = 0;

bool HaveDevice() { return GR_D3D_State().deviceExists; }

void WindowSize(int32_t* width, int32_t* height) {
  const GRDeviceState& d = GR_D3D_State();
  if (d.deviceExists && d.swapWidth > 0 && d.swapHeight > 0) {
    *width = d.swapWidth, *height = d.swapHeight;
  } else if (g_Display.backBufferWidth > 0 && g_Display.backBufferHeight > 0) {
    *width = g_Display.backBufferWidth, *height = g_Display.backBufferHeight;
  } else {
    *width = 640, *height = 480;
  }
}

uint32_t WindowColourWord() { return (g_RunnerOptions.windowColour & 0xFFFFFFu) | 0xFF000000u; }

// Step 1: the application surface made, resized or freed; true when the room is drawn
// into it this frame. The coordinate conversions read the result from the display record.
bool KeepApplicationSurface(int32_t windowWidth, int32_t windowHeight) {
  AppSurfaceState& a = s_app;
  int32_t id = Surface_GetApplicationSurface();
  const SurfaceSwitches& sw = g_SurfaceSwitches;
  if (sw.enabled) {
    if (!a.previousEnabled && sw.restoreWidth > 0 && sw.restoreHeight > 0)
      a.width = sw.restoreWidth, a.height = sw.restoreHeight;
    if (a.width <= 0 || a.height <= 0) Graphics_GetDisplaySize(&a.width, &a.height);
    if (id < 0 || !Surface_Exists(id)) {
      id = Surface_Create(a.width, a.height, -1, kAppSurfaceFormat);
      Surface_SetApplicationSurface(id < 0 ? kNoApplicationSurface : id);
      a.createdWidth = a.width, a.createdHeight = a.height;
      a.resizePending = false;
    }
    if (a.resizePending && id >= 0) {
      a.resizePending = false;
      if (Surface_Resize(id, a.width, a.height)) a.createdWidth = a.width, a.createdHeight = a.height;
    }
  } else {
    a.width = windowWidth, a.height = windowHeight;
    if (id >= 0 && Surface_Exists(id)) Surface_Free(id, true);
    Surface_SetApplicationSurface(kNoApplicationSurface);
    id = kNoApplicationSurface;
  }
  a.previousEnabled = sw.enabled;

  bool on = sw.enabled && id >= 0 && Surface_Exists(id);
  DisplayState& d = g_Display;
  d.backBufferWidth = windowWidth, d.backBufferHeight = windowHeight;
  d.surfaceInUse = on;
  d.surfaceWidth = on ? Surface_GetWidth(id) : -1;
  d.surfaceHeight = on ? Surface_GetHeight(id) : -1;
  return on;
}

int32_t Round(float v) { return int32_t(std::trunc(v + 0.5f)); }

// Runs the view's pass with the active camera (or the port size without one).
void DrawWithCamera(CCamera* camera, float portWidth, float portHeight) {
  float w = portWidth, h = portHeight;
  if (camera) {
    camera->RunBeginScript();
    camera->ApplyMatrices();
    w = camera->GetViewWidth(), h = camera->GetViewHeight();
  }
  GraphicsCullRectangle visible = Graphics_CullRect;
  Room_DrawView(visible, w, h);
  g_CameraManager.SetActive(camera);
  if (camera) camera->RunEndScript();
  g_CameraManager.SetActive(nullptr);
}

// Step 6: each visible view into its own surface or its port of the current target.
void DrawViews(CRoom* room) {
  if (room->m_clearViewportBackground) Draw_Clear(WindowColourWord());
  for (int32_t i = 0; i < CRoom::kViewCount; ++i) {
    g_ViewCurrent = i;
    const CView& v = *room->m_views[i];
    if (!v.visible) continue;
    CSurface* own = v.surfaceId >= 0 && HaveDevice() ? Surface_Get(v.surfaceId) : nullptr;
    float portW = float(v.portW), portH = float(v.portH);
    if (own) {
      VertexBuilder_Flush();
      g_CameraManager.SetActiveCamera(v.cameraId);
      if (!Surface_SetTarget(v.surfaceId)) own = nullptr;
    }
    if (own) {
      Graphics_SetViewport(0, 0, own->width, own->height);
      portW = float(own->width), portH = float(own->height);
    } else {
      const DisplayState& d = g_Display;
      Graphics_SetViewport(Round(float(v.portX) * d.portScaleX), Round(float(v.portY) * d.portScaleY),
                           Round(float(v.portW) * d.portScaleX), Round(float(v.portH) * d.portScaleY));
    }
    CCamera* camera = g_CameraManager.GetCamera(v.cameraId);
    g_CameraManager.SetActive(camera);
    g_DrawingViewCameraId = v.cameraId;
    DrawWithCamera(camera, portW, portH);
    g_DrawingViewCameraId = -1;
    if (own) Surface_ResetTarget();
  }
  VertexBuilder_Flush();
}

// Step 7: the whole room through the default camera.
void DrawWholeRoom(CRoom* room, int32_t targetWidth, int32_t targetHeight) {
  g_ViewCurrent = 0;
  VertexBuilder_Flush();
  Graphics_SetViewport(0, 0, targetWidth, targetHeight);
  float roomW = room ? float(room->m_width) : float(targetWidth);
  float roomH = room ? float(room->m_height) : float(targetHeight);
  Camera_ApplyDefault(0, 0, roomW, roomH, 0);
  DrawWithCamera(g_CameraManager.GetActiveCamera(), float(targetWidth), float(targetHeight));
}

void SetGuiProjection(int32_t windowWidth, int32_t windowHeight) {
  float projection[16];
  Matrix_BuildOrtho(projection, float(windowWidth), -float(windowHeight), 1.0f, 32000.0f);
  Graphics_SetMatrix(kMatrixProjection, projection);
}

// Step 10: the GUI events and GUI-space layers, each pass followed by deferred changes.
void DrawGui() {
  g_GuiSettings.guiPass = true;
  Display_SetGuiUpdateHook(GUI_ApplyMatrix);
  Surface_SetGuiStage(true, GUI_SetupProjection);
  GUI_SetupProjection();
  GraphicsCullRectangle bounds = Graphics_CullRect;
  struct Pass {
    int32_t subtype, mask;
  };
  // Subtype -1 is the GUI-space layers' elements.
  constexpr Pass kPasses[] = {{kDrawBegin, kLayerPassGUI}, {kGuiBegin, kLayerPassRoom}, {-1, kLayerPassGUI},
                              {kGui, kLayerPassRoom},      {kDrawEnd, kLayerPassGUI},   {kGuiEnd, kLayerPassRoom}};
  for (const Pass& p : kPasses) {
    if (p.subtype < 0)
      Layers_Draw(bounds, p.mask);
    else
      Layers_PerformDrawEvent(bounds, EVENT_DRAW, p.subtype, p.mask);
    ProcessDeferredChanges();
  }
  Surface_SetGuiStage(false, nullptr);
  g_GuiSettings.guiPass = false;
}

void DrawCursor(int32_t windowWidth, int32_t windowHeight) {
  CSprite* sprite = Sprite_Get(g_ScoreState.cursorSprite);
  if (!sprite) return;
  float view[16];
  Matrix_Identity(view);
  view[12] = -float(windowWidth) / 2.0f, view[13] = -float(windowHeight) / 2.0f, view[14] = 16000.0f;
  Graphics_SetMatrix(kMatrixView, view);
  bool cullOff = g_SpriteCullOff;
  g_SpriteCullOff = true;
  sprite->Draw(float(s_cursorFrame), float(g_InputState.windowMouseX), float(g_InputState.windowMouseY), 1.0f,
               1.0f, 0.0f, 0xFFFFFF, 1.0f);
  VertexBuilder_Flush();
  g_SpriteCullOff = cullOff;
}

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

void Room_Draw() {
  int32_t winW = 0, winH = 0;
  WindowSize(&winW, &winH);
  bool appOn = KeepApplicationSurface(winW, winH);
  int32_t app = Surface_GetApplicationSurface();

  Graphics_SetViewport(0, 0, winW, winH);
  Camera_ApplyDefault(0, 0, float(winW), float(winH), 0);
  g_Display.portScaleX = g_Display.portScaleY = 1.0f;

  CRoom* room = Run_Room;
  const GraphicsCullRectangle window{0, 0, float(winW), float(winH)};
  bool clearDisplay = room && room->m_clearDisplayBuffer;
  bool cleared = Layers_PerformPreDraw(window, EVENT_DRAW, kPreDraw, clearDisplay, WindowColourWord());
  ProcessDeferredChanges();
  // With the application surface the clear waits until the window is the target again.
  bool clearLater = false;
  if (clearDisplay && !cleared) {
    if (appOn)
      clearLater = true;
    else
      Draw_Clear(WindowColourWord());
  }

  // Without a device (the null back end) surfaces are records only: nothing is set.
  bool intoSurface = appOn && HaveDevice() && Surface_SetTargetExt(0, app, -1);
  Views_Update();
  if (room && room->m_enableViews) {
    DrawViews(room);
  } else {
    int32_t w = appOn ? Surface_GetWidth(app) : winW, h = appOn ? Surface_GetHeight(app) : winH;
    DrawWholeRoom(room, w, h);
  }

  if (intoSurface) Surface_ResetTarget();
  Graphics_SetViewport(0, 0, winW, winH);
  Graphics_SetView(0, 0, float(winW), float(winH), 0);
  Camera_ApplyDefault(0, 0, float(winW), float(winH), 0);
  g_CameraManager.SetActive(nullptr);
  float scaleX = g_Display.portScaleX, scaleY = g_Display.portScaleY;
  g_Display.portScaleX = g_Display.portScaleY = 1.0f;
  if (clearLater) Draw_Clear(WindowColourWord());
  Layers_PerformDrawEvent(window, EVENT_DRAW, kPostDraw, kLayerPassRoom);
  ProcessDeferredChanges();
  g_Display.portScaleX = scaleX, g_Display.portScaleY = scaleY;
  Graphics_SetDepth(0);

  if (appOn && g_SurfaceSwitches.autoDraw)
    AppSurface_DrawToWindow(app, 0, 0, float(winW), float(winH), g_Display.keepAspect, true);

  DrawGui();

  g_ViewCurrent = 0;
  // An unbalanced stack is a run-time error: the cursor is not drawn.
  if (Surface_StackDepth() == 0) DrawCursor(winW, winH);
  ++s_cursorFrame;
  Surface_CheckBalanced();
}

void AppSurface_DrawToWindow(int32_t surface, float x, float y, float w, float h, bool keepAspect, bool reset) {
  VertexBuilder_Flush();
  CSurface* s = Surface_Get(surface);
  if (!s || !Texture_GetGPUTexture(s->texture) || s->width <= 0 || s->height <= 0) return;
  CShader* shader = Shader_Current();
  if (reset) {
    constexpr int32_t kStates[] = {RS_CULLMODE, RS_ZENABLE,      RS_LIGHTING,        RS_FOGENABLE,
                                   RS_ALPHABLENDENABLE, RS_ALPHATESTENABLE, RS_STENCILENABLE};
    for (int32_t state : kStates) GR_D3D_SetRenderState(state, 0);
    Shader_SetPending(nullptr);
  }
  if (keepAspect) {
    float aspect = float(s->width) / float(s->height);
    float fullWidthHeight = w / aspect;
    if (h > fullWidthHeight) {
      y += (h - fullWidthHeight) / 2.0f;
      h = fullWidthHeight;
    } else if (h < fullWidthHeight) {
      float fullHeightWidth = h * aspect;
      x += (w - fullHeightWidth) / 2.0f;
      w = fullHeightWidth;
    }
  }
  Surface_DrawStretched(surface, x, y, w, h, 0xFFFFFF, 1.0f);
  VertexBuilder_Flush();
  if (reset) {
    RenderStateManager::FlushAll();
    Shader_SetPending(shader);
  }
}

void Room_SizeDisplay() {
  CRoom* room = Run_Room;
  if (!room) return;
  int32_t w = room->m_width, h = room->m_height;
  if (room->m_enableViews) {
    w = h = 0;
    for (int32_t i = 0; i < CRoom::kViewCount; ++i) {
      const CView& v = *room->m_views[i];
      if (!v.visible) continue;
      w = std::max(w, v.portX + v.portW);
      h = std::max(h, v.portY + v.portH);
    }
    w = std::max(w, 8), h = std::max(h, 8);
  }
  int32_t clientW = g_Display.clientWidth, clientH = g_Display.clientHeight;
  if (clientW <= 0 || clientH <= 0) WindowSize(&clientW, &clientH);
  w = std::min(w, clientW), h = std::min(h, clientH);
  if (w == s_app.createdWidth && h == s_app.createdHeight) return;
  Graphics_SetDisplaySize(w, h);
  s_app.width = w, s_app.height = h;
  s_app.resizePending = Surface_Exists(Surface_GetApplicationSurface());
}

GuiSpace GUI_BuildMatrix(int32_t windowWidth, int32_t windowHeight) {
  const GuiSettings& g = g_GuiSettings;
  GuiSpace gui{};
  int32_t appW = g_Display.surfaceInUse ? g_Display.surfaceWidth : windowWidth;
  int32_t appH = g_Display.surfaceInUse ? g_Display.surfaceHeight : windowHeight;
  float guiW = float(g.width < 0 ? appW : g.width), guiH = float(g.height < 0 ? appH : g.height);
  int32_t x1, y1, x2, y2;
  Window_GetLetterboxRect(&x1, &y1, &x2, &y2);
  float halfW = std::floor(float(windowWidth) / 2.0f), halfH = std::floor(float(windowHeight) / 2.0f);
  if (g.maximise) {
    gui.offsetX = (g.offsetX == kGuiOffsetUnset ? 0.0f : g.offsetX) - halfW;
    gui.offsetY = (g.offsetY == kGuiOffsetUnset ? 0.0f : g.offsetY) - halfH;
    gui.scaleX = g.scaleX, gui.scaleY = g.scaleY;
  } else {
    gui.scaleX = float(x2 - x1) / guiW, gui.scaleY = float(y2 - y1) / guiH;
    gui.offsetX = -float(x2 - x1) / 2.0f, gui.offsetY = -float(y2 - y1) / 2.0f;
  }
  // A GUI of no size (or a scale of 0) keeps scale 1 rather than dividing by it.
  if (!std::isfinite(gui.scaleX) || gui.scaleX == 0.0f) gui.scaleX = 1.0f;
  if (!std::isfinite(gui.scaleY) || gui.scaleY == 0.0f) gui.scaleY = 1.0f;
  Matrix_Identity(gui.matrix);
  gui.matrix[0] = gui.scaleX, gui.matrix[5] = gui.scaleY;
  gui.matrix[12] = gui.offsetX, gui.matrix[13] = gui.offsetY, gui.matrix[14] = 16000.0f;
  Matrix_Identity(gui.inverse);
  gui.inverse[0] = 1.0f / gui.scaleX, gui.inverse[5] = 1.0f / gui.scaleY;
  gui.inverse[12] = -(float(windowWidth) / 2.0f + gui.offsetX) / gui.scaleX;
  gui.inverse[13] = -(float(windowHeight) / 2.0f + gui.offsetY) / gui.scaleY;
  gui.inverse[14] = -1.0f;
  return gui;
}

GraphicsCullRectangle GUI_Bounds(const GuiSpace& gui, int32_t windowWidth, int32_t windowHeight) {
  float halfW = float(windowWidth) / 2.0f, halfH = float(windowHeight) / 2.0f;
  return {std::trunc(std::floor((-halfW - gui.offsetX) / gui.scaleX)),
          std::trunc(std::floor((-halfH - gui.offsetY) / gui.scaleY)),
          std::trunc(std::ceil((halfW - gui.offsetX) / gui.scaleX)),
          std::trunc(std::ceil((halfH - gui.offsetY) / gui.scaleY))};
}

void GUI_ApplyMatrix() {
  int32_t winW = 0, winH = 0;
  WindowSize(&winW, &winH);
  GuiSpace gui = GUI_BuildMatrix(winW, winH);
  Graphics_SetMatrix(kMatrixView, gui.matrix);
  std::copy(std::begin(gui.inverse), std::end(gui.inverse), g_GuiSettings.windowToGui);
  Graphics_CullRect = GUI_Bounds(gui, winW, winH);
}

void GUI_SetupProjection() {
  int32_t winW = 0, winH = 0;
  WindowSize(&winW, &winH);
  Graphics_SetViewport(0, 0, winW, winH);
  SetGuiProjection(winW, winH);
  GUI_ApplyMatrix();
}

int64_t RoomDraw_CursorFrame() { return s_cursorFrame; }

void RoomDraw_ResetState() {
  s_app = AppSurfaceState{};
  s_cursorFrame = 0;
}
