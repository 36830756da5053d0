// Cameras and the camera manager. Matrices are rebuilt lazily (built-ins only raise the
// rebuild flag); every rebuild keeps a perspective camera perspective. Method scripts
// live in a struct kept in the object container, so the collector sees them; the
// camera holds numbers only. Saved states are read back bounded by their buffer.
#include "Room/Camera.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Buffer/Buffer.h"
#include "Code/Conversions.h"
#include "Code/Exception.h"
#include "Code/Method.h"
#include "Code/Script.h"
#include "Debug/Error.h"
#include "Graphics/GraphicsFrontEnd.h"
#include "Graphics/Surface.h"
#include "Graphics/Transforms.h"
#include "Object/Instance.h"
#include "Object/ObjectBase.h"
#include "Object/Struct.h"
#include "Room/Room.h"
#include "Variable/InstanceSource.h"

CCameraManager g_CameraManager;
int32_t g_DefaultCameraId = -1;
int32_t g_ViewCurrent = 0;
int32_t g_DrawingViewCameraId = -1;

namespace {

constexpr int32_t kCacheSize = 16;
constexpr const char* kScriptKeys[3] = {"begin", "end", "update"};

int64_t (*s_frameNumber)() = nullptr;
int64_t FrameNumber() { return s_frameNumber ? s_frameNumber() : 0; }

// The view cache: each entry's target field holds the frame of its last use.
CCamera* s_cache[kCacheSize] = {};

void FlipY(float out[16], const float projection[16]) {
  memcpy(out, projection, 16 * sizeof(float));
  for (int32_t r = 0; r < 4; ++r) out[r * 4 + 1] = -out[r * 4 + 1];
}

void UpVector(float angle, float up[3]) {
  float a = -angle * kDegToRad;
  up[0] = std::sin(a), up[1] = std::cos(a), up[2] = 0.0f;
}

void LookAt(float view[16], float cx, float cy, float eyeZ, float angle) {
  float eye[3] = {cx, cy, eyeZ}, at[3] = {cx, cy, 0.0f}, up[3];
  UpVector(angle, up);
  Matrix_BuildLookAt(view, eye, at, up);
}

} // namespace

// --- Cameras

CCamera::CCamera() {
  for (float* m : {m_proj, m_view, m_viewProj, m_invProj, m_invView, m_invViewProj}) Matrix_Identity(m);
}

CCamera::~CCamera() { ReleaseScripts(); }

void CCamera::Recompute() {
  Matrix_Multiply(m_viewProj, m_view, m_proj);
  memcpy(m_invViewProj, m_viewProj, sizeof m_viewProj);
  Matrix_Invert(m_invViewProj);
  UpdateIs2D();
}

void CCamera::SetViewMatrix(const float m[16]) {
  memcpy(m_view, m, sizeof m_view);
  memcpy(m_invView, m, sizeof m_invView);
  Matrix_Invert(m_invView);
  Recompute();
}

void CCamera::SetProjMatrix(const float m[16]) {
  memcpy(m_proj, m, sizeof m_proj);
  memcpy(m_invProj, m, sizeof m_invProj);
  Matrix_Invert(m_invProj);
  Recompute();
}

void CCamera::UpdateIs2D() {
  const float* p = m_proj;
  m_is2D = p[1] == 0 && p[2] == 0 && p[4] == 0 && p[6] == 0 && p[8] == 0 && p[9] == 0 && p[11] == 0 &&
           m_view[2] == 0 && m_view[6] == 0;
}

void CCamera::BuildOrthographic(float cx, float cy) {
  float view[16], proj[16];
  LookAt(view, cx, cy, -16000.0f, m_angle);
  Matrix_BuildOrtho(proj, m_viewWidth, m_viewHeight, 0.0f, 32000.0f);
  SetViewMatrix(view);
  SetProjMatrix(proj);
  m_needsRebuild = false;
}

void CCamera::BuildPerspective(float cx, float cy) {
  float view[16], proj[16];
  LookAt(view, cx, cy, -m_viewWidth, m_angle);
  Matrix_BuildPerspective(proj, 1.0f, m_viewWidth != 0 ? -m_viewHeight / m_viewWidth : 0.0f, 1.0f, 32000.0f);
  SetViewMatrix(view);
  SetProjMatrix(proj);
  m_needsRebuild = false;
}

