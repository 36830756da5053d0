// Cameras: following a target inside its border and speed within the room, ids and
// their reuse, room copies, the view cache's replacement, perspective cameras, script
// checks, and saved states read back bounded by the buffer.
#include <cmath>
#include <cstring>
#include <functional>

#include "Buffer/Buffer.h"
#include "Code/Method.h"
#include "Object/GC.h"
#include "Room/EventDispatch.h"
#include "Code/Exception.h"
#include "Graphics/GraphicsFrontEnd.h"
#include "Graphics/Transforms.h"
#include "Room/Camera.h"
#include "../Run/FrameFixture.h"
#include "support/TestValues.h"

namespace {

using testvalues::ErrorOf;

using frametest::FrameFixture;
using frametest::Obj;
using frametest::TestRoom;
using frametest::TestRoomInstance;

class CameraTest : public FrameFixture {
protected:
  // A room of 640 x 480 with one instance of object 0 at (x, y); the camera follows it.
  CCamera* Following(int32_t x, int32_t y, float w, float h) {
    Load({Obj("o_target", {})});
    TestRoom room;
    TestRoomInstance at;
    at.x = x, at.y = y;
    room.instances.push_back(at);
    Enter({room});
    CCamera* camera = g_CameraManager.CreateCamera();
    camera->SetViewWidth(w);
    camera->SetViewHeight(h);
    camera->m_target = 0;
    camera->m_speedX = camera->m_speedY = -1;
    return camera;
  }
};

TEST_F(CameraTest, FollowingKeepsTheBorderInsideTheRoom) {
  CCamera* camera = Following(500, 300, 200, 100);
  camera->m_borderX = 100, camera->m_borderY = 50; // half the view: centred
  camera->Update();
  EXPECT_EQ(camera->GetViewX(), 400);
  EXPECT_EQ(camera->GetViewY(), 250);
  // A smaller border moves the view only as far as the border needs.
  camera->m_borderX = 20;
  camera->SetViewX(0);
  camera->Update();
  EXPECT_EQ(camera->GetViewX(), 500 + 20 - 200);
  // Wider than the room: room width - view width.
  camera->SetViewWidth(800);
  camera->Update();
  EXPECT_EQ(camera->GetViewX(), 640 - 800);
  // The matrices follow the rectangle: the centre maps to the middle of the target.
  float centre[4] = {-160 + 400, 300, 0, 1}, out[4];
  Matrix_TransformVertex(camera->GetViewProjMatrix(), centre, out);
  EXPECT_NEAR(out[0], 0.0f, 1e-4);
  EXPECT_NEAR(out[1], 0.0f, 1e-4);
}

TEST_F(CameraTest, SpeedZeroFreezesAndAPositiveSpeedSteps) {
  CCamera* camera = Following(400, 300, 100, 100);
  camera->m_borderX = camera->m_borderY = 50;
  camera->m_speedX = camera->m_speedY = 0;
  camera->Update();
  EXPECT_EQ(camera->GetViewX(), 0);
  EXPECT_EQ(camera->GetViewY(), 0);
  camera->m_speedX = 7;
  camera->Update();
  EXPECT_EQ(camera->GetViewX(), 7);
  camera->m_speedX = -1;
  camera->Update();
  EXPECT_EQ(camera->GetViewX(), 350);
  // An object without instances leaves the view where it is.
  camera->m_target = 5;
  camera->SetViewX(3);
  camera->Update();
  EXPECT_EQ(camera->GetViewX(), 3);
}

TEST_F(CameraTest, IdsAreReusedAndDestroyingTheActiveCameraLeavesNone) {
  CCamera* a = g_CameraManager.CreateCamera();
  CCamera* b = g_CameraManager.CreateCamera();
  CCamera* c = g_CameraManager.CreateCamera();
  EXPECT_EQ(a->GetID(), 0);
  EXPECT_EQ(c->GetID(), 2);
  EXPECT_EQ(g_CameraManager.Capacity(), 4);
  g_CameraManager.SetActiveCamera(b->GetID());
  g_CameraManager.DestroyCamera(1);
  EXPECT_EQ(g_CameraManager.GetActiveCamera(), nullptr);
  EXPECT_EQ(g_CameraManager.GetCamera(1), nullptr);
  EXPECT_EQ(g_CameraManager.CreateCamera()->GetID(), 1);
  g_CameraManager.DestroyCamera(77); // unknown: nothing
  EXPECT_EQ(g_CameraManager.GetCamera(-1), nullptr);
}

TEST_F(CameraTest, RoomCopiesGoWithTheirRoomUnlessItIsPersistent) {
  Load({Obj("o_target", {})});
  frametest::BuildRooms({TestRoom{}});
  int32_t own = g_CameraManager.CreateCamera()->GetID();
  Room_GetFromIndex(0)->m_views[0]->cameraId = own;
  StartRoom(Room_First(), true);
  int32_t copy = Run_Room->m_views[0]->cameraId;
  ASSERT_GE(copy, 0);
  EXPECT_NE(copy, own);
  ASSERT_NE(g_CameraManager.ScriptInstance(), nullptr);
  g_CameraManager.RoomEnd();
  EXPECT_EQ(g_CameraManager.GetCamera(copy), nullptr);
  EXPECT_NE(g_CameraManager.GetCamera(own), nullptr); // the data's own
  EXPECT_EQ(g_CameraManager.ScriptInstance(), nullptr);
}

TEST_F(CameraTest, TheViewCacheReplacesTheLeastRecentlyUsedEntry) {
  static int64_t frame = 0;
  frame = 0;
  Camera_InstallHooks([] { return frame; });
  CCamera* camera = g_CameraManager.CreateCamera();
  for (int32_t i = 0; i < 16; ++i) {
    frame = i + 1;
    Camera_ApplyView(float(i), 0, 100, 100, 0, camera);
  }
  EXPECT_EQ(Camera_ViewCacheIndex(15, 0, 100, 100, 0), 15);
  frame = 17;
  Camera_ApplyView(0.000001f, 0, 100, 100, 0, camera); // within the epsilon: entry 0, now used
  EXPECT_EQ(camera->GetViewX(), 0.0f);
  frame = 18;
  Camera_ApplyView(99, 0, 100, 100, 0, camera);
  EXPECT_EQ(Camera_ViewCacheIndex(99, 0, 100, 100, 0), 1); // entry 1 had the oldest stamp
  EXPECT_EQ(Camera_ViewCacheIndex(1, 0, 100, 100, 0), -1);
  EXPECT_EQ(Camera_ViewCacheIndex(0, 0, 100, 100, 0), 0);
  // Equal stamps: the first of them goes.
  for (int32_t i = 0; i < 17; ++i) Camera_ApplyView(float(200 + i), 0, 10, 10, 0, camera);
  EXPECT_EQ(Camera_ViewCacheIndex(216, 0, 10, 10, 0), 0);
}

TEST_F(CameraTest, APerspectiveCameraStaysPerspectiveAndBypassesTheCache) {
  CCamera* camera = g_CameraManager.CreateCamera();
  camera->SetViewWidth(100);
  camera->SetViewHeight(100);
  float proj[16];
  Matrix_BuildPerspective(proj, 1, 1, 1, 1000);
  camera->SetProjMatrix(proj);
  EXPECT_FALSE(camera->GetIs2D());
  camera->SetViewX(10);
  camera->MarkForRebuild();
  camera->ApplyMatrices();
  EXPECT_FALSE(camera->NeedsUpdate());
  EXPECT_NE(camera->GetProjMatrix()[11], 0.0f);
  Camera_ApplyView(5, 5, 50, 50, 0, camera);
  EXPECT_EQ(Camera_ViewCacheIndex(5, 5, 50, 50, 0), -1);
  EXPECT_EQ(Graphics_ViewRect.x, 5.0f);
}

int32_t g_updateRanFor = -1;
RValue* UpdateScript(KXObjectBase*, KXObjectBase*, RValue* result, int32_t, RValue**) {
  g_updateRanFor = Event_CurrentObject();
  return result;
}

// A method kept only by the camera survives a collection and runs as the update step
// (instead of following), with event_object naming the camera.
TEST_F(CameraTest, AMethodScriptIsKeptForTheCollectorAndRuns) {
  CCamera* camera = Following(500, 300, 100, 100);
  {
    RValue method;
    Method_Make(&method, UpdateScript, nullptr);
    camera->SetUpdateScript(method);
  }
  GC_CollectAll();
  g_updateRanFor = -1;
  camera->Update();
  EXPECT_EQ(g_updateRanFor, camera->GetID());
  EXPECT_EQ(camera->GetViewX(), 0.0f); // the script ran instead of the following
  EXPECT_EQ(Event_CurrentObject(), -1);
  int32_t id = camera->GetID();
  IBuffer saved(16, eBuffer_Grow, 1);
  g_CameraManager.Serialise(&saved); // a method is saved as no script
  saved.Seek(eBuffer_SeekStart, 0);
  g_CameraManager.Deserialise(&saved);
  ASSERT_NE(g_CameraManager.GetCamera(id), nullptr);
  RValue loaded;
  g_CameraManager.GetCamera(id)->GetScript(2, &loaded);
  EXPECT_EQ(Value_GetInt32(&loaded), -1);
}

TEST_F(CameraTest, ScriptsMustNameScripts) {
  CCamera* camera = g_CameraManager.CreateCamera();
  RValue text("script");
  EXPECT_EQ(ErrorOf([&] { camera->SetBeginScript(text); }), "camera_set_begin_script :: invalid script reference");
  camera->SetUpdateScript(RValue(3.0));
  RValue got;
  camera->GetScript(2, &got);
  EXPECT_EQ(Value_GetInt32(&got), 3);
  EXPECT_FALSE(camera->RunEndScript()); // none set
}

TEST_F(CameraTest, SavedStatesRoundTripAndStopAtTheBuffersEnd) {
  CCamera* a = g_CameraManager.CreateCamera();
  CCamera* b = g_CameraManager.CreateCamera();
  b->SetViewX(12.5f);
  b->m_target = 100123;
  b->BuildOrthographic(40, 50);
  float viewProj[16];
  memcpy(viewProj, b->GetViewProjMatrix(), sizeof viewProj);
  g_CameraManager.DestroyCamera(a->GetID()); // a free index is saved too
  IBuffer saved(16, eBuffer_Grow, 1);
  g_CameraManager.Serialise(&saved);
  g_CameraManager.CreateCamera()->SetViewX(99); // replaced by the load
  saved.Seek(eBuffer_SeekStart, 0);
  g_CameraManager.Deserialise(&saved);
  EXPECT_EQ(g_CameraManager.GetCamera(0), nullptr);
  CCamera* loaded = g_CameraManager.GetCamera(1);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->GetViewX(), 12.5f);
  EXPECT_EQ(loaded->m_target, 100123);
  for (int32_t k = 0; k < 16; ++k) EXPECT_EQ(loaded->GetViewProjMatrix()[k], viewProj[k]);

