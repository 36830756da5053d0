// Cameras: a room rectangle and angle turned into view and projection matrices, kept in
// one table whose index is the camera's id (ids are reused after destruction). Views of
// the current room name cameras; surfaces and UI layers apply rectangles of their own
// through a 16-entry cache of built cameras. Matrices are row-major, row vectors.
// Main thread only.
#pragma once

#include <cstdint>

#include "Code/RValue.h"

class KXObjectBase;
class CInstance;
class IBuffer;
struct CView;

class CCamera {
public:
  CCamera();
  ~CCamera();
  CCamera(const CCamera&) = delete;
  CCamera& operator=(const CCamera&) = delete;

  int32_t GetID() const { return m_id; }
  float GetViewX() const { return m_viewX; }
  float GetViewY() const { return m_viewY; }
  float GetViewWidth() const { return m_viewWidth; }
  float GetViewHeight() const { return m_viewHeight; }
  float GetAngle() const { return m_angle; }
  bool GetIs2D() const { return m_is2D; }
  bool NeedsUpdate() const { return m_needsRebuild; }
  const float* GetProjMatrix() const { return m_proj; }
  const float* GetViewMatrix() const { return m_view; }
  const float* GetViewProjMatrix() const { return m_viewProj; }
  const float* GetInvViewProjMatrix() const { return m_invViewProj; }

  // Store only: a built-in that changes the rectangle also raises the rebuild flag.
  void SetViewX(float v) { m_viewX = v; }
  void SetViewY(float v) { m_viewY = v; }
  void SetViewWidth(float v) { m_viewWidth = v; }
  void SetViewHeight(float v) { m_viewHeight = v; }
  void SetViewAngle(float v) { m_angle = v; }
  void MarkForRebuild() { m_needsRebuild = true; }

  void SetViewMatrix(const float m[16]);
  void SetProjMatrix(const float m[16]);
  void BuildOrthographic(float cx, float cy);
  void BuildPerspective(float cx, float cy);
  void Rebuild();
  void ApplyMatrices();
  // Once a frame per visible view: the update script, else following the target.
  void Update();
  void CopyTransforms(const CCamera& from);

  // Scripts: 0 begin, 1 end, 2 update. A script is a number (script index, -1 none) or
  // a method, which the camera's proxy holds for the collector.
  bool RunBeginScript() { return RunScript(0); }
  bool RunEndScript() { return RunScript(1); }
  void SetBeginScript(const RValue& value) { SetScript(0, value, "camera_set_begin_script"); }
  void SetEndScript(const RValue& value) { SetScript(1, value, "camera_set_end_script"); }
  void SetUpdateScript(const RValue& value) { SetScript(2, value, "camera_set_update_script"); }
  void GetScript(int32_t which, RValue* out) const;
  void ReleaseScripts();

  float m_speedX = 0, m_speedY = 0, m_borderX = 0, m_borderY = 0;
  int32_t m_target = -1;
  bool m_roomCopy = false, m_persistentRoom = false;

private:
  friend class CCameraManager;
  friend void Camera_ApplyView(float, float, float, float, float, CCamera*);
  void UpdateIs2D();
  void Recompute();
  bool RunScript(int32_t which);
  void SetScript(int32_t which, const RValue& value, const char* name);

  float m_proj[16], m_view[16], m_viewProj[16], m_invProj[16], m_invView[16], m_invViewProj[16];
  float m_viewX = 0, m_viewY = 0, m_viewWidth = 0, m_viewHeight = 0, m_angle = 0;
  int32_t m_id = -1;
  int32_t m_scriptNumber[3] = {-1, -1, -1};
  KXObjectBase* m_proxy = nullptr; // a struct holding the method scripts, in the object container
  bool m_is2D = true, m_needsRebuild = false;
};

class CCameraManager {
public:
  static constexpr int32_t kViewSlots = 9;

  CCamera* CreateCamera();
  void AddCamera(CCamera* camera, int32_t index);
  CCamera* GetCamera(int32_t id);
  int32_t FindIndex(int32_t id);
  void DestroyCamera(int32_t id);
  void SetActiveCamera(int32_t id) { m_active = GetCamera(id); }
  CCamera* GetActiveCamera() const { return m_active; }
  void SetActive(CCamera* camera) { m_active = camera; }
  CCamera* GetFallbackCamera();
  CCamera* CloneCamera(int32_t id);
  CCamera* CreateFromRoomView(const CView& view);
  void UpdateViewCameras();
  void RoomStart();
  void RoomEnd();
  void Clear();
  void Serialise(IBuffer* buffer) const;
  void Deserialise(IBuffer* buffer);
  // Reads a saved block without keeping it: whether it is whole (no count past the
  // bytes left, no record cut short).
  static bool CheckSerialised(IBuffer* buffer);
  // Marks the search start: room copies below it belong to the game data.
  void MarkSearchStart() { m_searchStart = m_lastFound < 0 ? 0 : m_lastFound; }
  int32_t Capacity() const { return m_capacity; }
  CInstance* ScriptInstance() const { return m_scriptInstance; }

private:
  // Reads a saved block; each sound record replaces the camera of its id in into
  // (none: read only). Whether the block was whole.
  static bool ReadBlock(IBuffer* buffer, CCameraManager* into);
  void Grow(int32_t capacity);
  int32_t FreeIndex();

  CCamera* m_active = nullptr;
  CInstance* m_scriptInstance = nullptr;
  CCamera** m_table = nullptr;
  int32_t m_capacity = 0;
  int32_t m_searchStart = 0;
  int32_t m_lastFound = -1;
  CCamera* m_viewCameras[kViewSlots] = {};
  CCamera* m_fallback = nullptr;
};

extern CCameraManager g_CameraManager;
extern int32_t g_DefaultCameraId;
// view_current: the view whose camera updates or that is being drawn; 0 outside.
extern int32_t g_ViewCurrent;
// The camera of the view being drawn (-1 outside the view loop): a surface reset that
// restores another camera leaves the view's own alone.
extern int32_t g_DrawingViewCameraId;

void Camera_CreateDefault();
void Camera_ApplyView(float x, float y, float w, float h, float angle, CCamera* camera);
CCamera* Camera_ApplyDefault(float x, float y, float w, float h, float angle);
// The view cache entry holding the rectangle, -1 when none does.
int32_t Camera_ViewCacheIndex(float x, float y, float w, float h, float angle);
// "%s :: invalid script reference" for anything that can't name a script.
bool Value_CheckScriptRef(const RValue& value, const char* name);
// out and rect: left, top, right, bottom.
void Rect_RotateBounds(float out[4], const float rect[4], float px, float py, float angle);

// Installs the surface stack's camera hooks and the source of the frame number the
// view cache stamps entries with (null: 0).
void Camera_InstallHooks(int64_t (*frameNumber)());
void Camera_ResetState();