void CCamera::Rebuild() {
  float cx = m_viewX + m_viewWidth * 0.5f, cy = m_viewY + m_viewHeight * 0.5f;
  // A NaN element is not a plain 2-D projection either.
  if (!(m_proj[11] == 0.0f))
    BuildPerspective(cx, cy);
  else
    BuildOrthographic(cx, cy);
}

void CCamera::ApplyMatrices() {
  if (m_needsRebuild) Rebuild();
  Graphics_ViewFromMatrices(m_view, m_proj, m_invView, m_invViewProj);
  float projection[16];
  FlipY(projection, m_proj);
  Graphics_SetMatrices(nullptr, m_view, projection);
}

void CCamera::CopyTransforms(const CCamera& from) {
  for (auto [to, src] : {std::pair{m_proj, from.m_proj}, {m_view, from.m_view}, {m_viewProj, from.m_viewProj},
                         {m_invProj, from.m_invProj}, {m_invView, from.m_invView},
                         {m_invViewProj, from.m_invViewProj}})
    memcpy(to, src, 16 * sizeof(float));
  m_viewX = from.m_viewX, m_viewY = from.m_viewY;
  m_viewWidth = from.m_viewWidth, m_viewHeight = from.m_viewHeight;
  m_angle = from.m_angle;
}

namespace {

// The instance a camera follows: an id, or the first active instance of an object.
CInstance* FollowedInstance(int32_t target) {
  CInstanceSource* source = InstanceSource_Get();
  if (target >= 100000) return source->Find(target);
  CInstance* found = nullptr;
  auto take = [&](CInstance* instance) {
    if (source->Flags(instance) & CInstanceSource::kNotActive) return true;
    found = instance;
    return false;
  };
  source->ForEachObjectInstance(target, take);
  return found;
}

// One axis of following: where the view starts so that the target keeps the border.
float Follow(float at, float size, float border, float position, float roomSize, bool room) {
  float to = at;
  if (2.0f * border >= size)
    to = position - size / 2.0f;
  else if (at > position - border)
    to = position - border;
  else if (position + border > at + size)
    to = position + border - size;
  to = std::max(0.0f, to);
  if (room && to + size > roomSize) to = roomSize - size;
  return to;
}

float Limit(float from, float to, float speed) {
  if (speed >= 0.0f && std::fabs(from - to) > speed) return from < to ? from + speed : from - speed;
  return to;
}

} // namespace

void CCamera::Update() {
  RValue update;
  GetScript(2, &update);
  bool scripted = !(update.IsNumberKind() && Value_GetInt32(&update) == -1);
  if (scripted) {
    RunScript(2);
  } else if (m_target >= 0) {
    if (CInstance* instance = FollowedInstance(m_target)) {
      CRoom* room = Run_Room;
      float ix = std::floor(instance->m_x), iy = std::floor(instance->m_y);
      float x = Follow(m_viewX, m_viewWidth, m_borderX, ix, room ? float(room->m_width) : 0.0f, room);
      float y = Follow(m_viewY, m_viewHeight, m_borderY, iy, room ? float(room->m_height) : 0.0f, room);
      m_viewX = Limit(m_viewX, x, m_speedX);
      m_viewY = Limit(m_viewY, y, m_speedY);
      Rebuild();
    }
  }
  if (m_needsRebuild) Rebuild();
}

void CCamera::GetScript(int32_t which, RValue* out) const {
  *out = RValue(m_scriptNumber[which]);
  if (m_proxy) {
    RValue held;
    if (Struct_Get(m_proxy, kScriptKeys[which], &held) && held.IsObject()) *out = held;
  }
}

bool CCamera::RunScript(int32_t which) {
  RValue script;
  GetScript(which, &script);
  CInstance* self = g_CameraManager.ScriptInstance();
  int32_t saved = g_ErrorContext.objectIndex;
  struct Restore {
    int32_t saved;
    ~Restore() { g_ErrorContext.objectIndex = saved; }
  } restore{saved};
  g_ErrorContext.objectIndex = m_id;
  RValue result;
  if (script.IsObject()) {
    Method_Call(self, self, &result, 0, &script, nullptr);
    return true;
  }
  int32_t index = Value_GetInt32(&script);
  if (index == -1 || !self) return false;
  return Script_Perform(index > 99999 ? index : index + 100000, self, self, 0, &result, nullptr);
}