  // A hostile save: a huge count, a whole record with the id 2^31 - 1, then a record
  // cut after its id. Nothing is placed and the table stays small.
  auto write = [](IBuffer* buffer, std::initializer_list<double> values) {
    for (double v : values) {
      RValue value{v};
      buffer->Write(eBuffer_S32, &value);
    }
  };
  IBuffer hostile(16, eBuffer_Grow, 1);
  write(&hostile, {2147483647.0, 1, 2147483647.0});
  for (int32_t i = 0; i < 111; ++i) write(&hostile, {0});
  write(&hostile, {1, 0}); // a second record cut after its id
  hostile.Seek(eBuffer_SeekStart, 0);
  g_CameraManager.Deserialise(&hostile);
  EXPECT_LE(g_CameraManager.Capacity(), 4);
  for (int32_t id = 0; id < 4; ++id) EXPECT_EQ(g_CameraManager.GetCamera(id), nullptr);
}

TEST(RectRotateBounds, TurnsTheCornersAboutThePivot) {
  float rect[4] = {0, 0, 10, 20}, out[4];
  Rect_RotateBounds(out, rect, 0, 0, 0.000001f);
  EXPECT_EQ(out[3], 20.0f);
  Rect_RotateBounds(out, rect, 0, 0, 90);
  EXPECT_NEAR(out[0], -20.0f, 1e-4);
  EXPECT_NEAR(out[2], 0.0f, 1e-4);
  EXPECT_NEAR(out[3], 10.0f, 1e-4);
}

} // namespace