void CCamera::SetScript(int32_t which, const RValue& value, const char* name) {
  if (!Value_CheckScriptRef(value, name)) return;
  if (value.IsObject() && !m_proxy) {
    m_proxy = Struct_Create();
    ObjectContainer_Add(m_proxy);
  }
  if (m_proxy) {
    RValue none;
    none.kind = VALUE_UNDEFINED;
    Struct_Set(m_proxy, kScriptKeys[which], value.IsObject() ? &value : &none);
  }
  m_scriptNumber[which] = value.IsObject() ? -1 : Value_GetInt32(&value);
}

void CCamera::ReleaseScripts() {
  if (m_proxy) ObjectContainer_Remove(m_proxy);
  m_proxy = nullptr;
  std::fill(std::begin(m_scriptNumber), std::end(m_scriptNumber), -1);
}

bool Value_CheckScriptRef(const RValue& value, const char* name) {
  if (value.IsNumberKind()) return true;
  if (value.IsObject() && value.obj && value.obj->IsCallable()) return true;
  if (value.Kind() == VALUE_REF && Value_RefType(&value) == REFTYPE_SCRIPT) return true;
  Error_Report("%s :: invalid script reference", name);
  return false;
}

// --- The manager

void CCameraManager::Grow(int32_t capacity) {
  CCamera** table = new CCamera*[size_t(capacity)]();
  if (m_table) std::copy(m_table, m_table + m_capacity, table);
  delete[] m_table;
  m_table = table;
  m_capacity = capacity;
}

int32_t CCameraManager::FreeIndex() {
  if (m_capacity == 0) Grow(1);
  for (int32_t i = std::max(0, m_searchStart); i < m_capacity; ++i)
    if (!m_table[i]) return i;
  int32_t first = m_capacity;
  Grow(m_capacity * 2);
  return first;
}

CCamera* CCameraManager::CreateCamera() {
  CCamera* camera = new CCamera();
  int32_t index = FreeIndex();
  m_table[index] = camera;
  camera->m_id = m_lastFound = index;
  return camera;
}

void CCameraManager::AddCamera(CCamera* camera, int32_t index) {
  if (index == -1) {
    index = FreeIndex();
  } else if (index < 0) {
    return;
  } else {
    if (index >= m_capacity) Grow(index >= m_capacity * 2 ? index + 16 : std::max(1, m_capacity * 2));
    if (m_table[index]) DestroyCamera(index);
  }
  m_table[index] = camera;
  camera->m_id = m_lastFound = index;
}

int32_t CCameraManager::FindIndex(int32_t id) {
  if (id == -1) return -1;
  if (m_lastFound >= 0 && m_lastFound < m_capacity && m_table[m_lastFound] && m_table[m_lastFound]->m_id == id)
    return m_lastFound;
  for (int32_t i = 0; i < m_capacity; ++i)
    if (m_table[i] && m_table[i]->m_id == id) return m_lastFound = i;
  return -1;
}

CCamera* CCameraManager::GetCamera(int32_t id) {
  if (m_lastFound >= 0 && m_lastFound < m_capacity && m_table[m_lastFound] && m_table[m_lastFound]->m_id == id)
    return m_table[m_lastFound];
  for (CCamera* camera : m_viewCameras)
    if (camera && camera->m_id == id) return camera;
  int32_t index = FindIndex(id);
  return index >= 0 ? m_table[index] : nullptr;
}

void CCameraManager::DestroyCamera(int32_t id) {
  int32_t index = FindIndex(id);
  if (index < 0) return;
  CCamera* camera = m_table[index];
  if (m_active == camera) m_active = nullptr;
  if (m_fallback == camera) m_fallback = nullptr;
  for (CCamera*& cached : m_viewCameras)
    if (cached == camera) cached = nullptr;
  Surface_ForgetCamera(id);
  delete camera;
  m_table[index] = nullptr;
  if (m_lastFound == index) m_lastFound = -1;
  UpdateViewCameras();
}

CCamera* CCameraManager::GetFallbackCamera() {
  if (!m_fallback) m_fallback = CreateCamera();
  return m_fallback;
}

CCamera* CCameraManager::CloneCamera(int32_t id) {
  CCamera* source = GetCamera(id);
  if (!source) return nullptr;
  CCamera* camera = CreateCamera();
  camera->CopyTransforms(*source);
  camera->m_speedX = source->m_speedX, camera->m_speedY = source->m_speedY;
  camera->m_borderX = source->m_borderX, camera->m_borderY = source->m_borderY;
  camera->m_target = source->m_target;
  for (int32_t k = 0; k < 3; ++k) {
    RValue script;
    source->GetScript(k, &script);
    camera->SetScript(k, script, kScriptKeys[k]);
  }
  camera->SetViewMatrix(source->m_view);
  camera->SetProjMatrix(source->m_proj);
  camera->m_roomCopy = true;
  camera->m_persistentRoom = source->m_persistentRoom;
  return camera;
}

CCamera* CCameraManager::CreateFromRoomView(const CView& view) {
  CCamera* camera = CreateCamera();
  camera->m_viewX = view.viewX, camera->m_viewY = view.viewY;
  camera->m_viewWidth = view.viewW, camera->m_viewHeight = view.viewH;
  camera->m_speedX = float(view.hspeed), camera->m_speedY = float(view.vspeed);
  camera->m_borderX = float(view.hborder), camera->m_borderY = float(view.vborder);
  camera->m_target = view.objectFollowed;
  camera->m_angle = 0.0f;
  camera->BuildOrthographic(view.viewX + view.viewW * 0.5f, view.viewY + view.viewH * 0.5f);
  return camera;
}

void CCameraManager::UpdateViewCameras() {
  CRoom* room = Run_Room;
  if (!room) return;
  int32_t index = FindIndex(g_DefaultCameraId);
  m_viewCameras[0] = index >= 0 ? m_table[index] : nullptr;
  for (int32_t i = 0; i < CRoom::kViewCount; ++i) {
    index = FindIndex(room->m_views[i]->cameraId);
    m_viewCameras[i + 1] = index >= 0 ? m_table[index] : nullptr;
  }
}

void CCameraManager::RoomStart() {
  if (!m_scriptInstance) {
    m_scriptInstance = new CInstance(0.0f, 0.0f, 0, -1, false);
    ObjectContainer_Add(m_scriptInstance);
  }
  UpdateViewCameras();
}

void CCameraManager::RoomEnd() {
  // The collector frees the script instance once nothing holds it.
  if (m_scriptInstance) ObjectContainer_Remove(m_scriptInstance);
  m_scriptInstance = nullptr;
  for (int32_t i = std::max(0, m_searchStart); i < m_capacity; ++i)
    if (m_table[i] && m_table[i]->m_roomCopy && !m_table[i]->m_persistentRoom) DestroyCamera(m_table[i]->m_id);
  std::fill(std::begin(m_viewCameras), std::end(m_viewCameras), nullptr);
}

void CCameraManager::Clear() {
  for (int32_t i = 0; i < m_capacity; ++i) delete m_table[i];
  delete[] m_table;
  m_table = nullptr;
  m_capacity = 0;
  m_searchStart = 0;
  m_active = nullptr;
  if (m_scriptInstance) ObjectContainer_Remove(m_scriptInstance);
  m_scriptInstance = nullptr;
  m_lastFound = -1;
  m_fallback = nullptr;
  std::fill(std::begin(m_viewCameras), std::end(m_viewCameras), nullptr);
}

namespace {

constexpr int32_t kS32 = 6, kF32 = 8;

void WriteS32(IBuffer* buffer, int32_t v) {
  RValue value{double(v)};
  buffer->Write(kS32, &value);
}
void WriteF32(IBuffer* buffer, float v) {
  RValue value{double(v)};
  buffer->Write(kF32, &value);
}
// A read past the end leaves ok false; what was read stays in range of its type.
struct Reader {
  IBuffer* buffer;
  bool ok = true;
  double Next(int32_t type) {
    RValue value;
    if (!ok || buffer->Read(type, &value) != 0) {
      ok = false;
      return 0.0;
    }
    return Value_GetReal(&value);
  }
  int32_t S32() { return int32_t(Next(kS32)); }
  float F32() { return float(Next(kF32)); }
};

} // namespace

void CCameraManager::Serialise(IBuffer* buffer) const {
  WriteS32(buffer, m_capacity);
  for (int32_t i = 0; i < m_capacity; ++i) {
    const CCamera* c = m_table[i];
    WriteS32(buffer, c ? 1 : 0);
    if (!c) continue;
    WriteS32(buffer, c->m_id);
    for (const float* m : {c->m_proj, c->m_view, c->m_viewProj, c->m_invProj, c->m_invView, c->m_invViewProj})
      for (int32_t k = 0; k < 16; ++k) WriteF32(buffer, m[k]);
    for (float v : {c->m_viewX, c->m_viewY, c->m_viewWidth, c->m_viewHeight, c->m_speedX, c->m_speedY,
                    c->m_borderX, c->m_borderY, c->m_angle})
      WriteF32(buffer, v);
    WriteS32(buffer, c->m_target);
    for (int32_t k = 0; k < 3; ++k) WriteS32(buffer, c->m_scriptNumber[k]); // a method can't be saved: -1
    WriteS32(buffer, c->m_is2D ? 1 : 0);
    WriteS32(buffer, c->m_needsRebuild ? 1 : 0);
  }
}

void CCameraManager::Deserialise(IBuffer* buffer) {
  for (int32_t i = 0; i < m_capacity; ++i)
    if (m_table[i]) DestroyCamera(m_table[i]->m_id);
  ReadBlock(buffer, this);
}

bool CCameraManager::CheckSerialised(IBuffer* buffer) { return ReadBlock(buffer, nullptr); }

bool CCameraManager::ReadBlock(IBuffer* buffer, CCameraManager* into) {
  Reader in{buffer};
  // Every saved index takes at least its 4-byte flag, so a true count fits in what is
  // left; with ids below the count, no id can size the table past the save's own size.
  int32_t saved = in.S32();
  int32_t count = int32_t(std::clamp<int64_t>(saved, 0, int64_t(buffer->Remaining() / 4)));
  for (int32_t i = 0; i < count && in.ok; ++i) {
    if (!in.S32()) continue;
    CCamera* c = new CCamera();
    int32_t id = in.S32();
    for (float* m : {c->m_proj, c->m_view, c->m_viewProj, c->m_invProj, c->m_invView, c->m_invViewProj})
      for (int32_t k = 0; k < 16; ++k) m[k] = in.F32();
    for (float* v : {&c->m_viewX, &c->m_viewY, &c->m_viewWidth, &c->m_viewHeight, &c->m_speedX, &c->m_speedY,
                     &c->m_borderX, &c->m_borderY, &c->m_angle})
      *v = in.F32();
    c->m_target = in.S32();
    for (int32_t k = 0; k < 3; ++k) c->m_scriptNumber[k] = in.S32();
    c->m_is2D = in.S32() != 0;
    c->m_needsRebuild = in.S32() != 0;
    // A record cut by the buffer's end (the loop then stops), or an id no table of the
    // save could hold, is not placed: an id of 2^31 must never size the table.
    if (!into || !in.ok || id < 0 || id >= count) {
      delete c;
      continue;
    }
    into->AddCamera(c, id);
  }
  return in.ok && count == saved;
}

// --- Applying rectangles

void Camera_ApplyView(float x, float y, float w, float h, float angle, CCamera* camera) {
  if (!camera) return;
  if (!camera->m_is2D) {
    float view[16], proj[16];
    LookAt(view, x + w / 2.0f, y + h / 2.0f, -w, angle);
    Matrix_BuildPerspective(proj, w / w, -(h / w), 1.0f, 32000.0f);
    camera->SetViewMatrix(view);
    camera->SetProjMatrix(proj);
    camera->ApplyMatrices();
    Graphics_ViewRect = {x, y, w, h, angle};
    Graphics_SetCullRect(x, y, w, h, angle);
    return;
  }
  int64_t frame = FrameNumber();
  int32_t hit = Camera_ViewCacheIndex(x, y, w, h, angle);
  if (hit >= 0) {
    s_cache[hit]->m_target = int32_t(frame);
    camera->CopyTransforms(*s_cache[hit]);
    camera->ApplyMatrices();
    return;
  }
  camera->m_viewX = x, camera->m_viewY = y, camera->m_viewWidth = w, camera->m_viewHeight = h;
  camera->m_angle = angle;
  camera->BuildOrthographic(x + w / 2.0f, y + h / 2.0f);
  camera->ApplyMatrices();
  int32_t fill = -1;
  for (int32_t i = 0; i < kCacheSize && fill < 0; ++i)
    if (!s_cache[i] || s_cache[i]->m_target == -1) fill = i;
  if (fill < 0) {
    fill = 0;
    for (int32_t i = 1; i < kCacheSize; ++i)
      if (s_cache[i]->m_target < s_cache[fill]->m_target) fill = i;
  }
  if (!s_cache[fill]) s_cache[fill] = new CCamera();
  s_cache[fill]->m_target = int32_t(frame);
  s_cache[fill]->CopyTransforms(*camera);
}

int32_t Camera_ViewCacheIndex(float x, float y, float w, float h, float angle) {
  auto near = [](float a, float b) { return std::fabs(double(a) - double(b)) <= 1e-5; };
  for (int32_t i = 0; i < kCacheSize; ++i) {
    const CCamera* e = s_cache[i];
    if (e && e->m_target != -1 && near(e->GetViewHeight(), h) && near(e->GetViewWidth(), w) &&
        near(e->GetViewX(), x) &&
        near(e->GetViewY(), y) && near(e->GetAngle(), angle))
      return i;
  }
  return -1;
}

CCamera* Camera_ApplyDefault(float x, float y, float w, float h, float angle) {
  CCamera* previous = g_CameraManager.GetActiveCamera();
  CCamera* camera = g_CameraManager.GetCamera(g_DefaultCameraId);
  if (!camera) camera = g_CameraManager.GetFallbackCamera();
  Camera_ApplyView(x, y, w, h, angle, camera);
  g_CameraManager.SetActive(camera);
  return previous;
}

void Camera_CreateDefault() { g_DefaultCameraId = g_CameraManager.CreateCamera()->GetID(); }

void Rect_RotateBounds(float out[4], const float rect[4], float px, float py, float angle) {
  if (std::fabs(angle) <= 1e-5f) {
    memcpy(out, rect, 4 * sizeof(float));
    return;
  }
  double a = double(angle) * double(3.1415927410125732) / 180.0;
  double c = std::cos(a), s = std::sin(a);
  const float corners[4][2] = {{0, 0}, {rect[2], 0}, {0, rect[3]}, {rect[2], rect[3]}};
  for (int32_t i = 0; i < 4; ++i) {
    double dx = corners[i][0] - px, dy = corners[i][1] - py;
    float x = float(px + dx * c - dy * s), y = float(py + dx * s + dy * c);
    out[0] = i == 0 ? x : std::min(out[0], x);
    out[1] = i == 0 ? y : std::min(out[1], y);
    out[2] = i == 0 ? x : std::max(out[2], x);
    out[3] = i == 0 ? y : std::max(out[3], y);
  }
}

// --- The surface stack's view of cameras

namespace {

void CaptureCamera(SurfaceCameraState* state) {
  *state = {};
  if (CCamera* c = g_CameraManager.GetActiveCamera()) {
    state->viewX = c->GetViewX(), state->viewY = c->GetViewY();
    state->viewW = c->GetViewWidth(), state->viewH = c->GetViewHeight(), state->angle = c->GetAngle();
    memcpy(state->view, c->GetViewMatrix(), sizeof state->view);
    memcpy(state->projection, c->GetProjMatrix(), sizeof state->projection);
    state->cameraId = c->GetID();
    return;
  }
  state->viewX = Graphics_ViewRect.x, state->viewY = Graphics_ViewRect.y;
  state->viewW = Graphics_ViewRect.w, state->viewH = Graphics_ViewRect.h, state->angle = Graphics_ViewRect.angle;
  state->cameraId = -1;
}

void ApplyDefault(float x, float y, float w, float h, float angle) { Camera_ApplyDefault(x, y, w, h, angle); }

// Matrices are saved only with a camera; a camera made active since then keeps its own.
void ApplySaved(CCamera* camera, const SurfaceCameraState* state) {
  if (state->cameraId < 0) {
    camera->ApplyMatrices();
    return;
  }
  camera->SetViewMatrix(state->view);
  camera->SetProjMatrix(state->projection);
  camera->ApplyMatrices();
}

void RestoreCamera(const SurfaceCameraState* state) {
  CCamera* saved = state->cameraId >= 0 ? g_CameraManager.GetCamera(state->cameraId) : nullptr;
  if (saved) {
    g_CameraManager.SetActive(saved);
    ApplySaved(saved, state);
    if (state->cameraId != g_DrawingViewCameraId) return;
  }
  CCamera* active = g_CameraManager.GetActiveCamera();
  if (!active) {
    Graphics_SetView(state->viewX, state->viewY, state->viewW, state->viewH, state->angle);
    return;
  }
  Camera_ApplyView(state->viewX, state->viewY, state->viewW, state->viewH, state->angle, active);
  ApplySaved(active, state);
}

} // namespace

void Camera_InstallHooks(int64_t (*frameNumber)()) {
  s_frameNumber = frameNumber;
  Surface_SetCameraHooks({CaptureCamera, ApplyDefault, RestoreCamera});
}

void Camera_ResetState() {
  g_CameraManager.Clear();
  for (CCamera*& entry : s_cache) {
    delete entry;
    entry = nullptr;
  }
  g_DefaultCameraId = -1;
  g_ViewCurrent = 0;
  g_DrawingViewCameraId = -1;
  s_frameNumber = nullptr;
}
